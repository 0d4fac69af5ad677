// The receipt printer's choice, the entry ticket and the invoice as printed,
// on the recording printer, and the invoice log's entry.
#include "cp1252.h"
#include "factura.h"
#include "guion.h"
#include "impresoragrabadora.h"
#include "registro_prueba.h"
#include "tiquete.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <algorithm>

namespace {

const QString kEsc = QString(QChar(27));

// Each entry pairs a queue name with its description; the choice tests below match a stored text
// against either one.
QList<ColaImpresion> colas()
{
    return {{QStringLiteral("Oficina"), QStringLiteral("Laser del pasillo")},
            {QStringLiteral("Termica_58mm"), QStringLiteral("Recibos entrada")},
            {QStringLiteral("Termica_80mm"), QStringLiteral("Recibos salida")}};
}

// The values carry odd case, stray blanks and an accent so the printout shows their handling: "
// juan " prints as "JUAN" and "abc123" as "ABC123".
DatosTiquete tiqueteBase()
{
    DatosTiquete d;
    d.formato.Impresora = QStringLiteral("Termica_58mm");
    d.formato.DimFuente = 10.5f;
    d.formato.Encabezado = QStringLiteral("        Q u i v e r a l\r\n      B I E N V E N I D O\r\n   ");
    d.formato.Pie = QStringLiteral("\r\n     CONSERVE ESTE TIQUETE\r\n");
    d.porteria = QStringLiteral("01");
    d.estampa = QStringLiteral("08:15  (13/12/2026)");
    d.ficha = QStringLiteral("12");
    // Labels keep their trailing blanks; the printed label is trimmed, cut to nine characters and
    // right-aligned, so "PLACA/DOCUMENTO " prints as "PLACA/DOC : ".
    const QString etiquetas[5] = {"PLACA/DOCUMENTO ", "NOMBRE ", "APELLIDO ", "TELEFONO ", "OBSERVACION "};
    const QString valores[5] = {"abc123", " juan ", "pérez", "555", "una observación muy larga de verdad"};
    for (int i = 0; i < 5; ++i) {
        d.etiquetas[i] = etiquetas[i];
        d.valores[i] = valores[i];
    }
    // Only the first two fields are flagged, so the expected ticket shows PLACA and NOMBRE and
    // none of the other three.
    d.imprimir[0] = d.imprimir[1] = true;
    d.categoria = QStringLiteral("AUTOMOVIL");
    // A fixed day keeps the validity line, which counts from it, the same on every run.
    d.hoy = QDate(2026, 12, 13);
    return d;
}

// The lines one printout gives on the recording printer.
template <class D> QStringList imprimir(const D& d, bool (*imprimirEn)(Hoja&, const D&))
{
    ImpresoraGrabadora i;
    // The queue name "A" matches nothing in the recorder's list, so the printout goes wherever the
    // recorder's own choice leads.
    auto hoja = Impresion::Comenzar(&i, QStringLiteral("A"), d.formato.DimFuente);
    imprimirEn(*hoja, d);
    // value(0) yields an empty document when nothing was recorded, so a printout that never
    // started compares as an empty list instead of failing on an index.
    return i.documentos.value(0).lineas;
}

QStringList imprimirTiquete(const DatosTiquete& d)
{
    return imprimir(d, &Tiquete::Imprimir);
}

QStringList imprimirFactura(const DatosFactura& d)
{
    return imprimir(d, &Factura::Imprimir);
}

// The tail every ticket here ends with. Pie opens and closes with a line break, which gives the
// blank lines around its text. The blank lines after that and the final "." line follow. Every
// recorded line starts with a two-character column, "N " on some lines and two blanks on the rest.
const QStringList kFinTiquete = {
    "  -------------------------------", "  ", "       CONSERVE ESTE TIQUETE", "  ", "  ", "  ", "  ."};

} // namespace

class TstImpresion : public QObject {
    Q_OBJECT

private slots:
    // A stored text matches a queue by name, ignoring case and surrounding blanks, or by
    // description, ignoring case. No match, or only blanks, gives an empty name.
    void eleccion_data()
    {
        QTest::addColumn<QString>("almacenado");
        QTest::addColumn<QString>("cola");
        QTest::newRow("nombre, mayúsculas y blancos") << " termica_58mm "
                                                      << "Termica_58mm";
        QTest::newRow("descripción") << "recibos SALIDA"
                                     << "Termica_80mm";
        QTest::newRow("ninguna") << "Otra"
                                 << "";
        QTest::newRow("vacío") << "   "
                               << "";
    }
    void eleccion()
    {
        QFETCH(QString, almacenado);
        QFETCH(QString, cola);
        QCOMPARE(Impresion::BuscarCola(colas(), almacenado), cola);
    }

    // The current queue starts at the default and moves only on a match.
    void impresoraActual()
    {
        // The recorder offers the three queues, with Oficina as its default.
        ImpresoraGrabadora i;
        i.lista = colas();
        i.porDefecto = QStringLiteral("Oficina");
        QString actual;
        // The current choice starts empty, and "nada" matches nothing, so the default is taken.
        QCOMPARE(Impresion::ElegirImpresora(i, actual, QStringLiteral("nada")), QStringLiteral("Oficina"));
        QCOMPARE(Impresion::ElegirImpresora(i, actual, QStringLiteral("termica_58MM")),
                 QStringLiteral("Termica_58mm"));
        QCOMPARE(Impresion::ElegirImpresora(i, actual, QStringLiteral("Termica_80mm")),
                 QStringLiteral("Termica_80mm"));
        // An empty request keeps the last queue matched; it does not fall back to the default.
        QCOMPARE(Impresion::ElegirImpresora(i, actual, QString()), QStringLiteral("Termica_80mm"));

        // No queue at all: nothing to print on, no document.
        ImpresoraGrabadora vacia;
        // This recorder has no list and no default, so there is nothing to choose. Comenzar then
        // gives no sheet and records no document.
        QString ninguna;
        QVERIFY(Impresion::ElegirImpresora(vacia, ninguna, QStringLiteral("Termica_58mm")).isEmpty());
        QVERIFY(!Impresion::Comenzar(&vacia, ninguna, 10.5f));
        QVERIFY(vacia.documentos.isEmpty());
    }

    void lineasComunes()
    {
        // The currency is trimmed, and the line is padded on the left to 31 columns: "TOTAL $
        // 12500.00" is 16 characters, so 15 blanks go before it.
        QCOMPARE(Impresion::LineaTotal(QStringLiteral("$         "), QStringLiteral("12500.00")),
                 QString(15, u' ') + QStringLiteral("TOTAL $ 12500.00"));
        QCOMPARE(Impresion::LineaTotal(QStringLiteral("$"), QStringLiteral("12500.00")).size(), 31);
        // A ten-character currency makes "TOTAL 0123456789 12500.00", which is 25 characters, so
        // only 6 blanks pad it to 31.
        QCOMPARE(Impresion::LineaTotal(QStringLiteral("0123456789"), QStringLiteral("12500.00")),
                 QString(6, u' ') + QStringLiteral("TOTAL 0123456789 12500.00"));
        // " OBSERVACION " is trimmed to eleven letters and cut to nine; "NOMBRE" has six letters
        // and gets three blanks before it.
        QCOMPARE(Impresion::EtiquetaCampo(QStringLiteral(" OBSERVACION ")), QStringLiteral("OBSERVACI : "));
        QCOMPARE(Impresion::EtiquetaCampo(QStringLiteral("NOMBRE ")), QStringLiteral("   NOMBRE : "));
    }

    void tiquete()
    {
        // The header's last piece, which is only blanks, comes out as an empty line. The gate "01"
        // prints as "P01". The category line is printed even though it has no flag.
        const QStringList esperado = QStringList{"          Q u i v e r a l",
                                                 "        B I E N V E N I D O",
                                                 "  ",
                                                 "N   No.FICHA  12              P01",
                                                 "N HORA/FECHA  08:15  (13/12/2026)",
                                                 "  -------------------------------",
                                                 "N PLACA/DOC : ABC123",
                                                 "     NOMBRE : JUAN",
                                                 "N CATEGORIA : AUTOMOVIL"} +
                                     kFinTiquete;
        QCOMPARE(imprimirTiquete(tiqueteBase()), esperado);
    }

    void tiqueteCamposFotoCodigo()
    {
        DatosTiquete d = tiqueteBase();
        for (bool& b : d.imprimir)
            b = false;
        // Only the observation is flagged. Its line is cut at 31 columns: "OBSERVACI : " takes 12
        // of them, leaving 19 for the uppercased value.
        d.imprimir[4] = true;
        d.formato.Foto = -1;
        d.formato.DimFuente = 7;
        d.foto = QImage(32, 24, QImage::Format_RGB32);
        d.codigoBarras = true;
        d.codigo = QStringLiteral("A1B2C3D4E5F6");
        d.maxEntrada = QStringLiteral("10");
        const QStringList l = imprimirTiquete(d);
        // The block compared is the eight lines just after the rule that follows the header.
        const qsizetype i = l.indexOf("  -------------------------------");
        // "--" at 7 points is 168 twips wide on the recording printer.
        QCOMPARE(l.mid(i + 1, 8),
                 (QStringList{"  OBSERVACI : UNA OBSERVACIÓN MUY", "N CATEGORIA : AUTOMOVIL",
                              "  ===============================", "[FOTO 2240 x 1680 en 168]",
                              "  ===============================", "[CODE39 *A1B2C3D4E5F6* 420 en 168]",
                              "  ===============================", "N        VALIDO 10 ENTRADAS"}));
    }

    void validez_data()
    {
        QTest::addColumn<QString>("n");
        QTest::addColumn<int>("modo");
        QTest::addColumn<QDate>("hoy");
        QTest::addColumn<QString>("linea");
        // In mode 0, a count of 1 gives no line; larger counts give "VALIDO n ENTRADAS" after
        // seven blanks.
        QTest::newRow("10 entradas") << "10" << 0 << QDate(2026, 12, 13) << "       VALIDO 10 ENTRADAS";
        QTest::newRow("2 entradas") << "2" << 0 << QDate(2026, 12, 13) << "       VALIDO 2 ENTRADAS";
        QTest::newRow("1 entrada") << "1" << 0 << QDate(2026, 12, 13) << "";
        // In mode 1 the last valid day is hoy plus n minus one days: 15/03/2025 plus 29 days is
        // 13/04/2025. The date is right-aligned so that the line fills 31 columns.
        QTest::newRow("30 días") << "30" << 1 << QDate(2025, 3, 15) << "VALIDO 30 DIA(S)   (13/04/2025)";
        QTest::newRow("1 día") << "1" << 1 << QDate(2025, 3, 15) << "VALIDO 1 DIA(S)    (15/03/2025)";
        // Zero days gives no line at all.
        QTest::newRow("0 días") << "0" << 1 << QDate(2025, 3, 15) << "";
    }
    void validez()
    {
        QFETCH(QString, n);
        QFETCH(int, modo);
        QFETCH(QDate, hoy);
        QFETCH(QString, linea);
        QCOMPARE(Tiquete::LineaValidez(n, modo, hoy), linea);
        // Only the mode 1 lines are held to the full width.
        if (modo == 1 && !linea.isEmpty())
            QCOMPARE(linea.size(), 31);
    }

    // With all flags, photo and barcode off: the rule, then the category; no "=" anywhere.
    void tiqueteSinNada()
    {
        DatosTiquete d = tiqueteBase();
        // The base ticket has no photo, barcode or entry limit, so clearing the two flags leaves
        // only the category after the rule.
        d.imprimir[0] = d.imprimir[1] = false;
        const QStringList l = imprimirTiquete(d);
        const qsizetype i = l.indexOf("  -------------------------------");
        QCOMPARE(l[i + 1], QStringLiteral("N CATEGORIA : AUTOMOVIL"));
        QVERIFY(!l.join(u'\n').contains(u'='));
    }

    void impuesto_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<float>("tasa");
        QTest::addColumn<QString>("bloque");
        // The base is the total divided by one plus the rate: 11900 / 1.19 = 10000.00, and the tax
        // is the remainder, 1900.00.
        QTest::newRow("19%")
            << qint64(11900) << 19.0f
            << "===============================\r\n     BASE 10000.00\r\n IMPUESTO  1900.00 (19.00%)";
        // 100 / 1.16 = 86.2069, which rounds to 86.21, and the tax 13.79 makes the total back up
        // to 100. Both amounts are padded to the wider one's width, and the rate is shown with two
        // decimals.
        QTest::newRow("16%")
            << qint64(100) << 16.0f
            << "===============================\r\n     BASE 86.21\r\n IMPUESTO 13.79 (16.00%)";
        // A zero or negative rate gives no tax block at all.
        QTest::newRow("0") << qint64(100) << 0.0f << "";
        QTest::newRow("negativa") << qint64(100) << -5.0f << "";
    }
    void impuesto()
    {
        QFETCH(qint64, total);
        QFETCH(float, tasa);
        QFETCH(QString, bloque);
        QCOMPARE(Factura::BloqueImpuesto(Importe::DesdeEntero(total), tasa, u'.'), bloque);
    }

    void facturaEstancia()
    {
        DatosFactura d = facturaBase();
        d.tasa = 19;
        d.total = Importe::DesdeEntero(11900);
        d.conCambio = true;
        d.efectivo = Importe::DesdeEntero(20000);
        // The change is set by the test, 20000 minus 11900. Cash and change are right-aligned to
        // the same width, as the base and tax are.
        d.cambio = Importe::DesdeEntero(8100);
        const QStringList esperado = {"          Q u i v e r a l",
                                      "  ",
                                      "N No.FACTURA  15              P01",
                                      "N HORA/FECHA  08:15  (13/12/2026)",
                                      "  -------------------------------",
                                      "N PLACA/DOC : ABC123",
                                      "     NOMBRE : JUAN",
                                      "  -------------------------------",
                                      "    ENTRADA : 07:00  (13/12/2026)",
                                      "     SALIDA : 08:15  (13/12/2026)",
                                      "N CATEGORIA : AUTOMOVIL",
                                      "N    TIEMPO : 1 Hora(s) 15 Minuto(s)",
                                      "  ===============================",
                                      "       BASE 10000.00",
                                      "   IMPUESTO  1900.00 (19.00%)",
                                      "  ===============================",
                                      "N " + QString(15, u' ') + "TOTAL $ 11900.00",
                                      "   EFECTIVO 20000.00",
                                      "     CAMBIO  8100.00",
                                      "  -------------------------------",
                                      "      GRACIAS",
                                      "  ",
                                      "  ",
                                      "  ."};
        QCOMPARE(imprimirFactura(d), esperado);
    }

    void facturaArticulos()
    {
        DatosFactura d = facturaBase();
        // The body's lines go between rules under a DESCRIPCION, CANT and VALOR heading. Trailing
        // blanks are dropped, as on the PAPAS line.
        d.cuerpo = QStringLiteral("GASEOSA           2        5.00\r\nPAPAS             1     1234.50  ");
        // 12395000 ten-thousandths is 1239.50; the mark ',' prints it as "1239,50". The total text
        // is then 15 characters, so 16 blanks go before it.
        d.total = Importe::DesdeDiezmilesimas(12395000);
        d.marca = u',';
        const QStringList l = imprimirFactura(d);
        QCOMPARE(l.mid(4, 6),
                 (QStringList{"  -------------------------------", "  DESCRIPCION     CANT      VALOR",
                              "  -------------------------------", "  GASEOSA           2        5.00",
                              "  PAPAS             1     1234.50", "  ==============================="}));
        QCOMPARE(l[10], "N " + QString(16, u' ') + "TOTAL $ 1239,50");
        // Without conCambio, no cash or change lines are printed.
        QVERIFY(!l.join(u'\n').contains(QStringLiteral("EFECTIVO")));
    }

    void entradaHFC()
    {
        DatosFactura d = facturaBase();
        d.conCambio = true;
        d.efectivo = Importe::DesdeEntero(20000);
        // The log entry is plain text with CRLF line ends and no two-character column. Three empty
        // lines come before it and more after it. Even with conCambio set, it holds no cash or
        // change lines.
        const QString esperado =
            "\r\n\r\n\r\n"
            "        Q u i v e r a l\r\n\r\n"
            "No.FACTURA  15              P01\r\n"
            "HORA/FECHA  08:15  (13/12/2026)\r\n"
            "-------------------------------\r\n"
            "PLACA/DOC : ABC123\r\n   NOMBRE : JUAN\r\n-------------------------------\r\n"
            "  ENTRADA : 07:00  (13/12/2026)\r\n   SALIDA : 08:15  (13/12/2026)\r\n"
            "CATEGORIA : AUTOMOVIL\r\n   TIEMPO : 1 Hora(s) 15 Minuto(s)\r\n"
            "===============================\r\n"
            "               TOTAL $ 12500.00\r\n"
            "-------------------------------\r\n"
            "    GRACIAS\r\n\r\n\r\n\r\n"
            "\r\n\r\n\r\n";
        QCOMPARE(Factura::EntradaHFC(d), esperado);
        d.tasa = 16;
        // With a rate, the tax block ends right before the rule above the total.
        QVERIFY(Factura::EntradaHFC(d).contains("(16.00%)\r\n===="));
    }
};

// The test runs without a GUI application, since the recording printer does not draw.
QTEST_GUILESS_MAIN(TstImpresion)
#include "tst_impresion.moc"
