// The alert-mail settings in the group [Correo] of Objetos/Porteria.INI.
#include "ajustescorreo.h"
#include "guion.h"

#include <QSettings>
#include <QTest>

class TstAjustesCorreo : public QObject {
    Q_OBJECT

private slots:
    void faltanYSeAgregan()
    {
        CarpetaPrueba c;
        const QString ini = c.en(QStringLiteral("Porteria.INI"));
        QVERIFY(EscribirArchivo(ini, QByteArray("[General]\r\nPrimeraFicha=5\r\n")));
        const AjustesCorreo a = AjustesCorreo::cargar(ini);
        QCOMPARE(a.Puerto, QStringLiteral("26"));
        QVERIFY(a.Autenticacion);
        QVERIFY(!a.SSL);
        QCOMPARE(a.Servidor, QString());
        const QSettings s(ini, QSettings::IniFormat);
        QCOMPARE(s.value(QStringLiteral("PrimeraFicha")).toString(), QStringLiteral("5"));
        QCOMPARE(s.value(QStringLiteral("Correo/Puerto")).toString(), QStringLiteral("26"));
        QCOMPARE(s.value(QStringLiteral("Correo/Autenticacion")).toString(), QStringLiteral("1"));
        QVERIFY(s.contains(QStringLiteral("Correo/Servidor")));
        QVERIFY(!s.contains(QStringLiteral("Correo/Clave")));
    }

    void leidos()
    {
        CarpetaPrueba c;
        const QString ini = c.en(QStringLiteral("Porteria.INI"));
        QVERIFY(EscribirArchivo(ini, QByteArray("[Correo]\r\nServidor= smtp.x.test \r\nPuerto=abc\r\n"
                                                "Autenticacion=no\r\nSSL=1\r\nUsuario=a@x.test\r\n"
                                                "Remitente=\r\nCertificadosCA=/etc/ca.pem\r\n")));
        const AjustesCorreo a = AjustesCorreo::cargar(ini);
        QCOMPARE(a.Servidor, QStringLiteral("smtp.x.test"));
        QCOMPARE(a.Puerto, QStringLiteral("abc")); // as typed: the request refuses it
        QVERIFY(!a.Autenticacion);
        QVERIFY(a.SSL);
        QCOMPARE(a.remitente(), QStringLiteral("a@x.test"));
        QCOMPARE(a.CertificadosCA, QStringLiteral("/etc/ca.pem"));
    }
};

QTEST_APPLESS_MAIN(TstAjustesCorreo)
#include "tst_ajustescorreo.moc"
