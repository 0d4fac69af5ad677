/*
 * Tests how AjustesPorteria loads and saves its settings file. It checks that a missing file is
 * created with the defaults, that each out-of-range or unreadable value falls back to its default,
 * and that the file on disk is never rewritten by a load. A folder or FIFO in the file's place
 * must yield defaults without blocking, and a write cut short by an injected fault must leave no
 * file.
 */
#include "ajustes.h"
#include "archivos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

class TstAjustes : public QObject {
    Q_OBJECT

private slots:
    void creadoConValoresPorDefecto()
    {
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("Porteria.INI"));
        const AjustesPorteria a = AjustesPorteria::cargar(ruta);
        QVERIFY(QFile::exists(ruta));
        QCOMPARE(a.PrimeraFicha, 1);
        QCOMPARE(a.UltimaFicha, 1000);
        QCOMPARE(a.LimiteReporte, 5000);
    }

    void valoresFueraDeRango_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("primera");
        QTest::addColumn<int>("ultima");
        QTest::addColumn<int>("limite");
        QTest::newRow("validos") << QByteArray(
                                        "[General]\nPrimeraFicha=501\nUltimaFicha=900\nLimiteReporte=10\n")
                                 << 501 << 900 << 10;
        // A last number above 1000 falls back to 1000.
        QTest::newRow("ultima mayor que mil")
            << QByteArray("[General]\nUltimaFicha=1001\n") << 1 << 1000 << 5000;
        // When the first number passes the last, only the first falls back (to 1) and the last
        // keeps 500.
        QTest::newRow("primera pasada de ultima")
            << QByteArray("[General]\nPrimeraFicha=600\nUltimaFicha=500\n") << 1 << 500 << 5000;
        // No line is a valid entry and "abc" is not a number, so every value is the default.
        QTest::newRow("basura") << QByteArray("\x01\x02garbage=\xFF\n[[[\nUltimaFicha=abc\n") << 1 << 1000
                                << 5000;
        QTest::newRow("limite cero") << QByteArray("[General]\nLimiteReporte=0\n") << 1 << 1000 << 5000;
    }
    void valoresFueraDeRango()
    {
        QFETCH(QByteArray, ini);
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("Porteria.INI"));
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini);
        f.close();
        const AjustesPorteria a = AjustesPorteria::cargar(ruta);
        QTEST(int(a.PrimeraFicha), "primera");
        QTEST(int(a.UltimaFicha), "ultima");
        QTEST(int(a.LimiteReporte), "limite");
        // What the administrator typed is never rewritten.
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), ini);
    }

    // Anything but a regular file in the settings file's place gives the
    // defaults, is left alone, and never holds the caller (a FIFO would).
    void noEsArchivo_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("folder") << false;
        QTest::newRow("FIFO") << true;
    }
    void noEsArchivo()
    {
        QFETCH(bool, fifo);
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("Porteria.INI"));
        if (fifo)
            QCOMPARE(::mkfifo(QFile::encodeName(ruta).constData(), 0600), 0);
        else
            QVERIFY(QDir().mkpath(ruta));
        const AjustesPorteria a = AjustesPorteria::cargar(ruta);
        QCOMPARE(a.UltimaFicha, 1000);
        // A save must fail too, rather than replace or write into what is there.
        QVERIFY(!a.guardar(ruta));
        QCOMPARE(QFileInfo(ruta).isDir(), !fifo);
    }

    // A settings file the disk has no room for is not written at all.
    void sinEspacio()
    {
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("Porteria.INI"));
        // The fault cuts writes after 10 bytes and applies only to paths matching the given name.
        Archivos::InyectarFalla({Archivos::Falla::Tipo::Escritura, 10, QStringLiteral("/Porteria.INI")});
        const bool ok = AjustesPorteria().guardar(ruta);
        // The fault is removed before the checks, because a failing QVERIFY returns at once and
        // would leave it active for later tests.
        Archivos::QuitarFalla();
        QVERIFY(!ok);
        QVERIFY(!QFile::exists(ruta));
    }
};

QTEST_GUILESS_MAIN(TstAjustes)
#include "tst_ajustes.moc"
