/*
 * Checks RegistroEXT, a 46-byte record with two variable fields, Fecha and Descripcion, followed
 * by four numbers, and CampoEXT, a field that holds either text or an integer. Expected bytes are
 * built with the guion.h helpers: BytesNumero writes a number in a given count of bytes,
 * BytesCampoTexto writes a text field with its tag and length, and BytesRegistroEXT fills out the
 * record. Each case encodes, compares and decodes back, and foreign byte patterns must be refused
 * rather than misread.
 */
#include "guion.h"
#include "registroext.h"

#include <QTest>

// Expected bytes are built by hand, independently of the codec.
namespace {

constexpr auto le = &BytesNumero;

constexpr auto texto = &BytesCampoTexto;

constexpr auto relleno = &BytesRegistroEXT;

// Sets all six fields in one call so that each data row fits on one line.
RegistroEXT registro(CampoEXT f, CampoEXT d, qint16 marca, qint64 valor, qint16 hora, qint16 cantidad)
{
    RegistroEXT r;
    r.Fecha = f;
    r.Descripcion = d;
    r.MarcaTurno = marca;
    r.Valor = valor;
    r.Hora = hora;
    r.Cantidad = cantidad;
    return r;
}

} // namespace

// Registration lets QTest columns and QFETCH carry RegistroEXT and CampoEXT values.
Q_DECLARE_METATYPE(RegistroEXT)
Q_DECLARE_METATYPE(CampoEXT)

class TstRegistroEXT : public QObject {
    Q_OBJECT

private slots:
    void bytes_data()
    {
        QTest::addColumn<RegistroEXT>("r");
        QTest::addColumn<QByteArray>("esperado");

        // A sale: tag and length at 0-3, date at 4-11, tag and length at 12-15,
        // name at 16-30, numbers at 31-44, one byte of filler.
        QTest::newRow("venta") << registro(CampoEXT::deTexto("13/12/26"),
                                           CampoEXT::deTexto("CAFE           "), 0, 15000, 1435, 2)
                               << relleno(texto("13/12/26") + texto("CAFE           ") + le(0, 2) +
                                          le(15000, 8) + le(1435, 2) + le(2, 2));
        // The end marker fills the 46 bytes exactly; Hora FF FF at 42-43.
        QTest::newRow("fin") << registro(CampoEXT::deTexto(QString(9, ' ')),
                                         CampoEXT::deTexto(QString(15, ' ')), 0, 0, -1, 0)
                             << texto(QByteArray(9, ' ')) + texto(QByteArray(15, ' ')) + le(0, 2) + le(0, 8) +
                                    QByteArray("\xFF\xFF") + le(0, 2);
        // Monitor state: a text and an Integer field; negative numbers.
        QTest::newRow("entero") << registro(CampoEXT::deTexto("2"), CampoEXT::deEntero(1), -1, 300000, 15, 90)
                                << relleno(texto("2") + le(2, 2) + le(1, 2) + le(0xFFFF, 2) + le(300000, 8) +
                                           le(15, 2) + le(90, 2));
        // An empty field takes two zero bytes, and negative numbers are stored as two's
        // complement: -1 in two bytes is FF FF.
        QTest::newRow("vacios") << registro({}, {}, 0, -10000, 1, -1)
                                << relleno(le(0, 2) + le(0, 2) + le(0, 2) + le(quint64(qint64(-10000)), 8) +
                                           le(1, 2) + le(0xFFFF, 2));
        // "PE\xD1" and "A" are split so the A is not read into the hex escape. PEÑA is expected in
        // cp1252 with Ñ as one byte, and the 14 zero bytes are the four numbers.
        QTest::newRow("cp1252") << registro(CampoEXT::deTexto("PEÑA"), CampoEXT::deTexto(""), 0, 0, 0, 0)
                                << relleno(texto("PE\xD1"
                                                 "A") +
                                           texto("") + QByteArray(14, '\0'));
    }

    // Each row is checked both ways: the expected bytes are exactly kLongitud long, encoding
    // produces them, and decoding them gives the record back.
    void bytes()
    {
        QFETCH(RegistroEXT, r);
        QFETCH(QByteArray, esperado);
        QCOMPARE(esperado.size(), RegistroEXT::kLongitud);
        QCOMPARE(r.codificar(), esperado);
        const auto d = RegistroEXT::decodificar(esperado);
        QVERIFY(d);
        QCOMPARE(*d, r);
    }

    void textosLargosSeCortan()
    {
        // 30 + 10 characters do not fit: the description gives way first, and
        // the numbers keep their place.
        const RegistroEXT r =
            registro(CampoEXT::deTexto(QString(20, 'F')), CampoEXT::deTexto(QString(10, 'D')), 0, 7, 8, 9);
        // The date takes 4+20 bytes and the description 4+4, which fills the 32 bytes before the
        // numbers, so the ten D's are cut to four.
        const QByteArray b = r.codificar();
        QCOMPARE(b, texto(QByteArray(20, 'F')) + texto("DDDD") + le(0, 2) + le(7, 8) + le(8, 2) + le(9, 2));
        const RegistroEXT solo =
            registro(CampoEXT::deTexto(QString(30, 'F')), CampoEXT::deEntero(5), 0, 0, -1, 0);
        // When the integer field takes 4 bytes, a lone text keeps 32-4-4 = 24 characters.
        QCOMPARE(RegistroEXT::decodificar(solo.codificar())->Fecha.texto, QString(24, 'F'));
    }

    // Every row must fail to decode: an unknown tag, a length that runs past the 32-byte text
    // area, or a second field that starts where the numbers begin.
    void bytesAjenos_data()
    {
        QTest::addColumn<QByteArray>("b");
        QTest::newRow("tag desconocido") << relleno(le(3, 2));
        QTest::newRow("texto que pisa los numeros")
            << relleno(texto("01234567890123456789") + le(8, 2) + le(10, 2));
        QTest::newRow("largo enorme") << relleno(le(8, 2) + le(0xFFFF, 2));
        QTest::newRow("segundo tag desconocido") << relleno(le(0, 2) + le(7, 2));
        // A text that fills the 32 bytes, then a second field where the numbers begin.
        QTest::newRow("segundo campo sobre los numeros") << relleno(texto(QByteArray(28, 'F')));
    }

    void bytesAjenos()
    {
        QFETCH(QByteArray, b);
        QVERIFY(!RegistroEXT::decodificar(b));
    }

    void registroEnCerosEsVacio()
    {
        // Zero-filled records (screen-state records never written) read as empty.
        const auto r = RegistroEXT::decodificar(QByteArray(46, '\0'));
        QVERIFY(r);
        QCOMPARE(*r, RegistroEXT{});
        QVERIFY(r->Fecha.vacio());
        // An empty field reads as empty text.
        QCOMPARE(r->Descripcion.comoTexto(), QString());
        // A short record reads its missing bytes as zeros.
        QCOMPARE(RegistroEXT::decodificar(QByteArray())->Hora, qint16(0));
    }

    // comoTexto prints an integer in decimal, and comoEntero reads a leading number from text.
    // comoEntero gives 0 when there is no number, for an empty field, and for 40000, which is out
    // of its range.
    void conversiones_data()
    {
        QTest::addColumn<CampoEXT>("c");
        QTest::addColumn<QString>("comoTexto");
        QTest::addColumn<int>("comoEntero");
        QTest::newRow("entero") << CampoEXT::deEntero(-3) << "-3" << -3;
        QTest::newRow("texto numero") << CampoEXT::deTexto(" 90") << " 90" << 90;
        QTest::newRow("texto sin numero") << CampoEXT::deTexto("X") << "X" << 0;
        QTest::newRow("fuera de rango") << CampoEXT::deTexto("40000") << "40000" << 0;
        QTest::newRow("vacio") << CampoEXT{} << "" << 0;
    }

    void conversiones()
    {
        QFETCH(CampoEXT, c);
        QFETCH(QString, comoTexto);
        QFETCH(int, comoEntero);
        QCOMPARE(c.comoTexto(), comoTexto);
        QCOMPARE(int(c.comoEntero()), comoEntero);
    }
};

QTEST_APPLESS_MAIN(TstRegistroEXT)
#include "tst_registroext.moc"
