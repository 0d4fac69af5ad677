// A gate told to end by SIGTERM, SIGHUP or SIGINT (Ctrl+C) ends at any moment, leaving
// nothing behind (but, for the wait, the emptied journal of an operation it
// made just before, which the next gates remove): while it holds Recursos' lock and goes for the shared
// folder's (waiting for it, or just before it), also as the first process
// of its pid namespace. And a gate ended in a pid namespace of its own,
// whose next copy gets the same pid again, can be started again there.
#include "cerrojoajeno.h"
#include "guion.h"
#include "puertacaida.h"
#include "puertaviva.h"

#include <QTest>
#include <csignal>
#include <optional>

namespace {

const QString kPrograma = QStringLiteral(QUIVERAL_PUERTA_CAIDA);

// The gate as the first process of a pid namespace of its own.
const QStringList kPrimeroDeSuEspacio{"unshare", "--pid", "--fork", "--mount-proc", "--kill-child"};

// Whether the lock file of `carpeta` holds a sign that its lock does not
// exclude (after the holder's 64-byte mark).
bool Firmada(const QString& carpeta)
{
    return LeerArchivo(carpeta + QStringLiteral("/Quiveral.LCK")).mid(64).startsWith("QVRLSEN1");
}

} // namespace

class TstTerminacion : public QObject {
    Q_OBJECT

private slots:
    void terminaEntreDosCerrojos_data()
    {
        QTest::addColumn<int>("senal");
        QTest::addColumn<bool>(
            "esperando");                  // the shared folder's lock held elsewhere; else stopped before it
        QTest::addColumn<bool>("primero"); // the first process of its pid namespace
        QTest::newRow("SIGTERM waiting for the shared folder") << SIGTERM << true << false;
        QTest::newRow("SIGHUP waiting for the shared folder") << SIGHUP << true << false;
        QTest::newRow("SIGINT (Ctrl+C) waiting for the shared folder") << SIGINT << true << false;
        QTest::newRow("SIGINT (Ctrl+C) between the two locks") << SIGINT << false << false;
        QTest::newRow("SIGTERM between the two locks") << SIGTERM << false << false;
        QTest::newRow("SIGTERM waiting, first process of its pid namespace") << SIGTERM << true << true;
    }
    void terminaEntreDosCerrojos()
    {
        QFETCH(int, senal);
        QFETCH(bool, esperando);
        QFETCH(bool, primero);
        if (const QString por = SinOtroEspacio(); primero && !por.isEmpty())
            QSKIP(qPrintable(por));
        CarpetaPrueba c;
        const QString compartida = c.en(QStringLiteral("Multimedia"));
        const QString recursos = c.en(QStringLiteral("Recursos"));
        QVERIFY(PuertaCaida::CrearCompartida(compartida) && QDir().mkpath(recursos));
        std::optional<CerrojoAjeno> ajeno;
        if (esperando)
            QVERIFY(ajeno.emplace(compartida).tomado());

        // The lock found not to exclude: the gate signs Recursos' lock file.
        QStringList a{"entrada",
                      compartida,
                      "--recursos",
                      recursos,
                      "--sin-exclusion",
                      "--espera",
                      QString::number(Plazo::Ms()),
                      "--quedarse"};
        if (!esperando)
            a << "--paso"
              << "recursos: Quiveral.LCK"
              << "--detener";
        PuertaViva g(kPrograma, a, primero ? kPrimeroDeSuEspacio : QStringList{});
        if (esperando)
            QCOMPARE(g.linea(Plazo::Ms()), std::optional<QByteArray>("recursos"));
        else
            QVERIFY(g.esperarDetenida(Plazo::Ms()));
        QVERIFY(Firmada(recursos));

        QVERIFY(g.senal(senal));
        if (!esperando)
            QVERIFY(g.senal(SIGCONT));
        if (g.esperarFin(Plazo::Ms()) != Senal(senal))
            QFAIL(("the gate did not end by the signal: " + g.error()).constData());
        QVERIFY(!Firmada(recursos));
        QVERIFY(!Firmada(compartida));
        QVERIFY(CerrojoAjeno(recursos).tomado());
        ajeno.reset();
        // No journal left whole; one emptied only as the trace of an
        // operation the gate made just before it ended, for the wait.
        QVERIFY(Diario::Vacio(compartida));
        QVERIFY(Diario::Vacio(recursos));
        QCOMPARE(PuertaCaida::DiariosTrasLaEspera(compartida), QStringList());
        QCOMPARE(PuertaCaida::DiariosTrasLaEspera(recursos), QStringList());
    }

    // Each copy in a pid namespace of its own gets the same pid as the one
    // before, which the single-copy lock file left behind still names.
    void otraCopiaTrasTerminar_data()
    {
        QTest::addColumn<int>("senal");
        QTest::newRow("SIGKILL") << SIGKILL;
        QTest::newRow("SIGTERM") << SIGTERM;
    }
    void otraCopiaTrasTerminar()
    {
        QFETCH(int, senal);
        if (const QString por = SinOtroEspacio(); !por.isEmpty())
            QSKIP(qPrintable(por));
        CarpetaPrueba c;
        const QString ejecucion = c.en(QStringLiteral("ejecucion"));
        QVERIFY(QDir().mkpath(ejecucion));
        for (int i = 0; i < 4; ++i) {
            PuertaViva g(kPrograma,
                         {"visitas", c.ruta(), "--operaciones", "0", "--quieta", "--una-copia", ejecucion},
                         kOtroEspacio);
            const auto l = g.linea(Plazo::Ms());
            QVERIFY2(l && l->startsWith("listo "), qPrintable(QStringLiteral("copy %1").arg(i + 1)));
            QVERIFY(g.senal(senal));
            QCOMPARE(g.esperarFin(Plazo::Ms()), Senal(senal));
        }
    }
};

QTEST_GUILESS_MAIN(TstTerminacion)
#include "tst_terminacion.moc"
