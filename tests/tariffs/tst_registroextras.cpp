/*
 * Tests RegistroExtras, which keeps the extras sales log as a file of 46-byte records. Slots 1 to
 * 5000 hold sales, newest first, with end markers after them, and slot 5001 holds a lock record
 * that sales never move. QtTest runs init before every test, so each one starts with the C locale
 * and no log in the shared test folder. RegistrarValorExtra inserts records at the top, drops
 * whatever is pushed past slot 5000, and returns whether the sale was stored plus an optional
 * invoice. LeerVentas reads sales back until the first marker. Archivos' trace and fault hooks let
 * tests watch the file writes and make them fail.
 */
#include "archivos.h"
#include "guion.h"
#include "registroextras.h"

#include <QDir>
#include <QLocale>
#include <QTest>

namespace {

// Shorthand used to build expected record bytes one field at a time, as a value and a byte width.
constexpr auto le = &BytesNumero;

// Record n is counted from 1: n = 1 gives bytes 0 to 45, and n = 5001 starts at offset 230000. A
// slot past the end of the data gives a short or empty array.
QByteArray registro(const QByteArray& todo, qint64 n)
{
    return todo.mid((n - 1) * 46, 46);
}

// A sale record of one letter, told apart by its quantity.
RegistroEXT numerado(int i)
{
    // Only the date, description and quantity are set, so records from different calls differ only
    // in their quantity bytes.
    RegistroEXT r;
    r.Fecha = CampoEXT::deTexto("01/01/26");
    r.Descripcion = CampoEXT::deTexto("N");
    r.Cantidad = static_cast<qint16>(i);
    return r;
}

ArticuloVendido articulo(const QString& d, int cantidad, qint64 precio)
{
    // The quantity is narrowed to qint16 to match the record field. The price is in
    // ten-thousandths: 15000 is 1.50.
    return {d, static_cast<qint16>(cantidad), precio};
}

// The bytes that fill every unused slot in a new log, and that Reiniciar writes into slot 1.
const QByteArray kMarca = le(8, 2) + le(9, 2) + QByteArray(9, ' ') + le(8, 2) + le(15, 2) +
                          QByteArray(15, ' ') + le(0, 2) + le(0, 8) + "\xFF\xFF" + le(0, 2);

RegistroEXT bloqueo()
{
    // Starts from the end marker, so it differs from kMarca only in the date and description
    // replaced below.
    RegistroEXT r = RegistroExtras::MarcaFin();
    r.Fecha = CampoEXT::deTexto("");
    r.Descripcion = CampoEXT::deTexto("000000000000000000");
    return r;
}

} // namespace

// Needed so that QList<ArticuloVendido> can be a QTest data column in factura_data.
Q_DECLARE_METATYPE(ArticuloVendido)

class TstRegistroExtras : public QObject {
    Q_OBJECT

    CarpetaPrueba carpeta;
    QString ruta;
    // Fixed moment: every sale in these tests gets the date 13/12/26 and the time 1435, with the
    // seconds dropped.
    const QDateTime momento{QDate(2026, 12, 13), QTime(14, 35, 20)};

private slots:
    void init()
    {
        // The invoice text uses the default locale's decimal mark, so the C locale makes the
        // expected amounts read 3.00. marcaDecimalRegional changes this for its own test.
        QLocale::setDefault(QLocale::c());
        ruta = carpeta.en("Quiveral.EXT");
        // Every test starts with no log. Tests that need one create it first.
        QFile::remove(ruta);
    }

    void creacion()
    {
        QVERIFY(RegistroExtras::CrearSiVacio(ruta, bloqueo()));
        const QByteArray b = LeerArchivo(ruta);
        // 5001 slots of 46 bytes, which is 230046 bytes: 5000 sale slots plus the lock slot.
        QCOMPARE(b.size(), 5001 * 46);
        for (int n = 1; n <= 5000; ++n)
            QCOMPARE(registro(b, n), kMarca);
        QCOMPARE(registro(b, 5001), bloqueo().codificar());
        // A log that holds only markers reads as having no sales.
        QVERIFY(RegistroExtras::LeerVentas(ruta, false).isEmpty());
        // A log holding records is left alone.
        QVERIFY(!RegistroExtras::CrearSiVacio(ruta, RegistroEXT{}));
        QCOMPARE(LeerArchivo(ruta), b);
    }

    void registroDelBloqueo_data()
    {
        QTest::addColumn<QByteArray>("antes");
        // A null array means no file is written at all. The empty array on the next row writes an
        // empty file.
        QTest::newRow("sin archivo") << QByteArray();
        QTest::newRow("vacio") << QByteArray("");
        QTest::newRow("corto") << numerado(1).codificar() + numerado(2).codificar();
        QTest::newRow("completo") << QByteArray(5001 * 46, '\0');
        // Three records of 0x01 past the lock slot check that bytes beyond slot 5001 are kept, not
        // cut off.
        QTest::newRow("con cola") << QByteArray(5003 * 46, '\x01');
    }

    void registroDelBloqueo()
    {
        // Record 5001 is written in place; any log shorter than that is
        // filled up with end markers, never with zero records.
        QFETCH(QByteArray, antes);
        // Skipped only for the null row, so EscribirBloqueo must also create a missing file.
        if (!antes.isNull())
            QVERIFY(EscribirArchivo(ruta, antes));
        RegistroEXT r = bloqueo();
        r.Descripcion = CampoEXT::deTexto("000000000010000000");
        QVERIFY(RegistroExtras::EscribirBloqueo(ruta, r));
        const QByteArray b = LeerArchivo(ruta);
        QCOMPARE(b.size(), std::max<qsizetype>(antes.size(), 5001 * 46));
        for (qint64 n = 1; n <= 5000; ++n)
            QCOMPARE(registro(b, n), n <= antes.size() / 46 ? registro(antes, n) : kMarca);
        QCOMPARE(registro(b, 5001), r.codificar());
        QCOMPARE(b.mid(5001 * 46), antes.mid(5001 * 46));
    }

    void ventaDeUnCafe()
    {
        QVERIFY(RegistroExtras::CrearSiVacio(ruta, bloqueo()));
        // Two CAFE at 15000 each, a total of 30000 (3.00), with an invoice requested through the
        // last field.
        const auto venta =
            RegistroExtras::RegistrarValorExtra(ruta, {{articulo("CAFE", 2, 15000)}, 30000, true}, momento);
        QVERIFY(venta.registrada);
        const auto& factura = venta.factura;
        const QByteArray b = LeerArchivo(ruta);
        QCOMPARE(b.size(), 5001 * 46);
        // The new sale goes in slot 1 with the date and time from momento, the description padded
        // to 15 characters, the unit price and the quantity 2.
        QCOMPARE(registro(b, 1), le(8, 2) + le(8, 2) + "13/12/26" + le(8, 2) + le(15, 2) + "CAFE           " +
                                     le(0, 2) + le(15000, 8) + le(1435, 2) + le(2, 2) + QByteArray(1, '\0'));
        QCOMPARE(registro(b, 2), kMarca);
        QCOMPARE(registro(b, 5000), kMarca);
        QCOMPARE(registro(b, 5001), bloqueo().codificar());
        QVERIFY(factura);
        // The line amount is 2 x 15000 = 30000 ten-thousandths, printed as 3.00.
        QCOMPARE(factura->Texto, QStringLiteral("CAFE              2        3.00"));
        QCOMPARE(factura->Total, qint64(30000));
    }

    void dosArticulosEmpujanElRegistro()
    {
        QList<QByteArray> viejos;
        for (int i = 1; i <= 5000; ++i)
            viejos << numerado(i).codificar();
        viejos << bloqueo().codificar();
        // A full log: 5000 numbered sales followed by the lock record.
        QVERIFY(EscribirArchivo(ruta, viejos.join()));

        // The ticked lines 3 and 7 of the list, in list order.
        const auto v = RegistroExtras::RegistrarValorExtra(
            ruta, {{articulo("LINEA3", 1, 10000), articulo("LINEA7", 4, 5000)}, 0, false}, momento);
        QVERIFY(v.registrada);
        QVERIFY(!v.factura);
        const QByteArray b = LeerArchivo(ruta);
        QCOMPARE(b.size(), 5001 * 46);
        QCOMPARE(RegistroEXT::decodificar(registro(b, 1))->Descripcion.texto,
                 QStringLiteral("LINEA3         "));
        QCOMPARE(RegistroEXT::decodificar(registro(b, 2))->Descripcion.texto,
                 QStringLiteral("LINEA7         "));
        for (int n = 3; n <= 5000; ++n)
            QCOMPARE(registro(b, n), viejos[n - 3]);
        QCOMPARE(registro(b, 5001), viejos[5000]);
    }

    void cincoMilVentasMas()
    {
        QVERIFY(RegistroExtras::CrearSiVacio(ruta, bloqueo()));
        // One old sale followed by 5000 new ones in groups of 1000. The log keeps only the newest
        // 5000, so VIEJO is gone.
        QVERIFY(!RegistroExtras::RegistrarValorExtra(ruta, {{articulo("VIEJO", 1, 1)}, 0, false}, momento)
                     .factura);
        QList<ArticuloVendido> mil(1000, articulo("NUEVO", 1, 1));
        for (int i = 0; i < 5; ++i)
            RegistroExtras::RegistrarValorExtra(ruta, {mil, 0, false}, momento);
        const QByteArray b = LeerArchivo(ruta);
        QCOMPARE(b.size(), 5001 * 46);
        QVERIFY(!b.contains("VIEJO"));
        for (int n = 1; n <= 5000; ++n)
            QCOMPARE(RegistroEXT::decodificar(registro(b, n))->Hora, qint16(1435));
        // All 5000 slots hold sales and there is no marker left, yet all of them are read.
        QCOMPARE(RegistroExtras::LeerVentas(ruta, false).size(), 5000);
        QCOMPARE(registro(b, 5001), bloqueo().codificar());
    }

    void logIncompleto_data()
    {
        QTest::addColumn<QByteArray>("antes");
        QTest::addColumn<int>("registros");
        // Here the null array is written as an empty file, unlike registroDelBloqueo. A log with
        // no lock slot grows only to 5000 records.
        QTest::newRow("vacio") << QByteArray() << 5000;
        QTest::newRow("corto") << (numerado(1).codificar() + numerado(2).codificar()) << 5000;
        // 5002 whole records plus a 3-byte partial one. Only slot 5001 survives past slot 5000;
        // record 5002 and the partial bytes are dropped.
        QTest::newRow("con cola") << (QByteArray(5002 * 46, '\0') + "xyz") << 5001;
    }

    void logIncompleto()
    {
        // Records missing at the end are end markers; the lock record 5001
        // stays, and nothing the log does not hold is read or kept.
        QFETCH(QByteArray, antes);
        QFETCH(int, registros);
        QVERIFY(EscribirArchivo(ruta, antes));
        RegistroExtras::RegistrarValorExtra(ruta, {{articulo("TE", 1, 20000)}, 0, false}, momento);
        const QByteArray b = LeerArchivo(ruta);
        QCOMPARE(b.size(), registros * 46);
        QCOMPARE(RegistroEXT::decodificar(registro(b, 1))->Descripcion.texto.trimmed(), QStringLiteral("TE"));
        for (qint64 n = 2; n <= 5000; ++n) {
            // After one insertion, slot n holds old record n - 1 if the old file had it, otherwise
            // a marker.
            const QByteArray esperado = n - 1 <= antes.size() / 46 ? registro(antes, n - 1) : kMarca;
            QCOMPARE(registro(b, n), esperado);
        }
        if (registros > 5000)
            QCOMPARE(b.mid(5000 * 46), antes.mid(5000 * 46, 46));
    }

    // A sale is in the log only once the new log's name is in the folder:
    // the file written and synced, renamed over the log, then the folder
    // synced, last of all.
    void ventaSincronizada()
    {
        QVERIFY(RegistroExtras::CrearSiVacio(ruta, bloqueo()));
        QStringList traza;
        // Each write event is logged as "w name" and every other event as "s name", so the order
        // of writes and syncs can be compared.
        Archivos::Trazar([&](Archivos::Suceso s, const QString& r) {
            traza << (s == Archivos::Suceso::Escrito ? QStringLiteral("w ") : QStringLiteral("s ")) +
                         QFileInfo(r).fileName();
        });
        const bool registrada =
            RegistroExtras::RegistrarValorExtra(ruta, {{articulo("CAFE", 2, 15000)}, 30000, false}, momento)
                .registrada;
        // The hook is removed before any check, so a failed QVERIFY cannot leave it installed for
        // later tests.
        Archivos::Trazar({});
        QVERIFY(registrada);
        QCOMPARE(traza, (QStringList{"w Quiveral.EXT", "s Quiveral.EXT",
                                     "s " + QFileInfo(carpeta.ruta()).fileName()}));
    }

    // A disk that fills up (or refuses the flush or the rename) half way
    // through the new log: the sale is not registered, no invoice is given,
    // the old log is byte for byte as it was, and no temporary file stays.
    void discoLleno_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("nothing written") << int(Archivos::Falla::Tipo::Escritura) << 0LL;
        // Faults after 0 bytes, after half the records (115000 bytes), and one byte short of the
        // full 230046 bytes.
        QTest::newRow("half written") << int(Archivos::Falla::Tipo::Escritura) << 2500LL * 46;
        QTest::newRow("all but the last byte") << int(Archivos::Falla::Tipo::Escritura) << 5001LL * 46 - 1;
        QTest::newRow("not synced") << int(Archivos::Falla::Tipo::Vaciado) << 0LL;
        QTest::newRow("not renamed") << int(Archivos::Falla::Tipo::Renombre) << 0LL;
    }
    void discoLleno()
    {
        QFETCH(int, tipo);
        QFETCH(qint64, bytes);
        QVERIFY(RegistroExtras::CrearSiVacio(ruta, bloqueo()));
        // A first sale that succeeds gives the old log real content, so a rollback to the empty
        // state would be noticed.
        QVERIFY(RegistroExtras::RegistrarValorExtra(ruta, {{articulo("TE", 1, 20000)}, 0, false}, momento)
                    .registrada);
        const QByteArray antes = LeerArchivo(ruta);
        Archivos::InyectarFalla({Archivos::Falla::Tipo(tipo), bytes, QStringLiteral("Quiveral.EXT")});
        const auto venta =
            RegistroExtras::RegistrarValorExtra(ruta, {{articulo("CAFE", 2, 15000)}, 30000, true}, momento);
        // Removed before the checks, for the same reason the trace hook is removed in
        // ventaSincronizada.
        Archivos::QuitarFalla();
        QVERIFY(!venta.registrada);
        QVERIFY(!venta.factura);
        QCOMPARE(LeerArchivo(ruta), antes);
        // The listing includes hidden and system files, so a leftover temporary file of any kind
        // would show up. The lock file is the only other file expected.
        QCOMPARE(QDir(carpeta.ruta()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 (QStringList{"Quiveral.EXT", "Quiveral.LCK"}));
    }

    void nadaMarcadoNoEscribe()
    {
        QVERIFY(RegistroExtras::CrearSiVacio(ruta, bloqueo()));
        const QByteArray antes = LeerArchivo(ruta);
        // An empty article list writes nothing and gives no invoice, even with a total and an
        // invoice requested.
        const auto v = RegistroExtras::RegistrarValorExtra(ruta, {{}, 50000, true}, momento);
        QVERIFY(!v.registrada);
        QVERIFY(!v.factura);
        QCOMPARE(LeerArchivo(ruta), antes);
    }

    void logIlegibleNoSeToca()
    {
        // A folder in place of the log makes the file unreadable as a log.
        QVERIFY(QDir().mkpath(ruta));
        QVERIFY(!RegistroExtras::Insertar(ruta, {numerado(1)}));
        QVERIFY(QFileInfo(ruta).isDir());
        // A sale not stored gives no invoice: nothing is told as done.
        const auto v =
            RegistroExtras::RegistrarValorExtra(ruta, {{articulo("X", 1, 1)}, 10000, true}, momento);
        QVERIFY(!v.registrada);
        QVERIFY(!v.factura);
        // rmdir succeeds only on an empty folder, so this also shows nothing was written inside
        // it. It also clears the path for later tests.
        QVERIFY(QDir().rmdir(ruta));
    }

    void hora_data()
    {
        QTest::addColumn<QTime>("t");
        QTest::addColumn<int>("hora");
        QTest::newRow("14:35") << QTime(14, 35) << 1435;
        QTest::newRow("09:05") << QTime(9, 5) << 905;
        // The time is HHMM as a number without leading zeros: 00:05 gives 5, and at midnight the
        // seconds are dropped, giving 0.
        QTest::newRow("00:05") << QTime(0, 5) << 5;
        QTest::newRow("medianoche") << QTime(0, 0, 59) << 0;
    }

    void hora()
    {
        QFETCH(QTime, t);
        QFETCH(int, hora);
        const RegistroEXT r =
            RegistroExtras::RegistroVenta(articulo("X", 1, 1), QDateTime(QDate(2026, 3, 3), t));
        QCOMPARE(r.Hora, qint16(hora));
        QCOMPARE(r.Fecha.texto, QStringLiteral("03/03/26"));
    }

    void factura_data()
    {
        QTest::addColumn<QList<ArticuloVendido>>("articulos");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<qint64>("totalFactura");
        QTest::newRow("dos lineas") << QList{articulo("CAFE", 2, 15000), articulo("FOTOCOPIA", 10, 1250)}
                                    << 42500LL
                                    << "CAFE              2        3.00\r\nFOTOCOPIA        10        1.25"
                                    << 42500LL;
        // 3 x 28.735 = 86.205 gives 86.21 (halves away from zero, no doubles).
        QTest::newRow("redondeo") << QList{articulo("TARJETA", 3, 287350)} << 862050LL
                                  << "TARJETA           3       86.21" << 862100LL;
        // A quantity of zero still gives an invoice line and a stored record.
        QTest::newRow("cantidad cero")
            << QList{articulo("AGUA", 0, 20000)} << 0LL << "AGUA              0        0.00" << 0LL;
        // The description is cut to its first 15 characters before the quantity column.
        QTest::newRow("nombre largo") << QList{articulo("ABCDEFGHIJKLMNOPQ", 1, 10000)} << 10000LL
                                      << "ABCDEFGHIJKLMNO   1        1.00" << 10000LL;
    }

    void factura()
    {
        QFETCH(QList<ArticuloVendido>, articulos);
        QFETCH(qint64, total);
        QFETCH(QString, texto);
        QFETCH(qint64, totalFactura);
        // init removed the log, so this also shows that a sale creates a missing log. The count
        // below is one record per article.
        const auto f = RegistroExtras::RegistrarValorExtra(ruta, {articulos, total, true}, momento).factura;
        QVERIFY(f);
        QCOMPARE(f->Texto, texto);
        QCOMPARE(f->Total, totalFactura);
        QCOMPARE(RegistroExtras::LeerVentas(ruta, false).size(), articulos.size());
    }

    void marcaDecimalRegional()
    {
        // This locale's decimal mark is a comma, and the invoice line follows it.
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Colombia));
        QCOMPARE(RegistroExtras::LineaFactura(articulo("CAFE", 2, 15000)),
                 QStringLiteral("CAFE              2        3,00"));
    }

    void reinicio()
    {
        // Reiniciar with no log fails and does not create one.
        QVERIFY(!RegistroExtras::Reiniciar(ruta));
        QVERIFY(!QFile::exists(ruta));

        QVERIFY(RegistroExtras::CrearSiVacio(ruta, bloqueo()));
        for (int i = 0; i < 3; ++i)
            RegistroExtras::RegistrarValorExtra(ruta, {{articulo("PAN", 1, 1000)}, 0, false}, momento);
        const QByteArray antes = LeerArchivo(ruta);
        QVERIFY(RegistroExtras::Reiniciar(ruta));
        const QByteArray b = LeerArchivo(ruta);
        QCOMPARE(registro(b, 1), kMarca);
        // Only slot 1 changes. The three PAN records still sit in slots 2 to 4 but are not read,
        // because the marker comes before them.
        QCOMPARE(b.mid(46), antes.mid(46));
        QVERIFY(RegistroExtras::LeerVentas(ruta, false).isEmpty());
        // The next sale pushes the marker down again.
        RegistroExtras::RegistrarValorExtra(ruta, {{articulo("PAN", 1, 1000)}, 0, false}, momento);
        // The new sale goes into slot 1 and moves the marker to slot 2, so exactly one sale is
        // read.
        QCOMPARE(RegistroExtras::LeerVentas(ruta, false).size(), 1);
    }

    void marcaDeTurno()
    {
        QList<QByteArray> r;
        for (int i = 1; i <= 4; ++i) {
            RegistroEXT x = numerado(i);
            // Only record 3 carries the shift mark.
            x.MarcaTurno = i == 3 ? -1 : 0;
            r << x.codificar();
        }
        // Record 9 sits after the marker and is never read.
        r << kMarca << numerado(9).codificar();
        QVERIFY(EscribirArchivo(ruta, r.join()));
        QCOMPARE(RegistroExtras::LeerVentas(ruta, false).size(), 4); // marks ignored with no shift open
        QCOMPARE(RegistroExtras::LeerVentas(ruta, true).size(), 2);  // the marked record excluded
        // A record that is no RegistroEXT ends the data like a marker.
        r[1] = QByteArray(46, '\x07');
        QVERIFY(EscribirArchivo(ruta, r.join()));
        QCOMPARE(RegistroExtras::LeerVentas(ruta, false).size(), 1);
    }
};

QTEST_APPLESS_MAIN(TstRegistroExtras)
#include "tst_registroextras.moc"
