/*
 * Tests the JPEG entropy coder. EncodeBlock Huffman-codes one block of coefficients through the
 * bit writer EscritorBits. The resulting bytes are compared with bytes rebuilt from a short token
 * list, using the same tables and the writer's packing rules. Tablas prepares its tables by
 * calling BuildCodeLengths and then ExpandHuffmanTable; only after both calls do the code and
 * length arrays read by Codigo hold values. Further tests cover byte stuffing and fill bits,
 * Categoria, the 16-bit limit on code lengths, the consumption of counts and the rejection of
 * malformed tables.
 */
#include "entropiajpeg.h"

#include <QTest>

namespace {

// Tables where every symbol has a code: 12 DC categories, 256 AC symbols.
struct Tablas {
    TablaHuffman dc, ac;
    Tablas()
    {
        CuentasHuffman c{};
        for (int s = 0; s < 12; ++s)
            c[s] = 1;
        BuildCodeLengths(c, dc);
        // 11 is the highest symbol the DC table may hold; tablasMalas shows that a symbol above
        // the given maximum makes the table fail.
        ExpandHuffmanTable(dc, 11);
        c = {};
        // Every one of the 256 AC symbols gets a nonzero count, so any token can be encoded.
        // Counts of 1 to 7 (from s % 7) give codes of differing lengths.
        for (int s = 0; s < 256; ++s)
            c[s] = 1 + s % 7;
        BuildCodeLengths(c, ac);
        ExpandHuffmanTable(ac, 255);
    }
};

QString Codigo(const TablaHuffman& t, int simbolo)
{
    // Writes the code as binary text padded to its length; for example, code 5 of length 4 gives
    // "0101".
    return QString::number(t.codigo[simbolo], 2).rightJustified(t.largo[simbolo], QLatin1Char('0'));
}

// The expected bits written as tokens: "DCk" the DC code of category k,
// "Sxx" the AC code of hex symbol xx, "ZRL", "EOB", or literal bits.
QString Bits(const Tablas& t, const QString& fichas)
{
    QString b;
    for (const QString& f : fichas.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // "DC3" uses DC category 3, and "S71" reads 71 as hex, giving symbol 0x71. A token such as
        // "010" falls through and is appended as it stands.
        if (f.startsWith(QLatin1String("DC")))
            b += Codigo(t.dc, f.mid(2).toInt());
        else if (f.startsWith(QLatin1Char('S')))
            b += Codigo(t.ac, f.mid(1).toInt(nullptr, 16));
        else if (f == QLatin1String("ZRL"))
            b += Codigo(t.ac, 0xF0);
        else if (f == QLatin1String("EOB"))
            b += Codigo(t.ac, 0x00);
        else
            b += f;
    }
    return b;
}

// Bits packed into bytes as the bit writer does: 1-bits fill the last byte,
// 0x00 follows every 0xFF.
QByteArray Empaquetar(QString bits)
{
    // Pads with 1-bits to a whole byte; for example, 13 bits gain three 1s.
    while (bits.size() % 8 != 0)
        bits += QLatin1Char('1');
    QByteArray r;
    for (int i = 0; i < bits.size(); i += 8) {
        const char b = static_cast<char>(bits.mid(i, 8).toUInt(nullptr, 2));
        r += b;
        // A 0xFF byte is followed by a 0x00, just as the writer stuffs it.
        if (static_cast<uchar>(b) == 0xFF)
            r += '\0';
    }
    return r;
}

QByteArray Vector(const std::vector<uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

} // namespace

class TstEntropiaJpeg : public QObject {
    Q_OBJECT

private slots:
    void bloques_data()
    {
        QTest::addColumn<int>("predictor");
        QTest::addColumn<QList<int>>("valores"); // pairs: zig-zag position, value
        QTest::addColumn<QString>("esperado");
        // The DC difference is 0 − 5 = −5, which is category 3. A negative value is written as the
        // low bits of value − 1: −6 gives 010. All AC coefficients are zero, so only EOB follows.
        QTest::newRow("zero block after DC 5") << 5 << QList<int>{} << "DC3 010 EOB";
        // Positions 1 to 39 are zero, which is 39 zeros. Two ZRLs cover 32 of them, and the
        // remaining run of 7 with size 1 gives symbol 0x71 and the bit 1.
        QTest::newRow("single 1 at position 40") << 0 << QList<int>{40, 1} << "DC0 ZRL ZRL S71 1 EOB";
        // There are 62 zeros: three ZRLs make 48, leaving a run of 14 (0xE). The value −1 is
        // written as the low bit of −2, which is 0. No EOB follows because the last coefficient is
        // set.
        QTest::newRow("value at 63: no EOB") << 0 << QList<int>{63, -1} << "DC0 ZRL ZRL ZRL SE1 0";
        // A run of exactly 16 zeros takes one ZRL, then run 0 with size 2 for the value 2, written
        // as 10.
        QTest::newRow("exactly 16 zeros before a value") << 0 << QList<int>{17, 2} << "DC0 ZRL S02 10 EOB";
        // The DC value 3 is category 2 with bits 11. Position 1 holds −3, which becomes S02 with
        // bits 00 (−4 ends in 00). Position 3 holds 1 after one zero, giving S11 with bit 1.
        QTest::newRow("negative and positive values")
            << 0 << QList<int>{0, 3, 1, -3, 3, 1} << "DC2 11 S02 00 S11 1 EOB";
        // The difference is −1000 − 1000 = −2000, category 11. Its bits are the low 11 bits of
        // −2001.
        QTest::newRow("largest DC difference")
            << 1000 << QList<int>{0, -1000}
            << "DC11 " + QString::number((-2001) & 0x7FF, 2).rightJustified(11, '0') + " EOB";
        // The DC value equals the predictor, so its category is 0 with no extra bits. Each of the
        // 63 AC values of 1 is S01 followed by 1, and no EOB is written.
        QTest::newRow("DC unchanged, all AC set") << 7 << [] {
            QList<int> v{0, 7};
            for (int k = 1; k < 64; ++k)
                v << k << 1;
            return v;
        }() << "DC0" + QString(" S01 1").repeated(63);
    }
    void bloques()
    {
        QFETCH(int, predictor);
        QFETCH(QList<int>, valores);
        QFETCH(QString, esperado);
        const Tablas t;
        int16_t bloque[64] = {};
        // valores holds pairs; the even entries index the block directly as zig-zag positions.
        for (int i = 0; i + 1 < valores.size(); i += 2)
            bloque[valores[i]] = static_cast<int16_t>(valores[i + 1]);
        std::vector<uint8_t> salida;
        EscritorBits bits(salida);
        int pred = predictor;
        EncodeBlock(bits, bloque, pred, t.dc, t.ac);
        bits.FlushBits();
        QCOMPARE(Vector(salida), Empaquetar(Bits(t, esperado)));
        // EncodeBlock leaves the block's DC value in the predictor, ready for the next block.
        QCOMPARE(pred, int(bloque[0]));

        // The statistics count exactly the symbols written.
        CuentasHuffman ac{}, esperadas{};
        CountBlockSymbols(bloque, 1, ac);
        // Only the AC tokens are counted. "DC…" tokens and literal bits match none of the
        // branches.
        for (const QString& f : esperado.split(QLatin1Char(' '))) {
            if (f == QLatin1String("ZRL"))
                ++esperadas[0xF0];
            else if (f == QLatin1String("EOB"))
                ++esperadas[0x00];
            else if (f.startsWith(QLatin1Char('S')))
                ++esperadas[f.mid(1).toInt(nullptr, 16)];
        }
        QVERIFY(ac == esperadas);
    }

    void escritorDeBits_data()
    {
        QTest::addColumn<QList<int>>("escrituras"); // pairs: length, value
        QTest::addColumn<QByteArray>("esperado");
        // A write of length 0 adds nothing, and flushing with no pending bits emits no byte.
        QTest::newRow("nothing") << QList<int>{0, 5} << QByteArray();
        QTest::newRow("0xFF is stuffed") << QList<int>{8, 0xFF, 8, 0x12} << QByteArray("\xFF\x00\x12", 3);
        // 101 followed by five fill 1-bits gives 10111111.
        QTest::newRow("partial 101 ends as 0xBF") << QList<int>{3, 0b101} << QByteArray("\xBF");
        // 1111 plus four fill bits makes 0xFF, which is then stuffed.
        QTest::newRow("fill bits making 0xFF are stuffed") << QList<int>{4, 0xF} << QByteArray("\xFF\x00", 2);
        // Only the low 4 bits of 0x1A (0xA) are kept, then 0x3 follows, giving 0xA3.
        QTest::newRow("only the low bits are taken") << QList<int>{4, 0x1A, 4, 0x3} << QByteArray("\xA3");
        // Each 0xFF from 0xFFFF is stuffed. The single 0 bit plus seven fill bits gives 0x7F.
        QTest::newRow("across many bytes")
            << QList<int>{16, 0xFFFF, 16, 0x0102, 1, 0} << QByteArray("\xFF\x00\xFF\x00\x01\x02\x7F", 7);
    }
    void escritorDeBits()
    {
        QFETCH(QList<int>, escrituras);
        QFETCH(QByteArray, esperado);
        std::vector<uint8_t> salida;
        EscritorBits bits(salida);
        for (int i = 0; i + 1 < escrituras.size(); i += 2)
            bits.WriteBits(escrituras[i], static_cast<uint32_t>(escrituras[i + 1]));
        bits.FlushBits();
        QCOMPARE(Vector(salida), esperado);
    }

    void categorias()
    {
        // The category is the bit count of the magnitude: 255 needs 8 bits, 256 needs 9, and both
        // 1024 and 2047 need 11.
        const QList<QPair<int, int>> casos = {{0, 0}, {1, 1},   {-1, 1},   {2, 2},     {-3, 2},
                                              {4, 3}, {255, 8}, {-256, 9}, {1024, 11}, {-2047, 11}};
        for (const auto& [v, c] : casos)
            QCOMPARE(Categoria(v), c);
    }

    void longitudes_data()
    {
        QTest::addColumn<QList<qint64>>("cuentas");
        QTest::addColumn<QList<int>>("bits"); // BITS[1..16]
        // A lone symbol still gets a 1-bit code, never a code of length 0.
        QTest::newRow("only category 0")
            << QList<qint64>{40} << QList<int>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        QList<qint64> potencias;
        for (int s = 0; s < 20; ++s)
            potencias << (qint64{1} << s);
        // Counts of 1 to 2^19 would give lengths up to 19. After limiting, lengths 1 to 13 hold
        // one code each and seven codes sit at 16. That sums to 1 − 2^-13 + 7·2^-16 = 1 − 2^-16,
        // leaving just the all-ones code unused.
        QTest::newRow("powers of two: limited to 16 bits")
            << potencias << QList<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 7};
        // Two equal counts get lengths 1 and 2 rather than 1 and 1, since two 1-bit codes would
        // need the code 1.
        QTest::newRow("two equal counts")
            << QList<qint64>{3, 3} << QList<int>{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        // Three 2-bit codes and one 3-bit code fill 7/8 of the code space, leaving the all-ones
        // codes unused.
        QTest::newRow("four equal counts")
            << QList<qint64>{5, 5, 5, 5} << QList<int>{0, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    }
    void longitudes()
    {
        QFETCH(QList<qint64>, cuentas);
        QFETCH(QList<int>, bits);
        CuentasHuffman c{};
        for (int s = 0; s < cuentas.size(); ++s)
            c[s] = cuentas[s];
        TablaHuffman t;
        BuildCodeLengths(c, t);
        QList<int> obtenidos;
        for (int l = 1; l <= 16; ++l)
            obtenidos << t.bits[l];
        QCOMPARE(obtenidos, bits);
        QVERIFY(std::all_of(c.begin(), c.end(), [](qint64 v) { return v == 0; })); // used up
        // A false ErrorJpeg means success here; the failures in tablasMalas carry numero 1.
        QVERIFY(!ExpandHuffmanTable(t, 255));
        // The first symbol has the code of zeros; no code is all 1-bits.
        QCOMPARE(int(t.codigo[t.huffval[0]]), 0);
        for (int s = 0; s < cuentas.size(); ++s)
            QVERIFY(t.codigo[s] != (1u << t.largo[s]) - 1 || t.largo[s] == 0);
    }

    void limitacionDeLongitudes()
    {
        CuentasHuffman c{};
        for (int s = 0; s < 20; ++s)
            c[s] = int64_t{1} << s;
        TablaHuffman t;
        BuildCodeLengths(c, t);
        QVERIFY(!ExpandHuffmanTable(t, 255));
        // The largest count, 2^19 for symbol 19, gets the single 1-bit code, 0.
        QCOMPARE(int(t.largo[19]), 1);
        QCOMPARE(int(t.codigo[19]), 0);
        for (int s = 0; s < 20; ++s)
            QVERIFY(t.largo[s] >= 1 && t.largo[s] <= 16);
    }

    void tablasMalas_data()
    {
        QTest::addColumn<QList<int>>("bits");
        QTest::addColumn<QList<int>>("simbolos");
        QTest::addColumn<int>("maximo");
        QTest::newRow("no symbol") << QList<int>{} << QList<int>{} << 255;
        QTest::newRow("symbol above 11 in a DC table") << QList<int>{0, 2} << QList<int>{3, 12} << 11;
        QTest::newRow("a symbol listed twice") << QList<int>{0, 2} << QList<int>{3, 3} << 255;
        // Two codes of length 1 are rejected.
        QTest::newRow("codes overflow their length") << QList<int>{2} << QList<int>{1, 2} << 255;
        // One 1-bit code (0) and two 2-bit codes (10, 11) would end on the all-ones code 11.
        QTest::newRow("all-ones code") << QList<int>{1, 2} << QList<int>{1, 2, 3} << 255;
        // 2 + 255 = 257 codes are listed, which is more than the 256 possible byte symbols.
        QTest::newRow("more than 256 codes")
            << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 255} << QList<int>{} << 255;
    }
    void tablasMalas()
    {
        QFETCH(QList<int>, bits);
        QFETCH(QList<int>, simbolos);
        QFETCH(int, maximo);
        TablaHuffman t;
        // BITS is indexed from 1, so list entry l sets the count of codes of length l + 1.
        for (int l = 0; l < bits.size(); ++l)
            t.bits[l + 1] = static_cast<uint8_t>(bits[l]);
        for (int i = 0; i < simbolos.size(); ++i)
            t.huffval[i] = static_cast<uint8_t>(simbolos[i]);
        const ErrorJpeg e = ExpandHuffmanTable(t, maximo);
        QCOMPARE(e.numero, 1);
        QCOMPARE(QString::fromStdString(e.descripcion), QStringLiteral("Bad Huffman Table"));
    }
};

QTEST_APPLESS_MAIN(TstEntropiaJpeg)
#include "tst_entropiajpeg.moc"
