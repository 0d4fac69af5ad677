// Text that reaches the boxes of the main window and its search window
// without being typed (the real X clipboard and selection, the menu, an
// input method) is taken only as typing would take it.
#include "entrada_prueba.h"
#include "form2.h"
#include "portapapeles.h"

#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

enum Caja { Ficha, Efectivo };

// The box ready for the operator: the token number at rest, or the cash box
// of token 7 shown for its exit ("0", its first character selected).
QLineEdit* preparar(Garita& p, Form1& f, int caja)
{
    if (caja == Ficha)
        return f.TxtCampo[0];
    p.adentro(7, 25, QStringLiteral("XYZ"));
    teclear(f.TxtCampo[0], QStringLiteral("7"));
    enter(f.TxtCampo[0]);
    f.TmrHoraFecha_Timer();
    return f.TxtEfectivo;
}

struct Resultado {
    QString texto;
    QString cambio; // the change shown for the cash
    int pitidos;
};

Resultado trabajar(int caja, const std::function<void(QLineEdit*)>& escribir)
{
    Garita p;
    Form1& f = p.abrir();
    QLineEdit* e = preparar(p, f, caja);
    if (!e->isVisible())
        qFatal("the box is not shown");
    p.pitidos = 0;
    escribir(e);
    f.TmrHoraFecha_Timer();
    return {e->text(), f.LblCambio->text(), p.pitidos};
}

// The filtered boxes of the main window and its search window.
enum CajaVentana { FichaEnReposo, Dato, EfectivoSalida, Minutos, FichaBuscada, Criterio, Etiqueta };

const char* nombreCaja(int caja)
{
    static const char* const nombres[] = {"token number",     "PLACA",  "cash", "minutes", "search token",
                                          "search criterion", "caption"};
    return nombres[caja];
}

// Makes `caja` ready for the operator: the box and the widget that gets its keys.
std::pair<QLineEdit*, QWidget*> prepararCaja(Garita& p, Form1& f, int caja)
{
    switch (caja) {
    case Dato: // a free token loaded for its entry
        teclear(f.TxtCampo[0], QStringLiteral("5"));
        enter(f.TxtCampo[0]);
        return {f.TxtCampo[1], f.TxtCampo[1]};
    case EfectivoSalida: {
        QLineEdit* e = preparar(p, f, Efectivo);
        return {e, e};
    }
    case Minutos:
        f.TxtCampo[0]->setFocus();
        QTest::keyClick(f.TxtCampo[0], Qt::Key_F1, Qt::ShiftModifier); // the F1 monitor on
        return {f.CboMinutos->lineEdit(), f.CboMinutos};
    case FichaBuscada:
    case Criterio:
        f.TmrConexion->setInterval(Form1::kConectado);
        QTest::mouseClick(f.PctBoton[4], Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        if (!f.Busqueda)
            return {};
        QApplication::setActiveWindow(f.Busqueda);
        return {f.Busqueda->TxtCampo[caja == FichaBuscada ? 4 : 5],
                f.Busqueda->TxtCampo[caja == FichaBuscada ? 4 : 5]};
    case Etiqueta: // the caption of PLACA, opened for editing
        f.TxtEtiqueta_MouseMove(1);
        QTest::mouseClick(f.PctEtiqueta[1], Qt::LeftButton);
        return {f.TxtEtiqueta[1], f.TxtEtiqueta[1]};
    default:
        return {f.TxtCampo[0], f.TxtCampo[0]};
    }
}

// Makes `caja` ready in a gate of its own and checks it with `comprobar`;
// nothing done there asks a question.
void enCaja(int caja, const std::function<void(const CajaPegado&)>& comprobar)
{
    Garita p;
    Form1& f = p.abrir();
    const auto [e, foco] = prepararCaja(p, f, caja);
    QVERIFY(e && e->isVisible() && !e->isReadOnly());
    comprobar({e, foco});
    QCOMPARE(p.dialogos.cajas.size(), 0);
}

} // namespace

class TstPegadoEntrada : public QObject {
    Q_OBJECT

private slots:
    // Pasted by either key: the text, the change and the beeps of the same
    // characters typed.
    void pegarConTecla_data()
    {
        QTest::addColumn<int>("caja");
        QTest::addColumn<TeclaPegar>("tecla");
        QTest::addColumn<QString>("pegado");
        QTest::addColumn<QString>("queda");
        const struct {
            const char* pegado;
            const char* ficha;
            const char* efectivo; // typed over the selected "0"
        } filas[] = {
            {"123456789", "1234", "12345678"},
            {"-7", "7", "7"},
            {"abc", "", "0"},
            {"12,5", "125", "12,5"},
        };
        for (int caja : {Ficha, Efectivo})
            for (TeclaPegar tecla : {TeclaPegar::CtrlV, TeclaPegar::ShiftInsert})
                for (const auto& f : filas)
                    QTest::addRow("%s, %s, %s", caja == Ficha ? "token number" : "cash", NombreTecla(tecla),
                                  f.pegado)
                        << caja << tecla << QString::fromLatin1(f.pegado)
                        << QString::fromLatin1(caja == Ficha ? f.ficha : f.efectivo);
    }
    void pegarConTecla()
    {
        QFETCH(int, caja);
        QFETCH(TeclaPegar, tecla);
        QFETCH(QString, pegado);
        QFETCH(QString, queda);
        QVERIFY(PonerEnX(pegado));
        const Resultado conPegado = trabajar(caja, [&](QLineEdit* e) { Pegar(e, tecla); });
        const Resultado tecleado = trabajar(caja, [&](QLineEdit* e) { teclear(e, pegado); });
        QCOMPARE(conPegado.texto, queda);
        QCOMPARE(conPegado.texto, tecleado.texto);
        QCOMPARE(conPegado.cambio, tecleado.cambio);
        QCOMPARE(conPegado.pitidos, tecleado.pitidos);
    }

    // A middle click pastes the X selection, an input method commits its
    // text: both typed through the box's rule.
    void otrasVias_data()
    {
        QTest::addColumn<bool>("clic"); // else an input method
        QTest::addColumn<int>("caja");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("queda");
        QTest::addColumn<int>("pitidos");
        QTest::newRow("middle click, token number") << true << int(Ficha) << "4a2,5"
                                                    << "425" << 2;
        QTest::newRow("middle click, cash") << true << int(Efectivo) << "-1.5e3"
                                            << "1.53" << 2;
        QTest::newRow("input method, token number") << false << int(Ficha) << "4a2"
                                                    << "42" << 1;
        QTest::newRow("input method, cash") << false << int(Efectivo) << "20\n00"
                                            << "2000" << 1;
    }
    void otrasVias()
    {
        QFETCH(bool, clic);
        QFETCH(int, caja);
        QFETCH(QString, texto);
        QFETCH(QString, queda);
        QFETCH(int, pitidos);
        if (clic)
            QVERIFY(PonerEnX(texto, QClipboard::Selection));
        const Resultado r = trabajar(caja, [&](QLineEdit* e) {
            e->clear();
            if (clic) {
                QTest::mouseClick(e, Qt::MiddleButton, {}, e->rect().center());
            } else {
                QInputMethodEvent metodo;
                metodo.setCommitString(texto);
                QApplication::sendEvent(e, &metodo);
            }
        });
        QCOMPARE(r.texto, queda);
        QCOMPARE(r.pitidos, pitidos);
    }

    // The monitor's minutes box: a paste by key over the whole text, or a
    // middle click into the emptied box, gives what typing gives.
    void minutos_data()
    {
        QTest::addColumn<bool>("clic");
        QTest::addColumn<QString>("pegado");
        QTest::addColumn<QString>("queda");
        QTest::addColumn<int>("pitidos");
        QTest::newRow("Shift+Insert") << false << "4a567"
                                      << "456" << 1;
        QTest::newRow("middle click") << true << "-90"
                                      << "90" << 1;
    }
    void minutos()
    {
        QFETCH(bool, clic);
        QFETCH(QString, pegado);
        QFETCH(QString, queda);
        QFETCH(int, pitidos);
        QVERIFY(PonerEnX(pegado, clic ? QClipboard::Selection : QClipboard::Clipboard));
        const auto trabajarMinutos = [&](const std::function<void(QComboBox*)>& escribir) {
            Garita p;
            Form1& f = p.abrir();
            f.TxtCampo[0]->setFocus();
            QTest::keyClick(f.TxtCampo[0], Qt::Key_F1, Qt::ShiftModifier); // the F1 monitor on
            if (!f.CboMinutos->isEnabled())
                qFatal("no monitor on");
            f.CboMinutos->setFocus();
            if (clic)
                f.CboMinutos->clearEditText();
            else
                f.CboMinutos->lineEdit()->selectAll();
            p.pitidos = 0;
            escribir(f.CboMinutos);
            return std::pair{f.CboMinutos->currentText(), p.pitidos};
        };
        const auto conPegado = trabajarMinutos([&](QComboBox* c) {
            if (clic)
                QTest::mouseClick(c->lineEdit(), Qt::MiddleButton, {}, c->lineEdit()->rect().center());
            else
                Pegar(c, TeclaPegar::ShiftInsert);
        });
        const auto tecleado = trabajarMinutos([&](QComboBox* c) { teclear(c, pegado); });
        QCOMPARE(conPegado.first, queda);
        QCOMPARE(conPegado.second, pitidos);
        QCOMPARE(conPegado, tecleado);
    }

    // Every filtered box, each way of pasting: what typing cannot put in a
    // box (a control character, one beyond the BMP, the five code points
    // Windows-1252 leaves undefined) never goes in, and every other character
    // is kept or refused as the box refuses it typed.
    void cadaCaja_data()
    {
        QTest::addColumn<int>("caja");
        QTest::addColumn<QString>("pegado");
        QTest::addColumn<QString>("queda"); // in the emptied box
        // What each box keeps of "A B,C" typed.
        const char* const aBC[] = {"", "A B,C", ",", "", "", "A B,C", "A B,C"};
        for (int caja = FichaEnReposo; caja <= Etiqueta; ++caja)
            for (const auto& [nombre, texto] : kPegadosImpropios)
                QTest::addRow("%s, %s", nombreCaja(caja), nombre)
                    << caja << texto
                    << (texto == u"A B,C" ? QString::fromLatin1(aBC[caja]) : QStringLiteral("12"));
    }
    void cadaCaja()
    {
        QFETCH(int, caja);
        QFETCH(QString, pegado);
        QFETCH(QString, queda);
        enCaja(caja, [&](const CajaPegado& c) { ComprobarPegado(c, pegado, queda); });
    }

    // Ctrl+Delete in every filtered box deletes to the end of the word, as
    // the toolkit's box does.
    void borrarPalabra_data()
    {
        QTest::addColumn<int>("caja");
        for (int caja = FichaEnReposo; caja <= Etiqueta; ++caja)
            QTest::addRow("%s", nombreCaja(caja)) << caja;
    }
    void borrarPalabra()
    {
        QFETCH(int, caja);
        enCaja(caja, [](const CajaPegado& c) { ComprobarBorrarPalabra(c, QStringLiteral("12")); });
    }

    // With a token prepared for its entry (PLACA) or shown for its exit
    // (the cash), Ctrl+Shift+Insert pastes the X selection and Ctrl+Delete
    // deletes, and neither asks; Insert or Delete alone asks to save or to
    // take the token out, and the token stays as it was when told no.
    void teclasDeTextoNoPreguntan_data()
    {
        QTest::addColumn<int>("caja");
        QTest::addColumn<int>("tecla");
        QTest::addColumn<QString>("pregunta");
        QTest::newRow("entry, Insert") << int(Dato) << int(Qt::Key_Insert) << kConfirmarEntrada.texto;
        QTest::newRow("exit, Delete") << int(EfectivoSalida) << int(Qt::Key_Delete) << kConfirmarSalida.texto;
    }
    void teclasDeTextoNoPreguntan()
    {
        QFETCH(int, caja);
        QFETCH(int, tecla);
        QFETCH(QString, pregunta);
        Garita p;
        Form1& f = p.abrir();
        const auto [e, foco] = prepararCaja(p, f, caja);
        QVERIFY(e && e->isVisible());
        const int ficha = caja == Dato ? 5 : 7;
        const qint16 ocupada = LeerRegistro<RegistroACT>(p.act(), ficha)->Ocupada;
        e->setFocus();
        e->selectAll();
        QVERIFY(PegarPor(ViaPegado::CtrlShiftInsert, e, foco, QStringLiteral("90")));
        QCOMPARE(e->text(), QStringLiteral("90"));
        e->setCursorPosition(1);
        QTest::sendKeyEvent(QTest::Click, foco, Qt::Key_Delete, QString(QChar(0x7F)), Qt::ControlModifier);
        QCOMPARE(e->text(), QStringLiteral("9"));
        QCOMPARE(p.dialogos.cajas.size(), 0);

        p.dialogos.responder({Respuesta::No});
        QTest::sendKeyEvent(QTest::Click, foco, Qt::Key(tecla),
                            tecla == Qt::Key_Delete ? QString(QChar(0x7F)) : QString(), Qt::NoModifier);
        QCOMPARE(p.dialogos.cajas.size(), 1);
        QCOMPARE(p.dialogos.cajas[0].texto, pregunta);
        QCOMPARE(p.dialogos.inesperadas, 0);
        QCOMPARE(LeerRegistro<RegistroACT>(p.act(), ficha)->Ocupada, ocupada);
    }

    // The search window's token box takes digits only: a middle click with
    // the X selection, or Ctrl+V, types through that rule.
    void busqueda_data()
    {
        QTest::addColumn<bool>("clic");
        QTest::newRow("middle click") << true;
        QTest::newRow("Ctrl+V") << false;
    }
    void busqueda()
    {
        QFETCH(bool, clic);
        QVERIFY(PonerEnX(QStringLiteral("1a2"), clic ? QClipboard::Selection : QClipboard::Clipboard));
        Garita p;
        Form1& f = p.abrir();
        f.TmrConexion->setInterval(Form1::kConectado);
        QTest::mouseClick(f.PctBoton[4], Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        QVERIFY(f.Busqueda);
        QLineEdit* ficha = f.Busqueda->TxtCampo[4];
        QApplication::setActiveWindow(f.Busqueda);
        ficha->setFocus();
        p.pitidos = 0;
        if (clic)
            QTest::mouseClick(ficha, Qt::MiddleButton, {}, ficha->rect().center());
        else
            Pegar(ficha, TeclaPegar::CtrlV);
        QCOMPARE(ficha->text(), QStringLiteral("12"));
        QCOMPARE(p.pitidos, 1);
    }
};

QTEST_MAIN(TstPegadoEntrada)
#include "tst_pegadoentrada.moc"
