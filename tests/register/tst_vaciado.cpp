// The disk fails the gate's own calls on its journal, as strace's fault
// injection makes it on the real gate program: the sync of the journal's
// emptying at the end of an exit, then perhaps the write that would put the
// journal back whole; or the read that checks, before the emptying, that
// the journal is still the gate's. The gate must tell what the files hold,
// and take the failure for its own, never for another gate's claim (no
// "Carpeta Sin Bloqueo", no sign that the next gate would be told of):
// where it cannot tell, or its only whole journal is in its memory, the
// folder is refused (by this gate) or busy (for the others) until the
// operation is put back. The operator's retry then records the visit once.
#include "almacen.h"
#include "guion.h"
#include "puertacaida.h"
#include "puertaviva.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <csignal>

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

// The last call of `llamada` on a journal in strace's log (`-y`: each
// descriptor's path): its number among its thread's calls of `llamada`
// (from 1, counted per thread as strace's `when=` counts them), and how
// many calls of `otra` that thread had made before it; 0 when none did. A
// journal made without a name (O_TMPFILE) shows as "#inode (deleted)" even
// once it has its name.
struct Ultima {
    int numero = 0;
    int otrasAntes = 0;
};
Ultima ultimaDelDiario(const QByteArray& log, const QString& llamada, const QString& otra = QString())
{
    static const QRegularExpression linea(QStringLiteral(R"(^(\d+)\s+(\w+)\(\d+<([^>]*)>)"));
    static const QRegularExpression diario(QStringLiteral(R"((\.JRN|/#\d+)$)"));
    QHash<qint64, int> cuentas, otras;
    Ultima ultima;
    for (const QByteArray& l : log.split('\n')) {
        const auto m = linea.match(QString::fromUtf8(l));
        if (!m.hasMatch())
            continue;
        const qint64 hilo = m.captured(1).toLongLong();
        if (m.captured(2) == otra)
            ++otras[hilo];
        if (m.captured(2) != llamada)
            continue;
        const int n = ++cuentas[hilo];
        if (diario.match(m.captured(3)).hasMatch())
            ultima = {n, otras.value(hilo)};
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

// A shared folder with token 42 inside (`carpeta`, its files `antes`), and
// its exit made on a twin folder, traced by strace with `traza`: the log,
// and the files with the exit recorded once (`una`).
struct Medida {
    CarpetaPrueba c;
    QString carpeta = c.en(QStringLiteral("Multimedia"));
    QMap<QString, QByteArray> antes;
    QByteArray log;
    QMap<QString, QByteArray> una;
    bool medir(const QString& traza)
    {
        const QString gemela = c.en(QStringLiteral("Gemela")), ruta = c.en(QStringLiteral("strace.log"));
        if (!preparar(carpeta) || !preparar(gemela))
            return false;
        antes = Registros(carpeta);
        const auto p = bajoStrace({"-y", "-e", traza, "-o", ruta}, {"salida", gemela});
        if (dichoDe(*p).codigo != kHecha)
            return false;
        log = LeerArchivo(ruta);
        una = Registros(gemela);
        return true;
    }
};

// The lock file's sign that the lock does not exclude: its bytes after the
// holder's 64-byte mark.
bool sinSenal(const QString& carpeta)
{
    const QByteArray lck = LeerArchivo(carpeta + QStringLiteral("/Quiveral.LCK"));
    return lck.size() <= 64 || lck.mid(64) == QByteArray(lck.size() - 64, '\0');
}

// Every file of `una` holds the exit recorded once, as `una` does.
bool unaVez(const QMap<QString, QByteArray>& una, const QMap<QString, QByteArray>& ahora)
{
    for (auto it = una.cbegin(); it != una.cend(); ++it)
        if (ahora.value(it.key()) != it.value()) {
            qWarning("%s differs", qPrintable(it.key()));
            return false;
        }
    return true;
}

} // namespace

class TstVaciado : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (const QString por = SinStrace(); !por.isEmpty())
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
        const int n = ultimaDelDiario(LeerArchivo(log), QStringLiteral("fdatasync")).numero;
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

    // The last read of the journal (the check, before its emptying, that it
    // is still the gate's) answered EIO once, or from then on. Once, the
    // read tried again tells: the exit is done. From then on the gate cannot
    // tell whether its journal is still its own: it says the exit was not
    // registered, keeps its journal whole for the next lock to put back,
    // and writes no sign; the next gate's entry is told nothing either.
    void lecturaPropiaFallida_data()
    {
        QTest::addColumn<bool>("duradera");
        QTest::newRow("once") << false;
        QTest::newRow("from then on") << true;
    }
    void lecturaPropiaFallida()
    {
        QFETCH(bool, duradera);
        Medida medida;
        QVERIFY(medida.medir(QStringLiteral("trace=pread64")));
        const QString& carpeta = medida.carpeta;
        const int n = ultimaDelDiario(medida.log, QStringLiteral("pread64")).numero;
        QVERIFY2(n > 0, "no read of a journal in strace's log");

        const auto fallida =
            bajoStrace({"-o", "/dev/null", "-e",
                        QStringLiteral("inject=pread64:error=EIO:when=%1%2").arg(n).arg(duradera ? "+" : "")},
                       {"salida", carpeta, "--avisos"});
        const Dicho f = dichoDe(*fallida);
        QCOMPARE(f.avisos, QByteArrayList());
        QVERIFY(sinSenal(carpeta));
        QCOMPARE(f.codigo, duradera ? kNoHecha : kHecha);

        // The next gate's entry (another token): told nothing, and the files
        // as the gate said once its lock has put the journal back.
        const Dicho otra =
            dichoDe(*Lanzar({"entrada", carpeta, "--ficha", "43", "--clave", "XYZ", "--avisos"}));
        QCOMPARE(otra.codigo, kHecha);
        QCOMPARE(otra.avisos, QByteArrayList());
        QVERIFY(sinSenal(carpeta));
        const auto tras = Registros(carpeta);
        QCOMPARE(tras.value(Almacen::HST), (duradera ? medida.antes : medida.una).value(Almacen::HST));
        if (duradera) // the exit back: the retry records it once
            QCOMPARE(Correr({"salida", carpeta}), kHecha);
        QCOMPARE(Registros(carpeta).value(Almacen::HST), medida.una.value(Almacen::HST));
        QCOMPARE(DiariosNoVaciados(carpeta), QStringList());
    }

    // Two faults in a row: the emptying's sync fails after its head write,
    // then the write that would put the journal back whole. The only whole
    // copy of the exit is in the gate's memory while the files hold the
    // exit: the gate keeps the folder's lock (another gate is told the
    // folder is busy) until its next lock writes the copy and puts the exit
    // back, or until a SIGTERM, which does the same before the gate ends.
    // In every case the visit is recorded once, by the retry.
    void copiaEnMemoria_data()
    {
        QTest::addColumn<QString>("luego");
        QTest::newRow("SIGTERM") << "senal";
        QTest::newRow("another gate's entry and exit") << "otra";
        QTest::newRow("the gate's own next lock") << "propia";
    }
    void copiaEnMemoria()
    {
        QFETCH(QString, luego);
        Medida medida;
        QVERIFY(medida.medir(QStringLiteral("trace=fdatasync,pwrite64")));
        const QString& carpeta = medida.carpeta;
        const auto& antes = medida.antes;
        const Ultima u = ultimaDelDiario(medida.log, QStringLiteral("fdatasync"), QStringLiteral("pwrite64"));
        QVERIFY2(u.numero > 0, "no sync of a journal in strace's log");

        PuertaViva g(QStringLiteral(QUIVERAL_PUERTA_CAIDA), {"salida", carpeta, "--avisos", "--quedarse"},
                     {"strace", "-f", "-qq", "-o", "/dev/null", "-e",
                      QStringLiteral("inject=fdatasync:error=EIO:when=%1").arg(u.numero), "-e",
                      QStringLiteral("inject=pwrite64:error=EIO:when=%1").arg(u.otrasAntes + 1)});
        QCOMPARE(g.linea(Plazo::Ms()), std::optional<QByteArray>("fin 1")); // not registered
        QVERIFY(sinSenal(carpeta));
        // The files hold the exit; nobody writes past it meanwhile.
        QVERIFY(unaVez(medida.una, Registros(carpeta)));
        QCOMPARE(Correr({"entrada", carpeta, "--ficha", "43", "--clave", "XYZ", "--espera", "100"}),
                 kOcupada);

        const QStringList otraEntrada{"--ficha", "43", "--clave", "XYZ"};
        if (luego == u"senal") {
            QVERIFY(g.senal(SIGTERM));
            QCOMPARE(g.esperarFin(Plazo::Ms()), Senal(SIGTERM));
            QVERIFY2(g.error().contains("se deshizo al terminar"), g.error().constData());
        } else if (luego == u"propia") {
            g.escribir(carpeta.toUtf8() + '\n');
            QCOMPARE(g.linea(Plazo::Ms()), std::optional<QByteArray>("tomado"));
        } else {
            // Another gate waits for it; the gate's next lock (a refresh)
            // lets it in.
            auto otra = Lanzar(QStringList{"entrada", carpeta, "--espera", QString::number(Plazo::Ms())} +
                               otraEntrada);
            g.escribir(carpeta.toUtf8() + '\n');
            QCOMPARE(g.linea(Plazo::Ms()), std::optional<QByteArray>("tomado"));
            QCOMPARE(Codigo(*otra), kHecha);
            QCOMPARE(Correr(QStringList{"salida", carpeta} + otraEntrada), kHecha);
        }
        if (luego != u"otra")
            QCOMPARE(Registros(carpeta), antes); // put back, as the gate said
        // The operator's retry: the folder as one that never failed holds it,
        // the visit once and the points right.
        QCOMPARE(Correr({"salida", carpeta}), kHecha);
        const QString referencia = medida.c.en(QStringLiteral("Referencia"));
        QVERIFY(preparar(referencia));
        if (luego == u"otra") {
            QCOMPARE(Correr(QStringList{"entrada", referencia} + otraEntrada), kHecha);
            QCOMPARE(Correr(QStringList{"salida", referencia} + otraEntrada), kHecha);
        }
        QCOMPARE(Correr({"salida", referencia}), kHecha);
        QCOMPARE(Registros(carpeta), Registros(referencia));
        QVERIFY(sinSenal(carpeta));
        g.cerrarEntrada();
        g.esperarFin(Plazo::Ms());
        QCOMPARE(DiariosNoVaciados(carpeta), QStringList());
    }
};

QTEST_GUILESS_MAIN(TstVaciado)
#include "tst_vaciado.moc"
