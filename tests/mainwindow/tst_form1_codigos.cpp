#include "almacen.h"
#include "archivoregistros.h"
#include "formatos.h"
#include "puerta.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

namespace {

QByteArray t(const char* cp1252, int ancho)
{
    return BytesTexto(cp1252, ancho);
}

QByteArray cfr(const QString& codigo, const char* campo1, int modo, const char* fecha, int restantes)
{
    return t(codigo.toLatin1().constData(), 50) + t(campo1, 20) + BytesNumero(modo, 1) + t(fecha, 20) +
           BytesNumero(quint16(restantes), 2);
}

QRgb fondo(const QWidget* w)
{
    return w->palette().color(QPalette::Window).rgb();
}

const QString kSonidoFicha = QStringLiteral("Sonidos/Quiveral-10.wav");

// A gate started in a temporary folder with its timers held still; with
// `barras`, its screen-state file has ticket printing and barcode mode on.
struct Garita : Puerta {
    Form1& abrir(bool barras)
    {
        QDir().mkpath(en(QStringLiteral("Recursos")));
        if (barras)
            conCodigoDeBarras();
        Form1& f = arrancarQuieta();
        f.TmrBarCode->stop();
        EscribirArchivo(en(kSonidoFicha), "RIFF");
        return f;
    }
    QString compartida() const { return en(QStringLiteral("Multimedia")); }
    QString archivo(const QString& nombre) const { return Almacen::En(compartida(), nombre); }
    QByteArray registro(const QString& nombre, int n, int longitud) const
    {
        return LeerArchivo(archivo(nombre)).mid((n - 1) * longitud, longitud);
    }
    bool adentro(int n) const { return registro(Almacen::ACT, n, 188).left(2) == "\xFF\xFF"; }
    void fichasAdentro(int desde, int hasta)
    {
        for (int n = desde; n <= hasta; ++n) {
            RegistroACT r;
            r.Ocupada = -1;
            r.HoraEntrada = EstampaTiempo(reloj.momento);
            r.Ficha = TextoFicha(n);
            r.Campo1 = QStringLiteral("P%1").arg(n);
            QVERIFY(EscribirRegistro(archivo(Almacen::ACT), n, r));
        }
    }
    int sonidosFicha() const { return int(sonido.sonidos.count(en(kSonidoFicha))); }
};

QWidget* foco()
{
    return QApplication::focusWidget();
}

// Whether the whole text of a line edit fits its text area (the area the
// style gives, less the text margins and the edit's own two pixels a side).
bool textoEntero(const QLineEdit* c)
{
    QStyleOptionFrame o;
    o.initFrom(c);
    o.rect = c->rect();
    o.lineWidth = c->hasFrame() ? c->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, c) : 0;
    o.state |= QStyle::State_Sunken;
    const QRect area =
        c->style()->subElementRect(QStyle::SE_LineEditContents, &o, c).marginsRemoved(c->textMargins());
    return c->fontMetrics().horizontalAdvance(c->text()) + 4 <= area.width();
}

// The share of a button's pixels far from its face colour.
double partePintada(QPushButton* b)
{
    const QImage img = b->grab().toImage();
    const QColor cara = b->palette().color(QPalette::Button);
    int lejos = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            lejos +=
                qAbs(c.red() - cara.red()) + qAbs(c.green() - cara.green()) + qAbs(c.blue() - cara.blue()) >
                90;
        }
    return double(lejos) / (img.width() * img.height());
}

// What Home runs, then the key field typed, the count and mode chosen and
// the entry saved with Insert, answered Yes. Gives the code issued.
QString entrarConCodigoNuevo(Garita& p, Form1& f, const QString& cuenta, bool dias)
{
    f.GenerarFichaAutomatica();
    const QString codigo = f.TxtBarCode->text();
    QTest::keyClicks(foco(), QStringLiteral("abc123"));
    QTest::keyClick(foco(), Qt::Key_Return);
    f.TxtMaxEntrada->setFocus();
    QTest::keyClicks(foco(), cuenta);
    if (dias)
        f.LstModEntrada_Scroll();
    p.dialogos.responder({Respuesta::Si});
    QTest::keyClick(foco(), Qt::Key_Insert);
    return codigo;
}

// The scanner reading a code into the focused box.
void escanear(const QString& codigo)
{
    QTest::keyClicks(foco(), codigo);
}

// A token loaded by its code, then Delete answered Yes.
void salirConCodigo(Garita& p, Form1& f, const QString& codigo)
{
    escanear(codigo);
    QVERIFY(!f.PctBoton[6]->isHidden());
    p.dialogos.responder({Respuesta::Si});
    QTest::keyClick(foco(), Qt::Key_Delete);
    QVERIFY(f.PctBoton[6]->isHidden());
}

const Caja kLimiteFichas{
    QStringLiteral("Quiveral - Generador Automático de Fichas"),
    QStringLiteral("Se ha alcanzado el límite de fichas entregadas por esta portería. Por "
                   "favor vuelva a intentarlo más tarde."),
    Icono::Exclamacion, Botones::Aceptar, Respuesta::Aceptar};
const Caja kLimiteCodigos{
    QStringLiteral("Quiveral - Generador de Códigos de Barras"),
    QStringLiteral("Se ha alcanzado el límite de códigos entregados por esta portería. Por "
                   "favor vuelva a intentarlo más tarde."),
    Icono::Exclamacion, Botones::Aceptar, Respuesta::Aceptar};

const QString kCodigo = QStringLiteral("A1B2C3D4E5F6");

} // namespace

class TstForm1Codigos : public QObject {
    Q_OBJECT

private slots:
    void fichaAutomatica_data()
    {
        QTest::addColumn<bool>("barras");
        QTest::addColumn<int>("adentro"); // tokens 1..adentro are inside
        QTest::addColumn<int>("primera");
        QTest::addColumn<QString>("ficha"); // prepared; empty: none
        QTest::addColumn<QList<Caja>>("cajas");
        QTest::newRow("fichas 1 a 3 adentro") << false << 3 << 1 << "4" << QList<Caja>{};
        QTest::newRow("codigos 1 a 3 adentro") << true << 3 << 1 << "4" << QList<Caja>{};
        QTest::newRow("todas adentro, fichas") << false << 10 << 1 << "" << QList<Caja>{kLimiteFichas};
        QTest::newRow("todas adentro, codigos") << true << 10 << 1 << "" << QList<Caja>{kLimiteCodigos};
        QTest::newRow("rango vacio") << false << 3 << 11 << "" << QList<Caja>{};
    }

    void fichaAutomatica()
    {
        QFETCH(bool, barras);
        QFETCH(int, adentro);
        QFETCH(int, primera);
        QFETCH(QString, ficha);
        QFETCH(QList<Caja>, cajas);
        Garita p;
        Form1& f = p.abrir(barras);
        f.EstadoBoton[10] = 1;
        f.PrimeraFicha = primera;
        f.UltimaFicha = 10;
        p.fichasAdentro(1, adentro);

        f.GenerarFichaAutomatica();
        QCOMPARE(p.dialogos.cajas, cajas);
        QCOMPARE(p.dialogos.inesperadas, cajas.size());
        QCOMPARE(f.PctBoton[5]->isHidden(), ficha.isEmpty());
        QCOMPARE(f.TxtCampo[0]->text(), ficha);
        QCOMPARE(p.sonidosFicha(), ficha.isEmpty() ? 0 : 1);
        if (!ficha.isEmpty())
            QCOMPARE(foco(), static_cast<QWidget*>(f.TxtCampo[1]));
        else if (!cajas.isEmpty() && !barras)
            QCOMPARE(foco(), static_cast<QWidget*>(f.TxtCampo[0]));
        QCOMPARE(f.TxtBarCode->text().isEmpty(), !barras || ficha.isEmpty());
    }

    void fichaAutomaticaQueNoActua()
    {
        Garita p;
        Form1& f = p.abrir(false);
        f.UltimaFicha = 10;
        // Automatic tokens off.
        f.GenerarFichaAutomatica();
        QVERIFY(f.PctBoton[5]->isHidden());
        // A token loaded: it stays.
        f.EstadoBoton[10] = 1;
        QTest::keyClicks(f.TxtCampo[0], QStringLiteral("7"));
        QTest::keyClick(f.TxtCampo[0], Qt::Key_Return);
        f.GenerarFichaAutomatica();
        QCOMPARE(f.TxtCampo[0]->text(), QStringLiteral("7"));
        // No shared token file: nothing, and the watchdog is left alone.
        QTest::keyClick(foco(), Qt::Key_Escape);
        QVERIFY(QFile::remove(p.archivo(Almacen::ACT)));
        const int intervalo = f.TmrConexion->interval();
        f.GenerarFichaAutomatica();
        QVERIFY(f.PctBoton[5]->isHidden());
        QCOMPARE(f.TmrConexion->interval(), intervalo);
        QCOMPARE(p.sonidosFicha(), 0);
        QVERIFY(p.dialogos.cajas.isEmpty());
    }

    void codigoNuevo()
    {
        Garita p;
        Form1& f = p.abrir(true);
        QVERIFY(f.ModoCodigoBarras());
        // "Ok!" is on before the code is written: no look-up of our own code.
        QList<bool> okAlEscribir;
        connect(f.TxtBarCode, &QLineEdit::textChanged, this,
                [&] { okAlEscribir.append(!f.TxtBarCodeOK->isHidden()); });
        f.TxtMaxEntrada->setText(QStringLiteral("5"));
        f.LstModEntrada->setCurrentRow(1);
        f.NumRegistroCFR = 9;

        f.GenerarFichaAutomatica();
        const QString codigo = f.TxtBarCode->text();
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-Z]{12}$")).match(codigo).hasMatch(),
                 qPrintable(codigo));
        QCOMPARE(okAlEscribir, QList<bool>{true});
        QCOMPARE(f.TxtCampo[0]->text(), QStringLiteral("1"));
        QCOMPARE(f.NumRegistroCFR, 0);
        QCOMPARE(f.TxtMaxEntrada->text(), QStringLiteral("1"));
        QCOMPARE(f.LstModEntrada->currentRow(), 0);
        for (QWidget* w : {static_cast<QWidget*>(f.TxtMaxEntrada), static_cast<QWidget*>(f.LstModEntrada)}) {
            QVERIFY(w->isEnabled());
            QVERIFY(!w->isHidden());
        }
        QCOMPARE(foco(), static_cast<QWidget*>(f.TxtCampo[1]));
        // A second Home with the token prepared changes nothing.
        f.GenerarFichaAutomatica();
        QCOMPARE(f.TxtBarCode->text(), codigo);
    }

    // Barcode mode on screen: Home issues a code; the code, the count, the
    // mode list and the code generator sit side by side, every character of
    // the code shows, and the list, one line high, shows exactly its
    // selected item. Each generator button shows a picture of its own.
    void modoCodigoLegible()
    {
        Garita p;
        Form1& f = p.abrir(true);
        QTest::keyClick(foco(), Qt::Key_Home);
        QCOMPARE(f.TxtBarCode->text().size(), 12);
        const QList<QWidget*> controles{f.TxtBarCode, f.TxtMaxEntrada, f.LstModEntrada, f.CmdBarCode,
                                        f.TxtBarCodeOK};
        for (int i = 0; i < 4; ++i)
            QVERIFY2(f.ModoCodigoBarras() && controles[i]->isVisible(),
                     qPrintable(controles[i]->objectName()));
        for (int i = 0; i < controles.size(); ++i)
            for (int j = i + 1; j < controles.size(); ++j)
                QVERIFY2(!controles[i]->geometry().intersects(controles[j]->geometry()),
                         qPrintable(controles[i]->objectName() + u' ' + controles[j]->objectName()));
        // Side by side on the code's row, inside the token frame.
        for (QWidget* w : controles.mid(1, 3)) {
            QVERIFY(w->geometry().left() > f.TxtBarCode->geometry().right());
            QVERIFY(w->geometry().top() < f.TxtBarCode->geometry().bottom());
            QVERIFY(f.FraFicha->geometry().contains(w->geometry()));
        }
        QVERIFY(textoEntero(f.TxtBarCode));
        QVERIFY(textoEntero(f.TxtMaxEntrada));

        // One line (330 twips) showing its selected item whole and nothing
        // of the other: as the code comes, after each turn of the wheel over
        // it, and for the next code after Esc.
        QListWidget* l = f.LstModEntrada;
        QCOMPARE(l->height(), 22);
        const auto unaFila = [l](int fila) {
            QCOMPARE(l->currentRow(), fila);
            const QRect vista = l->viewport()->rect();
            QVERIFY(vista.contains(l->visualItemRect(l->item(fila))));
            QVERIFY(!vista.intersects(l->visualItemRect(l->item(1 - fila))));
            QVERIFY(l->fontMetrics().horizontalAdvance(l->item(fila)->text()) <= vista.width());
        };
        unaFila(0);
        for (int fila : {1, 0, 1}) {
            const QPointF en(5, 5);
            QWheelEvent rueda(en, l->viewport()->mapToGlobal(en), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(l->viewport(), &rueda);
            unaFila(fila);
        }
        QTest::keyClick(foco(), Qt::Key_Escape);
        QVERIFY(l->isHidden());
        QTest::keyClick(foco(), Qt::Key_Home);
        QVERIFY(l->isVisible());
        unaFila(0);

        // The generators: a picture over most of each, not the same one.
        for (QPushButton* b : {f.CmdNumeroFicha, f.CmdBarCode})
            QVERIFY2(partePintada(b) > 0.4, qPrintable(b->objectName()));
        QVERIFY(f.CmdNumeroFicha->grab().toImage() != f.CmdBarCode->grab().toImage());
    }

    void teclasDelEscaner()
    {
        Garita p;
        Form1& f = p.abrir(true);
        QCOMPARE(foco(), static_cast<QWidget*>(f.TxtBarCode));
        QVERIFY(f.TxtBarCode->isReadOnly());
        QVERIFY(!f.TmrBarCode->isActive());

        // The first character starts the scan's second.
        QTest::keyClick(foco(), 'a');
        QVERIFY(f.TmrBarCode->isActive());
        QCOMPARE(f.TxtBarCode->text(), QStringLiteral("A"));
        // The character is the key's text, not its key code.
        QTest::sendKeyEvent(QTest::Press, foco(), Qt::Key_A, QStringLiteral("q"), Qt::NoModifier);
        QCOMPARE(f.TxtBarCode->text(), QStringLiteral("AQ"));

        // Keys that are no code characters, Enter and pastes change nothing.
        QGuiApplication::clipboard()->setText(QStringLiteral("XYZ"));
        QTest::keyClick(foco(), Qt::Key_Backspace);
        QTest::keyClick(foco(), '-');
        QTest::keyClick(foco(), Qt::Key_Return);
        QTest::keyClick(foco(), Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(foco(), Qt::Key_Insert, Qt::ShiftModifier);
        QTest::mouseClick(f.TxtBarCode, Qt::MiddleButton);
        QTest::sendKeyEvent(QTest::Press, foco(), Qt::Key_E, QStringLiteral("é"), Qt::NoModifier);
        QCOMPARE(f.TxtBarCode->text(), QStringLiteral("AQ"));
        QCOMPARE(p.pitidos, 0);

        // An incomplete scan is dropped at the next tick.
        QTest::keyClicks(foco(), QStringLiteral("1b2"));
        QCOMPARE(f.TxtBarCode->text(), QStringLiteral("AQ1B2"));
        f.TmrBarCode_Timer();
        QCOMPARE(f.TxtBarCode->text(), QString());
        QVERIFY(p.dialogos.cajas.isEmpty());
    }

    void unaBusquedaPorEscaneo()
    {
        // A multi-use code whose issued code is stale (its token has left):
        // each look-up would prepare an entry and ask for it.
        Garita p;
        Form1& f = p.abrir(true);
        RegistroCDB viejo;
        viejo.Codigo = kCodigo;
        viejo.Ficha = QStringLiteral("0005");
        QVERIFY(EscribirRegistro(p.archivo(Almacen::CDB), 5, viejo));
        QVERIFY(EscribirArchivo(p.archivo(Almacen::CFR), cfr(kCodigo, "ABC123", 0, "", 2)));
        p.dialogos.responder({Respuesta::No});

        QTest::keyClicks(f.TxtBarCode, QStringLiteral("a1b2c3d4e5f6"));
        QCOMPARE(f.TxtBarCode->text(), kCodigo);
        QCOMPARE(p.dialogos.cajas, QList<Caja>{kConfirmarEntrada});
        QCOMPARE(p.sonidosFicha(), 1);
        QCOMPARE(f.TxtCampo[0]->text(), QStringLiteral("1"));
        QCOMPARE(f.TxtCampo[1]->text(), QStringLiteral("ABC123"));
        QCOMPARE(f.TxtMaxEntrada->text(), QStringLiteral("2"));
        QVERIFY(!f.TxtMaxEntrada->isEnabled());
        QVERIFY(!f.TxtBarCodeOK->isHidden());

        // A thirteenth character is appended and looked up no more.
        QTest::keyClick(f.TxtBarCode, '7');
        QCOMPARE(f.TxtBarCode->text(), kCodigo + u'7');
        QCOMPARE(p.dialogos.cajas.size(), 1);
        QVERIFY(!p.adentro(1));
        QCOMPARE(p.registro(Almacen::CFR, 1, 93), cfr(kCodigo, "ABC123", 0, "", 2));

        // Esc: the count box takes typing again, its text kept.
        QTest::keyClick(foco(), Qt::Key_Escape);
        QVERIFY(f.TxtMaxEntrada->isEnabled());
        QVERIFY(f.LstModEntrada->isEnabled());
        QCOMPARE(f.TxtMaxEntrada->text(), QStringLiteral("2"));
    }

    void entradaYSalidasConCodigoDeTresEntradas()
    {
        Garita p;
        Form1& f = p.abrir(true);
        QVERIFY(f.ModoCodigoBarras());
        QCOMPARE(f.EstadoBoton[10], 1);
        f.PrimeraFicha = 42;

        // 1. A new code for three entries on token 42.
        const QString x = entrarConCodigoNuevo(p, f, QStringLiteral("3"), false);
        QVERIFY(p.adentro(42));
        const QByteArray cdb = LeerArchivo(p.archivo(Almacen::CDB));
        QCOMPARE(cdb.size(), 1000 * 54);
        QCOMPARE(cdb.mid(2214, 54), t(x.toLatin1().constData(), 50) + "0042");
        QCOMPARE(cdb.left(2214) + cdb.mid(2268), QByteArray(999 * 54, ' '));
        QCOMPARE(LeerArchivo(p.archivo(Almacen::CFR)), cfr(x, "ABC123", 0, "", 2));
        QCOMPARE(foco(), static_cast<QWidget*>(f.TxtBarCode));

        // 2. Its ticket scanned at the exit.
        salirConCodigo(p, f, x);
        QVERIFY(!p.adentro(42));
        QCOMPARE(p.registro(Almacen::CDB, 42, 54), QByteArray(54, ' '));

        // 3. Scanned again: the next free token, with the stored key field,
        // entered after the wait.
        p.dialogos.responder({Respuesta::Si});
        escanear(x);
        QVERIFY(p.adentro(42));
        QCOMPARE(p.registro(Almacen::ACT, 42, 188).mid(46, 20), t("ABC123", 20));
        QCOMPARE(p.registro(Almacen::CDB, 42, 54), t(x.toLatin1().constData(), 50) + "0042");
        QCOMPARE(LeerArchivo(p.archivo(Almacen::CFR)), cfr(x, "ABC123", 0, "", 1));
        QCOMPARE(f.NumRegistroCFR, 1);
        QVERIFY(f.TxtMaxEntrada->isEnabled());

        // The third entry uses the code up.
        salirConCodigo(p, f, x);
        p.dialogos.responder({Respuesta::Si});
        escanear(x);
        QVERIFY(p.adentro(42));
        QCOMPARE(LeerArchivo(p.archivo(Almacen::CFR)), cfr("", "ABC123", 0, "", 1));

        // A fourth scan is not accepted, and is dropped at the next tick.
        salirConCodigo(p, f, x);
        escanear(x);
        QVERIFY(!p.adentro(42));
        QVERIFY(f.TxtBarCodeOK->isHidden());
        QCOMPARE(f.TxtBarCode->text(), x);
        f.TmrBarCode_Timer();
        QCOMPARE(f.TxtBarCode->text(), QString());

        QCOMPARE(p.dialogos.cajas, (QList<Caja>{kConfirmarEntrada, kConfirmarSalida, kConfirmarEntrada,
                                                kConfirmarSalida, kConfirmarEntrada, kConfirmarSalida}));
        QCOMPARE(p.dialogos.inesperadas, 0);
        QCOMPARE(p.sonidosFicha(), 3);
    }

    void tokenCargadoPorSuCodigo()
    {
        // The "Ok!" of a code found among the issued ones is yellow.
        Garita p;
        Form1& f = p.abrir(true);
        f.GenerarFichaAutomatica();
        const QString x = f.TxtBarCode->text();
        QTest::keyClicks(foco(), QStringLiteral("xyz"));
        p.dialogos.responder({Respuesta::Si});
        QTest::keyClick(foco(), Qt::Key_Insert);
        escanear(x.toLower());
        QCOMPARE(f.LblCampo[0]->text(), QStringLiteral("0001"));
        QVERIFY(!f.TxtBarCodeOK->isHidden());
        QCOMPARE(fondo(f.TxtBarCodeOK), qRgb(255, 255, 128));
        QCOMPARE(f.NumRegistroCFR, 0);
    }

    void codigoDeDosDias()
    {
        Garita p;
        p.reloj.momento = QDateTime(QDate(2025, 3, 10), QTime(8, 15));
        Form1& f = p.abrir(true);
        const QString x = entrarConCodigoNuevo(p, f, QStringLiteral("2"), true);
        const QByteArray registro = cfr(x, "ABC123", 1, "08:15  (10/03/2025)", 1);
        QCOMPARE(LeerArchivo(p.archivo(Almacen::CFR)), registro);
        salirConCodigo(p, f, x);

        QStringList mostrados;
        p.dialogos.alMostrar = [&](const Caja& c) {
            if (c == kConfirmarEntrada)
                mostrados.append(f.TxtMaxEntrada->text() + u' ' + f.LstModEntrada->currentItem()->text());
        };
        for (int dia = 0; dia < 2; ++dia) {
            p.reloj.avanzar(dia * 24 * 3600 + 3600);
            p.dialogos.responder({Respuesta::Si});
            escanear(x);
            QVERIFY(p.adentro(1));
            QCOMPARE(LeerArchivo(p.archivo(Almacen::CFR)), registro);
            salirConCodigo(p, f, x);
        }
        QCOMPARE(mostrados, (QStringList{"2 DIA(S)", "1 DIA(S)"}));

        // 12/03: expired; the slot is freed and the scan dropped.
        p.reloj.avanzar(24 * 3600);
        escanear(x);
        QVERIFY(!p.adentro(1));
        QCOMPARE(LeerArchivo(p.archivo(Almacen::CFR)), t("", 50) + registro.mid(50));
        f.TmrBarCode_Timer();
        QCOMPARE(f.TxtBarCode->text(), QString());
        QCOMPARE(p.dialogos.inesperadas, 0);
    }

    void registroDeCodigoNuevo_data()
    {
        QTest::addColumn<QString>("cuenta");
        QTest::addColumn<bool>("dias");
        QTest::addColumn<int>("restantes"); // -1: no multi-use record
        QTest::newRow("1 entrada") << "1" << false << -1;
        QTest::newRow("0 entradas") << "0" << false << -1;
        QTest::newRow("0 dias") << "0" << true << -1;
        QTest::newRow("1 dia") << "1" << true << 0;
        QTest::newRow("2,5 entradas: 2") << "2,5" << false << 1;
        QTest::newRow("1,5 entradas: 2") << "1,5" << false << 1;
        QTest::newRow("0,5 dias: ninguno") << "0,5" << true << -1;
    }

    void registroDeCodigoNuevo()
    {
        QFETCH(QString, cuenta);
        QFETCH(bool, dias);
        QFETCH(int, restantes);
        Garita p;
        Form1& f = p.abrir(true);
        const QString x = entrarConCodigoNuevo(p, f, cuenta, dias);
        QVERIFY(p.adentro(1));
        QCOMPARE(p.registro(Almacen::CDB, 1, 54), t(x.toLatin1().constData(), 50) + "0001");
        if (restantes < 0)
            QVERIFY(!QFile::exists(p.archivo(Almacen::CFR)));
        else
            QCOMPARE(LeerArchivo(p.archivo(Almacen::CFR)),
                     cfr(x, "ABC123", dias, dias ? "08:15  (13/12/2026)" : "", restantes));
    }

    void entradaAutomaticaSoloDeLoPreparado()
    {
        // Esc during the second before the automatic entry: nothing is registered.
        Garita p;
        Form1& f = p.abrir(true);
        const QByteArray registro = cfr(kCodigo, "ABC123", 0, "", 2);
        QVERIFY(EscribirArchivo(p.archivo(Almacen::CFR), registro));
        QTimer::singleShot(200, &f, [&f] { QTest::keyClick(f.TxtCampo[1], Qt::Key_Escape); });
        escanear(kCodigo);
        QVERIFY(p.dialogos.cajas.isEmpty());
        QVERIFY(!p.adentro(1));
        QCOMPARE(f.NumRegistroCFR, 0);
        QCOMPARE(LeerArchivo(p.archivo(Almacen::CFR)), registro);
        QVERIFY(f.PctBoton[5]->isHidden());
    }

    void ranuraReutilizadaAntesDeLaEntrada()
    {
        // Another gate reuses the slot while the entry is asked: it stays as
        // found, and the code admits no entry.
        Garita p;
        Form1& f = p.abrir(true);
        QVERIFY(EscribirArchivo(p.archivo(Almacen::CFR), cfr(kCodigo, "ABC123", 0, "", 2)));
        const QByteArray otro = cfr(QStringLiteral("QQQQQQQQQQQQ"), "OTRA", 0, "", 7);
        p.dialogos.alMostrar = [&](const Caja&) {
            EscribirArchivo(p.archivo(Almacen::CFR), otro);
        };
        p.dialogos.responder({Respuesta::Si});
        escanear(kCodigo);
        QVERIFY(!p.adentro(1));
        QCOMPARE(LeerArchivo(p.archivo(Almacen::CFR)), otro);
        QCOMPARE(p.dialogos.cajas.size(), 2);
        QCOMPARE(p.dialogos.cajas[1].titulo, QStringLiteral("Quiveral - Imposible Guardar"));
        QVERIFY(p.dialogos.cajas[1].texto.startsWith(QStringLiteral("El código ya no es válido")));
        QCOMPARE(f.NumRegistroCFR, 0);
        QCOMPARE(f.PctBoton[5]->isHidden(), true);
    }
};

QTEST_MAIN(TstForm1Codigos)
#include "tst_form1_codigos.moc"
