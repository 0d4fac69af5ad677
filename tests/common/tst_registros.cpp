/*
 * Checks the fixed-width records of registros.h and the stamp, date and blank helpers of
 * formatos.h. Expected bytes are built by hand from space-padded texts and BytesNumero numbers and
 * compared with codificar; decoding them and encoding again must give the same bytes. Decoding
 * reads zero bytes as blanks and treats a short buffer as if it were padded with zeros. Date
 * checks run both ways, reading a text and printing the date back.
 */
#include "formatos.h"
#include "guion.h"
#include "registros.h"

#include <QTest>

// Builds the expected bytes of a record by hand, independently of the codec.
namespace {

// Cuts s to ancho bytes and pads it with spaces to exactly ancho, the way the records store text:
// texto("AB", 4) is "AB  ".
QByteArray texto(const char* s, int ancho)
{
    QByteArray b(s);
    b = b.left(ancho);
    b.append(ancho - b.size(), ' ');
    return b;
}

constexpr auto le = &BytesNumero;

} // namespace

class TstRegistros : public QObject {
    Q_OBJECT

private slots:
    // A full entry record takes 2+20+20+4+5×20+20+2+2+4+8+2+4 = 188 bytes. A flag of -1 is stored
    // as FF FF, and Usuario 70000 needs all four of its bytes.
    void actDeUnaEntrada()
    {
        RegistroACT r;
        r.Ocupada = -1;
        r.HoraEntrada = QStringLiteral("08:15  (13/12/2026)");
        r.HoraSalida = QStringLiteral("??");
        r.Ficha = QStringLiteral("0042");
        r.Campo1 = QStringLiteral("ABC123");
        r.Campo2 = QStringLiteral("PEÑA");
        r.Campo5 = QStringLiteral("UN TEXTO MAS LARGO QUE VEINTE");
        r.Categoria = QStringLiteral("AUTOMOVIL");
        r.PE = QStringLiteral("01");
        r.PS = QStringLiteral("??");
        r.Registro = 42;
        r.Valor = -25000000; // -2500.0000
        r.MarcaTurno = -1;
        r.Usuario = 70000;

        // The string is split so the A stays out of the \xD1 escape; Ñ is expected as a single
        // byte.
        QByteArray esperado = le(0xFFFF, 2) + texto("08:15  (13/12/2026)", 20) + texto("??", 20) +
                              texto("0042", 4) + texto("ABC123", 20) +
                              texto("PE\xD1"
                                    "A",
                                    20) +
                              texto("", 20) + texto("", 20) + texto("UN TEXTO MAS LARGO QUE VEINTE", 20) +
                              texto("AUTOMOVIL", 20) + "01" + "??" + le(42, 4) +
                              le(static_cast<quint64>(qint64(-25000000)), 8) + le(0xFFFF, 2) + le(70000, 4);
        QCOMPARE(esperado.size(), 188);
        const QByteArray b = r.codificar();
        QCOMPARE(b, esperado);

        const RegistroACT d = RegistroACT::decodificar(b);
        QCOMPARE(d.Ocupada, qint16(-1));
        // Decoded text keeps its padding, so SinBlancos is needed before comparing.
        QCOMPARE(SinBlancos(d.Campo2), QStringLiteral("PEÑA"));
        // Only the first 20 characters of Campo5 survive.
        QCOMPARE(d.Campo5, QStringLiteral("UN TEXTO MAS LARGO Q"));
        QCOMPARE(d.Registro, 42);
        QCOMPARE(d.Valor, qint64(-25000000));
        QCOMPARE(d.Usuario, 70000);
        QCOMPARE(d.codificar(), b);

        // The field places, and the decoding of the stamps and numbers only.
        QCOMPARE(b.mid(RegistroACT::kPosFicha, RegistroACT::kAnchoFicha), QByteArray("0042"));
        // Campo2 starts one field width after Campo1.
        QCOMPARE(b.mid(RegistroACT::kPosCampo1 + RegistroACT::kAnchoCampo, RegistroACT::kAnchoCampo),
                 texto("PE\xD1"
                       "A",
                       20));
        QCOMPARE(b.mid(RegistroACT::kPosCategoria, RegistroACT::kAnchoCategoria), texto("AUTOMOVIL", 20));
        QCOMPARE(b.mid(RegistroACT::kPosPE, RegistroACT::kAnchoP), QByteArray("01"));
        // decodificarMarcas fills only the stamps and numbers, so the expected record is the full
        // decode with Ficha, Categoria, PE and the five Campo fields cleared.
        RegistroACT marcas = d;
        marcas.Ficha = marcas.Categoria = marcas.PE = QString();
        for (int i = 1; i <= 5; ++i)
            marcas.campo(i) = QString();
        QCOMPARE(RegistroACT::decodificarMarcas(b), marcas);
    }

    void cerosSeLeenComoBlancos()
    {
        // Zero bytes become text fields of spaces and numbers equal to zero.
        const RegistroACT d = RegistroACT::decodificar(QByteArray(188, '\0'));
        QCOMPARE(d.Campo1, QString(20, u' '));
        QCOMPARE(d.Ocupada, qint16(0));
        // A short buffer reads as if padded with zeros.
        const RegistroUSR u = RegistroUSR::decodificar(QByteArray("AB"));
        QCOMPARE(u.Campo1, QStringLiteral("AB") + QString(18, u' '));
        QCOMPARE(u.Puntos, 0);
    }

    void otrosRegistros()
    {
        // A 50-byte code followed by a 4-byte ficha.
        RegistroCDB c{QStringLiteral("A1B2C3D4E5F6"), QStringLiteral("0007")};
        QCOMPARE(c.codificar(), texto("A1B2C3D4E5F6", 50) + "0007");

        RegistroCFR f;
        f.Codigo = QStringLiteral("ZZZZ");
        f.Campo1 = QStringLiteral("KEY");
        f.Modo = 1;
        f.Fecha = QStringLiteral("07:05  (03/03/2026)");
        f.Restantes = 30;
        // Modo takes a single byte.
        QCOMPARE(f.codificar(), texto("ZZZZ", 50) + texto("KEY", 20) + QByteArray(1, '\x01') +
                                    texto("07:05  (03/03/2026)", 20) + le(30, 2));
        QCOMPARE(RegistroCFR::decodificar(f.codificar()).codificar(), f.codificar());

        RegistroUSR u;
        u.Campo1 = QStringLiteral("K");
        u.Categoria = QStringLiteral("MOTO");
        u.Puntos = 123456;
        // Campo1 and Categoria are 100 bytes apart; the 80 blanks between them come from fields
        // left unset.
        QCOMPARE(u.codificar(), texto("K", 20) + texto("", 80) + texto("MOTO", 20) + le(123456, 4));

        RegistroLBL l;
        l.Etiqueta[0] = QStringLiteral("FICHA");
        l.Etiqueta[5] = QStringLiteral("TARIFA");
        l.Indicador = -1;
        l.Linea[0] = -1;
        l.Linea[4] = -1;
        // Six 20-byte labels, then two-byte numbers: -1 is stored as FF FF and unset values as
        // zeros.
        QCOMPARE(l.codificar(), texto("FICHA", 20) + texto("", 80) + texto("TARIFA", 20) + le(0xFFFF, 2) +
                                    le(0xFFFF, 2) + le(0, 6) + le(0xFFFF, 2));
        QCOMPARE(RegistroLBL::decodificar(l.codificar()).codificar(), l.codificar());
    }

    void estampa()
    {
        // The stamp is hour and minute, two spaces, then the date in parentheses: 19 characters.
        const QString e = EstampaTiempo(QDateTime(QDate(2026, 3, 3), QTime(7, 5)));
        QCOMPARE(e, QStringLiteral("07:05  (03/03/2026)"));
        QCOMPARE(e.size(), 19);
        QCOMPARE(LeerEstampa(e + u' '), QDateTime(QDate(2026, 3, 3), QTime(7, 5)));
        QVERIFY(!LeerEstampa(QStringLiteral("??")));
        QVERIFY(!LeerEstampa(QStringLiteral("25:00  (03/03/2026)")));
        // Ficha numbers are padded to 4 digits, photo numbers to 6.
        QCOMPARE(TextoFicha(7), QStringLiteral("0007"));
        QCOMPARE(TextoFoto(42), QStringLiteral("000042"));
        QCOMPARE(FechaCorta(QDate(2026, 12, 13)), QStringLiteral("13/12/26"));
    }

    // The extras log's "dd/MM/yy": 20yy, leap days of 2000 included, and
    // nothing for any other form.
    void fechaCorta_data()
    {
        // Only exactly two ASCII digits per part, joined by slashes, are accepted, and the date
        // must exist: 29/02/26 fails because 2026 is not a leap year.
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QDate>("fecha");
        QTest::newRow("29/02/00") << "29/02/00" << QDate(2000, 2, 29);
        QTest::newRow("29/02/24") << "29/02/24" << QDate(2024, 2, 29);
        QTest::newRow("03/03/26") << "03/03/26" << QDate(2026, 3, 3);
        QTest::newRow("31/12/99") << "31/12/99" << QDate(2099, 12, 31);
        QTest::newRow("29/02/26 no existe") << "29/02/26" << QDate();
        QTest::newRow("31/04/26 no existe") << "31/04/26" << QDate();
        QTest::newRow("00/01/26") << "00/01/26" << QDate();
        QTest::newRow("un dígito") << "1/1/2026" << QDate();
        QTest::newRow("año largo") << "03/03/2026" << QDate();
        QTest::newRow("signo") << "+3/03/26" << QDate();
        // Unlike LeerEstampa, a trailing blank is refused here.
        QTest::newRow("blancos") << "03/03/26 " << QDate();
        QTest::newRow("otra raya") << "03-03-26" << QDate();
        QTest::newRow("cifras árabes") << QString::fromUtf8("٠٣/٠٣/٢٦") << QDate();
        QTest::newRow("vacía") << "" << QDate();
    }
    void fechaCorta()
    {
        QFETCH(QString, texto);
        QFETCH(QDate, fecha);
        // Invalid rows expect the null QDate supplied by value_or; valid ones must also print back
        // to the same text.
        QCOMPARE(LeerFechaCorta(texto).value_or(QDate()), fecha);
        if (fecha.isValid())
            QCOMPARE(FechaCorta(fecha), texto);
    }

    // SinBlancos trims spaces only: the tab stays, and a text made only of spaces becomes empty.
    void blancos()
    {
        QCOMPARE(SinBlancos(QStringLiteral("  a b \t ")), QStringLiteral("a b \t"));
        QCOMPARE(SinBlancosDerecha(QStringLiteral(" x  ")), QStringLiteral(" x"));
        QCOMPARE(SinBlancos(QStringLiteral("   ")), QString());
    }
};

QTEST_GUILESS_MAIN(TstRegistros)
#include "tst_registros.moc"
