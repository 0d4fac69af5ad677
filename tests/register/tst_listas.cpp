#include "almacen.h"
#include "guion.h"
#include "listas.h"
#include "sanitizador.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTest>
#include <QtEndian>
#include <algorithm>
#include <chrono>
#include <ctime>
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

// The record numbers of the entries, read from their bytes.
QList<qint32> numeros(const ListaRegistros& l)
{
    QList<qint32> r;
    for (qint32 n = 1; n <= l.cuenta(); ++n)
        r.append(qFromLittleEndian<qint32>(l.bytes(n).data() + RegistroACT::kPosPS + 2));
    return r;
}

// The scans into a fresh list; nothing when they find their file missing.
std::optional<ListaRegistros> buscar(const QString& ruta, qint32 ultimaFicha, const Criterios& c)
{
    ListaRegistros l;
    return CargarArchivoHST(ruta, ultimaFicha, c, l) ? std::optional(l) : std::nullopt;
}
std::optional<ListaRegistros> fichas(const QString& ruta, qint32 ultimaFicha, Monitor m, qint64 minutos,
                                     const QDateTime& ahora)
{
    ListaRegistros l;
    return CargarArchivoACT(ruta, ultimaFicha, m, minutos, ahora, l) ? std::optional(l) : std::nullopt;
}
std::optional<ListaRegistros> salidas(const QString& ruta, qint64 minutos, const QDateTime& ahora)
{
    ListaRegistros l;
    return CargarMonitorHST(ruta, minutos, ahora, l) ? std::optional(l) : std::nullopt;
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

// The history of the monitor tests around a run of unreadable records:
// record 1 the placeholder, 2 an exit of yesterday, 3 one of today at
// 09:00, then `largo` records of `relleno` (empty: a hole, never written),
// then the exits of today `arriba`. False when the file system does not
// take it (the hole left unwritten).
bool historialConTramo(const QString& ruta, const QByteArray& relleno, qint64 largo,
                       const QList<QByteArray>& arriba)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray b = libre() + salida("08:00  (12/12/2026)", "09:00  (12/12/2026)", "0001", 2) +
                   salida("08:00  (13/12/2026)", "09:00  (13/12/2026)", "0002", 3);
    if (f.write(b) != b.size())
        return false;
    if (relleno.isEmpty()) {
        if (!f.resize((3 + largo) * RegistroACT::kLongitud) || !f.seek(f.size()))
            return false;
    } else {
        for (qint64 i = 0; i < largo; i += 1000) {
            const QByteArray tanda = relleno.repeated(qsizetype(std::min<qint64>(1000, largo - i)));
            if (f.write(tanda) != tanda.size())
                return false;
        }
    }
    for (const QByteArray& r : arriba)
        if (f.write(r) != r.size())
            return false;
    return true;
}

// Waits until the clock's coarse tick, which a file system stamps a write
// with, has passed the history's last change: a scan then takes the file
// as settled (any later write would move its change time) and remembers
// the runs it reads.
void asentar(const QString& ruta)
{
    struct stat st {};
    QVERIFY(::stat(QFile::encodeName(ruta).constData(), &st) == 0);
    for (struct timespec t{};; QTest::qSleep(1)) {
        QVERIFY(::clock_gettime(CLOCK_REALTIME_COARSE, &t) == 0);
        if (t.tv_sec > st.st_ctim.tv_sec || (t.tv_sec == st.st_ctim.tv_sec && t.tv_nsec > st.st_ctim.tv_nsec))
            return;
    }
}

// "ULTIMOS EN SALIR" with N = 0 at 12:00 by `m`, in steps of one block at
// most; the records each step read go to `porPaso`.
QList<qint32> pasoAPaso(MonitorSalidas& m, const QString& ruta, QList<qint64>* porPaso = nullptr)
{
    if (!m.empezar(ruta, 0, a(12, 0)))
        return {-1};
    for (qint64 antes = m.leidos();; antes = m.leidos()) {
        const bool fin = m.avanzar(std::chrono::nanoseconds(0));
        if (porPaso)
            porPaso->append(m.leidos() - antes);
        if (fin)
            break;
    }
    return numeros(m.tomar());
}

// The scan run to its end at once.
ListaRegistros terminar(RecorridoHistorial& r)
{
    while (!r.avanzar(std::chrono::nanoseconds::max())) {
    }
    return r.tomar();
}

// The peak virtual size of this process in KiB, room reserved included.
qint64 picoVirtual()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& linea : f.readAll().split('\n'))
        if (linea.startsWith("VmPeak:"))
            return linea.mid(7).trimmed().split(' ').first().toLongLong();
    return -1;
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
        const auto r = buscar(fijo.ruta, 20, c);
        QVERIFY(r);
        QCOMPARE(numeros(*r), esperado);
        if (r->cuenta() > 0 && esperado.first() == 12)
            QCOMPARE(r->registro(1)->Campo1, QStringLiteral("ABC123              "));
    }

    void fechaEscrita_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QDate>("fecha"); // null: nothing
        const QDate f(2026, 12, 13), m(2026, 3, 1);
        QTest::newRow("dd/MM/yyyy") << QStringLiteral("13/12/2026") << f;
        QTest::newRow("two-digit year is 20yy") << QStringLiteral("13/12/26") << f;
        QTest::newRow("year 00") << QStringLiteral("1/1/00") << QDate(2000, 1, 1);
        QTest::newRow("d-M-yyyy") << QStringLiteral("1-3-2026") << m;
        QTest::newRow("dd.MM.yyyy") << QStringLiteral("01.03.2026") << m;
        QTest::newRow("d.M.yy") << QStringLiteral("1.3.26") << m;
        QTest::newRow("blanks around") << QStringLiteral("  13/12/2026 ") << f;
        QTest::newRow("29 February of a leap year") << QStringLiteral("29/2/2028") << QDate(2028, 2, 29);
        QTest::newRow("29 February of another year") << QStringLiteral("29/02/2027") << QDate();
        QTest::newRow("day 32") << QStringLiteral("32/01/2026") << QDate();
        QTest::newRow("month 13") << QStringLiteral("13/13/2026") << QDate();
        QTest::newRow("day 0") << QStringLiteral("0/12/2026") << QDate();
        QTest::newRow("year 0000") << QStringLiteral("1/1/0000") << QDate();
        QTest::newRow("three-digit year") << QStringLiteral("13/12/202") << QDate();
        QTest::newRow("one-digit year") << QStringLiteral("13/12/6") << QDate();
        QTest::newRow("three-digit day") << QStringLiteral("013/12/2026") << QDate();
        QTest::newRow("two separators mixed") << QStringLiteral("13/12-2026") << QDate();
        QTest::newRow("other separator") << QStringLiteral("13:12:2026") << QDate();
        QTest::newRow("day and month only") << QStringLiteral("13/12") << QDate();
        QTest::newRow("four parts") << QStringLiteral("13/12/20/26") << QDate();
        QTest::newRow("blank inside") << QStringLiteral("13/ 12/2026") << QDate();
        QTest::newRow("sign") << QStringLiteral("+1/12/2026") << QDate();
        QTest::newRow("letters") << QStringLiteral("dd/mm/aaaa") << QDate();
        QTest::newRow("other digits") << QStringLiteral("١/12/2026") << QDate();
        QTest::newRow("empty") << QString() << QDate();
    }

    void fechaEscrita()
    {
        QFETCH(QString, texto);
        QFETCH(QDate, fecha);
        QCOMPARE(LeerFechaEscrita(texto).value_or(QDate()), fecha);
    }

    void horaEscrita_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QTime>("hora"); // null: nothing
        QTest::newRow("hh:mm") << QStringLiteral("09:05") << QTime(9, 5);
        QTest::newRow("h:m") << QStringLiteral("9:5") << QTime(9, 5);
        QTest::newRow("h:mm") << QStringLiteral("9:05") << QTime(9, 5);
        QTest::newRow("hh:m") << QStringLiteral("23:9") << QTime(23, 9);
        QTest::newRow("midnight") << QStringLiteral("0:0") << QTime(0, 0);
        QTest::newRow("last minute") << QStringLiteral(" 23:59 ") << QTime(23, 59);
        QTest::newRow("hour 24") << QStringLiteral("24:00") << QTime();
        QTest::newRow("minute 60") << QStringLiteral("12:60") << QTime();
        QTest::newRow("three-digit minutes") << QStringLiteral("9:055") << QTime();
        QTest::newRow("no minutes") << QStringLiteral("9:") << QTime();
        QTest::newRow("no hours") << QStringLiteral(":05") << QTime();
        QTest::newRow("hour only") << QStringLiteral("9") << QTime();
        QTest::newRow("seconds") << QStringLiteral("9:05:00") << QTime();
        QTest::newRow("point") << QStringLiteral("9.05") << QTime();
        QTest::newRow("letters") << QStringLiteral("--:--") << QTime();
        QTest::newRow("empty") << QString() << QTime();
    }

    void horaEscrita()
    {
        QFETCH(QString, texto);
        QFETCH(QTime, hora);
        QCOMPARE(LeerHoraEscrita(texto).value_or(QTime()), hora);
    }

    void busquedaConFechasEscritas_data()
    {
        // Every form finds what "09:00" to "10:00" on "13/12/2026" finds:
        // records 4 and 3; the earliest date 12/12 adds record 2.
        QTest::addColumn<QString>("horaInicial");
        QTest::addColumn<QString>("fechaInicial");
        QTest::addColumn<QString>("horaFinal");
        QTest::addColumn<QString>("fechaFinal");
        QTest::addColumn<QList<qint32>>("esperado");
        const QList<qint32> hoy{4, 3};
        QTest::newRow("four-digit years") << QStringLiteral("09:00") << QStringLiteral("13/12/2026")
                                          << QStringLiteral("10:00") << QStringLiteral("13/12/2026") << hoy;
        QTest::newRow("two-digit years") << QStringLiteral("09:00") << QStringLiteral("13/12/26")
                                         << QStringLiteral("10:00") << QStringLiteral("13/12/26") << hoy;
        QTest::newRow("dashes") << QStringLiteral("09:00") << QStringLiteral("13-12-2026")
                                << QStringLiteral("10:00") << QStringLiteral("13-12-26") << hoy;
        QTest::newRow("points") << QStringLiteral("09:00") << QStringLiteral("13.12.2026")
                                << QStringLiteral("10:00") << QStringLiteral("13.12.26") << hoy;
        QTest::newRow("one-digit times") << QStringLiteral("9:0") << QStringLiteral("13/12/2026")
                                         << QStringLiteral("10:0") << QStringLiteral("13/12/2026") << hoy;
        QTest::newRow("one-digit day and month")
            << QStringLiteral("00:00") << QStringLiteral("1.1.26") << QStringLiteral("23:59")
            << QStringLiteral("13/12/26") << QList<qint32>{4, 3, 2};
        QTest::newRow("garbage latest date: nothing")
            << QStringLiteral("09:00") << QStringLiteral("13/12/26") << QStringLiteral("10:00")
            << QStringLiteral("13/12/2x") << QList<qint32>{};
        QTest::newRow("garbage latest time: 00:00 only")
            << QStringLiteral("09:00") << QStringLiteral("13/12/26") << QStringLiteral("9h")
            << QStringLiteral("13/12/26") << QList<qint32>{};
    }

    void busquedaConFechasEscritas()
    {
        QFETCH(QString, horaInicial);
        QFETCH(QString, fechaInicial);
        QFETCH(QString, horaFinal);
        QFETCH(QString, fechaFinal);
        QFETCH(QList<qint32>, esperado);
        Criterios c;
        c.horaInicial = horaInicial;
        c.fechaInicial = fechaInicial;
        c.horaFinal = horaFinal;
        c.fechaFinal = fechaFinal;
        QCOMPARE(numeros(*buscar(fijo.ruta, 20, c)), esperado);
    }

    void busquedaSeDetieneEnElDiaAnterior()
    {
        // A newer exit of yesterday (clock set back) ends the scan at once.
        Compartida s;
        s.fichas({});
        s.historial({salida("08:00  (13/12/2026)", "09:00  (13/12/2026)", "0007", 2),
                     salida("08:00  (12/12/2026)", "09:00  (12/12/2026)", "0008", 3)});
        QCOMPARE(numeros(*buscar(s.ruta, 20, porDefecto())), QList<qint32>{});

        // An unreadable exit date is skipped and the scan goes on.
        s.historial({salida("08:00  (13/12/2026)", "09:00  (13/12/2026)", "0007", 2),
                     salida("08:00  (13/12/2026)", "09:00  (3x/12/2026)", "0008", 3)});
        QCOMPARE(numeros(*buscar(s.ruta, 20, porDefecto())), QList<qint32>{2});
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
        QCOMPARE(numeros(*buscar(s.ruta, 20, c)), QList<qint32>{2});
        c.campos[0] = QStringLiteral("pena");
        QCOMPARE(numeros(*buscar(s.ruta, 20, c)), QList<qint32>{});
    }

    void archivosAusentes()
    {
        Compartida s;
        // A file missing: the list keeps what it held.
        ListaRegistros l;
        l.agregar(RegistroACT());
        QVERIFY(!CargarArchivoHST(s.ruta, 20, porDefecto(), l));
        QVERIFY(!CargarArchivoACT(s.ruta, 20, Monitor::Ninguno, 0, a(10, 0), l));
        QVERIFY(!CargarMonitorHST(s.ruta, 0, a(10, 0), l));
        QCOMPARE(l.cuenta(), 1);
        // History missing: only the tokens inside.
        s.fichas({{3, adentro("08:00  (13/12/2026)", "0003", 3)}});
        Criterios c = porDefecto();
        c.incluirActivas = true;
        QCOMPARE(numeros(*buscar(s.ruta, 20, c)), QList<qint32>{3});
    }

    void ningunArchivoBloquea()
    {
        // A FIFO or a folder in the history's place reads as nothing.
        Compartida s;
        s.fichas({});
        QCOMPARE(::mkfifo(QFile::encodeName(s.hst()).constData(), 0600), 0);
        QCOMPARE(salidas(s.ruta, 0, a(10, 0)).value_or(ListaRegistros()).cuenta(), 0);
        QCOMPARE(buscar(s.ruta, 20, porDefecto())->cuenta(), 0);
        QFile::remove(s.hst());
        QVERIFY(QDir().mkdir(s.hst()));
        QCOMPARE(buscar(s.ruta, 20, porDefecto())->cuenta(), 0);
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
        const auto r = fichas(s.ruta, 20, Monitor(monitor), minutos, ahora);
        QVERIFY(r);
        QCOMPARE(numeros(*r), esperado);
        // Only the tokens up to the last token number are read.
        QCOMPARE(fichas(s.ruta, 2, Monitor::Ninguno, 0, ahora)->cuenta(), 2);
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
        QCOMPARE(numeros(*salidas(s.ruta, 15, a(12, 0, 30))), (QList<qint32>{8, 6, 5}));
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
        QCOMPARE(salidas(s.ruta, 0, a(9, 0))->cuenta(), 999);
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

    void rellenoConCeros_data()
    {
        // The same record with its texts padded by blanks or by zero bytes
        // (a foreign or damaged file): the list shows a zero byte as a
        // blank, and the search and the counter take it as one too.
        QTest::addColumn<QByteArray>("campo1");
        QTest::addColumn<QByteArray>("categoria");
        QTest::addColumn<bool>("igual"); // the record is the one looked for
        const auto t = [](const char* s, int n) {
            return QByteArray(s, n);
        };
        QTest::newRow("blanks") << t("JUAN PEREZ          ", 20) << t("MOTOCICLETA         ", 20) << true;
        QTest::newRow("zeros after") << t("JUAN PEREZ\0\0\0\0\0\0\0\0\0\0", 20)
                                     << t("MOTOCICLETA\0\0\0\0\0\0\0\0\0", 20) << true;
        QTest::newRow("zeros before and after")
            << t("\0\0JUAN PEREZ\0\0\0\0\0\0\0\0", 20) << t("\0MOTOCICLETA\0\0\0\0\0\0\0\0", 20) << true;
        QTest::newRow("zero between the words, blanks and zeros mixed")
            << t("JUAN\0PEREZ \0 \0 \0 \0 ", 20) << t(" \0 MOTOCICLETA \0 \0 \0", 20) << true;
        QTest::newRow("longer texts, zeros after")
            << t("JUAN PEREZS\0\0\0\0\0\0\0\0\0", 20) << t("MOTOCICLETAS\0\0\0\0\0\0\0\0", 20) << false;
    }

    void rellenoConCeros()
    {
        QFETCH(QByteArray, campo1);
        QFETCH(QByteArray, categoria);
        QFETCH(bool, igual);
        Compartida s;
        s.fichas({});
        QByteArray r = salida("08:00  (13/12/2026)", "09:00  (13/12/2026)", "0007", 2);
        r.replace(RegistroACT::kPosCampo1, 20, campo1);
        r.replace(RegistroACT::kPosCategoria, 20, categoria);
        s.historial({r});
        const QList<qint32> hallado = igual ? QList<qint32>{2} : QList<qint32>{};

        const auto todos = buscar(s.ruta, 20, porDefecto());
        QCOMPARE(numeros(*todos), QList<qint32>{2});
        const RegistroACT mostrado = *todos->registro(1);
        QCOMPARE(SinBlancos(mostrado.Categoria) == QStringLiteral("MOTOCICLETA"), igual);
        QCOMPARE(ContarCategoria(*todos, QStringLiteral("motocicleta")), igual ? 1 : 0);

        Criterios c = porDefecto();
        c.categoria = QStringLiteral("Motocicleta");
        QCOMPARE(numeros(*buscar(s.ruta, 20, c)), hallado);
        c = porDefecto();
        c.campos[0] = QStringLiteral("juan perez");
        QCOMPARE(numeros(*buscar(s.ruta, 20, c)), QList<qint32>{2});
        c.campos[0] = QStringLiteral("N P");
        QCOMPARE(numeros(*buscar(s.ruta, 20, c)), QList<qint32>{2});
    }

    void historialEnorme()
    {
        // A history that claims 40 GB and holds next to nothing (sparse, or
        // damaged): the monitor and the search read its recent end and take
        // no room for records they never read.
        Compartida s;
        s.fichas({});
        const qint64 cuenta = (qint64(40) << 30) / RegistroACT::kLongitud;
        {
            QFile f(s.hst());
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (!f.resize(cuenta * RegistroACT::kLongitud) || f.size() != cuenta * RegistroACT::kLongitud)
                QSKIP("this file system does not take a sparse file of 40 GB");
            QVERIFY(f.seek((cuenta - 3) * RegistroACT::kLongitud));
            QVERIFY(f.write(salida("08:00  (12/12/2026)", "09:00  (12/12/2026)", "0001", 1) +
                            salida("08:00  (13/12/2026)", "09:00  (13/12/2026)", "0002", 2) +
                            salida("08:00  (13/12/2026)", "10:00  (13/12/2026)", "0003", 3)) ==
                    3 * RegistroACT::kLongitud);
        }
        const qint64 antes = picoVirtual();
        QVERIFY(antes > 0);
        QCOMPARE(numeros(*salidas(s.ruta, 0, a(12, 0))), (QList<qint32>{3, 2}));
        QCOMPARE(numeros(*buscar(s.ruta, 20, porDefecto())), (QList<qint32>{3, 2}));
        // Every record reserved would be 40 GB more.
        QVERIFY2(picoVirtual() - antes < 64 * 1024,
                 qPrintable(QStringLiteral("peak virtual size grew by %1 KiB").arg(picoVirtual() - antes)));
        QFile::remove(s.hst());
    }

    void tramosIlegibles_data()
    {
        // Runs of records whose exit stamp cannot be read, between today's
        // exits: the scan steps over them, reads a hole never, and reads a
        // written run once.
        QTest::addColumn<QByteArray>("relleno"); // one record of the run; empty: a hole
        QTest::addColumn<qint64>("largo");
        QTest::addColumn<bool>("arriba"); // two exits of today after the run
        QTest::newRow("zero bytes") << libre() << qint64(20000) << true;
        QTest::newRow("garbage") << QByteArray(188, '\xFF') << qint64(20000) << true;
        QTest::newRow("a hole") << QByteArray() << qint64(20000) << true;
        QTest::newRow("a hole of 40 GB at the end")
            << QByteArray() << (qint64(40) << 30) / RegistroACT::kLongitud << false;
    }

    void tramosIlegibles()
    {
        QFETCH(QByteArray, relleno);
        QFETCH(qint64, largo);
        QFETCH(bool, arriba);
        Compartida s;
        const qint32 r1 = qint32(4 + largo), r2 = r1 + 1;
        QList<QByteArray> nuevas;
        if (arriba)
            nuevas = {salida("08:00  (13/12/2026)", "10:00  (13/12/2026)", "0003", quint32(r1)),
                      salida("08:00  (13/12/2026)", "10:05  (13/12/2026)", "0004", quint32(r2))};
        if (!historialConTramo(s.hst(), relleno, largo, nuevas))
            QSKIP("this file system does not take the file");
        asentar(s.hst());
        const QList<qint32> esperado = arriba ? QList<qint32>{r2, r1, 3} : QList<qint32>{3};

        MonitorSalidas m;
        QList<qint64> porPaso;
        QCOMPARE(pasoAPaso(m, s.ruta, &porPaso), esperado);
        // No step reads more than a block and the ends of a run it passes.
        QVERIFY2(*std::max_element(porPaso.begin(), porPaso.end()) <= 2048 + 2,
                 qPrintable(QString::number(*std::max_element(porPaso.begin(), porPaso.end()))));
        if (relleno.isEmpty())
            QVERIFY2(m.leidos() < 3 * 2048, qPrintable(QString::number(m.leidos())));
        else
            QVERIFY(m.leidos() >= largo);
        // Later scans pass the run without reading it.
        const qint64 antes = m.leidos();
        QCOMPARE(pasoAPaso(m, s.ruta), esperado);
        QVERIFY2(m.leidos() - antes < 50, qPrintable(QString::number(m.leidos() - antes)));
        QCOMPARE(numeros(*salidas(s.ruta, 0, a(12, 0))), esperado);
    }

    void busquedaPorPasos_data()
    {
        // A long stretch of unreadable records between today's exits.
        QTest::addColumn<QByteArray>("relleno"); // one record of it; empty: a hole
        QTest::addColumn<qint64>("largo");
        QTest::newRow("a hole of 40 GB") << QByteArray() << (qint64(40) << 30) / RegistroACT::kLongitud;
        QTest::newRow("20,000 records of zero bytes") << libre() << qint64(20000);
    }
    void busquedaPorPasos()
    {
        // The search read in steps: no step reads more than a block (a hole
        // is passed unread), and it finds what it finds in the same records
        // without the stretch.
        QFETCH(QByteArray, relleno);
        QFETCH(qint64, largo);
        Compartida s;
        s.fichas({{3, adentro("08:00  (13/12/2026)", "0003", 3)}});
        const QList<QByteArray> arriba = {salida("08:00  (13/12/2026)", "10:00  (13/12/2026)", "0003", 90),
                                          salida("08:00  (13/12/2026)", "10:05  (13/12/2026)", "0004", 91)};
        if (!historialConTramo(s.hst(), relleno, largo, arriba))
            QSKIP("this file system does not take the file");
        Criterios c = porDefecto();
        c.incluirActivas = true;
        BusquedaRegistros b;
        QVERIFY(b.empezar(s.ruta, 20, c));
        QList<qint64> porPaso;
        for (bool fin = false; !fin;) {
            const qint64 antes = b.leidos();
            fin = b.avanzar(std::chrono::nanoseconds(0));
            porPaso.append(b.leidos() - antes);
        }
        const QList<qint32> hallados = numeros(b.tomar());
        QCOMPARE(hallados, (QList<qint32>{3, 91, 90, 3}));
        QVERIFY2(*std::max_element(porPaso.begin(), porPaso.end()) <= 2048,
                 qPrintable(QString::number(*std::max_element(porPaso.begin(), porPaso.end()))));
        QVERIFY(relleno.isEmpty() ? b.leidos() < 3 * 2048 : porPaso.size() > 10);
        QVERIFY(historialConTramo(s.hst(), relleno, 0, arriba));
        QCOMPARE(numeros(*buscar(s.ruta, 20, c)), hallados);
    }

    void tramoInterrumpido()
    {
        // A scan started again before the last one ended (the next refresh)
        // does not read again the part of the run the last one read.
        Compartida s;
        const qint64 largo = 50000;
        QVERIFY(historialConTramo(s.hst(), libre(), largo,
                                  {salida("08:00  (13/12/2026)", "10:00  (13/12/2026)", "0003", 50004)}));
        asentar(s.hst());
        MonitorSalidas m;
        QVERIFY(m.empezar(s.ruta, 0, a(12, 0)));
        for (int i = 0; i < 10; ++i)
            QVERIFY(!m.avanzar(std::chrono::nanoseconds(0)));
        QCOMPARE(pasoAPaso(m, s.ruta), (QList<qint32>{50004, 3}));
        QVERIFY2(m.leidos() < largo + 2048, qPrintable(QString::number(m.leidos())));
    }

    void tramoRecordadoSeComprueba_data()
    {
        // What lies where a run was found is read again when the run may
        // have changed: the file replaced, its ends written over, or the
        // file cut back into it.
        QTest::addColumn<int>("cambio");
        QTest::newRow("another file in its place") << 0;
        QTest::newRow("its ends written over") << 1;
        QTest::newRow("the file cut back into it") << 2;
    }

    void tramoRecordadoSeComprueba()
    {
        QFETCH(int, cambio);
        Compartida s;
        const auto hoy = [](const char* sale, quint32 n) {
            return salida("08:00  (13/12/2026)", sale, "0005", n);
        };
        QVERIFY(historialConTramo(s.hst(), libre(), 5000, {hoy("10:00  (13/12/2026)", 5004)}));
        asentar(s.hst());
        MonitorSalidas m;
        QCOMPARE(pasoAPaso(m, s.ruta), (QList<qint32>{5004, 3}));

        QList<qint32> esperado;
        if (cambio == 0) {
            // The run's middle is an exit now, its ends still zeros.
            QByteArray b = LeerArchivo(s.hst());
            b.replace(2499 * 188, 188, hoy("09:30  (13/12/2026)", 2500));
            QSaveFile nuevo(s.hst());
            QVERIFY(nuevo.open(QIODevice::WriteOnly));
            nuevo.write(b);
            QVERIFY(nuevo.commit());
            esperado = {5004, 2500, 3};
        } else if (cambio == 1) {
            QFile f(s.hst());
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(3 * 188) && f.write(hoy("09:10  (13/12/2026)", 4)) == 188);
            QVERIFY(f.seek(5002 * 188) && f.write(hoy("09:50  (13/12/2026)", 5003)) == 188);
            f.close();
            esperado = {5004, 5003, 4, 3};
        } else {
            // Cut to 4000 records, an exit at 3500, the run's old ends still zeros.
            QFile f(s.hst());
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.resize(4000 * 188));
            QVERIFY(f.seek(3499 * 188) && f.write(hoy("09:30  (13/12/2026)", 3500)) == 188);
            f.close();
            esperado = {3500, 3};
        }
        QCOMPARE(pasoAPaso(m, s.ruta), esperado);
    }

    // A history rewritten in place between the monitor's scans (and once in
    // a while during one), with a fixed seed: records of its runs made
    // exits of today, exits made zero bytes or garbage, new runs written
    // over old ones. Every scan lists exactly what a scan that remembers
    // nothing lists: no readable record is ever skipped.
    void reescritaEnSuSitio()
    {
        Compartida s;
        constexpr qint64 kRegistros = 16000, kRegion = 13800; // runs only in 3..kRegion
        const auto hoy = [](quint32 n) {
            return salida("08:00  (13/12/2026)", "09:00  (13/12/2026)", "0005", n);
        };
        const auto basura = [](int tipo) {
            return tipo == 0 ? libre() : QByteArray(188, '\xFF');
        };
        quint32 siguiente = 1000000; // the number of the next exit written
        {
            QByteArray b = libre() + salida("08:00  (12/12/2026)", "09:00  (12/12/2026)", "0001", 2);
            for (qint64 i = 3; i <= kRegistros; ++i)
                b += (i >= 4000 && i < 6500) || (i >= 9000 && i < 12000) ? basura(int(i % 2))
                                                                         : hoy(quint32(i));
            QVERIFY(EscribirArchivo(s.hst(), b));
        }
        QFile f(s.hst());
        QVERIFY(f.open(QIODevice::ReadWrite));
        const auto escribir = [&](qint64 n, const QByteArray& r) {
            QVERIFY(f.seek((n - 1) * 188) && f.write(r) == r.size() && f.flush());
        };
        QRandomGenerator azar(20261213);
        // Records in place: one exit, one damaged, or a run of either.
        const auto reescribir = [&](qint64 desde, qint64 hasta) {
            const int que = int(azar.bounded(4));
            const qint64 n = desde + qint64(azar.bounded(quint32(hasta - desde)));
            const qint64 largo = que >= 2 ? 1024 + qint64(azar.bounded(1500u)) : 1;
            QByteArray b;
            for (qint64 i = n; i < std::min(n + largo, hasta); ++i)
                b += que % 2 == 0 ? hoy(siguiente++) : basura(int(i % 2));
            escribir(n, b);
        };
        int conTramos = 0;
        MonitorSalidas m; // one monitor, as the window keeps it
        constexpr int kRondas = Repeticiones(200);
        for (int ronda = 0; ronda < kRondas; ++ronda) {
            QList<qint32> visto;
            if (azar.bounded(4) == 0) {
                // Written while a scan reads, below the block it read first,
                // maybe in a run remembered from the scans before.
                asentar(s.hst());
                pasoAPaso(m, s.ruta);
                QVERIFY(m.empezar(s.ruta, 0, a(12, 0)));
                QVERIFY(!m.avanzar(std::chrono::nanoseconds(0)));
                reescribir(3, kRegion);
                visto = numeros(terminar(m));
            } else {
                for (int k = 1 + int(azar.bounded(3)); k > 0; --k)
                    reescribir(3, kRegion);
                if (azar.bounded(3) != 0)
                    asentar(s.hst());
                if (azar.bounded(4) == 0) {
                    // A scan started again before the last one ended.
                    QVERIFY(m.empezar(s.ruta, 0, a(12, 0)));
                    for (int i = int(azar.bounded(8)); i > 0; --i)
                        m.avanzar(std::chrono::nanoseconds(0));
                }
                visto = pasoAPaso(m, s.ruta);
            }
            MonitorSalidas nuevo;
            QCOMPARE(visto, pasoAPaso(nuevo, s.ruta));
            // The scan after it, which may pass the runs this one remembered.
            const qint64 antes = m.leidos();
            const QList<qint32> otra = pasoAPaso(m, s.ruta);
            conTramos += m.leidos() - antes < nuevo.leidos() ? 1 : 0;
            QCOMPARE(otra, visto);
        }
        // Many rounds passed remembered runs.
        QVERIFY2(conTramos > kRondas / 4, qPrintable(QString::number(conTramos)));
    }

    // A link at the history's or the token file's name, to a file of
    // records outside the folder: the monitors, the search and the reports'
    // reader never read through it; it counts as a missing file.
    void enlaceEnElNombre()
    {
        Compartida s;
        CarpetaPrueba afuera;
        const QByteArray historial =
            libre() + salida("08:00  (13/12/2026)", "09:00  (13/12/2026)", "0001", 2);
        const QByteArray tokens = adentro("08:00  (13/12/2026)", "0003", 1) + QByteArray(188 * 19, '\0');
        QVERIFY(EscribirArchivo(afuera.en("HST"), historial) && EscribirArchivo(afuera.en("ACT"), tokens));
        QVERIFY(EscribirArchivo(s.act(), tokens));
        QVERIFY(QFile::link(afuera.en("HST"), s.hst()));
        Criterios c = porDefecto();
        c.incluirActivas = true;
        QCOMPARE(numeros(*buscar(s.ruta, 20, c)), QList<qint32>{1});
        QVERIFY(!salidas(s.ruta, 0, a(12, 0)));
        QVERIFY(!LectorHistorial(s.hst()).abierto());
        QVERIFY(!Legible(s.hst()));
        QVERIFY(LectorHistorial(afuera.en("HST")).abierto());

        QVERIFY(QFile::remove(s.act()) && QFile::link(afuera.en("ACT"), s.act()));
        QVERIFY(!buscar(s.ruta, 20, c));
        QVERIFY(!fichas(s.ruta, 20, Monitor::Ninguno, 0, a(12, 0)));
        QVERIFY(!LeerFichas(s.act(), 20));
    }

    void listaCrece()
    {
        // A long list is not moved while it grows, and holds room for no
        // more than a block past its entries.
        ListaRegistros l;
        l.agregar(salida("08:00  (13/12/2026)", "09:00  (13/12/2026)", "0001", 1));
        const char* primera = l.bytes(1).data();
        const QByteArray r = salida("08:00  (13/12/2026)", "09:00  (13/12/2026)", "0001", 2);
        qint64 mayorExceso = 0;
        for (int i = 0; i < 100000; ++i) {
            l.agregar(r);
            mayorExceso = std::max(mayorExceso, l.capacidad() - l.cuenta());
        }
        QCOMPARE(l.bytes(1).data(), primera);
        QVERIFY2(mayorExceso < ListaRegistros::kPorBloque, qPrintable(QString::number(mayorExceso)));
        QCOMPARE(l.cuenta(), 100001);
        QCOMPARE(l.registro(1)->Registro, 1);
        QCOMPARE(l.registro(2049)->Registro, 2);
        QCOMPARE(l.registro(100001)->Registro, 2);
        QVERIFY(!l.registro(100002));
        l.ajustar();
        QCOMPARE(l.capacidad(), l.cuenta());
        l.vaciar();
        QCOMPARE(l.capacidad(), 0);
    }

    void contarCategoria()
    {
        ListaRegistros l;
        for (const char* c : {"Motocicleta   ", "MOTOCICLETA", "AUTOMOVIL", "MOTOCICLETAS"}) {
            RegistroACT r;
            r.Categoria = QLatin1String(c);
            l.agregar(r);
        }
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
