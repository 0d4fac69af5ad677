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
    void cleanup()
    {
        Cerrojo::FijarEspera(Cerrojo::kEspera);
        Cerrojo::InyectarError(0);
    }

    void tomadoYReentrante()
    {
        CarpetaPrueba c;
        {
            const Cerrojo a(c.ruta());
            QCOMPARE(a.estado(), Cerrojo::Estado::Tomado);
            // An operation inside another takes the same folder again.
            const Cerrojo b = Cerrojo::DeArchivo(c.en(QStringLiteral("Quiveral.HST")));
            QCOMPARE(b.estado(), Cerrojo::Estado::Tomado);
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
    void archivoQueNoEsArchivo()
    {
        CarpetaPrueba c;
        QVERIFY(::mkfifo(QFile::encodeName(c.en(Cerrojo::kArchivo)).constData(), 0600) == 0);
        ErrorEstandar err;
        const Cerrojo x(c.ruta());
        QCOMPARE(x.estado(), Cerrojo::Estado::SinCerrojo);
        QVERIFY(!err.texto().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstCerrojo)
#include "tst_cerrojo.moc"
