/*
 * Tests the Cp1252 conversions between Unicode strings and the code page's bytes. Every byte must
 * decode to one character and encode back to itself. Characters outside the page, including
 * surrogate pairs and lone surrogates, become '?'. The buffer encoder must write exactly the bytes
 * it reports and no more. Upper-casing must keep the length, leaving ß and µ as they are.
 */
#include "cp1252.h"

#include <QTest>

class TstCp1252 : public QObject {
    Q_OBJECT

private slots:
    void todosLosBytesIdaYVuelta()
    {
        QByteArray todos;
        // Each of the 256 byte values appears once, so the round trip covers the whole page,
        // including bytes such as 0x8D that later rows expect to map to the same code point.
        for (int i = 0; i < 256; ++i)
            todos.append(static_cast<char>(i));
        const QString s = Cp1252::decodificar(todos);
        // One character per byte: no byte is dropped or merged while decoding.
        QCOMPARE(s.size(), 256);
        QCOMPARE(Cp1252::codificar(s), todos);
    }

    void caracteres_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QStringLiteral("ABC 123") << QByteArray("ABC 123");
        QTest::newRow("acentos") << QStringLiteral("Imágenes Ñ") << QByteArray("Im\xE1genes \xD1");
        QTest::newRow("euro") << QStringLiteral("€") << QByteArray("\x80");
        QTest::newRow("comillas tipograficas") << QStringLiteral("“x”") << QByteArray("\x93x\x94");
        QTest::newRow("fuera de la pagina") << QStringLiteral("a\u4E2Db") << QByteArray("a?b");
        // U+1F600 is two UTF-16 units, yet the expected "a?b" holds a single '?' for the whole
        // pair.
        QTest::newRow("par sustituto") << QStringLiteral("a\U0001F600b") << QByteArray("a?b");
    }
    void caracteres()
    {
        QFETCH(QString, texto);
        QFETCH(QByteArray, bytes);
        QCOMPARE(Cp1252::codificar(texto), bytes);
    }

    // The block paths against the code page read back: ASCII runs of every
    // length around the 8- and 16-unit blocks, broken by one byte above
    // 0x7F, a character outside the page or a surrogate pair at each place.
    void codificarEnBloques_data()
    {
        QTest::addColumn<QString>("intruso");
        QTest::addColumn<QByteArray>("byte");
        QTest::newRow("acento") << QStringLiteral("é") << QByteArray("\xE9");
        QTest::newRow("euro") << QStringLiteral("€") << QByteArray("\x80");
        QTest::newRow("byte indefinido") << QStringLiteral("\u008D") << QByteArray("\x8D");
        QTest::newRow("DEL") << QStringLiteral("\u007F") << QByteArray("\x7F");
        QTest::newRow("fuera de la pagina") << QStringLiteral("\u4E2D") << QByteArray("?");
        QTest::newRow("par sustituto") << QStringLiteral("\U0001F600") << QByteArray("?");
        QTest::newRow("sustituto suelto") << QString(QChar(0xDC00)) << QByteArray("?");
        QTest::newRow("alto sin pareja") << QString(QChar(0xD800)) << QByteArray("?");
    }
    void codificarEnBloques()
    {
        QFETCH(QString, intruso);
        QFETCH(QByteArray, byte);
        // Every length from 0 to 40 is tried, with the intruder at every place from 0 to largo.
        // For example, largo 3 and en 1 gives "!" + intruder + "\"#".
        for (int largo = 0; largo <= 40; ++largo) {
            for (int en = 0; en <= largo; ++en) {
                QString texto;
                QByteArray esperado;
                for (int i = 0; i < largo; ++i) {
                    if (i == en) {
                        texto += intruso;
                        esperado += byte;
                    }
                    // Here i % 90 keeps '!' + i within 0x21..0x7A, printable ASCII, so only the
                    // intruder leaves the ASCII path.
                    texto += QChar(u'!' + i % 90);
                    esperado += char('!' + i % 90);
                }
                // en == largo puts the intruder after the whole run, which is also the only case
                // when largo is 0.
                if (en == largo) {
                    texto += intruso;
                    esperado += byte;
                }
                // Nothing is written past the bytes given back.
                QByteArray destino(texto.size() + 8, '#');
                const qsizetype n = Cp1252::codificarEn(texto, destino.data());
                QCOMPARE(destino.left(n), esperado);
                QCOMPARE(destino.mid(n), QByteArray(destino.size() - n, '#'));
                QCOMPARE(Cp1252::codificar(texto), esperado);
            }
        }
    }

    void mayusculas_data()
    {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("salida");
        QTest::newRow("ascii") << QStringLiteral("abc-12") << QStringLiteral("ABC-12");
        QTest::newRow("acentos") << QStringLiteral("ñandú") << QStringLiteral("ÑANDÚ");
        QTest::newRow("eszett queda") << QStringLiteral("straße") << QStringLiteral("STRAßE");
        QTest::newRow("micro queda") << QStringLiteral("µ") << QStringLiteral("µ");
        QTest::newRow("y dieresis") << QStringLiteral("ÿ") << QStringLiteral("Ÿ");
        QTest::newRow("s caron") << QStringLiteral("š") << QStringLiteral("Š");
    }
    void mayusculas()
    {
        QFETCH(QString, entrada);
        QFETCH(QString, salida);
        const QString r = Cp1252::mayusculas(entrada);
        QCOMPARE(r, salida);
        // The size check catches any character that would expand on upper-casing.
        QCOMPARE(r.size(), entrada.size());
    }
};

QTEST_GUILESS_MAIN(TstCp1252)
#include "tst_cp1252.moc"
