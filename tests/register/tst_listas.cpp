#include "almacen.h"
#include "guion.h"
#include "listas.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <sys/stat.h>

using namespace Listas;

namespace {

// One record of the token file or history as the files hold it.
QByteArray registro(bool ocupada, const char* entrada, const char* salida, const char* ficha,
                    const char* campo1, const char* categoria, const char* ps, quint32 numero)
{
    return BytesNumero(ocupada ? 0xFFFF : 0, 2) + BytesTexto(entrada, 20) + BytesTexto(salida, 20) +
           BytesTexto(ficha, 4) + BytesTexto(campo1, 20) + BytesTexto("", 20 * 4) +
           BytesTexto(categoria, 20) + BytesTexto("01", 2) + BytesTexto(ps, 2) + BytesNumero(numero, 4) +
           BytesNumero(0, 8) + BytesNumero(0, 2) + BytesNumero(0, 4);
}

QByteArray salida(const char* entrada, const char* sale, const char* ficha, quint32 numero,
                  const char* categoria = "AUTOMOVIL", const char* campo1 = "XYZ987")
{
    return registro(false, entrada, sale, ficha, campo1, categoria, "02", numero);
}

QByteArray adentro(const char* entrada, const char* ficha, quint32 numero)
{
    return registro(true, entrada, "??", ficha, "ABC123", "AUTOMOVIL", "??", numero);
}

QByteArray libre()
{
    return QByteArray(188, '\0');
}

struct Compartida {
    CarpetaPrueba c;
    QString ruta = c.ruta();
    QString act() const { return Almacen::En(ruta, Almacen::ACT); }
    QString hst() const { return Almacen::En(ruta, Almacen::HST); }
    // The token file of 20 tokens: `fichas` maps token number to record.
    void fichas(const QMap<int, QByteArray>& fichas)
    {
        QByteArray b;
        for (int i = 1; i <= 20; ++i)
            b += fichas.value(i, libre());
        QVERIFY(EscribirArchivo(act(), b));
    }
    // The history; record 1 is the blank placeholder.
    void historial(const QList<QByteArray>& registros)
    {
        QByteArray b = libre();
        for (const QByteArray& r : registros)
            b += r;
        QVERIFY(EscribirArchivo(hst(), b));
    }
};

QList<qint32> numeros(const QList<RegistroACT>& l)
{
    QList<qint32> r;
    for (const RegistroACT& x : l)
        r.append(x.Registro);
    return r;
}

const QDate kHoy(2026, 12, 13);
QDateTime a(int h, int m, int s = 0)
{
    return QDateTime(kHoy, QTime(h, m, s));
}

Criterios porDefecto()
{
    Criterios c;
    c.horaInicial = QStringLiteral("00:00");
    c.horaFinal = QStringLiteral("23:59");
    c.fechaInicial = c.fechaFinal = QStringLiteral("13/12/2026");
    return c;
}

} // namespace

class TstListas : public QObject {
    Q_OBJECT

    Compartida fijo;

private slots:
    void initTestCase()
    {
        fijo.fichas({{12, adentro("08:00  (13/12/2026)", "0012", 12)}});
        fijo.historial({salida("07:00  (12/12/2026)", "08:00  (12/12/2026)", "0003", 2),
                        salida("08:00  (13/12/2026)", "09:00  (13/12/2026)", "0007", 3, "AUTOMOVIL", "XABCY"),
                        salida("08:30  (13/12/2026)", "10:00  (13/12/2026)", "0009", 4, "Motocicleta")});
    }

    void busqueda_data()
    {
        QTest::addColumn<Criterios>("c");
        QTest::addColumn<QList<qint32>>("esperado");
        Criterios c = porDefecto();
        QTest::newRow("defaults: today's exits, newest first") << c << QList<qint32>{4, 3};
        c.incluirActivas = true;
        QTest::newRow("tokens inside first") << c << QList<qint32>{12, 4, 3};
        c = porDefecto();
        c.ficha = QStringLiteral("7");
        QTest::newRow("token 7 is 0007") << c << QList<qint32>{3};
        c = porDefecto();
        c.campos[0] = QStringLiteral("abc");
        QTest::newRow("field 1 contains, any case") << c << QList<qint32>{3};
        c = porDefecto();
        c.campos[0] = QStringLiteral("XABCYZ");
        QTest::newRow("field longer than the match") << c << QList<qint32>{};
        c = porDefecto();
        c.categoria = QStringLiteral("MOTOCICLETA");
        QTest::newRow("category equal, any case") << c << QList<qint32>{4};
        c = porDefecto();
        c.horaInicial = QStringLiteral("22:00");
        c.horaFinal = QStringLiteral("06:00");
        QTest::newRow("no span across midnight") << c << QList<qint32>{};
        c = porDefecto();
        c.horaInicial = QStringLiteral("9:00");
        c.horaFinal = QStringLiteral("9:59");
        QTest::newRow("h:mm limits") << c << QList<qint32>{3};
        c = porDefecto();
        c.fechaFinal = QStringLiteral("xx");
        QTest::newRow("latest date unreadable") << c << QList<qint32>{};
        c = porDefecto();
        c.fechaInicial = QStringLiteral("xx");
        QTest::newRow("earliest date unreadable: back to record 2") << c << QList<qint32>{4, 3, 2};
        c = porDefecto();
        c.fechaInicial = QStringLiteral("12/12/2026");
        c.horaFinal = QStringLiteral("xx");
        QTest::newRow("latest time unreadable: 00:00 only") << c << QList<qint32>{};
        c = porDefecto();
        c.fechaInicial = QStringLiteral("1/12/2026");
        c.horaInicial = QStringLiteral("xx");
        QTest::newRow("d/M/yyyy and earliest time unreadable") << c << QList<qint32>{4, 3, 2};
    }

    void busqueda()
    {
        QFETCH(Criterios, c);
        QFETCH(QList<qint32>, esperado);
        const auto r = CargarArchivoHST(fijo.ruta, 20, c);
        QVERIFY(r);
        QCOMPARE(numeros(*r), esperado);
        if (!r->isEmpty() && esperado.first() == 12)
            QCOMPARE(r->first().Campo1, QStringLiteral("ABC123              "));
    }

    void busquedaSeDetieneEnElDiaAnterior()
    {
        // A newer exit of yesterday (clock set back) ends the scan at once.
        Compartida s;
        s.fichas({});
        s.historial({salida("08:00  (13/12/2026)", "09:00  (13/12/2026)", "0007", 2),
                     salida("08:00  (12/12/2026)", "09:00  (12/12/2026)", "0008", 3)});
        QCOMPARE(numeros(*CargarArchivoHST(s.ruta, 20, porDefecto())), QList<qint32>{});

        // An unreadable exit date is skipped and the scan goes on.
        s.historial({salida("08:00  (13/12/2026)", "09:00  (13/12/2026)", "0007", 2),
                     salida("08:00  (13/12/2026)", "09:00  (3x/12/2026)", "0008", 3)});
        QCOMPARE(numeros(*CargarArchivoHST(s.ruta, 20, porDefecto())), QList<qint32>{2});
    }

    void letrasAcentuadas()
    {
        // Letter case is ignored inside Windows-1252 too ("ñ" finds "Ñ").
        Compartida s;
        s.fichas({});
        s.historial({salida("08:00  (13/12/2026)", "09:00  (13/12/2026)", "0007", 2, "MOTOCICLETA",
                            "XPE\xD1"
                            "A")});
        Criterios c = porDefecto();
        c.campos[0] = QStringLiteral("peña");
        QCOMPARE(numeros(*CargarArchivoHST(s.ruta, 20, c)), QList<qint32>{2});
        c.campos[0] = QStringLiteral("pena");
        QCOMPARE(numeros(*CargarArchivoHST(s.ruta, 20, c)), QList<qint32>{});
    }

    void archivosAusentes()
    {
        Compartida s;
        QVERIFY(!CargarArchivoHST(s.ruta, 20, porDefecto()));
        QVERIFY(!CargarArchivoACT(s.ruta, 20, Monitor::Ninguno, 0, a(10, 0)));
        QVERIFY(!CargarMonitorHST(s.ruta, 0, a(10, 0)));
        // History missing: only the tokens inside.
        s.fichas({{3, adentro("08:00  (13/12/2026)", "0003", 3)}});
        Criterios c = porDefecto();
        c.incluirActivas = true;
        QCOMPARE(numeros(*CargarArchivoHST(s.ruta, 20, c)), QList<qint32>{3});
    }

    void ningunArchivoBloquea()
    {
        // A FIFO or a folder in the history's place reads as nothing.
        Compartida s;
        s.fichas({});
        QCOMPARE(::mkfifo(QFile::encodeName(s.hst()).constData(), 0600), 0);
        QVERIFY(CargarMonitorHST(s.ruta, 0, a(10, 0)).value_or(QList<RegistroACT>()).isEmpty());
        QCOMPARE(CargarArchivoHST(s.ruta, 20, porDefecto())->size(), 0);
        QFile::remove(s.hst());
        QVERIFY(QDir().mkdir(s.hst()));
        QCOMPARE(CargarArchivoHST(s.ruta, 20, porDefecto())->size(), 0);
    }

    void monitoresDeFichas_data()
    {
        QTest::addColumn<int>("monitor");
        QTest::addColumn<qint64>("minutos");
        QTest::addColumn<QDateTime>("ahora");
        QTest::addColumn<QList<qint32>>("esperado");
        const int ingreso = int(Monitor::Ingreso), permanencia = int(Monitor::Permanencia);
        QTest::newRow("none: every token inside")
            << int(Monitor::Ninguno) << qint64(0) << a(10, 15, 40) << QList<qint32>{1, 2, 3, 4, 5};
        QTest::newRow("F1 30 at 10:15:40") << ingreso << qint64(30) << a(10, 15, 40) << QList<qint32>{2, 4};
        QTest::newRow("F1 30 at 00:10: all of today")
            << ingreso << qint64(30) << a(0, 10) << QList<qint32>{2, 3, 4, 5};
        QTest::newRow("F2 30 at 10:29:59")
            << permanencia << qint64(30) << a(10, 29, 59) << QList<qint32>{2, 3, 5};
        QTest::newRow("F2 30 at 10:30:30")
            << permanencia << qint64(30) << a(10, 30, 30) << QList<qint32>{2, 3, 4, 5};
        QTest::newRow("F3: empty") << int(Monitor::Salida) << qint64(30) << a(10, 30) << QList<qint32>{};
    }

    void monitoresDeFichas()
    {
        QFETCH(int, monitor);
        QFETCH(qint64, minutos);
        QFETCH(QDateTime, ahora);
        QFETCH(QList<qint32>, esperado);
        Compartida s;
        s.fichas({{1, adentro("10:00  (12/12/2026)", "0001", 1)},
                  {2, adentro("09:45  (13/12/2026)", "0002", 2)},
                  {3, adentro("09:44  (13/12/2026)", "0003", 3)},
                  {4, adentro("10:00  (13/12/2026)", "0004", 4)},
                  {5, adentro("00:05  (13/12/2026)", "0005", 5)},
                  {6, salida("00:05  (13/12/2026)", "00:06  (13/12/2026)", "0006", 6)}});
        const auto r = CargarArchivoACT(s.ruta, 20, Monitor(monitor), minutos, ahora);
        QVERIFY(r);
        QCOMPARE(numeros(*r), esperado);
        // Only the tokens up to the last token number are read.
        QCOMPARE(CargarArchivoACT(s.ruta, 2, Monitor::Ninguno, 0, ahora)->size(), 2);
    }

    void ultimosEnSalir()
    {
        Compartida s;
        s.historial({salida("08:00  (12/12/2026)", "11:00  (12/12/2026)", "0001", 2),
                     salida("08:00  (13/12/2026)", "11:00  (13/12/2026)", "0002", 3),
                     salida("08:00  (12/12/2026)", "11:30  (12/12/2026)", "0003", 4),
                     salida("08:00  (13/12/2026)", "11:40  (13/12/2026)", "0004", 5),
                     salida("08:00  (13/12/2026)", "11:45  (13/12/2026)", "0005", 6),
                     salida("08:00  (13/12/2026)", "11:50  (13/12/2026)", "0006", 7),
                     salida("08:00  (13/12/2026)", "11:44  (13/12/2026)", "0007", 8)});
        QCOMPARE(numeros(*CargarMonitorHST(s.ruta, 15, a(12, 0, 30))), (QList<qint32>{8, 6, 5}));
    }

    void historialPorBloques()
    {
        // Record numbers backwards across block edges, and a stop inside a block.
        Compartida s;
        QList<QByteArray> r;
        for (quint32 n = 2; n <= 1000; ++n)
            r.append(salida("08:00  (13/12/2026)", "09:00  (13/12/2026)", "0001", n));
        s.historial(r);
        QByteArray cola(188, 'x'); // a torn record at the end is not counted
        QFile f(s.hst());
        QVERIFY(f.open(QIODevice::Append));
        f.write(cola.left(100));
        f.close();
        LectorHistorial h(s.hst(), 1);
        QCOMPARE(h.cuenta(), 1000);
        QList<qint64> vistos;
        bool alineados = true;
        QVERIFY(h.recorrer([&](qint64 n, const char* p) {
            alineados &= RegistroACT::decodificar(QByteArrayView(p, 188)).Registro == n;
            vistos.append(n);
            return n > 300;
        }));
        QVERIFY(alineados);
        QCOMPARE(vistos.size(), 701);
        QCOMPARE(vistos.first(), 1000);
        QCOMPARE(vistos.last(), 300);
        QCOMPARE(CargarMonitorHST(s.ruta, 0, a(9, 0))->size(), 999);
    }

    void minutos_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<qint64>("n");
        QTest::newRow("confirmed") << QStringLiteral("30 Min. ATRAS") << qint64(30);
        QTest::newRow("item") << QStringLiteral("90 Minutos") << qint64(90);
        QTest::newRow("idle") << QStringLiteral("           P01 MONITOR") << qint64(0);
        QTest::newRow("fraction rounds") << QStringLiteral("45.6") << qint64(46);
    }

    void minutos()
    {
        QFETCH(QString, texto);
        QFETCH(qint64, n);
        QCOMPARE(MinutosMonitor(texto), n);
    }

    void paginas_data()
    {
        QTest::addColumn<int>("num");
        QTest::addColumn<int>("inicio");
        QTest::addColumn<QString>("texto");
        QTest::newRow("empty") << 0 << 1 << QStringLiteral("0 ( 1/1 )  ");
        QTest::newRow("50") << 50 << 1 << QStringLiteral("50 ( 1/1 )  ");
        QTest::newRow("51 on page 2") << 51 << 51 << QStringLiteral("51 ( 2/2 )  ");
    }

    void paginas()
    {
        QFETCH(int, num);
        QFETCH(int, inicio);
        QFETCH(QString, texto);
        QCOMPARE(TextoPagina(num, inicio), texto);
    }

    void contarCategoria()
    {
        QList<RegistroACT> l(3);
        l[0].Categoria = QStringLiteral("Motocicleta   ");
        l[1].Categoria = QStringLiteral("MOTOCICLETA");
        l[2].Categoria = QStringLiteral("AUTOMOVIL");
        QCOMPARE(ContarCategoria(l, QStringLiteral(" motocicleta ")), 2);
        QCOMPARE(ContarCategoria({}, QStringLiteral("AUTOMOVIL")), 0);
    }

    void borrarReportes()
    {
        CarpetaPrueba p;
        QVERIFY(QDir(p.ruta()).mkdir(QStringLiteral("Recursos")));
        for (const char* n : {"Recursos/Quiveral.HTML", "Recursos/Quiveral.RGT"}) {
            QVERIFY(EscribirArchivo(p.en(QLatin1String(n)), "x"));
            QFile::setPermissions(p.en(QLatin1String(n)), QFile::ReadOwner);
        }
        BorrarReportes(p.ruta());
        QVERIFY(!QFile::exists(p.en("Recursos/Quiveral.HTML")));
        QVERIFY(!QFile::exists(p.en("Recursos/Quiveral.RGT")));
        BorrarReportes(p.ruta()); // nothing there: nothing happens
    }
};

QTEST_GUILESS_MAIN(TstListas)
#include "tst_listas.moc"
