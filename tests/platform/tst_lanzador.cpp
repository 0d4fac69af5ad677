// Programs started for the window: their failures are told, their
// arguments arrive as given, and the desktop's opener gets a path or an
// address.
#include "archivos.h"
#include "lanzador.h"
#include "plazo.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Waits until every started program has ended and been let go.
bool todosTerminados()
{
    return QTest::qWaitFor([] { return QCoreApplication::instance()->findChildren<QProcess*>().isEmpty(); },
                           Plazo::Ms());
}

} // namespace

class TstLanzador : public QObject {
    Q_OBJECT

private slots:
    void ejecutar_data()
    {
        QTest::addColumn<QString>("programa");
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<bool>("falla");
        const QString sh = QStringLiteral("sh");
        QTest::newRow("termina bien") << sh << QStringList{"-c", "exit 0"} << false;
        QTest::newRow("termina con error") << sh << QStringList{"-c", "exit 4"} << true;
        QTest::newRow("muere por una señal") << sh << QStringList{"-c", "kill -9 $$"} << true;
        QTest::newRow("no existe") << QStringLiteral("/nonexistent/quiveral-navegador") << QStringList{}
                                   << true;
    }
    void ejecutar()
    {
        QFETCH(QString, programa);
        QFETCH(QStringList, argumentos);
        QFETCH(bool, falla);
        int fallas = 0;
        Ejecutar(programa, argumentos, [&fallas] { ++fallas; });
        QVERIFY(todosTerminados());
        QCOMPARE(fallas, falla ? 1 : 0);
    }

    // The desktop's opener (a stand-in found first on PATH) gets a local
    // file as its path and a web address as it is; its error is a failure.
    void abrirConEscritorio_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QByteArray>("recibido");
        QTest::addColumn<int>("salida");
        const QString pagina = QStringLiteral("/tmp/Quiveral Léame $(x)/Quiveral.HTML");
        QTest::newRow("archivo") << QUrl::fromLocalFile(pagina) << pagina.toUtf8() << 0;
        QTest::newRow("página web") << QUrl(QStringLiteral("https://www.quiveral.org/ayuda?a=1&b=ñ"))
                                    << QByteArray("https://www.quiveral.org/ayuda?a=1&b=%C3%B1") << 0;
        QTest::newRow("sin navegador") << QUrl::fromLocalFile(pagina) << pagina.toUtf8() << 4;
    }
    void abrirConEscritorio()
    {
        QFETCH(QUrl, url);
        QFETCH(QByteArray, recibido);
        QFETCH(int, salida);
        QTemporaryDir dir;
        const QString abridor = dir.filePath(QStringLiteral("xdg-open"));
        QVERIFY(
            Archivos::Reemplazar(abridor,
                                 QStringLiteral("#!/bin/sh\nprintf '%s' \"$*\" > \"%1/recibido\"\nexit %2\n")
                                     .arg(dir.path())
                                     .arg(salida)
                                     .toUtf8(),
                                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray camino = qgetenv("PATH");
        qputenv("PATH", dir.path().toUtf8() + ':' + camino);
        int fallas = 0;
        AbrirConEscritorio(url, [&fallas] { ++fallas; });
        qputenv("PATH", camino);
        QVERIFY(todosTerminados());
        QCOMPARE(Archivos::LeerInicio(dir.filePath(QStringLiteral("recibido")), 4096).value_or("?"),
                 recibido);
        QCOMPARE(fallas, salida == 0 ? 0 : 1);
    }
};

QTEST_GUILESS_MAIN(TstLanzador)
#include "tst_lanzador.moc"
