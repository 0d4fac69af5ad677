/*
 * Tests the history report and the members and points document. Each test writes a fixture
 * register file into a test folder by encoding RegistroACT records in list order. It reads the
 * file through Listas::LectorHistorial and runs Historial or DocumentoID on it. The page lines,
 * the printed lines and the summary are collected through callbacks. They are then compared with
 * golden files or checked row by row: grouping, subtotals, hostile charges, a read failure midway,
 * the page kind chosen by file name, and escaping of hostile text.
 */
#include "cobro.h"
#include "guion.h"
#include "listas.h"
#include "reporte_prueba.h"
#include "reportehistorial.h"
#include "valoreshostiles.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>

using namespace ReporteHistorial;

namespace {

// A visit with its photo number in data field 1.
RegistroACT visita(const char* entrada, const char* salida, const char* ficha, const char* categoria,
                   double valor, qint32 numero)
{
    // Visita builds the record. Campo1 is then overwritten so each listed row can be found by
    // number: numero 6 gives "PLC006" padded with spaces to 20 characters, and numero 800 gives
    // "PLC800".
    RegistroACT r = Visita(entrada, salida, ficha, categoria, valor, numero);
    r.Campo1 = QStringLiteral("PLC%1").arg(numero, 3, 10, QLatin1Char('0')).leftJustified(20);
    return r;
}

// A new member's first entry (its entry record as stored in the register).
RegistroACT miembro(const char* entrada, const char* nombre)
{
    RegistroACT r = visita(entrada, "??", "0000", "MOTO", 0, 0);
    r.Campo1 = QString::fromUtf8(nombre).leftJustified(20);
    return r;
}

// A points credit: the exit's record with the member's new total.
RegistroACT credito(const char* salida, qint32 historia, qint32 puntos)
{
    // Every credit shares the same entry time, ficha and charge. Only the exit, the history number
    // (taken as the photo number) and Usuario, the member's new points total, vary.
    RegistroACT r = visita("07:00  (14/12/2026)", salida, "0007", "AUTOMOVIL", 6000, historia);
    r.Usuario = puntos;
    return r;
}

// Each history and members fixture starts with this default record. The tests show it yields no
// data row of its own.
const RegistroACT kEnBlanco{};

// The file's record order is exactly the list order.
QByteArray bytes(const QList<RegistroACT>& registros)
{
    QByteArray b;
    for (const RegistroACT& r : registros)
        b += r.codificar();
    return b;
}

// Report settings shared by every test. Callers change only the fields a case needs.
Datos datos(bool turno = false)
{
    Datos d;
    d.captions = {QStringLiteral("PLACA"), QStringLiteral("NOMBRE"), QStringLiteral("COLOR"),
                  QStringLiteral("MARCA"), QStringLiteral("NOTA")};
    d.categorias = {QStringLiteral("AUTOMOVIL").leftJustified(20), QStringLiteral("MOTO").leftJustified(20)};
    d.moneda = QStringLiteral(" $ ");
    d.porteria = QStringLiteral("01");
    d.hora = QStringLiteral("18:00");
    d.fecha = QStringLiteral("15/12/2026");
    d.marca = u',';
    d.rutaCompartida = QStringLiteral("/srv/compartida");
    // Only two photo files count as present: record 6 in the HST folder and record 8 in the INI
    // folder. Any other record therefore gets no photo link.
    d.existe = [](const QString& ruta) {
        return ruta == u"/srv/compartida/Imágenes HST/000006.jpg" ||
               ruta == u"/srv/compartida/Imágenes INI/000008.jpg";
    };
    // Durations come from the charge module, so printed times such as 02H50M or 02D05H40M follow
    // its rules.
    d.duracion = [](QStringView e, QStringView s) {
        return Cobro::CalcularTiempo(e, s).Texto;
    };
    d.turnoAbierto = turno;
    d.inicioTurno = QStringLiteral("22:00  (14/12/2026)");
    // The shift flag is captured by value. A mark counts only while a shift is open and the mark
    // is nonzero, as with the -1 set on marked fixtures.
    d.existeTurno = [turno](qint16 marca) {
        return turno && marca != 0;
    };
    d.limiteReporte = 5000;
    return d;
}

// The rows of a page: each row's cells joined, heading and hidden rows left out.
QStringList filas(const QStringList& pagina)
{
    // Works as a small state machine. A row opens only at this exact height-22 row line, and any
    // other row line (headings, hidden rows) is never collected. Lines up to " </tr>" are
    // concatenated without separators. A row that is never closed is dropped.
    QStringList f;
    QString fila;
    bool dentro = false;
    for (const QString& l : pagina) {
        if (l == u" <tr height=22 style='height:16.5pt'>") {
            dentro = true;
            fila.clear();
        } else if (dentro && l == u" </tr>") {
            dentro = false;
            f << fila;
        } else if (dentro) {
            fila += l;
        }
    }
    return f;
}

// Every element opened is closed in order (void elements, comments and the
// conditional marks aside), and nothing but these elements appears.
bool etiquetasEquilibradas(QString html, QString* error)
{
    // Comments and conditional marks such as <![if ...]> are removed first, so their contents are
    // never taken as tags. The lazy match stops each comment at its first "-->", and
    // DotMatchesEverything lets a comment span lines.
    static const QRegularExpression comentarios(QStringLiteral("<!--.*?-->|<!\\[[^>]*\\]>"),
                                                QRegularExpression::DotMatchesEverythingOption);
    html.remove(comentarios);
    // Group 1 is the closing slash, if present. Group 2 is the element name, and the attributes
    // are anything without angle brackets.
    static const QRegularExpression etiqueta(QStringLiteral("<(/?)([A-Za-z]+)[^<>]*>"));
    static const QStringList vacias = {"col", "meta", "link"};
    static const QStringList conocidas = {"html", "head", "title", "style", "body", "div", "table",
                                          "tr",   "td",   "a",     "col",   "meta", "link"};
    QStringList pila;
    for (auto it = etiqueta.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const QString nombre = m.captured(2).toLower();
        // Any element outside the known list fails at once, with the whole tag as the error. For
        // example, an injected "<img src=x>" fails here.
        if (!conocidas.contains(nombre)) {
            *error = m.captured(0);
            return false;
        }
        // Void elements are neither pushed nor popped, so they never unbalance the stack.
        if (vacias.contains(nombre))
            continue;
        // Openings push their name. A closing tag must match the top of the stack; a closing tag
        // with nothing open fails.
        if (m.captured(1).isEmpty()) {
            pila << nombre;
        } else if (pila.isEmpty() || pila.takeLast() != nombre) {
            *error = m.captured(0);
            return false;
        }
    }
    *error = pila.join(u' ');
    // Elements still open at the end make the check fail and are named in the error. On success
    // the error is left empty.
    return pila.isEmpty();
}

} // namespace

// Each helper writes or reads inside carpeta. Test order does not matter because every test writes
// its own fixture.
class TstReporteHistorial : public QObject {
    Q_OBJECT

    CarpetaPrueba carpeta;

    QString archivo(const QString& nombre, const QByteArray& contenido)
    {
        const QString ruta = carpeta.en(nombre);
        // A fixture that cannot be written aborts the whole run rather than failing one case.
        if (!EscribirArchivo(ruta, contenido))
            qFatal("cannot write the fixture");
        return ruta;
    }

    // The print callback prefixes "N " when its flag is set and two spaces otherwise. That is why
    // every expected printed line starts with one of those two forms.
    Salida historial(const QString& ruta, const Datos& d)
    {
        Salida s;
        Listas::LectorHistorial hst(ruta);
        Historial(
            d, hst, [&s](const QString& l) { s.pagina << l; },
            [&s](const QString& t, bool n) {
                s.impreso << (n ? QStringLiteral("N ") : QStringLiteral("  ")) + t;
            },
            s.resumen);
        return s;
    }

    // The nuevos flag alone chooses between the members page and the points page. The file name
    // does not affect it here.
    QStringList documento(const QString& ruta, const Datos& d, bool nuevos)
    {
        QStringList p;
        Listas::LectorHistorial registro(ruta);
        DocumentoID(d, nuevos, registro, [&p](const QString& l) { p << l; });
        return p;
    }

    // Three dates of exits: 13/12 and 14/12 (two each), then 15/12 with an
    // unused slot, a category missing from the list and a charge with a
    // fraction.
    static QList<RegistroACT> tresFechas()
    {
        // An unused slot (Ocupada 0) whose exit falls on the newest date. The day printout lists
        // 14:40, 14:35 and 10:05 but never its 10:30 exit.
        RegistroACT libre = visita("10:00  (15/12/2026)", "10:30  (15/12/2026)", "0005", "MOTO", 1000, 7);
        libre.Ocupada = 0;
        return {kEnBlanco,
                visita("08:00  (13/12/2026)", "09:00  (13/12/2026)", "0001", "AUTOMOVIL", 6000, 2),
                visita("09:30  (13/12/2026)", "11:00  (13/12/2026)", "0002", "MOTO", 3000, 3),
                visita("07:00  (14/12/2026)", "09:15  (14/12/2026)", "0003", "AUTOMOVIL", 13500, 4),
                visita("12:00  (14/12/2026)", "12:40  (14/12/2026)", "0004", "MOTO", 1500, 5),
                visita("07:50  (15/12/2026)", "10:05  (15/12/2026)", "0006", "AUTOMOVIL", 13500, 6),
                libre,
                visita("12:00  (15/12/2026)", "14:35  (15/12/2026)", "0008", "CAMION", 7000, 8),
                visita("09:00  (13/12/2026)", "14:40  (15/12/2026)", "0009", "MOTO", 2500.5, 9)};
    }

    // A shift begun at 22:00 on 14/12 (record 2, the newest then, carries
    // the mark) with exits on both sides of midnight.
    static QList<RegistroACT> turnoMedianoche()
    {
        RegistroACT marcada =
            visita("20:00  (14/12/2026)", "21:40  (14/12/2026)", "0001", "AUTOMOVIL", 12000, 2);
        // The -1 mark on record 2 starts the shift. The shift printout lists the four later
        // records and never this one's 21:40 exit or its 12000.
        marcada.MarcaTurno = -1;
        return {kEnBlanco,
                marcada,
                visita("22:10  (14/12/2026)", "23:10  (14/12/2026)", "0002", "MOTO", 3000, 3),
                visita("21:00  (14/12/2026)", "23:50  (14/12/2026)", "0003", "AUTOMOVIL", 15000, 4),
                visita("23:30  (14/12/2026)", "00:20  (15/12/2026)", "0004", "AUTOMOVIL", 6000, 5),
                visita("00:05  (15/12/2026)", "01:05  (15/12/2026)", "0006", "MOTO", 3000, 6)};
    }

    // New members: two on 13/12, four on 14/12, three on 15/12.
    static QList<RegistroACT> nuevosTresDias()
    {
        return {kEnBlanco,
                miembro("08:00  (13/12/2026)", "ANA"),
                miembro("09:00  (13/12/2026)", "BETO"),
                miembro("07:10  (14/12/2026)", "CARLA"),
                miembro("08:20  (14/12/2026)", "DIEGO"),
                miembro("10:30  (14/12/2026)", "ELENA"),
                miembro("16:45  (14/12/2026)", "FABIO"),
                miembro("07:05  (15/12/2026)", "GINA"),
                miembro("11:15  (15/12/2026)", "HUGO"),
                miembro("13:40  (15/12/2026)", "IRIS")};
    }

    // Unlike the other fixtures there is no blank first record. The credits have exits on 14/12
    // and 15/12, history numbers 3, 4, 6 and 9, and point totals 8, 5, 16 and 2.
    static QList<RegistroACT> puntosDosDias()
    {
        return {credito("09:00  (14/12/2026)", 3, 8), credito("17:30  (14/12/2026)", 4, 5),
                credito("08:15  (15/12/2026)", 6, 16), credito("12:00  (15/12/2026)", 9, 2)};
    }

private slots:
    // One golden page per report kind: the day report from the three-date fixture and the shift
    // report from the midnight fixture.
    void historialIgualAlModelo_data()
    {
        QTest::addColumn<bool>("turno");
        QTest::addColumn<QString>("modelo");
        QTest::newRow("día de tres fechas: la más nueva") << false << "historial_dia.html";
        QTest::newRow("turno a través de la medianoche") << true << "turno_medianoche.html";
    }
    void historialIgualAlModelo()
    {
        QFETCH(bool, turno);
        QFETCH(QString, modelo);
        const QString ruta =
            archivo(QStringLiteral("Quiveral.HST"), bytes(turno ? turnoMedianoche() : tresFechas()));
        const Salida s = historial(ruta, datos(turno));
        // The page lines, passed through BytesPagina, must equal the golden file byte for byte.
        QCOMPARE(BytesPagina(s.pagina), LeerArchivo(golden(modelo)));
    }

    void documentoIgualAlModelo_data()
    {
        QTest::addColumn<bool>("nuevos");
        QTest::addColumn<int>("limite");
        QTest::addColumn<QString>("modelo");
        // The row names give the expected limit behaviour. With limit 5, today's three members and
        // yesterday's four are listed, so the earlier date is not cut part-way.
        QTest::newRow("nuevos, límite 5: hoy 3 y ayer 4") << true << 5 << "nuevos_limite5.html";
        QTest::newRow("nuevos, límite 0: sólo hoy") << true << 0 << "nuevos_limite0.html";
        QTest::newRow("nuevos, límite nunca alcanzado") << true << 5000 << "nuevos_todos.html";
        QTest::newRow("puntos de dos días") << false << 5000 << "puntos_dos_dias.html";
    }
    void documentoIgualAlModelo()
    {
        QFETCH(bool, nuevos);
        QFETCH(int, limite);
        QFETCH(QString, modelo);
        // The file name follows the extension that EsNuevos recognises, though documento receives
        // the page kind directly.
        const QString ruta = archivo(nuevos ? QStringLiteral("Quiveral.NSR") : QStringLiteral("Quiveral.CRD"),
                                     bytes(nuevos ? nuevosTresDias() : puntosDosDias()));
        Datos d = datos();
        d.limiteReporte = limite;
        QCOMPARE(BytesPagina(documento(ruta, d, nuevos)), LeerArchivo(golden(modelo)));
    }

    // Files with nothing to list: the rows and the count that remain.
    void historialSinSalidas_data()
    {
        // Columns: the register bytes, whether a shift is open, the expected subtotal groups, the
        // expected data rows, and the text of the count row.
        QTest::addColumn<QByteArray>("hst");
        QTest::addColumn<bool>("turno");
        QTest::addColumn<int>("subtotales");
        QTest::addColumn<int>("datos");
        QTest::addColumn<QString>("registros");
        RegistroACT marcada = visita("08:00  (15/12/2026)", "09:00  (15/12/2026)", "0001", "MOTO", 3000, 2);
        marcada.MarcaTurno = -1;
        const QByteArray salida =
            visita("08:00  (15/12/2026)", "09:00  (15/12/2026)", "0001", "MOTO", 3000, 2).codificar();
        QTest::newRow("vacío") << QByteArray() << false << 0 << 0 << "0 Registro(s)";
        QTest::newRow("sólo el registro en blanco")
            << kEnBlanco.codificar() << false << 1 << 0 << "0 Registro(s)";
        QTest::newRow("turno sin salidas")
            << bytes({kEnBlanco, marcada}) << true << 1 << 0 << "0 Registro(s)";
        // Only whole records are read: the torn one after them is not.
        QTest::newRow("registro cortado al final")
            << kEnBlanco.codificar() + salida + salida.left(100) << false << 1 << 1 << "1 Registro(s)";
    }
    void historialSinSalidas()
    {
        QFETCH(QByteArray, hst);
        QFETCH(bool, turno);
        QFETCH(int, subtotales);
        QFETCH(int, datos);
        QFETCH(QString, registros);
        Datos d = ::datos(turno);
        d.formatoTiquete = true;
        d.imprimirDetalle = true;
        const Salida s = historial(archivo(QStringLiteral("Quiveral.HST"), hst), d);
        const QStringList f = filas(s.pagina);
        // The count row carries a cell with this same prefix, which is why the expected match
        // count is one more than the subtotal groups.
        const QString subtotal = QStringLiteral("  <td class=xl2525894 style='border-left:none'>$ ");
        QCOMPARE(f.filter(subtotal).size(), subtotales + 1); // and the count row
        QCOMPARE(f.filter(QStringLiteral("PLC")).size(), datos);
        QCOMPARE(f.filter(QStringLiteral(">INICIO</td>")).size(), turno ? 1 : 0);
        QCOMPARE(f.filter(QStringLiteral(">FINAL</td>")).size(), turno ? 1 : 0);
        // The only exit in these files is MOTO for 3000, so the total is 3000 when it is listed
        // and 0 otherwise.
        const QString total = datos ? QStringLiteral("3000") : QStringLiteral("0");
        QVERIFY(
            f.last().contains(QStringLiteral("'border-left:none'>") + registros + QStringLiteral("</td>")));
        QVERIFY(f.last().contains(subtotal + total + QStringLiteral("</td>")));
        QCOMPARE(s.pagina.last(), QStringLiteral("</html>"));
        // On paper: one subtotal line per group, the count and the total, and
        // a summary holding only what was listed.
        QCOMPARE(s.impreso.filter(QRegularExpression(QStringLiteral("^  +\\$ \\d+$"))).size(), subtotales);
        // The count and the total each print twice, once after the detail and once after the
        // summary (compare the shift printout below).
        QCOMPARE(s.impreso.filter(QStringLiteral("  ") + registros).size(), 2);
        QCOMPARE(s.impreso.filter(QStringLiteral("TOTAL $ ") + total).size(), 2);
        // Each listed MOTO exit prints in the detail and on the summary line. With nothing listed,
        // MOTO never appears, so empty categories are left out of the summary.
        QCOMPARE(s.impreso.filter(QStringLiteral("MOTO")).size(), 2 * datos);
        QCOMPARE(s.impreso.last(), QStringLiteral("  ."));
    }

    // Dates are grouped newest first, and each date lists its newest exit first. 15/12 gives 3000
    // + 6000 = 9000, 14/12 gives 15000 + 3000 = 18000, and the total is 27000. The summary gives
    // AUTOMOVIL 15000 + 6000 = 21000 and MOTO 6000. Amounts are right-aligned on a 31-character
    // line: "$ 9000" follows 25 spaces and "$ 18000" follows 24. The shift end is the configured
    // hora and fecha.
    void lineasImpresasDelTurno()
    {
        const QString ruta = archivo(QStringLiteral("Quiveral.HST"), bytes(turnoMedianoche()));
        Datos d = datos(true);
        d.formatoTiquete = true;
        d.imprimirDetalle = true;
        const Salida s = historial(ruta, d);
        const QString b = QStringLiteral(" ");
        const QStringList esperado = {
            "N Quiveral   TURNO DE TRABAJO P01",
            "N INICIO -->  22:00  (14/12/2026)",
            "N  FINAL -->  18:00  (15/12/2026)",
            "  -------------------------------",
            "  SALID CATEGORIA TIEMPO    VALOR",
            "  -------------------------------",
            "  (15/12/2026) ",
            "  01:05 MOTO      01H00M     3000",
            "  00:20 AUTOMOVIL    50M     6000",
            "  " + b.repeated(25) + "$ 9000",
            "  (14/12/2026) ",
            "  23:50 AUTOMOVIL 02H50M    15000",
            "  23:10 MOTO      01H00M     3000",
            "  " + b.repeated(24) + "$ 18000",
            "  ===============================",
            "  4 Registro(s)",
            "N " + b.repeated(18) + "TOTAL $ 27000",
            "  -------------------------------",
            "  ",
            "  ",
            "N Quiveral  RESUMEN TURNO.TRA P01",
            "N INICIO -->  22:00  (14/12/2026)",
            "N  FINAL -->  18:00  (15/12/2026)",
            "  -------------------------------",
            "        CATEGORIA   CANT    VALOR",
            "  -------------------------------",
            "  AUTOMOVIL" + b.repeated(12) + "2    21000",
            "  MOTO" + b.repeated(17) + "2     6000",
            "  ===============================",
            "  4 Registro(s)",
            "N " + b.repeated(18) + "TOTAL $ 27000",
            "  -------------------------------",
            "  ",
            "  ",
            "  .",
        };
        QCOMPARE(s.impreso, esperado);
    }

    void lineasImpresasDelDia()
    {
        QList<RegistroACT> hst = tresFechas();
        hst << visita("16:00  (15/12/2026)", "??", "0010", "AUTOMOVIL", 0, 10);
        hst.last().HoraSalida = QStringLiteral("??:??  (15/12/2026)").leftJustified(20);
        const QString ruta = archivo(QStringLiteral("Quiveral.HST"), bytes(hst));
        Datos d = datos();
        d.formatoTiquete = true;
        d.imprimirDetalle = true;
        const Salida s = historial(ruta, d);
        const QString b = QStringLiteral(" ");
        // The day report heading shows the configured hour and date. The day printout lists only
        // the newest date, 15/12.
        QCOMPARE(s.impreso.mid(0, 3),
                 (QStringList{"N Quiveral      HISTORIAL DÍA P01", "N HORA/FECHA  18:00  (15/12/2026)",
                              "  -------------------------------"}));
        // Skips the column heading and rule. The subtotal is 2500,5 + 7000 + 13500 = 23000,5, and
        // the fraction prints with a comma.
        QCOMPARE(s.impreso.mid(5, 7), (QStringList{
                                          "  (15/12/2026) ",
                                          "     ?? AUTOMOVIL ACTIVO       ??",
                                          "  14:40 MOTO   02D05H40M   2500,5",
                                          "  14:35 CAMION    02H35M     7000",
                                          "  10:05 AUTOMOVIL 02H15M    13500",
                                          "  " + b.repeated(22) + "$ 23000,5",
                                          "  ===============================",
                                      }));
        QVERIFY(s.impreso.contains("  5 Registro(s)"));
        // The category missing from the list counts in the detail total only.
        QVERIFY(s.impreso.contains("N " + b.repeated(16) + "TOTAL $ 23000,5"));
        // The summary total leaves out the CAMION charge that is not in the category list: 23000,5
        // - 7000 = 16000,5.
        QVERIFY(s.impreso.contains("N " + b.repeated(16) + "TOTAL $ 16000,5"));
        QVERIFY(s.impreso.contains("N Quiveral  RESUMEN HISTO.DÍA P01"));
        QVERIFY(s.impreso.contains("  AUTOMOVIL" + b.repeated(12) + "1    13500"));
        QVERIFY(s.impreso.contains("  AUTOMOVIL*" + b.repeated(11) + "1   ACTIVO"));
        QVERIFY(s.impreso.contains("  MOTO" + b.repeated(17) + "1   2500,5"));
        QCOMPARE(s.resumen.size(), 2);
        QCOMPARE(s.resumen[0].Registro, 1);
        QCOMPARE(s.resumen[0].Usuario, 1);
    }

    // Hostile charges in the shared history, in the day and the shift
    // report: each row shows its charge as held; the subtotal, the count row,
    // the printed subtotal, both printed totals and the category sum are
    // exact or the overflow mark. The points page reads the same file.
    void sumasHostiles_data() { FilasValoresHostiles(); }
    // Every hostile value goes in its own AUTOMOVIL record of a single file. The day pass and the
    // shift pass check the same file, and the loop stops after the first failing pass.
    void sumasHostiles()
    {
        QFETCH(QList<qint64>, valores);
        QFETCH(QString, total);
        QList<RegistroACT> hst = {kEnBlanco};
        for (qint64 v : valores) {
            hst << visita("08:00  (15/12/2026)", "09:00  (15/12/2026)", "0001", "AUTOMOVIL", 0, 2);
            hst.last().Valor = v;
        }
        const QString ruta = archivo(QStringLiteral("Quiveral.HST"), bytes(hst));
        for (bool turno : {false, true}) {
            Datos d = datos(turno);
            d.formatoTiquete = true;
            d.imprimirDetalle = true;
            const Salida s = historial(ruta, d);
            ComprobarSumas(s, valores, total);
            if (QTest::currentTestFailed())
                return;
        }
        // The points page must still close its HTML when reading the same file.
        QCOMPARE(documento(ruta, datos(), false).last(), QStringLiteral("</html>"));
    }

    // Whole records of 0x53 bytes: listed (their category is none of the
    // list), and their sum is the mark, not a negative number.
    void registrosDe0x53()
    {
        // Each of these records is exactly one record length of byte 0x53. Both are listed with
        // the overflow mark instead of an amount. Their category is unknown, so the summary total
        // is 0, and no negative amount appears anywhere.
        const QByteArray eses(RegistroACT::kLongitud, '\x53');
        const Salida s =
            historial(archivo(QStringLiteral("Quiveral.HST"), kEnBlanco.codificar() + eses + eses), [] {
                Datos d = datos();
                d.formatoTiquete = true;
                d.imprimirDetalle = true;
                return d;
            }());
        const QStringList f = filas(s.pagina);
        QCOMPARE(f.filter(QStringLiteral(">$ DESBORDE</td>")).size(), 2);
        QCOMPARE(s.impreso.filter(QStringLiteral("$ DESBORDE")).size(), 2);
        QVERIFY(s.impreso.contains(QStringLiteral("N ") + QString(22, u' ') + QStringLiteral("TOTAL $ 0")));
        QVERIFY(s.impreso.filter(QRegularExpression(QStringLiteral("\\$ -"))).isEmpty());
    }

    // The printout is controlled only by the ticket and detail flags.
    void soloResumenONada_data()
    {
        QTest::addColumn<bool>("tiquete");
        QTest::addColumn<bool>("detalle");
        QTest::newRow("sólo el resumen") << true << false;
        QTest::newRow("sin tiquete, con detalle") << false << true;
    }
    void soloResumenONada()
    {
        QFETCH(bool, tiquete);
        QFETCH(bool, detalle);
        const QString ruta = archivo(QStringLiteral("Quiveral.HST"), bytes(tresFechas()));
        Datos d = datos();
        d.formatoTiquete = tiquete;
        d.imprimirDetalle = detalle;
        const Salida s = historial(ruta, d);
        // The page does not depend on the printout.
        QCOMPARE(BytesPagina(s.pagina), LeerArchivo(golden(QStringLiteral("historial_dia.html"))));
        // Without the ticket format nothing is printed and no summary is filled, whatever the
        // detail flag says.
        if (!tiquete) {
            QVERIFY(s.impreso.isEmpty());
            QVERIFY(s.resumen.isEmpty());
            return;
        }
        // With the ticket format but no detail, the printout starts at the summary. It has no date
        // groups, exit times or subtotal lines.
        QCOMPARE(s.impreso.first(), QStringLiteral("N Quiveral  RESUMEN HISTO.DÍA P01"));
        QCOMPARE(s.impreso.last(), QStringLiteral("  ."));
        QVERIFY(s.impreso.filter(QStringLiteral("(15/12/2026) ")).isEmpty());
        QVERIFY(s.impreso.filter(QStringLiteral("14:35")).isEmpty());
        QVERIFY(s.impreso.filter(QRegularExpression(QStringLiteral("^  +\\$ "))).isEmpty());
    }

    // The share lost in the middle of the report: the reading ends at the
    // record that cannot be read, nothing is listed twice, the page closes.
    void lecturaFallidaTerminaLaLectura()
    {
        QList<RegistroACT> hst = {kEnBlanco};
        // Records 2 to 800, each a MOTO exit charged 10.
        for (int i = 2; i <= 800; ++i)
            hst << visita("08:00  (15/12/2026)", "09:00  (15/12/2026)", "0001", "MOTO", 10, i);
        const QString ruta = archivo(QStringLiteral("Quiveral.HST"), bytes(hst));
        Salida s;
        // Blocks are read from the newest record backwards, so the first block holds records 452
        // to 800 (800 - 349 + 1 = 452).
        Listas::LectorHistorial lector(ruta, 1); // the smallest blocks: 349 records
        Historial(
            datos(), lector,
            [&](const QString& l) {
                if (l.contains(u"PLC800"))
                    QFile::resize(ruta, 0); // after the newest block was read
                s.pagina << l;
            },
            [](const QString&, bool) {}, s.resumen);
        const QStringList f = filas(s.pagina);
        // Exactly the 349 records of the first block are listed, each once. The count is 349, and
        // the sum is 349 × 10 = 3490.
        QCOMPARE(f.filter(QStringLiteral("PLC")).size(), 349);
        QCOMPARE(f.filter(QStringLiteral("PLC800")).size(), 1);
        QCOMPARE(f.filter(QStringLiteral("PLC452")).size(), 1);
        QCOMPARE(f.filter(QStringLiteral("PLC451")).size(), 0);
        QVERIFY(f.last().contains(QStringLiteral(">349 Registro(s)</td>")));
        QVERIFY(f.last().contains(QStringLiteral(">$ 3490</td>")));
        QCOMPARE(s.pagina.last(), QStringLiteral("</html>"));
    }

    void nuevosOPuntos_data()
    {
        // The rows show that the .nsr extension is matched without regard to case, and that only a
        // name ending in it is taken as a members file.
        QTest::addColumn<QString>("archivo");
        QTest::addColumn<bool>("nuevos");
        QTest::newRow("Quiveral.NSR") << "Quiveral.NSR" << true;
        QTest::newRow("quiveral.nsr") << "quiveral.nsr" << true;
        QTest::newRow("Quiveral.CRD") << "Quiveral.CRD" << false;
        QTest::newRow("Quiveral.NSR.bak") << "Quiveral.NSR.bak" << false;
    }
    void nuevosOPuntos()
    {
        QFETCH(QString, archivo);
        QFETCH(bool, nuevos);
        QCOMPARE(EsNuevos(archivo), nuevos);
        // An empty file still yields a full page header, so the title at line index 4 and the
        // style block can be checked.
        const QStringList p =
            documento(this->archivo(QStringLiteral("r"), QByteArray()), datos(), EsNuevos(archivo));
        QCOMPARE(p[4], nuevos ? QStringLiteral("<head><TITLE>Quiveral - NUEVOS P01</TITLE>")
                              : QStringLiteral("<head><TITLE>Quiveral - PUNTOS P01</TITLE>"));
        // The points page gives its first column a right border.
        const int clase = p.indexOf(QStringLiteral(".xl2825893"));
        // Counted from the line naming the class, the 16th line after it is that class's right
        // border.
        QCOMPARE(p[clase + 16], nuevos ? QStringLiteral(" border-right:none;")
                                       : QStringLiteral(" border-right:1.0pt solid windowtext;"));
    }

    void registroSinMiembros_data()
    {
        QTest::addColumn<bool>("nuevos");
        QTest::addColumn<bool>("turno");
        QTest::addColumn<QStringList>("esperadas");
        QTest::newRow("en blanco") << true << false << QStringList();
        // A blank record with a shift mark and a shift open gives one all-blank row and one row
        // ending in the N/DIA 0 cell. Without an open shift it gives no rows.
        QTest::newRow("en blanco marcado, turno abierto")
            << true << true
            << QStringList{QString(),
                           QStringLiteral("  <td class=xl2525893 style='border-left:none'>N/DIA 0</td>")};
        QTest::newRow("puntos vacío") << false << true << QStringList();
    }
    void registroSinMiembros()
    {
        QFETCH(bool, nuevos);
        QFETCH(bool, turno);
        QFETCH(QStringList, esperadas);
        RegistroACT blanco;
        blanco.MarcaTurno = -1;
        const QString ruta = archivo(QStringLiteral("r"), nuevos ? blanco.codificar() : QByteArray());
        const QStringList f = filas(documento(ruta, datos(turno), nuevos));
        QCOMPARE(f.size(), esperadas.size());
        for (int i = 0; i < f.size(); ++i) {
            // Every row, even an empty one, keeps all nine cells.
            QCOMPARE(f[i].count(QStringLiteral("<td")), 9);
            if (!esperadas[i].isEmpty())
                QVERIFY(f[i].endsWith(esperadas[i]));
            // An empty cell holds a single space, so there are nine of them, or eight when one
            // cell holds the N/DIA text.
            QCOMPARE(f[i].count(QStringLiteral("> </td>")), esperadas[i].isEmpty() ? 9 : 8);
        }
    }

    // Hostile record texts, currency and shared path come back as text;
    // the only link is the photo's.
    void textosHostiles_data()
    {
        QTest::addColumn<int>("pagina");
        QTest::newRow("historial") << 0;
        QTest::newRow("nuevos") << 1;
        QTest::newRow("puntos") << 2;
    }
    void textosHostiles()
    {
        QFETCH(int, pagina);
        // Page 0 is the history, page 1 the members and page 2 the points. The credit's history
        // number 6 matches the one photo reported as present.
        RegistroACT r =
            pagina == 1 ? miembro("08:00  (15/12/2026)", "X") : credito("09:00  (15/12/2026)", 6, 4);
        r.Campo1 = QStringLiteral("<script>x</script>").leftJustified(20);
        r.Campo2 = QStringLiteral("\"><img src=x>").leftJustified(20);
        r.Categoria = QStringLiteral("</td></tr></table>");
        const QList<RegistroACT> registros = pagina == 1 ? QList<RegistroACT>{kEnBlanco, r, r, r, r, r, r, r}
                                                         : QList<RegistroACT>{kEnBlanco, r};
        const QString ruta = archivo(QStringLiteral("h"), bytes(registros));
        Datos d = datos();
        d.moneda = QStringLiteral("<b>");
        d.porteria = QStringLiteral("<i>");
        d.captions[0] = QStringLiteral("<u>PLACA");
        d.rutaCompartida = QStringLiteral("/srv/a&b'c");
        d.existe = [](const QString& foto) {
            return foto.endsWith(u"000006.jpg");
        };
        const QStringList lineas = pagina == 0 ? historial(ruta, d).pagina : documento(ruta, d, pagina == 1);
        const QString html = lineas.join(u'\n');
        QString error;
        // Tags must balance and use only known elements, so no injected markup survives as
        // structure.
        QVERIFY2(etiquetasEquilibradas(html, &error), qPrintable(error));
        QTextDocument doc;
        // Rendering and reading back the plain text proves each hostile string was escaped: it
        // comes back literally instead of becoming markup.
        doc.setHtml(html);
        const QString texto = doc.toPlainText();
        for (const QString& t : {QStringLiteral("<script>x</script>"), QStringLiteral("\"><img src=x>"),
                                 QStringLiteral("</td></tr></table>"), QStringLiteral("<u>PLACA")})
            QVERIFY2(texto.contains(t), qPrintable(t));
        if (pagina == 0)
            QVERIFY(texto.contains(QStringLiteral("<b> 6000")));
        QVERIFY(html.contains(QStringLiteral("<TITLE>Quiveral - ")));
        // The hostile porteria value is escaped inside the title.
        QVERIFY(html.contains(QStringLiteral(" P&lt;i&gt;</TITLE>")));
        QCOMPARE(html.count(QStringLiteral("<a href=")), 1);
        // The shared path is entity-escaped in the single photo link, and the accented folder name
        // is percent-encoded as UTF-8.
        QVERIFY(html.contains(QStringLiteral("<a href=\"file:///srv/a&amp;b&#39;c/Im%C3%A1genes")));
        QVERIFY(!html.contains(QStringLiteral("<img"), Qt::CaseInsensitive));
        QVERIFY(!html.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    }
};

// The test runs without a GUI application. The moc include is needed because the Q_OBJECT class is
// declared in this source file.
QTEST_GUILESS_MAIN(TstReporteHistorial)
#include "tst_reportehistorial.moc"
