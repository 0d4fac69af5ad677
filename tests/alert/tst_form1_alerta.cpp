// The panic alert in the real main window, offscreen: the alert window and
// Recursos/Quiveral.DAT, arming and the password, the panic button and the
// alert e-mail (a recording transport, and a local SMTP server end to end).
#include "ajustescorreo.h"
#include "archivoregistros.h"
#include "archivos.h"
#include "cp1252.h"
#include "envioguionado.h"
#include "estadopantalla.h"
#include "form9.h"
#include "plazo.h"
#include "puerta.h"
#include "registroext.h"
#include "registrouso.h"
#include "servidorsmtp.h"

#include <QApplication>
#include <QDirIterator>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

using Correo::Motivo;

namespace {

// A password store that can be made to refuse saving, or to give nothing
// back (no Secret Service, a locked keyring).
class ClavesGuionadas final : public AlmacenClave {
public:
    // Passwords keyed by the account string from CuentaCorreo, so the same user on another server
    // is a different key.
    QMap<QString, QString> claves;
    // When false, guardar refuses and stores nothing.
    bool guarda = true;
    // When false, leer returns nothing even for a stored account, as a locked keyring would.
    bool entrega = true;
    std::optional<QString> leer(const QString& cuenta) override
    {
        if (!entrega || !claves.contains(cuenta))
            return std::nullopt;
        return claves.value(cuenta);
    }
    bool guardar(const QString& cuenta, const QString& clave) override
    {
        if (!guarda)
            return false;
        claves.insert(cuenta, clave);
        return true;
    }
};

const QString kCuenta = QStringLiteral("porteria@x.test");

// One gate whose alert e-mail goes to a recording transport (or, with
// `envioReal`, over libcurl), with a scripted password box and store.
struct PuertaAlerta {
    Puerta p;
    // Records every Peticion. It is left out of the services when crear is given envioReal.
    std::shared_ptr<EnvioGuionado> envio = std::make_shared<EnvioGuionado>();
    std::shared_ptr<ClavesGuionadas> claves = std::make_shared<ClavesGuionadas>();
    // Read through a lambda on each check, so a test may change it after crear().
    EstadoRed red = EstadoRed::Conectado;
    // Each password prompt takes the next answer. An empty queue answers nullopt, the same as a
    // cancelled box.
    QQueue<std::optional<QString>> respuestasClave;
    // Holds "title|text" for each prompt. Tests count prompts with it and check that the password
    // never appears in one.
    QStringList textosClave;

    Form1& crear(bool envioReal = false)
    {
        Servicios s = p.crear().servicios();
        // A null transport is what deExtremoAExtremo uses to reach its local SMTP server, so null
        // leaves the program to send for real.
        s.correo.envio = envioReal ? nullptr : envio;
        s.correo.red = [this] {
            return red;
        };
        s.correo.claves = claves;
        s.correo.pedirClave = [this](const QString& titulo, const QString& texto) -> std::optional<QString> {
            textosClave.append(titulo + u'|' + texto);
            return respuestasClave.isEmpty() ? std::nullopt : respuestasClave.dequeue();
        };
        p.ventana = std::make_unique<Form1>(s);
        return *p.ventana;
    }
    Form1& cargar(bool envioReal = false)
    {
        Form1& f = crear(envioReal);
        // The voice-prompt file is written after Form_Load. The sounds, boxes and unexpected-box
        // counts from start-up are then cleared, so each test counts only what follows.
        f.Form_Load();
        // The voice prompt plays only when its file is there.
        EscribirArchivo(p.en(QStringLiteral("ELMiR/ELMiR-10.wav")), QByteArray("RIFF"));
        p.sonido.sonidos.clear();
        p.dialogos.cajas.clear();
        p.dialogos.inesperadas = 0;
        return f;
    }
    Form1& f() { return *p.ventana; }

    void ajustarCorreo(const QMap<QString, QString>& valores)
    {
        // The QSettings goes out of scope when this method returns, so the values are on disk
        // before the next step reads Porteria.INI.
        QSettings s(p.en(QStringLiteral("Objetos/Porteria.INI")), QSettings::IniFormat);
        s.beginGroup(QStringLiteral("Correo"));
        for (auto it = valores.begin(); it != valores.end(); ++it)
            s.setValue(it.key(), it.value());
    }

    // Opens the alert window and runs `pasos` in it once it is shown; a
    // window the steps leave open is closed (Esc), so no test hangs.
    void enVentana(const std::function<void(Form9&)>& pasos)
    {
        // Queued before MostrarForm9. Tests read results right after enVentana returns, so the
        // window is expected to run its own loop, in which this lambda fires.
        QTimer::singleShot(0, [this, pasos] {
            Form9* v = f().VentanaAlerta;
            if (!v)
                return;
            // If the window does not become active within Plazo::Ms(), the steps are skipped and
            // the test's later checks fail instead of hanging.
            if (QTest::qWaitForWindowActive(v, Plazo::Ms()))
                pasos(*v);
            // Closes whatever the steps left open, so MostrarForm9 can return.
            if (f().VentanaAlerta && f().VentanaAlerta->isVisible())
                f().VentanaAlerta->reject();
        });
        f().MostrarForm9();
    }

    // Key presses typing `texto` (any character) into a widget.
    static void escribir(QWidget* w, const QString& texto)
    {
        for (QChar c : texto) {
            // Key_unknown with the character as event text lets characters that have no key code
            // be typed, such as ñ, €, or a CJK ideograph.
            QKeyEvent pulsar(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &pulsar);
            QKeyEvent soltar(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &soltar);
        }
    }
    // Types into the focused box and moves on with Enter.
    static void teclear(const QStringList& textos)
    {
        for (const QString& t : textos) {
            // The focus widget is looked up for each text because every Enter moves focus to the
            // next box.
            escribir(QApplication::focusWidget(), t);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
    }

    QByteArray dat() const { return LeerArchivo(EstadoPantalla::Ruta(p.programa())); }
    int codigos17() const
    {
        // Reads up to 1000 usage records from the start of the file. If the read fails, the loop
        // below sees an empty list.
        const auto todos =
            ArchivoRegistros::leerPrimeros(RegistroUso::Ruta(p.programa()), RegistroEXT::kLongitud, 1000);
        int n = 0;
        for (const QByteArray& b : todos.value_or(QList<QByteArray>())) {
            const auto r = RegistroEXT::decodificar(b);
            // Counts only records that decode, whose Hora is not -1 and whose Valor equals
            // ValorFuncion("01","17").
            n += r && r->Hora != -1 &&
                 r->Valor == RegistroUso::ValorFuncion(QStringLiteral("01"), QStringLiteral("17"));
        }
        return n;
    }
    int sonidos(const QString& nombre) const
    {
        // Counts plays by full path inside the program folder.
        return static_cast<int>(p.sonido.sonidos.count(p.en(nombre)));
    }
};

// Everything the program writes to its log, to look for the password.
QStringList g_mensajes;
// Installed once in initTestCase, so it collects the output of every test. deExtremoAExtremo
// checks all of it for the password.
void recogerMensajes(QtMsgType, const QMessageLogContext&, const QString& m)
{
    g_mensajes.append(m);
}

} // namespace

class TstForm1Alerta : public QObject {
    Q_OBJECT

private slots:
    // Installed before any test runs, so no program output escapes the collection.
    void initTestCase() { qInstallMessageHandler(recogerMensajes); }

    void guardaEnPiezasDeDoce()
    {
        PuertaAlerta a;
        a.cargar();
        a.enVentana([](Form9& v) {
            QCOMPARE(v.windowTitle(), QStringLiteral("Quiveral  -  Botón del Pánico"));
            QStringList etiquetas;
            for (QLabel* l : v.LblCall)
                etiquetas.append(l->text());
            // Seven labels for seven boxes: subject, message and five addresses.
            QCOMPARE(etiquetas, QStringList({"Asunto ", "Mensaje ", "E-MAIL #1 ", "E-MAIL #2 ", "E-MAIL #3 ",
                                             "E-MAIL #4 ", "E-MAIL #5 "}));
            QCOMPARE(v.CmdPanico->text(), QStringLiteral("ACTIVAR ALERTA"));
            // Focus must start on the subject box.
            QCOMPARE(QApplication::focusWidget(), v.TxtCall[0]);
            // Thirteen characters, one more than a piece holds, followed by Enter.
            PuertaAlerta::teclear({QStringLiteral("ABCDEFGHIJKLM")});
            QTest::mouseClick(v.CmdPanico, Qt::LeftButton);
        });
        const QByteArray d = a.dat();
        // The subject is stored as a piece of twelve characters, then a piece holding the
        // thirteenth, each behind a four-byte prefix compared byte for byte.
        QCOMPARE(d.mid(46, 21),
                 QByteArray("\x08\x00\x0C\x00", 4) + "ABCDEFGHIJKL" + QByteArray("\x08\x00\x01\x00M", 5));
        // The untouched message field is compared byte for byte at its fixed offset.
        QCOMPARE(d.mid(92, 8), QByteArray("\x08\x00\x00\x00\x08\x00\x00\x00", 8));
        // The file size does not grow with the text typed.
        QCOMPARE(d.size(), 15 * 46);
        // In memory, the subject keeps all thirteen characters, not split into pieces.
        QCOMPARE(a.f().TextosAlerta.Asunto, QStringLiteral("ABCDEFGHIJKLM"));
        // No address: nothing armed, no prompt, no password asked.
        QVERIFY(a.f().ImgPanico->isHidden());
        QCOMPARE(a.sonidos(QStringLiteral("ELMiR/ELMiR-10.wav")), 0);
        QVERIFY(a.textosClave.isEmpty());
        QCOMPARE(a.p.dialogos.inesperadas, 0);
    }

    // 48 characters, Windows-1252 only; blanks stored and kept in memory,
    // trimmed when the window shows the texts again after a restart.
    void textosTrasReiniciar()
    {
        PuertaAlerta a;
        a.cargar();
        // Forty-eight characters including non-ASCII Windows-1252 letters. Three more are typed
        // below and must be cut.
        const QString largo = QStringLiteral("0123456789ñÑáé").repeated(4).left(48);
        // One answer is queued because the default [Correo] group has Autenticacion=1, so arming
        // with an address asks once.
        a.respuestasClave.enqueue(QStringLiteral("s3creta"));
        a.enVentana([&](Form9& v) {
            // € exists in Windows-1252 and stays, while U+4E2D does not and is dropped, leaving
            // "a€bc".
            PuertaAlerta::teclear({largo + QStringLiteral("XYZ"),
                                   QStringLiteral("a€b") + QChar(0x4E2D) + u'c',
                                   QStringLiteral("  x@y.test  ")});
            QTest::mouseClick(v.CmdPanico, Qt::LeftButton);
        });
        QCOMPARE(a.f().TextosAlerta.Asunto, largo);
        QCOMPARE(a.f().TextosAlerta.Mensaje, QStringLiteral("a€bc"));
        // In memory, the address keeps its blanks. They are trimmed only when the window shows it
        // again.
        QCOMPARE(a.f().TextosAlerta.Correo1, QStringLiteral("  x@y.test  "));
        QVERIFY(!a.f().ImgPanico->isHidden());
        // Unloading and loading again builds a new window from what was written to disk.
        a.f().Form_Unload();

        a.cargar();
        QCOMPARE(a.f().TextosAlerta.Asunto, largo);
        QCOMPARE(a.f().TextosAlerta.Correo1, QStringLiteral("  x@y.test  "));
        // Armed at closing, armed again; disarmed (as Ctrl+Alt+P's Yes does), the window shows the texts
        // trimmed.
        QVERIFY(!a.f().ImgPanico->isHidden());
        // Disarmed, as Ctrl+Alt+P's Yes leaves it, before the window is opened again.
        a.f().ImgPanico->hide();
        QStringList vistos;
        a.enVentana([&](Form9& v) {
            for (QLineEdit* c : v.TxtCall)
                vistos.append(c->text());
        });
        // After the restart, the blanks around the address are gone, and the four unused boxes are
        // empty.
        QCOMPARE(vistos,
                 QStringList({largo, QStringLiteral("a€bc"), QStringLiteral("x@y.test"), "", "", "", ""}));
    }

    void escNoCambiaNada()
    {
        PuertaAlerta a;
        a.cargar();
        a.respuestasClave.enqueue(QStringLiteral("s3creta"));
        a.enVentana([](Form9& v) {
            PuertaAlerta::teclear(
                {QStringLiteral("Asunto"), QStringLiteral("Mensaje"), QStringLiteral("a@x.test")});
            QTest::mouseClick(v.CmdPanico, Qt::LeftButton);
        });
        // Disarms first, so any rearming by the Esc visit below would show.
        a.f().ImgPanico->hide();
        const QByteArray antes = a.dat();
        const Alerta::Textos textos = a.f().TextosAlerta;
        bool abierta = false;
        a.enVentana([&](Form9& v) {
            PuertaAlerta::teclear({QStringLiteral("Otro")});
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            // Read right after Esc. False means Esc itself closed the window, not the fallback
            // reject in enVentana.
            abierta = v.isVisible();
        });
        QVERIFY(!abierta);
        QCOMPARE(a.dat(), antes);
        QVERIFY(a.f().TextosAlerta == textos);
        QVERIFY(a.f().ImgPanico->isHidden());
    }

    // Enter moves on from box to box, from the last back to the first, and
    // never presses the button.
    // A screen-state file that cannot be written: the texts and the armed
    // button hold for this run, nothing is shown.
    void archivoSinEscritura()
    {
        PuertaAlerta a;
        a.cargar();
        const QString dat = EstadoPantalla::Ruta(a.p.programa());
        QFile::remove(dat);
        // A folder at the file's path makes every write to it fail.
        QVERIFY(QDir().mkpath(dat)); // a folder where the file should be
        a.respuestasClave.enqueue(QStringLiteral("s3creta"));
        a.enVentana([](Form9& v) {
            PuertaAlerta::teclear({QStringLiteral("S"), "", QStringLiteral("a@x.test")});
            QTest::mouseClick(v.CmdPanico, Qt::LeftButton);
        });
        QVERIFY(QFileInfo(dat).isDir());
        QCOMPARE(a.f().TextosAlerta.Correo1, QStringLiteral("a@x.test"));
        QVERIFY(!a.f().ImgPanico->isHidden());
        // The failed write shows no box, yet the texts and the armed button hold in memory.
        QCOMPARE(a.p.dialogos.cajas.size(), 0);
    }

    void enterRecorreLasCajas()
    {
        PuertaAlerta a;
        a.cargar();
        QList<QWidget*> foco;
        bool abierta = false;
        a.enVentana([&](Form9& v) {
            // Eight presses over seven boxes: after press i, focus must be on box (i+1)%7. For
            // example, press 6 wraps to box 0 and press 7 lands on box 1.
            for (int i = 0; i < 8; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                foco.append(QApplication::focusWidget());
            }
            // The keypad Enter must not press the button either: the window stays open and no file
            // is written.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
            abierta = v.isVisible();
            // Marks each wrong focus as null, so one contains check below covers all eight.
            for (int i = 0; i < 8; ++i)
                if (foco[i] != v.TxtCall[(i + 1) % 7])
                    foco[i] = nullptr;
            // No Enter typed text into the first box.
            QCOMPARE(v.TxtCall[0]->text(), QString());
        });
        QVERIFY(abierta);
        QVERIFY(!foco.contains(nullptr));
        QVERIFY(!QFile::exists(EstadoPantalla::Ruta(a.p.programa())));
    }

    void armar_data()
    {
        QTest::addColumn<QStringList>("direcciones");
        QTest::addColumn<bool>("autenticacion");
        QTest::addColumn<bool>("armada");
        QTest::newRow("en blanco") << QStringList{"", "", "", "", ""} << true << false;
        // Boxes holding only blanks count as no address, so nothing arms.
        QTest::newRow("sólo blancos") << QStringList{"   ", "", " ", "", ""} << true << false;
        QTest::newRow("una dirección") << QStringList{"", "", "", "e@x.test", ""} << true << true;
        // Without a login the alert arms, but no password is asked and the stored one stays.
        QTest::newRow("sin autenticación") << QStringList{"a@x.test", "", "", "", ""} << false << true;
    }
    void armar()
    {
        QFETCH(QStringList, direcciones);
        QFETCH(bool, autenticacion);
        QFETCH(bool, armada);
        PuertaAlerta a;
        a.cargar();
        a.ajustarCorreo(
            {{QStringLiteral("Servidor"), QStringLiteral("smtp.x.test")},
             {QStringLiteral("Usuario"), kCuenta},
             {QStringLiteral("Autenticacion"), autenticacion ? QStringLiteral("1") : QStringLiteral("0")}});
        // The old password is stored first. It is replaced only when a prompt is actually shown.
        a.claves->claves.insert(CuentaCorreo(kCuenta, QStringLiteral("smtp.x.test")),
                                QStringLiteral("vieja"));
        a.respuestasClave.enqueue(QStringLiteral("nueva"));
        a.enVentana([&](Form9& v) {
            PuertaAlerta::teclear(QStringList{QStringLiteral("S"), QStringLiteral("M")} + direcciones);
            QTest::mouseClick(v.CmdPanico, Qt::LeftButton);
        });
        QCOMPARE(!a.f().ImgPanico->isHidden(), armada);
        QCOMPARE(a.sonidos(QStringLiteral("ELMiR/ELMiR-10.wav")), armada ? 1 : 0);
        const bool pedida = armada && autenticacion;
        QCOMPARE(a.textosClave.size(), pedida ? 1 : 0);
        if (pedida)
            QVERIFY(a.textosClave.front().startsWith(QStringLiteral("Quiveral - Botón del Pánico|")));
        QCOMPARE(a.claves->claves.value(CuentaCorreo(kCuenta, QStringLiteral("smtp.x.test"))),
                 pedida ? QStringLiteral("nueva") : QStringLiteral("vieja"));
    }

    // An empty or cancelled answer keeps the stored password.
    void claveVaciaConservaLaGuardada()
    {
        // Both an empty answer and a cancelled box keep the stored password, and the alert still
        // arms because the store gives it back.
        for (const std::optional<QString>& respuesta :
             {std::optional<QString>(QString()), std::optional<QString>()}) {
            PuertaAlerta a;
            a.cargar();
            a.ajustarCorreo({{QStringLiteral("Servidor"), QStringLiteral("s.x.test")},
                             {QStringLiteral("Usuario"), kCuenta}});
            a.claves->claves.insert(CuentaCorreo(kCuenta, QStringLiteral("s.x.test")),
                                    QStringLiteral("vieja"));
            a.respuestasClave.enqueue(respuesta);
            a.enVentana([](Form9& v) {
                PuertaAlerta::teclear({"", "", QStringLiteral("a@x.test")});
                QTest::mouseClick(v.CmdPanico, Qt::LeftButton);
            });
            QVERIFY(!a.f().ImgPanico->isHidden());
            QCOMPARE(a.claves->claves.value(CuentaCorreo(kCuenta, QStringLiteral("s.x.test"))),
                     QStringLiteral("vieja"));
        }
    }

    // A password the store will not take, or none it can give back (no
    // Secret Service, a locked keyring): a box says why, the alert stays
    // disarmed, no prompt plays. The texts are stored all the same.
    void armarSinClaveUsable_data()
    {
        QTest::addColumn<std::optional<QString>>("respuesta");
        QTest::addColumn<bool>("guarda");
        QTest::addColumn<bool>("entrega");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<int>("icono");
        const QString guardar = QStringLiteral("Quiveral - Imposible Guardar");
        const QString panico = QStringLiteral("Quiveral - Botón del Pánico");
        // Saving fails: a critical box titled for the failed save.
        QTest::newRow("almacén que no guarda") << std::optional<QString>(QStringLiteral("nueva")) << false
                                               << true << guardar << int(Icono::Critico);
        // Nothing new is given, and the store returns nothing: an exclamation box titled for the
        // panic button.
        QTest::newRow("vacía, almacén que no entrega")
            << std::optional<QString>(QString()) << true << false << panico << int(Icono::Exclamacion);
        QTest::newRow("cancelada, almacén que no entrega")
            << std::optional<QString>() << true << false << panico << int(Icono::Exclamacion);
    }
    void armarSinClaveUsable()
    {
        QFETCH(std::optional<QString>, respuesta);
        QFETCH(bool, guarda);
        QFETCH(bool, entrega);
        QFETCH(QString, titulo);
        QFETCH(int, icono);
        PuertaAlerta a;
        a.cargar();
        a.ajustarCorreo(
            {{QStringLiteral("Servidor"), QStringLiteral("s.x.test")}, {QStringLiteral("Usuario"), kCuenta}});
        const QString cuenta = CuentaCorreo(kCuenta, QStringLiteral("s.x.test"));
        a.claves->claves.insert(cuenta, QStringLiteral("vieja"));
        a.claves->guarda = guarda;
        a.claves->entrega = entrega;
        a.respuestasClave.enqueue(respuesta);
        // One Aceptar answer is queued for the single box the failure must raise.
        a.p.dialogos.responder({Respuesta::Aceptar});
        a.enVentana([](Form9& v) {
            PuertaAlerta::teclear({QStringLiteral("S"), "", QStringLiteral("a@x.test")});
            QTest::mouseClick(v.CmdPanico, Qt::LeftButton);
        });
        QCOMPARE(a.p.dialogos.cajas.size(), 1);
        const Caja& caja = a.p.dialogos.cajas.front();
        QCOMPARE(caja.titulo, titulo);
        QCOMPARE(int(caja.icono), icono);
        QCOMPARE(caja.botones, Botones::Aceptar);
        QVERIFY(caja.texto.contains(kCuenta));
        QVERIFY(caja.texto.endsWith(QStringLiteral("La alerta no se activó.")));
        QCOMPARE(a.p.dialogos.inesperadas, 0);
        QVERIFY(a.f().ImgPanico->isHidden());
        QCOMPARE(a.sonidos(QStringLiteral("ELMiR/ELMiR-10.wav")), 0);
        QCOMPARE(a.claves->claves.value(cuenta), QStringLiteral("vieja"));
        QCOMPARE(a.f().TextosAlerta.Correo1, QStringLiteral("a@x.test"));
        // After a restart the address is still there and the alert is still disarmed, so the texts
        // were written even though arming failed.
        a.f().Form_Unload();
        a.cargar();
        QCOMPARE(a.f().TextosAlerta.Correo1, QStringLiteral("a@x.test"));
        QVERIFY(a.f().ImgPanico->isHidden());
    }

    // The production password box: masked, both answers.
    void cajaDeClaveOculta()
    {
        // Runs the production box once accepting and once rejecting. A fresh timer in each pass
        // polls for the visible QInputDialog.
        for (const bool aceptar : {true, false}) {
            bool oculta = false;
            QTimer t;
            connect(&t, &QTimer::timeout, this, [&] {
                QInputDialog* caja = nullptr;
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<QInputDialog*>(w); d && d->isVisible())
                        caja = d;
                if (!caja)
                    return;
                // Stopped as soon as the dialog is found, so it is answered only once.
                t.stop();
                auto* linea = caja->findChild<QLineEdit*>();
                oculta = linea && linea->echoMode() == QLineEdit::Password &&
                         caja->windowTitle() == QStringLiteral("Quiveral - Botón del Pánico");
                if (linea)
                    PuertaAlerta::escribir(linea, QStringLiteral("s3creta"));
                aceptar ? caja->accept() : caja->reject();
            });
            t.start(10);
            // Blocks until the timer closes the dialog, then returns the typed text, or nothing
            // when rejected.
            const auto r = PedirClaveOculta(QStringLiteral("Quiveral - Botón del Pánico"),
                                            QStringLiteral("Contraseña:"));
            QVERIFY(oculta);
            QCOMPARE(r, aceptar ? std::optional<QString>(QStringLiteral("s3creta")) : std::nullopt);
        }
    }

    // After load the image is hidden, which means disarmed. A click must send nothing, leave the
    // usage file byte-identical, and show no status.
    void panicoDesarmadoNoHaceNada()
    {
        PuertaAlerta a;
        a.cargar();
        const QByteArray fdr = LeerArchivo(RegistroUso::Ruta(a.p.programa()));
        a.f().ImgPanico_Click();
        QCOMPARE(a.envio->envios.load(), 0);
        QCOMPARE(LeerArchivo(RegistroUso::Ruta(a.p.programa())), fdr);
        QCOMPARE(a.f().LblInfo[3]->text(), QString());
    }

    void ayudaAlPasar()
    {
        PuertaAlerta a;
        a.cargar();
        // Shown first, because it is hidden after load and a hidden widget gets no mouse events.
        a.f().ImgPanico->show();
        QMouseEvent mov(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                        Qt::NoModifier);
        QApplication::sendEvent(a.f().ImgPanico, &mov);
        QCOMPARE(a.f().LblAyuda->text(), QStringLiteral("<F12> Enviar Mensaje de Alerta (Botón del Pánico)"));
    }

    // Presses during the send and during the three seconds of a failure
    // start nothing: one send, one usage code 17.
    void unaPulsacionUnaAlerta_data()
    {
        QTest::addColumn<Motivo>("respuesta");
        QTest::newRow("enviado") << Motivo::Enviado;
        QTest::newRow("clave equivocada") << Motivo::Acceso;
    }
    void unaPulsacionUnaAlerta()
    {
        QFETCH(Motivo, respuesta);
        PuertaAlerta a;
        Form1& f = a.cargar();
        a.ajustarCorreo(
            {{QStringLiteral("Servidor"), QStringLiteral("s.x.test")}, {QStringLiteral("Usuario"), kCuenta}});
        a.claves->claves.insert(CuentaCorreo(kCuenta, QStringLiteral("s.x.test")), QStringLiteral("s3creta"));
        // Blanks around the subject must be trimmed: the Subject below is identical to the one
        // tst_clscdomail expects for a subject with no blanks.
        f.TextosAlerta.Asunto = QStringLiteral(" Pánico ");
        // Only the second address box is filled, so there is exactly one recipient.
        f.TextosAlerta.Correo2 = QStringLiteral("b@x.test");
        f.ImgPanico->show();
        // The send is held until the timer lets it go, and then it ends with the given Motivo.
        a.envio->retener = true;
        a.envio->respuesta = respuesta;
        QString durante, espera;
        bool habilitada = true;
        QTimer t;
        // While the send is held, it records the status and whether the image is enabled, presses
        // twice, then releases. During the failure notice it presses once more. None of these
        // presses may start a second alert.
        connect(&t, &QTimer::timeout, this, [&] {
            if (a.envio->enCurso && durante.isEmpty()) {
                durante = f.LblInfo[3]->text();
                habilitada = f.ImgPanico->isEnabled();
                f.ImgPanico_Click();
                QTest::mouseClick(f.ImgPanico, Qt::LeftButton, {}, QPoint(5, 5));
                a.envio->retener = false;
            } else if (f.LblInfo[3]->text() == QLatin1String("IMPOSIBLE ENVIAR") && espera.isEmpty()) {
                espera = f.LblInfo[3]->text();
                f.ImgPanico_Click();
            }
        });
        t.start(20);
        // Runs the whole alert and returns only after the send, and after any failure wait, has
        // ended.
        QTest::mouseClick(f.ImgPanico, Qt::LeftButton, {}, QPoint(5, 5));
        t.stop();

        const bool enviado = respuesta == Motivo::Enviado;
        QCOMPARE(durante, QStringLiteral("ENVIANDO E-MAIL"));
        QVERIFY(!habilitada);
        QCOMPARE(a.envio->envios.load(), 1);
        QCOMPARE(a.codigos17(), 1);
        QCOMPARE(f.MotivoAlerta, respuesta);
        QCOMPARE(f.LblInfo[3]->text(), QString());
        // A successful send never shows the failure notice.
        QCOMPARE(espera, enviado ? QString() : QStringLiteral("IMPOSIBLE ENVIAR"));
        QCOMPARE(a.p.pitidos, enviado ? 0 : 1);
        // Success disarms the alert. A failure leaves it armed for another press.
        QCOMPARE(f.ImgPanico->isHidden(), enviado);
        QVERIFY(f.ImgPanico->isEnabled());
        // The request object is released once the alert ends.
        QVERIFY(!f.oMail);
        const Correo::Peticion p = a.envio->peticiones().front();
        QCOMPARE(p.clave, QStringLiteral("s3creta"));
        QCOMPARE(p.puerto, 26);
        QCOMPARE(p.destinatarios, QStringList{QStringLiteral("b@x.test")});
        QVERIFY(p.mensaje.contains("\r\nSubject: =?UTF-8?B?UMOhbmljbw==?=\r\n"));
    }

    // Offline, a port that is no number, or a password the store does not
    // give: "IMPOSIBLE ENVIAR", no connection and no login tried, still
    // armed. A login that cannot be tried beeps as a refused one does;
    // offline and a bad port do not beep, and are told first.
    void sinConexionNiPuerto_data()
    {
        QTest::addColumn<bool>("enLinea");
        QTest::addColumn<QString>("puerto");
        QTest::addColumn<bool>("entrega");
        QTest::addColumn<bool>("guardada");
        QTest::addColumn<Motivo>("motivo");
        QTest::addColumn<int>("pitidos");
        // Offline is reported first and is silent, even with no password stored.
        QTest::newRow("sin red") << false << "26" << true << true << Motivo::SinConexion << 0;
        // A bad port is checked before the password and is silent as well.
        QTest::newRow("puerto abc") << true << "abc" << true << true << Motivo::PuertoNoNumerico << 0;
        // A password that cannot be had beeps once, as a refused login does.
        QTest::newRow("almacén que no entrega") << true << "26" << false << true << Motivo::SinClave << 1;
        QTest::newRow("sin clave guardada") << true << "26" << true << false << Motivo::SinClave << 1;
        QTest::newRow("sin red ni clave") << false << "26" << true << false << Motivo::SinConexion << 0;
        QTest::newRow("puerto abc, sin clave")
            << true << "abc" << true << false << Motivo::PuertoNoNumerico << 0;
    }
    void sinConexionNiPuerto()
    {
        QFETCH(bool, enLinea);
        QFETCH(QString, puerto);
        QFETCH(bool, entrega);
        QFETCH(bool, guardada);
        QFETCH(Motivo, motivo);
        QFETCH(int, pitidos);
        PuertaAlerta a;
        Form1& f = a.cargar();
        // Online is given as Desconocido, yet pruebas stays at 0, so these checks come before any
        // connection test.
        a.red = enLinea ? EstadoRed::Desconocido : EstadoRed::Desconectado;
        a.ajustarCorreo({{QStringLiteral("Servidor"), QStringLiteral("s.x.test")},
                         {QStringLiteral("Usuario"), kCuenta},
                         {QStringLiteral("Puerto"), puerto}});
        if (guardada)
            a.claves->claves.insert(CuentaCorreo(kCuenta, QStringLiteral("s.x.test")),
                                    QStringLiteral("s3creta"));
        a.claves->entrega = entrega;
        f.TextosAlerta.Correo1 = QStringLiteral("a@x.test");
        f.ImgPanico->show();
        QString visto;
        // Reads the status 500 ms in, while the click is still inside its failure wait.
        QTimer::singleShot(500, [&] { visto = f.LblInfo[3]->text(); });
        f.ImgPanico_Click();
        QCOMPARE(visto, QStringLiteral("IMPOSIBLE ENVIAR"));
        QCOMPARE(f.MotivoAlerta, motivo);
        QCOMPARE(a.envio->pruebas.load() + a.envio->envios.load(), 0);
        QCOMPARE(a.p.pitidos, pitidos);
        QVERIFY(!f.ImgPanico->isHidden());
        QCOMPARE(a.codigos17(), 1); // logged before the send, whatever its outcome
    }

    // Arming and sending read Objetos/Porteria.INI and never rewrite it:
    // comments, line ends, key order, a ";" inside a value and a
    // Windows-1252 byte stay. A file without [Correo] only gets the group
    // appended; one with it is left byte-identical and the send uses it.
    void porteriaIntacta_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QByteArray>("despues");
        QTest::addColumn<QString>("servidor");
        // Each entry holds a name, the bytes before [Correo], and the line end the file uses.
        const std::tuple<const char*, QByteArray, QByteArray> archivos[] = {
            {"comentarios, CR LF", "; Portería 2\r\n[General]\r\n# rango de fichas\r\nPrimeraFicha=1\r\n",
             "\r\n"},
            {"punto y coma en un valor", "[General]\nDireccionSoporte=https://ejemplo.org/ayuda?a=1;b=2\n",
             "\n"},
            {"byte de Windows-1252", "ContactoSoporte=Jos\xE9 P\xE9rez\r\n", "\r\n"},
            {"claves sin ordenar", "[General]\nUltimaFicha=900\nPrimeraFicha=1\nLimiteReporte=10\n", "\n"},
        };
        for (const auto& [nombre, base, fin] : archivos) {
            // The appended group starts with one blank line and uses the file's own line end
            // throughout.
            const QByteArray agregado = fin + "[Correo]" + fin + "Servidor=" + fin + "Puerto=26" + fin +
                                        "Autenticacion=1" + fin + "SSL=0" + fin + "Usuario=" + fin +
                                        "Remitente=" + fin + "CertificadosCA=" + fin;
            // With no server, the alert arms, but no send is tried.
            QTest::addRow("%s, sin [Correo]", nombre) << base << base + agregado << QString();
            const QByteArray conGrupo =
                base + "[Correo]" + fin + "Servidor=s.x.test" + fin + "Usuario=porteria@x.test" + fin;
            // A file that already has the group stays byte-identical, and its server is the one
            // the send must use.
            QTest::addRow("%s, con [Correo]", nombre) << conGrupo << conGrupo << QStringLiteral("s.x.test");
        }
    }
    void porteriaIntacta()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QByteArray, despues);
        QFETCH(QString, servidor);
        PuertaAlerta a;
        Form1& f = a.cargar();
        const QString ruta = a.p.en(QStringLiteral("Objetos/Porteria.INI"));
        QVERIFY(EscribirArchivo(ruta, ini));
        a.respuestasClave.enqueue(QStringLiteral("s3creta"));
        a.enVentana([](Form9& v) {
            PuertaAlerta::teclear({QStringLiteral("S"), "", QStringLiteral("a@x.test")});
            QTest::mouseClick(v.CmdPanico, Qt::LeftButton);
        });
        QVERIFY(!f.ImgPanico->isHidden());
        QCOMPARE(LeerArchivo(ruta), despues);
        if (servidor.isEmpty())
            return; // no server to send to
        f.ImgPanico_Click();
        QCOMPARE(LeerArchivo(ruta), despues);
        // The send used what the file holds.
        QVERIFY(f.ImgPanico->isHidden());
        // value(0) gives an empty Peticion when nothing was sent, so the comparisons fail instead
        // of crashing.
        const Correo::Peticion p = a.envio->peticiones().value(0);
        QCOMPARE(p.servidor, servidor);
        QCOMPARE(p.usuario, kCuenta);
        QCOMPARE(p.clave, QStringLiteral("s3creta"));
    }

    // A 50 GiB sparse Porteria.INI: start-up, arming and sending answer from
    // what its head holds, and nothing is added to it.
    void porteriaEnorme()
    {
        PuertaAlerta a;
        const QString ruta = a.p.en(QStringLiteral("Objetos/Porteria.INI"));
        const QByteArray cabeza("[Correo]\nServidor=s.x.test\nUsuario=porteria@x.test\n");
        QVERIFY(QDir().mkpath(a.p.en(QStringLiteral("Objetos"))));
        // Written before cargar, so start-up already meets the huge file.
        QVERIFY(EscribirArchivo(ruta, cabeza));
        // Sparse: only the head holds bytes, and the rest reads as zeros.
        QVERIFY(QFile::resize(ruta, 50LL << 30));
        Form1& f = a.cargar();
        a.respuestasClave.enqueue(QStringLiteral("s3creta"));
        a.enVentana([](Form9& v) {
            PuertaAlerta::teclear({QStringLiteral("S"), "", QStringLiteral("a@x.test")});
            QTest::mouseClick(v.CmdPanico, Qt::LeftButton);
        });
        QVERIFY(!f.ImgPanico->isHidden());
        f.ImgPanico_Click();
        QCOMPARE(f.MotivoAlerta, Motivo::Enviado);
        QCOMPARE(a.envio->peticiones().value(0).servidor, QStringLiteral("s.x.test"));
        QCOMPARE(Archivos::Tamano(ruta).value_or(-1), 50LL << 30);
        // The head is followed by the zeros of the sparse file, so nothing was written into it.
        QCOMPARE(Archivos::LeerInicio(ruta, cabeza.size() + 8).value_or(QByteArray()),
                 cabeza + QByteArray(8, '\0'));
    }

    // Closing the program during a send cuts it short: no crash, no wait,
    // and the alert stays armed for the next start.
    void cierreDuranteElEnvio()
    {
        PuertaAlerta a;
        Form1& f = a.cargar();
        a.ajustarCorreo(
            {{QStringLiteral("Servidor"), QStringLiteral("s.x.test")}, {QStringLiteral("Usuario"), kCuenta}});
        a.claves->claves.insert(CuentaCorreo(kCuenta, QStringLiteral("s.x.test")), QStringLiteral("s3creta"));
        f.TextosAlerta.Correo1 = QStringLiteral("a@x.test");
        f.ImgPanico->show();
        a.envio->retener = true;
        // A Yes is queued for a box the close may raise, so closing goes through.
        a.p.dialogos.responder({Respuesta::Si});
        QTimer t;
        connect(&t, &QTimer::timeout, this, [&] {
            // Closes only while the held send is in flight. Once the window is hidden, this stops
            // acting.
            if (a.envio->enCurso && f.isVisible())
                f.close();
        });
        f.show();
        t.start(20);
        f.ImgPanico_Click();
        t.stop();
        QCOMPARE(f.MotivoAlerta, Motivo::Cancelado);
        QVERIFY(!a.envio->enCurso);
        QCOMPARE(a.p.pitidos, 0);
        const auto r16 = EstadoPantalla::Leer(EstadoPantalla::Ruta(a.p.programa()), 16);
        // The screen state read back still marks the panic alert armed.
        QVERIFY(r16 && EstadoPantalla::LeerOpciones(*r16).panico);
    }

    // The whole road by keys and clicks, to a local SMTP server with
    // STARTTLS and a login; the restart after it starts disarmed.
    void deExtremoAExtremo()
    {
        QTemporaryDir dir;
        // The certificate is also given as CertificadosCA below, so the STARTTLS handshake
        // verifies against it.
        const Certificado cert = Certificado::crear(dir.path(), QStringLiteral("servidor"));
        QVERIFY(cert.valido());
        ServidorSmtp servidor;
        const QString clave = QStringLiteral("Cl4ve-Secreta-Única");
        // The server needs STARTTLS and this login. retener makes it hold mid-session, reporting
        // "RETENIDO", until soltar().
        const int puerto = servidor.iniciar(
            QStringLiteral("starttls"),
            QStringList{QStringLiteral("--cert"), cert.cert, QStringLiteral("--key"), cert.clave,
                        QStringLiteral("--usuario"), kCuenta, QStringLiteral("--clave"), clave} +
                servidor.retener());
        QVERIFY(puerto > 0);

        PuertaAlerta a;
        Form1& f = a.cargar(true);
        // Desconocido forces a real connection test before the send.
        a.red = EstadoRed::Desconocido;
        a.ajustarCorreo({{QStringLiteral("Servidor"), QStringLiteral("127.0.0.1")},
                         {QStringLiteral("Puerto"), QString::number(puerto)},
                         {QStringLiteral("Usuario"), kCuenta},
                         {QStringLiteral("CertificadosCA"), cert.cert}});
        a.respuestasClave.enqueue(clave);
        a.enVentana([](Form9& v) {
            // Subject, message, then five address boxes with the second and fifth filled. The
            // blanks around the texts must be trimmed by the time the server sees them.
            PuertaAlerta::teclear({QStringLiteral(" Pánico en portería "), QStringLiteral(" Ayuda "), "",
                                   QStringLiteral("b@x.test"), "", "", QStringLiteral("e@x.test")});
            QTest::mouseClick(v.CmdPanico, Qt::LeftButton);
        });
        QVERIFY(!f.ImgPanico->isHidden());
        QCOMPARE(a.sonidos(QStringLiteral("ELMiR/ELMiR-10.wav")), 1);

        QString durante;
        QTimer t;
        connect(&t, &QTimer::timeout, this, [&] {
            // Once the server holds, the status shown is recorded and the server is released.
            if (durante.isEmpty() && servidor.nombres().contains(QStringLiteral("RETENIDO"))) {
                durante = f.LblInfo[3]->text();
                servidor.soltar();
            }
        });
        t.start(20);
        f.show();
        QTest::mouseClick(f.ImgPanico, Qt::LeftButton, {}, QPoint(5, 5));
        t.stop();
        QCOMPARE(durante, QStringLiteral("ENVIANDO E-MAIL"));
        QCOMPARE(f.MotivoAlerta, Motivo::Enviado);
        QVERIFY(f.ImgPanico->isHidden());
        QCOMPARE(f.LblInfo[3]->text(), QString());
        QCOMPARE(a.codigos17(), 1);
        QCOMPARE(a.p.pitidos, 0);
        QCOMPARE(a.p.dialogos.inesperadas, 0);

        const QStringList n = servidor.nombres();
        QVERIFY(n.indexOf(QStringLiteral("STARTTLS")) >= 0);
        // The login comes only after STARTTLS, so the credentials never cross unencrypted.
        QVERIFY(n.indexOf(QStringLiteral("STARTTLS")) < n.indexOf(QStringLiteral("AUTH")));
        // Recipients arrive in box order, and the empty boxes are skipped.
        QCOMPARE(servidor.destinatarios(),
                 QStringList({QStringLiteral("TO:<b@x.test>"), QStringLiteral("TO:<e@x.test>")}));
        const QJsonObject data = servidor.evento(QStringLiteral("DATA"));
        QCOMPARE(data.value(QStringLiteral("asunto")).toString(), QStringLiteral("Pánico en portería"));
        // The body holds the trimmed message, four empty lines, and the fixed signature line.
        QCOMPARE(QByteArray::fromBase64(data.value(QStringLiteral("cuerpo")).toString().toLatin1()),
                 QByteArray("Ayuda\r\n\r\n\r\n\r\n\r\nEnviado desde mi Quiveral 10.25\r\n\r\n"));

        // A restart starts disarmed.
        f.Form_Unload();
        // After a successful send, the restart finds the alert disarmed but the texts kept.
        a.cargar(true);
        QVERIFY(a.f().ImgPanico->isHidden());
        QCOMPARE(a.f().TextosAlerta.Correo2, QStringLiteral("b@x.test"));

        // The password is in no file of the program and in no output.
        QDirIterator it(a.p.programa(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString ruta = it.next();
            const QByteArray b = LeerArchivo(ruta);
            // Checks both the UTF-8 and the Windows-1252 bytes, since the password's Ú is encoded
            // differently in each.
            QVERIFY2(!b.contains(clave.toUtf8()) && !b.contains(Cp1252::codificar(clave)), qPrintable(ruta));
        }
        // Neither the collected log output nor any prompt text may contain the password.
        for (const QString& m : g_mensajes)
            QVERIFY(!m.contains(clave));
        for (const QString& c : a.textosClave)
            QVERIFY(!c.contains(clave));
    }
};

// QTEST_MAIN builds the QApplication that the widgets, dialogs and focus handling need.
QTEST_MAIN(TstForm1Alerta)
#include "tst_form1_alerta.moc"
