// The e-mail request over libcurl against a local SMTP server (aiosmtpd):
// TLS and its certificate checks, the login, the message as the server
// decodes it, and the time limit.
#include "clscdomail.h"
#include "servidorsmtp.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using Correo::Motivo;

// Registered so EstadoRed can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(EstadoRed)

class TstSmtp : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Certificate the server presents in every test, and the one the client normally trusts as its
    // CA.
    Certificado propio_;
    // A second, separate certificate given to the client as CA when a row needs the server's
    // certificate to fail the check.
    Certificado ajeno_;
    // Counts calls of the beep callback passed to each client; init resets it before every test
    // row.
    int pitidos_ = 0;

    // Builds a client over the libcurl sender whose network callback always answers `red` and
    // whose beep callback bumps pitidos_; user and password match argumentos, so only a changed
    // password makes the login fail.
    std::unique_ptr<clsCDOmail> crear(int puerto, const QString& ca, EstadoRed red = EstadoRed::Desconocido)
    {
        auto c = std::make_unique<clsCDOmail>(clsCDOmail::Entorno{
            std::make_shared<Correo::EnvioCurl>(), [red] { return red; }, [this] { ++pitidos_; }, {}, {}});
        c->setServidor(QStringLiteral("127.0.0.1"));
        c->setPuerto(QString::number(puerto));
        c->setUseAutentificacion(true);
        c->setUsuario(QStringLiteral("porteria@x.test"));
        c->setPassWord(QStringLiteral("s3creta"));
        c->setDe(QStringLiteral("porteria@x.test"));
        // Recipients in the five-slot "; " form, empty slots included, as Alerta::Para produces
        // them.
        c->setPara(QStringLiteral("; b@x.test; ; ; e@x.test"));
        c->setAsunto(QStringLiteral("Pánico en portería"));
        c->setMensaje(QStringLiteral("Ayuda\r\n\r\n\r\n\r\n\r\nEnviado desde mi Quiveral 10.25\r\n\r\n"));
        c->setCertificadosCA(ca);
        // 3 s to connect and 15 s for the whole send; the silent-server rows lower both.
        c->setLimiteConexionMs(3000);
        c->setLimiteTotalMs(15000);
        return c;
    }
    // Arguments for the local server: the certificate and key it presents and the only user and
    // password it accepts.
    QStringList argumentos(const Certificado& c) const
    {
        return {QStringLiteral("--cert"),    c.cert,
                QStringLiteral("--key"),     c.clave,
                QStringLiteral("--usuario"), QStringLiteral("porteria@x.test"),
                QStringLiteral("--clave"),   QStringLiteral("s3creta")};
    }

private slots:
    // The two certificates are made once, in a temporary directory shared by every test.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        propio_ = Certificado::crear(dir_.path(), QStringLiteral("propio"));
        ajeno_ = Certificado::crear(dir_.path(), QStringLiteral("ajeno"));
        QVERIFY(propio_.valido() && ajeno_.valido());
    }
    void init() { pitidos_ = 0; }

    void starttlsYLogin_data()
    {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<bool>("ssl");
        // STARTTLS starts in plain text and must upgrade before the login; implicit TLS, set with
        // setSSL(true), is encrypted from the start.
        QTest::newRow("STARTTLS") << "starttls" << false;
        QTest::newRow("TLS implícito") << "implicito" << true;
    }
    void starttlsYLogin()
    {
        QFETCH(QString, modo);
        QFETCH(bool, ssl);
        ServidorSmtp s;
        const int puerto = s.iniciar(modo, argumentos(propio_));
        QVERIFY(puerto > 0);
        auto c = crear(puerto, propio_.cert);
        c->setSSL(ssl);
        // On failure the message shows the motivo as its integer value.
        QVERIFY2(c->Enviar_Backup(), qPrintable(QString::number(int(c->motivo()))));
        QCOMPARE(pitidos_, 0);

        // nombres lists the commands the server received in order, so comparing indexOf values
        // checks their order.
        const QStringList n = s.nombres();
        const qsizetype auth = n.indexOf(QStringLiteral("AUTH"));
        QVERIFY(auth >= 0);
        // The server records for AUTH whether the connection was already encrypted at that point.
        QVERIFY(s.evento(QStringLiteral("AUTH")).value(QStringLiteral("tls")).toBool());
        if (!ssl)
            QVERIFY(n.indexOf(QStringLiteral("STARTTLS")) >= 0 &&
                    n.indexOf(QStringLiteral("STARTTLS")) < auth);
        // Empty recipient slots are dropped, leaving one RCPT TO per address.
        QCOMPARE(s.destinatarios(),
                 QStringList({QStringLiteral("TO:<b@x.test>"), QStringLiteral("TO:<e@x.test>")}));
        QVERIFY(s.evento(QStringLiteral("MAIL"))
                    .value(QStringLiteral("arg"))
                    .toString()
                    .startsWith(QStringLiteral("FROM:<porteria@x.test>")));

        const QJsonObject data = s.evento(QStringLiteral("DATA"));
        QCOMPARE(data.value(QStringLiteral("asunto")).toString(), QStringLiteral("Pánico en portería"));
        // The server reports the body it decoded as base64 text, so the exact bytes can be
        // compared.
        QCOMPARE(QByteArray::fromBase64(data.value(QStringLiteral("cuerpo")).toString().toLatin1()),
                 QByteArray("Ayuda\r\n\r\n\r\n\r\n\r\nEnviado desde mi Quiveral 10.25\r\n\r\n"));
        QStringList encabezados;
        for (const QJsonValue& v : data.value(QStringLiteral("encabezados")).toArray())
            encabezados.append(v.toString());
        QCOMPARE(encabezados, QStringList({"Date", "Message-ID", "From", "To", "Subject", "MIME-Version",
                                           "Content-Type", "Content-Transfer-Encoding"}));
        QCOMPARE(data.value(QStringLiteral("tipo")).toString(), QStringLiteral("text/plain; charset=UTF-8"));
        const QByteArray crudo =
            QByteArray::fromBase64(data.value(QStringLiteral("contenido")).toString().toLatin1());
        QVERIFY(crudo.contains("\r\nTo: b@x.test, e@x.test\r\n"));
        // The raw message must not carry the password anywhere.
        QVERIFY(!crudo.contains("s3creta"));
    }

    // Without a login STARTTLS is still used when offered.
    void sinLoginUsaStarttls()
    {
        ServidorSmtp s;
        const int puerto = s.iniciar(QStringLiteral("starttls"), argumentos(propio_));
        QVERIFY(puerto > 0);
        auto c = crear(puerto, propio_.cert);
        c->setUseAutentificacion(false);
        QVERIFY(c->Enviar_Backup());
        QVERIFY(s.nombres().contains(QStringLiteral("STARTTLS")));
        QVERIFY(!s.nombres().contains(QStringLiteral("AUTH")));
    }

    // Nothing of the login or the message reaches a server that fails a check.
    void rechazosDelServidor_data()
    {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<bool>("caAjena");
        QTest::addColumn<QString>("clave");
        QTest::addColumn<Motivo>("motivo");
        // A client trusting ajeno_ while the server shows propio_ fails on encryption; a server
        // offering no STARTTLS is left before any login; a wrong password fails at AUTH.
        QTest::newRow("certificado de otra CA") << "starttls" << true << "s3creta" << Motivo::Cifrado;
        QTest::newRow("sin STARTTLS") << "sin-tls" << false << "s3creta" << Motivo::SinStartTLS;
        QTest::newRow("clave equivocada") << "starttls" << false << "otra" << Motivo::Acceso;
    }
    void rechazosDelServidor()
    {
        QFETCH(QString, modo);
        QFETCH(bool, caAjena);
        QFETCH(QString, clave);
        QFETCH(Motivo, motivo);
        ServidorSmtp s;
        const int puerto = s.iniciar(modo, argumentos(propio_));
        QVERIFY(puerto > 0);
        auto c = crear(puerto, caAjena ? ajeno_.cert : propio_.cert);
        c->setPassWord(clave);
        QVERIFY(!c->Enviar_Backup());
        QCOMPARE(c->motivo(), motivo);
        // Each of these failures beeps exactly once.
        QCOMPARE(pitidos_, 1);
        const QStringList n = s.nombres();
        QVERIFY(n.contains(QStringLiteral("EHLO")));
        // AUTH is reached only in the wrong-password row, because the other two stop before the
        // login.
        QCOMPARE(n.contains(QStringLiteral("AUTH")), motivo == Motivo::Acceso);
        QVERIFY(!n.contains(QStringLiteral("MAIL")));
        QVERIFY(!n.contains(QStringLiteral("DATA")));
    }

    // The beep, by what the system says of the network and how the server
    // meets the send: only a machine known to be offline goes without it
    // (and then nothing reaches the server). A server that never answers
    // ends within the overall limit.
    void pitidoPorRedYServidor_data()
    {
        QTest::addColumn<EstadoRed>("red");
        QTest::addColumn<QString>("servidor");
        QTest::addColumn<Motivo>("motivo");
        const std::pair<const char*, EstadoRed> redes[] = {{"sin red", EstadoRed::Desconectado},
                                                           {"en línea", EstadoRed::Conectado},
                                                           {"red desconocida", EstadoRed::Desconocido}};
        const std::pair<const char*, Motivo> servidores[] = {{"acepta", Motivo::Enviado},
                                                             {"rechaza el login", Motivo::Acceso},
                                                             {"caído", Motivo::Conexion},
                                                             {"no contesta", Motivo::TiempoAgotado}};
        // Three network states by four server behaviours give twelve rows; a disconnected machine
        // expects SinConexion whatever the server would have done.
        for (const auto& [nombreRed, red] : redes)
            for (const auto& [servidor, motivo] : servidores)
                QTest::addRow("%s, %s", nombreRed, servidor)
                    << red << QString::fromUtf8(servidor)
                    << (red == EstadoRed::Desconectado ? Motivo::SinConexion : motivo);
    }
    void pitidoPorRedYServidor()
    {
        QFETCH(EstadoRed, red);
        QFETCH(QString, servidor);
        QFETCH(Motivo, motivo);
        ServidorSmtp s;
        int puerto = 0;
        if (servidor == QStringLiteral("caído")) {
            // A port where nothing listens: the connection is refused.
            QTcpServer libre;
            QVERIFY(libre.listen(QHostAddress::LocalHost));
            // libre stops listening when it is destroyed at the end of this block, so the port it
            // took refuses the connection.
            puerto = libre.serverPort();
        } else {
            // "mudo" accepts the connection but never replies, so only the time limit ends the
            // send.
            puerto = s.iniciar(servidor == QStringLiteral("no contesta") ? QStringLiteral("mudo")
                                                                         : QStringLiteral("starttls"),
                               argumentos(propio_));
            QVERIFY(puerto > 0);
        }
        auto c = crear(puerto, propio_.cert, red);
        if (servidor == QStringLiteral("rechaza el login"))
            c->setPassWord(QStringLiteral("otra"));
        if (servidor == QStringLiteral("no contesta")) {
            // Lower limits keep this row short, and the send must still end within the total
            // limit.
            c->setLimiteConexionMs(1000);
            c->setLimiteTotalMs(1500);
        }
        QCOMPARE(c->Enviar_Backup(), motivo == Motivo::Enviado);
        QCOMPARE(c->motivo(), motivo);
        // Every failure beeps except SinConexion, where no connection was attempted.
        const bool pita = motivo != Motivo::Enviado && motivo != Motivo::SinConexion;
        QCOMPARE(pitidos_, pita ? 1 : 0);
        const QStringList n = s.nombres();
        // Offline, the server sees nothing; a silent server sees only the connection; with the
        // refused port s was never started, so nothing is checked; otherwise DATA arrives only on
        // a successful send.
        if (red == EstadoRed::Desconectado)
            QVERIFY(n.isEmpty());
        else if (servidor == QStringLiteral("no contesta"))
            QVERIFY(n.contains(QStringLiteral("CONEXION")));
        else if (servidor != QStringLiteral("caído"))
            QCOMPARE(n.contains(QStringLiteral("DATA")), motivo == Motivo::Enviado);
    }
};

QTEST_MAIN(TstSmtp)
#include "tst_smtp.moc"
