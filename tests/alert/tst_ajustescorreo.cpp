// The alert-mail settings in the group [Correo] of Objetos/Porteria.INI:
// read through the bounded reader, never rewritten; a missing group is
// appended whole or not at all.
#include "ajustescorreo.h"
#include "archivos.h"
#include "guion.h"

#include <QFile>
#include <QSettings>
#include <QTest>

namespace {

// The group a file without one gets, with the file's own line ends.
QByteArray grupoAgregado(const QByteArray& fin)
{
    return "[Correo]" + fin + "Servidor=" + fin + "Puerto=26" + fin + "Autenticacion=1" + fin + "SSL=0" +
           fin + "Usuario=" + fin + "Remitente=" + fin + "CertificadosCA=" + fin;
}

} // namespace

class TstAjustesCorreo : public QObject {
    Q_OBJECT

private slots:
    // Every byte of the file stays; the group comes after it.
    void faltanYSeAgregan_data()
    {
        QTest::addColumn<QByteArray>("antes");
        QTest::addColumn<QByteArray>("despues");
        const QByteArray crlf = "[General]\r\nPrimeraFicha=5\r\n";
        QTest::newRow("CR LF") << crlf << crlf + "\r\n" + grupoAgregado("\r\n");
        const QByteArray lf = "; gate 2\n[General]\nPrimeraFicha=5\n";
        QTest::newRow("LF, comentario") << lf << lf + "\n" + grupoAgregado("\n");
        QTest::newRow("sin fin de línea al final")
            << QByteArray("PrimeraFicha=5\r\nUltimaFicha=9")
            << QByteArray("PrimeraFicha=5\r\nUltimaFicha=9\r\n\r\n") + grupoAgregado("\r\n");
        QTest::newRow("vacío") << QByteArray() << grupoAgregado("\n");
    }
    void faltanYSeAgregan()
    {
        QFETCH(QByteArray, antes);
        QFETCH(QByteArray, despues);
        CarpetaPrueba c;
        const QString ini = c.en(QStringLiteral("Porteria.INI"));
        QVERIFY(EscribirArchivo(ini, antes));
        const AjustesCorreo a = AjustesCorreo::cargar(ini);
        QCOMPARE(a.Puerto, QStringLiteral("26"));
        QVERIFY(a.Autenticacion);
        QVERIFY(!a.SSL);
        QCOMPARE(a.Servidor, QString());
        QCOMPARE(LeerArchivo(ini), despues);
        const QSettings s(ini, QSettings::IniFormat);
        QCOMPARE(s.value(QStringLiteral("Correo/Puerto")).toString(), QStringLiteral("26"));
        QVERIFY(s.contains(QStringLiteral("Correo/Servidor")));
        // Read again: the group is there now, nothing more is added.
        AjustesCorreo::cargar(ini);
        QCOMPARE(LeerArchivo(ini), despues);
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

    // A group that is there, even without keys, is left as it is: the keys
    // it lacks take their defaults.
    void grupoIncompleto_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::newRow("sin puerto") << QByteArray("[Correo]\nServidor=s.x.test\n[General]\nUltimaFicha=9\n");
        QTest::newRow("encabezado solo") << QByteArray("[General]\r\nUltimaFicha=9\r\n[Correo]\r\n");
    }
    void grupoIncompleto()
    {
        QFETCH(QByteArray, ini);
        CarpetaPrueba c;
        const QString ruta = c.en(QStringLiteral("Porteria.INI"));
        QVERIFY(EscribirArchivo(ruta, ini));
        const AjustesCorreo a = AjustesCorreo::cargar(ruta);
        QCOMPARE(a.Puerto, QStringLiteral("26"));
        QVERIFY(a.Autenticacion);
        QCOMPARE(LeerArchivo(ruta), ini);
    }

    // An append the disk refuses is undone: the file stays byte-identical.
    void agregadoFallido_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("disco lleno a medias") << int(Archivos::Falla::Tipo::Escritura) << qint64(12);
        QTest::newRow("disco lleno") << int(Archivos::Falla::Tipo::Escritura) << qint64(0);
        QTest::newRow("vaciado") << int(Archivos::Falla::Tipo::Vaciado) << qint64(0);
    }
    void agregadoFallido()
    {
        QFETCH(int, tipo);
        QFETCH(qint64, bytes);
        CarpetaPrueba c;
        const QString ini = c.en(QStringLiteral("Porteria.INI"));
        const QByteArray antes("; gate\r\n[General]\r\nPrimeraFicha=5\r\n");
        QVERIFY(EscribirArchivo(ini, antes));
        Archivos::InyectarFalla({Archivos::Falla::Tipo(tipo), bytes, QStringLiteral("/Porteria.INI")});
        const AjustesCorreo a = AjustesCorreo::cargar(ini);
        Archivos::QuitarFalla();
        QCOMPARE(a.Puerto, QStringLiteral("26"));
        QCOMPARE(LeerArchivo(ini), antes);
        // Without the fault the same file gets its group.
        AjustesCorreo::cargar(ini);
        QCOMPARE(LeerArchivo(ini), antes + "\r\n" + grupoAgregado("\r\n"));
    }

    // Past what the reader takes in, it cannot tell whether the group is
    // there: nothing is added. A 50 GiB sparse file reads as the defaults.
    void archivoEnorme()
    {
        CarpetaPrueba c;
        const QString ini = c.en(QStringLiteral("Porteria.INI"));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(50LL << 30));
        f.close();
        const AjustesCorreo a = AjustesCorreo::cargar(ini);
        QCOMPARE(a.Puerto, QStringLiteral("26"));
        QCOMPARE(a.Servidor, QString());
        QCOMPARE(Archivos::Tamano(ini).value_or(-1), 50LL << 30);
    }
};

QTEST_APPLESS_MAIN(TstAjustesCorreo)
#include "tst_ajustescorreo.moc"
