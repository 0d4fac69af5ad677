// A shared folder opened by an administrator to the users of two gates:
// the record files writable for everyone. A gate run by this user makes
// entries and exits first (it makes the lock file, the points log, the
// new-member register and its journal, with this user's umask); then a gate
// run by another user makes entries and exits there too. And a gate of this
// user stopped half way through an exit is never put back by the other
// user's gate where /proc hides it from that user. Each gate is the gate
// program of the crash tests (puerta_caida), run through runuser or
// setpriv.
#include "almacen.h"
#include "archivoregistros.h"
#include "cerrojo.h"
#include "diario.h"
#include "guion.h"
#include "plazo.h"
#include "puertaviva.h"
#include "registros.h"
#include "usuarios.h"
#include "vistabindfs.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The other user: an unprivileged account every system has.
const char* const kOtro = "nobody";

struct Resultado {
    int codigo = -1; // -1: it did not end
    QByteArray error;
};

// The gate program `programa` doing one operation, as `usuario` when given.
Resultado puerta(const QString& programa, const QString& usuario, const QStringList& argumentos)
{
    QProcess p;
    if (usuario.isEmpty())
        p.start(programa, argumentos);
    else
        p.start(QStringLiteral("runuser"), QStringList{"-u", usuario, "--", programa} + argumentos);
    if (!p.waitForFinished(Plazo::Ms()) || p.exitStatus() != QProcess::NormalExit)
        return {};
    return {p.exitCode(), p.readAllStandardError()};
}

// Why no program can be run as the other user here; empty when one can.
QString SinOtroUsuario()
{
    // Only root may run a program as another user without a password.
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("runuser")).isEmpty() ||
        ::getpwnam(kOtro) == nullptr)
        return QStringLiteral("no second user to run a gate as (runuser needs root and the user nobody)");
    if (QProcess::execute(QStringLiteral("runuser"), {"-u", QLatin1String(kOtro), "--", "true"}) != 0)
        return QStringLiteral("runuser cannot run a program as the user nobody here");
    return {};
}

// The share: a folder everyone may enter and write, its record files (the
// tokens, the history, the issued codes, and the members, member 1 with the
// key "VIEJO") made writable for everyone by the administrator, and no lock
// file yet. The gate program is copied where the other user can run it:
// its path.
QString Compartir(const CarpetaPrueba& c, const QString& ruta)
{
    if (!QDir().mkpath(ruta) || !Almacen::CrearArchivoACT(ruta) || !Almacen::CrearArchivoHST(ruta) ||
        !Almacen::CrearArchivoCDB(ruta))
        return {};
    RegistroUSR u;
    u.Campo1 = QStringLiteral("VIEJO");
    const QString programa = c.en(QStringLiteral("puerta_caida"));
    if (!EscribirRegistro(ruta + QStringLiteral("/Quiveral.USR"), 1, u) ||
        !QFile::copy(QStringLiteral(QUIVERAL_PUERTA_CAIDA), programa) ||
        ::chmod(QFile::encodeName(programa).constData(), 0755) != 0)
        return {};
    for (const QString& d : {c.ruta(), ruta})
        if (::chmod(QFile::encodeName(d).constData(), 0777) != 0)
            return {};
    for (const QString& n : {Almacen::ACT, Almacen::HST, Almacen::CDB, Almacen::USR})
        if (::chmod(QFile::encodeName(ruta + u'/' + n).constData(), 0666) != 0)
            return {};
    QFile::remove(ruta + u'/' + Cerrojo::kArchivo);
    return programa;
}

} // namespace

class TstDosUsuarios : public QObject {
    Q_OBJECT

private slots:
    void dosUsuarios()
    {
        if (const QString por = SinOtroUsuario(); !por.isEmpty())
            QSKIP(qPrintable(por));
        CarpetaPrueba c;
        const QString ruta = c.en(QStringLiteral("Multimedia"));
        const QString programa = Compartir(c, ruta);
        QVERIFY(!programa.isEmpty());

        const auto entrada = [&](const QString& usuario, int ficha, const QString& clave) {
            return puerta(programa, usuario,
                          {"entrada", ruta, "--ficha", QString::number(ficha), "--clave", clave});
        };
        const auto salida = [&](const QString& usuario, int ficha) {
            return puerta(programa, usuario, {"salida", ruta, "--ficha", QString::number(ficha)});
        };

        // This user's gate, with the usual umask.
        const mode_t umaskAntes = ::umask(022);
        const Resultado primeros[] = {entrada({}, 1, QStringLiteral("AAA1")),
                                      entrada({}, 2, QStringLiteral("BBB2")), salida({}, 1)};
        ::umask(umaskAntes);
        for (const Resultado& r : primeros)
            QCOMPARE(r.codigo, 0);
        QVERIFY(QFile::exists(ruta + u'/' + Cerrojo::kArchivo));
        QVERIFY(QFile::exists(ruta + u'/' + Almacen::CRD));

        // The other user's gate: every operation done, under the lock (a
        // folder used without it, or whose lock does not exclude, is said on
        // standard error). Its journal cannot take the records' group,
        // root's, but everyone may write it: nothing is said of it.
        const QString otro = QLatin1String(kOtro);
        const Resultado segundos[] = {entrada(otro, 3, QStringLiteral("CCC3")), salida(otro, 2),
                                      entrada(otro, 4, QStringLiteral("AAA1")), salida(otro, 3)};
        for (const Resultado& r : segundos) {
            QCOMPARE(r.codigo, 0);
            QVERIFY2(!r.error.contains("bloqueo"), r.error.constData());
            QCOMPARE(r.error.count("Quiveral: no se pudo dar al archivo"), 0);
        }

        // All of it in the files: tokens 1 to 3 out, 4 inside; three
        // visits in the history and the points log; the members by key.
        const QString act = ruta + u'/' + Almacen::ACT;
        for (int n = 1; n <= 4; ++n)
            QCOMPARE(LeerRegistro<RegistroACT>(act, n)->Ocupada, qint16(n == 4 ? -1 : 0));
        QCOMPARE(*ContarRegistros<RegistroACT>(ruta + u'/' + Almacen::HST), qint64(4));
        QCOMPARE(*ContarRegistros<RegistroACT>(ruta + u'/' + Almacen::CRD), qint64(3));
        QStringList claves;
        const QString usr = ruta + u'/' + Almacen::USR;
        for (int i = 1; i <= *ContarRegistros<RegistroUSR>(usr); ++i)
            claves << SinBlancos(LeerRegistro<RegistroUSR>(usr, i)->Campo1);
        QCOMPARE(claves, (QStringList{"VIEJO", "AAA1", "BBB2", "CCC3"}));
        QCOMPARE(LeerRegistro<RegistroACT>(act, 4)->Usuario, 2);
        QVERIFY(Diario::Vacio(ruta));

        // Every file either gate made carries the records' bits.
        for (QDirIterator it(ruta, QDir::Files | QDir::Hidden | QDir::System); it.hasNext();) {
            const QString f = it.next();
            struct stat st;
            QVERIFY(::lstat(QFile::encodeName(f).constData(), &st) == 0);
            QVERIFY2((st.st_mode & 0777) == 0666, qPrintable(f));
        }
    }

    // A gate of this user stopped half way through an exit (its history,
    // points and points log written), or killed there; then the entry of
    // another token at a gate of the other user, in a mount namespace whose
    // /proc shows that user only its own processes (hidepid=2): kill()
    // answers it EPERM for the stopped gate, and its /proc entry cannot be
    // read. That gate reaches the folder by another path (a bindfs view),
    // whose lock is not the folder's, so the journal decides alone. The
    // stopped gate lives: the other gate finds the folder busy and the
    // records stay as they are, and the stopped gate, let go on, finishes
    // its exit. The killed one is put back and the entry made.
    void ocultaPorHidepid_data()
    {
        QTest::addColumn<bool>("viva");
        QTest::newRow("stopped") << true;
        QTest::newRow("killed") << false;
    }
    void ocultaPorHidepid()
    {
        QFETCH(bool, viva);
        if (const QString por = SinOtroUsuario(); !por.isEmpty())
            QSKIP(qPrintable(por));
        const passwd* otro = ::getpwnam(kOtro);
        const QStringList oculta{
            "unshare",
            "--mount",
            "--propagation",
            "private",
            "sh",
            "-c",
            QStringLiteral("mount -t proc -o hidepid=2 proc /proc || exit 97; exec setpriv "
                           "--reuid=%1 --regid=%2 --clear-groups -- \"$0\" \"$@\"")
                .arg(otro->pw_uid)
                .arg(otro->pw_gid)};
        const Final prueba = PuertaViva(QStringLiteral("true"), {}, oculta).esperarFin(Plazo::Ms());
        if (prueba == Codigo(97))
            QSKIP("/proc cannot be mounted with hidepid=2 here");
        if (prueba != Codigo(0))
            QSKIP("setpriv cannot run a program as the user nobody here");
        if (const QString por = VistaBindfs::SinVistas(); !por.isEmpty())
            QSKIP(qPrintable(por));

        CarpetaPrueba c;
        const QString ruta = c.en(QStringLiteral("Multimedia"));
        const QString programa = Compartir(c, ruta);
        QVERIFY(!programa.isEmpty());
        const VistaBindfs vista(ruta, c.en(QStringLiteral("Vista")));
        QVERIFY2(vista.montada(), "bindfs could not mount a view of the folder");
        QCOMPARE(puerta(programa, {}, {"entrada", ruta}).codigo, 0);
        PuertaViva parada(programa, {"salida", ruta, "--paso", "salida: Quiveral.CRD", "--detener"});
        QVERIFY(parada.esperarDetenida(Plazo::Ms()));
        // The premise: the other user's gate cannot see the stopped one.
        QCOMPARE(
            PuertaViva(QStringLiteral("test"), {"-e", QStringLiteral("/proc/%1").arg(parada.pid())}, oculta)
                .esperarFin(Plazo::Ms()),
            Codigo(1));
        if (!viva) {
            QVERIFY(parada.senal(SIGKILL));
            QCOMPARE(parada.esperarFin(Plazo::Ms()), Senal(SIGKILL));
        }
        const QStringList archivos{Almacen::ACT, Almacen::HST, Almacen::USR, Almacen::NSR, Almacen::CRD};
        QMap<QString, QByteArray> antes;
        for (const QString& n : archivos)
            antes[n] = LeerArchivo(ruta + u'/' + n);

        PuertaViva otra(programa,
                        {"entrada", c.en(QStringLiteral("Vista")), "--ficha", "7", "--clave", "NUEVA7"},
                        oculta);
        const Final f = otra.esperarFin(Plazo::Ms());
        const QString act = ruta + u'/' + Almacen::ACT;
        if (viva) {
            QVERIFY2(f == Codigo(3), otra.error().constData()); // busy: nothing written
            for (const QString& n : archivos)
                QVERIFY2(LeerArchivo(ruta + u'/' + n) == antes[n], qPrintable(n));
            QVERIFY(parada.senal(SIGCONT));
            QCOMPARE(parada.esperarFin(Plazo::Ms()), Codigo(0));
            QCOMPARE(LeerRegistro<RegistroACT>(act, 42)->Ocupada, qint16(0));
            QCOMPARE(*ContarRegistros<RegistroACT>(ruta + u'/' + Almacen::HST), qint64(2));
        } else {
            // Put back: token 42 inside again, its visit nowhere in the history.
            QVERIFY2(f == Codigo(0), otra.error().constData());
            QCOMPARE(LeerRegistro<RegistroACT>(act, 42)->Ocupada, qint16(-1));
            QCOMPARE(*ContarRegistros<RegistroACT>(ruta + u'/' + Almacen::HST), qint64(1));
            QCOMPARE(LeerRegistro<RegistroACT>(act, 7)->Ocupada, qint16(-1));
        }
        QVERIFY(Diario::Vacio(ruta));
    }
};

QTEST_MAIN(TstDosUsuarios)
#include "tst_dosusuarios.moc"
