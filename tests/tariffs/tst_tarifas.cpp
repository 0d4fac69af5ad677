/*
 * Checks the Tarifas functions that create, load and rebuild the rate files and that read, write
 * and check the currency file. Most tests work in a CarpetaPrueba folder. They either create the
 * default files with CrearArchivosTarifas or write bytes with EscribirArchivo, then load them into
 * a Tablas with CargarTarifas. The tests then compare the EMP, XTR and RJE tables and Categorias
 * with expected lists. Data-driven rows feed editor text to ReconstruirPagina and PaginaVacia, and
 * feed bytes and symbols to the currency functions.
 */
#include "guion.h"
#include "tarifas.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Tarifas;

namespace {

// A record of a tariff file: the line's bytes padded with blanks to 100.
QByteArray registro(const QByteArray& linea)
{
    return linea + QByteArray(100 - linea.size(), ' ');
}

// Builds a whole file by joining each line's 100-byte record, so offsets in a file are record
// index times 100.
QByteArray archivo(const QList<QByteArray>& lineas)
{
    QByteArray b;
    for (const QByteArray& l : lineas)
        b += registro(l);
    return b;
}

// The sixteen default categories in file order; loading the default files and CategoriasDe of the
// loaded EMP table must both give exactly this list.
const QStringList kCategorias = {
    "AUTOMOVIL",       "MOTOCICLETA",       "BICICLETA",        "COMPRA MES AUTO",
    "COMPRA MES MOTO", "COMPRA MES BICI",   "ACCESO MES AUTO",  "ACCESO MES MOTO",
    "ACCESO MES BICI", "LAVADO AUTOMOVIL",  "VISITANTE",        "EMPLEADO",
    "RESIDENTE",       "ENTREGA DOMICILIO", "SERVICIO TECNICO", "AGENTE INMOBILIARIO"};

} // namespace

class TstTarifas : public QObject {
    Q_OBJECT

private slots:
    void archivosPorDefecto()
    {
        CarpetaPrueba c;
        QVERIFY(CrearArchivosTarifas(c.ruta()));
        const QByteArray emp = LeerArchivo(c.en("Quiveral.EMP"));
        // 66 records of 100 bytes each.
        QCOMPARE(emp.size(), 6600);
        QCOMPARE(emp.left(300), archivo({" ", " AUTOMOVIL", " 1M = 100*"}));
        // Offset 3500 is record 35, the start of the monthly-purchase category.
        QCOMPARE(emp.mid(35 * 100, 300), archivo({" ", " COMPRA MES AUTO", " 0M = 300000"}));
        // Records 63 to 65 are the last three, so the file ends with the last category followed by
        // an empty record.
        QCOMPARE(emp.mid(63 * 100), archivo({" ", " AGENTE INMOBILIARIO", " "}));
        QCOMPARE(LeerArchivo(c.en("Quiveral.XTR")),
                 archivo({" ", " MINUTO CELULAR = 200", " FOTOCOPIA = 100", " TARJETA PREPAGO = 10000",
                          " CASCO MOTO = 120000", " ALARMA MOTO = 50000", " AMBIENTADOR LIQ = 20000",
                          " CERA BRILLANTE = 50000", " BATERIA AUTO = 350000", " BOTELLA AGUA = 5000",
                          " CAFE COLOMBIANO = 5000"}));
        QCOMPARE(LeerArchivo(c.en("Quiveral.RJE")),
                 archivo({" ", " MINUTOS CARGA (Max. 1439) = VALOR", " ", " 120 = 1000", " 180 = 2000",
                          " 240 = 3000", " 300 = 4000", " 360 = 5000"}));

        Tablas t;
        QVERIFY(CargarTarifas(c.ruta(), t));
        QCOMPARE(t.Categorias, kCategorias);
        // One entry per record, 66 in all; record 0 is a blank record and loads as an empty
        // string.
        QCOMPARE(t.TablaEMP.size(), 66);
        QCOMPARE(t.TablaEMP.at(2), QStringLiteral("1M = 100*"));
        QCOMPARE(t.TablaEMP.at(0), QString());
        QCOMPARE(t.TablaXTR.at(1), QStringLiteral("MINUTO CELULAR = 200"));
        QCOMPARE(t.TablaRJE.size(), 8);
        // RJE entries keep the whole 100-byte record with its padding, while EMP and XTR entries
        // are trimmed.
        QCOMPARE(t.TablaRJE.at(3), QStringLiteral(" 120 = 1000").leftJustified(100));
    }

    void archivosExistentesNoSeTocan()
    {
        CarpetaPrueba c;
        QVERIFY(EscribirArchivo(c.en("Quiveral.EMP"), QByteArray()));
        QVERIFY(EscribirArchivo(c.en("Quiveral.RJE"), "propio"));
        QVERIFY(CrearArchivosTarifas(c.ruta()));
        // An empty file is what a failed write leaves: it gets the defaults.
        QCOMPARE(LeerArchivo(c.en("Quiveral.EMP")).size(), 6600);
        QCOMPARE(LeerArchivo(c.en("Quiveral.RJE")), QByteArray("propio"));
        // The missing XTR file was created with its 11 default records.
        QCOMPARE(LeerArchivo(c.en("Quiveral.XTR")).size(), 1100);

        Tablas t;
        QVERIFY(CargarTarifas(c.ruta(), t));
        QCOMPARE(t.Categorias, kCategorias);
        QVERIFY(t.TablaRJE.isEmpty()); // six bytes: not one whole record
        QCOMPARE(t.TablaXTR.size(), 11);
    }

    // A rate file far larger than any page (sparse): read no further than a
    // page holds, so start-up goes on.
    void archivoEnorme()
    {
        CarpetaPrueba c;
        QFile f(c.en("Quiveral.EMP"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 50 << 30 bytes is 50 GiB.
        QVERIFY(f.resize(qint64(50) << 30));
        f.close();
        QVERIFY(CrearArchivosTarifas(c.ruta()));
        Tablas t;
        QVERIFY(CargarTarifas(c.ruta(), t));
        // 10000 records of 100 bytes is 1,000,000 bytes, the most that is loaded.
        QCOMPARE(t.TablaEMP.size(), 10000);
        QCOMPARE(t.TablaXTR.size(), 11);
        QFile::remove(c.en("Quiveral.EMP"));
    }

    void sinCarpeta()
    {
        CarpetaPrueba c;
        // Creating fails when the folder does not exist.
        QVERIFY(!CrearArchivosTarifas(c.en("no/existe")));
        Tablas t;
        QVERIFY(CargarTarifas(c.en("no/existe"), t)); // missing files: nothing to load
        QVERIFY(t.TablaEMP.isEmpty());
    }

    void lineasAlCargar()
    {
        CarpetaPrueba c;
        // EMP lines are trimmed, uppercased and cut to 20 characters: "categoria de nombre muy
        // largo" keeps its first 20, "categoria de nombre " with the trailing blank. "1H =
        // 1234567890123456789" keeps "1H = 123456789012345".
        QByteArray emp = archivo({"   visitante   ", " categoria de nombre muy largo", " 120M = 1234567** ",
                                  " 1H = 1234567890123456789", "",
                                  "\xf1"
                                  "and\xfa"});
        emp += QByteArray(100, '\0'); // a record of zero bytes reads as blanks
        emp += "1H = 5";              // a piece of a record is not a line
        QVERIFY(EscribirArchivo(c.en("Quiveral.EMP"), emp));
        QVERIFY(EscribirArchivo(c.en("Quiveral.XTR"), archivo({"  caf\xe9 = 5000  "})));
        QVERIFY(EscribirArchivo(c.en("Quiveral.RJE"), archivo({"  120 = mil  "})));
        Tablas t;
        QVERIFY(CargarTarifas(c.ruta(), t));
        QCOMPARE(t.TablaEMP, (QStringList{"VISITANTE", "CATEGORIA DE NOMBRE ", "120M = 1234567**",
                                          "1H = 123456789012345", "", "ÑANDÚ", ""}));
        // Categorias takes only non-empty EMP lines without '='; the empty record and the record
        // of zero bytes add no category.
        QCOMPARE(t.Categorias, (QStringList{"VISITANTE", "CATEGORIA DE NOMBRE ", "ÑANDÚ"}));
        QCOMPARE(t.TablaXTR, QStringList{"CAFÉ = 5000"});
        // RJE records come back untouched, case and padding included.
        QCOMPARE(t.TablaRJE, QStringList{QStringLiteral("  120 = mil  ").leftJustified(100)});
    }

    void paginas_data()
    {
        QTest::addColumn<int>("pagina");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QStringList>("tabla");
        // EMP page text is trimmed and uppercased line by line; blank lines stay as empty entries.
        QTest::newRow("tarifas en mayúsculas") << int(PaginaEMP) << "  visita nueva\n 1h = 500 \n\nauto"
                                               << QStringList{"VISITA NUEVA", "1H = 500", "", "AUTO"};
        QTest::newRow("tarifa de 30 caracteres") << int(PaginaEMP) << "x\n1h = 123456789012345678901234"
                                                 << QStringList{"X", "1H = 123456789012345"};
        // A trailing line break yields a final empty entry.
        QTest::newRow("primera línea en blanco") << int(PaginaEMP) << "\nAUTO\n"
                                                 << QStringList{"", "AUTO", ""};
        // CR LF and a lone CR both end a line.
        QTest::newRow("CR LF") << int(PaginaEMP) << "a\r\nb\rc" << QStringList{"A", "B", "C"};
        // XTR lines split at '='. The name is trimmed and cut to 15 characters, the price is cut
        // to 9, and they are joined with " = ". For example, "bebida energetica fria" becomes
        // "BEBIDA ENERGETI" and "1234567890123" becomes "123456789".
        QTest::newRow("extra con tabulador")
            << int(PaginaXTR) << "\tambientador liquido  =20.000" << QStringList{"AMBIENTADOR LIQ = 20.000"};
        QTest::newRow("extra de 22 caracteres") << int(PaginaXTR) << "bebida energetica fria = 1234567890123"
                                                << QStringList{"BEBIDA ENERGETI = 123456789"};
        QTest::newRow("nombre cortado en blanco")
            << int(PaginaXTR) << "cafe colombiano tinto=1" << QStringList{"CAFE COLOMBIANO = 1"};
        // Cutting "cafe colombian tinto" to 15 characters ends on a blank, which is trimmed again.
        QTest::newRow("corte sobre un blanco, recortado otra vez")
            << int(PaginaXTR) << "cafe colombian tinto=1" << QStringList{"CAFE COLOMBIAN = 1"};
        // A line without '=' is kept as a trimmed, uppercased heading.
        QTest::newRow("encabezado de extras")
            << int(PaginaXTR) << "  precios  \n\nx=1" << QStringList{"PRECIOS", "", "X = 1"};
        // RJE text keeps its case and inner spaces; the 120-character row shows it is cut to 100.
        QTest::newRow("prepago tal cual") << int(PaginaRJE) << "  minutos = valor\n 120   = 1000 x "
                                          << QStringList{"minutos = valor", " 120   = 1000 x"};
        QTest::newRow("prepago de 120 caracteres")
            << int(PaginaRJE) << QString(120, u'a') << QStringList{QString(100, u'a')};
    }
    void paginas()
    {
        QFETCH(int, pagina);
        QFETCH(QString, texto);
        QFETCH(QStringList, tabla);
        QCOMPARE(ReconstruirPagina(Pagina(pagina), texto), tabla);
    }

    void paginaDeIdaYVuelta()
    {
        // What the editor shows of the default tables rebuilds the same tables.
        CarpetaPrueba c;
        QVERIFY(CrearArchivosTarifas(c.ruta()));
        Tablas t;
        QVERIFY(CargarTarifas(c.ruta(), t));
        // Rebuilding the editor text of the default EMP and XTR tables gives the same tables back.
        QCOMPARE(ReconstruirPagina(PaginaEMP, TextoPagina(t.TablaEMP)), t.TablaEMP);
        QCOMPARE(ReconstruirPagina(PaginaXTR, TextoPagina(t.TablaXTR)), t.TablaXTR);
        // Only the start of the RJE text is compared; the blank first record shows as a leading
        // line break.
        QVERIFY(
            TextoPagina(t.TablaRJE).startsWith(QStringLiteral("\n MINUTOS CARGA (Max. 1439) = VALOR\n\n")));
        QCOMPARE(CategoriasDe(t.TablaEMP), kCategorias);
    }

    void paginaVacia_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("vacia");
        QTest::newRow("nada") << "" << true;
        // Only blanks, CR and LF count as empty; a tab is content.
        QTest::newRow("saltos y blancos") << " \n  \r\n " << true;
        QTest::newRow("tabulador") << "\t" << false;
        QTest::newRow("texto") << "\n x" << false;
    }
    void paginaVacia()
    {
        QFETCH(QString, texto);
        QFETCH(bool, vacia);
        QCOMPARE(PaginaVacia(texto), vacia);
    }

    void moneda_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("moneda"); // "-" for nothing read
        // The first line is read with leading blanks dropped, stopping at a comma or line end,
        // then padded or cut to 10. An empty file gives no value, shown as "-".
        QTest::newRow("por defecto") << QByteArray("$         \r\n") << "$         ";
        QTest::newRow("blancos delante y coma") << QByteArray("  US$,x\r\notra") << "US$       ";
        QTest::newRow("sin fin de línea") << QByteArray("\x80") << "€         ";
        QTest::newRow("largo") << QByteArray("ABCDEFGHIJKL\n") << "ABCDEFGHIJ";
        QTest::newRow("línea vacía") << QByteArray("\r\n") << "          ";
        QTest::newRow("archivo vacío") << QByteArray() << "-";
    }
    void moneda()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, moneda);
        CarpetaPrueba c;
        QVERIFY(EscribirArchivo(c.en("Quiveral.DVS"), bytes));
        const auto m = LeerMoneda(c.en("Quiveral.DVS"));
        QCOMPARE(m.value_or(QStringLiteral("-")), moneda);
    }

    void escribirMoneda()
    {
        CarpetaPrueba c;
        QVERIFY(EscribirMoneda(c.en("Quiveral.DVS"), QStringLiteral("€")));
        // The symbol is written as one byte, padded with blanks to 10 and followed by CR LF.
        QCOMPARE(LeerArchivo(c.en("Quiveral.DVS")), QByteArray("\x80         \r\n"));
        // A missing file reads as no value, and writing into a missing folder fails.
        QVERIFY(!LeerMoneda(c.en("falta.DVS")));
        QVERIFY(!EscribirMoneda(c.en("no/existe/Quiveral.DVS"), QStringLiteral("$")));
    }

    void simboloMoneda_data()
    {
        QTest::addColumn<QString>("simbolo");
        QTest::addColumn<bool>("valido");
        QTest::newRow("dólar") << "$" << true;
        QTest::newRow("euro") << "€" << true;
        // At most 10 characters, with no blank, comma or control character, and each must fit
        // Windows-1252.
        QTest::newRow("diez") << "ABCDEFGHIJ" << true;
        QTest::newRow("once") << "ABCDEFGHIJK" << false;
        QTest::newRow("blanco") << "US $" << false;
        QTest::newRow("coma") << "$," << false;
        QTest::newRow("fuera de Windows-1252") << "₹" << false;
        QTest::newRow("control") << "$\t" << false;
    }
    void simboloMoneda()
    {
        QFETCH(QString, simbolo);
        QFETCH(bool, valido);
        QCOMPARE(SimboloMonedaValido(simbolo), valido);
    }
};

// Runs the tests without creating an application object.
QTEST_APPLESS_MAIN(TstTarifas)
#include "tst_tarifas.moc"
