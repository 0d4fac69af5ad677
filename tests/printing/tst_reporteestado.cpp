/*
 * Checks ReporteEstado's Escribir and PaginaFicha. Escribir reads records through the Datos
 * callbacks and sends HTML lines to one sink, flagged printer lines to another and summary entries
 * to a list; PaginaFicha writes the page for one record. Test data comes from listaAAB or
 * listaCp1252, wrapped in Datos by datos or datosCp1252, whose registro callback serves the list
 * by reference, so the list must outlive each run. Pages are compared byte for byte with golden
 * files, whether records come decoded or as stored bytes, and whether lines go through a page file
 * or through correr. Other tests check date subtotals, printed layouts, totals with hostile values
 * and escaping of hostile text.
 */
#include "guion.h"
#include "reporte_prueba.h"
#include "reporteestado.h"
#include "valoreshostiles.h"

#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>

using namespace ReporteEstado;

namespace {

// Builds a record through Visita with "ABC123" in Campo1, padded to the 20 characters of a field.
RegistroACT registro(const char* entrada, const char* salida, const char* ficha, const char* categoria,
                     qint64 valor, qint32 numero)
{
    RegistroACT r = Visita(entrada, salida, ficha, categoria, double(valor), numero);
    r.Campo1 = QStringLiteral("ABC123").leftJustified(20);
    return r;
}

Datos datos(const QList<RegistroACT>& lista, bool busqueda)
{
    Datos d;
    // Records are numbered from 1, and any number outside 1 to size gives nullopt. The lambda
    // keeps a reference to lista, which must outlive the returned Datos.
    d.registro = [&lista](qint32 i) {
        return i >= 1 && i <= lista.size() ? std::optional(lista[i - 1]) : std::nullopt;
    };
    d.numRegistros = lista.size();
    d.captions = {QStringLiteral("PLACA"), QStringLiteral("NOMBRE"), QStringLiteral("COLOR"),
                  QStringLiteral("MARCA"), QStringLiteral("NOTA")};
    // Only these two categories are known; CAMION in lineasImpresas is missing from them.
    d.categorias = {QStringLiteral("AUTOMOVIL").leftJustified(20), QStringLiteral("MOTO").leftJustified(20)};
    d.moneda = QStringLiteral(" $ ");
    d.porteria = QStringLiteral("01");
    d.hora = QStringLiteral("18:00");
    d.fecha = QStringLiteral("15/12/2026");
    d.busqueda = busqueda;
    d.horaInicio = QStringLiteral("00:00");
    // A start date with markup checks that the search header is escaped on the page and left as
    // plain text when printed.
    d.fechaInicio = QStringLiteral("<SCRIPT>");
    d.horaFinal = QStringLiteral("23:59");
    d.fechaFinal = QStringLiteral("15/12/2026");
    d.marca = u',';
    d.rutaCompartida = QStringLiteral("/srv/compartida");
    // Only photo number 1 exists, in any folder.
    d.existe = [](const QString& ruta) {
        return ruta.endsWith(u"000001.jpg");
    };
    d.duracion = [](QStringView e, QStringView s) {
        return e.startsWith(u"14/12") && s.startsWith(u"14/12") ? QStringLiteral("02H 15M ")
                                                                : QStringLiteral("??");
    };
    return d;
}

// Texts of the whole code page and beyond it, the three escaped characters,
// a shared path that needs percent-encoding and escaping, photos there and
// missing (one with a negative number).
QList<RegistroACT> listaCp1252()
{
    QList<RegistroACT> l = {
        registro("12:20  (14/12/2026)", "14:35  (14/12/2026)", "0001", "CAMIÓN €", 25000, 1),
        registro("13:00  (14/12/2026)", "??", "0002", "MOTO ñ", 0, 2),
        registro("09:00  (15/12/2026)", "10:00  (15/12/2026)", "0003", "BICI", 20000, 3),
        registro("09:30  (15/12/2026)", "11:00  (15/12/2026)", "0004", "A<B>&C", 7000, -5),
    };
    // Code-page characters, characters beyond the code page, and bytes that are control codes in
    // Latin-1, padded to the 20-character field.
    l[0].Campo1 = QStringLiteral("ÑANDÚ “x” ‘y’ – Š").leftJustified(20);
    l[0].Campo3 = QStringLiteral("中文 😀 ok").leftJustified(20);
    l[0].Campo4 = QStringLiteral("ÿþ ©®°± \u0081\u008D").leftJustified(20);
    // Twenty characters with no padding, ending in a character that must be escaped.
    l[0].Campo5 = QStringLiteral("ABCDEFGHIJKLMNOPQRS>");
    l[1].Campo1 = QStringLiteral("&amp;&&<<>>").leftJustified(20);
    l[2].Campo1 = QStringLiteral("abcdefghéijklmnopqr").leftJustified(20);
    // Lone surrogates around ordinary letters: text that no encoding can hold as it stands.
    l[3].Campo1 =
        (QChar(0xD800) + QStringLiteral("x") + QChar(0xDC00) + QStringLiteral("y")).leftJustified(20);
    return l;
}

Datos datosCp1252(const QList<RegistroACT>& lista)
{
    Datos d = datos(lista, true);
    d.captions = {QStringLiteral(" PLACA Ñ "), QStringLiteral("A&B<C"), QStringLiteral("DUEÑO"),
                  QStringLiteral("“NOTA”"), QStringLiteral("ZONA €")};
    d.moneda = QStringLiteral(" € ");
    d.rutaCompartida = QStringLiteral("/srv/compartida ñ&'#%");
    // Photos are named by the record number padded to six characters: 1 gives 000001.jpg and -5
    // gives -00005.jpg, in the Imágenes HST folder under the shared path.
    d.existe = [](const QString& ruta) {
        return ruta == u"/srv/compartida ñ&'#%/Imágenes HST/000001.jpg" ||
               ruta == u"/srv/compartida ñ&'#%/Imágenes HST/-00005.jpg";
    };
    return d;
}

// Page lines go to pagina. Printer lines go to impreso, prefixed "N " when the flag is set and two
// spaces otherwise, so tests can match both the text and the flag.
Salida correr(const Datos& d)
{
    Salida s;
    Escribir(
        d, [&s](const QString& l) { s.pagina << l; },
        [&s](const QString& t, bool n) {
            s.impreso << (n ? QStringLiteral("N ") : QStringLiteral("  ")) + t;
        },
        s.resumen);
    return s;
}

} // namespace

class TstReporteEstado : public QObject {
    Q_OBJECT

    // Dates A, A, B: an exited record with a photo, one inside, one exited the next day.
    QList<RegistroACT> listaAAB()
    {
        return {registro("12:20  (14/12/2026)", "14:35  (14/12/2026)", "0001", "AUTOMOVIL", 25000, 1),
                registro("13:00  (14/12/2026)", "??", "0002", "AUTOMOVIL", 0, 2),
                registro("09:00  (15/12/2026)", "10:00  (15/12/2026)", "0003", "MOTO", 20000, 3)};
    }

private slots:
    void busquedaIgualAlModelo()
    {
        const QList<RegistroACT> lista = listaAAB();
        const Salida s = correr(datos(lista, true));
        // Compares the whole page with the golden file, byte for byte, for the plain search
        // report.
        QCOMPARE(BytesPagina(s.pagina), LeerArchivo(golden(QStringLiteral("busqueda_aab.html"))));
    }

    // Every character of the code page and beyond it in the records, the
    // captions, the currency and the shared path: the same page, with the
    // photos looked up one by one or listed once per folder.
    void paginaCp1252IgualAlModelo_data()
    {
        QTest::addColumn<bool>("listado");
        QTest::newRow("una consulta por foto") << false;
        QTest::newRow("un listado por carpeta") << true;
    }
    void paginaCp1252IgualAlModelo()
    {
        QFETCH(bool, listado);
        const QList<RegistroACT> lista = listaCp1252();
        Datos d = datosCp1252(lista);
        QStringList carpetas;
        if (listado) {
            // Clearing existe makes the report use fotosEn, which lists a folder's photo numbers.
            // The lists hold numbers that existe would not accept, yet the page must come out the
            // same.
            d.existe = nullptr;
            d.fotosEn = [&carpetas](const QString& carpeta) {
                carpetas << carpeta;
                return carpeta.endsWith(u"/Imágenes HST/") ? std::vector<qint32>{-5, 1, 4}
                                                           : std::vector<qint32>{1, 3};
            };
        }
        const Salida s = correr(d);
        QCOMPARE(BytesPagina(s.pagina), LeerArchivo(golden(QStringLiteral("busqueda_cp1252.html"))));
        // Each folder is listed once, HST first and then ACT.
        if (listado)
            QCOMPARE(carpetas, (QStringList{QStringLiteral("/srv/compartida ñ&'#%/Imágenes HST/"),
                                            QStringLiteral("/srv/compartida ñ&'#%/Imágenes ACT/")}));
    }

    // The page file gets the bytes of the lines, written in place.
    void paginaEnArchivo()
    {
        CarpetaPrueba carpeta;
        const QList<RegistroACT> lista = listaCp1252();
        const QString ruta = carpeta.en(QStringLiteral("Quiveral.HTML"));
        // Abrir must succeed before writing and Terminar must run after it; only then does the
        // file hold the finished page.
        ReportePagina::Archivo a(ruta);
        QVERIFY(a.Abrir());
        QList<EntradaResumen> resumen;
        Escribir(
            datosCp1252(lista), a.sumidero(), [](const QString&, bool) {}, resumen);
        QVERIFY(a.Terminar());
        QCOMPARE(LeerArchivo(ruta), LeerArchivo(golden(QStringLiteral("busqueda_cp1252.html"))));
    }

    // The list's stored bytes give the page file and the printout that the
    // records decoded from them give.
    void bytesGuardados_data()
    {
        QTest::addColumn<bool>("cp1252");
        QTest::addColumn<bool>("tiquete");
        QTest::newRow("dates and subtotals") << false << false;
        QTest::newRow("dates and subtotals, printed") << false << true;
        QTest::newRow("the whole code page") << true << false;
        QTest::newRow("the whole code page, printed") << true << true;
    }
    void bytesGuardados()
    {
        QFETCH(bool, cp1252);
        QFETCH(bool, tiquete);
        QList<QByteArray> bytes;
        QList<RegistroACT> decodificados;
        // Each record is encoded and decoded again, so both runs see the same data: one through
        // registro, the other through the raw bytes via crudo.
        for (const RegistroACT& r : cp1252 ? listaCp1252() : listaAAB()) {
            bytes << r.codificar();
            decodificados << RegistroACT::decodificar(bytes.last());
        }
        // Writes the page into its own test folder and returns its bytes, or an empty array if
        // opening or finishing fails. The endsWith check below makes an empty page fail.
        const auto escribir = [&](bool guardados, QStringList& impreso) {
            CarpetaPrueba carpeta;
            Datos d = cp1252 ? datosCp1252(decodificados) : datos(decodificados, true);
            d.formatoTiquete = d.imprimirDetalle = tiquete;
            if (guardados) {
                // Without registro, the report must read every record from crudo, which gives an
                // empty view outside 1 to size.
                d.registro = nullptr;
                d.crudo = [&bytes](qint32 i) {
                    return i >= 1 && i <= bytes.size() ? QByteArrayView(bytes[i - 1]) : QByteArrayView();
                };
            }
            const QString ruta = carpeta.en(QStringLiteral("Quiveral.HTML"));
            ReportePagina::Archivo a(ruta);
            if (!a.Abrir())
                return QByteArray();
            QList<EntradaResumen> resumen;
            Escribir(
                d, a.sumidero(), [&impreso](const QString& t, bool) { impreso << t; }, resumen);
            return a.Terminar() ? LeerArchivo(ruta) : QByteArray();
        };
        QStringList impresoDecodificados, impresoGuardados;
        const QByteArray pagina = escribir(false, impresoDecodificados);
        QVERIFY(pagina.endsWith("</html>\r\n"));
        QCOMPARE(escribir(true, impresoGuardados), pagina);
        QCOMPARE(impresoGuardados, impresoDecodificados);
    }

    void gruposDeFecha_data()
    {
        QTest::addColumn<QStringList>("fechas");
        QTest::addColumn<int>("subtotales");
        // Subtotals follow runs of equal dates in list order: A A B gives 2, and A B A gives 3
        // because the date returns after a change.
        QTest::newRow("A A B") << QStringList{"14/12/2026", "14/12/2026", "15/12/2026"} << 2;
        QTest::newRow("A B A") << QStringList{"14/12/2026", "15/12/2026", "14/12/2026"} << 3;
        QTest::newRow("una fecha") << QStringList{"14/12/2026", "14/12/2026"} << 1;
    }
    void gruposDeFecha()
    {
        QFETCH(QStringList, fechas);
        QFETCH(int, subtotales);
        QList<RegistroACT> lista;
        for (const QString& f : fechas)
            lista << registro(qPrintable(QStringLiteral("10:00  (") + f + u')'),
                              qPrintable(QStringLiteral("11:00  (") + f + u')'), "0001", "MOTO", 10, 1);
        Datos d = datos(lista, false);
        d.formatoTiquete = true;
        d.imprimirDetalle = true;
        const Salida s = correr(d);
        // The page has one such row more than the number of subtotals. The printout has one date
        // heading and one two-digit subtotal line per group.
        QCOMPARE(s.pagina.filter(QStringLiteral("xl2525894 style='border-left:none'>$ ")).size(),
                 subtotales + 1);
        QCOMPARE(s.impreso.filter(QRegularExpression(QStringLiteral("^  \\(\\d\\d/"))).size(), subtotales);
        QCOMPARE(s.impreso.filter(QRegularExpression(QStringLiteral("^ {29}\\$ \\d\\d$"))).size(),
                 subtotales);
    }

    void lineasImpresas()
    {
        QList<RegistroACT> lista = listaAAB();
        lista << registro("08:00  (15/12/2026)", "??", "0004", "AUTOMOVIL", 0, 4);
        lista << registro("08:00  (15/12/2026)", "09:00  (15/12/2026)", "0005", "CAMION", 7, 5);
        lista[2].Valor = 25005000; // 2500,5
        Datos d = datos(lista, false);
        d.formatoTiquete = true;
        d.imprimirDetalle = true;
        const Salida s = correr(d);
        QVERIFY(s.impreso.contains(QStringLiteral("  14:35 AUTOMOVIL 02H15M    25000")));
        QVERIFY(s.impreso.contains(QStringLiteral("  10:00 MOTO          ??   2500,5")));
        QVERIFY(s.impreso.contains(QStringLiteral("  13:00 AUTOMOVIL ACTIVO       ??")));
        QVERIFY(s.impreso.contains(QStringLiteral("  ") + QString(24, u' ') + QStringLiteral("$ 25000")));
        // The detail total holds the category missing from the list; the summary's does not.
        QVERIFY(
            s.impreso.contains(QStringLiteral("N ") + QString(16, u' ') + QStringLiteral("TOTAL $ 27507,5")));
        // 25000 + 2500,5 = 27500,5 for the known categories; the CAMION record's 7 raises the
        // detail total to 27507,5.
        QVERIFY(
            s.impreso.contains(QStringLiteral("N ") + QString(16, u' ') + QStringLiteral("TOTAL $ 27500,5")));
        QVERIFY(s.impreso.contains(QStringLiteral("  AUTOMOVIL") + QString(12, u' ') +
                                   QStringLiteral("1    25000")));
        // The starred line counts records still inside: records 2 and 4, both AUTOMOVIL.
        QVERIFY(s.impreso.contains(QStringLiteral("  AUTOMOVIL*") + QString(11, u' ') +
                                   QStringLiteral("2   ACTIVO")));
        QCOMPARE(s.impreso.first(), QStringLiteral("N Quiveral             ESTADO P01"));
        QCOMPARE(s.impreso.last(), QStringLiteral("  ."));
        // Two summary entries; the first names record 2.
        QCOMPARE(s.resumen.size(), 2);
        QCOMPARE(s.resumen[0].Registro, 2);
        QCOMPARE(s.resumen[0].Usuario, 1);
    }

    // Hostile charges of one date, in the status and the search report:
    // each row shows its charge as held; the subtotal, the count row, the
    // printed subtotal, both printed totals and the category sum are exact
    // or the overflow mark.
    void sumasHostiles_data() { FilasValoresHostiles(); }
    void sumasHostiles()
    {
        QFETCH(QList<qint64>, valores);
        QFETCH(QString, total);
        QList<RegistroACT> lista;
        for (qint64 v : valores) {
            lista << registro("12:20  (14/12/2026)", "14:35  (14/12/2026)", "0001", "AUTOMOVIL", 0, 1);
            // Valor is set after construction, so each hostile value reaches the report exactly as
            // held.
            lista.last().Valor = v;
        }
        for (bool busqueda : {false, true}) {
            Datos d = datos(lista, busqueda);
            d.formatoTiquete = true;
            d.imprimirDetalle = true;
            const Salida s = correr(d);
            ComprobarSumas(s, valores, total);
            // Stops after the first failing pass so the search pass does not repeat the same
            // failures.
            if (QTest::currentTestFailed())
                return;
        }
    }

    void soloResumen()
    {
        const QList<RegistroACT> lista = listaAAB();
        Datos d = datos(lista, true);
        d.formatoTiquete = true;
        const Salida s = correr(d);
        // With formatoTiquete but no imprimirDetalle, only the summary is printed: no row times,
        // dates or amounts.
        QCOMPARE(s.impreso.first(), QStringLiteral("N Quiveral   RESUMEN BÚSQUEDA P01"));
        QVERIFY(s.impreso.filter(u"14:35").isEmpty());
        QVERIFY(s.impreso.filter(u"(14/12/2026)").isEmpty());
        QCOMPARE(s.impreso.filter(QStringLiteral("$ 25000")).size(), 0);
        // Printed lines carry the search date as raw text, unlike the page.
        QVERIFY(s.impreso.contains(QStringLiteral("N INICIO -->  00:00  (<SCRIPT>)")));
    }

    void sinImpresionNadaImpreso()
    {
        const QList<RegistroACT> lista = listaAAB();
        const Salida s = correr(datos(lista, false));
        // Without formatoTiquete, nothing is printed and no summary entries are made.
        QVERIFY(s.impreso.isEmpty());
        QVERIFY(s.resumen.isEmpty());
    }

    void desocupadaSinFilaPeroContada()
    {
        QList<RegistroACT> lista = listaAAB();
        // An unoccupied record gets no row on the page but still counts toward the 3 records.
        lista[0].Ocupada = 0;
        const Salida s = correr(datos(lista, false));
        QVERIFY(s.pagina.filter(u"0001").isEmpty());
        QVERIFY(s.pagina.contains(
            QStringLiteral("  <td class=xl2825893 style='border-left:none'>3 Registro(s)</td>")));
    }

    // Hostile record texts, currency and search date come back as text, and
    // only the photo makes a link.
    void textosHostiles()
    {
        QList<RegistroACT> lista = listaAAB();
        lista[0].Campo1 = QStringLiteral("<script>x</script>").leftJustified(20);
        lista[0].Campo2 = QStringLiteral("\"><img src=x>").leftJustified(20);
        Datos d = datos(lista, true);
        d.moneda = QStringLiteral("<b>");
        d.rutaCompartida = QStringLiteral("/srv/a&b'c");
        d.existe = [](const QString& r) {
            return r.endsWith(u"000001.jpg");
        };
        const Salida s = correr(d);
        QTextDocument doc;
        // Rendering the page and reading its plain text shows the hostile strings as text, which
        // holds only if they were escaped.
        doc.setHtml(s.pagina.join(u'\n'));
        const QString texto = doc.toPlainText();
        QVERIFY(texto.contains(QStringLiteral("<script>x</script>")));
        QVERIFY(texto.contains(QStringLiteral("\"><img src=x>")));
        QVERIFY(texto.contains(QStringLiteral("<b> 25000")));
        QVERIFY(texto.contains(QStringLiteral("(<SCRIPT>)")));
        const QString html = s.pagina.join(u'\n');
        // Only the photo of record 1 makes a link, and no raw img or script tag appears in any
        // letter case.
        QCOMPARE(html.count(QStringLiteral("<a href=")), 1);
        QVERIFY(!html.contains(QStringLiteral("<img"), Qt::CaseInsensitive));
        QVERIFY(!html.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    }

    void paginaFicha_data()
    {
        QTest::addColumn<bool>("dentro");
        QTest::newRow("dentro") << true;
        QTest::newRow("salida") << false;
    }
    void paginaFicha()
    {
        QFETCH(bool, dentro);
        const QList<RegistroACT> lista = listaAAB();
        Datos d = datos(lista, false);
        // A caption longer than the label width is cut, and an empty caption becomes padding.
        d.captions[1] = QStringLiteral("NOMBRE DEL CONDUCTOR");
        d.captions[2] = QString();
        const RegistroACT r = lista[dentro ? 1 : 0];
        QStringList p;
        PaginaFicha(d, r, [&p](const QString& l) { p << l; });
        const QString n = QStringLiteral("&nbsp;");
        QCOMPARE(p.first(), QStringLiteral("<HTML><HEAD><TITLE>Quiveral - BÚSQUEDA P01</TITLE></HEAD>"));
        QCOMPARE(p.last(), QStringLiteral("<P>&nbsp;</P></BODY></HTML>"));
        QCOMPARE(p.filter(u"<IMG").size(), dentro ? 0 : 1);
        // Labels are right-aligned to 12 characters with &nbsp;: PLACA has 5, so 7 are added;
        // TIEMPO gets 6 and VALOR 7.
        QVERIFY(p.contains(n.repeated(7) + QStringLiteral("PLACA : ABC123") + QString(14, u' ') +
                           QStringLiteral("<BR><BR>")));
        // The field text is escaped but keeps the padding counted on the raw text: A&B<C has 5
        // characters plus 15 spaces to fill 20. The empty caption becomes 12 &nbsp;.
        QVERIFY(p.contains(QStringLiteral("NOMBRE DEL C : A&amp;B&lt;C") + QString(15, u' ') +
                           QStringLiteral("<BR>")));
        QVERIFY(
            p.contains(n.repeated(12) + QStringLiteral(" : ") + QString(20, u' ') + QStringLiteral("<BR>")));
        if (dentro) {
            QVERIFY(p.contains(n.repeated(7) + QStringLiteral("VALOR : ?\?</B></FONT></P>")));
        } else {
            // The photo path is percent-encoded as UTF-8 and given as a file URL.
            QVERIFY(p.contains(
                QStringLiteral("<P><IMG src=\"file:///srv/compartida/Im%C3%A1genes%20HST/000001.jpg\" "
                               "width=\"320\" height=\"240\" border=1></P>")));
            QVERIFY(p.contains(n.repeated(6) + QStringLiteral("TIEMPO : 02H 15M <BR>")));
            QVERIFY(p.contains(n.repeated(7) + QStringLiteral("VALOR : $ 25000</B></FONT></P>")));
        }
    }
};

// Runs the tests with a core application object.
QTEST_GUILESS_MAIN(TstReporteEstado)
#include "tst_reporteestado.moc"
