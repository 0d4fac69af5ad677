// The e-mail request: its checks before any connection, what it hands to the
// transport, the beep, the busy pointer and a send cut short by closing.
#include "clscdomail.h"
#include "envioguionado.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

using Correo::Motivo;

// Registering both enums as metatypes lets them be held in QVariant and used as QTest data
// columns; the Motivo columns of the _data tables and their QFETCH calls depend on it.
Q_DECLARE_METATYPE(EstadoRed)
Q_DECLARE_METATYPE(Correo::Motivo)

namespace {

// Test bench for one request. The lambdas handed to the request capture this, so a Banco must stay
// where it is after crear(); moving it would leave them pointing at the old fields.
struct Banco {
    std::shared_ptr<EnvioGuionado> envio = std::make_shared<EnvioGuionado>();
    // Conectado means no connection test is run. Tests that want the probe switch this to
    // Desconocido before sending.
    EstadoRed red = EstadoRed::Conectado;
    int pitidos = 0;
    bool cerrando = false;
    // Declared last, so it is destroyed first, while envio, red, pitidos and cerrando are still
    // alive for any call its destructor makes through the lambdas.
    std::unique_ptr<clsCDOmail> correo;

    clsCDOmail& crear()
    {
        // The Entorno is built in this order: transport, network state, beep, closing check and
        // clock. The clock is fixed, so the Date header is the same on every run.
        correo = std::make_unique<clsCDOmail>(clsCDOmail::Entorno{
            envio, [this] { return red; }, [this] { ++pitidos; }, [this] { return cerrando; },
            [] {
                return QDateTime(QDate(2026, 12, 14), QTime(9, 0), QTimeZone::utc());
            }});
        clsCDOmail& c = *correo;
        c.setServidor(QStringLiteral("smtp.x.test"));
        c.setPuerto(QStringLiteral("26"));
        c.setUseAutentificacion(true);
        c.setUsuario(QStringLiteral("porteria@x.test"));
        c.setPassWord(QStringLiteral("s3creta"));
        c.setDe(QStringLiteral("porteria@x.test"));
        // Empty entries between semicolons are dropped: peticionEntregada expects only the two
        // real addresses, in this order.
        c.setPara(QStringLiteral("; b@x.test; ; ; e@x.test"));
        c.setAsunto(QStringLiteral("Pánico"));
        c.setMensaje(QStringLiteral("Ayuda"));
        return c;
    }
};

} // namespace

class TstClsCDOmail : public QObject {
    Q_OBJECT

private slots:
    // Each refuses before any connection test or send; only a login that
    // cannot be tried (no password to give) beeps, as a refused one does.
    void rechazosPrevios_data()
    {
        // Each row names the one field to spoil, the value to give it, and the Motivo the refusal
        // must report.
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<Motivo>("motivo");
        QTest::newRow("sin clave") << "ClaveDisponible" << QVariant(false) << Motivo::SinClave;
        // The value is unused for this row: rechazosPrevios turns it into a Desconectado network
        // instead.
        QTest::newRow("sin red") << "red" << QVariant() << Motivo::SinConexion;
        QTest::newRow("puerto de letras")
            << "Puerto" << QVariant(QStringLiteral("abc")) << Motivo::PuertoNoNumerico;
        // A number above 65535, the largest TCP port, is refused with the same Motivo as letters
        // are.
        QTest::newRow("puerto 70000") << "Puerto" << QVariant(70000) << Motivo::PuertoNoNumerico;
        QTest::newRow("sin servidor") << "Servidor" << QVariant(QString()) << Motivo::Servidor;
        QTest::newRow("servidor con ruta")
            << "Servidor" << QVariant(QStringLiteral("x.test/a")) << Motivo::Servidor;
        QTest::newRow("destinatario malo")
            << "Para" << QVariant(QStringLiteral("b@x.test; c d@x.test")) << Motivo::Direccion;
        QTest::newRow("sin destinatarios")
            << "Para" << QVariant(QStringLiteral("; ; ; ; ")) << Motivo::Direccion;
        QTest::newRow("remitente vacío") << "De" << QVariant(QString()) << Motivo::Direccion;
        QTest::newRow("remitente con CR LF")
            << "De" << QVariant(QStringLiteral("a@x.test\r\nBcc: z@x.test")) << Motivo::Direccion;
        QTest::newRow("adjunto") << "Adjunto" << QVariant(QStringLiteral("/etc/hostname")) << Motivo::Adjunto;
    }
    void rechazosPrevios()
    {
        QFETCH(QString, campo);
        QFETCH(QVariant, valor);
        QFETCH(Motivo, motivo);
        Banco b;
        clsCDOmail& c = b.crear();
        // Every other row runs with the network Desconocido, which would normally trigger a
        // connection test. pruebas staying at 0 shows that each refusal comes before that probe.
        b.red = campo == QLatin1String("red") ? EstadoRed::Desconectado : EstadoRed::Desconocido;
        if (campo == QLatin1String("Puerto"))
            c.setPuerto(valor);
        else if (campo == QLatin1String("Servidor"))
            c.setServidor(valor.toString());
        else if (campo == QLatin1String("Para"))
            c.setPara(valor.toString());
        else if (campo == QLatin1String("De"))
            c.setDe(valor.toString());
        else if (campo == QLatin1String("Adjunto"))
            c.setAdjunto(valor.toString());
        else if (campo == QLatin1String("ClaveDisponible"))
            c.setClaveDisponible(valor.toBool());
        QVERIFY(!c.Enviar_Backup());
        QCOMPARE(c.motivo(), motivo);
        QCOMPARE(b.envio->pruebas.load(), 0);
        QCOMPARE(b.envio->envios.load(), 0);
        // Only a missing password beeps. The other refusals are silent.
        QCOMPARE(b.pitidos, motivo == Motivo::SinClave ? 1 : 0);
        // A null override cursor means no busy pointer was left pushed, not even on an early
        // refusal.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    void peticionEntregada_data()
    {
        QTest::addColumn<bool>("autenticacion");
        QTest::addColumn<bool>("ssl");
        // Implicit TLS is expected only when both login and SSL are on. SSL on a send without a
        // login still gives false.
        QTest::addColumn<bool>("tlsImplicito");
        QTest::newRow("login con STARTTLS") << true << false << false;
        QTest::newRow("login con TLS implícito") << true << true << true;
        // Without a login neither the account nor the encryption switch counts.
        QTest::newRow("sin login, SSL ignorado") << false << true << false;
    }
    void peticionEntregada()
    {
        QFETCH(bool, autenticacion);
        QFETCH(bool, ssl);
        QFETCH(bool, tlsImplicito);
        Banco b;
        clsCDOmail& c = b.crear();
        c.setUseAutentificacion(autenticacion);
        c.setSSL(ssl);
        c.setCertificadosCA(QStringLiteral("/tmp/ca.pem"));
        // The two time limits must reach the Peticion unchanged.
        c.setLimiteConexionMs(1500);
        c.setLimiteTotalMs(4000);
        QVERIFY(c.Enviar_Backup());
        QCOMPARE(c.motivo(), Motivo::Enviado);
        QCOMPARE(b.pitidos, 0);
        const auto peticiones = b.envio->peticiones();
        QCOMPARE(peticiones.size(), 1);
        const Correo::Peticion& p = peticiones.front();
        QCOMPARE(p.servidor, QStringLiteral("smtp.x.test"));
        QCOMPARE(p.puerto, 26);
        QCOMPARE(p.autenticacion, autenticacion);
        QCOMPARE(p.tlsImplicito, tlsImplicito);
        QCOMPARE(p.usuario, autenticacion ? QStringLiteral("porteria@x.test") : QString());
        QCOMPARE(p.clave, autenticacion ? QStringLiteral("s3creta") : QString());
        QCOMPARE(p.remitente, QStringLiteral("porteria@x.test"));
        QCOMPARE(p.destinatarios, QStringList({QStringLiteral("b@x.test"), QStringLiteral("e@x.test")}));
        QCOMPARE(p.certificadosCA, QStringLiteral("/tmp/ca.pem"));
        QCOMPARE(p.limiteConexionMs, 1500);
        QCOMPARE(p.limiteTotalMs, 4000);
        // Recipients are joined with ", " in the To header, after the empty entries are dropped.
        QVERIFY(p.mensaje.contains("\r\nTo: b@x.test, e@x.test\r\n"));
        // The non-ASCII subject must go out as a UTF-8 base64 encoded word.
        QVERIFY(p.mensaje.contains("\r\nSubject: =?UTF-8?B?UMOhbmljbw==?=\r\n"));
        // The message must begin with the Date header built from the fixed clock in crear().
        QVERIFY(p.mensaje.startsWith("Date: Mon, 14 Dec 2026 09:00:00 +0000\r\n"));
        // The request keeps its properties and sends again.
        QVERIFY(c.Enviar_Backup());
        // The same object sends a second time with nothing set again: two sends in all.
        QCOMPARE(b.envio->envios.load(), 2);
    }

    // Where the system cannot tell, a plain connection to the server comes
    // first. When it fails the machine may still be online: the send has
    // failed, with the beep, and nothing more is tried.
    void pruebaDeConexion()
    {
        Banco b;
        // With Desconocido, a probe of the server runs first. An unreachable server fails the send
        // with Conexion and a beep, and no send is tried.
        b.red = EstadoRed::Desconocido;
        b.envio->alcanzable = false;
        clsCDOmail& c = b.crear();
        QVERIFY(!c.Enviar_Backup());
        QCOMPARE(c.motivo(), Motivo::Conexion);
        QCOMPARE(b.envio->envios.load(), 0);
        QCOMPARE(b.pitidos, 1);
        b.envio->alcanzable = true;
        // Reachable now, the second call probes again (two probes in all) and sends.
        QVERIFY(c.Enviar_Backup());
        QCOMPARE(b.envio->pruebas.load(), 2);
        b.red = EstadoRed::Conectado;
        // With Conectado, no probe is made, so the count stays at 2.
        QVERIFY(c.Enviar_Backup());
        QCOMPARE(b.envio->pruebas.load(), 2);
    }

    void falloDelEnvioPita_data()
    {
        QTest::addColumn<Motivo>("motivo");
        QTest::newRow("login") << Motivo::Acceso;
        QTest::newRow("tiempo") << Motivo::TiempoAgotado;
        QTest::newRow("certificado") << Motivo::Cifrado;
        QTest::newRow("rechazado") << Motivo::Rechazado;
    }
    void falloDelEnvioPita()
    {
        QFETCH(Motivo, motivo);
        Banco b;
        // The transport reports this failure, and every such failure must beep once and release
        // the busy pointer.
        b.envio->respuesta = motivo;
        clsCDOmail& c = b.crear();
        QVERIFY(!c.Enviar_Backup());
        QCOMPARE(c.motivo(), motivo);
        QCOMPARE(b.pitidos, 1);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    // The window keeps running during the send, under the busy pointer; a
    // program that closes meanwhile cuts the send short, without a beep.
    void esperaYCierre()
    {
        Banco b;
        // retener keeps the transport's send in flight, with enCurso true, until something
        // releases it or the request gives up.
        b.envio->retener = true;
        clsCDOmail& c = b.crear();
        int vueltas = 0;
        Qt::CursorShape forma = Qt::ArrowCursor;
        QTimer reloj;
        // Each tick proves the event loop keeps turning while Enviar_Backup waits. The first tick
        // during the send records the cursor shape and asks the program to close.
        connect(&reloj, &QTimer::timeout, this, [&] {
            ++vueltas;
            if (!b.envio->enCurso)
                return;
            if (const QCursor* p = QGuiApplication::overrideCursor())
                forma = p->shape();
            b.cerrando = true;
        });
        reloj.start(10);
        QVERIFY(!c.Enviar_Backup());
        QCOMPARE(c.motivo(), Motivo::Cancelado);
        QVERIFY(vueltas > 0);
        QCOMPARE(forma, Qt::WaitCursor);
        QCOMPARE(b.pitidos, 0);
        // Exactly one send was started, and enCurso is false once Enviar_Backup returns, so the
        // transport has wound down before the call ends.
        QCOMPARE(b.envio->envios.load(), 1);
        QVERIFY(!b.envio->enCurso);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }
};

// QTEST_MAIN builds an application object, which the override cursor and QTimer need.
QTEST_MAIN(TstClsCDOmail)
#include "tst_clscdomail.moc"
