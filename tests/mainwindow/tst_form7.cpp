#include "archivos.h"
#include "form5.h"
#include "form7.h"
#include "registroextras.h"
#include "registros.h"
#include "ventana.h"

#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <filesystem>
#include <functional>

namespace {

constexpr int kPocas = 1000; // PBKDF2 rounds for the tests' passwords

const Caja kPedirNueva{QStringLiteral("Quiveral - Nueva Contraseña"),
                       QStringLiteral("Por favor ingrese la nueva contraseña de 5 dígitos seguido del botón "
                                      "de confirmación derecho.\nPresione la tecla ESC para cancelar la "
                                      "operación."),
                       Icono::Informacion, Botones::Aceptar, Respuesta::Aceptar};
const Caja kCambiada{QStringLiteral("Quiveral - Nueva Contraseña"),
                     QStringLiteral("La contraseña ha sido cambiada."), Icono::Informacion, Botones::Aceptar,
                     Respuesta::Aceptar};
const Caja kBloqueadas{
    QStringLiteral("Quiveral - ADVERTENCIA"),
    QStringLiteral("Las funciones seleccionadas han sido bloqueadas con su contraseña actual."),
    Icono::Exclamacion, Botones::Aceptar, Respuesta::Aceptar};
const Caja kNoValida{QStringLiteral("Quiveral - Acceso Denegado"),
                     QStringLiteral("La contraseña no es valida."), Icono::Exclamacion, Botones::Aceptar,
                     Respuesta::Aceptar};
const Caja kDesbloqueadas{
    QStringLiteral("Quiveral - Acceso Permitido"),
    QStringLiteral("Todas las funciones seleccionadas previamente han sido desbloqueadas."),
    Icono::Exclamacion, Botones::Aceptar, Respuesta::Aceptar};
const Caja kDenegado{QStringLiteral("Quiveral - Acceso Denegado"),
                     QStringLiteral("Esta función ha sido bloqueada por el administrador."),
                     Icono::Exclamacion, Botones::Aceptar, Respuesta::Aceptar};
const Caja kNoGuardada{
    QStringLiteral("Quiveral - Nueva Contraseña"),
    QStringLiteral("No se pudo guardar la nueva contraseña: la contraseña no ha sido cambiada."),
    Icono::Critico, Botones::Aceptar, Respuesta::Aceptar};

// True when the keyboard is in `ventana`.
bool conFoco(QWidget& ventana)
{
    QWidget* w = QApplication::focusWidget();
    return w && (w == &ventana || ventana.isAncestorOf(w));
}

// Runs `pasos` as soon as `ventana()` is the active modal window and has the
// keyboard (looking again every few milliseconds); a window the steps leave
// open is closed, and `visto` then stays false.
template <typename V>
void alAbrirse(Form1& f, std::function<V*()> ventana, std::function<void(V&)> pasos, bool* visto,
               int intentos = 400)
{
    QTimer::singleShot(5, &f, [=, &f] {
        V* v = ventana();
        if (v && v->isVisible() && QApplication::activeModalWidget() == v && conFoco(*v)) {
            pasos(*v);
            *visto = !v->isVisible();
            if (v->isVisible())
                v->reject();
        } else if (intentos > 0) {
            alAbrirse<V>(f, ventana, pasos, visto, intentos - 1);
        }
    });
}

// A real key on the focused widget, which must be in `ventana`.
void tecla(QWidget& ventana, Qt::Key k)
{
    QVERIFY(conFoco(ventana));
    QTest::keyClick(QApplication::focusWidget(), k);
}

void escribir(QWidget& ventana, const char* texto)
{
    QVERIFY(conFoco(ventana));
    QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(texto));
}

void clic(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

void clicFila(QListWidget* l, int fila)
{
    l->scrollToItem(l->item(fila));
    QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::NoModifier,
                      l->visualItemRect(l->item(fila)).center());
}

// Presses `k` on the main window's token field.
void teclaPrincipal(Form1& f, Qt::Key k)
{
    QApplication::setActiveWindow(&f);
    f.TxtCampo[0]->setFocus();
    pulsar(k);
}

// Presses F9; `pasos` runs in the lock window, which they must close or
// hide. False when no lock window came up or the steps left it open.
bool f9(Form1& f, std::function<void(Form7&)> pasos)
{
    bool visto = false;
    alAbrirse<Form7>(
        f, [&f] { return f.ventanaBloqueo(); }, pasos, &visto);
    teclaPrincipal(f, Qt::Key_F9);
    return visto;
}

// The same with F8 and the function menu.
bool f8(Form1& f, std::function<void(Form5&)> pasos)
{
    bool visto = false;
    alAbrirse<Form5>(
        f, [&f] { return f.menuFunciones(); }, pasos, &visto);
    teclaPrincipal(f, Qt::Key_F8);
    return visto;
}

QString marcadas(const Form7& v)
{
    QString m;
    for (int i = 0; i < v.LstBloqueo->count(); ++i)
        m += v.LstBloqueo->item(i)->checkState() == Qt::Checked ? u'1' : u'0';
    return m;
}

// A gate whose stored password is `clave` with `mascara`, started afresh.
Form1& conClave(Puerta& p, const char* clave, const char* mascara)
{
    QDir().mkpath(p.en("Recursos"));
    Bloqueo::Estado e;
    e.Contraseña = ClaveAdministrador::crear(QString::fromLatin1(clave), kPocas);
    e.MascaraBloqueo = QString::fromLatin1(mascara);
    if (Bloqueo::CopiarContraseña(RegistroExtras::Ruta(p.programa()), Bloqueo::RutaClave(p.programa()), e) !=
        Bloqueo::Guardado::Hecho)
        qFatal("password not stored");
    Form1& f = abrirVentana(p);
    f.IteracionesClave = kPocas;
    return f;
}

QByteArray registro5001(const Puerta& p)
{
    return LeerArchivo(p.en("Recursos/Quiveral.EXT")).mid(5000 * RegistroEXT::kLongitud);
}

QByteArray esperado5001(const QByteArray& fecha, const QByteArray& mascara)
{
    return BytesRegistroEXT(BytesCampoTexto(fecha) + BytesCampoTexto(mascara) + BytesNumero(0, 2) +
                            BytesNumero(0, 8) + "\xFF\xFF" + BytesNumero(0, 2));
}

// Files under the program folder whose bytes hold `texto`.
QStringList archivosCon(const Puerta& p, const QByteArray& texto)
{
    QStringList r;
    QDirIterator it(p.programa(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString ruta = it.next();
        if (LeerArchivo(ruta).contains(texto))
            r << ruta;
    }
    return r;
}

} // namespace

class TstForm7 : public QObject {
    Q_OBJECT

private slots:
    // No password yet: tick, confirm, type a new one, close.
    void primerUso()
    {
        Puerta p;
        Form1& f = abrirVentana(p);
        f.IteracionesClave = kPocas;
        const QString clic5 = p.en("Sonidos/Quiveral-5.wav");
        p.dialogos.responder({Respuesta::Aceptar, Respuesta::Aceptar, Respuesta::Aceptar});
        QVERIFY(f9(f, [&](Form7& v) {
            QCOMPARE(v.windowTitle(), QStringLiteral("Quiveral  -  Bloquear Funciones con Contraseña"));
            QCOMPARE(v.modo(), Form7::Modo::Completo);
            QCOMPARE(v.pestana(), Form7::Pestana::Bloquear);
            QVERIFY(v.LstBloqueo->isVisible() && v.LblFuncion[0]->isVisible());
            QCOMPARE(v.LstBloqueo->count(), 17);
            for (int i = 0; i < 17; ++i)
                QCOMPARE(v.LstBloqueo->item(i)->text(), Form7::Funciones().at(i));
            QCOMPARE(v.LstBloqueo->item(0)->text(), QStringLiteral("Abrir Generador de Tarifas"));
            QCOMPARE(v.LstBloqueo->item(16)->text(), QStringLiteral("Reiniciar Total Puntos"));
            QCOMPARE(marcadas(v), QString(17, u'0'));
            QVERIFY(v.LblSeleccion[5]->isVisible());
            for (int i = 0; i < 10; ++i)
                QVERIFY(!v.ImgBoton[i]->isEnabled());
            QCOMPARE(v.ImgBoton[10]->toolTip(), QStringLiteral(" Cancelar "));
            QCOMPARE(v.ImgBoton[11]->toolTip(), QStringLiteral(" Confirmar "));
            // Digits typed while the keys are disabled are not taken.
            p.sonido.sonidos.clear();
            escribir(v, "123");
            QCOMPARE(v.digitosEscritos(), 0);
            QVERIFY(p.sonido.sonidos.isEmpty());
            QCOMPARE(p.pitidos, 0);

            clicFila(v.LstBloqueo, 0);
            QCOMPARE(marcadas(v), QStringLiteral("10000000000000000"));
            clic(v.ImgBoton[11]);
            QCOMPARE(p.dialogos.cajas, QList<Caja>{kPedirNueva});
            QCOMPARE(v.pestana(), Form7::Pestana::Cambiar);
            for (int i = 0; i < 10; ++i)
                QVERIFY(v.ImgBoton[i]->isEnabled());

            escribir(v, "58213");
            QCOMPARE(v.digitosEscritos(), 5);
            QCOMPARE(p.sonido.sonidos, QStringList(5, clic5));
            // The frames count the digits; none of them marks a key.
            for (int i = 0; i < 5; ++i) {
                QVERIFY(v.LblSeleccion[i]->isVisible());
                for (QPushButton* b : v.ImgBoton)
                    QVERIFY(!v.LblSeleccion[i]->geometry().intersects(b->geometry()));
            }
            QVERIFY(v.LblSeleccion[5]->isVisible());
            // A sixth digit: nothing, not even the sound.
            escribir(v, "7");
            clic(v.ImgBoton[4]);
            QCOMPARE(v.digitosEscritos(), 5);
            QCOMPARE(p.sonido.sonidos.size(), 5);

            tecla(v, Qt::Key_Return);
            QCOMPARE(p.dialogos.cajas, (QList<Caja>{kPedirNueva, kCambiada}));
            QCOMPARE(v.pestana(), Form7::Pestana::Bloquear);
            QCOMPARE(v.digitosEscritos(), 0);
            for (int i = 0; i < 10; ++i)
                QVERIFY(!v.ImgBoton[i]->isEnabled());
            for (int i = 0; i < 5; ++i)
                QVERIFY(v.LblSeleccion[i]->isHidden());
            // Stored from the password tab: not locked yet.
            QVERIFY(f.ImgIndicador[0]->isHidden());
            tecla(v, Qt::Key_Escape);
        }));
        QCOMPARE(p.dialogos.cajas, (QList<Caja>{kPedirNueva, kCambiada, kBloqueadas}));
        QCOMPARE(p.dialogos.inesperadas, 0);
        QVERIFY(!f.ventanaBloqueo());
        QVERIFY(!f.ImgIndicador[0]->isHidden());
        QCOMPARE(usos(p).first(), 112);
        QCOMPARE(registro5001(p), esperado5001("*****", "10000000000000000"));
        namespace fs = std::filesystem;
        QCOMPARE(fs::status(p.en("Recursos/Quiveral.PWD").toStdString()).permissions(),
                 fs::perms::owner_read | fs::perms::owner_write);
        QCOMPARE(archivosCon(p, "58213"), QStringList());
        QVERIFY(f.Contraseña.comprobar(QStringLiteral("58213")));
        // The tariff editor is refused now.
        p.dialogos.cajas.clear();
        p.dialogos.responder({Respuesta::Aceptar});
        QApplication::setActiveWindow(&f);
        f.TxtCampo[0]->setFocus();
        pulsar(Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(p.dialogos.cajas.size(), 1);
        QCOMPARE(p.dialogos.cajas[0].texto,
                 QStringLiteral("Esta función ha sido bloqueada por el administrador."));
    }

    // The compact window: wrong codes close it, the right one lifts the lock;
    // the next F9 shows the full window at once, and Esc locks again.
    void compacto()
    {
        Puerta p;
        Form1& f = conClave(p, "58213", "10000000000000000");
        QVERIFY(!f.ImgIndicador[0]->isHidden());
        const char* malas[] = {"12345", "5821", "", "58214", "85213", "00000", "99999"};
        for (int i = 0; i < 20; ++i) {
            p.dialogos.cajas.clear();
            QVERIFY(f9(f, [&](Form7& v) {
                QCOMPARE(v.windowTitle(), QStringLiteral("Quiveral  -  Acceso"));
                QCOMPARE(v.modo(), Form7::Modo::Compacto);
                QVERIFY(v.LstBloqueo->isHidden() && v.LblFuncion[0]->isHidden() &&
                        v.LblFuncion[1]->isHidden());
                QVERIFY(v.width() < 200);
                escribir(v, malas[i % 7]);
                // Nothing on screen tells which keys were pressed.
                for (int k = 0; k < 5; ++k)
                    QVERIFY(v.LblSeleccion[k]->isHidden());
                tecla(v, Qt::Key_Return);
            }));
            QCOMPARE(p.dialogos.cajas, QList<Caja>{kNoValida});
            QVERIFY(!f.ventanaBloqueo());
            QVERIFY(!f.ImgIndicador[0]->isHidden());
        }
        p.dialogos.cajas.clear();
        QVERIFY(f9(f, [&](Form7& v) {
            clic(v.ImgBoton[5]);
            clic(v.ImgBoton[8]);
            escribir(v, "213");
            clic(v.ImgBoton[11]);
        }));
        QCOMPARE(p.dialogos.cajas, QList<Caja>{kDesbloqueadas});
        QVERIFY(f.ImgIndicador[0]->isHidden());
        QCOMPARE(usos(p).mid(0, 2), (QList<qint64>{113, 112}));
        Form7* oculta = f.ventanaBloqueo();
        QVERIFY(oculta && oculta->isHidden());

        // Unlocked, the functions run.
        QVERIFY(f.ExisteFuncion(f.EstadoMascara(1), false));

        // The next F9: the same window, in full, with its ticks.
        p.dialogos.cajas.clear();
        QVERIFY(f9(f, [&](Form7& v) {
            QCOMPARE(&v, oculta);
            QCOMPARE(v.modo(), Form7::Modo::Completo);
            QCOMPARE(v.windowTitle(), QStringLiteral("Quiveral  -  Bloquear Funciones con Contraseña"));
            QCOMPARE(marcadas(v), QStringLiteral("10000000000000000"));
            QVERIFY(p.dialogos.cajas.isEmpty());
            tecla(v, Qt::Key_Escape);
        }));
        QCOMPARE(p.dialogos.cajas, QList<Caja>{kBloqueadas});
        QVERIFY(!f.ImgIndicador[0]->isHidden());
        QVERIFY(!f.ventanaBloqueo());
        QCOMPARE(registro5001(p), esperado5001("*****", "10000000000000000"));
        QVERIFY(f.Contraseña.comprobar(QStringLiteral("58213")));
    }

    // Keys of the window: letters beep, Esc clears typed digits first, the
    // clear key clears.
    void teclas()
    {
        Puerta p;
        Form1& f = conClave(p, "24680", "10000000000000000");
        QVERIFY(f9(f, [&](Form7& v) {
            escribir(v, "12");
            QCOMPARE(v.digitosEscritos(), 2);
            escribir(v, "a");
            QCOMPARE(p.pitidos, 1);
            QCOMPARE(v.digitosEscritos(), 2);
            tecla(v, Qt::Key_Escape);
            QCOMPARE(v.digitosEscritos(), 0);
            QVERIFY(v.isVisible());
            escribir(v, "9");
            clic(v.ImgBoton[10]);
            QCOMPARE(v.digitosEscritos(), 0);
            QVERIFY(v.isVisible());
            tecla(v, Qt::Key_Escape);
            QVERIFY(!v.isVisible());
        }));
        QVERIFY(p.dialogos.cajas.isEmpty());
        QVERIFY(!f.ventanaBloqueo());
        QVERIFY(!f.ImgIndicador[0]->isHidden());
        QCOMPARE(usos(p).first(), 112);
    }

    // A stored mask of 18 "1": the 17 items are ticked; the re-lock stores 17.
    void mascaraCompleta()
    {
        Puerta p;
        Form1& f = conClave(p, "24680", "111111111111111111");
        QCOMPARE(f.MascaraBloqueo, QString(18, u'1'));
        QVERIFY(f9(f, [&](Form7& v) { escribir(v, "24680\r"); }));
        QVERIFY(f9(f, [&](Form7& v) {
            QCOMPARE(marcadas(v), QString(17, u'1'));
            clic(v.ImgBoton[11]);
        }));
        QVERIFY(!f.ImgIndicador[0]->isHidden());
        QCOMPARE(registro5001(p), esperado5001("*****", QByteArray(17, '1')));
    }

    // The right password with nothing locked: the full window at once;
    // confirming with no ticks keeps the password and locks nothing.
    void sinFuncionesBloqueadas()
    {
        Puerta p;
        Form1& f = conClave(p, "24680", "00000000000000000");
        QVERIFY(f.ImgIndicador[0]->isHidden());
        QVERIFY(f9(f, [&](Form7& v) {
            escribir(v, "24680");
            tecla(v, Qt::Key_Return);
            QVERIFY(v.isVisible());
            QCOMPARE(v.modo(), Form7::Modo::Completo);
            QCOMPARE(v.windowTitle(), QStringLiteral("Quiveral  -  Bloquear Funciones con Contraseña"));
            QCOMPARE(v.pestana(), Form7::Pestana::Bloquear);
            tecla(v, Qt::Key_Return);
        }));
        QVERIFY(p.dialogos.cajas.isEmpty());
        QVERIFY(!f.ventanaBloqueo());
        QVERIFY(f.ImgIndicador[0]->isHidden());
        QVERIFY(!usos(p).contains(113));
        QCOMPARE(registro5001(p), esperado5001("*****", QByteArray(17, '0')));
        QVERIFY(f.Contraseña.comprobar(QStringLiteral("24680")));
    }

    // A new password that cannot be stored is not taken: the old one stays
    // and the window says so.
    void nuevaNoGuardada_data()
    {
        QTest::addColumn<QString>("archivo");
        QTest::newRow("password file") << QStringLiteral("/Quiveral.PWD");
        QTest::newRow("extras log") << QStringLiteral("/Quiveral.EXT");
    }
    void nuevaNoGuardada()
    {
        QFETCH(QString, archivo);
        Puerta p;
        Form1& f = conClave(p, "24680", "00000000000000000");
        const QByteArray ext = LeerArchivo(p.en("Recursos/Quiveral.EXT"));
        const QByteArray pwd = LeerArchivo(p.en("Recursos/Quiveral.PWD"));
        p.dialogos.responder({Respuesta::Aceptar, Respuesta::Aceptar});
        QVERIFY(f9(f, [&](Form7& v) {
            escribir(v, "24680\r");
            clic(v.LblFuncion[1]);
            escribir(v, "13579");
            Archivos::InyectarFalla({Archivos::Falla::Tipo::Escritura, 0, archivo});
            clic(v.ImgBoton[11]);
            Archivos::QuitarFalla();
            QCOMPARE(v.digitosEscritos(), 0);
            QCOMPARE(v.pestana(), Form7::Pestana::Bloquear);
            tecla(v, Qt::Key_Escape);
        }));
        QCOMPARE(p.dialogos.cajas, (QList<Caja>{kPedirNueva, kNoGuardada}));
        QCOMPARE(p.dialogos.inesperadas, 0);
        QVERIFY(f.Contraseña.comprobar(QStringLiteral("24680")));
        QVERIFY(!f.Contraseña.comprobar(QStringLiteral("13579")));
        QCOMPARE(LeerArchivo(p.en("Recursos/Quiveral.EXT")), ext);
        QCOMPARE(LeerArchivo(p.en("Recursos/Quiveral.PWD")), pwd);
    }

    // Closing the program while an unlock keeps the window hidden locks
    // again, with no box.
    void salirConVentanaOculta()
    {
        Puerta p;
        Form1& f = conClave(p, "24680", "01000000000000000");
        QVERIFY(f9(f, [&](Form7& v) { escribir(v, "24680\r"); }));
        QVERIFY(f.ventanaBloqueo() && f.ImgIndicador[0]->isHidden());
        const QByteArray ext = registro5001(p);
        p.dialogos.cajas.clear();
        p.dialogos.responder({Respuesta::Si});
        f.close();
        QCOMPARE(p.dialogos.cajas.size(), 1);
        QCOMPARE(p.dialogos.cajas[0].titulo, QStringLiteral("Quiveral - Cerrar Aplicación"));
        QVERIFY(!f.ventanaBloqueo());
        QVERIFY(!f.ImgIndicador[0]->isHidden());
        QCOMPARE(registro5001(p), ext);
    }

    // The function menu's item opens the window through F9.
    void desdeElMenu()
    {
        Puerta p;
        Form1& f = abrirVentana(p);
        bool visto = false;
        alAbrirse<Form7>(
            f, [&f] { return f.ventanaBloqueo(); }, [](Form7& v) { tecla(v, Qt::Key_Escape); }, &visto);
        QVERIFY(f8(f, [](Form5& m) { clicFila(m.LstMenu, 7); }));
        QVERIFY(visto);
        QCOMPARE(usos(p).first(), 112);
        QVERIFY(!f.ventanaBloqueo());
    }

    // A gate's evening through keys and clicks only: a work shift started
    // and ended from the menu, the functions locked on first use, the
    // program started again, a locked function refused, the lock lifted.
    void turnoBloqueoYReinicio()
    {
        Puerta p;
        Form1* f = &abrirVentana(p);
        f->IteracionesClave = 1000;
        // Two visits in the shared history.
        const QString hst = f->RutaCompartida + QStringLiteral("/Quiveral.HST");
        QByteArray historial;
        for (int i = 0; i < 2 * RegistroACT::kLongitud; ++i)
            historial.append(char(i % 89 + 1));
        QVERIFY(EscribirArchivo(hst, historial));
        const QString ext = p.en("Recursos/Quiveral.EXT");
        const QByteArray extInicial = LeerArchivo(ext);
        const QList<qint64> alArrancar = usos(p);

        // The shift begins: the menu closes.
        QVERIFY(f8(*f, [](Form5& m) {
            QCOMPARE(m.CmdMenu[1]->text(), QStringLiteral("COMENZAR TURNO"));
            clic(m.CmdMenu[1]);
        }));
        QVERIFY(!f->menuFunciones());
        QVERIFY(f->TurnoAbierto);

        // ... and ends, with ticket printing on: no report (No); the menu stays.
        f->EstadoBoton[10] = 1;
        p.dialogos.responder({Respuesta::No});
        QVERIFY(f8(*f, [](Form5& m) {
            QCOMPARE(m.CmdMenu[1]->text(), QStringLiteral("TERMINAR TURNO"));
            clic(m.CmdMenu[1]);
            QVERIFY(m.isVisible());
            QCOMPARE(m.CmdMenu[1]->text(), QStringLiteral("COMENZAR TURNO"));
            tecla(m, Qt::Key_Escape);
        }));
        QVERIFY(!f->TurnoAbierto);
        f->EstadoBoton[10] = 0;

        // First use of the lock: the tariff editor and the invoices.
        p.dialogos.responder({Respuesta::Aceptar, Respuesta::Aceptar, Respuesta::Aceptar});
        QVERIFY(f9(*f, [](Form7& v) {
            clicFila(v.LstBloqueo, 0);
            clicFila(v.LstBloqueo, 8);
            clic(v.ImgBoton[11]);
            escribir(v, "58213");
            tecla(v, Qt::Key_Return);
            tecla(v, Qt::Key_Escape);
        }));
        QVERIFY(!f->ImgIndicador[0]->isHidden());
        QCOMPARE(p.dialogos.inesperadas, 0);
        QCOMPARE(
            p.dialogos.cajas,
            (QList<Caja>{{QStringLiteral("Quiveral - Terminar Turno"),
                          QStringLiteral("¿Desea imprimir también el turno de trabajo en formato tiquete?"),
                          Icono::Pregunta, Botones::SiNoCancelar, Respuesta::No},
                         kPedirNueva,
                         kCambiada,
                         kBloqueadas}));

        // The program ends and starts again on the same folder.
        p.dialogos.cajas.clear();
        p.dialogos.responder({Respuesta::Si});
        f->close();
        QCOMPARE(p.dialogos.cajas.size(), 1);
        p.ventana.reset();
        p.dialogos.cajas.clear();
        f = &abrirVentana(p);
        QVERIFY(!f->ImgIndicador[0]->isHidden());
        QVERIFY(!f->TurnoAbierto);

        // The invoice format is refused; the menu stays open.
        p.dialogos.responder({Respuesta::Aceptar});
        QVERIFY(f8(*f, [](Form5& m) {
            QCOMPARE(m.LstMenu->item(14)->text(), QStringLiteral("  Cambiar Formato de Factura"));
            clicFila(m.LstMenu, 14);
            QVERIFY(m.isVisible());
            tecla(m, Qt::Key_Escape);
        }));
        QCOMPARE(p.dialogos.cajas, QList<Caja>{kDenegado});
        QVERIFY(!f->formatoFactura());

        // The password lifts the lock.
        p.dialogos.cajas.clear();
        p.dialogos.responder({Respuesta::Aceptar});
        QVERIFY(f9(*f, [](Form7& v) {
            QCOMPARE(v.modo(), Form7::Modo::Compacto);
            escribir(v, "58213");
            tecla(v, Qt::Key_Return);
        }));
        QCOMPARE(p.dialogos.cajas, QList<Caja>{kDesbloqueadas});
        QVERIFY(f->ImgIndicador[0]->isHidden());
        QCOMPARE(p.dialogos.inesperadas, 0);

        // The usage log, newest first (gate 01: 100 + code).
        const QList<qint64> todos = usos(p);
        // (the running time of code 0 is kept in record 1, not appended).
        const QList<qint64> nuevos{113, 112, 119, 125, 126, 112, 123, 122};
        QCOMPARE(todos.mid(0, nuevos.size() + 5), nuevos + alArrancar.mid(0, 5));
        // The history: only the newest record carries the shift mark.
        QByteArray marcado = historial;
        marcado[RegistroACT::kLongitud + 182] = char(0xFF);
        marcado[RegistroACT::kLongitud + 183] = char(0xFF);
        QCOMPARE(LeerArchivo(hst), marcado);
        // The extras log: record 1 marked, record 5001 the lock.
        const QByteArray extFinal = LeerArchivo(ext);
        QCOMPARE(extFinal.size(), extInicial.size());
        QCOMPARE(extFinal.mid(0, 46),
                 extInicial.mid(0, 32) + QByteArray("\xFF\xFF", 2) + extInicial.mid(34, 12));
        QCOMPARE(extFinal.mid(46, 4999 * 46), extInicial.mid(46, 4999 * 46));
        QCOMPARE(extFinal.mid(5000 * 46), esperado5001("*****", "10000000100000000"));
    }
};

QTEST_MAIN(TstForm7)
#include "tst_form7.moc"
