// A shared folder opened to the users of two gates through a group, and
// one whose records are read-only. Each gate is the crash tests' gate
// program (puerta_caida) run as a user of its own (setpriv), with the
// usual umask.
//
// The group share: the records root:<group> 0660, in a folder root:<group>
// 0770 without the setgid bit, and two users who share only that group.
// Whatever one user's gate makes there (the lock file, the journal, a new
// record file) the other's must be able to write: each gate makes entries
// and exits under the lock, and a gate killed half way through an exit is
// put back by the other user's gate.
//
// The README's recipes (a common group, or everything writable for
// everyone) with two users: a file one gate made is told only when the
// other's cannot write it.
//
// Read-only records (0444): a second gate of the user who made the lock
// file still takes the lock.
#include "almacen.h"
#include "archivoregistros.h"
#include "cerrojo.h"
#include "diario.h"
#include "guion.h"
#include "puertaviva.h"
#include "registros.h"

#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs a command as root; true when it ended with 0. useradd and the like
// wait for the lock of /etc/passwd (another process may be changing it).
bool Ejecutar(const QString& programa, const QStringList& argumentos)
{
    for (int i = 0; i < 20; ++i) {
        if (QProcess::execute(programa, argumentos) == 0)
            return true;
        QThread::msleep(100);
    }
    return false;
}

// A group and two users in it (each with a group of its own as well),
// made for the test and removed after it.
class Usuarios {
public:
    Usuarios()
    {
        const QString s = QString::number(::getpid());
        grupo_ = QStringLiteral("qvgrupo") + s;
        nombres_ = {QStringLiteral("qvuno") + s, QStringLiteral("qvdos") + s};
        hecho_ = Ejecutar(QStringLiteral("groupadd"), {grupo_});
        for (const QString& u : nombres_)
            hecho_ = hecho_ &&
                     Ejecutar(QStringLiteral("useradd"),
                              {"-M", "-U", "-G", grupo_, "-d", "/nonexistent", "-s", "/usr/sbin/nologin", u});
    }
    ~Usuarios()
    {
        for (const QString& u : nombres_)
            QProcess::execute(QStringLiteral("userdel"), {u});
        QProcess::execute(QStringLiteral("groupdel"), {grupo_});
    }
    bool hechos() const { return hecho_; }
    const QString& nombre(int i) const { return nombres_[i]; }
    uid_t uid(int i) const { return ::getpwnam(qPrintable(nombres_[i]))->pw_uid; }
    gid_t gid() const { return ::getgrnam(qPrintable(grupo_))->gr_gid; }
    gid_t gidPropio(int i) const { return ::getpwnam(qPrintable(nombres_[i]))->pw_gid; }
    const QString& grupo() const { return grupo_; }
    // What runs a program as user `i`, with its groups (or with its own
    // group only, as a user not yet in the common one).
    QStringList como(int i, bool conGrupos = true) const
    {
        return {"setpriv", "--reuid=" + nombres_[i], "--regid=" + nombres_[i],
                conGrupos ? "--init-groups" : "--clear-groups", "--"};
    }

private:
    QString grupo_;
    QStringList nombres_;
    bool hecho_ = false;
};

struct Resultado {
    Final final;
    QByteArray error;
};

// The gate program `programa` doing one operation, under `como`.
Resultado Puerta(const QString& programa, const QStringList& como, const QStringList& argumentos)
{
    PuertaViva g(programa, argumentos, como);
    const Final f = g.esperarFin(Plazo::Ms());
    return {f, g.error()};
}

// The lines a gate says on standard error when it goes on without the lock,
// or finds that the lock does not keep every gate out.
bool SinBloqueo(const QByteArray& error)
{
    return error.contains("sin bloqueo") || error.contains("no excluye");
}

bool CambiarModo(const QString& ruta, mode_t modo)
{
    return ::chmod(QFile::encodeName(ruta).constData(), modo) == 0;
}
bool CambiarDueno(const QString& ruta, uid_t uid, gid_t gid)
{
    return ::chown(QFile::encodeName(ruta).constData(), uid, gid) == 0;
}

// A folder with the token, history, issued-code and member files (member 1
// holds the key "VIEJO"), and no lock file.
bool Preparar(const QString& ruta)
{
    RegistroUSR u;
    u.Campo1 = QStringLiteral("VIEJO");
    const bool ok = QDir().mkpath(ruta) && Almacen::CrearArchivoACT(ruta) && Almacen::CrearArchivoHST(ruta) &&
                    Almacen::CrearArchivoCDB(ruta) && EscribirRegistro(ruta + u'/' + Almacen::USR, 1, u);
    QFile::remove(ruta + u'/' + Cerrojo::kArchivo);
    return ok;
}

// Gives every file of the folder, and then the folder itself, an owner, a
// group and a mode.
bool Poner(const QString& carpeta, uid_t uid, gid_t gid, mode_t archivos, mode_t modoCarpeta)
{
    for (QDirIterator it(carpeta, QDir::Files | QDir::Hidden); it.hasNext();)
        if (const QString f = it.next(); !CambiarDueno(f, uid, gid) || !CambiarModo(f, archivos))
            return false;
    return CambiarModo(carpeta, modoCarpeta);
}

} // namespace

class TstGrupo : public QObject {
    Q_OBJECT

    CarpetaPrueba carpeta_;
    QString programa_;
    std::unique_ptr<Usuarios> usuarios_;

    // A folder of the test's own, where both users may go.
    QString base(const QString& nombre)
    {
        const QString ruta = carpeta_.en(nombre);
        QDir().mkpath(ruta);
        CambiarModo(ruta, 0755);
        return ruta;
    }

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("only root can make the users of the test");
        if (QStandardPaths::findExecutable(QStringLiteral("useradd")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("no useradd or setpriv to make the users of the test and run their gates");
        usuarios_ = std::make_unique<Usuarios>();
        QVERIFY2(usuarios_->hechos(), "the users of the test could not be made");
        // The gate program, where both users can run it; the usual umask.
        QVERIFY(CambiarModo(carpeta_.ruta(), 0755));
        programa_ = carpeta_.en(QStringLiteral("puerta_caida"));
        QVERIFY(QFile::copy(QStringLiteral(QUIVERAL_PUERTA_CAIDA), programa_));
        QVERIFY(CambiarModo(programa_, 0755));
        ::umask(022);
    }
    void cleanupTestCase() { usuarios_.reset(); }

    // `muerto`: the user whose gate is killed half way through an exit (its
    // history and points written), to be put back by the other's.
    void compartidaPorGrupo_data()
    {
        QTest::addColumn<int>("muerto");
        QTest::newRow("the first user's gate killed") << 0;
        QTest::newRow("the second user's gate killed") << 1;
    }
    void compartidaPorGrupo()
    {
        QFETCH(int, muerto);
        const Usuarios& u = *usuarios_;
        const QString ruta = base(QStringLiteral("grupo%1").arg(muerto)) + QStringLiteral("/Multimedia");
        QVERIFY(Preparar(ruta));
        QVERIFY(Poner(ruta, 0, u.gid(), 0660, 0770) && CambiarDueno(ruta, 0, u.gid()));

        // The operations, by turns: entries, then exits, then an entry of a
        // known member; the exit of token 1 is killed first at one user's
        // gate and then made at the other's.
        struct Paso {
            int usuario;
            QStringList argumentos;
        };
        const int otro = 1 - muerto;
        const QList<Paso> pasos{
            {0, {"entrada", ruta, "--ficha", "1", "--clave", "AAA1"}},
            {1, {"entrada", ruta, "--ficha", "2", "--clave", "BBB2"}},
            {0, {"salida", ruta, "--ficha", "2"}},
            {otro, {"salida", ruta, "--ficha", "1"}},
            {1, {"entrada", ruta, "--ficha", "3", "--clave", "VIEJO"}},
            {0, {"salida", ruta, "--ficha", "3"}},
        };
        for (qsizetype i = 0; i < pasos.size(); ++i) {
            if (i == 3) {
                PuertaViva g(programa_,
                             {"salida", ruta, "--ficha", "1", "--paso", "salida: Quiveral.CRD", "--detener"},
                             u.como(muerto));
                QVERIFY(g.esperarDetenida(Plazo::Ms()) && g.senal(SIGKILL));
                QCOMPARE(g.esperarFin(Plazo::Ms()), Senal(SIGKILL));
                QVERIFY(!SinBloqueo(g.error()));
                QVERIFY(!Diario::Vacio(ruta));
            }
            const Resultado r = Puerta(programa_, u.como(pasos[i].usuario), pasos[i].argumentos);
            QVERIFY2(r.final == Codigo(0), qPrintable(pasos[i].argumentos.join(u' ') + u' ' + r.error));
            QVERIFY2(!SinBloqueo(r.error), r.error.constData());
        }
        QVERIFY(Diario::Vacio(ruta));

        // Exactly what the same operations make one after the other, none killed.
        const QString una = base(QStringLiteral("una%1").arg(muerto)) + QStringLiteral("/Multimedia");
        QVERIFY(Preparar(una));
        for (Paso p : pasos) {
            p.argumentos[1] = una;
            QCOMPARE(Puerta(programa_, {}, p.argumentos).final, Codigo(0));
        }
        QCOMPARE(Fotografia(ruta), Fotografia(una));

        // Every file either gate made is the group's, for it to write.
        for (QDirIterator it(ruta, QDir::Files | QDir::Hidden | QDir::System); it.hasNext();) {
            const QString f = it.next();
            struct stat st;
            QVERIFY(::lstat(QFile::encodeName(f).constData(), &st) == 0);
            QVERIFY2(st.st_gid == u.gid() && (st.st_mode & 0777) == 0660, qPrintable(f));
        }
    }

    // The administrator's two recipes of the README, applied to a folder
    // whose first gate (the first user's) made it and its records with the
    // usual umask; then that user's gate, run without the records' group,
    // and the second user's (in the group for the group recipe) make an
    // entry and an exit each. A file a gate made is told only when the
    // other user's gate cannot write it, and exactly then that gate cannot
    // take the folder's lock: once per run, on standard error, naming the
    // run's first such file (the lock file, then a journal) and the group.
    void recetas_data()
    {
        QTest::addColumn<QString>("receta"); // run in the folder
        QTest::addColumn<bool>("avisado");
        const QString todos =
            QStringLiteral("chmod -R a+rwX . && find . -type d -exec setfacl -m d:o::rwX {} +");
        const QString grupo = QStringLiteral("chgrp -R %1 . && chmod -R g+rwX .");
        const QString setgid = QStringLiteral(" && find . -type d -exec chmod g+s {} +");
        const QString acl = QStringLiteral(" && find . -type d -exec setfacl -m d:g:%1:rwX {} +");
        QTest::newRow("everything writable for everyone") << todos << false;
        QTest::newRow("the group's") << grupo + setgid + acl << false;
        QTest::newRow("the group's, no setgid bit (its default ACL)") << grupo + acl << false;
        QTest::newRow("the group's, no setgid bit and no default ACL") << grupo << true;
    }
    void recetas()
    {
        QFETCH(QString, receta);
        QFETCH(bool, avisado);
        const Usuarios& u = *usuarios_;
        const bool conGrupo = receta.startsWith(QStringLiteral("chgrp"));
        const QString ruta =
            base(QString::fromLatin1(QTest::currentDataTag())) + QStringLiteral("/Multimedia");
        QVERIFY(Preparar(ruta));
        QVERIFY(Poner(ruta, u.uid(0), u.gidPropio(0), 0644, 0755) &&
                CambiarDueno(ruta, u.uid(0), u.gidPropio(0)));
        QProcess administrador;
        administrador.setWorkingDirectory(ruta);
        administrador.start(QStringLiteral("sh"), {"-c", conGrupo ? receta.arg(u.grupo()) : receta});
        QVERIFY(administrador.waitForFinished(Plazo::Ms()) && administrador.exitCode() == 0);

        struct Paso {
            int usuario;
            QStringList argumentos;
            QString avisa; // the file named when told; empty: its journal
        };
        const QList<Paso> pasos{
            {0, {"entrada", ruta, "--ficha", "1", "--clave", "AAA1"}, ruta + u'/' + Cerrojo::kArchivo},
            {0, {"salida", ruta, "--ficha", "1"}, QString()},
            {1, {"entrada", ruta, "--ficha", "2", "--clave", "BBB2"}, QString()},
            {1, {"salida", ruta, "--ficha", "2"}, QString()},
        };
        for (const Paso& p : pasos) {
            const Resultado r =
                Puerta(programa_, u.como(p.usuario, conGrupo && p.usuario == 1), p.argumentos);
            const QString donde = p.argumentos.join(u' ') + u' ' + r.error;
            // The second user's gate, where the files the first made are
            // not its to write: it cannot take the lock (and cannot add to
            // the new-member register either: its entry is not registered).
            const bool fuera = avisado && p.usuario == 1;
            QVERIFY2(SinBloqueo(r.error) == fuera, qPrintable(donde));
            QVERIFY2(fuera || r.final == Codigo(0), qPrintable(donde));
            QList<QByteArray> dichas;
            for (const QByteArray& l : r.error.split('\n'))
                if (l.contains("el grupo"))
                    dichas << l;
            // Only the first user's gate lacks the group of the records.
            const bool aviso = avisado && p.usuario == 0;
            QVERIFY2(dichas.size() == (aviso ? 1 : 0), qPrintable(donde));
            if (aviso) {
                const QByteArray nombre =
                    QFile::encodeName(p.avisa.isEmpty() ? ruta + QStringLiteral("/Quiveral.") : p.avisa);
                QVERIFY2(dichas[0].contains("\"" + nombre) &&
                             dichas[0].contains("\"" + u.grupo().toLocal8Bit() + "\""),
                         dichas[0].constData());
            }
        }
        // The lock file the first user's gate made: the second user may
        // write it exactly when nothing was told.
        const QString cerrojo = ruta + u'/' + Cerrojo::kArchivo;
        struct stat st;
        QVERIFY(::lstat(QFile::encodeName(cerrojo).constData(), &st) == 0);
        QCOMPARE(st.st_uid, u.uid(0));
        const Final escribible =
            PuertaViva(QStringLiteral("test"), {"-w", cerrojo}, u.como(1, conGrupo)).esperarFin(Plazo::Ms());
        QCOMPARE(escribible, Codigo(avisado ? 1 : 0));
    }

    // Read-only records (of root, or of the gates' user): the first gate
    // makes the lock file; a second gate of the same user takes the lock
    // in it.
    void registrosDeSoloLectura_data()
    {
        QTest::addColumn<bool>("suyos"); // the records belong to the gates' user
        QTest::newRow("root's records") << false;
        QTest::newRow("the user's records") << true;
    }
    void registrosDeSoloLectura()
    {
        QFETCH(bool, suyos);
        const Usuarios& u = *usuarios_;
        const QString ruta = base(QStringLiteral("lectura%1").arg(suyos)) + QStringLiteral("/Multimedia");
        QVERIFY(Preparar(ruta));
        QVERIFY(Poner(ruta, suyos ? u.uid(0) : 0, 0, 0444, 0755) && CambiarDueno(ruta, u.uid(0), 0));

        QList<Final> finales;
        for (const QString ficha : {"1", "2"}) {
            const Resultado r =
                Puerta(programa_, u.como(0), {"entrada", ruta, "--ficha", ficha, "--clave", "CLAVE" + ficha});
            finales << r.final;
            QVERIFY2(!SinBloqueo(r.error), r.error.constData());
        }
        struct stat st;
        QVERIFY(::lstat(QFile::encodeName(ruta + u'/' + Cerrojo::kArchivo).constData(), &st) == 0);
        QCOMPARE(st.st_uid, u.uid(0));
        QVERIFY(st.st_mode & S_IWUSR);
        // Root's records cannot be written: each entry is not registered,
        // and nothing of it stays behind to stop the next one.
        QCOMPARE(finales, (QList<Final>(2, Codigo(suyos ? 0 : 1))));
        QVERIFY(Diario::Vacio(ruta));
    }
};

QTEST_GUILESS_MAIN(TstGrupo)
#include "tst_grupo.moc"
