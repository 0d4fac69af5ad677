// A shared folder opened by an administrator to the users of two gates:
// the record files writable for everyone. A gate run by this user makes
// entries and exits first (it makes the lock file, the points log, the
// new-member register and its journal, with this user's umask); then a gate
// run by another user makes entries and exits there too. Each gate is the
// gate program of the crash tests (puerta_caida), run through runuser.
#include "almacen.h"
#include "archivoregistros.h"
#include "cerrojo.h"
#include "diario.h"
#include "guion.h"
#include "registros.h"
#include "usuarios.h"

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
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return {};
    return {p.exitCode(), p.readAllStandardError()};
}

} // namespace

class TstDosUsuarios : public QObject {
    Q_OBJECT

private slots:
    void dosUsuarios()
    {
        // Only root may run a program as another user without a password.
        if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("runuser")).isEmpty() ||
            ::getpwnam(kOtro) == nullptr)
            QSKIP("no second user to run a gate as (runuser needs root and the user nobody)");
        if (QProcess::execute(QStringLiteral("runuser"), {"-u", QLatin1String(kOtro), "--", "true"}) != 0)
            QSKIP("runuser cannot run a program as the user nobody here");

        // The share: a folder everyone may enter and write, its record
        // files made writable for everyone by the administrator. The gate
        // program is copied into it, where the other user can run it.
        CarpetaPrueba c;
        const QString ruta = c.en(QStringLiteral("Multimedia"));
        QVERIFY(QDir().mkpath(ruta));
        QVERIFY(Almacen::CrearArchivoACT(ruta));
        QVERIFY(Almacen::CrearArchivoHST(ruta));
        QVERIFY(Almacen::CrearArchivoCDB(ruta));
        RegistroUSR u;
        u.Campo1 = QStringLiteral("VIEJO");
        QVERIFY(EscribirRegistro(ruta + QStringLiteral("/Quiveral.USR"), 1, u));
        const QString programa = c.en(QStringLiteral("puerta_caida"));
        QVERIFY(QFile::copy(QStringLiteral(QUIVERAL_PUERTA_CAIDA), programa));
        QVERIFY(::chmod(QFile::encodeName(programa).constData(), 0755) == 0);
        for (const QString& d : {c.ruta(), ruta})
            QVERIFY(::chmod(QFile::encodeName(d).constData(), 0777) == 0);
        for (const QString& n : {Almacen::ACT, Almacen::HST, Almacen::CDB, Almacen::USR})
            QVERIFY(::chmod(QFile::encodeName(ruta + u'/' + n).constData(), 0666) == 0);
        // The lock file the making of the records left: the gates make it.
        QFile::remove(ruta + u'/' + Cerrojo::kArchivo);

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
        // folder used without it is said on standard error).
        const QString otro = QLatin1String(kOtro);
        const Resultado segundos[] = {entrada(otro, 3, QStringLiteral("CCC3")), salida(otro, 2),
                                      entrada(otro, 4, QStringLiteral("AAA1")), salida(otro, 3)};
        for (const Resultado& r : segundos) {
            QCOMPARE(r.codigo, 0);
            QVERIFY2(!r.error.contains("Quiveral"), r.error.constData());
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
};

QTEST_MAIN(TstDosUsuarios)
#include "tst_dosusuarios.moc"
