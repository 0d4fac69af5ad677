/*
 * Drives the function menu that F8 opens over the main window, through real clicks and keys, and
 * checks what each button and list row leaves behind in the Puerta fake: opened texts and URLs,
 * message boxes, logged usage codes, sounds and files. enMenu queues its steps on a zero-delay
 * timer before pressing F8, so they run inside the modal menu's own event loop, and it closes a
 * menu they leave open with Esc. bloquear sets an administrator password and an 18-position lock
 * mask before a test touches locked functions. Boxes are answered from a queue filled before the
 * menu opens, and each answered box is recorded for comparison.
 */
#include "documentos.h"
#include "form5.h"
#include "formatos.h"
#include "puerta.h"
#include "registros.h"
#include "ventana.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <functional>

namespace {

// The exact box expected when a locked function is refused; tests compare it field by field with
// the recorded boxes.
const Caja kDenegado{QStringLiteral("Quiveral - Acceso Denegado"),
                     QStringLiteral("Esta función ha sido bloqueada por el administrador."),
                     Icono::Exclamacion, Botones::Aceptar, Respuesta::Aceptar};

const QString kHistorial = QStringLiteral("Quiveral - Imprimir Historial");
const QString kTurno = QStringLiteral("Quiveral - Terminar Turno");

// Clicks at (3,3), a point inside any button at least four pixels wide and high.
void clic(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
}

// Scrolls the row into view first: visualItemRect of a row outside the viewport lies outside it,
// and the click would miss. The click goes to the viewport because that widget receives the list's
// mouse events.
void clicFila(Form5& m, int fila)
{
    QListWidget* l = m.LstMenu;
    l->scrollToItem(l->item(fila));
    QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::NoModifier,
                      l->visualItemRect(l->item(fila)).center());
}

// The menu's focused control (the list once the menu shows).
QWidget* enfocado(Form5& m)
{
    // Falls back to the list when nothing has focus or the focus lies outside the menu.
    QWidget* w = QApplication::focusWidget();
    return w && m.isAncestorOf(w) ? w : m.LstMenu;
}

// Presses F8 and runs `pasos` inside the open menu; a menu the steps leave
// open is closed with Esc. True when the menu was shown.
bool enMenu(Form1& f, const std::function<void(Form5&)>& pasos, bool* quedoAbierto = nullptr)
{
    // visto is set only if the menu really became the active modal widget; otherwise the steps
    // never run and the caller's QVERIFY fails.
    bool visto = false;
    QTimer::singleShot(0, &f, [&] {
        Form5* m = f.menuFunciones();
        if (!m || QApplication::activeModalWidget() != m)
            return;
        visto = true;
        pasos(*m);
        // menuFunciones is checked again because an item may close and drop the menu during the
        // steps.
        const bool abierto = f.menuFunciones() && m->isVisible();
        if (quedoAbierto)
            *quedoAbierto = abierto;
        if (abierto)
            QTest::keyClick(enfocado(*m), Qt::Key_Escape);
    });
    // Key clicks only reach the window once it is active and the field has focus. keyClick returns
    // after the menu's modal loop ends, so visto is final by the return.
    QApplication::setActiveWindow(&f);
    f.TxtCampo[0]->setFocus();
    QTest::keyClick(f.TxtCampo[0], Qt::Key_F8);
    return visto;
}

// Runs `accion` once `condicion` holds, looking again every few
// milliseconds (a window opened from a closing one).
void cuandoSeCumpla(QObject* dueno, std::function<bool()> condicion, std::function<void()> accion,
                    int intentos = 500)
{
    // Checks every 5 ms, up to intentos + 1 times: 500 gives about 2.5 s, and 0 gives one check
    // only. The lambdas are captured by value so each retry holds its own copies. Whatever they
    // capture by reference must outlive the last retry.
    QTimer::singleShot(5, dueno, [=] {
        if (condicion())
            accion();
        else if (intentos > 0)
            cuandoSeCumpla(dueno, condicion, accion, intentos - 1);
    });
}

void bloquear(Form1& f, std::initializer_list<int> posiciones)
{
    // Sets an administrator password and applies the mask through CopiarContraseña(true).
    f.Contraseña = ClaveAdministrador::crear(QStringLiteral("12345"), 1000);
    // The mask positions are 1-based: {2, 5} gives "010010000000000000". A position outside 1..18
    // is out of range.
    QString mascara(18, u'0');
    for (int p : posiciones)
        mascara[p - 1] = u'1';
    f.MascaraBloqueo = mascara;
    f.CopiarContraseña(true);
}

void sonidosTurno(const Puerta& p)
{
    // Writes stub files with only a "RIFF" header at the two shift sound paths, so starting and
    // ending a shift have files to play.
    for (const char* s : {"ELMiR/ELMiR-11.wav", "ELMiR/ELMiR-12.wav"})
        EscribirArchivo(p.en(QLatin1String(s)), "RIFF");
}

} // namespace

class TstForm1Menu : public QObject {
    Q_OBJECT

private slots:
    void abreYCierra()
    {
        Puerta p;
        Form1& f = abrirVentana(p);
        // Closing the menu must delete these two files; this is checked after the menu closes.
        EscribirArchivo(p.en("Recursos/Quiveral.HTML"), "x");
        EscribirArchivo(p.en("Recursos/Quiveral.RGT"), "x");
        bool abierto = false;
        QVERIFY(enMenu(
            f,
            [&](Form5& m) {
                QCOMPARE(m.windowTitle(), QStringLiteral("Quiveral  -  Menú de Funciones"));
                QCOMPARE(m.CmdMenu[0]->text(), QStringLiteral("HISTORIAL DÍA"));
                QCOMPARE(m.CmdMenu[1]->text(), QStringLiteral("COMENZAR TURNO"));
                // The menu opens with 19 rows, and row 2 is highlighted.
                QCOMPARE(m.LstMenu->count(), 19);
                QCOMPARE(m.LstMenu->currentRow(), 2);
                QCOMPARE(m.LstMenu->item(13)->text(), QStringLiteral("  Cambiar Formato de Tiquete"));
                for (int i = 0; i < 7; ++i)
                    QVERIFY(m.CmdMenu[i]->isEnabled());
                // Moving the highlight runs nothing.
                QTest::keyClick(enfocado(m), Qt::Key_Up);
                QTest::keyClick(enfocado(m), Qt::Key_Down);
            },
            &abierto));
        QVERIFY(abierto);
        QVERIFY(!f.menuFunciones());
        QVERIFY(!QFile::exists(p.en("Recursos/Quiveral.HTML")));
        QVERIFY(!QFile::exists(p.en("Recursos/Quiveral.RGT")));
        QVERIFY(p.textosAbiertos.isEmpty());

        // A blank line closes with no other effect.
        const auto usosAntes = usos(p);
        // Row 9 is blank. Clicking it must close the menu without logging a code, opening anything
        // or showing a box.
        QVERIFY(enMenu(
            f, [&](Form5& m) { clicFila(m, 9); }, &abierto));
        QVERIFY(!abierto);
        QCOMPARE(usos(p), usosAntes);
        QVERIFY(p.textosAbiertos.isEmpty() && p.urlsAbiertas.isEmpty());
        QCOMPARE(p.dialogos.cajas.size(), 0);

        // A client gate: only the shift button is unavailable.
        f.CodigoPorteria = QStringLiteral("02");
        QVERIFY(enMenu(f, [&](Form5& m) {
            for (int i = 0; i < 7; ++i)
                QCOMPARE(m.CmdMenu[i]->isEnabled(), i != 1);
        }));
    }

    // Items that close the menu and hand their key to the main window, by
    // click and by Enter.
    void elementos_data()
    {
        // texto is the document expected to open. url is a marker: "Fondos" means the local Fondos
        // folder, and any other non-empty value means the configured support address.
        QTest::addColumn<int>("fila");
        QTest::addColumn<bool>("conEnter");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("url");
        QTest::newRow("licencia") << 1 << false << QString(Documentos::Licencia) << QString();
        QTest::newRow("ayuda con Enter") << 2 << true << QString(Documentos::Leame) << QString();
        QTest::newRow("fondos") << 4 << false << QString() << QStringLiteral("Fondos");
        QTest::newRow("soporte") << 18 << true << QString() << QStringLiteral("https:");
    }
    void elementos()
    {
        QFETCH(int, fila);
        QFETCH(bool, conEnter);
        QFETCH(QString, texto);
        QFETCH(QString, url);
        Puerta p;
        Form1& f = abrirVentana(p);
        bool abierto = true;
        QVERIFY(enMenu(
            f,
            [&](Form5& m) {
                if (conEnter) {
                    // The row is set explicitly even though row 2 is already the default, so Enter
                    // always acts on the intended row.
                    m.LstMenu->setCurrentRow(fila);
                    QTest::keyClick(enfocado(m), Qt::Key_Return);
                } else {
                    clicFila(m, fila);
                }
                // Closed before the key is sent.
                QVERIFY(p.textosAbiertos.isEmpty() && p.urlsAbiertas.isEmpty());
            },
            &abierto));
        QVERIFY(!abierto);
        if (!texto.isEmpty()) {
            QCOMPARE(p.textosAbiertos.size(), 1);
            QCOMPARE(p.textosAbiertos[0].ruta, p.en(texto));
        }
        if (url == QStringLiteral("Fondos")) {
            QCOMPARE(p.urlsAbiertas, QList<QUrl>{QUrl::fromLocalFile(p.en("Fondos"))});
        } else if (!url.isEmpty()) {
            QCOMPARE(p.urlsAbiertas, QList<QUrl>{QUrl(f.Ajustes.DireccionSoporte)});
        }
    }

    // A support address that is no web page opens nothing.
    void soporteNoWeb()
    {
        Puerta p;
        Form1& f = abrirVentana(p);
        // Its scheme is file, not web, so clicking the support row must open no URL.
        f.Ajustes.DireccionSoporte = QStringLiteral("file:///etc/passwd");
        QVERIFY(enMenu(f, [&](Form5& m) { clicFila(m, 18); }));
        QVERIFY(p.urlsAbiertas.isEmpty());
    }

    // The format items and the extras reset: logged before the lock is
    // asked; refused, the menu stays open.
    void elementosBloqueados_data()
    {
        // posicion is the 1-based mask position that locks the row, and codigo is the usage code
        // logged for that row.
        QTest::addColumn<int>("fila");
        QTest::addColumn<int>("posicion");
        QTest::addColumn<int>("codigo");
        QTest::newRow("tiquete") << 13 << 8 << 118;
        QTest::newRow("factura") << 14 << 9 << 119;
        QTest::newRow("extras") << 15 << 5 << 120;
    }
    void elementosBloqueados()
    {
        QFETCH(int, fila);
        QFETCH(int, posicion);
        QFETCH(int, codigo);
        Puerta p;
        Form1& f = abrirVentana(p);
        bloquear(f, {posicion});
        f.TurnoAbierto = true; // no bypass for the list
        // One Aceptar answers the denial box.
        p.dialogos.responder({Respuesta::Aceptar});
        bool abierto = false;
        QVERIFY(enMenu(
            f, [&](Form5& m) { clicFila(m, fila); }, &abierto));
        QVERIFY(abierto);
        QCOMPARE(p.dialogos.cajas, QList<Caja>{kDenegado});
        // The code is logged even though the lock refuses the item.
        QCOMPARE(usos(p).first(), codigo);
    }

    // Not locked: a format item closes the menu and sends its key, which
    // presses button 10 or 14 with the format forced. That button works only
    // while the shared folder is reached: then it logs its own code and
    // opens the format window; otherwise only the item's code is logged.
    void formatos_data()
    {
        QTest::addColumn<int>("fila");
        QTest::addColumn<bool>("conectado");
        // Expected codes, newest first: the button's own code comes ahead of the item's code.
        QTest::addColumn<QList<qint64>>("codigos");
        QTest::newRow("tiquete") << 13 << true << QList<qint64>{17, 118};
        QTest::newRow("tiquete, sin conexión") << 13 << false << QList<qint64>{118};
        QTest::newRow("factura") << 14 << true << QList<qint64>{18, 119};
        QTest::newRow("factura, sin conexión") << 14 << false << QList<qint64>{119};
    }
    void formatos()
    {
        QFETCH(int, fila);
        QFETCH(bool, conectado);
        QFETCH(QList<qint64>, codigos);
        Puerta p;
        Form1& f = abrirVentana(p);
        // Setting the connection timer's interval to kConectado marks the shared folder as reached
        // for this row.
        if (conectado)
            f.TmrConexion->setInterval(Form1::kConectado);
        f.EstadoBoton[10] = f.EstadoBoton[14] = 1; // forced open even while printing is on
        const QList<qint64> antes = usos(p);
        bool formato = false;
        bool abierto = true;
        QVERIFY(enMenu(
            f,
            [&](Form5& m) {
                // The watcher is queued before the click because the format window opens modally
                // after the menu closes. Closing that window lets the event loops unwind. With no
                // connection there is a single check, and formato stays false.
                cuandoSeCumpla(
                    &f,
                    [&] {
                        return fila == 13 ? f.formatoTiquete() != nullptr : f.formatoFactura() != nullptr;
                    },
                    [&] {
                        formato = true;
                        QApplication::activeModalWidget()->close();
                    },
                    conectado ? 500 : 0);
                clicFila(m, fila);
            },
            &abierto));
        QVERIFY(!abierto);
        QCOMPARE(formato, conectado);
        // The log keeps its newest records: the new codes, then what was there.
        QCOMPARE(usos(p).mid(0, antes.size()), (codigos + antes).mid(0, antes.size()));
        QVERIFY(p.dialogos.cajas.isEmpty());
    }

    // With a shift open the report buttons pass their locks; the list's
    // locked items are still refused.
    void turnoDejaPasarLosReportes()
    {
        Puerta p;
        Form1& f = abrirVentana(p);
        // Locks the report buttons 2 to 5, the two format rows and the extras reset.
        bloquear(f, {2, 3, 4, 5, 8, 9, 15, 16});
        for (bool turno : {false, true}) {
            f.TurnoAbierto = turno;
            p.dialogos.cajas.clear();
            // Seven answers are more than the six refusals that can occur.
            p.dialogos.responder({Respuesta::Aceptar, Respuesta::Aceptar, Respuesta::Aceptar,
                                  Respuesta::Aceptar, Respuesta::Aceptar, Respuesta::Aceptar,
                                  Respuesta::Aceptar});
            QVERIFY(enMenu(f, [&](Form5& m) {
                // Five buttons and row 15 make six locked actions. With no shift, all six are
                // refused; with a shift, only row 15 is refused.
                for (int i : {0, 2, 3, 4, 5})
                    clic(m.CmdMenu[i]);
                clicFila(m, 15);
                QVERIFY(m.isVisible());
            }));
            QCOMPARE(p.dialogos.cajas.size(), turno ? 1 : 6);
            // Drops the unused answers so the next pass starts with a full queue.
            p.dialogos.respuestas.clear();
        }
    }

    // The history questions with printing on, every answer.
    void preguntasHistorial_data()
    {
        QTest::addColumn<bool>("impresion");
        QTest::addColumn<QList<Respuesta>>("respuestas");
        // cajas is the number of boxes expected: No or Cancelar ends after the first question, and
        // Sí leads to a second one.
        QTest::addColumn<int>("cajas");
        QTest::newRow("sin impresión") << false << QList<Respuesta>{} << 0;
        QTest::newRow("No") << true << QList<Respuesta>{Respuesta::No} << 1;
        QTest::newRow("Cancelar") << true << QList<Respuesta>{Respuesta::Cancelar} << 1;
        QTest::newRow("Sí, Sí") << true << QList<Respuesta>{Respuesta::Si, Respuesta::Si} << 2;
        QTest::newRow("Sí, No") << true << QList<Respuesta>{Respuesta::Si, Respuesta::No} << 2;
        QTest::newRow("Sí, Cancelar") << true << QList<Respuesta>{Respuesta::Si, Respuesta::Cancelar} << 2;
    }
    void preguntasHistorial()
    {
        QFETCH(bool, impresion);
        QFETCH(QList<Respuesta>, respuestas);
        QFETCH(int, cajas);
        Puerta p;
        p.conRecibos(); // the tickets asked for come out
        Form1& f = abrirVentana(p);
        // EstadoBoton[14] turns history printing on; when it is 0, no question is asked.
        f.EstadoBoton[14] = impresion ? 1 : 0;
        for (Respuesta r : respuestas)
            p.dialogos.respuestas.enqueue(r);
        bool abierto = false;
        QVERIFY(enMenu(
            f, [&](Form5& m) { clic(m.CmdMenu[0]); }, &abierto));
        QVERIFY(abierto);
        QCOMPARE(p.dialogos.cajas.size(), cajas);
        QCOMPARE(p.dialogos.inesperadas, 0);
        // The first question defaults to No, and the second one, shown only after Sí, defaults to
        // Sí.
        if (cajas >= 1)
            QCOMPARE(
                p.dialogos.cajas[0],
                (Caja{kHistorial, QStringLiteral("¿Desea imprimir también el historial en formato tiquete?"),
                      Icono::Pregunta, Botones::SiNoCancelar, Respuesta::No}));
        if (cajas == 2)
            QCOMPARE(p.dialogos.cajas[1],
                     (Caja{kHistorial, QStringLiteral("¿Desea imprimir sólo un resumen del historial?"),
                           Icono::Exclamacion, Botones::SiNoCancelar, Respuesta::Si}));
    }

    // Starting a shift marks the newest records and closes the menu;
    // ending it, whatever the answers, keeps the menu open.
    void comenzarYTerminarTurno_data()
    {
        QTest::addColumn<bool>("impresion");
        QTest::addColumn<QList<Respuesta>>("respuestas");
        QTest::newRow("sin impresión") << false << QList<Respuesta>{};
        QTest::newRow("Cancelar") << true << QList<Respuesta>{Respuesta::Cancelar};
        QTest::newRow("No") << true << QList<Respuesta>{Respuesta::No};
        QTest::newRow("Sí, Sí") << true << QList<Respuesta>{Respuesta::Si, Respuesta::Si};
        QTest::newRow("Sí, No") << true << QList<Respuesta>{Respuesta::Si, Respuesta::No};
        QTest::newRow("Sí, Cancelar") << true << QList<Respuesta>{Respuesta::Si, Respuesta::Cancelar};
    }
    void comenzarYTerminarTurno()
    {
        QFETCH(bool, impresion);
        QFETCH(QList<Respuesta>, respuestas);
        Puerta p;
        p.conRecibos(); // the tickets asked for come out
        Form1& f = abrirVentana(p);
        sonidosTurno(p);
        const QString hst = f.RutaCompartida + QStringLiteral("/Quiveral.HST");
        const QString nsr = f.RutaCompartida + QStringLiteral("/Quiveral.NSR");
        const QString crd = f.RutaCompartida + QStringLiteral("/Quiveral.CRD");
        QByteArray historial;
        // Two ACT-length records filled with bytes 1 to 97 in a cycle, so no byte starts as 0xFF.
        for (int i = 0; i < 2 * RegistroACT::kLongitud; ++i)
            historial.append(char(i % 97 + 1));
        QVERIFY(EscribirArchivo(hst, historial));
        // NSR holds a copy of the first record, and CRD starts empty and must stay empty.
        QVERIFY(EscribirArchivo(nsr, historial.left(RegistroACT::kLongitud)));
        QVERIFY(EscribirArchivo(crd, QByteArray()));
        RegistroEXT venta;
        venta.Fecha = CampoEXT::deTexto(QStringLiteral("13/12/2026"));
        venta.Descripcion = CampoEXT::deTexto(QStringLiteral("CAFE"));
        venta.Valor = 30000;
        venta.Hora = 1;
        venta.Cantidad = 2;
        const QString ext = p.en("Recursos/Quiveral.EXT");
        // A single sale is written at record index 1 of EXT.
        QVERIFY(EscribirRegistro(ext, 1, venta));
        const QByteArray extAntes = LeerArchivo(ext);

        bool abierto = true;
        QVERIFY(enMenu(
            f, [&](Form5& m) { clic(m.CmdMenu[1]); }, &abierto));
        QVERIFY(!abierto);
        QVERIFY(f.TurnoAbierto);
        QVERIFY(!f.ImgIndicador[1]->isHidden());
        // The shift start is stamped from the fake clock, and start logs code 122.
        QCOMPARE(f.InicioTurno, EstampaTiempo(p.reloj.ahora()));
        QCOMPARE(p.sonido.sonidos.last(), p.en("ELMiR/ELMiR-11.wav"));
        QCOMPARE(usos(p).first(), 122);
        // Starting a shift sets bytes 182 and 183 of the second HST record to 0xFF and leaves the
        // first record unchanged. NSR's only record gets the same two bytes.
        QByteArray esperado = historial;
        esperado[RegistroACT::kLongitud + 182] = char(0xFF);
        esperado[RegistroACT::kLongitud + 183] = char(0xFF);
        QCOMPARE(LeerArchivo(hst), esperado);
        QByteArray nuevos = historial.left(RegistroACT::kLongitud);
        nuevos[182] = char(0xFF);
        nuevos[183] = char(0xFF);
        QCOMPARE(LeerArchivo(nsr), nuevos);
        QCOMPARE(QFileInfo(crd).size(), 0);
        RegistroEXT marcada = venta;
        // The sale is marked with MarcaTurno = -1; every byte after the first record length stays
        // unchanged.
        marcada.MarcaTurno = -1;
        QCOMPARE(*LeerRegistro<RegistroEXT>(ext, 1), marcada);
        QCOMPARE(LeerArchivo(ext).mid(RegistroEXT::kLongitud), extAntes.mid(RegistroEXT::kLongitud));
        QCOMPARE(p.dialogos.cajas.size(), 0);

        // EstadoBoton[10] turns on the printing questions for the end of the shift.
        f.EstadoBoton[10] = impresion ? 1 : 0;
        for (Respuesta r : respuestas)
            p.dialogos.respuestas.enqueue(r);
        QVERIFY(enMenu(
            f,
            [&](Form5& m) {
                // While the shift is open, the two buttons read TURNO; ending the shift relabels
                // them in place while the menu stays open.
                QCOMPARE(m.CmdMenu[0]->text(), QStringLiteral("HISTORIAL TURNO"));
                QCOMPARE(m.CmdMenu[1]->text(), QStringLiteral("TERMINAR TURNO"));
                clic(m.CmdMenu[1]);
                QCOMPARE(m.CmdMenu[0]->text(), QStringLiteral("HISTORIAL DÍA"));
                QCOMPARE(m.CmdMenu[1]->text(), QStringLiteral("COMENZAR TURNO"));
            },
            &abierto));
        QVERIFY(abierto);
        QVERIFY(!f.TurnoAbierto);
        QVERIFY(f.ImgIndicador[1]->isHidden());
        // Ending the shift logs code 123 and plays the second sound. There is one box per queued
        // answer.
        QCOMPARE(usos(p).first(), 123);
        QCOMPARE(p.sonido.sonidos.last(), p.en("ELMiR/ELMiR-12.wav"));
        QCOMPARE(p.dialogos.inesperadas, 0);
        QCOMPARE(p.dialogos.cajas.size(), respuestas.size());
        if (!respuestas.isEmpty())
            QCOMPARE(p.dialogos.cajas[0],
                     (Caja{kTurno,
                           QStringLiteral("¿Desea imprimir también el turno de trabajo en formato tiquete?"),
                           Icono::Pregunta, Botones::SiNoCancelar, Respuesta::No}));
        if (respuestas.size() == 2)
            QCOMPARE(p.dialogos.cajas[1],
                     (Caja{kTurno, QStringLiteral("¿Desea imprimir sólo un resumen del turno de trabajo?"),
                           Icono::Exclamacion, Botones::SiNoCancelar, Respuesta::Si}));
        // The marks stay.
        QCOMPARE(LeerArchivo(hst), esperado);
    }

    // A new window on the same folder has no shift open.
    void sinTurnoAlReiniciar()
    {
        Puerta p;
        Form1& f = abrirVentana(p);
        sonidosTurno(p);
        QVERIFY(enMenu(f, [&](Form5& m) { clic(m.CmdMenu[1]); }));
        QVERIFY(f.TurnoAbierto);
        // Destroys the first window before opening another on the same Puerta; the shift state
        // must not carry over.
        p.ventana.reset();
        Form1& g = abrirVentana(p);
        QVERIFY(!g.TurnoAbierto);
        QVERIFY(g.ImgIndicador[1]->isHidden());
    }

    // With the camera on, a double click on the member panel closes it; a
    // double click on the photo box does nothing.
    void dobleClicEnElPanel()
    {
        Puerta p;
        p.conCamara();
        Form1& f = abrirVentana(p);
        // With the camera on, PctAppCamera starts hidden. A double click on Picture2 leaves the
        // member panel shown, and one on the panel hides it.
        QVERIFY(f.PctAppCamera->isHidden());
        f.PctUsuario[0]->show();
        f.PctUsuario[0]->raise();
        QTest::mouseDClick(f.Picture2, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        QVERIFY(!f.PctUsuario[0]->isHidden());
        QTest::mouseDClick(f.PctUsuario[0], Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        QVERIFY(f.PctUsuario[0]->isHidden());
    }
};

QTEST_MAIN(TstForm1Menu)
#include "tst_form1_menu.moc"
