// The alert e-mail's parts: recipients, subject, text, port and the message.
#include "alerta.h"
#include "mensaje.h"

#include <QTest>
#include <QTimeZone>

class TstMensaje : public QObject {
    Q_OBJECT

private slots:
    void textosDelCorreo()
    {
        Alerta::Textos t;
        t.Asunto = QStringLiteral("  Pánico en portería  ");
        t.Mensaje = QStringLiteral(" Ayuda ");
        t.Correo2 = QStringLiteral("  b@x.test ");
        t.Correo5 = QStringLiteral("e@x.test");
        // Para keeps all five slots in order, trims each and joins them with "; ", so addresses in
        // slots 2 and 5 still give four separators around empty places.
        QCOMPARE(Alerta::Para(t), QStringLiteral("; b@x.test; ; ; e@x.test"));
        QCOMPARE(Alerta::Asunto(t), QStringLiteral("Pánico en portería"));
        // The body is trimmed, then followed by five CRLF pairs before the signature line and a
        // closing blank line.
        QCOMPARE(Alerta::Mensaje(t),
                 QStringLiteral("Ayuda\r\n\r\n\r\n\r\n\r\nEnviado desde mi Quiveral 10.25\r\n\r\n"));
        t.Correo1 = QStringLiteral("a@x.test");
        t.Correo2 = t.Correo5 = QString();
        QCOMPARE(Alerta::Para(t), QStringLiteral("a@x.test; ; ; ; "));
        t.Mensaje = QStringLiteral("   ");
        // A body of blanks trims to nothing, so the result begins straight with the five CRLF
        // pairs.
        QVERIFY(Alerta::Mensaje(t).startsWith(QStringLiteral("\r\n\r\n\r\n\r\n\r\nEnviado")));
        // Only blanks count as empty: a tab is an address of its own (and a bad one).
        Alerta::Textos blancos;
        blancos.Correo3 = QStringLiteral("    ");
        QVERIFY(!blancos.hayDireccion());
        blancos.Correo3 = QStringLiteral("\t");
        QVERIFY(blancos.hayDireccion());
    }

    // Each rejected row holds something that could split one address into several or open a new
    // header: a second or missing @, an empty side, a blank, angle brackets, list separators,
    // quotes, CR LF, NUL, a tab or a non-ASCII letter.
    void direcciones_data()
    {
        QTest::addColumn<QString>("direccion");
        QTest::addColumn<bool>("valida");
        QTest::newRow("simple") << "b@x.test" << true;
        QTest::newRow("con punto y más") << "ana.p+alerta@correo.x.test" << true;
        QTest::newRow("sin arroba") << "bx.test" << false;
        QTest::newRow("dos arrobas") << "a@b@x.test" << false;
        QTest::newRow("sin local") << "@x.test" << false;
        QTest::newRow("sin dominio") << "b@" << false;
        QTest::newRow("blanco") << "b @x.test" << false;
        QTest::newRow("ángulos") << "<b@x.test>" << false;
        QTest::newRow("coma") << "b@x.test,c@x.test" << false;
        QTest::newRow("punto y coma") << "b@x.test;" << false;
        QTest::newRow("comillas") << "\"b\"@x.test" << false;
        QTest::newRow("CR LF") << "b@x.test\r\nBcc: c@x.test" << false;
        // The NUL is appended as a QChar because a string literal would end before it.
        QTest::newRow("NUL") << QStringLiteral("b@x.test") + QChar(0) << false;
        QTest::newRow("tabulador") << "b@x\t.test" << false;
        QTest::newRow("fuera de ASCII") << "ñ@x.test" << false;
    }
    void direcciones()
    {
        QFETCH(QString, direccion);
        QFETCH(bool, valida);
        QCOMPARE(Correo::DireccionValida(direccion), valida);
    }

    void destinatarios()
    {
        // Destinatarios splits the "; " list that Para builds, trims each entry and drops the
        // empty ones.
        QCOMPARE(Correo::Destinatarios(QStringLiteral("; b@x.test; ; ; e@x.test")),
                 QStringList({QStringLiteral("b@x.test"), QStringLiteral("e@x.test")}));
        QCOMPARE(Correo::Destinatarios(QStringLiteral("a@x.test; ; ; ; ")),
                 QStringList{QStringLiteral("a@x.test")});
        QCOMPARE(Correo::Destinatarios(QStringLiteral("; ; ; ; ")), QStringList());
        // One bad entry (a blank inside an address) makes the whole result std::nullopt instead of
        // being skipped.
        QCOMPARE(Correo::Destinatarios(QStringLiteral("a@x.test; b c@x.test")), std::nullopt);
    }

    void puerto_data()
    {
        QTest::addColumn<QVariant>("puerto");
        QTest::addColumn<int>("esperado"); // -1: not numeric
        // A QVariant with no value means no port was set and gives 0, while an empty string is not
        // numeric; values must be whole and from 1 to 65535, so "26.0" passes but "26.5", "0",
        // "65536", "2e1" and "&H1A" fail.
        QTest::newRow("sin valor") << QVariant() << 0;
        QTest::newRow("entero") << QVariant(587) << 587;
        QTest::newRow("texto") << QVariant(QStringLiteral("26")) << 26;
        QTest::newRow("blancos y signo") << QVariant(QStringLiteral("  +26 ")) << 26;
        QTest::newRow("decimal entero") << QVariant(QStringLiteral("26.0")) << 26;
        QTest::newRow("más de 16 bits") << QVariant(QStringLiteral("40000")) << 40000;
        QTest::newRow("letras") << QVariant(QStringLiteral("abc")) << -1;
        QTest::newRow("vacío") << QVariant(QString()) << -1;
        QTest::newRow("fracción") << QVariant(QStringLiteral("26.5")) << -1;
        QTest::newRow("cero") << QVariant(QStringLiteral("0")) << -1;
        QTest::newRow("negativo") << QVariant(-25) << -1;
        QTest::newRow("pasado el máximo") << QVariant(QStringLiteral("65536")) << -1;
        QTest::newRow("exponente") << QVariant(QStringLiteral("2e1")) << -1;
        QTest::newRow("hexadecimal") << QVariant(QStringLiteral("&H1A")) << -1;
    }
    void puerto()
    {
        QFETCH(QVariant, puerto);
        QFETCH(int, esperado);
        // value_or(-1) turns std::nullopt into -1, so only the row without a value can give 0.
        QCOMPARE(Correo::Puerto(puerto).value_or(-1), esperado);
    }

    void asunto_data()
    {
        QTest::addColumn<QString>("asunto");
        QTest::addColumn<QByteArray>("encabezado");
        // Pure ASCII passes unencoded; any other character makes the subject a UTF-8 base64
        // encoded word.
        QTest::newRow("ASCII tal cual") << "Ayuda urgente" << QByteArray("Ayuda urgente");
        QTest::newRow("acentos") << "Pánico" << QByteArray("=?UTF-8?B?UMOhbmljbw==?=");
        // CR and LF each become a space, so "a\r\nBcc: x" keeps two blanks and cannot start a Bcc
        // header.
        QTest::newRow("CR LF fuera") << "a\r\nBcc: x" << QByteArray("a  Bcc: x");
        // ASCII that looks like an encoded word is itself encoded, so a reader cannot decode it as
        // one.
        QTest::newRow("parece palabra codificada") << "=?x?=" << QByteArray("=?UTF-8?B?PT94Pz0=?=");
    }
    void asunto()
    {
        QFETCH(QString, asunto);
        QFETCH(QByteArray, encabezado);
        QCOMPARE(Correo::Asunto(asunto), encabezado);
    }

    void asuntoLargoPartidoEnCaracteres()
    {
        // 48 copies of ñ are 96 UTF-8 bytes, 128 base64 characters, too many for one encoded word
        // in a 75-character line, so the header must be folded into several words.
        const QString largo = QStringLiteral("ñ").repeated(48);
        const QByteArray h = Correo::Asunto(largo);
        QByteArray decodificado;
        // Folded lines after the first begin with whitespace, hence the trim before checking each
        // word.
        for (const QByteArray& linea : h.split('\n')) {
            const QByteArray palabra = linea.trimmed();
            QVERIFY(palabra.startsWith("=?UTF-8?B?") && palabra.endsWith("?="));
            QVERIFY(linea.size() <= 75);
            // mid(10, size - 12) drops the 10-character "=?UTF-8?B?" prefix and the 2-character
            // "?=" suffix, leaving the base64 text.
            const QByteArray trozo = QByteArray::fromBase64(palabra.mid(10, palabra.size() - 12));
            // Decoding to QString and back gives the same bytes only when no two-byte ñ is cut
            // between two words.
            QVERIFY(QString::fromUtf8(trozo).toUtf8() == trozo); // whole characters in every word
            decodificado += trozo;
        }
        QCOMPARE(QString::fromUtf8(decodificado), largo);
    }

    void quotedPrintable_data()
    {
        QTest::addColumn<QByteArray>("texto");
        QTest::addColumn<QByteArray>("codificado");
        // CRLF line ends stay as they are; "=" and non-ASCII bytes become =XX, as do a space or
        // tab before a line end or at the very end, a dot opening a line, and a lone CR or LF.
        QTest::newRow("líneas") << QByteArray("Ayuda\r\n\r\nfin\r\n") << QByteArray("Ayuda\r\n\r\nfin\r\n");
        QTest::newRow("igual y UTF-8") << QByteArray("a=b ñ") << QByteArray("a=3Db =C3=B1");
        QTest::newRow("blanco al final") << QByteArray("a \r\nb\t") << QByteArray("a=20\r\nb=09");
        QTest::newRow("punto al empezar") << QByteArray(".\r\n.a") << QByteArray("=2E\r\n=2Ea");
        QTest::newRow("CR y LF sueltos") << QByteArray("a\rb\nc") << QByteArray("a=0Db=0Ac");
        // A line of 80 characters is broken after 75 with the soft break "=\r\n", so no encoded
        // line passes 76 characters.
        QTest::newRow("línea larga") << QByteArray(80, 'x')
                                     << QByteArray(75, 'x') + "=\r\n" + QByteArray(5, 'x');
    }
    void quotedPrintable()
    {
        QFETCH(QByteArray, texto);
        QFETCH(QByteArray, codificado);
        QCOMPARE(Correo::QuotedPrintable(texto), codificado);
    }

    void mensajeCompleto()
    {
        // The offset of -5 hours must appear as "-0500" in the Date header.
        const QDateTime fecha(QDate(2026, 12, 14), QTime(9, 5, 7), QTimeZone(-5 * 3600));
        const QByteArray m =
            Correo::Construir({QStringLiteral("porteria@x.test"),
                               {QStringLiteral("b@x.test"), QStringLiteral("e@x.test")},
                               QStringLiteral("Pánico"),
                               QStringLiteral("Ayuda\r\n\r\nEnviado desde mi Quiveral 10.25\r\n\r\n"),
                               fecha,
                               "<1@x.test>"});
        // The headers come in this fixed order, and an ASCII body without trailing blanks passes
        // through quoted-printable unchanged.
        QCOMPARE(m, QByteArray("Date: Mon, 14 Dec 2026 09:05:07 -0500\r\n"
                               "Message-ID: <1@x.test>\r\n"
                               "From: porteria@x.test\r\n"
                               "To: b@x.test, e@x.test\r\n"
                               "Subject: =?UTF-8?B?UMOhbmljbw==?=\r\n"
                               "MIME-Version: 1.0\r\n"
                               "Content-Type: text/plain; charset=UTF-8\r\n"
                               "Content-Transfer-Encoding: quoted-printable\r\n"
                               "\r\n"
                               "Ayuda\r\n\r\nEnviado desde mi Quiveral 10.25\r\n\r\n"));
        // The id takes its domain from the part of the address after "@", and two calls must give
        // different ids.
        const QByteArray id = Correo::NuevoIdMensaje(QStringLiteral("a@x.test"));
        QVERIFY(id.startsWith('<') && id.endsWith("@x.test>"));
        QVERIFY(id != Correo::NuevoIdMensaje(QStringLiteral("a@x.test")));
    }
};

QTEST_APPLESS_MAIN(TstMensaje)
#include "tst_mensaje.moc"
