/*
 * Checks the running-time log that RegistroUso keeps as one file of 1000 records of 46 bytes each.
 * Record 1 holds the current day's first start and running time. Each new event, or a day change,
 * goes in at record 2 and pushes older records down until the last one falls off. init removes the
 * file at ruta inside a test folder before every test. The tests then drive RegistrarHoraTrabajo
 * through the registrar helpers with fixed Madrid local times and read records back with registro
 * and leido. Other tests cover damaged, huge and unreadable logs, a failed rename, the
 * LineasHoraTrabajo report, the TmrHorario decisions and the names from NombreFuncion.
 */
#include "archivos.h"
#include "guion.h"
#include "registroext.h"
#include "registrouso.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <ctime>

namespace {

// Byte builders that the expected records are assembled from: le gives a number at the width
// passed as its second argument, and texto gives a text field. Both are taken as function pointers
// so the call sites read short.
constexpr auto le = &BytesNumero;

constexpr auto texto = &BytesCampoTexto;

// Cuts record n, counted from 1, out of the whole file: record 1 starts at byte 0 and record 3 at
// byte 92.
QByteArray registro(const QByteArray& todo, qint64 n)
{
    return todo.mid((n - 1) * 46, 46);
}

// A record that fails to decode comes back as a default RegistroEXT, so the comparisons that
// follow fail instead of reading an empty optional.
RegistroEXT leido(const QByteArray& todo, qint64 n)
{
    return RegistroEXT::decodificar(registro(todo, n)).value_or(RegistroEXT{});
}

// Local time on a fixed day of December 2026, so expected texts such as "13/12/2026  14:35" can be
// written out.
QDateTime dia(int d, int h, int m, int s = 0)
{
    return QDateTime(QDate(2026, 12, d), QTime(h, m, s));
}

} // namespace

class TstRegistroUso : public QObject {
    Q_OBJECT

    CarpetaPrueba carpeta;
    // Path of the log inside carpeta, set again before every test by init.
    QString ruta;

    // Gate "01" unless another is given; the test fails if RegistrarHoraTrabajo returns false.
    // minutos is the running time to add, 0 for a plain event.
    void registrar(const QString& funcion, const QDateTime& ahora, const QString& porteria = "01",
                   int minutos = 0)
    {
        QVERIFY(RegistroUso::RegistrarHoraTrabajo(ruta, porteria, funcion, ahora, minutos));
    }

    // Start-up as the window does it: a new run, code "0" then "25".
    void arrancar(const QDateTime& ahora)
    {
        // Code "0" with no minutes marks a start without adding time, as the second start in
        // minutosDeDosCopias shows.
        registrar("0", ahora);
        registrar("25", ahora);
    }

    // One running minute counted by the window.
    void minuto(const QDateTime& ahora) { registrar("0", ahora, "01", 1); }

    // The day's running time as record 1 holds it.
    QString tiempo() { return leido(LeerArchivo(ruta), 1).Descripcion.texto; }

private slots:
    void initTestCase()
    {
        // The clock-jump rows need a zone with daylight-saving changes.
        qputenv("TZ", "Europe/Madrid");
        // tzset makes the C runtime read the new TZ; without it, local-time conversions would keep
        // the previous zone.
        tzset();
        // Noon UTC in July reads as 14:00 only under this zone's summer time, so this fails if the
        // zone was not applied.
        QCOMPARE(QDateTime(QDate(2026, 7, 1), QTime(12, 0), Qt::UTC).toLocalTime().time(), QTime(14, 0));
    }

    void init()
    {
        ruta = carpeta.en("Quiveral.FDR");
        // Every test starts with no log, so the first call creates it; logDanado and logEnorme
        // plant their own file after this.
        QFile::remove(ruta);
    }

    void primerArranque()
    {
        arrancar(dia(13, 14, 35));
        QByteArray b = LeerArchivo(ruta);
        // A new log is created whole: 1000 records of 46 bytes.
        QCOMPARE(b.size(), 46000);
        // Record 2: the event, Valor 125.
        QCOMPARE(registro(b, 2), texto("13/12/2026  14:35") + texto("00:00") + le(0, 2) + le(1250000, 8) +
                                     le(0, 2) + le(0, 2) + QByteArray(2, '\0'));
        // Record 1: the day's running-time record, start plus running time in Hora/Cantidad.
        QCOMPARE(registro(b, 1), texto("13/12/2026  14:35") + texto("00:00") + le(0, 2) + le(100000, 8) +
                                     le(14, 2) + le(35, 2) + QByteArray(2, '\0'));
        // The rest are the empty records made at creation.
        QCOMPARE(registro(b, 3), texto("13/12/2026  14:35") + texto("00:00") + le(0, 2) + le(100000, 8) +
                                     le(0xFFFF, 2) + le(0xFFFF, 2) + QByteArray(2, '\0'));
        // The filler reaches the end of the file: record 1000 equals record 3.
        QCOMPARE(registro(b, 1000), registro(b, 3));
        QCOMPARE(tiempo(), QStringLiteral("00:00"));

        // A new event goes to record 2 and pushes the start event to record 3. Record 4 is still
        // filler, and its Hora of 0xFFFF reads back as -1.
        registrar("26", dia(13, 15, 0));
        b = LeerArchivo(ruta);
        QCOMPARE(b.size(), 46000);
        QCOMPARE(leido(b, 2).Valor, qint64(1260000));
        QCOMPARE(leido(b, 3).Valor, qint64(1250000));
        QCOMPARE(leido(b, 4).Hora, qint16(-1));
    }

    void tiempoDelDiaSigueEntreArranques()
    {
        arrancar(dia(13, 8, 15));
        minuto(dia(13, 8, 16));
        minuto(dia(13, 8, 17));
        // Code 26 ends this run; the day's two minutes must survive into the next start.
        registrar("26", dia(13, 8, 17));

        arrancar(dia(13, 10, 0));
        // The second start on the same day keeps the stored 00:02 instead of resetting it.
        QCOMPARE(tiempo(), QStringLiteral("00:02"));
        minuto(dia(13, 10, 1));
        const RegistroEXT r = leido(LeerArchivo(ruta), 1);
        QCOMPARE(r.Fecha.texto, QStringLiteral("13/12/2026  08:15")); // the day's first start stays
        QCOMPARE(r.Descripcion.texto, QStringLiteral("00:03"));
        // Hora and Cantidad hold the first start plus the running time: 08:15 + 00:03 = 08:18.
        QCOMPARE(r.Hora, qint16(8));
        QCOMPARE(r.Cantidad, qint16(18));
    }

    // Two copies of the program in one folder each add their minutes; a
    // day's running time stops at 23:59.
    void minutosDeDosCopias()
    {
        arrancar(dia(13, 8, 0));
        registrar("0", dia(13, 8, 0)); // the other copy's start: nothing added
        minuto(dia(13, 8, 1));
        // Two minutes with the same time both count, one from each copy, which gives 00:02.
        minuto(dia(13, 8, 1));
        QCOMPARE(tiempo(), QStringLiteral("00:02"));
        // Adding a whole day caps the time at 23:59. Hora and Cantidad become 08:00 + 23:59 =
        // 31:59, held as hour 7 and minute 59, so the hour wraps past 24.
        registrar("0", dia(13, 8, 2), "01", 24 * 60);
        QCOMPARE(tiempo(), QStringLiteral("23:59"));
        QCOMPARE(leido(LeerArchivo(ruta), 1).Hora, qint16(7));
        QCOMPARE(leido(LeerArchivo(ruta), 1).Cantidad, qint16(59));
    }

    void medianoche()
    {
        arrancar(dia(13, 23, 58));
        minuto(dia(13, 23, 59));
        // The minute at midnight opens a new day: record 1 restarts at 00:00 with no time, and the
        // old day's record moves down.
        minuto(dia(14, 0, 0));
        const QByteArray b = LeerArchivo(ruta);
        const RegistroEXT nuevo = leido(b, 1);
        QCOMPARE(nuevo.Fecha.texto, QStringLiteral("14/12/2026  00:00"));
        QCOMPARE(nuevo.Descripcion.texto, QStringLiteral("00:00"));
        QCOMPARE(nuevo.Hora, qint16(0));
        QCOMPARE(nuevo.Cantidad, qint16(0));
        // The old day with its time up to the minute before midnight, then its event.
        const RegistroEXT viejo = leido(b, 2);
        QCOMPARE(viejo.Fecha.texto, QStringLiteral("13/12/2026  23:58"));
        QCOMPARE(viejo.Descripcion.texto, QStringLiteral("00:01"));
        QCOMPARE(viejo.Hora, qint16(23));
        QCOMPARE(viejo.Cantidad, qint16(59));
        // The start event is now record 3, behind the old day's record.
        QCOMPARE(leido(b, 3).Valor, qint64(1250000));
    }

    void milRegistrosComoMucho()
    {
        arrancar(dia(13, 8, 0));
        // A thousand events with codes alternating 7 and 8 push every record below record 1 past
        // record 1000.
        for (int i = 0; i < 1000; ++i)
            registrar(QString::number(7 + i % 2), dia(13, 9, 0));
        const QByteArray b = LeerArchivo(ruta);
        QCOMPARE(b.size(), 46000);
        // Record 1 keeps its running-time Valor; only records 2 onward take events.
        QCOMPARE(leido(b, 1).Valor, qint64(100000));
        for (int n = 2; n <= 1000; ++n)
            QVERIFY(leido(b, n).Valor != 1250000); // the start event has fallen off
    }

    void logDanado_data()
    {
        QTest::addColumn<QByteArray>("antes");
        QTest::addColumn<int>("tamano");
        // Ten records and seven stray bytes, too short for the fixed size, so the log must be
        // rebuilt to 46000 bytes.
        QTest::newRow("corto") << QByteArray(10 * 46 + 7, '\0') << 46000;
        QTest::newRow("largo") << QByteArray(1002 * 46, '\0') << 46000; // cut to its 1000 records
        // Full size, but every byte is 0x33, so no record holds valid content.
        QTest::newRow("ajeno") << QByteArray(46000, '\x33') << 46000;
    }

    void logDanado()
    {
        QFETCH(QByteArray, antes);
        QFETCH(int, tamano);
        // Plants the damaged content before the first start so the start reads it as it was left.
        QVERIFY(EscribirArchivo(ruta, antes));
        arrancar(dia(13, 8, 0));
        const QByteArray b = LeerArchivo(ruta);
        QCOMPARE(b.size(), tamano);
        QCOMPARE(leido(b, 1).Fecha.texto, QStringLiteral("13/12/2026  08:00"));
        QCOMPARE(leido(b, 2).Valor, qint64(1250000));
        // Only for a row expecting more than 46000 bytes: the bytes past the 1000 records must
        // then match what was written before.
        if (tamano > 46000)
            QCOMPARE(b.mid(46000), antes.mid(46000));
    }

    // The running minute touches record 1 only: it goes through even when
    // no whole-file rewrite could (a rename that fails), and leaves the rest.
    void minutoSoloEnElPrimero()
    {
        arrancar(dia(13, 8, 0));
        const QByteArray antes = LeerArchivo(ruta);
        // Makes the next rename fail; QuitarFalla must follow so later writes work normally.
        Archivos::InyectarFalla({Archivos::Falla::Tipo::Renombre, 0, {}});
        minuto(dia(13, 8, 1));
        Archivos::QuitarFalla();
        const QByteArray b = LeerArchivo(ruta);
        // Every byte after record 1 is the same as before the minute.
        QCOMPARE(b.mid(46), antes.mid(46));
        QCOMPARE(leido(b, 1).Descripcion.texto, QStringLiteral("00:01"));
    }

    // A log far larger than its 1000 records (sparse): read no further than
    // them, and cut to them at the next write.
    void logEnorme()
    {
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 50 << 30 bytes, that is 50 GiB, made by resize without writing data.
        QVERIFY(f.resize(qint64(50) << 30));
        f.close();
        arrancar(dia(13, 8, 0));
        // The start rewrote the log down to its 1000 records.
        QCOMPARE(QFileInfo(ruta).size(), 46000);
        QCOMPARE(leido(LeerArchivo(ruta), 2).Valor, qint64(1250000));
    }

    void logIlegibleNoSeToca()
    {
        // A directory sits at the log path, so it cannot be read or written as a file.
        QVERIFY(QDir().mkpath(ruta));
        QVERIFY(!RegistroUso::RegistrarHoraTrabajo(ruta, "01", "25", dia(13, 8, 0)));
        // The failed call left the directory in place and empty, so rmdir can remove it.
        QVERIFY(QFileInfo(ruta).isDir());
        QVERIFY(QDir().rmdir(ruta));
    }

    void informe()
    {
        const QStringList cabeza = {"",
                                    " Quiveral                             HORARIO P01",
                                    " ------------------------------------------------",
                                    " FECHA       FUNCION          H.INI  H.FIN TIEMPO",
                                    " ------------------------------------------------",
                                    ""};
        const QStringList pie = {" ------------------------------------------------", "", "", ""};
        // With no log, the report is only the six header lines and the four footer lines.
        QCOMPARE(RegistroUso::LineasHoraTrabajo(ruta, "01"), cabeza + pie);

        arrancar(dia(13, 8, 15));
        // A day shows as its EN_EJECUCION line with the date, first start, last minute and running
        // time, then its events below it without a date.
        const QStringList nueva = cabeza +
                                  QStringList{" 13/12/2026  EN_EJECUCION     08:15  08:15  00:00",
                                              "             ABRIR_PROGRAMA   08:15"} +
                                  pie;
        QCOMPARE(RegistroUso::LineasHoraTrabajo(ruta, "01"), nueva);

        minuto(dia(13, 8, 16));
        registrar("24", dia(13, 9, 30));
        // The minute at 00:01 on the 14th opens a new day, listed before the 13th. Each day's
        // events follow, newest first.
        minuto(dia(14, 0, 1));
        registrar("13", dia(14, 0, 2));
        const QStringList l = RegistroUso::LineasHoraTrabajo(ruta, "01");
        // Skips the six header lines and the four footer lines.
        QCOMPARE(l.mid(6, l.size() - 10),
                 (QStringList{" 14/12/2026  EN_EJECUCION     00:01  00:01  00:00",
                              "             DESACT_PASSWORD  00:02",
                              " 13/12/2026  EN_EJECUCION     08:15  08:16  00:01",
                              "             CAMBIAR_HORA     09:30", "             ABRIR_PROGRAMA   08:15"}));
        // Lines with a time span are 49 characters; event lines are 35.
        for (const QString& s : l.mid(6, 5))
            QVERIFY(s.size() == 49 || s.size() == 35);

        // After the gate code changed, nothing of the old code is shown.
        QCOMPARE(RegistroUso::LineasHoraTrabajo(ruta, "02").size(), cabeza.size() + pie.size());
    }

    void informeDeOtrasPorterias_data()
    {
        QTest::addColumn<QString>("porteria");
        QTest::addColumn<qint64>("valor");
        // The start event's Valor for each gate; the report must still name it ABRIR_PROGRAMA.
        QTest::newRow("02") << "02" << 2250000LL;
        QTest::newRow("10") << "10" << 10250000LL;
        QTest::newRow("12") << "12" << 12250000LL;
    }

    void informeDeOtrasPorterias()
    {
        QFETCH(QString, porteria);
        QFETCH(qint64, valor);
        registrar("0", dia(13, 8, 15), porteria);
        registrar("25", dia(13, 8, 15), porteria);
        QCOMPARE(leido(LeerArchivo(ruta), 2).Valor, valor);
        const QStringList l = RegistroUso::LineasHoraTrabajo(ruta, porteria);
        // Six header lines, the day line, the event line and four footer lines make 12.
        QCOMPARE(l.size(), 12);
        QCOMPARE(l[7], QStringLiteral("             ABRIR_PROGRAMA   08:15"));
    }

    void horario_data()
    {
        QTest::addColumn<QDateTime>("revision");
        QTest::addColumn<QDateTime>("ahora");
        QTest::addColumn<QString>("estampa");
        QTest::addColumn<bool>("cambio");
        QTest::addColumn<bool>("renovar");
        QTest::addColumn<bool>("minuto");
        QTest::addColumn<bool>("cancelar");
        // Against a last check at 10:15:00: after 5 seconds nothing happens, and 11 seconds asks
        // for renewal. Jumping 21 seconds ahead or 40 seconds back counts as a clock change, and
        // reaching a new minute sets minutoNuevo.
        const QDateTime r = dia(13, 10, 15, 0);
        QTest::newRow("tranquilo") << r << r.addSecs(5) << "" << false << false << false << false;
        QTest::newRow("renovar") << r << r.addSecs(11) << "" << false << true << false << false;
        QTest::newRow("salto adelante") << r << r.addSecs(21) << "" << true << true << false << false;
        QTest::newRow("salto atras") << r << r.addSecs(-40) << "" << true << true << true << false;
        QTest::newRow("minuto nuevo") << r << r.addSecs(60) << "" << true << true << true << false;
        // A 10:15 exit stamp is cancelled at 10:18:00 but not at 10:17:59. Across midnight, a
        // 23:59 stamp is cancelled at 00:02 but not at 00:01, and the unreadable stamp is not
        // cancelled.
        QTest::newRow("salida 10:17")
            << r << dia(13, 10, 17, 59) << "10:15  (13/12/2026)" << true << true << true << false;
        QTest::newRow("salida 10:18")
            << r << dia(13, 10, 18, 0) << "10:15  (13/12/2026)" << true << true << true << true;
        QTest::newRow("salida de ayer")
            << r << dia(14, 0, 1, 0) << "23:59  (13/12/2026)" << true << true << true << false;
        QTest::newRow("salida de ayer tarde")
            << r << dia(14, 0, 2, 0) << "23:59  (13/12/2026)" << true << true << true << true;
        QTest::newRow("estampa ilegible") << r << dia(13, 11, 0, 0) << "??" << true << true << true << false;
        // Daylight-saving changes: ten seconds pass and the clock moves an hour.
        const auto hora = [](int mes, int dia, int h, int m, int s) {
            return QDateTime(QDate(2026, mes, dia), QTime(h, m, s), Qt::UTC).toLocalTime();
        };
        QTest::newRow("01:59:55 a 03:00:05, marzo")
            << hora(3, 29, 0, 59, 55) << hora(3, 29, 1, 0, 5) << "" << true << true << true << false;
        QTest::newRow("02:59:55 a 02:00:05, octubre")
            << hora(10, 25, 0, 59, 55) << hora(10, 25, 1, 0, 5) << "" << true << true << true << false;
    }

    void horario()
    {
        QFETCH(QDateTime, revision);
        QFETCH(QDateTime, ahora);
        QFETCH(QString, estampa);
        const auto p = RegistroUso::TmrHorario(
            revision, 15, ahora, estampa.isEmpty() ? std::nullopt : std::optional<QString>(estampa));
        QTEST(p.cambioHora, "cambio");
        QTEST(p.renovarRevision, "renovar");
        QTEST(p.minutoNuevo, "minuto");
        QTEST(p.cancelarSalida, "cancelar");
    }

    void nombres_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("nombre");
        QTest::newRow("0") << "0"
                           << "EN_EJECUCION";
        QTest::newRow("26") << "26"
                            << "CERRAR_PROGRAMA";
        // Code "27" and the text "07" both give an empty name.
        QTest::newRow("27") << "27"
                            << "";
        QTest::newRow("07") << "07"
                            << "";
    }

    void nombres()
    {
        QFETCH(QString, codigo);
        QTEST(RegistroUso::NombreFuncion(codigo), "nombre");
    }
};

// Runs the tests without creating an application object.
QTEST_APPLESS_MAIN(TstRegistroUso)
#include "tst_registrouso.moc"
