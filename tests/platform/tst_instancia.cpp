#include "instancia.h"
#include "lanzador.h"

#include <QFile>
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
        BloqueoInstancia segunda(dir.path());
        QVERIFY(segunda.tomar());
    }

    void lanzadorCitaLaRuta()
    {
        const QString t =
            textoLanzador({QStringLiteral("Quiveral"), QStringLiteral("/opt/mis \"cosas\"/quiveral"),
                           QStringLiteral("/home/p/Quiveral"), QString()});
        QVERIFY(t.startsWith(QStringLiteral("[Desktop Entry]\n")));
        QVERIFY(t.contains(QStringLiteral("Exec=\"/opt/mis \\\\\"cosas\\\\\"/quiveral\"\n")));
        QVERIFY(t.contains(QStringLiteral("Path=/home/p/Quiveral\n")));
        QVERIFY(!t.contains(QStringLiteral("Icon=")));

        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("quiveral.desktop"));
        QVERIFY(escribirLanzador(ruta, {QStringLiteral("Quiveral"), QStringLiteral("/x"),
                                        QStringLiteral("/y"), QStringLiteral("/z.png")}));
        QVERIFY(QFile::permissions(ruta) & QFile::ExeOwner);
    }
};

QTEST_GUILESS_MAIN(TstInstancia)
#include "tst_instancia.moc"
