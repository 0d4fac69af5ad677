// The disk answers EIO to the sync of a gate's journal as the gate empties
// it at the end of an exit (strace's fault injection, on the real gate
// program): every write of the exit is in the files, the journal's emptying
// perhaps not on the disk. The gate must tell what the files hold: it puts
// the exit back and says it was not registered; it takes the failure for its
// own, never for another gate's claim (no "Carpeta Sin Bloqueo", no sign
// that the next gate would be told of). The operator's retry then records
// the visit once.
#include "almacen.h"
#include "guion.h"
#include "puertacaida.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace PuertaCaida;

namespace {

// The gate program run under strace with `opciones` (strace's own).
std::unique_ptr<QProcess> bajoStrace(const QStringList& opciones, const QStringList& argumentos)
{
    auto p = std::make_unique<QProcess>();
    p->start(QStringLiteral("strace"), QStringList{"-f", "-qq"} + opciones +
                                           QStringList{QStringLiteral(QUIVERAL_PUERTA_CAIDA)} + argumentos);
    return p;
}

// Why strace cannot run the gate program here (not installed, ptrace
// refused); empty when it can.
QString sinStrace()
{
    QProcess p;
    p.start(QStringLiteral("strace"), {"-f", "-qq", "-o", "/dev/null", "true"});
    if (!p.waitForStarted(Plazo::Ms()))
        return QStringLiteral("strace is not installed");
    if (!Plazo::EsperarFin(p) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("strace cannot trace a process here (ptrace refused)");
    return {};
}

// From strace's log of the fdatasync calls (`-y`: each descriptor's path),
// which of its thread's fdatasync calls (from 1, counted per thread as
// strace's `when=` counts them) synced a journal last; 0 when none did. A journal made without a name
// (O_TMPFILE) shows as
// "#inode (deleted)" even once it has its name.
int ultimaDelDiario(const QByteArray& log)
{
    static const QRegularExpression linea(QStringLiteral(R"(^(\d+)\s+fdatasync\(\d+<([^>]*)>)"));
    static const QRegularExpression diario(QStringLiteral(R"((\.JRN|/#\d+)$)"));
    QHash<qint64, int> cuentas;
    int ultima = 0;
    for (const QByteArray& l : log.split('\n')) {
        const auto m = linea.match(QString::fromUtf8(l));
        if (!m.hasMatch())
            continue;
        const int n = ++cuentas[m.captured(1).toLongLong()];
        if (diario.match(m.captured(2)).hasMatch())
            ultima = n;
    }
    return ultima;
}

// The "aviso" lines of a gate run with --avisos (folders it was told do not
// exclude), and its exit code.
struct Dicho {
    int codigo = -1;
    QByteArrayList avisos;
};
Dicho dichoDe(QProcess& p)
{
    Dicho f;
    if (!Plazo::EsperarFin(p) || p.exitStatus() != QProcess::NormalExit) {
        qWarning("%s", Plazo::Informe(p, "the gate program").constData());
        return f;
    }
    f.codigo = p.exitCode();
    for (const QByteArray& l : p.readAllStandardOutput().split('\n'))
        if (l.startsWith("aviso "))
            f.avisos.append(l);
    return f;
}

// A shared folder with token 42 inside.
bool preparar(const QString& compartida)
{
    return CrearCompartida(compartida) && Correr({"entrada", compartida}) == kHecha;
}

} // namespace

class TstVaciado : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (const QString por = sinStrace(); !por.isEmpty())
            QSKIP(qPrintable(por));
    }

    void sincroniaDelVaciadoFallida()
    {
        CarpetaPrueba c;
        const QString carpeta = c.en(QStringLiteral("Multimedia")), gemela = c.en(QStringLiteral("Gemela"));
        QVERIFY(preparar(carpeta));
        QVERIFY(preparar(gemela));
        const auto antes = Registros(carpeta);

        // The exit on a twin folder, its syncs logged: which sync empties the journal.
        const QString log = c.en(QStringLiteral("strace.log"));
        const auto medida = bajoStrace({"-y", "-e", "trace=fdatasync", "-o", log}, {"salida", gemela});
        QCOMPARE(dichoDe(*medida).codigo, kHecha);
        const auto una = Registros(gemela); // the exit recorded once
        QVERIFY(una != antes);
        const int n = ultimaDelDiario(LeerArchivo(log));
        QVERIFY2(n > 0, "no sync of a journal in strace's log");

        // The same exit with that sync answered EIO.
        const auto fallida =
            bajoStrace({"-o", "/dev/null", "-e", QStringLiteral("inject=fdatasync:error=EIO:when=%1").arg(n)},
                       {"salida", carpeta, "--avisos"});
        const Dicho f = dichoDe(*fallida);
        QCOMPARE(f.codigo, kNoHecha);
        QCOMPARE(f.avisos, QByteArrayList());
        QVERIFY(Registros(carpeta) == antes); // not registered, as it said

        // The next lock, and the operator's retry: the exit done, recorded
        // once, and the gate told nothing of a lock that does not exclude.
        const Dicho otra = dichoDe(*Lanzar({"salida", carpeta, "--avisos"}));
        QCOMPARE(otra.codigo, kHecha);
        QCOMPARE(otra.avisos, QByteArrayList());
        const auto despues = Registros(carpeta);
        for (auto it = una.cbegin(); it != una.cend(); ++it)
            QVERIFY2(despues.value(it.key()) == it.value(), qPrintable(it.key()));
        QVERIFY(Diario::Vacio(carpeta));
        QCOMPARE(DiariosTrasLaEspera(carpeta), QStringList());
    }
};

QTEST_GUILESS_MAIN(TstVaciado)
#include "tst_vaciado.moc"
