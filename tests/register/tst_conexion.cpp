/*
 * Tests the connection helpers: reading the shared path from the first line of a server INI,
 * creating and reading that file, picking the gate code and shared folder, and the background
 * existence check PruebaExistencia. The existence tests give PruebaExistencia a comprobador hook
 * in place of the real file-system call. Colgado's hook spins until the test raises its flag, so
 * each test decides when the call returns. With that control the tests check four cases: a pending
 * check is never started twice, a check over its limit reports false, a late answer is dropped,
 * and a destroyed owner receives nothing.
 */
#include "conexion.h"
#include "guion.h"
#include "plazo.h"

#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <memory>

namespace {

// A file-system call that does not come back until the test lets it.
struct Colgado {
    // Polled every 5 ms by the worker thread and set from the test thread, hence atomic; raising
    // it makes the stuck call return true.
    std::atomic<bool> soltar{false};
    // Counts entries into the hook, so a test can prove a second iniciar reused the pending worker
    // instead of starting another.
    std::atomic<int> llamadas{0};
    PruebaExistencia::Comprobador comprobador()
    {
        // Captures the Colgado by pointer, so it must outlive every worker running this lambda;
        // duenoDestruidoAntesDeLaRespuesta keeps it in a shared_ptr for that reason.
        return [this](const QString&) {
            ++llamadas;
            while (!soltar)
                QThread::msleep(5);
            return true;
        };
    }
};

} // namespace

class TstConexion : public QObject {
    Q_OBJECT

private slots:
    void rutaDeServidorINI_data()
    {
        QTest::addColumn<QByteArray>("contenido");
        QTest::addColumn<QString>("ruta");
        QTest::newRow("vacio") << QByteArray() << QString();
        // A file whose first line is empty gives an empty path even when later lines hold one, as
        // the "segunda linea no cuenta" row shows.
        QTest::newRow("linea vacia") << QByteArray("\r\n") << QString();
        QTest::newRow("ruta") << QByteArray("/srv/porteria/Multimedia\r\n")
                              << QStringLiteral("/srv/porteria/Multimedia");
        QTest::newRow("sin fin de linea") << QByteArray("/srv/a") << QStringLiteral("/srv/a");
        QTest::newRow("fin LF") << QByteArray("/srv/a\n/srv/b\n") << QStringLiteral("/srv/a");
        // The path ends at the first comma, and surrounding spaces are trimmed; a leading tab is
        // kept, though.
        QTest::newRow("coma") << QByteArray("/srv/a, otra cosa\r\n") << QStringLiteral("/srv/a");
        QTest::newRow("blancos") << QByteArray("   /srv/a   ,x") << QStringLiteral("/srv/a");
        // Quotes let the path contain a comma and are removed; a quote left open runs to the end
        // of the line.
        QTest::newRow("comillas") << QByteArray("  \"/srv/a, b \" ,x\r\n") << QStringLiteral("/srv/a, b");
        QTest::newRow("comillas sin cierre") << QByteArray("\"/srv/a,b\r\n") << QStringLiteral("/srv/a,b");
        QTest::newRow("tabulador conservado") << QByteArray("\t/srv/a") << QStringLiteral("\t/srv/a");
        QTest::newRow("segunda linea no cuenta") << QByteArray("\r\n/srv/a\r\n") << QString();
        QTest::newRow("utf8 acentos") << QByteArray("/srv/Porter\xC3\xAD"
                                                    "a P\xC3\xBA"
                                                    "blica/Multimedia")
                                      << QStringLiteral("/srv/Portería Pública/Multimedia");
        // A leading UTF-8 byte order mark is skipped, and the remaining bytes are read as UTF-8.
        QTest::newRow("marca utf8") << QByteArray("\xEF\xBB\xBF/srv/a\r\n") << QStringLiteral("/srv/a");
        QTest::newRow("marca utf8 sola") << QByteArray("\xEF\xBB\xBF\r\n") << QString();
    }
    void rutaDeServidorINI()
    {
        QFETCH(QByteArray, contenido);
        QFETCH(QString, ruta);
        QCOMPARE(Conexion::RutaDeServidorINI(contenido), ruta);
    }

    void archivoServidor()
    {
        CarpetaPrueba c;
        const QString ruta = c.en("Servidor.INI");
        // A missing file yields an empty optional; the created file holds just CRLF, which parses
        // to an empty path like the "linea vacia" row.
        QVERIFY(!Conexion::LeerServidorINI(ruta));
        QVERIFY(Conexion::CrearServidorINI(ruta));
        QCOMPARE(LeerArchivo(ruta), QByteArray("\r\n"));
        QCOMPARE(Conexion::LeerServidorINI(ruta), std::optional(QByteArray("\r\n")));
        // Creation fails when the parent folder is missing; no folders are made.
        QVERIFY(!Conexion::CrearServidorINI(c.en("no/existe/Servidor.INI")));
    }

    void porteria()
    {
        // An empty server path makes this the main gate "01", sharing Multimedia under the program
        // folder; any path makes a client "02" that uses it unchanged.
        const auto principal = Conexion::PorteriaSegun(QString(), "/opt/q");
        QCOMPARE(principal.CodigoPorteria, QStringLiteral("01"));
        QVERIFY(!principal.EsCliente);
        QCOMPARE(principal.RutaCompartida, QStringLiteral("/opt/q/Multimedia"));
        const auto cliente = Conexion::PorteriaSegun("/srv/m", "/opt/q");
        QCOMPARE(cliente.CodigoPorteria, QStringLiteral("02"));
        QVERIFY(cliente.EsCliente);
        QCOMPARE(cliente.RutaCompartida, QStringLiteral("/srv/m"));
    }

    void pruebaEncuentra()
    {
        CarpetaPrueba c;
        QVERIFY(EscribirArchivo(c.en("Quiveral.ACT"), "x"));
        PruebaExistencia prueba;
        QSignalSpy spy(&prueba, &PruebaExistencia::terminada);
        // A missing file and a missing parent folder both answer false, each through exactly one
        // terminada.
        for (const auto& [ruta, esperado] : {std::pair{c.en("Quiveral.ACT"), true},
                                             {c.en("otro"), false},
                                             {c.en("falta/Quiveral.ACT"), false}}) {
            spy.clear();
            prueba.iniciar(ruta);
            QVERIFY(prueba.pendiente());
            QVERIFY(spy.wait(Plazo::Ms()));
            QCOMPARE(spy.size(), 1);
            QCOMPARE(spy[0][0].toBool(), esperado);
            QVERIFY(!prueba.pendiente());
        }
    }

    void pruebaPendienteNoRepite()
    {
        Colgado colgado;
        // The 60000 keeps the check waiting on the hook, unlike the 50 in
        // pruebaColgadaEsNoEncontrado, which makes it give up.
        PruebaExistencia prueba(nullptr, 60000, colgado.comprobador());
        QSignalSpy spy(&prueba, &PruebaExistencia::terminada);
        prueba.iniciar("/x");
        prueba.iniciar("/x"); // waits for the answer already asked for
        // Waits until the worker is actually inside the hook; one call here means the second
        // iniciar joined the pending check.
        QTRY_COMPARE_WITH_TIMEOUT(colgado.llamadas.load(), 1, Plazo::Ms());
        colgado.soltar = true;
        QVERIFY(spy.wait(Plazo::Ms()));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy[0][0].toBool(), true);
        QCOMPARE(colgado.llamadas.load(), 1);
    }

    void pruebaColgadaEsNoEncontrado()
    {
        Colgado colgado;
        // The hook never returns unaided, so after 50 the check gives up and reports false.
        PruebaExistencia prueba(nullptr, 50, colgado.comprobador());
        QSignalSpy spy(&prueba, &PruebaExistencia::terminada);

        prueba.iniciar("/compartida/Quiveral.ACT");
        QVERIFY(spy.wait(Plazo::Ms()));
        QCOMPARE(spy[0][0].toBool(), false);

        // The stuck worker is not joined by another one: the answer is at once.
        prueba.iniciar("/compartida/Quiveral.ACT");
        QVERIFY(spy.wait(Plazo::Ms()));
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy[1][0].toBool(), false);
        QCOMPARE(colgado.llamadas.load(), 1);

        // Its late answer is not taken for a later test.
        colgado.soltar = true;
        // After release the worker returns true; 100 ms gives that answer time to arrive, and the
        // unchanged count shows it was dropped.
        QTest::qWait(100);
        QCOMPARE(spy.size(), 2);

        // Once it has returned, tests run again.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                spy.clear();
                prueba.iniciar("/compartida/Quiveral.ACT");
                return spy.wait(Plazo::Ms()) && spy[0][0].toBool();
            }(),
            Plazo::Ms());
        QVERIFY(colgado.llamadas.load() >= 2);
    }

    void duenoDestruidoAntesDeLaRespuesta()
    {
        // The PruebaExistencia's lambda holds a copy of this pointer, keeping Colgado alive after
        // the owner is destroyed at the closing brace.
        auto colgado = std::make_shared<Colgado>();
        {
            PruebaExistencia prueba(nullptr, 60000,
                                    [colgado](const QString& r) { return colgado->comprobador()(r); });
            prueba.iniciar("/x");
            QTRY_COMPARE_WITH_TIMEOUT(colgado->llamadas.load(), 1, Plazo::Ms());
        }
        colgado->soltar = true;
        // The worker finds its owner gone and posts nothing.
        QTRY_VERIFY_WITH_TIMEOUT(colgado.use_count() == 1, Plazo::Ms());
        QTest::qWait(20);
    }
};

QTEST_MAIN(TstConexion)
#include "tst_conexion.moc"
