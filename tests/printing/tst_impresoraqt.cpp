// The Qt printer on PDF pages the size of receipt rolls: the lines come out
// in order, long documents go on over several pages, and the drawn Code 39
// bars scan.
#include "factura.h"
#include "guion.h"
#include "impresoraqt.h"
#include "plazo.h"
#include "tiquete.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

namespace {

// An ESC ends the invoice prefix in facturaLarga; the PDF text shows the prefix without it.
const QString kEsc = QString(QChar(27));

// Runs a tool; its standard output, or nothing when it failed.
std::optional<QByteArray> correr(const QString& programa, const QStringList& argumentos)
{
    QProcess p;
    p.start(programa, argumentos);
    // A timeout, a crash or a nonzero exit code all give nullopt, so callers need only test for
    // presence.
    if (!p.waitForFinished(Plazo::Ms()) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return p.readAllStandardOutput();
}

bool hay(const QString& programa)
{
    // Looks the program up on PATH.
    return !QStandardPaths::findExecutable(programa).isEmpty();
}

QStringList lineasPdf(const QString& pdf)
{
    // With "-" as the output file, pdftotext writes to standard output; -layout keeps each printed
    // line on one text line.
    const auto t = correr(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QStringList l;
    if (!t)
        return l;
    // Form feeds between pages are removed, and blanks are collapsed, so each line is compared by
    // its words alone. Empty lines are dropped. If the tool fails, the list is empty.
    for (QString s : QString::fromUtf8(*t).split(u'\n')) {
        s.remove(u'\f');
        s = s.simplified();
        if (!s.isEmpty())
            l << s;
    }
    return l;
}

// 72 points per inch over 25.4 mm per inch; a 5 mm margin is about 14.17 pt.
constexpr double kPuntosPorMm = 72 / 25.4;

// A word as pdftotext places it, in points from the page's left edge.
struct Palabra {
    QString texto;
    double xMin = 0;
    double xMax = 0;
};

std::optional<QList<Palabra>> palabrasPdf(const QString& pdf)
{
    // -bbox writes one word element per word with its box; only the horizontal edges and the text
    // are captured.
    const auto t = correr(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!t)
        return std::nullopt;
    static const QRegularExpression palabra(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" "
                       "yMax=\"[0-9.]+\">([^<]*)</word>"));
    QList<Palabra> l;
    for (const auto& m : palabra.globalMatch(QString::fromUtf8(*t)))
        l.append({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    return l;
}

int paginas(const QString& pdf)
{
    // pdfinfo reports a "Pages:" line; 0 means the tool failed or the line was missing.
    const auto t = correr(QStringLiteral("pdfinfo"), {pdf});
    if (!t)
        return 0;
    for (const QString& l : QString::fromUtf8(*t).split(u'\n'))
        if (l.startsWith(QStringLiteral("Pages:")))
            return l.mid(6).trimmed().toInt();
    return 0;
}

DatosTiquete tiquete(float dim)
{
    DatosTiquete d;
    d.formato.DimFuente = dim;
    d.formato.Encabezado = QStringLiteral("        Q u i v e r a l\r\n      B I E N V E N I D O");
    d.formato.Pie = QStringLiteral("     CONSERVE ESTE TIQUETE");
    d.formato.Foto = -1;
    d.porteria = QStringLiteral("01");
    d.estampa = QStringLiteral("08:15  (13/12/2026)");
    d.ficha = QStringLiteral("12");
    d.etiquetas[0] = QStringLiteral("PLACA/DOCUMENTO");
    // Both values are longer than the 19 columns left after a label, so their cutting shows: this
    // one prints as "ABC123XYZ987654321Q".
    d.valores[0] = QStringLiteral("abc123xyz987654321qrs");
    d.imprimir[0] = true;
    d.etiquetas[1] = QStringLiteral("NOMBRE");
    d.valores[1] = QStringLiteral("Juan Sebastian de la Torre");
    d.imprimir[1] = true;
    d.categoria = QStringLiteral("AUTOMOVIL");
    d.foto = QImage(320, 240, QImage::Format_RGB32);
    d.foto.fill(Qt::gray);
    d.codigoBarras = true;
    d.codigo = QStringLiteral("A1B2C3D4E5F6");
    d.maxEntrada = QStringLiteral("10");
    d.hoy = QDate(2026, 12, 13);
    return d;
}

} // namespace

class TstImpresoraQt : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips every test of the class, because the checks need all four
        // tools.
        for (const char* p : {"pdftotext", "pdftoppm", "pdfinfo", "zbarimg"})
            if (!hay(QString::fromLatin1(p)))
                QSKIP("poppler-utils and zbar-tools are needed (scripts/setup-debian.sh)");
    }

    // Every paper and size: each line whole inside the printable width (a
    // size too large for the paper brought down to the largest that fits,
    // bold titles included), and the bars still scan.
    void tiqueteEnRollo_data()
    {
        QTest::addColumn<float>("dim");
        QTest::addColumn<double>("ancho");
        // Four rows: 58 and 80 mm rolls, each at 7 and 10.5 pt.
        for (double ancho : {58.0, 80.0})
            for (float dim : {7.0f, 10.5f})
                QTest::addRow("%g pt en %g mm", dim, ancho) << dim << ancho;
    }
    void tiqueteEnRollo()
    {
        QFETCH(float, dim);
        QFETCH(double, ancho);
        CarpetaPrueba c;
        const QString pdf = c.en("tiquete.pdf");
        ImpresoraQt impresora(pdf, QPageSize(QSizeF(ancho, 297), QPageSize::Millimeter));
        auto hoja = Impresion::Comenzar(&impresora, QStringLiteral("PDF"), dim);
        QVERIFY(hoja);
        Tiquete::Imprimir(*hoja, tiquete(dim));
        // The sheet is released before any tool reads the PDF.
        hoja.reset();

        const QStringList l = lineasPdf(pdf);
        const QStringList esperado = {"Q u i v e r a l",
                                      "B I E N V E N I D O",
                                      "No.FICHA 12 P01",
                                      "HORA/FECHA  08:15  (13/12/2026)",
                                      "-------------------------------",
                                      "PLACA/DOC : ABC123XYZ987654321Q",
                                      "NOMBRE : JUAN SEBASTIAN DE L",
                                      "CATEGORIA : AUTOMOVIL",
                                      "===============================",
                                      "===============================",
                                      "===============================",
                                      "VALIDO 10 ENTRADAS",
                                      "-------------------------------",
                                      "CONSERVE ESTE TIQUETE",
                                      "."};
        QStringList palabras;
        for (const QString& e : esperado)
            palabras << e.simplified();
        QCOMPARE(l, palabras);

        // The printable width: the page less its 5 mm side margins
        // (pdftotext puts a word's left edge a little left of its origin).
        const auto cajas = palabrasPdf(pdf);
        QVERIFY(cajas);
        // On the 58 mm roll this gives about 14.17 to 150.24 pt, a printable width of 136.06 pt.
        const double izquierda = 5 * kPuntosPorMm;
        const double derecha = (ancho - 5) * kPuntosPorMm;
        QVERIFY(!cajas->isEmpty());
        for (const Palabra& p : *cajas) {
            QVERIFY2(p.xMin >= izquierda - 0.5 && p.xMax <= derecha,
                     qPrintable(QStringLiteral("\"%1\" from %2 to %3 pt, paper %4 to %5 pt")
                                    .arg(p.texto)
                                    .arg(p.xMin)
                                    .arg(p.xMax)
                                    .arg(izquierda)
                                    .arg(derecha)));
        }
        // A full line is 31 columns of 0.6 em at the chosen size when they
        // fit; otherwise it fills the printable width: the largest size that fits.
        const double completa = 31 * 0.6 * dim;
        for (const Palabra& p : *cajas) {
            // Only the rule lines span all 31 columns, so only they are measured.
            if (p.texto != Impresion::Guiones)
                continue;
            const double medida = p.xMax - p.xMin;
            if (completa <= derecha - izquierda)
                QVERIFY2(qAbs(medida - completa) < 0.5, qPrintable(QString::number(medida)));
            else
                QVERIFY2(medida > derecha - izquierda - 1, qPrintable(QString::number(medida)));
        }

        const QString png = c.en("tiquete");
        // pdftoppm renders the page at 300 dpi into a single file and adds ".png" to the name it
        // is given.
        QVERIFY(correr(QStringLiteral("pdftoppm"),
                       {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                        QStringLiteral("-singlefile"), pdf, png}));
        const auto leido =
            correr(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png + QStringLiteral(".png")});
        QVERIFY(leido);
        // zbarimg prints the symbology and the data, without Code 39's start and stop asterisks.
        QCOMPARE(QString::fromUtf8(*leido).trimmed(), QStringLiteral("CODE-39:A1B2C3D4E5F6"));
    }

    // (pdftotext keeps the words of a line, not its exact blanks.)

    // 200 article lines on a short page go on over several pages, none lost.
    void facturaLarga()
    {
        CarpetaPrueba c;
        const QString pdf = c.en("factura.pdf");
        // A 58 x 100 mm page is short enough that 200 lines at 7 pt need several pages.
        ImpresoraQt impresora(pdf, QPageSize(QSizeF(58, 100), QPageSize::Millimeter));
        DatosFactura d;
        d.formato.DimFuente = 7;
        d.formato.Prefijo = QStringLiteral("No.FACTURA") + kEsc;
        d.formato.Numero = 15;
        d.porteria = QStringLiteral("01");
        d.total = Importe::DesdeEntero(200);
        d.moneda = QStringLiteral("$");
        d.fecha = QStringLiteral("13/12/2026");
        d.hora = QStringLiteral("08:15");
        QStringList articulos;
        for (int i = 1; i <= 200; ++i)
            articulos << QStringLiteral("ARTICULO %1").arg(i, 3, 10, QChar(u'0')).leftJustified(15) +
                             QStringLiteral("   1        1.00");
        d.cuerpo = articulos.join(QStringLiteral("\r\n"));
        auto hoja = Impresion::Comenzar(&impresora, QStringLiteral("PDF"), 7);
        QVERIFY(hoja);
        Factura::Imprimir(*hoja, d);
        hoja.reset();

        QVERIFY(paginas(pdf) > 3);
        const QStringList l = lineasPdf(pdf);
        QStringList vistos;
        for (const QString& s : l)
            if (s.startsWith(QStringLiteral("ARTICULO")))
                vistos << s;
        QCOMPARE(vistos.size(), 200);
        // pdftotext collapses the column blanks, leaving single spaces between the words.
        QCOMPARE(vistos.first(), QStringLiteral("ARTICULO 001 1 1.00"));
        QCOMPARE(vistos.last(), QStringLiteral("ARTICULO 200 1 1.00"));
        QCOMPARE(l.first(), QStringLiteral("No.FACTURA 15 P01"));
        QVERIFY(l.contains(QStringLiteral("TOTAL $ 200.00")));
    }
};

QTEST_MAIN(TstImpresoraQt)
#include "tst_impresoraqt.moc"
