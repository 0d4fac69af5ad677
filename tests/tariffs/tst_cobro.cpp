#include "cobro.h"
#include "tarifas.h"

#include <QTest>

using namespace Cobro;

namespace {

// The rate table as loaded from the default file.
QStringList tablaPorDefecto()
{
    QStringList t;
    for (const QString& l : Tarifas::LineasPorDefecto(Tarifas::PaginaEMP))
        t << Tarifas::NormalizarEMP(l);
    return t;
}

Estancia estancia(qint64 d, qint64 h, qint64 m)
{
    Estancia e;
    e.Dias = d;
    e.Horas = h;
    e.Minutos = m;
    e.Valida = true;
    return e;
}

const EstadoPuntos kMiembro{true, false, 0, 0};

} // namespace

class TstCobro : public QObject {
    Q_OBJECT

private slots:
    void tiempo_data()
    {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("salida");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("d");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("m");
        QTest::newRow("mismo minuto") << "13/12/2026 08:15:00"
                                      << "13/12/2026 08:15:00"
                                      << "00M " << 0 << 0 << 0;
        QTest::newRow("segundos no cuentan") << "13/12/2026 08:15:00"
                                             << "13/12/2026 08:16:59"
                                             << "01M " << 0 << 0 << 1;
        QTest::newRow("25 minutos") << "13/12/2026 08:15:00"
                                    << "13/12/2026 08:40:00"
                                    << "25M " << 0 << 0 << 25;
        QTest::newRow("dos horas") << "13/12/2026 08:15:00"
                                   << "13/12/2026 10:15:00"
                                   << "02H 00M " << 0 << 2 << 0;
        QTest::newRow("24 horas") << "13/12/2026 08:15:00"
                                  << "14/12/2026 08:15:00"
                                  << "01D 00H 00M " << 1 << 0 << 0;
        QTest::newRow("día, horas, minutos") << "13/12/2026 08:15:00"
                                             << "14/12/2026 11:20:00"
                                             << "01D 03H 05M " << 1 << 3 << 5;
        QTest::newRow("cruza medianoche") << "31/12/2026 23:50:00"
                                          << "01/01/2027 00:10:00"
                                          << "20M " << 0 << 0 << 20;
        QTest::newRow("29 de febrero") << "28/02/2028 12:00:00"
                                       << "01/03/2028 12:00:00"
                                       << "02D 00H 00M " << 2 << 0 << 0;
        QTest::newRow("noche de cambio de hora") << "29/03/2026 01:00:00"
                                                 << "29/03/2026 04:00:00"
                                                 << "03H 00M " << 0 << 3 << 0;
        QTest::newRow("cien días") << "01/01/2026 00:00:00"
                                   << "11/04/2026 00:00:00"
                                   << "100D 00H 00M " << 100 << 0 << 0;
        QTest::newRow("sin segundos") << "13/12/2026 08:15"
                                      << "13/12/2026 08:45"
                                      << "30M " << 0 << 0 << 30;
        QTest::newRow("salida antes") << "13/12/2026 08:15:00"
                                      << "13/12/2026 08:14:00"
                                      << "??" << 0 << 0 << 0;
        QTest::newRow("entrada sin marcar") << "?? ??:??:00"
                                            << "13/12/2026 08:14:00"
                                            << "??" << 0 << 0 << 0;
        QTest::newRow("fecha imposible") << "31/02/2026 08:15:00"
                                         << "13/12/2026 08:14:00"
                                         << "??" << 0 << 0 << 0;
        QTest::newRow("vacía") << ""
                               << "13/12/2026 08:14:00"
                               << "??" << 0 << 0 << 0;
    }
    void tiempo()
    {
        QFETCH(QString, entrada);
        QFETCH(QString, salida);
        QFETCH(QString, texto);
        QFETCH(int, d);
        QFETCH(int, h);
        QFETCH(int, m);
        const Estancia e = CalcularTiempo(entrada, salida);
        QCOMPARE(e.Texto, texto);
        QCOMPARE(int(e.Dias), d);
        QCOMPARE(int(e.Horas), h);
        QCOMPARE(int(e.Minutos), m);
        QCOMPARE(e.Valida, texto != QStringLiteral("??"));
    }

    // Every worked example of the default rate file, and its free category.
    void tarifaPorDefecto_data()
    {
        QTest::addColumn<QString>("categoria");
        QTest::addColumn<int>("d");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("m");
        QTest::addColumn<int>("cobro");
        QTest::addColumn<int>("puntos");
        QTest::addColumn<bool>("conTarifas");
        QTest::addColumn<int>("horasDespues");
        QTest::addColumn<int>("minutosDespues");
        auto fila = [](const char* nombre, const char* cat, int d, int h, int m, int cobro, int puntos,
                       int hd = -1, int md = -1) {
            QTest::newRow(nombre) << QString::fromLatin1(cat) << d << h << m << cobro << puntos << true
                                  << (hd < 0 ? h : hd) << (md < 0 ? m : md);
        };
        fila("auto 0,0,0", "AUTOMOVIL", 0, 0, 0, 0, 0);
        fila("auto 0,0,25", "AUTOMOVIL", 0, 0, 25, 2500, 1);
        fila("auto 0,1,0", "AUTOMOVIL", 0, 1, 0, 6000, 4);
        fila("auto 0,1,15", "AUTOMOVIL", 0, 1, 15, 7500, 5);
        fila("auto 0,4,30", "AUTOMOVIL", 0, 4, 30, 27000, 18);
        fila("auto 0,5,10", "AUTOMOVIL", 0, 5, 10, 30000, 20);
        fila("auto 0,23,59", "AUTOMOVIL", 0, 23, 59, 30000, 95);
        fila("auto 1,0,25", "AUTOMOVIL", 1, 0, 25, 32500, 97);
        fila("auto 1,3,20", "AUTOMOVIL", 1, 3, 20, 50000, 109);
        fila("auto 2,6,0", "AUTOMOVIL", 2, 6, 0, 90000, 216);
        fila("moto 0,0,0", "MOTOCICLETA", 0, 0, 0, 0, 0);
        fila("moto 0,0,25", "MOTOCICLETA", 0, 0, 25, 2000, 1, 1, 0);
        fila("moto 0,1,2", "MOTOCICLETA", 0, 1, 2, 2000, 4);
        fila("moto 0,1,10", "MOTOCICLETA", 0, 1, 10, 2500, 4);
        fila("moto 0,1,18", "MOTOCICLETA", 0, 1, 18, 3000, 5);
        fila("moto 0,2,40", "MOTOCICLETA", 0, 2, 40, 5500, 10);
        fila("moto 1,0,20", "MOTOCICLETA", 1, 0, 20, 12000, 97, 1, 0);
        fila("bici 0,0,0", "BICICLETA", 0, 0, 0, 0, 0); // 1M "**" enters at zero minutes: shown, 0
        fila("bici 0,0,20", "BICICLETA", 0, 0, 20, 600, 1, 1, 0);
        fila("bici 0,1,20", "BICICLETA", 0, 1, 20, 800, 5);
        fila("bici 0,3,5", "BICICLETA", 0, 3, 5, 1850, 12);
        fila("bici 2,1,10", "BICICLETA", 2, 1, 10, 6700, 196);
        fila("compra 0,0,0", "COMPRA MES AUTO", 0, 0, 0, 300000, 0);
        fila("compra 3,4,5", "COMPRA MES AUTO", 3, 4, 5, 300000, 304);
        fila("lavado 0,0,40", "LAVADO AUTOMOVIL", 0, 0, 40, 50000, 2);
        QTest::newRow("visitante") << "VISITANTE" << 0 << 3 << 10 << 0 << 12 << false << 3 << 10;
    }
    void tarifaPorDefecto()
    {
        QFETCH(QString, categoria);
        QFETCH(int, d);
        QFETCH(int, h);
        QFETCH(int, m);
        QFETCH(int, cobro);
        QFETCH(int, puntos);
        QFETCH(bool, conTarifas);
        QFETCH(int, horasDespues);
        QFETCH(int, minutosDespues);
        const Resultado r = CalcularValor(tablaPorDefecto(), categoria, estancia(d, h, m), kMiembro);
        QVERIFY(r.CategoriaEncontrada);
        QCOMPARE(r.ConTarifas, conTarifas);
        QCOMPARE(r.Valor, Importe::DesdeEntero(cobro));
        QCOMPARE(int(r.PuntosGanados), puntos);
        QCOMPARE(int(r.PuntosUsuario), 0);
        QCOMPARE(int(r.Tiempo.Dias), d);
        QCOMPARE(int(r.Tiempo.Horas), horasDespues);
        QCOMPARE(int(r.Tiempo.Minutos), minutosDespues);
        QVERIFY(!r.FueraDeRango);
    }

    // Rate blocks written for one rule each.
    void reglas_data()
    {
        QTest::addColumn<QStringList>("tabla");
        QTest::addColumn<QString>("categoria");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("m");
        QTest::addColumn<qint64>("cobro"); // ten-thousandths
        QTest::addColumn<bool>("conTarifas");
        const qint64 u = 10000;
        QTest::newRow("** sin regla, bloque cerrado")
            << QStringList{"X", "1M = 10**", "", "Y"} << "X" << 0 << 30 << qint64(0) << false;
        QTest::newRow("** en la última línea")
            << QStringList{"X", "1M = 10**"} << "X" << 0 << 30 << 300 * u << true;
        QTest::newRow("0 ** con blanco no es 0**")
            << QStringList{"X", "1M = 0 **", "2M = 5"} << "X" << 0 << 30 << 5 * u << true;
        QTest::newRow("horas sin ganadora: última")
            << QStringList{"X", "1M = 1*", "1H = 100", "2H = 200"} << "X" << 5 << 30 << 230 * u << true;
        QTest::newRow("dos categorías en un bloque A")
            << QStringList{"A", "B", "1H = 100"} << "A" << 1 << 0 << 100 * u << true;
        QTest::newRow("dos categorías en un bloque B")
            << QStringList{"A", "B", "1H = 100"} << "B" << 1 << 0 << 100 * u << true;
        QTest::newRow("tres decimales por minuto")
            << QStringList{"X", "1M = 0.333*"} << "X" << 0 << 2 << qint64(6700) << true;
        QTest::newRow("coma decimal") << QStringList{"X", "1M = 12,5*"} << "X" << 0 << 2 << 25 * u << true;
        QTest::newRow("sin número") << QStringList{"X", "M = ABC"} << "X" << 0 << 2 << qint64(0) << true;
        QTest::newRow("letras sin importar mayúsculas")
            << QStringList{"X", "1h = 100*"} << "x" << 3 << 0 << 300 * u << true;
        QTest::newRow("categoría con blancos")
            << QStringList{"X", "1H = 7"} << "  x  " << 1 << 0 << 7 * u << true;
        QTest::newRow("línea de tarifa antes de categoría")
            << QStringList{"1H = 50", "", "X", "1H = 7"} << "X" << 1 << 0 << 7 * u << true;
        // The count is read from the first four characters before "=" ("0030": 30 < 40).
        QTest::newRow("cuenta de cuatro caracteres")
            << QStringList{"X", "00300M = 5", "59M = 9"} << "X" << 0 << 40 << 9 * u << true;
        // The value is read from the first nine characters after "=".
        QTest::newRow("valor de nueve caracteres")
            << QStringList{"X", "1M = 1234567890"} << "X" << 0 << 5 << 123456789 * u << true;
        // A count-1 "**" hour line wins only by its count.
        QTest::newRow("1H ** no gana como *")
            << QStringList{"X", "1H = 100**", "5H = 300"} << "X" << 3 << 0 << 300 * u << true;
        // Day lines enter only a stay of a day or more.
        QTest::newRow("sin días no hay líneas de días")
            << QStringList{"X", "1H = 100", "1D = 500"} << "X" << 1 << 0 << 100 * u << true;
        QTest::newRow("solo días y estancia sin días")
            << QStringList{"X", "1D = 500"} << "X" << 1 << 0 << qint64(0) << false;
    }
    void reglas()
    {
        QFETCH(QStringList, tabla);
        QFETCH(QString, categoria);
        QFETCH(int, h);
        QFETCH(int, m);
        QFETCH(qint64, cobro);
        QFETCH(bool, conTarifas);
        const Resultado r = CalcularValor(tabla, categoria, estancia(0, h, m), {});
        QVERIFY(r.CategoriaEncontrada);
        QCOMPARE(r.Valor.Diezmilesimas(), cobro);
        QCOMPARE(r.ConTarifas, conTarifas);
    }

    void categoriaDesconocida()
    {
        const Resultado r =
            CalcularValor(tablaPorDefecto(), QStringLiteral("CAMION"), estancia(0, 2, 0), kMiembro);
        QVERIFY(!r.CategoriaEncontrada);
        QVERIFY(!r.ConTarifas);
        QCOMPARE(r.Valor, Importe());
        QCOMPARE(int(r.PuntosGanados), 8); // the points do not depend on the category
        QVERIFY(
            !CalcularValor({}, QStringLiteral("AUTOMOVIL"), estancia(0, 2, 0), kMiembro).CategoriaEncontrada);
    }

    void puntos_data()
    {
        QTest::addColumn<bool>("miembro");
        QTest::addColumn<bool>("reiniciados");
        QTest::addColumn<int>("usuarioAntes");
        QTest::addColumn<int>("ganadosAntes");
        QTest::addColumn<int>("usuario");
        QTest::addColumn<int>("ganados");
        QTest::newRow("suma") << true << false << 500 << 0 << 500 << 12;
        QTest::newRow("tope: empieza de nuevo") << true << false << 999990 << 0 << 0 << 12;
        QTest::newRow("justo en el tope") << true << false << 999987 << 0 << 999987 << 12;
        QTest::newRow("reiniciados") << true << true << 0 << 0 << 0 << 0;
        QTest::newRow("sin miembro conserva") << false << false << 0 << 7 << 0 << 7;
    }
    void puntos()
    {
        QFETCH(bool, miembro);
        QFETCH(bool, reiniciados);
        QFETCH(int, usuarioAntes);
        QFETCH(int, ganadosAntes);
        QFETCH(int, usuario);
        QFETCH(int, ganados);
        const Resultado r = CalcularValor(tablaPorDefecto(), QStringLiteral("AUTOMOVIL"), estancia(0, 3, 0),
                                          {miembro, reiniciados, usuarioAntes, ganadosAntes});
        QCOMPARE(int(r.PuntosUsuario), usuario);
        QCOMPARE(int(r.PuntosGanados), ganados);
        QCOMPARE(r.Valor, Importe::DesdeEntero(18000));
    }

    void cobroCompleto()
    {
        const Resultado r = CalcularCobro(tablaPorDefecto(), QStringLiteral("AUTOMOVIL"),
                                          QStringLiteral("13/12/2026 08:15:00"),
                                          QStringLiteral("14/12/2026 08:15:00"), kMiembro);
        QCOMPARE(r.Tiempo.Texto, QStringLiteral("01D 00H 00M "));
        QCOMPARE(r.Valor, Importe::DesdeEntero(30000)); // a day and 100 x 0 minutes
        QCOMPARE(int(r.PuntosGanados), 96);

        // An exit before the entry charges the zero stay.
        const Resultado z = CalcularCobro(tablaPorDefecto(), QStringLiteral("COMPRA MES AUTO"),
                                          QStringLiteral("13/12/2026 08:15:00"),
                                          QStringLiteral("13/12/2026 08:14:00"), kMiembro);
        QCOMPARE(z.Tiempo.Texto, QStringLiteral("??"));
        QCOMPARE(z.Valor, Importe::DesdeEntero(300000));
        QCOMPARE(z.PuntosGanados, 0);
    }

    // Charges at the top of the amount range stay exact; past it they are 0 and flagged.
    void cobroGrande_data()
    {
        QTest::addColumn<qint64>("dias");
        QTest::addColumn<qint64>("cobro"); // ten-thousandths
        QTest::addColumn<bool>("fuera");
        QTest::newRow("922337 días exactos") << qint64(922337) << qint64(9223369990776630000) << false;
        QTest::newRow("922338 días no caben") << qint64(922338) << qint64(0) << true;
        QTest::newRow("tres millones de días") << qint64(3000000) << qint64(0) << true;
    }
    void cobroGrande()
    {
        QFETCH(qint64, dias);
        QFETCH(qint64, cobro);
        QFETCH(bool, fuera);
        const Resultado r = CalcularValor({QStringLiteral("X"), QStringLiteral("1D = 999999999*")},
                                          QStringLiteral("X"), estancia(dias, 0, 0), {});
        QCOMPARE(r.FueraDeRango, fuera);
        QCOMPARE(r.Valor.Diezmilesimas(), cobro);
        QVERIFY(r.ConTarifas);
    }
};

QTEST_APPLESS_MAIN(TstCobro)
#include "tst_cobro.moc"
