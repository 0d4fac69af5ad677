/*
 * Checks that VentanaTexto reads a file in the encoding it is given and hands out its text with
 * bare line ends. It also checks that guardar writes the edited text back in that same encoding,
 * always with CRLF line ends. A path that does not exist makes both cargar and guardar fail. Each
 * data row pairs a file's raw bytes with the bytes expected after "más" is appended.
 */
#include "ventanatexto.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TstVentanaTexto : public QObject {
    Q_OBJECT

private slots:
    void editarYGuardarEnSuCodificacion_data()
    {
        QTest::addColumn<int>("codificacion");
        QTest::addColumn<QByteArray>("original");
        QTest::addColumn<QByteArray>("guardado");
        QTest::newRow("ansi") << int(VentanaTexto::Codificacion::Windows1252)
                              << QByteArray("Im\xE1genes\r\nfin\r\n")
                              << QByteArray("Im\xE1genes\r\nfin\r\nm\xE1s");
        // The UTF-8 row starts with bare LF line ends, yet its saved bytes have CRLF, so the line
        // ends written do not depend on the ones read.
        QTest::newRow("utf8") << int(VentanaTexto::Codificacion::Utf8) << QByteArray("Im\xC3\xA1genes\nfin\n")
                              << QByteArray("Im\xC3\xA1genes\r\nfin\r\nm\xC3\xA1s");
    }
    void editarYGuardarEnSuCodificacion()
    {
        QFETCH(int, codificacion);
        QFETCH(QByteArray, original);
        QFETCH(QByteArray, guardado);
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("a.txt"));
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(original);
        f.close();

        // The int column is cast back to the enum, because the data table stores the encoding as
        // an int.
        VentanaTexto v(ruta, VentanaTexto::Codificacion(codificacion), true);
        QVERIFY(v.cargar());
        QCOMPARE(v.texto(), QStringLiteral("Imágenes\nfin\n"));
        v.setTexto(v.texto() + QStringLiteral("más"));
        QVERIFY(v.guardar());
        // f is reopened on the same path after guardar, so readAll returns exactly the bytes the
        // window wrote.
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), guardado);
    }

    void archivoQueFalta()
    {
        VentanaTexto v(QStringLiteral("/no/existe.txt"), VentanaTexto::Codificacion::Windows1252, false);
        QVERIFY(!v.cargar());
        QVERIFY(!v.guardar());
    }
};

QTEST_MAIN(TstVentanaTexto)
#include "tst_ventanatexto.moc"
