#include "estadopantalla.h"
#include "guion.h"

#include <QLocale>
#include <QTest>

namespace {

constexpr auto le = &BytesNumero;

constexpr auto texto = &BytesCampoTexto;

constexpr auto relleno = &BytesRegistroEXT;

} // namespace

using namespace EstadoPantalla;

class TstEstadoPantalla : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void monitorYOpciones()
    {
        Monitor m;
        m.monitor = "2";
        m.facturas = 1;
        m.tiquetes = true;
        m.minutosF2 = "90";
        const RegistroEXT r1 = RegistroMonitor(m);
        const QByteArray b1 =
            relleno(texto("2") + le(2, 2) + le(1, 2) + le(0xFFFF, 2) + le(300000, 8) + le(15, 2) + le(90, 2));
        QCOMPARE(r1.codificar(), b1);
        const Monitor leido = LeerMonitor(*RegistroEXT::decodificar(b1));
        QCOMPARE(leido.monitor, QStringLiteral("2"));
        QCOMPARE(leido.facturas, qint16(1));
        QVERIFY(leido.tiquetes);
        QCOMPARE(leido.minutosF1, QStringLiteral("15"));
        QCOMPARE(leido.minutosF2, QStringLiteral("90"));
        QCOMPARE(leido.minutosF3, QStringLiteral("30"));

        // Record 16 repeats the texts of the working record.
        const RegistroEXT r16 = RegistroOpciones(r1, {true, true, "3", true});
        QCOMPARE(r16.codificar(),
                 relleno(texto("2") + le(2, 2) + le(1, 2) + le(0xFFFF, 2) + le(1, 8) + le(1, 2) + le(3, 2)));
        const Opciones o = LeerOpciones(r16);
        QVERIFY(o.codigoBarras && o.panico && o.camaraApagada);
        QCOMPARE(o.fondo, QStringLiteral("3"));
        const Opciones nada = LeerOpciones(RegistroOpciones(RegistroEXT{}, {}));
        QVERIFY(!nada.codigoBarras && !nada.panico && !nada.camaraApagada);
        QCOMPARE(nada.fondo, QStringLiteral("1"));
    }

    void registroVacio()
    {
        // Zero-filled record 1 (the file made by a closing that wrote record 16 only).
        const Monitor m = LeerMonitor(RegistroEXT{});
        QCOMPARE(m.monitor, QStringLiteral("0"));
        QCOMPARE(m.facturas, qint16(0));
        QVERIFY(!m.tiquetes);
        QCOMPARE(m.minutosF1, QStringLiteral("0"));
    }

    void lectura()
    {
        CarpetaPrueba c;
        const QString ruta = c.en("Quiveral.DAT");
        QVERIFY(!Leer(ruta, 1));
        QVERIFY(
            EscribirArchivo(ruta, relleno(texto("1")) + QByteArray(14 * 46, '\0') + QByteArray(46, '\x05')));
        QCOMPARE(Leer(ruta, 1)->Fecha.texto, QStringLiteral("1"));
        QCOMPARE(*Leer(ruta, 2), RegistroEXT{});
        QVERIFY(!Leer(ruta, 16)); // no RegistroEXT
        QVERIFY(!Leer(ruta, 17)); // past the end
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
        QCOMPARE(LeerMonitor(r).minutosF1, QString::number(hora));
        QTEST(LeerMonitor(r).minutosF3, "devuelta");
    }
};

QTEST_APPLESS_MAIN(TstEstadoPantalla)
#include "tst_estadopantalla.moc"
