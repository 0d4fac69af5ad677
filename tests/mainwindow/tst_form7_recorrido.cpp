// A gate's evening, end to end, through keys and clicks only: a work shift
// started and ended from the function menu, the functions locked on first
// use, the program started again, a locked function refused and the lock
// lifted with the password.
#include "form5.h"
#include "form7.h"
#include "registros.h"
#include "ventana.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <functional>

namespace {

// The focused widget of a window (a key goes where the focus is).
QWidget* foco(QWidget& ventana)
{
    QWidget* w = QApplication::focusWidget();
    return w && (w == &ventana || ventana.isAncestorOf(w)) ? w : nullptr;
}

// Runs `pasos` once `ventana()` is the active modal window with the keyboard, looking again
// every few milliseconds.
template <typename V>
void cuandoAbra(Form1& f, std::function<V*()> ventana, std::function<void(V&)> pasos, bool* visto,
                int intentos = 400)
{
    QTimer::singleShot(5, &f, [=, &f] {
        V* v = ventana();
        if (v && v->isVisible() && QApplication::activeModalWidget() == v && foco(*v)) {
            *visto = true;
            pasos(*v);
        } else if (intentos > 0) {
            cuandoAbra<V>(f, ventana, pasos, visto, intentos - 1);
        }
    });
}

void tecla(QWidget& ventana, Qt::Key k)
{
    QWidget* w = foco(ventana);
    QVERIFY(w);
    QTest::keyClick(w, k);
}

void escribir(QWidget& ventana, const QString& texto)
{
    QWidget* w = foco(ventana);
    QVERIFY(w);
    QTest::keyClicks(w, texto);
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

// A key on the main window's focused field.
void teclaPrincipal(Form1& f, Qt::Key k)
{
    QApplication::setActiveWindow(&f);
    f.TxtCampo[0]->setFocus();
    pulsar(k);
}

bool menu(Form1& f, std::function<void(Form5&)> pasos)
{
    bool visto = false;
    cuandoAbra<Form5>(
        f, [&f] { return f.menuFunciones(); }, pasos, &visto);
    teclaPrincipal(f, Qt::Key_F8);
    return visto;
}

bool bloqueo(Form1& f, std::function<void(Form7&)> pasos)
{
    bool visto = false;
    cuandoAbra<Form7>(
        f, [&f] { return f.ventanaBloqueo(); }, pasos, &visto);
    teclaPrincipal(f, Qt::Key_F9);
    return visto;
}

Caja aceptar(const char* titulo, const char* texto, Icono icono)
{
    return {QString::fromUtf8(titulo), QString::fromUtf8(texto), icono, Botones::Aceptar, Respuesta::Aceptar};
}

} // namespace

class TstForm7Recorrido : public QObject {
    Q_OBJECT

private slots:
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
        QVERIFY(menu(*f, [](Form5& m) {
            QCOMPARE(m.CmdMenu[1]->text(), QStringLiteral("COMENZAR TURNO"));
            clic(m.CmdMenu[1]);
        }));
        QVERIFY(!f->menuFunciones());
        QVERIFY(f->TurnoAbierto);

        // ... and ends, with ticket printing on: no report (No); the menu stays.
        f->EstadoBoton[10] = 1;
        p.dialogos.responder({Respuesta::No});
        QVERIFY(menu(*f, [](Form5& m) {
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
        QVERIFY(bloqueo(*f, [](Form7& v) {
            clicFila(v.LstBloqueo, 0);
            clicFila(v.LstBloqueo, 8);
            clic(v.ImgBoton[11]);
            escribir(v, QStringLiteral("58213"));
            tecla(v, Qt::Key_Return);
            tecla(v, Qt::Key_Escape);
        }));
        QVERIFY(!f->ImgIndicador[0]->isHidden());
        QCOMPARE(p.dialogos.inesperadas, 0);
        QCOMPARE(
            p.dialogos.cajas,
            (QList<Caja>{
                {QStringLiteral("Quiveral - Terminar Turno"),
                 QStringLiteral("¿Desea imprimir también el turno de trabajo en formato tiquete?"),
                 Icono::Pregunta, Botones::SiNoCancelar, Respuesta::No},
                aceptar(
                    "Quiveral - Nueva Contraseña",
                    "Por favor ingrese la nueva contraseña de 5 dígitos seguido del botón de confirmación "
                    "derecho.\nPresione la tecla ESC para cancelar la operación.",
                    Icono::Informacion),
                aceptar("Quiveral - Nueva Contraseña", "La contraseña ha sido cambiada.", Icono::Informacion),
                aceptar("Quiveral - ADVERTENCIA",
                        "Las funciones seleccionadas han sido bloqueadas con su contraseña actual.",
                        Icono::Exclamacion)}));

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
        QVERIFY(menu(*f, [](Form5& m) {
            QCOMPARE(m.LstMenu->item(14)->text(), QStringLiteral("  Cambiar Formato de Factura"));
            clicFila(m.LstMenu, 14);
            QVERIFY(m.isVisible());
            tecla(m, Qt::Key_Escape);
        }));
        QCOMPARE(p.dialogos.cajas,
                 (QList<Caja>{aceptar("Quiveral - Acceso Denegado",
                                      "Esta función ha sido bloqueada por el administrador.",
                                      Icono::Exclamacion)}));
        QVERIFY(!f->formatoFactura());

        // The password lifts the lock.
        p.dialogos.cajas.clear();
        p.dialogos.responder({Respuesta::Aceptar});
        QVERIFY(bloqueo(*f, [](Form7& v) {
            QCOMPARE(v.modo(), Form7::Modo::Compacto);
            escribir(v, QStringLiteral("58213"));
            tecla(v, Qt::Key_Return);
        }));
        QCOMPARE(p.dialogos.cajas,
                 (QList<Caja>{aceptar("Quiveral - Acceso Permitido",
                                      "Todas las funciones seleccionadas previamente han sido desbloqueadas.",
                                      Icono::Exclamacion)}));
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
        QCOMPARE(extFinal.mid(5000 * 46),
                 BytesRegistroEXT(BytesCampoTexto("*****") + BytesCampoTexto("10000000100000000") +
                                  BytesNumero(0, 2) + BytesNumero(0, 8) + "\xFF\xFF" + BytesNumero(0, 2)));
    }
};

QTEST_MAIN(TstForm7Recorrido)
#include "tst_form7_recorrido.moc"
