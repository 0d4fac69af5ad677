// Another gate's sign that the shared folder's lock does not keep every
// gate out, as the window meets it at its start. The signer is the crash
// tests' gate program, whose lock was found not to exclude at its first
// lock: while it runs, the window shows one "Quiveral - Carpeta Sin
// Bloqueo" box saying that it keeps taking the lock, and leaves no sign of
// its own (a gate started once the signer has ended is told nothing); once
// the signer has ended, the window shows none.
#include "cerrojo.h"
#include "compartida_prueba.h"
#include "plazo.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

namespace {

// Lets the signer end (it waits for its standard input to close).
bool terminar(QProcess& firmante)
{
    firmante.closeWriteChannel();
    return firmante.waitForFinished(Plazo::Ms()) && firmante.exitStatus() == QProcess::NormalExit &&
           firmante.exitCode() == 0;
}

} // namespace

class TstForm1Senal : public QObject {
    Q_OBJECT

private slots:
    void senalDeOtraPuerta_data()
    {
        QTest::addColumn<bool>("vive");
        QTest::newRow("the signer still runs") << true;
        QTest::newRow("the signer has ended") << false;
    }
    void senalDeOtraPuerta()
    {
        QFETCH(bool, vive);
        Garita p;
        PrepararCompartida(p, 42);
        QProcess firmante;
        firmante.start(QStringLiteral(QUIVERAL_PUERTA_CAIDA),
                       {"entrada", p.compartida(), "--ficha", "7", "--clave", "FIRMA7", "--sin-exclusion",
                        "--quedarse"});
        while (!firmante.canReadLine())
            QVERIFY(firmante.waitForReadyRead(Plazo::Ms()));
        QCOMPARE(firmante.readLine(), QByteArray("fin 0\n"));
        QCOMPARE(LeerArchivo(Almacen::En(p.compartida(), Cerrojo::kArchivo)).mid(64, 8),
                 QByteArray("QVRLSEN1"));
        if (!vive)
            QVERIFY(terminar(firmante));

        Form1& f = p.crear();
        QVERIFY(f.Form_Load());
        QCoreApplication::processEvents();
        const QStringList vistos = p.avisosSinBloqueo();
        QCOMPARE(vistos, vive ? QStringList{Cerrojo::TextoSinBloqueo(p.compartida())} : QStringList{});
        if (!vive)
            return;
        QVERIFY(vistos[0].contains(QStringLiteral("El programa sigue tomando el bloqueo")));
        QVERIFY(!vistos[0].contains(QStringLiteral("sin el bloqueo")));

        // The window, told only by the sign, signed nothing: with the signer
        // gone, another gate is told nothing while the window still runs.
        QVERIFY(terminar(firmante));
        QProcess otra;
        otra.start(QStringLiteral(QUIVERAL_PUERTA_CAIDA),
                   {"entrada", p.compartida(), "--ficha", "9", "--clave", "OTRA9", "--avisos"});
        QVERIFY(otra.waitForFinished(Plazo::Ms()));
        QCOMPARE(otra.exitCode(), 0);
        const QByteArray error = otra.readAllStandardError();
        QVERIFY2(!error.contains("Quiveral:"), error.constData());
        QCOMPARE(otra.readAllStandardOutput(), QByteArray());
        QCoreApplication::processEvents();
        QCOMPARE(p.avisosSinBloqueo().size(), 1);
    }
};

QTEST_MAIN(TstForm1Senal)
#include "tst_form1_senal.moc"
