/*
 * Checks how EstadoPantalla turns the screen state into RegistroEXT records and back. The state
 * covers the monitor record, the options record that reuses the texts of another record, the alert
 * texts spread over fourteen records, and the reading of numbered records from a file. Each test
 * builds the expected bytes by hand with the three helpers below and compares them with
 * codificar(). It then decodes and reads the record back, so a change in a field's order, width or
 * default shows up as a byte or value mismatch. Data rows cover the edge values of the flags and
 * of the minute tags.
 */
#include "estadopantalla.h"
#include "guion.h"

#include <QLocale>
#include <QTest>

namespace {

// Byte image of an integer over the given width. Width 2 is used for the Integer fields and width
// 8 for the Currency fields. For example, 1 as Currency is written as le(10000, 8).
constexpr auto le = &BytesNumero;

// Byte image of a text field, used for the record's text fields such as Fecha and Descripcion.
constexpr auto texto = &BytesCampoTexto;

// Pads the given bytes to the length of one whole encoded RegistroEXT, so the result can be
// compared with codificar() or written as one record of a file.
constexpr auto relleno = &BytesRegistroEXT;

} // namespace

using namespace EstadoPantalla;

// Uses QTEST_APPLESS_MAIN because every case only encodes, decodes or touches files. No widget is
// created.
class TstEstadoPantalla : public QObject {
    Q_OBJECT

private slots:
    // The C locale keeps number text such as "7.25" written with a dot, whatever the machine's
    // locale, so the minute tags parse and print the same everywhere.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void monitorYOpciones()
    {
        Monitor m;
        m.monitor = "2";
        m.facturas = 1;
        m.tiquetes = true;
        m.minutosF2 = "90";
        // minutosF1 and minutosF3 are never set here, yet they still reach the record. They read
        // back below as "15" and "30", the values Monitor starts with.
        const RegistroEXT r1 = RegistroMonitor(m);
        const QByteArray b1 =
            relleno(texto("2") + le(2, 2) + le(1, 2) + le(0xFFFF, 2) + le(300000, 8) + le(15, 2) + le(90, 2));
        QCOMPARE(r1.codificar(), b1);
        // decodificar returns an optional. Dereferencing it here also asserts that the hand-built
        // bytes form a valid record.
        const Monitor leido = LeerMonitor(*RegistroEXT::decodificar(b1));
        QCOMPARE(leido.monitor, QStringLiteral("2"));
        QCOMPARE(leido.facturas, qint16(1));
        QVERIFY(leido.tiquetes);
        QCOMPARE(leido.minutosF1, QStringLiteral("15"));
        QCOMPARE(leido.minutosF2, QStringLiteral("90"));
        QCOMPARE(leido.minutosF3, QStringLiteral("30"));

        // Record 16 repeats the texts of the working record; the camera-off
        // flag is 1 as Currency at offsets 11-18.
        const RegistroEXT r16 = RegistroOpciones(r1, {true, true, "3", true});
        const QByteArray b16 = r16.codificar();
        QCOMPARE(b16, relleno(texto("2") + le(2, 2) + le(1, 2) + le(0xFFFF, 2) + le(10000, 8) + le(1, 2) +
                              le(3, 2)));
        QCOMPARE(b16.mid(11, 8), QByteArray::fromHex("1027000000000000"));
        const Opciones o = LeerOpciones(r16);
        QVERIFY(o.codigoBarras && o.panico && o.camaraApagada);
        QCOMPARE(o.fondo, QStringLiteral("3"));
        // Default options over an empty record read back with every flag off and the background
        // index "1".
        const Opciones nada = LeerOpciones(RegistroOpciones(RegistroEXT{}, {}));
        QVERIFY(!nada.codigoBarras && !nada.panico && !nada.camaraApagada);
        QCOMPARE(nada.fondo, QStringLiteral("1"));
    }

    void opciones_data()
    {
        QTest::addColumn<int>("hora");
        QTest::addColumn<qint64>("valor");
        QTest::addColumn<bool>("panico");
        QTest::addColumn<bool>("camaraApagada");
        // Panic is on only when Hora is exactly 1, so 2 and -1 leave it off. Camera off is
        // accepted as 1 in Currency (Valor 10000) or as a raw Valor of 1, but 20000 does not
        // count.
        QTest::newRow("panic 1, camera off as Currency") << 1 << 10000LL << true << true;
        QTest::newRow("camera off as raw 1 (older files)") << 0 << 1LL << false << true;
        QTest::newRow("panic flag 2 is not 1") << 2 << 0LL << false << false;
        QTest::newRow("panic flag -1 is not 1") << -1 << 0LL << false << false;
        QTest::newRow("Valor 2 is not camera off") << 0 << 20000LL << false << false;
    }
    void opciones()
    {
        QFETCH(int, hora);
        QFETCH(qint64, valor);
        RegistroEXT r;
        r.Hora = static_cast<qint16>(hora);
        r.Valor = valor;
        const Opciones o = LeerOpciones(r);
        QTEST(o.panico, "panico");
        QTEST(o.camaraApagada, "camaraApagada");
    }

    void registroVacio()
    {
        // Zero-filled record 1 (the file made by a closing that wrote record 16 only).
        const Monitor m = LeerMonitor(RegistroEXT{});
        // A zero-filled record still yields text: the monitor and the minute tag read as "0"
        // rather than as empty strings.
        QCOMPARE(m.monitor, QStringLiteral("0"));
        QCOMPARE(m.facturas, qint16(0));
        QVERIFY(!m.tiquetes);
        QCOMPARE(m.minutosF1, QStringLiteral("0"));
    }

    void lectura()
    {
        CarpetaPrueba c;
        const QString ruta = c.en("Quiveral.DAT");
        // With no file at all, Leer returns an empty optional.
        QVERIFY(!Leer(ruta, 1));
        // The file holds record 1 with the text "1", then fourteen zero-filled records, then a
        // sixteenth record of 0x05 bytes that decodificar rejects. Records are numbered from 1.
        QVERIFY(
            EscribirArchivo(ruta, relleno(texto("1")) + QByteArray(14 * 46, '\0') + QByteArray(46, '\x05')));
        QCOMPARE(Leer(ruta, 1)->Fecha.texto, QStringLiteral("1"));
        QCOMPARE(*Leer(ruta, 2), RegistroEXT{});
        QVERIFY(!Leer(ruta, 16)); // no RegistroEXT
        // Past the end: empty fields.
        QCOMPARE(*Leer(ruta, 17), RegistroEXT{});
        // A record cut short reads its missing bytes as zeros.
        QVERIFY(EscribirArchivo(ruta, relleno(texto("1") + le(0, 2) + le(0, 2) + le(7, 8)).left(20)));
        // The file was rewritten above with only its first 20 bytes. The read still succeeds, with
        // the bytes past the cut taken as zeros.
        QCOMPARE(Leer(ruta, 1)->Fecha.texto, QStringLiteral("1"));
        QCOMPARE(Leer(ruta, 1)->Valor, qint64(7));
        QCOMPARE(Leer(ruta, 1)->Hora, qint16(0));
    }

    void textosAlerta()
    {
        const QString asunto = QString("ABCDEFGHIJ").repeated(6); // 60 characters
        const QStringList textos = {asunto, "AYUDA EN LA PORTERIA", "", "a@b.co", "",
                                    "",     "ultimo@correo.org"};
        const QList<RegistroEXT> r = RegistrosAlerta(textos);
        QCOMPARE(r.size(), 14);
        QCOMPARE(r[0].Fecha.texto, asunto.mid(0, 12));
        QCOMPARE(r[0].Descripcion.texto, asunto.mid(12, 12));
        QCOMPARE(r[1].Fecha.texto, asunto.mid(24, 12));
        QCOMPARE(r[1].Descripcion.texto, asunto.mid(36, 12));
        QCOMPARE(r[2].codificar(), relleno(texto("AYUDA EN LA ") + texto("PORTERIA") + QByteArray(14, '\0')));
        QCOMPARE(r[3].codificar(), relleno(texto("") + texto("") + QByteArray(14, '\0')));

        QList<std::optional<RegistroEXT>> leidos;
        for (const RegistroEXT& x : r)
            leidos << RegistroEXT::decodificar(x.codificar());
        QStringList esperado = textos;
        esperado[0] = asunto.left(48);
        QCOMPARE(LeerTextosAlerta(leidos), esperado);
        // Dropping the first record and keeping only five changes the result. The subject then
        // starts at the second record's pieces (characters 24-47), and the texts of the missing
        // records read as empty strings.
        leidos[0].reset();
        leidos.resize(5);
        QCOMPARE(LeerTextosAlerta(leidos),
                 (QStringList{asunto.mid(24, 24), "AYUDA EN LA PORTERIA", "", "", "", "", ""}));
    }

    void etiquetasDeMinutos_data()
    {
        QTest::addColumn<QString>("etiqueta");
        QTest::addColumn<int>("hora");
        QTest::addColumn<qint64>("valor");
        QTest::addColumn<QString>("devuelta");
        // The number at the start of the tag, after leading blanks, is taken. For example, " 45
        // MIN" gives Hora 45 and Valor 450000, and "7.25" gives Hora 7 and Valor 72500. The tag
        // "40000" does not fit the Integer, so Hora is 0, but Valor keeps it and F3 still reads
        // "40000".
        QTest::newRow("entero") << "90" << 90 << 900000LL << "90";
        QTest::newRow("blancos y resto") << " 45 MIN" << 45 << 450000LL << "45";
        QTest::newRow("decimales") << "7.25" << 7 << 72500LL << "7.25";
        QTest::newRow("sin numero") << "X" << 0 << 0LL << "0";
        QTest::newRow("no cabe") << "40000" << 0 << 400000000LL << "40000";
    }

    void etiquetasDeMinutos()
    {
        // The F1 and F3 tags go into Hora (an Integer) and Valor (Currency).
        QFETCH(QString, etiqueta);
        QFETCH(int, hora);
        QFETCH(qint64, valor);
        Monitor m;
        m.minutosF1 = etiqueta;
        m.minutosF3 = etiqueta;
        const RegistroEXT r = RegistroMonitor(m);
        QCOMPARE(int(r.Hora), hora);
        QCOMPARE(r.Valor, valor);
        // F1 comes back from Hora alone, so it loses decimals. "7.25" reads back as "7", and
        // "40000" reads back as "0".
        QCOMPARE(LeerMonitor(r).minutosF1, QString::number(hora));
        QTEST(LeerMonitor(r).minutosF3, "devuelta");
    }
};

QTEST_APPLESS_MAIN(TstEstadoPantalla)
#include "tst_estadopantalla.moc"
