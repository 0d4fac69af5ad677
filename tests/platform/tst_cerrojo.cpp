#include "cerrojo.h"
#include "cerrojoajeno.h"
#include "guion.h"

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
            // The lock file holds no data.
            QCOMPARE(QFileInfo(c.en(Cerrojo::kArchivo)).size(), 0);
            CerrojoAjeno otra(c.ruta(), 100);
            QVERIFY(!otra.tomado()); // held here all the while
        }
        CerrojoAjeno otra(c.ruta()); // released with the last holder
        QVERIFY(otra.tomado());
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
        Cerrojo::FijarEspera(std::chrono::milliseconds(100));
        const Cerrojo x(c.ruta());
        QCOMPARE(x.estado(), Cerrojo::Estado::Tomado);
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
    }

    // A mount that takes locks without making them exclude is found at the
    // first lock and used without it from then on, said once.
    void cerrojoQueNoExcluye()
    {
        CarpetaPrueba c;
        Cerrojo::SinExclusion(true);
        ErrorEstandar err;
        for (int i = 0; i < 2; ++i) {
            const Cerrojo x(c.ruta());
            QCOMPARE(x.estado(), Cerrojo::Estado::SinCerrojo);
            CerrojoAjeno otra(c.ruta(), 100);
            QVERIFY(otra.tomado()); // nothing held by this process
        }
        QCOMPARE(err.texto().count('\n'), 1);
        QCOMPARE(Cerrojo::TomarAvisos(), QStringList{QFileInfo(c.ruta()).canonicalFilePath()});
        QVERIFY(Cerrojo::TextoSinBloqueo(c.ruta()).contains(c.ruta()));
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
    }
};

QTEST_GUILESS_MAIN(TstCerrojo)
#include "tst_cerrojo.moc"
