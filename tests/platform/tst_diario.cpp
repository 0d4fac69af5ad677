#include "archivos.h"
#include "cerrojo.h"
#include "diario.h"
#include "guion.h"
#include "monotono.h"
#include "plazo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Three record files of 188-byte records: A holds two records (rewritten in
// place), B one (appended to), C is not there (made).
const QString kA = QStringLiteral("Quiveral.ACT");
const QString kB = QStringLiteral("Quiveral.HST");
const QString kC = QStringLiteral("Quiveral.CRD");
constexpr qsizetype kL = 188;

QByteArray R(char c)
{
    return QByteArray(kL, c);
}

// The wait for another machine's journal in these tests: far longer than any
// test takes, so that only Monotono::Adelantar passes it.
constexpr std::chrono::milliseconds kLargo{std::chrono::hours(1)};

// The journal of another gate: a name that is not this thread's.
const QString kAjeno = QStringLiteral("Quiveral.00000000000000AA.JRN");

// A process of this machine that is gone.
Diario::Dueno Muerto()
{
    QProcess p;
    p.start(QStringLiteral("true"), {});
    p.waitForFinished(Plazo::Ms());
    Diario::Dueno d = Diario::EsteProceso();
    d.pid = quint32(p.processId());
    d.inicio = 1;
    return d;
}

// The member file and the invoice log, for journals that name them.
const QString kUSR = QStringLiteral("Quiveral.USR");
const QString kHFC = QStringLiteral("Quiveral.HFC");
const QString kNSR = QStringLiteral("Quiveral.NSR");

// Runs `hacer` in a child process whose address space may grow by at most
// 4 GiB (an allocation past that fails there, whatever the machine's
// overcommit), and gives its answer: 0..99, 100 when it threw, 101 when it
// ended otherwise.
int EnOtroProceso(const std::function<int()>& hacer)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGABRT, SIG_DFL); // no stack trace from the test framework
        QFile statm(QStringLiteral("/proc/self/statm"));
        const qint64 paginas =
            statm.open(QIODevice::ReadOnly) ? statm.readAll().split(' ').value(0).toLongLong() : 0;
        const rlim_t limite = rlim_t(paginas * ::sysconf(_SC_PAGESIZE)) + (rlim_t(4) << 30);
        const struct rlimit r {
            limite, limite
        };
        if (paginas <= 0 || ::setrlimit(RLIMIT_AS, &r) != 0)
            ::_exit(102);
        int codigo = 100;
        try {
            codigo = hacer();
        } catch (...) {
        }
        ::_exit(codigo);
    }
    int estado = 0;
    if (pid < 0 || ::waitpid(pid, &estado, 0) != pid)
        return -1;
    return WIFEXITED(estado) ? WEXITSTATUS(estado) : 101;
}

// The previous version's single journal, as it wrote it: "QVRLJRN1", its
// length, the gate's name, the writes, and the SHA-256 of all of it.
QByteArray DiarioAnterior(const QList<Diario::Escritura>& escrituras)
{
    QByteArray b = QByteArray("QVRLJRN1") + BytesNumero(0, 4) + BytesNumero(2, 2) + "01" +
                   BytesNumero(quint64(escrituras.size()), 4);
    for (const Diario::Escritura& e : escrituras) {
        const QByteArray n = e.nombre.toUtf8();
        b += BytesNumero(quint64(n.size()), 2) + n + BytesNumero(quint64(e.posicion), 8) +
             BytesNumero(quint64(e.tamano), 8) + BytesNumero(quint64(e.viejos.size()), 4) + e.viejos +
             BytesNumero(quint64(e.nuevos.size()), 4) + e.nuevos;
    }
    b.replace(8, 4, BytesNumero(quint64(b.size() + 32), 4));
    return b + QCryptographicHash::hash(b, QCryptographicHash::Sha256);
}

Diario::Dueno OtraMaquina()
{
    Diario::Dueno d = Diario::EsteProceso();
    d.maquina = QByteArray(16, '\x5a');
    return d;
}

// Another machine's journal emptied after its operation number `serie`.
QByteArray VacioDeOtraMaquina(quint64 serie)
{
    QByteArray b = Diario::Codificar(OtraMaquina(), {}, serie).first(64 + 12 + 8);
    b.replace(64, 12, QByteArray(12, '\0'));
    return b;
}

// Every write ("w") and sync ("s") of the file layer while `hacer` runs,
// in order, by file name (any journal as "J").
QStringList Trazado(const std::function<void()>& hacer)
{
    QStringList traza;
    Archivos::Trazar([&](Archivos::Suceso s, const QString& ruta) {
        const QString n = QFileInfo(ruta).fileName();
        traza << (s == Archivos::Suceso::Escrito ? QStringLiteral("w ") : QStringLiteral("s ")) +
                     (Diario::EsNombreDeDiario(n) ? QStringLiteral("J") : n);
    });
    hacer();
    Archivos::Trazar({});
    return traza;
}

struct Carpeta {
    CarpetaPrueba c;
    Carpeta()
    {
        EscribirArchivo(en(kA), R('a') + R('A'));
        EscribirArchivo(en(kB), R('b'));
    }
    QString en(const QString& n) const { return c.en(n); }
    QString propio() const { return en(Diario::NombrePropio()); }
    QMap<QString, QByteArray> archivos() const
    {
        QMap<QString, QByteArray> m;
        for (const QString& n : {kA, kB, kC})
            m[n] = QFile::exists(en(n)) ? LeerArchivo(en(n)) : QByteArray("(no está)");
        return m;
    }
    // Record 2 of A rewritten, B's record 2 appended, C's record 2 made (a zero gap before it).
    Diario::Operacion operacion() const
    {
        Diario::Operacion op(c.ruta(), QStringLiteral("prueba"));
        if (!op.Registro(kA, 2, R('X')) || !op.Registro(kB, 2, R('Y')) || !op.Registro(kC, 2, R('Z')))
            qFatal("the writes could not be planned");
        return op;
    }
};

} // namespace

class TstDiario : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        Diario::FijarAbandono(Diario::kAbandono);
        Archivos::QuitarFalla();
        Archivos::Trazar({});
    }

    void escrituras()
    {
        Carpeta f;
        Diario::Operacion op = f.operacion();
        QVERIFY(op.Ejecutar());
        QCOMPARE(LeerArchivo(f.en(kA)), R('a') + R('X'));
        QCOMPARE(LeerArchivo(f.en(kB)), R('b') + R('Y'));
        QCOMPARE(LeerArchivo(f.en(kC)), QByteArray(kL, '\0') + R('Z'));
        QVERIFY(Diario::Vacio(f.c.ruta())); // emptied after the last write
        QVERIFY(Diario::EsNombreDeDiario(Diario::NombrePropio()));
    }

    // A disk that refuses any one write, or the journal: every file as it was.
    void falla_data()
    {
        QTest::addColumn<QString>("archivo");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<int>("bytes");
        for (const QString& n : {kA, kB, kC, QStringLiteral(".JRN")}) {
            QTest::addRow("%s cut short", qPrintable(n)) << n << int(Archivos::Falla::Tipo::Escritura) << 2;
            QTest::addRow("%s not flushed or synced", qPrintable(n))
                << n << int(Archivos::Falla::Tipo::Vaciado) << 0;
        }
    }
    void falla()
    {
        QFETCH(QString, archivo);
        QFETCH(int, tipo);
        QFETCH(int, bytes);
        Carpeta f;
        const auto antes = f.archivos();
        Diario::Operacion otra = f.operacion();
        Archivos::InyectarFalla({Archivos::Falla::Tipo(tipo), bytes, archivo});
        const bool hecho = otra.Ejecutar();
        Archivos::QuitarFalla();
        QVERIFY(!hecho);
        QCOMPARE(otra.Fallida(), archivo == u".JRN" ? Diario::NombrePropio() : archivo);
        QCOMPARE(f.archivos(), antes);
        // Nothing left to put back: the journal emptied, or, where the disk
        // would not sync the failed write's undo, kept whole for the next
        // lock, which puts back nothing more and empties it.
        QCOMPARE(Diario::Recuperar(f.c.ruta()), Diario::Estado::Limpio);
        QCOMPARE(f.archivos(), antes);
        QVERIFY(Diario::Vacio(f.c.ruta()));
    }

    // The journal's emptying fails after every data write went in: its
    // write half way, or its sync. The gate takes that for its own failure,
    // never for another gate's claim (no sign, the lock still excludes): it
    // puts the operation back and says it was not registered. Where even the
    // journal cannot be written whole again, it says the operation could not
    // be put back, and the next lock puts it back. What it said always
    // agrees with the files, then and after the next lock.
    void vaciadoFallido_data()
    {
        QTest::addColumn<QString>("paso"); // the emptying's step that fails: its write, its sync
        QTest::addColumn<bool>("curada");  // the journal can be written again at once
        QTest::addColumn<bool>("alFinal"); // the process ends (as by a signal) instead of locking again
        QTest::newRow("its write") << "w" << true << false;
        QTest::newRow("its sync") << "s" << true << false;
        QTest::newRow("its write, and the journal's after it") << "w" << false << false;
        QTest::newRow("its sync, and the journal's after it") << "s" << false << false;
        QTest::newRow("its sync, and the journal's after it, then the end") << "s" << false << true;
    }
    void vaciadoFallido()
    {
        QFETCH(QString, paso);
        QFETCH(bool, curada);
        QFETCH(bool, alFinal);
        Carpeta f;
        Diario::Operacion previa(f.c.ruta(), QStringLiteral("previa"));
        QVERIFY(previa.Registro(kA, 1, R('p')));
        QVERIFY(previa.Ejecutar()); // the journal made
        const auto antes = f.archivos();
        Diario::Operacion op = f.operacion();
        Cerrojo::TomarAvisos();
        // The journal's second write (or sync) is its emptying's; its third
        // write, the journal written whole again.
        int escritos = 0, sincronizados = 0;
        Archivos::Trazar([&](Archivos::Suceso s, const QString& ruta) {
            if (!Diario::EsNombreDeDiario(QFileInfo(ruta).fileName()))
                return;
            const int n = s == Archivos::Suceso::Escrito ? ++escritos : ++sincronizados;
            if (n == 2 && (s == Archivos::Suceso::Escrito) == (paso == u"w"))
                Archivos::InyectarFalla(
                    {paso == u"w" ? Archivos::Falla::Tipo::Escritura : Archivos::Falla::Tipo::Vaciado, 6,
                     QStringLiteral(".JRN")});
            if (curada && s == Archivos::Suceso::Escrito && n == 3)
                Archivos::QuitarFalla();
        });
        bool hecha = true;
        {
            const Cerrojo c(f.c.ruta());
            QVERIFY(c);
            hecha = op.Ejecutar();
        }
        Archivos::Trazar({});
        Archivos::QuitarFalla();
        QVERIFY(!hecha);
        QCOMPARE(op.Fallida(), Diario::NombrePropio());
        QCOMPARE(op.Ocupada(), false);
        QCOMPARE(op.Pendiente(), !curada);
        if (curada) {
            QCOMPARE(f.archivos(), antes);
        } else {
            // The only whole copy is in memory: this gate keeps the folder's
            // lock, and every other one (another thread's too) finds it busy.
            QVERIFY(!Diario::Vacio(f.c.ruta()));
            QCOMPARE(Diario::EnMemoria(), QStringList{f.c.ruta()});
            bool ocupada = false;
            std::thread([&] {
                ocupada = !Cerrojo(f.c.ruta(), std::chrono::milliseconds(0)).seguir();
            }).join();
            QVERIFY(ocupada);
            QCOMPARE(Cerrojo::Tenidas(), 0); // held by no operation: boxes may be shown
        }
        if (alFinal) {
            Diario::Terminar();
            QVERIFY(Diario::EnMemoria().isEmpty());
            QCOMPARE(f.archivos(), antes);
            Cerrojo::Retener(f.c.ruta(), false); // the process would end here
        }
        {
            const Cerrojo c(f.c.ruta());
            QVERIFY(c.seguir());
        }
        QVERIFY(Diario::EnMemoria().isEmpty());
        QCOMPARE(f.archivos(), antes);
        QVERIFY(Diario::Vacio(f.c.ruta()));
        QVERIFY(Cerrojo::TomarAvisos().isEmpty());
        QVERIFY(Cerrojo::Excluye(f.c.ruta()));
        QVERIFY(f.operacion().Ejecutar());
    }

    // Writes, syncs and the journal in their order: the journal synced
    // before the first data write, every data file synced before the
    // journal is emptied, and the emptying synced before the operation ends.
    void ordenDeSincronizacion()
    {
        Carpeta f;
        Diario::Operacion op = f.operacion();
        Diario::Operacion previa(f.c.ruta(), QStringLiteral("previa"));
        QVERIFY(previa.Registro(kA, 1, R('p')));
        QVERIFY(previa.Ejecutar()); // the journal made
        bool hecha = false;
        const QStringList traza = Trazado([&] { hecha = op.Ejecutar(); });
        QVERIFY(hecha);
        const QString carpeta = QFileInfo(f.c.ruta()).fileName();
        const QStringList esperado = {"w J",          "s J",     "w " + kA, "s " + kA,
                                      "w " + kB,      "s " + kB, "w " + kC, "s " + kC,
                                      "s " + carpeta, // C was made: its folder synced
                                      "w J",          "s J"};
        QCOMPARE(traza, esperado);
    }

    // A journal cut short was being written when its process ended: no data
    // write followed it, so nothing is touched. A whole one of a process of
    // this machine that is gone puts back every write it names, at once,
    // and goes.
    void diarioCortado()
    {
        Carpeta f;
        const auto antes = f.archivos();
        Diario::Operacion op = f.operacion();
        QVERIFY(op.Ejecutar());
        const auto despues = f.archivos();
        const QByteArray diario = Diario::Codificar(Muerto(), op.Escrituras());
        for (qsizetype n = 0; n < diario.size(); n += (n < 80 ? 1 : 5)) {
            QVERIFY(EscribirArchivo(f.en(kAjeno), diario.left(n)));
            QCOMPARE(Diario::Recuperar(f.c.ruta()), Diario::Estado::Limpio);
            QVERIFY2(f.archivos() == despues, qPrintable(QString::number(n)));
        }
        // A byte changed anywhere past the owner's block: not a journal.
        for (qsizetype n = 64; n < diario.size(); n += 7) {
            QByteArray roto = diario;
            roto[n] = char(roto[n] ^ 0x20);
            QVERIFY(EscribirArchivo(f.en(kAjeno), roto));
            QCOMPARE(Diario::Recuperar(f.c.ruta()), Diario::Estado::Limpio);
            QCOMPARE(f.archivos(), despues);
        }
        QVERIFY(EscribirArchivo(f.en(kAjeno), diario));
        QCOMPARE(Diario::Recuperar(f.c.ruta()), Diario::Estado::Limpio);
        QCOMPARE(f.archivos(), antes);
        QVERIFY(!QFile::exists(f.en(kAjeno))); // put back and removed
    }

    // Whose journal it is decides when it is put back.
    void dueno_data()
    {
        QTest::addColumn<int>("quien");
        QTest::addColumn<bool>("alMomento");
        QTest::newRow("this thread's own") << 0 << true;
        QTest::newRow("a process of this machine that is gone") << 1 << true;
        QTest::newRow("a process of this machine still running") << 2 << false;
        QTest::newRow("another machine") << 3 << false;
        QTest::newRow("damaged owner") << 4 << false;
        // A journal this process claimed and could not finish (another gate
        // meddled): taken up again at once.
        QTest::newRow("this process's unfinished claim") << 5 << true;
    }
    void dueno()
    {
        QFETCH(int, quien);
        QFETCH(bool, alMomento);
        // The wait is passed by moving this process's clock, never by sleeping:
        // the first look falls within it however slow the machine is.
        Diario::FijarAbandono(kLargo);
        Carpeta f;
        const auto antes = f.archivos();
        Diario::Operacion op = f.operacion();
        QVERIFY(op.Ejecutar());
        const auto despues = f.archivos();
        const OtroProcesoVivo vivo;
        const Diario::Dueno d = quien == 1   ? Muerto()
                                : quien == 2 ? vivo.dueno()
                                : quien == 3 ? OtraMaquina()
                                             : Diario::EsteProceso();
        QByteArray diario = Diario::Codificar(d, op.Escrituras());
        if (quien == 4)
            diario[20] = char(diario[20] ^ 1);
        const QString ruta = quien == 0 ? f.propio() : f.en(kAjeno);
        QVERIFY(EscribirArchivo(ruta, diario));
        {
            // The lock is not granted while the journal may be running.
            Cerrojo::FijarEspera(std::chrono::milliseconds(50));
            const Cerrojo c(f.c.ruta());
            Cerrojo::FijarEspera(Cerrojo::kEspera);
            QCOMPARE(c.seguir(), alMomento);
            QCOMPARE(f.archivos(), alMomento ? antes : despues);
            QCOMPARE(Diario::Listo(f.c.ruta(), std::chrono::milliseconds(0)), alMomento);
        }
        if (alMomento)
            return;
        Monotono::Adelantar(kLargo);
        const bool tomado = Cerrojo(f.c.ruta(), std::chrono::milliseconds(0)).seguir();
        // A process of this machine that still runs is never taken for stopped.
        QCOMPARE(tomado, quien != 2);
        QCOMPARE(f.archivos(), quien == 2 ? despues : antes);
    }

    // Another machine's journal, emptied or whole, left unchanged for the
    // wait, changes between this gate's look and its claim, or after the
    // claim: its writer has begun an operation in it (and may be about to
    // write its first record, having found its journal its own). Nothing is
    // put back and nothing removed: the journal goes back to its name as its
    // writer left it, the folder is busy, and the wait starts again. Its
    // writer's record that lands then is put back once the journal has stood
    // unchanged for the whole wait.
    void cambiaAlReclamar_data()
    {
        QTest::addColumn<bool>("entero");  // the journal looked at was whole (else emptied)
        QTest::addColumn<QString>("paso"); // the claimer's step where its writer begins an operation
        QTest::addColumn<bool>("rehecho"); // and its writer has made a new journal at its name
        const QString quitar = QStringLiteral("recuperar: quitar"),
                      decidido = QStringLiteral("recuperar: decidido"),
                      reclamado = QStringLiteral("recuperar: reclamado");
        QTest::newRow("emptied, changed before the claim") << false << quitar << false;
        QTest::newRow("emptied, changed after the claim") << false << reclamado << false;
        QTest::newRow("emptied, changed after the claim, a new one at its name")
            << false << reclamado << true;
        QTest::newRow("whole, changed before the claim") << true << decidido << false;
        QTest::newRow("whole, changed after the claim") << true << reclamado << false;
    }
    void cambiaAlReclamar()
    {
        QFETCH(bool, entero);
        QFETCH(QString, paso);
        QFETCH(bool, rehecho);
        Carpeta f;
        Diario::Operacion op = f.operacion();
        const auto antes = f.archivos();
        Diario::FijarAbandono(kLargo);
        QVERIFY(EscribirArchivo(f.en(kAjeno), entero ? Diario::Codificar(OtraMaquina(), op.Escrituras(), 1)
                                                     : VacioDeOtraMaquina(1)));
        // The writer keeps its journal open, as a gate does.
        const int fd = ::open(QFile::encodeName(f.en(kAjeno)).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(fd >= 0);
        const QByteArray nuevo = Diario::Codificar(OtraMaquina(), op.Escrituras(), 2);
        QCOMPARE(Diario::Recuperar(f.c.ruta()), entero ? Diario::Estado::Ocupado : Diario::Estado::Limpio);
        Monotono::Adelantar(kLargo);
        bool hecho = false;
        Caida::AlPaso([&](const QString& p) {
            if (p == paso && !hecho)
                hecho = ::pwrite(fd, nuevo.constData(), size_t(nuevo.size()), 0) == nuevo.size() &&
                        (!rehecho || EscribirArchivo(f.en(kAjeno), VacioDeOtraMaquina(5)));
        });
        const Diario::Estado estado = Diario::Recuperar(f.c.ruta());
        Caida::AlPaso({});
        QVERIFY(hecho);
        QCOMPARE(estado, Diario::Estado::Ocupado);
        // Back at its name; or, with a new journal there, left under the claimed name.
        const QStringList diarios = QDir(f.c.ruta()).entryList({QStringLiteral("*.JRN")}, QDir::Files);
        QCOMPARE(diarios.size(), rehecho ? 2 : 1);
        const QString suyo = rehecho ? diarios.value(diarios.first() == kAjeno ? 1 : 0) : kAjeno;
        struct stat abierto, aqui;
        QVERIFY(::fstat(fd, &abierto) == 0 && ::stat(QFile::encodeName(f.en(suyo)).constData(), &aqui) == 0);
        QCOMPARE(aqui.st_ino, abierto.st_ino);
        QCOMPARE(LeerArchivo(f.en(suyo)), nuevo);
        if (rehecho)
            QCOMPARE(LeerArchivo(f.en(kAjeno)), VacioDeOtraMaquina(5));
        ::close(fd);

        // Its writer's first record lands; then the writer stops for good.
        QVERIFY(EscribirArchivo(f.en(kA), R('a') + R('X')));
        QCOMPARE(Diario::Recuperar(f.c.ruta()), Diario::Estado::Ocupado);
        Monotono::Adelantar(kLargo / 2);
        QCOMPARE(Diario::Recuperar(f.c.ruta()), Diario::Estado::Ocupado);
        QCOMPARE(LeerArchivo(f.en(kA)), R('a') + R('X'));
        Monotono::Adelantar(kLargo);
        QCOMPARE(Diario::Recuperar(f.c.ruta()), Diario::Estado::Limpio);
        QCOMPARE(f.archivos(), antes);
        // Put back, it stays emptied as the put-back's trace until a lock
        // has found it unchanged for the wait.
        QCOMPARE(QDir(f.c.ruta()).entryList({QStringLiteral("*.JRN")}, QDir::Files).size(), 1);
        QVERIFY(Diario::Vacio(f.c.ruta()));
        QCOMPARE(Diario::Recuperar(f.c.ruta()), Diario::Estado::Limpio);
        Monotono::Adelantar(kLargo);
        QCOMPARE(Diario::Recuperar(f.c.ruta()), Diario::Estado::Limpio);
        QCOMPARE(QDir(f.c.ruta()).entryList({QStringLiteral("*.JRN")}, QDir::Files), QStringList{});
    }

    // A process that has ended and waits for its parent to reap it (a
    // zombie) writes no more: its journal is not a running gate's.
    void duenoZombi()
    {
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(0);
        QVERIFY(pid > 0);
        siginfo_t info{};
        QCOMPARE(::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT), 0); // ended, not reaped
        Diario::Dueno d = Diario::EsteProceso();
        d.pid = quint32(pid);
        const QByteArray stat = LeerArchivo(QStringLiteral("/proc/%1/stat").arg(pid));
        d.inicio = stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(19).toULongLong();
        const auto vive = Diario::Vive(d);
        ::waitpid(pid, nullptr, 0);
        QVERIFY(d.inicio != 0);
        QCOMPARE(vive, std::optional<bool>(false));
    }

    // A reader that takes no lock (a monitor refreshed again and again)
    // removes other machines' emptied journals once they have stood
    // unchanged for the wait, as a lock does; a running gate's stays.
    void restosSinCerrojo()
    {
        Diario::FijarAbandono(kLargo);
        Carpeta f;
        constexpr int kRestos = 1000;
        for (int i = 0; i < kRestos; ++i)
            QVERIFY(EscribirArchivo(
                f.en(QStringLiteral("Quiveral.%1.JRN")
                         .arg(QString::number(i + 0x1000, 16).toUpper().rightJustified(16, u'0'))),
                VacioDeOtraMaquina(quint64(i))));
        const OtroProcesoVivo vivo;
        QByteArray suyo = Diario::Codificar(vivo.dueno(), {}, 3).first(64 + 12 + 8);
        suyo.replace(64, 12, QByteArray(12, '\0'));
        QVERIFY(EscribirArchivo(f.en(kAjeno), suyo));
        QVERIFY(Diario::Listo(f.c.ruta()));
        QCOMPARE(QDir(f.c.ruta()).entryList({QStringLiteral("*.JRN")}, QDir::Files).size(), kRestos + 1);
        Monotono::Adelantar(kLargo);
        QVERIFY(Diario::Listo(f.c.ruta()));
        QCOMPARE(QDir(f.c.ruta()).entryList({QStringLiteral("*.JRN")}, QDir::Files), QStringList{kAjeno});
    }

    // Another machine's journal that changes is not abandoned: each change
    // starts the wait again.
    void cambiaEntreTanto()
    {
        Diario::FijarAbandono(kLargo);
        Carpeta f;
        Diario::Operacion op = f.operacion();
        QVERIFY(op.Ejecutar());
        const auto despues = f.archivos();
        QVERIFY(EscribirArchivo(f.en(kAjeno), Diario::Codificar(OtraMaquina(), op.Escrituras(), 1)));
        QCOMPARE(Diario::Recuperar(f.c.ruta()), Diario::Estado::Ocupado);
        Monotono::Adelantar(kLargo * 2 / 3);
        QVERIFY(EscribirArchivo(f.en(kAjeno), Diario::Codificar(OtraMaquina(), op.Escrituras(), 2)));
        Monotono::Adelantar(kLargo * 2 / 3);
        // Past the wait since the first look, but changed within it.
        QCOMPARE(Diario::Recuperar(f.c.ruta()), Diario::Estado::Ocupado);
        QCOMPARE(f.archivos(), despues);
        Monotono::Adelantar(kLargo * 2 / 3);
        QCOMPARE(Diario::Recuperar(f.c.ruta()), Diario::Estado::Ocupado);
        Monotono::Adelantar(kLargo / 3);
        QCOMPARE(Diario::Recuperar(f.c.ruta()), Diario::Estado::Limpio);
    }

    // Putting back touches only what the operation wrote: a record changed
    // since, or a file another gate appended to after the write, stays; and
    // then nothing of the journal goes back (C, as this operation made it,
    // stays too), the journal stays whole and the folder is refused.
    void soloLoPropio()
    {
        Carpeta f;
        Diario::Operacion op = f.operacion();
        QVERIFY(op.Ejecutar());
        QVERIFY(EscribirArchivo(f.en(kA), R('a') + R('W')));          // rewritten by another gate
        QVERIFY(EscribirArchivo(f.en(kB), R('b') + R('Y') + R('c'))); // appended to by another gate
        const auto ajenos = f.archivos();
        QVERIFY(EscribirArchivo(f.propio(), Diario::Codificar(Diario::EsteProceso(), op.Escrituras())));
        QCOMPARE(Diario::Recuperar(f.c.ruta()), Diario::Estado::Fallido);
        QCOMPARE(f.archivos(), ajenos);
        QVERIFY(!Diario::Vacio(f.c.ruta()));
        QCOMPARE(Diario::Pendiente(f.c.ruta()), kB); // looked at from the last write back
    }

    // A power cut during write-back tears a record that crosses a page of
    // the disk's cache (record 22 of 188 bytes: 148 bytes in the first
    // page, 40 in the next): part new, part old (zeros where the write
    // lengthened the file or made it). Such a record is put back whole; one
    // holding a byte that is neither old nor new cannot be put back: it is
    // left as it is, the journal stays whole and the folder is refused,
    // that record named.
    void desgarrado_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<qint64>("tamano"); // the file's length before the write (-1: not there)
        QTest::addColumn<QByteArray>("hallado");
        QTest::addColumn<bool>("devuelto");
        const QByteArray nuevo(148, 'n'), viejo(40, 'o'), cero(40, '\0');
        const qint64 antes = 21 * kL;
        QTest::newRow("rewritten: the first page new, the rest old")
            << kA << antes + kL << nuevo + viejo << true;
        QTest::newRow("rewritten: the first page old, the rest new")
            << kA << antes + kL << QByteArray(148, 'o') + QByteArray(40, 'n') << true;
        QTest::newRow("rewritten: a byte neither")
            << kA << antes + kL << nuevo + viejo.first(39) + 'x' << false;
        QTest::newRow("appended: the first page new, the rest not written")
            << kB << antes << nuevo + cero << true;
        QTest::newRow("appended: a byte neither") << kB << antes << nuevo + cero.first(39) + 'x' << false;
        QTest::newRow("file made: the first page new, the rest not written")
            << kC << -1LL << nuevo + cero << true;
        QTest::newRow("file made: a byte neither") << kC << -1LL << 'x' + nuevo.first(147) + cero << false;
        QTest::newRow("file made: cut short inside the record (a short write)")
            << kC << -1LL << nuevo.first(100) << true;
    }
    void desgarrado()
    {
        QFETCH(QString, nombre);
        QFETCH(qint64, tamano);
        QFETCH(QByteArray, hallado);
        QFETCH(bool, devuelto);
        CarpetaPrueba c;
        const qint64 posicion = 21 * kL;
        const QByteArray delante = tamano < 0 ? QByteArray(posicion, '\0') : QByteArray(posicion, 'a');
        const QByteArray viejos = tamano > posicion ? R('o') : QByteArray();
        const QByteArray antes = tamano < 0 ? QByteArray() : delante + viejos;
        QVERIFY(EscribirArchivo(c.en(nombre), delante + hallado));
        const Diario::Escritura e{nombre, posicion, R('n'), true, tamano, viejos};
        QVERIFY(EscribirArchivo(c.en(kAjeno), Diario::Codificar(Muerto(), {e})));
        QCOMPARE(Diario::Recuperar(c.ruta()), devuelto ? Diario::Estado::Limpio : Diario::Estado::Fallido);
        QCOMPARE(QFile::exists(c.en(nombre)), !devuelto || tamano >= 0);
        if (QFile::exists(c.en(nombre)))
            QCOMPARE(LeerArchivo(c.en(nombre)), devuelto ? antes : delante + hallado);
        QCOMPARE(Diario::Vacio(c.ruta()), devuelto); // refused: the journal stays whole
        if (!devuelto) {
            const Diario::Impedimento i = Diario::Impide(c.ruta());
            QCOMPARE(i.archivo, nombre);
            QCOMPARE(i.posicion, posicion);
            QVERIFY(i.ajeno);
            QVERIFY(Diario::Motivo(c.ruta()).startsWith(QStringLiteral("el registro 22 de su archivo ") +
                                                        nombre));
        }
    }

    // A journal is put back whole or not at all: one of its records holding
    // a byte neither old nor new (a damaged sector), or a file it names that
    // cannot be read, keeps every other file as it is too, and the journal
    // whole; once the record is mended, the next lock puts all of it back.
    void enteroONada_data()
    {
        QTest::addColumn<QString>("danado");
        QTest::addColumn<bool>("ilegible"); // a folder where the file was, instead of a damaged byte
        QTest::newRow("a rewritten record, a byte neither") << kA << false;
        QTest::newRow("an appended record, a byte neither") << kB << false;
        QTest::newRow("a file made, a byte neither") << kC << false;
        QTest::newRow("the appended-to file unreadable") << kB << true;
    }
    void enteroONada()
    {
        QFETCH(QString, danado);
        QFETCH(bool, ilegible);
        Carpeta f;
        const auto antes = f.archivos();
        Diario::Operacion op = f.operacion();
        QVERIFY(op.Ejecutar());
        const auto despues = f.archivos();
        QVERIFY(EscribirArchivo(f.en(kAjeno), Diario::Codificar(Muerto(), op.Escrituras())));
        const QByteArray sano = LeerArchivo(f.en(danado));
        if (ilegible) {
            QVERIFY(QFile::remove(f.en(danado)));
            QVERIFY(QDir().mkdir(f.en(danado)));
        } else {
            QByteArray roto = sano;
            roto[roto.size() - 7] = 'x';
            QVERIFY(EscribirArchivo(f.en(danado), roto));
        }
        auto esperado = despues;
        esperado[danado] = ilegible ? QByteArray() : LeerArchivo(f.en(danado));
        QCOMPARE(Diario::Recuperar(f.c.ruta()), Diario::Estado::Fallido);
        auto ahora = f.archivos();
        if (ilegible)
            ahora[danado] = QByteArray();
        QCOMPARE(ahora, esperado); // nothing of it put back
        QVERIFY(!Diario::Vacio(f.c.ruta()));
        QCOMPARE(Diario::Pendiente(f.c.ruta()), danado);
        QCOMPARE(Diario::Impide(f.c.ruta()).ajeno, !ilegible);
        // Nothing goes on the folder meanwhile.
        Diario::Operacion otra(f.c.ruta(), QStringLiteral("otra"));
        QVERIFY(otra.Registro(danado == kA ? kB : kA, 5, R('Q')));
        QVERIFY(!otra.Ejecutar());
        QVERIFY(otra.Pendiente());
        QCOMPARE(otra.Fallida(), danado);
        // Mended: all of it goes back at the next lock.
        if (ilegible)
            QVERIFY(QDir().rmdir(f.en(danado)));
        QVERIFY(EscribirArchivo(f.en(danado), sano));
        QCOMPARE(Diario::Recuperar(f.c.ruta()), Diario::Estado::Limpio);
        QCOMPARE(f.archivos(), antes);
        QVERIFY(Diario::Pendiente(f.c.ruta()).isEmpty());
    }

    // A file changed since it was planned (another gate that reaches the
    // folder by another path appended to it, or rewrote a record): nothing
    // is written, and the operation ends as for a busy folder. Another
    // gate's record is never written over.
    void alargadoEntreTanto_data()
    {
        QTest::addColumn<QString>("archivo");
        QTest::newRow("appended to") << kB;
        QTest::newRow("record rewritten") << kA;
    }
    void alargadoEntreTanto()
    {
        QFETCH(QString, archivo);
        Carpeta f;
        Diario::Operacion op = f.operacion();
        const QByteArray otro = archivo == kB ? R('b') + R('O') : R('a') + R('O');
        QVERIFY(EscribirArchivo(f.en(archivo), otro));
        const auto antes = f.archivos();
        QVERIFY(!op.Ejecutar());
        QVERIFY(op.Ocupada());
        QCOMPARE(f.archivos(), antes);
        QVERIFY(Diario::Vacio(f.c.ruta()));
    }

    // Another gate's journal that began or ended an operation since this
    // gate took the lock (the two held "the lock" at once): this one writes
    // nothing and ends as for a busy folder.
    void otraPuertaEntreTanto_data()
    {
        QTest::addColumn<bool>("entera");
        QTest::newRow("its journal whole now") << true;
        QTest::newRow("its operation ended meanwhile") << false;
    }
    void otraPuertaEntreTanto()
    {
        QFETCH(bool, entera);
        Carpeta f;
        Diario::Operacion previa(f.c.ruta(), QStringLiteral("previa"));
        QVERIFY(previa.Registro(kA, 1, R('a')));
        QByteArray vacio = Diario::Codificar(Diario::EsteProceso(), previa.Escrituras(), 7);
        vacio.replace(64, 12, QByteArray(12, '\0')); // emptied after its 7th operation
        QVERIFY(EscribirArchivo(f.en(kAjeno), vacio));
        const auto antes = f.archivos();
        const Cerrojo c(f.c.ruta());
        QVERIFY(c);
        Diario::Operacion op = f.operacion();
        QByteArray otro = Diario::Codificar(Diario::EsteProceso(), previa.Escrituras(), 8);
        if (!entera)
            otro.replace(64, 12, QByteArray(12, '\0'));
        QVERIFY(EscribirArchivo(f.en(kAjeno), otro));
        QVERIFY(!op.Ejecutar());
        QVERIFY(op.Ocupada());
        QCOMPARE(f.archivos(), antes);
    }

    // A journal may name only the record files operations write, at a
    // record's place; anything else is not a journal of ours.
    void nombresAjenos_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<qint64>("posicion");
        QTest::addColumn<int>("largo");
        QTest::newRow("parent") << ".." << 0LL << 188;
        QTest::newRow("path") << "../Quiveral.ACT" << 0LL << 188;
        QTest::newRow("absolute") << "/tmp/x" << 0LL << 188;
        QTest::newRow("backslash") << "a\\b" << 0LL << 188;
        QTest::newRow("empty") << "" << 0LL << 188;
        QTest::newRow("a link or any other file") << "evil" << 0LL << 188;
        QTest::newRow("the lock file") << "Quiveral.LCK" << 0LL << 64;
        QTest::newRow("a journal") << "Quiveral.00000000000000AA.JRN" << 0LL << 188;
        QTest::newRow("not a whole record") << "Quiveral.ACT" << 0LL << 100;
        QTest::newRow("between two records") << "Quiveral.ACT" << 94LL << 188;
        QTest::newRow("past 2^31 records") << "Quiveral.HST" << (qint64(1) << 31) * 188 << 188;
        QTest::newRow("past ext4's largest file") << "Quiveral.HFC" << (qint64(1) << 46) << 10;
    }
    void nombresAjenos()
    {
        QFETCH(QString, nombre);
        QFETCH(qint64, posicion);
        QFETCH(int, largo);
        Diario::Escritura e{nombre, posicion, QByteArray(largo, 'X'), true, 4, "aaaa"};
        QVERIFY(!Diario::Decodificar(Diario::Codificar(Diario::EsteProceso(), {e})));
        Carpeta f;
        Diario::Operacion op(f.c.ruta(), QStringLiteral("prueba"));
        QVERIFY(!op.Escribir(nombre, posicion, QByteArray(largo, 'X')));
    }

    // A journal that cannot be put back stays, and no operation goes on
    // the folder while it does.
    void diarioPendiente()
    {
        Carpeta f;
        Diario::Operacion op = f.operacion();
        QVERIFY(op.Ejecutar());
        QVERIFY(EscribirArchivo(f.en(kAjeno), Diario::Codificar(Muerto(), op.Escrituras())));
        QVERIFY(QFile::remove(f.en(kA)));
        QVERIFY(QDir().mkdir(f.en(kA))); // a folder where the record file was: unreadable
        QCOMPARE(Diario::Recuperar(f.c.ruta()), Diario::Estado::Fallido);
        QVERIFY(!Diario::Vacio(f.c.ruta()));
        const auto antes = f.archivos();
        Diario::Operacion otra(f.c.ruta(), QStringLiteral("otra"));
        QVERIFY(otra.Registro(kB, 5, R('Q')));
        QVERIFY(!otra.Ejecutar());
        QVERIFY(otra.Pendiente());
        QCOMPARE(otra.Fallida(), kA); // the file that could not be put back
        QCOMPARE(f.archivos(), antes);
    }

    // Links in the folder are never followed: not at the journal's name,
    // not at a record file's name.
    void enlaces_data()
    {
        QTest::addColumn<QString>("enlace");
        QTest::newRow("the journal") << "journal";
        QTest::newRow("a record file") << kA;
    }
    void enlaces()
    {
        QFETCH(QString, enlace);
        Carpeta f;
        CarpetaPrueba fuera;
        const QString victima = fuera.en(QStringLiteral("victima"));
        QVERIFY(EscribirArchivo(victima, R('v') + R('v')));
        const QString nombre = enlace == u"journal" ? Diario::NombrePropio() : enlace;
        QFile::remove(f.en(nombre));
        QVERIFY(QFile::link(victima, f.en(nombre)));
        Diario::Operacion op(f.c.ruta(), QStringLiteral("prueba"));
        const bool planeada = op.Registro(kA, 2, R('X')) && op.Registro(kB, 2, R('Y'));
        QVERIFY(!planeada || !op.Ejecutar());
        if (planeada)
            QCOMPARE(op.Fallida(), nombre);
        QCOMPARE(LeerArchivo(victima), R('v') + R('v'));
        QCOMPARE(LeerArchivo(f.en(kB)), R('b'));
    }

    // A file a gate makes in the folder takes the permission bits of the
    // folder's record files, not the process's umask.
    void permisos()
    {
        Carpeta f;
        QVERIFY(::chmod(QFile::encodeName(f.en(kA)).constData(), 0666) == 0);
        const mode_t viejo = ::umask(022);
        const bool hecho = f.operacion().Ejecutar();
        ::umask(viejo);
        QVERIFY(hecho);
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(f.en(kC)).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 0777, 0666u);
        QVERIFY(::stat(QFile::encodeName(f.propio()).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 0777, 0666u);
    }

    // An emptied journal goes with its thread, unless an operation of the
    // thread wrote the files less than the wait before: then it stays as
    // that operation's trace until a lock has found it unchanged for the
    // wait. The thread's descriptors go.
    void alTerminarElHilo_data()
    {
        QTest::addColumn<bool>("escribio"); // its operation wrote the files (else the folder was busy)
        QTest::addColumn<bool>("reciente"); // less than the wait before the thread ended
        QTest::addColumn<bool>("devuelto"); // its lock put back its own whole journal, instead
        QTest::newRow("wrote just before it ended") << true << true << false;
        QTest::newRow("wrote the wait before it ended") << true << false << false;
        QTest::newRow("found the folder busy just before it ended") << false << true << false;
        QTest::newRow("put back its journal just before it ended") << true << true << true;
    }
    void alTerminarElHilo()
    {
        QFETCH(bool, escribio);
        QFETCH(bool, reciente);
        QFETCH(bool, devuelto);
        Carpeta f;
        QString nombre;
        int fds = -1;
        int lck = -1;
        bool hecha = false;
        const auto antes = f.archivos();
        std::thread hilo([&] {
            if (devuelto) {
                // Its operation's writes and its journal whole, left by a
                // failure: its next lock puts them back.
                Diario::Operacion op = f.operacion();
                hecha =
                    EscribirArchivo(f.propio(), Diario::Codificar(Diario::EsteProceso(), op.Escrituras())) &&
                    EscribirArchivo(f.en(kA), R('a') + R('X'));
                const Cerrojo c(f.c.ruta());
                hecha = hecha && c && f.archivos() == antes;
            } else {
                const Cerrojo c(f.c.ruta());
                Diario::Operacion op = f.operacion();
                if (!escribio) // another gate appended to a file the operation planned to write
                    EscribirArchivo(f.en(kB), R('b') + R('O'));
                hecha = op.Ejecutar();
            }
            if (!reciente)
                Monotono::Adelantar(Diario::kAbandono);
            nombre = Diario::NombrePropio();
            fds = DescriptoresAbiertos(f.en(nombre));
            lck = DescriptoresAbiertos(f.en(Cerrojo::kArchivo));
        });
        hilo.join(); // its thread-local objects gone
        QCOMPARE(hecha, escribio);
        QCOMPARE(fds, 1);
        QCOMPARE(lck, 1);
        QCOMPARE(DescriptoresAbiertos(f.en(Cerrojo::kArchivo)), 0);
        const bool queda = escribio && reciente;
        QCOMPARE(QFile::exists(f.en(nombre)), queda);
        if (!queda)
            return;
        QVERIFY(Diario::Vacio(f.c.ruta()));
        {
            const Cerrojo c(f.c.ruta());
            QVERIFY(c);
        }
        QVERIFY(QFile::exists(f.en(nombre)));
        Monotono::Adelantar(Diario::kAbandono);
        {
            const Cerrojo c(f.c.ruta());
            QVERIFY(c);
        }
        QVERIFY(!QFile::exists(f.en(nombre)));
    }

    // Another gate that held "the lock" at the same time (by a path whose
    // locks do not meet this one's) wrote the files between this one's lock
    // and its check, and is done: it made a whole operation and ended, or
    // put back the journal of a gate killed half way through an operation
    // begun after this one's lock. The journal, which was not there when the
    // lock was taken, is still there (emptied, under the claimer's name for
    // a put-back) as the trace of those writes, and this gate, which may
    // have read the files before them, writes nothing and ends as for a
    // busy folder.
    void otraPuertaEscribioYSeFue_data()
    {
        QTest::addColumn<bool>("devuelta");
        QTest::newRow("an operation, its gate ended") << false;
        QTest::newRow("a killed gate's operation put back") << true;
    }
    void otraPuertaEscribioYSeFue()
    {
        QFETCH(bool, devuelta);
        Carpeta f;
        const auto antes = f.archivos();
        const Cerrojo c(f.c.ruta());
        QVERIFY(c);
        Diario::Operacion op = f.operacion();
        Diario::Operacion suya(f.c.ruta(), QStringLiteral("otra"));
        QVERIFY(suya.Registro(kNSR, 1, R('n')));
        bool hecha = false;
        if (devuelta) {
            // The killed gate's record is on the disk, and its journal.
            QVERIFY(EscribirArchivo(f.en(kNSR), R('n')));
            QVERIFY(EscribirArchivo(f.en(kAjeno), Diario::Codificar(Muerto(), suya.Escrituras(), 5)));
        }
        std::thread otra([&] {
            hecha = devuelta ? Diario::Recuperar(f.c.ruta()) == Diario::Estado::Limpio : suya.Ejecutar();
        });
        otra.join();
        QVERIFY(hecha);
        QCOMPARE(QFile::exists(f.en(kNSR)), !devuelta);
        QVERIFY(!QFile::exists(f.en(kAjeno)));
        QVERIFY(!op.Ejecutar());
        QVERIFY(op.Ocupada());
        QCOMPARE(f.archivos(), antes);
    }

    // An emptied journal keeps nothing of the operation: its writer's
    // block, 12 zero bytes and the count of its operations, and no byte
    // more, whether the operation was done, undone after a failed write, or
    // put back at the next lock.
    void vaciadoSinRastro_data()
    {
        QTest::addColumn<QString>("como");
        QTest::newRow("done") << "hecha";
        QTest::newRow("a write failed, undone") << "fallida";
        QTest::newRow("put back at the next lock") << "devuelta";
    }
    void vaciadoSinRastro()
    {
        QFETCH(QString, como);
        Carpeta f;
        Diario::Operacion op = f.operacion();
        if (como == u"fallida")
            Archivos::InyectarFalla({Archivos::Falla::Tipo::Escritura, 2, kB});
        QCOMPARE(op.Ejecutar(), como != u"fallida");
        Archivos::QuitarFalla();
        if (como == u"devuelta") {
            QVERIFY(
                EscribirArchivo(f.propio(), Diario::Codificar(Diario::EsteProceso(), op.Escrituras(), 77)));
            QCOMPARE(Diario::Recuperar(f.c.ruta()), Diario::Estado::Limpio);
        }
        const QByteArray vacio = LeerArchivo(f.propio());
        QCOMPARE(vacio.size(), 64 + 12 + 8);
        QCOMPARE(vacio.first(64), Diario::Codificar(Diario::EsteProceso(), {}).first(64));
        QCOMPARE(vacio.sliced(64, 12), QByteArray(12, '\0'));
        if (como == u"devuelta")
            QCOMPARE(vacio.sliced(76), BytesNumero(77, 8));
        else
            QVERIFY(vacio.sliced(76) != QByteArray(8, '\0'));
    }

    // A write the disk cuts short is undone, and its undo (and every other
    // write's) is synced before the journal is emptied: a power cut right
    // after the emptying finds every file as it was.
    void deshechaSincronizada_data()
    {
        QTest::addColumn<QString>("archivo");
        QTest::newRow("a record rewritten") << kA;
        QTest::newRow("a record appended") << kB;
        QTest::newRow("a file made") << kC;
    }
    void deshechaSincronizada()
    {
        QFETCH(QString, archivo);
        Carpeta f;
        const auto antes = f.archivos();
        Diario::Operacion op = f.operacion();
        Archivos::InyectarFalla({Archivos::Falla::Tipo::Escritura, 2, archivo});
        bool hecha = true;
        const QStringList traza = Trazado([&] { hecha = op.Ejecutar(); });
        Archivos::QuitarFalla();
        QVERIFY(!hecha);
        QCOMPARE(f.archivos(), antes);
        QVERIFY(Diario::Vacio(f.c.ruta()));
        // The journal written and synced, then emptied last of all.
        QCOMPARE(traza.mid(0, 2), (QStringList{"w J", "s J"}));
        QCOMPARE(traza.mid(traza.size() - 2), (QStringList{"w J", "s J"}));
        const qsizetype vaciado = traza.size() - 2;
        // Each file written is synced after its last write, before that; a
        // file the failed write made is gone, and its folder synced.
        const QString carpeta = QFileInfo(f.c.ruta()).fileName();
        for (const QString& n : {kA, kB, kC}) {
            const qsizetype ultima = traza.lastIndexOf("w " + n, vaciado);
            if (ultima < 0)
                continue;
            const QString sincronia = QFile::exists(f.en(n)) ? "s " + n : "s " + carpeta;
            QVERIFY2(traza.indexOf(sincronia, ultima) > ultima && traza.indexOf(sincronia, ultima) < vaciado,
                     qPrintable(n + QStringLiteral(": ") + traza.join(QStringLiteral(", "))));
        }
    }

    // Files at journal names that hold nothing to put back and wait for
    // the abandonment wait (an earlier version's emptied journal with its
    // old bytes behind the cleared head, an empty file, another machine's
    // damaged journal): an operation under the lock goes through, and
    // nobody is told that the lock does not exclude.
    void restosQuietos_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("an earlier version's emptied journal")
            << "Quiveral.JRN" << QByteArray(12, '\0') + QByteArray(300, 'x');
        QTest::newRow("an empty file") << QString(kAjeno) << QByteArray();
        QByteArray danado = Diario::Codificar(OtraMaquina(), {});
        danado[100] = 'x';
        QTest::newRow("another machine's damaged journal") << QString(kAjeno) << danado + QByteArray(50, 'y');
    }
    void restosQuietos()
    {
        QFETCH(QString, nombre);
        QFETCH(QByteArray, bytes);
        Carpeta f;
        QVERIFY(EscribirArchivo(f.en(nombre), bytes));
        Cerrojo::TomarAvisos();
        {
            const Cerrojo c(f.c.ruta());
            QVERIFY(c);
            Diario::Operacion op = f.operacion();
            QVERIFY(op.Ejecutar());
        }
        QVERIFY(Cerrojo::TomarAvisos().isEmpty());
        QVERIFY(Cerrojo::Excluye(f.c.ruta()));
        QCOMPARE(LeerArchivo(f.en(nombre)), bytes); // left for the wait
    }

    // The previous version's single journal, "Quiveral.JRN", left whole by a
    // crash before the upgrade: taken for another machine's, so put back
    // once it has stayed unchanged for the wait (the folder busy until
    // then), and removed. One that version emptied (its head cleared, the
    // rest left as it was) puts nothing back and is removed after the wait.
    void diarioAnterior_data()
    {
        QTest::addColumn<bool>("entero");
        QTest::newRow("left whole by a crash") << true;
        QTest::newRow("emptied") << false;
    }
    void diarioAnterior()
    {
        QFETCH(bool, entero);
        Diario::FijarAbandono(kLargo);
        Carpeta f;
        const auto antes = f.archivos();
        Diario::Operacion op = f.operacion();
        QVERIFY(op.Ejecutar());
        const auto despues = f.archivos();
        QByteArray viejo = DiarioAnterior(op.Escrituras());
        if (!entero)
            viejo.replace(0, 12, QByteArray(12, '\0'));
        const QString ruta = f.en(QStringLiteral("Quiveral.JRN"));
        QVERIFY(EscribirArchivo(ruta, viejo));
        QCOMPARE(Diario::Recuperar(f.c.ruta()), entero ? Diario::Estado::Ocupado : Diario::Estado::Limpio);
        QCOMPARE(Diario::Listo(f.c.ruta(), std::chrono::milliseconds(0)), !entero);
        QCOMPARE(f.archivos(), despues);
        QVERIFY(QFile::exists(ruta));
        Monotono::Adelantar(kLargo);
        QCOMPARE(Diario::Recuperar(f.c.ruta()), Diario::Estado::Limpio);
        QCOMPARE(f.archivos(), entero ? antes : despues);
        QVERIFY(!QFile::exists(ruta));
        QVERIFY(Diario::Vacio(f.c.ruta()));
    }

    // A journal with a valid checksum left by a gate that is gone, naming
    // writes no operation of ours makes: nothing grows (not even for a
    // moment), nothing is cut or deleted; the files hold what it cannot put
    // back, so it stays whole and the folder is refused. One whose old
    // bytes could not have been in the old file is no journal of ours, and
    // goes. A genuine one is put back, a file it made holding only a part of
    // what its write left (zeros before its record) removed.
    void devolucionImposible_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<qint64>("posicion");
        QTest::addColumn<QByteArray>("nuevos");
        QTest::addColumn<qint64>("tamano");
        QTest::addColumn<QByteArray>("viejos");
        QTest::addColumn<bool>("nuestro");     // Decodificar takes it
        QTest::addColumn<QByteArray>("queda"); // the file afterwards; null: as before; empty: removed
        QTest::addColumn<bool>("dosVeces");    // the file named again, its new and old bytes swapped
        QTest::addColumn<bool>("devuelto");    // put back (or not ours): the journal goes; else refused
        const QByteArray nada;
        const qint64 cercaDe1TiB = (qint64(1) << 40) - 100;
        const qint64 registro2a31 = qint64((1LL << 31) - 3) * 124; // record 2,147,483,646
        QTest::newRow("record 2^31 - 2 of a 372-byte member file, old bytes past its end")
            << kUSR << registro2a31 << QByteArray(124, 'n') << 372LL << QByteArray(124, 'v') << false << nada
            << false << true;
        QTest::newRow("a log write near 1 TiB, old bytes past the log's end")
            << kHFC << cercaDe1TiB << QByteArray(10, 'n') << 50LL << QByteArray(10, 'v') << false << nada
            << false << true;
        QTest::newRow("fewer old bytes than the write covered")
            << kA << 0LL << R('a') << 10LL * kL << QByteArray(10, 'v') << false << nada << false << true;
        QTest::newRow("old length 0, the last record of a file of 10")
            << kA << 9LL * kL << R('j') << 0LL << nada << true << nada << false << false;
        QTest::newRow("no file before, the last record of a history of 3")
            << kB << 2LL * kL << R('C') << -1LL << nada << true << nada << false << false;
        QTest::newRow("a write across the end, its bytes not there now")
            << kHFC << 40LL << QByteArray(20, 'n') << 50LL << QByteArray(10, 'v') << true << nada << false
            << false;
        QTest::newRow("a log write near 1 TiB, the log said empty before")
            << kHFC << cercaDe1TiB << QByteArray(10, 'n') << 0LL << nada << true << nada << false << false;
        QTest::newRow("record 2^31 - 2 of a member file said one record long before")
            << kUSR << registro2a31 << QByteArray(124, 'n') << 124LL << nada << true << nada << false
            << false;
        QByteArray act;
        for (char c = 'a'; c < 'a' + 10; ++c)
            act += c == 'c' ? R('o') : R(c);
        QTest::newRow("genuine: a record rewritten")
            << kA << 2LL * kL << R('c') << 10LL * kL << R('o') << true << act << false << true;
        QTest::newRow("genuine: a record appended")
            << kB << 2LL * kL << R('C') << 2LL * kL << nada << true << R('A') + R('B') << false << true;
        QTest::newRow("genuine: a file made")
            << kC << 0LL << R('z') << -1LL << nada << true << QByteArray("") << false << true;
        // Crafted: what no write leaves, and a file named twice.
        QTest::newRow("no file before, a file of zeros shorter than the write left")
            << kNSR << qint64(kL) << R('n') << -1LL << nada << true << QByteArray("") << false << true;
        QTest::newRow("one file named twice, a write and its undoing")
            << kUSR << 0LL << QByteArray(124, 'u') << 372LL << QByteArray(124, 'Y') << false << nada << true
            << true;
    }
    void devolucionImposible()
    {
        QFETCH(QString, nombre);
        QFETCH(qint64, posicion);
        QFETCH(QByteArray, nuevos);
        QFETCH(qint64, tamano);
        QFETCH(QByteArray, viejos);
        QFETCH(bool, nuestro);
        QFETCH(QByteArray, queda);
        QFETCH(bool, dosVeces);
        QFETCH(bool, devuelto);
        CarpetaPrueba c;
        QByteArray act;
        for (char x = 'a'; x < 'a' + 10; ++x)
            act += R(x);
        const QMap<QString, QByteArray> antes{{kA, act},
                                              {kB, R('A') + R('B') + R('C')},
                                              {kC, R('z')},
                                              {kUSR, QByteArray(3 * 124, 'u')},
                                              {kHFC, QByteArray(50, 'h')},
                                              {kNSR, QByteArray(100, '\0')}};
        for (auto it = antes.cbegin(); it != antes.cend(); ++it)
            QVERIFY(EscribirArchivo(c.en(it.key()), it.value()));
        QList<Diario::Escritura> escrituras{{nombre, posicion, nuevos, true, tamano, viejos}};
        if (dosVeces)
            escrituras.append({nombre, posicion, viejos, true, tamano, nuevos});
        const QByteArray diario = Diario::Codificar(Muerto(), escrituras);
        QCOMPARE(Diario::Decodificar(diario).has_value(), nuestro);
        QVERIFY(EscribirArchivo(c.en(kAjeno), diario));
        // The put-back, in a process of its own: no file may grow past its
        // length at any write or sync of it, and the gate must go on.
        const int fin = EnOtroProceso([&] {
            bool crecio = false;
            Archivos::Trazar([&](Archivos::Suceso, const QString& ruta) {
                const QString n = QFileInfo(ruta).fileName();
                crecio = crecio || (antes.contains(n) && Archivos::Tamano(ruta) > antes[n].size());
            });
            const Diario::Estado estado = Diario::Recuperar(c.ruta());
            return estado != (devuelto ? Diario::Estado::Limpio : Diario::Estado::Fallido) ? 5
                   : crecio                                                                ? 4
                                                                                           : 0;
        });
        QCOMPARE(fin, 0);
        for (auto it = antes.cbegin(); it != antes.cend(); ++it) {
            const QByteArray esperado = it.key() == nombre && !queda.isNull() ? queda : it.value();
            QCOMPARE(QFile::exists(c.en(it.key())), !esperado.isEmpty());
            QCOMPARE(QFileInfo(c.en(it.key())).size(), esperado.size());
            QVERIFY2(LeerArchivo(c.en(it.key())) == esperado, qPrintable(it.key()));
        }
        QCOMPARE(QFile::exists(c.en(kAjeno)), false); // claimed, and put back or kept whole
        QCOMPARE(Diario::Vacio(c.ruta()), devuelto);
    }
};

QTEST_GUILESS_MAIN(TstDiario)
#include "tst_diario.moc"
