#include "cerrojo.h"
#include "cerrojoajeno.h"
#include "guion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTest>
#include <cerrno>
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

} // namespace

class TstCerrojo : public QObject {
    Q_OBJECT

private slots:
    void init() { Cerrojo::TomarAvisos(); }
    void cleanup()
    {
        Cerrojo::FijarEspera(Cerrojo::kEspera);
        Cerrojo::InyectarError(0);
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

    // A mount that takes locks without making them exclude is found at the
    // first lock, said once, and still locked and marked: the mark now
    // carries the sign that tells every gate that takes the lock after.
    void cerrojoQueNoExcluye()
    {
        CarpetaPrueba c;
        Cerrojo::SinExclusion(true);
        ErrorEstandar err;
        for (int i = 0; i < 2; ++i) {
            const Cerrojo x(c.ruta());
            QCOMPARE(x.estado(), Cerrojo::Estado::Tomado);
        }
        Cerrojo::SinExclusion(false);
        QCOMPARE(err.texto().count('\n'), 1);
        QCOMPARE(Cerrojo::TomarAvisos(), QStringList{QFileInfo(c.ruta()).canonicalFilePath()});
        QVERIFY(Cerrojo::TextoSinBloqueo(c.ruta()).contains(c.ruta()));
        QVERIFY(!Cerrojo::Excluye(c.ruta()));
        QCOMPARE(LeerArchivo(c.en(Cerrojo::kArchivo)).at(62), 'X');
        // Also under another spelling of its path.
        CarpetaPrueba d;
        QVERIFY(QFile::link(c.ruta(), d.en(QStringLiteral("enlace"))));
        QVERIFY(!Cerrojo::Excluye(d.en(QStringLiteral("enlace"))));
        QVERIFY(Cerrojo::Excluye(d.ruta()));
    }

    // Another gate's mark with that sign, found as the lock is taken: this
    // gate is told too (it may reach the folder by a path whose lock
    // excludes, and would never see the marks collide). Its own mark
    // without the sign, or an unsigned mark of another gate, says nothing.
    void senalDeOtraPuerta_data()
    {
        QTest::addColumn<QByteArray>("marca");
        QTest::addColumn<bool>("avisa");
        const QByteArray base = QByteArray("0123456789abcdef 4242").leftJustified(62, ' ');
        QTest::newRow("signed") << base + "X\n" << true;
        QTest::newRow("unsigned") << base + " \n" << false;
        QTest::newRow("not a mark") << QByteArray(64, 'X') << false;
    }
    void senalDeOtraPuerta()
    {
        QFETCH(QByteArray, marca);
        QFETCH(bool, avisa);
        CarpetaPrueba c;
        QVERIFY(EscribirArchivo(c.en(Cerrojo::kArchivo), marca));
        ErrorEstandar err;
        {
            const Cerrojo x(c.ruta());
            QCOMPARE(x.estado(), Cerrojo::Estado::Tomado);
        }
        QCOMPARE(!Cerrojo::TomarAvisos().isEmpty(), avisa);
        QCOMPARE(Cerrojo::Excluye(c.ruta()), !avisa);
        QCOMPARE(LeerArchivo(c.en(Cerrojo::kArchivo)).at(62), avisa ? 'X' : ' ');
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
