#include "ajustes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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
        QTest::newRow("validos") << QByteArray("[General]\nPrimeraFicha=501\nUltimaFicha=900\nLimiteReporte=10\n")
                                 << 501 << 900 << 10;
        QTest::newRow("ultima mayor que mil") << QByteArray("[General]\nUltimaFicha=1001\n") << 1 << 1000 << 5000;
        QTest::newRow("primera pasada de ultima")
            << QByteArray("[General]\nPrimeraFicha=600\nUltimaFicha=500\n") << 1 << 500 << 5000;
        QTest::newRow("basura") << QByteArray("\x01\x02garbage=\xFF\n[[[\nUltimaFicha=abc\n") << 1 << 1000 << 5000;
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
};

QTEST_GUILESS_MAIN(TstAjustes)
#include "tst_ajustes.moc"
