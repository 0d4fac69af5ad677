/*
 * Checks the text documents the program writes. Key lines are padded so their colon falls in one
 * column; the read-me must keep its section order, spacing and wording; the licence follows a
 * fixed pattern of blank and text lines. Output is encoded in code page 1252 with CRLF line ends.
 * Each slot compares fixed text or positions, so any change to these documents' wording must be
 * matched here.
 */
#include "ajustes.h"
#include "cp1252.h"
#include "documentos.h"
#include "guion.h"

#include <QTest>

class TstDocumentos : public QObject {
    Q_OBJECT

private slots:
    // LineaTecla pads on the left so the colon lands at index 15 whatever the lengths: "CTRL + "
    // and "F1" in quotes get three spaces, while "Tecla " and "INICIO" in quotes fill the 14
    // characters before " : " with none.
    void lineasDeTeclas_data()
    {
        QTest::addColumn<QString>("linea");
        QTest::addColumn<QString>("esperada");
        QTest::newRow("ctrl f1") << Documentos::LineaTecla(QStringLiteral("CTRL + "),
                                                           QStringLiteral("\"F1\""),
                                                           QStringLiteral("Abrir Documento de Ayuda"))
                                 << QStringLiteral("   CTRL + \"F1\" : Abrir Documento de Ayuda");
        QTest::newRow("inicio") << Documentos::LineaTecla(QStringLiteral("Tecla "),
                                                          QStringLiteral("\"INICIO\""), QStringLiteral("x"))
                                << QStringLiteral("Tecla \"INICIO\" : x");
        QTest::newRow("f12") << Documentos::LineaTecla(QStringLiteral("Tecla "), QStringLiteral("\"F12\""),
                                                       QStringLiteral("y"))
                             << QStringLiteral("   Tecla \"F12\" : y");
    }
    void lineasDeTeclas()
    {
        QFETCH(QString, linea);
        QFETCH(QString, esperada);
        QCOMPARE(linea, esperada);
        QCOMPARE(linea.indexOf(u':'), 15); // column 16
    }

    // Titles must appear in order, each one after the previous. Six blank lines must come before
    // the first title and four before each of the others, with one blank line after every title.
    void estructuraDelLeame()
    {
        const QStringList l = Documentos::LineasLeame(AjustesPorteria{});
        const QStringList titulos = {QStringLiteral("ACERCA DE QUIVERAL"),
                                     QStringLiteral("ACERCA DE LAS TECLAS DE ACCESO DIRECTO"),
                                     QStringLiteral("ACERCA DE LA CONEXIÓN DE PORTERÍAS"),
                                     QStringLiteral("SOLUCIÓN DE PROBLEMAS"), QStringLiteral("COMENTARIOS")};
        qsizetype anterior = -1;
        for (int i = 0; i < titulos.size(); ++i) {
            const qsizetype p = l.indexOf(titulos[i]);
            QVERIFY2(p > anterior, qPrintable(titulos[i]));
            const int antes = i == 0 ? 6 : 4;
            for (int k = 1; k <= antes; ++k)
                QVERIFY2(l[p - k].isEmpty(), qPrintable(titulos[i]));
            QVERIFY(l[p + 1].isEmpty());
            anterior = p;
        }
        // Every key line has its colon in column 16.
        const qsizetype teclas = l.indexOf(titulos[1]);
        int lineasDeTecla = 0;
        // Scans from two lines after the keys title up to the four blanks before the next title,
        // skipping blank lines. It must find exactly 22 key lines, each with " : " at index 14.
        for (qsizetype i = teclas + 2; i < l.indexOf(titulos[2]) - 4; ++i) {
            if (l[i].isEmpty())
                continue;
            QCOMPARE(l[i].indexOf(QStringLiteral(" : ")), 14);
            ++lineasDeTecla;
        }
        QCOMPARE(lineasDeTecla, 22);
        QCOMPARE(l.at(l.size() - 2), QStringLiteral("Eso es todo, gracias."));
        QVERIFY(l.last().isEmpty());
        // The whole text must fit code page 1252 and must not name that operating system.
        QVERIFY(Cp1252::representable(l.join(u'\n')));
        QVERIFY(!l.join(u'\n').contains(QStringLiteral("Windows")));
    }

    // The bars are drawn by the program: the help sends no one to install a
    // font, and says what to check instead.
    void leameSinFuente()
    {
        // The Ctrl+B key line must appear exactly as LineaTecla builds it. The three lines after
        // the barcode problem heading are fixed word for word.
        const QStringList l = Documentos::LineasLeame(AjustesPorteria{});
        const QString texto = l.join(u'\n');
        QVERIFY(!texto.contains(QStringLiteral("Instalar Fuente"), Qt::CaseInsensitive));
        QVERIFY(!texto.contains(QStringLiteral("Instale la fuente"), Qt::CaseInsensitive));
        QVERIFY(!texto.contains(QStringLiteral("Quiveral.ttf")));
        QVERIFY(l.contains(Documentos::LineaTecla(QStringLiteral("CTRL + "), QStringLiteral("\"B\""),
                                                  QStringLiteral("Abrir Fuente Code39 (no se necesita para "
                                                                 "imprimir)"))));
        const qsizetype problema = l.indexOf(
            QStringLiteral("La opción de código de barras no imprime el código o el lector no lo lee:"));
        QVERIFY(problema > 0);
        QCOMPARE(
            l.mid(problema + 1, 3),
            (QStringList{
                QStringLiteral(
                    "- No hace falta instalar ninguna fuente: el programa dibuja las barras Code39."),
                QStringLiteral("- Verifique que la impresora de tiquetes esté instalada en el sistema de"),
                QStringLiteral("  impresión con su controlador y elegida en el formato de tiquetes.")}));
    }

    void licencia()
    {
        const QStringList l = Documentos::LineasLicencia();
        QCOMPARE(l.size(), 24);
        QCOMPARE(l[0], QStringLiteral("Quiveral 10.25"));
        for (int n : {5, 6, 7, 8, 9, 11, 12, 16, 17, 18, 24})
            QVERIFY2(l[n - 1].isEmpty(), qPrintable(QString::number(n)));
        for (int n : {1, 2, 4, 10, 13, 19, 23})
            QVERIFY(!l[n - 1].isEmpty());
    }

    void escritoEnAnsiConCrLf()
    {
        CarpetaPrueba c;
        const QString ruta = c.en(QStringLiteral("doc.txt"));
        // Ó is written as the single byte 0xD3, and every line gets a CRLF, the empty one
        // included. Three lines therefore give three CRLF pairs.
        QVERIFY(Documentos::Escribir(ruta, {QStringLiteral("CONEXIÓN"), QString(), QStringLiteral("fin")}));
        QCOMPARE(LeerArchivo(ruta), QByteArray("CONEXI\xD3N\r\n\r\nfin\r\n"));
    }
};

// Creates only a core application object, with no GUI.
QTEST_GUILESS_MAIN(TstDocumentos)
#include "tst_documentos.moc"
