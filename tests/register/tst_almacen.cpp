/*
 * Checks the Almacen creators on a new folder: each record file gets its starting size and blank
 * contents, a file already present is left as it is, and a folder path that is really a file makes
 * creation fail. It also checks the Spanish message text shown when a record file cannot be
 * created.
 */
#include "almacen.h"
#include "archivoregistros.h"
#include "guion.h"
#include "registros.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TstAlmacen : public QObject {
    Q_OBJECT

private slots:
    void creadoresDeUnaCarpetaNueva()
    {
        CarpetaPrueba c;
        const QString m = c.en(QStringLiteral("Multimedia"));
        QVERIFY(QDir().mkpath(m));
        QVERIFY(Almacen::CrearArchivoACT(m));
        QVERIFY(Almacen::CrearArchivoHST(m));
        QVERIFY(Almacen::CrearArchivoNSR(m));
        QVERIFY(Almacen::CrearArchivoCDB(m));
        QVERIFY(Almacen::CrearArchivoCRD(m));

        const QByteArray act = LeerArchivo(m + QStringLiteral("/Quiveral.ACT"));
        // Quiveral.ACT starts as 1000 records of 188 bytes each; record 7 begins at 6 * 188
        // because records are numbered from 1.
        QCOMPARE(act.size(), 188000);
        const RegistroACT r7 = RegistroACT::decodificar(act.mid(6 * 188, 188));
        QCOMPARE(r7.Registro, 7);
        QCOMPARE(r7.Ocupada, qint16(0));
        QCOMPARE(r7.HoraEntrada, QString(20, u' '));
        QCOMPARE(r7.Ficha, QString(4, u' '));
        QCOMPARE(act.mid(6 * 188, 170), RegistroACT{}.codificar().left(170)); // every text blank

        // HST and NSR each start as one blank record, so the next record added to them is record
        // 2.
        QCOMPARE(LeerArchivo(m + QStringLiteral("/Quiveral.HST")), RegistroACT{}.codificar());
        QCOMPARE(LeerArchivo(m + QStringLiteral("/Quiveral.NSR")), RegistroACT{}.codificar());
        // CDB starts as 54000 spaces, with no record layout.
        QCOMPARE(LeerArchivo(m + QStringLiteral("/Quiveral.CDB")), QByteArray(54000, ' '));
        QVERIFY(QFile::exists(m + QStringLiteral("/Quiveral.CRD")));
        QCOMPARE(LeerArchivo(m + QStringLiteral("/Quiveral.CRD")).size(), 0);
        // The first exit goes to record 2 of the history.
        QCOMPARE(AgregarRegistro(m + QStringLiteral("/Quiveral.HST"), RegistroACT{}),
                 std::optional<qint64>(2));
    }

    void unArchivoPresenteNoSeToca()
    {
        CarpetaPrueba c;
        const QString m = c.en(QStringLiteral("Multimedia"));
        QDir().mkpath(m);
        QVERIFY(EscribirArchivo(m + QStringLiteral("/Quiveral.ACT"), "corto"));
        // The creator still reports success on an existing file, yet leaves its 5 bytes untouched.
        QVERIFY(Almacen::CrearArchivoACT(m));
        QCOMPARE(LeerArchivo(m + QStringLiteral("/Quiveral.ACT")), QByteArray("corto"));
    }

    void carpetaQueNoSePuedeEscribir()
    {
        CarpetaPrueba c;
        // A file where the folder should be: nothing can be created under it.
        const QString m = c.en(QStringLiteral("Multimedia"));
        QVERIFY(EscribirArchivo(m, "x"));
        QVERIFY(!Almacen::CrearArchivoACT(m));
        QVERIFY(!Almacen::CrearArchivoHST(m));
        QVERIFY(!Almacen::CrearArchivoCDB(m));
        // The message names the Multimedia subfolder of the given program path, not the path
        // itself.
        QCOMPARE(Almacen::TextoNoSePuedeCrear(Almacen::ACT, QStringLiteral("/opt/Quiveral")),
                 QStringLiteral(
                     "No se puede crear el archivo \"Quiveral.ACT\". La carpeta '/opt/Quiveral/Multimedia' "
                     "está protegida contra escritura."));
    }
};

QTEST_GUILESS_MAIN(TstAlmacen)
#include "tst_almacen.moc"
