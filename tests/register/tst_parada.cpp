// A gate stopped half way through an operation (after its journal, before
// its last write) while another gate reaches the same folder by another
// path: a bindfs view, whose lock is not the folder's. The other gate must
// not put the stopped operation back: each of its own operations is done
// or refused as busy, with nothing written, and tried again after the box
// as an operator would. Once the stopped gate goes on, it finishes, and
// every file holds both gates' operations as if run one after the other.
#include "almacen.h"
#include "diario.h"
#include "guion.h"
#include "puertacaida.h"
#include "vistabindfs.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <memory>

namespace {

// One run of the gate program: `operacion` on `compartida`.
std::unique_ptr<QProcess> lanzar(const QString& operacion, const QString& compartida,
                                 const QStringList& opciones = {})
{
    return PuertaCaida::Lanzar(QStringList{operacion, compartida} + opciones);
}

int puerta(const QString& operacion, const QString& compartida, const QStringList& opciones = {})
{
    return PuertaCaida::Codigo(*lanzar(operacion, compartida, opciones));
}

// A shared folder with token 42 (key ABC123) and token 8 (key OTRA8) inside.
bool preparar(const QString& compartida)
{
    return PuertaCaida::CrearCompartida(compartida) && puerta(QStringLiteral("entrada"), compartida) == 0 &&
           puerta(QStringLiteral("entrada"), compartida, {"--ficha", "8", "--clave", "OTRA8"}) == 0;
}

// The other gate's operations: the exit of token 8, the entry of a new key on token 7.
struct Operacion {
    QString nombre;
    QStringList opciones;
};
const Operacion kOtras[] = {
    {QStringLiteral("salida"), {"--ficha", "8"}},
    {QStringLiteral("entrada"), {"--ficha", "7", "--clave", "NUEVA7"}},
};

} // namespace

class TstParada : public QObject {
    Q_OBJECT

private slots:
    // `continuar`: when the stopped gate is let go on, in ms after the
    // other gate's first attempt started (-1: once both attempts ended).
    // `abandono`: how long the other gate takes another machine's journal
    // that stays unchanged for that of a gate that is gone. A stopped
    // gate of the same machine is never taken for gone, however long it
    // stays stopped; one of another machine is let go on before.
    void detenidaTerminaLimpia_data()
    {
        QTest::addColumn<bool>("enVista"); // the stopped gate on the view, the other on the folder
        QTest::addColumn<QString>("paso");
        QTest::addColumn<bool>("otraMaquina");
        QTest::addColumn<int>("abandono");
        QTest::addColumn<int>("continuar");
        QTest::addColumn<bool>("deshecha"); // taken for stopped and put back: it must not be reported done
        const QString diario = QStringLiteral("salida: ") + Caida::kDiario;
        const QString fichas = QStringLiteral("salida: ") + Almacen::ACT;
        QTest::newRow("on the view, after its journal") << true << diario << false << 300 << -1 << false;
        QTest::newRow("on the view, after the tokens' write")
            << true << fichas << false << 300 << -1 << false;
        QTest::newRow("on the folder, after its journal") << false << diario << false << 300 << -1 << false;
        QTest::newRow("on the folder, after the tokens' write")
            << false << fichas << false << 300 << -1 << false;
        // The wait is far longer than the test: let go on within it.
        QTest::newRow("another machine, on the view, after the tokens' write")
            << true << fichas << true << 600000 << 500 << false;
        QTest::newRow("another machine, on the folder, after its journal")
            << false << diario << true << 600000 << 500 << false;
        // Stopped for longer than the wait: the other gate claims its
        // journal, puts it back and goes on; the stopped gate, let go on,
        // finds its journal claimed before its next write, writes nothing
        // more, and says the exit failed.
        QTest::newRow("another machine, on the view, stopped past the wait")
            << true << fichas << true << 300 << -1 << true;
        QTest::newRow("another machine, on the folder, stopped past the wait")
            << false << fichas << true << 300 << -1 << true;
    }
    void detenidaTerminaLimpia()
    {
        QFETCH(bool, enVista);
        QFETCH(QString, paso);
        QFETCH(bool, otraMaquina);
        QFETCH(int, abandono);
        QFETCH(int, continuar);
        QFETCH(bool, deshecha);
        if (const QString por = VistaBindfs::SinVistas(); !por.isEmpty())
            QSKIP(qPrintable(por));
        CarpetaPrueba c;
        const QString base = QFileInfo(c.ruta()).canonicalFilePath();
        const QString carpeta = base + QStringLiteral("/Multimedia");
        QVERIFY(preparar(carpeta));
        const VistaBindfs vista(carpeta, base + QStringLiteral("/Vista"));
        QVERIFY2(vista.montada(), "bindfs could not mount a view of the folder");
        const QString rutaDetenida = enVista ? base + QStringLiteral("/Vista") : carpeta;
        const QString rutaOtra = enVista ? carpeta : base + QStringLiteral("/Vista");

        // The exit of token 42, stopped at the step.
        QStringList opciones{"--paso", paso, "--detener"};
        if (otraMaquina)
            opciones << QStringLiteral("--otra-maquina");
        const auto detenida = lanzar(QStringLiteral("salida"), rutaDetenida, opciones);
        QVERIFY(detenida->waitForStarted(Plazo::Ms()));
        const qint64 pid = detenida->processId();
        const QDeadlineTimer& plazo = Plazo::Fin();
        while (!Detenido(pid) && detenida->state() == QProcess::Running && !plazo.hasExpired())
            QTest::qWait(5);
        QVERIFY2(Detenido(pid), "the gate did not stop at the step");
        const auto alDetenerse = PuertaCaida::Registros(carpeta);
        QVERIFY(!Diario::Vacio(carpeta));

        // Meanwhile the other gate tries each of its operations once.
        bool seguida = false;
        const auto seguir = [&] {
            if (!std::exchange(seguida, true))
                QCOMPARE(::kill(pid_t(pid), SIGCONT), 0);
        };
        QElapsedTimer reloj;
        reloj.start();
        QList<int> hechas, ocupadas;
        for (int i = 0; i < 2; ++i) {
            // Past the wait, the other gate waits for the lock until it has
            // found the journal unchanged for the wait, however slow it runs.
            QStringList opcionesOtra =
                kOtras[i].opciones + QStringList{"--abandono", QString::number(abandono)};
            if (deshecha)
                opcionesOtra << QStringLiteral("--espera") << QStringLiteral("600000");
            const auto otra = lanzar(kOtras[i].nombre, rutaOtra, opcionesOtra);
            while (!otra->waitForFinished(10))
                if (continuar >= 0 && reloj.elapsed() >= continuar)
                    seguir();
            QCOMPARE(otra->exitStatus(), QProcess::NormalExit);
            const int r = otra->exitCode();
            QVERIFY2(r == 0 || r == PuertaCaida::kOcupada, qPrintable(kOtras[i].nombre + QString::number(r)));
            (r == 0 ? hechas : ocupadas).append(i);
        }
        if (!seguida && !deshecha) {
            // Stopped all the while: the folder was busy for both, and
            // nothing was written or put back.
            QCOMPARE(ocupadas.size(), 2);
            QVERIFY(PuertaCaida::Registros(carpeta) == alDetenerse);
        }
        seguir();
        // The stopped exit finishes and is reported done (or, put back, not).
        QCOMPARE(PuertaCaida::Codigo(*detenida), deshecha ? 1 : 0);
        // The operator tries the refused ones again after the box.
        for (const int i : std::as_const(ocupadas)) {
            QCOMPARE(puerta(kOtras[i].nombre, rutaOtra, kOtras[i].opciones), 0);
            hechas.append(i);
        }
        QVERIFY(Diario::Vacio(carpeta));

        // The same operations one after the other, in the order they were done.
        CarpetaPrueba c2;
        const QString una = c2.en(QStringLiteral("Multimedia"));
        QVERIFY(preparar(una));
        if (!deshecha)
            QCOMPARE(puerta(QStringLiteral("salida"), una), 0);
        for (const int i : std::as_const(hechas))
            QCOMPARE(puerta(kOtras[i].nombre, una, kOtras[i].opciones), 0);
        const auto esperado = PuertaCaida::Registros(una), hallado = PuertaCaida::Registros(carpeta);
        for (auto it = esperado.cbegin(); it != esperado.cend(); ++it)
            QVERIFY2(hallado.value(it.key()) == it.value(), qPrintable(it.key()));
    }
};

QTEST_GUILESS_MAIN(TstParada)
#include "tst_parada.moc"
