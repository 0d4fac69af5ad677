// The alert-mail password in the desktop's secret store. Run twice: under a
// private D-Bus session with an unlocked GNOME keyring (QUIVERAL_LLAVERO=1),
// and with no session bus at all, where the store must fail at once.
#include "almacenclave.h"

#include <QTest>

class TstAlmacenClave : public QObject {
    Q_OBJECT

    bool conLlavero() const { return qEnvironmentVariableIntValue("QUIVERAL_LLAVERO") == 1; }

private slots:
    void guardarYLeer()
    {
        if (!conLlavero())
            QSKIP("Runs under the keyring session only.");
        AlmacenClaveSistema almacen;
        const QString cuenta = CuentaCorreo(QStringLiteral("porteria@x.test"), QStringLiteral("smtp.x.test"));
        QCOMPARE(almacen.leer(cuenta), std::nullopt);
        QVERIFY(almacen.guardar(cuenta, QStringLiteral("Clave ñ 1")));
        QCOMPARE(almacen.leer(cuenta), std::optional<QString>(QStringLiteral("Clave ñ 1")));
        QVERIFY(almacen.guardar(cuenta, QStringLiteral("otra")));
        QCOMPARE(almacen.leer(cuenta), std::optional<QString>(QStringLiteral("otra")));
        // Another account or server is another password.
        QCOMPARE(almacen.leer(CuentaCorreo(QStringLiteral("porteria@x.test"), QStringLiteral("otro.x.test"))),
                 std::nullopt);
    }

    void sinServicio()
    {
        if (conLlavero())
            QSKIP("Runs without a session bus only.");
        AlmacenClaveSistema almacen;
        QVERIFY(!almacen.guardar(QStringLiteral("a@b"), QStringLiteral("x")));
        QCOMPARE(almacen.leer(QStringLiteral("a@b")), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TstAlmacenClave)
#include "tst_almacenclave.moc"
