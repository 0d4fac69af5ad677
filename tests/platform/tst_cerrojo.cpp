#include "cerrojo.h"
#include "cerrojoajeno.h"
#include "diario.h"
#include "guion.h"
#include "monotono.h"
#include "plazo.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>
#include <QTest>
#include <QtEndian>
#include <cerrno>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Everything the code writes to standard error while it lives.
class ErrorEstandar {
public:
    ErrorEstandar()
    {
        archivo_.open();
        std::fflush(stderr);
        viejo_ = ::dup(2);
        ::dup2(archivo_.handle(), 2);
    }
    ~ErrorEstandar() { restaurar(); }
    QByteArray texto()
    {
        restaurar();
        archivo_.seek(0);
        return archivo_.readAll();
    }

private:
    void restaurar()
    {
        if (viejo_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(viejo_, 2);
        ::close(viejo_);
        viejo_ = -1;
    }
    QTemporaryFile archivo_;
    int viejo_ = -1;
};

// A sign's renewal count.
quint32 Cuenta(const QByteArray& senal)
{
    return qFromLittleEndian<quint32>(senal.constData() + 52);
}

// Another gate's sign after the mark, as the lock file holds it: its
// writer's date and renewal count.
QByteArray Senal(const Diario::Dueno& d, qint64 cuando, quint32 cuenta = 0)
{
    QByteArray b("QVRLSEN1");
    b += d.maquina;
    char c[8];
    qToLittleEndian<quint64>(d.espacio, c);
    b.append(c, 8);
    qToLittleEndian<quint32>(d.pid, c);
    b.append(c, 4);
    qToLittleEndian<quint64>(d.inicio, c);
    b.append(c, 8);
    qToLittleEndian<qint64>(cuando, c);
    b.append(c, 8);
    qToLittleEndian<quint32>(cuenta, c);
    b.append(c, 4);
    return b + QCryptographicHash::hash(b, QCryptographicHash::Sha256).left(8);
}
// The sign `d` writes, with the date and count of the sign `leida`.
QByteArray Senal(const Diario::Dueno& d, const QByteArray& leida)
{
    return Senal(d, qFromLittleEndian<qint64>(leida.constData() + 44), Cuenta(leida));
}

// A process's start time, as /proc/PID/stat gives it.
quint64 InicioDe(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    return stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(19).toULongLong();
}

} // namespace

class TstCerrojo : public QObject {
    Q_OBJECT

private slots:
    void init() { Cerrojo::TomarAvisos(); }
    void cleanup()
    {
        Cerrojo::FijarEspera(Cerrojo::kEspera);
        Cerrojo::InyectarError(0);
        Cerrojo::InyectarErrorApertura(0);
        Cerrojo::SinExclusion(false);
        Cerrojo::SinMarca(false);
        QCOMPARE(Cerrojo::Tenidas(), 0);
    }

    void tomadoYReentrante()
    {
        CarpetaPrueba c;
        CarpetaPrueba d;
        QCOMPARE(Cerrojo::Tenidas(), 0);
        {
            const Cerrojo a(c.ruta());
            QCOMPARE(a.estado(), Cerrojo::Estado::Tomado);
            // An operation inside another takes the same folder again.
            const Cerrojo b = Cerrojo::DeArchivo(c.en(QStringLiteral("Quiveral.HST")));
            QCOMPARE(b.estado(), Cerrojo::Estado::Tomado);
            QCOMPARE(Cerrojo::Tenidas(), 1);
            {
                const Cerrojo otraCarpeta(d.ruta());
                QCOMPARE(Cerrojo::Tenidas(), 2);
                QCOMPARE(Cerrojo::TenidasEnProceso(), 2);
            }
            QCOMPARE(Cerrojo::Tenidas(), 1);
            CerrojoAjeno otra(c.ruta(), 100);
            QVERIFY(!otra.tomado()); // held here all the while
        }
        CerrojoAjeno otra(c.ruta()); // released with the last holder
        QVERIFY(otra.tomado());
    }

    // The holder's mark: written once per acquisition (not again by an
    // operation inside another), never the same bytes twice, and nothing
    // else in the lock file.
    void marcaDelTenedor()
    {
        CarpetaPrueba c;
        const QString lck = c.en(Cerrojo::kArchivo);
        QByteArray primera;
        {
            const Cerrojo a(c.ruta());
            primera = LeerArchivo(lck);
            QCOMPARE(primera.size(), 64);
            QVERIFY(primera.contains(' ' + QByteArray::number(QCoreApplication::applicationPid()) + ' '));
            const Cerrojo b(c.ruta());
            QCOMPARE(LeerArchivo(lck), primera);
        }
        {
            const Cerrojo a(c.ruta());
            QCOMPARE(LeerArchivo(lck).size(), 64);
            QVERIFY(LeerArchivo(lck) != primera);
        }
        // Another process's mark, with its own process id.
        CerrojoAjeno otra(c.ruta());
        QVERIFY(otra.tomado());
        QVERIFY(
            !LeerArchivo(lck).contains(' ' + QByteArray::number(QCoreApplication::applicationPid()) + ' '));
    }

    // What the lock file holds when the lock is taken (left by a gate that
    // died, or by an older copy) is overwritten and says nothing; another
    // mark there when the lock is let go means another gate held it at the
    // same time: told once as a folder that cannot be locked, and the
    // folder is still locked (it keeps out the gates on this path).
    void marcaAjena_data()
    {
        QTest::addColumn<QByteArray>("antes");   // in the lock file before the lock is taken
        QTest::addColumn<QByteArray>("durante"); // written at its start while the lock is held
        QTest::addColumn<bool>("sinMarca");
        QTest::addColumn<bool>("ajena");
        const QByteArray otraMarca =
            QByteArray("0123456789abcdef          7 0000000000000001 puerta2").leftJustified(63, ' ') + '\n';
        QTest::newRow("another gate's mark while held") << QByteArray() << otraMarca << false << true;
        QTest::newRow("a short write of another kind while held")
            << otraMarca << QByteArray("x") << false << true;
        QTest::newRow("a dead gate's mark left behind") << otraMarca << QByteArray() << false << false;
        QTest::newRow("a longer older mark left behind")
            << QByteArray(200, 'v') << QByteArray() << false << false;
        QTest::newRow("a short file left behind") << QByteArray("abc") << QByteArray() << false << false;
        QTest::newRow("mark turned off") << QByteArray() << otraMarca << true << false;
    }
    void marcaAjena()
    {
        QFETCH(QByteArray, antes);
        QFETCH(QByteArray, durante);
        QFETCH(bool, sinMarca);
        QFETCH(bool, ajena);
        CarpetaPrueba c;
        const QString lck = c.en(Cerrojo::kArchivo);
        if (!antes.isEmpty())
            QVERIFY(EscribirArchivo(lck, antes));
        Cerrojo::SinMarca(sinMarca);
        ErrorEstandar err;
        for (int i = 0; i < 2; ++i) {
            const Cerrojo x(c.ruta());
            QCOMPARE(x.estado(), Cerrojo::Estado::Tomado);
            CerrojoAjeno otra(c.ruta(), 100);
            QVERIFY(!otra.tomado());
            if (!durante.isEmpty()) {
                QFile f(lck);
                QVERIFY(f.open(QIODevice::ReadWrite));
                QCOMPARE(f.write(durante), durante.size());
            }
            if (i == 0)
                QVERIFY(Cerrojo::Excluye(c.ruta())); // nothing known before the lock is let go
        }
        Cerrojo::SinMarca(false);
        const QByteArray dicho = err.texto();
        const QString real = QFileInfo(c.ruta()).canonicalFilePath();
        QCOMPARE(dicho.count('\n'), ajena ? 1 : 0);
        QCOMPARE(dicho.contains(QFile::encodeName(real)), ajena);
        QCOMPARE(Cerrojo::TomarAvisos(), ajena ? QStringList{real} : QStringList());
        QCOMPARE(Cerrojo::Excluye(c.ruta()), !ajena);
        const Cerrojo x(c.ruta());
        QCOMPARE(x.estado(), Cerrojo::Estado::Tomado);
    }

    void otroProcesoLoTiene()
    {
        CarpetaPrueba c;
        Cerrojo::FijarEspera(std::chrono::milliseconds(100));
        {
            CerrojoAjeno otra(c.ruta());
            QVERIFY(otra.tomado());
            const Cerrojo x(c.ruta());
            QCOMPARE(x.estado(), Cerrojo::Estado::Ocupado);
            QVERIFY(!x);
        }
        const Cerrojo x(c.ruta());
        QCOMPARE(x.estado(), Cerrojo::Estado::Tomado);
    }

    void procesoQueMuereConElCerrojo()
    {
        CarpetaPrueba c;
        CerrojoAjeno otra(c.ruta());
        QVERIFY(otra.tomado());
        otra.morir();
        const QByteArray dejada = LeerArchivo(c.en(Cerrojo::kArchivo));
        QCOMPARE(dejada.size(), 64);
        Cerrojo::FijarEspera(std::chrono::milliseconds(100));
        ErrorEstandar err;
        {
            const Cerrojo x(c.ruta());
            QCOMPARE(x.estado(), Cerrojo::Estado::Tomado);
        }
        // The dead gate's mark was written over, and is no sign of anything.
        QVERIFY(LeerArchivo(c.en(Cerrojo::kArchivo)) != dejada);
        QVERIFY(err.texto().isEmpty());
        QVERIFY(Cerrojo::TomarAvisos().isEmpty());
        QVERIFY(Cerrojo::Excluye(c.ruta()));
    }

    // The lock file deleted and made again while this process kept the old
    // one open: the new file is the one that counts.
    void archivoDeCerrojoReemplazado()
    {
        CarpetaPrueba c;
        {
            const Cerrojo x(c.ruta());
        }
        QVERIFY(QFile::remove(c.en(Cerrojo::kArchivo)));
        CerrojoAjeno otra(c.ruta());
        QVERIFY(otra.tomado());
        Cerrojo::FijarEspera(std::chrono::milliseconds(100));
        const Cerrojo x(c.ruta());
        QCOMPARE(x.estado(), Cerrojo::Estado::Ocupado);
    }

    // A mount that refuses locks is used without them, said once.
    void montajeSinCerrojos_data()
    {
        QTest::addColumn<int>("error");
        QTest::newRow("ENOLCK") << ENOLCK;
        QTest::newRow("EOPNOTSUPP") << EOPNOTSUPP;
        QTest::newRow("EINVAL") << EINVAL;
    }
    void montajeSinCerrojos()
    {
        QFETCH(int, error);
        CarpetaPrueba c;
        Cerrojo::InyectarError(error);
        ErrorEstandar err;
        for (int i = 0; i < 3; ++i) {
            const Cerrojo x(c.ruta());
            QCOMPARE(x.estado(), Cerrojo::Estado::SinCerrojo);
            QVERIFY(x);
        }
        const QByteArray dicho = err.texto();
        QCOMPARE(dicho.count('\n'), 1);
        QVERIFY(dicho.contains(QFile::encodeName(QFileInfo(c.ruta()).canonicalFilePath())));
        QCOMPARE(Cerrojo::TomarAvisos(), QStringList{QFileInfo(c.ruta()).canonicalFilePath()});
        QVERIFY(!Cerrojo::Excluye(c.ruta()));
    }

    // The box of a folder used without the lock says why and what to do,
    // per cause: only a mount that refuses locks is to be mounted with
    // them. Once the cause is gone, the next operation takes the lock.
    void textoPorCausa_data()
    {
        QTest::addColumn<QString>("causa");
        QTest::addColumn<int>("error"); // injected into the lock call ("cerrojo") or the open ("apertura")
        QTest::addColumn<QString>("consejo");
        const QString quitar = QStringLiteral("Quite lo que ocupa ese nombre: el programa crea el archivo");
        QTest::newRow("the mount refuses locks")
            << "cerrojo" << ENOLCK << QStringLiteral("Monte la carpeta con bloqueos");
        QTest::newRow("a folder at Quiveral.LCK") << "carpeta" << 0 << quitar;
        QTest::newRow("a link at Quiveral.LCK") << "enlace" << 0 << quitar;
        QTest::newRow("a FIFO at Quiveral.LCK") << "fifo" << 0 << quitar;
        QTest::newRow("no right to make it")
            << "apertura" << EACCES << QStringLiteral("permiso de lectura y escritura en la carpeta");
        QTest::newRow("a read-only folder")
            << "apertura" << EROFS << QStringLiteral("Monte la carpeta con permiso de escritura");
        QTest::newRow("the folder is a file") << "archivo" << 0 << QStringLiteral("Revise la ruta");
    }
    void textoPorCausa()
    {
        QFETCH(QString, causa);
        QFETCH(int, error);
        QFETCH(QString, consejo);
        CarpetaPrueba c;
        QString carpeta = c.ruta();
        const QString lck = c.en(Cerrojo::kArchivo);
        if (causa == u"cerrojo")
            Cerrojo::InyectarError(error);
        else if (causa == u"apertura")
            Cerrojo::InyectarErrorApertura(error);
        else if (causa == u"carpeta")
            QVERIFY(QDir().mkdir(lck));
        else if (causa == u"enlace")
            QVERIFY(QFile::link(c.en(QStringLiteral("otro")), lck));
        else if (causa == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(lck).constData(), 0600), 0);
        else if (causa == u"archivo")
            QVERIFY(EscribirArchivo(carpeta = c.en(QStringLiteral("archivo")), "x"));
        ErrorEstandar err;
        QCOMPARE(Cerrojo(carpeta).estado(), Cerrojo::Estado::SinCerrojo);
        QCOMPARE(Cerrojo::TomarAvisos().size(), 1);
        const QString texto = Cerrojo::TextoSinBloqueo(carpeta);
        QVERIFY2(texto.contains(carpeta) && texto.contains(consejo) &&
                     texto.contains(QStringLiteral("El programa sigue funcionando sin el bloqueo.")),
                 qPrintable(texto));
        QCOMPARE(texto.contains(QStringLiteral("Monte la carpeta con bloqueos")), causa == u"cerrojo");

        if (causa == u"archivo")
            return;
        Cerrojo::InyectarError(0);
        Cerrojo::InyectarErrorApertura(0);
        if (QFileInfo(lck).isDir())
            QVERIFY(QDir().rmdir(lck));
        else
            ::unlink(QFile::encodeName(lck).constData());
        QCOMPARE(Cerrojo(carpeta).estado(), Cerrojo::Estado::Tomado);
    }

    // A mount that takes locks without making them exclude is found at the
    // first lock, said once, and still locked and marked: after the mark,
    // this process's sign tells every gate that takes the lock after it.
    // The sign is renewed only at a new finding (the mount checked again
    // half way through the sign's time), cleared at the first lock once its
    // time has passed without one, and cleared as the gate ends.
    void cerrojoQueNoExcluye()
    {
        CarpetaPrueba c;
        const QString lck = c.en(Cerrojo::kArchivo);
        Cerrojo::SinExclusion(true);
        ErrorEstandar err;
        for (int i = 0; i < 2; ++i) {
            const Cerrojo x(c.ruta());
            QCOMPARE(x.estado(), Cerrojo::Estado::Tomado);
        }
        Cerrojo::SinExclusion(false);
        QCOMPARE(err.texto().count('\n'), 1);
        QCOMPARE(Cerrojo::TomarAvisos(), QStringList{QFileInfo(c.ruta()).canonicalFilePath()});
        const QString texto = Cerrojo::TextoSinBloqueo(c.ruta());
        QVERIFY(texto.contains(c.ruta()));
        QVERIFY(texto.contains(QStringLiteral("sigue tomando el bloqueo")));
        QVERIFY(!Cerrojo::Excluye(c.ruta()));
        const QByteArray primera = LeerArchivo(lck).mid(64);
        QCOMPARE(primera, Senal(Diario::EsteProceso(), primera));
        const auto tomar = [&c, &lck] {
            const Cerrojo x(c.ruta());
            return LeerArchivo(lck).mid(64);
        };
        // A lock that finds nothing new writes no sign.
        QVERIFY(EscribirArchivo(lck, QByteArray(128, '\0')));
        QCOMPARE(tomar(), QByteArray(64, '\0'));
        // Found again: the next count.
        Cerrojo::SinExclusion(true);
        Monotono::Adelantar(Cerrojo::kVigenciaSenal / 2);
        const QByteArray renovada = tomar();
        Cerrojo::SinExclusion(false);
        QCOMPARE(renovada, Senal(Diario::EsteProceso(), renovada));
        QVERIFY(Cuenta(renovada) > Cuenta(primera));
        // Not found again: the sign stays for its time, and goes after it.
        Monotono::Adelantar(Cerrojo::kVigenciaSenal / 2);
        QCOMPARE(tomar(), renovada);
        Monotono::Adelantar(Cerrojo::kVigenciaSenal / 2);
        QCOMPARE(tomar(), QByteArray(64, '\0'));
        QVERIFY(EscribirArchivo(lck, LeerArchivo(lck).left(64) + renovada));
        Cerrojo::QuitarSenales();
        QCOMPARE(LeerArchivo(lck).mid(64), QByteArray(64, '\0'));
        // Also under another spelling of its path.
        CarpetaPrueba d;
        QVERIFY(QFile::link(c.ruta(), d.en(QStringLiteral("enlace"))));
        QVERIFY(!Cerrojo::Excluye(d.en(QStringLiteral("enlace"))));
        QVERIFY(Cerrojo::Excluye(d.ruta()));
    }

    // Another gate's sign, found as the lock is taken, tells this gate while
    // its writer may still be on a path whose lock does not exclude: a
    // process of this machine while it runs, another machine's for the
    // sign's time. This gate writes no sign of its own for it, and clears
    // nobody's.
    void senalDeOtraPuerta_data()
    {
        QTest::addColumn<int>("quien");
        QTest::addColumn<bool>("avisa");
        QTest::newRow("a process of this machine that runs") << 0 << true;
        QTest::newRow("a process of this machine that is gone") << 1 << false;
        QTest::newRow("another machine, just renewed") << 2 << true;
        QTest::newRow("another machine, dated long before") << 3 << true;
        QTest::newRow("damaged") << 4 << false;
        QTest::newRow("this process's own") << 5 << false;
        QTest::newRow("an earlier version's signed mark") << 6 << false;
    }
    void senalDeOtraPuerta()
    {
        QFETCH(int, quien);
        QFETCH(bool, avisa);
        CarpetaPrueba c;
        const QString lck = c.en(Cerrojo::kArchivo);
        QProcess vivo;
        vivo.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(vivo.waitForStarted(Plazo::Ms()));
        Diario::Dueno d = Diario::EsteProceso();
        qint64 cuando = QDateTime::currentMSecsSinceEpoch();
        if (quien == 0 || quien == 1) {
            QProcess muerto;
            muerto.start(QStringLiteral("true"), {});
            QVERIFY(muerto.waitForFinished(Plazo::Ms()));
            d.pid = quint32(quien == 0 ? vivo.processId() : muerto.processId());
            d.inicio = InicioDe(d.pid);
        } else if (quien == 2 || quien == 3) {
            d.maquina = QByteArray(16, '\x5a');
            if (quien == 3)
                cuando -= 2 * Cerrojo::kVigenciaSenal.count();
        }
        QByteArray senal = Senal(d, cuando);
        if (quien == 4)
            senal[20] = char(senal[20] ^ 1);
        const QByteArray marca =
            QByteArray("0123456789abcdef 4242").leftJustified(62, ' ') + (quien == 6 ? "X\n" : " \n");
        QVERIFY(EscribirArchivo(lck, marca + (quien == 6 ? QByteArray() : senal)));
        ErrorEstandar err;
        {
            const Cerrojo x(c.ruta());
            QCOMPARE(x.estado(), Cerrojo::Estado::Tomado);
        }
        Cerrojo::QuitarSenales();
        vivo.kill();
        vivo.waitForFinished(Plazo::Ms());
        QCOMPARE(!Cerrojo::TomarAvisos().isEmpty(), avisa);
        QCOMPARE(Cerrojo::Excluye(c.ruta()), !avisa);
        QCOMPARE(LeerArchivo(lck).mid(64), quien == 6 ? QByteArray() : senal);
    }

    // Another machine's sign is counted by this gate's own monotonic clock
    // from the moment it first read it, whatever date the writer's clock
    // put in it; a renewal (the next count) starts the count again. Once
    // its time has passed with no renewal, it is cleared as the lock is
    // taken.
    void senalAjenaPorSuLector_data()
    {
        QTest::addColumn<qint64>("fecha");
        QTest::addColumn<bool>("renovada");
        const qint64 ahora = QDateTime::currentMSecsSinceEpoch(), cuarto = 15 * 60 * 1000, hora = 4 * cuarto;
        QTest::newRow("writer's clock 15 min behind") << ahora - cuarto << false;
        QTest::newRow("15 min ahead, renewed") << ahora + cuarto << true;
        QTest::newRow("1 h behind, renewed") << ahora - hora << true;
        QTest::newRow("1 h ahead") << ahora + hora << false;
        QTest::newRow("the earliest date") << std::numeric_limits<qint64>::min() << false;
        QTest::newRow("the latest date, renewed") << std::numeric_limits<qint64>::max() << true;
    }
    void senalAjenaPorSuLector()
    {
        QFETCH(qint64, fecha);
        QFETCH(bool, renovada);
        CarpetaPrueba c;
        const QString lck = c.en(Cerrojo::kArchivo);
        Diario::Dueno d = Diario::EsteProceso();
        d.maquina = QByteArray(16, '\x5a');
        QByteArray senal = Senal(d, fecha, 1);
        QVERIFY(EscribirArchivo(lck, QByteArray(63, ' ') + '\n' + senal));
        const auto tomar = [&c, &lck] {
            const Cerrojo x(c.ruta());
            return LeerArchivo(lck).mid(64);
        };
        const auto pasar = [](int decimos) {
            Monotono::Adelantar(Cerrojo::kVigenciaSenal * decimos / 10);
        };
        ErrorEstandar err;
        QCOMPARE(tomar(), senal);
        QCOMPARE(Cerrojo::TomarAvisos().size(), 1);
        pasar(6);
        if (renovada) {
            senal = Senal(d, fecha, 2);
            QVERIFY(EscribirArchivo(lck, LeerArchivo(lck).left(64) + senal));
        }
        QCOMPARE(tomar(), senal);
        pasar(4);
        QCOMPARE(tomar(), renovada ? senal : QByteArray(64, '\0'));
        pasar(6);
        QCOMPARE(tomar(), QByteArray(64, '\0'));
    }

    // An open of the lock file that fails once (an I/O error while a share
    // reconnects) makes that operation busy, said on standard error; the
    // next one locks again, and nothing counts the folder as unlockable.
    void aperturaFallidaUnaVez()
    {
        CarpetaPrueba c;
        ErrorEstandar err;
        Cerrojo::FijarEspera(std::chrono::milliseconds(50));
        Cerrojo::InyectarErrorApertura(EIO);
        const Cerrojo::Estado fallido = Cerrojo(c.ruta()).estado();
        Cerrojo::InyectarErrorApertura(0);
        Cerrojo::FijarEspera(Cerrojo::kEspera);
        QCOMPARE(fallido, Cerrojo::Estado::Ocupado);
        QVERIFY(!err.texto().isEmpty());
        QVERIFY(Cerrojo::TomarAvisos().isEmpty());
        QVERIFY(Cerrojo::Excluye(c.ruta()));
        const Cerrojo x(c.ruta());
        QCOMPARE(x.estado(), Cerrojo::Estado::Tomado);
    }

    // An open of the lock file that keeps failing (a share gone for a
    // while) is said once, however many times it is tried in one operation
    // or in several; once it has opened again, the next outage is said once
    // more.
    void unaLineaPorCorte()
    {
        CarpetaPrueba c;
        Cerrojo::FijarEspera(std::chrono::milliseconds(200));
        const auto corte = [&] {
            Cerrojo::InyectarErrorApertura(EIO);
            for (int i = 0; i < 3; ++i)
                QCOMPARE(Cerrojo(c.ruta()).estado(), Cerrojo::Estado::Ocupado);
            Cerrojo::InyectarErrorApertura(0);
        };
        ErrorEstandar err;
        corte();
        QCOMPARE(Cerrojo(c.ruta()).estado(), Cerrojo::Estado::Tomado);
        Cerrojo::Cerrar(c.ruta()); // the lock file opened anew at the next lock
        corte();
        QCOMPARE(Cerrojo(c.ruta()).estado(), Cerrojo::Estado::Tomado);
        const QByteArray dicho = err.texto();
        QCOMPARE(dicho.count('\n'), 2);
        QCOMPARE(dicho.count(QFile::encodeName(QDir::cleanPath(c.ruta()))), 2);
        QVERIFY(Cerrojo::TomarAvisos().isEmpty());
        QVERIFY(Cerrojo::Excluye(c.ruta()));
    }

    // A link at the lock file's name is never followed: the file it points
    // to keeps its bytes, and the folder is told as one that cannot be locked.
    void enlace()
    {
        CarpetaPrueba c, fuera;
        QVERIFY(EscribirArchivo(fuera.en(QStringLiteral("victima")), "intacto"));
        QVERIFY(QFile::link(fuera.en(QStringLiteral("victima")), c.en(Cerrojo::kArchivo)));
        ErrorEstandar err;
        {
            const Cerrojo x(c.ruta());
            QCOMPARE(x.estado(), Cerrojo::Estado::SinCerrojo);
        }
        QCOMPARE(LeerArchivo(fuera.en(QStringLiteral("victima"))), QByteArray("intacto"));
        QCOMPARE(Cerrojo::TomarAvisos(), QStringList{QFileInfo(c.ruta()).canonicalFilePath()});
    }

    // The lock file stays open between operations, until its folder is
    // given up (the shared folder moved).
    void cerrarCarpeta()
    {
        CarpetaPrueba c;
        {
            const Cerrojo x(c.ruta());
        }
        QCOMPARE(DescriptoresAbiertos(c.en(Cerrojo::kArchivo)), 1);
        Cerrojo::Cerrar(c.ruta());
        QCOMPARE(DescriptoresAbiertos(c.en(Cerrojo::kArchivo)), 0);
        const Cerrojo x(c.ruta());
        QCOMPARE(x.estado(), Cerrojo::Estado::Tomado);
    }

    // No folder (the shared folder unreachable): the operation goes on and
    // finds its files missing; nothing is made, nothing said.
    void carpetaQueFalta()
    {
        CarpetaPrueba c;
        const QString falta = c.en(QStringLiteral("Multimedia"));
        ErrorEstandar err;
        const Cerrojo x(falta);
        QCOMPARE(x.estado(), Cerrojo::Estado::SinCerrojo);
        QVERIFY(!QFileInfo::exists(falta));
        QVERIFY(err.texto().isEmpty());
        QVERIFY(Cerrojo::Excluye(falta));
    }

    // Something else in the lock file's place never holds the open.
    void archivoQueNoEsArchivo_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("FIFO") << true;
        QTest::newRow("directory") << false;
    }
    void archivoQueNoEsArchivo()
    {
        QFETCH(bool, fifo);
        CarpetaPrueba c;
        const QByteArray lck = QFile::encodeName(c.en(Cerrojo::kArchivo));
        QVERIFY(fifo ? ::mkfifo(lck.constData(), 0600) == 0 : QDir().mkdir(QFile::decodeName(lck)));
        ErrorEstandar err;
        const Cerrojo x(c.ruta());
        QCOMPARE(x.estado(), Cerrojo::Estado::SinCerrojo);
        QVERIFY(!err.texto().isEmpty());
        QCOMPARE(Cerrojo::TomarAvisos(), QStringList{QFileInfo(c.ruta()).canonicalFilePath()});
        QVERIFY(!Cerrojo::Excluye(c.ruta()));
    }
};

QTEST_GUILESS_MAIN(TstCerrojo)
#include "tst_cerrojo.moc"
