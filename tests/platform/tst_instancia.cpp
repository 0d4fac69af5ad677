/*
 * Checks that one BloqueoInstancia per directory holds the lock at a time, that the lock is freed
 * when its holder goes away, and that a leftover lock file does not block it. Also checks the
 * desktop launcher's text and the file written for it.
 */
#include "guion.h"
#include "instancia.h"
#include "lanzador.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

class TstInstancia : public QObject {
    Q_OBJECT

private slots:
    void unaSolaCopiaTomaElBloqueo()
    {
        QTemporaryDir dir;
        BloqueoInstancia primera(dir.path());
        BloqueoInstancia segunda(dir.path());
        QVERIFY(primera.tomar());
        // A second object on the same directory is refused while the first holds the lock.
        QVERIFY(!segunda.tomar());
        QVERIFY(primera.tomar()); // asking again keeps it
    }

    void alTerminarLaPrimeraOtraPuedeTomarlo()
    {
        QTemporaryDir dir;
        {
            BloqueoInstancia primera(dir.path());
            QVERIFY(primera.tomar());
        }
        // The first object was destroyed at the closing brace above; that must free the lock for
        // this one.
        BloqueoInstancia segunda(dir.path());
        QVERIFY(segunda.tomar());
    }

    // The file left by a copy that ended proves nothing, whatever pid it
    // names: in a pid namespace of its own the next copy gets that pid.
    void unArchivoQueNombraEsteProcesoNoLoTiene()
    {
        QTemporaryDir dir;
        // The file names this very process, one field per line, yet taking must still succeed.
        QVERIFY(EscribirArchivo(dir.filePath(QStringLiteral("quiveral.lock")),
                                QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                                    QCoreApplication::applicationName().toUtf8() + '\n' +
                                    QSysInfo::machineHostName().toUtf8() + '\n'));
        BloqueoInstancia b(dir.path());
        QVERIFY(b.tomar());
    }

    void lanzadorCitaLaRuta()
    {
        const QString t =
            textoLanzador({QStringLiteral("Quiveral"), QStringLiteral("/opt/mis \"cosas\"/quiveral"),
                           QStringLiteral("/home/p/Quiveral"), QString()});
        QVERIFY(t.startsWith(QStringLiteral("[Desktop Entry]\n")));
        // Each quote inside the path is expected as backslash-backslash-quote, with the whole path
        // wrapped in quotes.
        QVERIFY(t.contains(QStringLiteral("Exec=\"/opt/mis \\\\\"cosas\\\\\"/quiveral\"\n")));
        QVERIFY(t.contains(QStringLiteral("Path=/home/p/Quiveral\n")));
        // An empty fourth field leaves out the Icon line.
        QVERIFY(!t.contains(QStringLiteral("Icon=")));

        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("quiveral.desktop"));
        QVERIFY(escribirLanzador(ruta, {QStringLiteral("Quiveral"), QStringLiteral("/x"),
                                        QStringLiteral("/y"), QStringLiteral("/z.png")}));
        // The written launcher must be executable by its owner.
        QVERIFY(QFile::permissions(ruta) & QFile::ExeOwner);
    }
};

QTEST_GUILESS_MAIN(TstInstancia)
#include "tst_instancia.moc"
