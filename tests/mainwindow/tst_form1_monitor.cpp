// "ULTIMOS EN SALIR" over a history of 40 GB that is almost all hole (a
// sparse file): the scan runs in steps between the window's events and
// passes the hole unread, at F3 and at each refresh of the monitor's timer.
// How long the window waits meanwhile is measured by bench_monitor.
#include "listas_prueba.h"
#include "plazo.h"
#include "ventana.h"

#include <QLineEdit>
#include <QScopeGuard>

namespace {

const QDate kHoy(2026, 12, 13);

// Far fewer records than the hole holds (about 228 million), far more than
// the few blocks round the history's three records.
constexpr qint64 kPocos = 100000;

} // namespace

class TstForm1Monitor : public QObject {
    Q_OBJECT

private slots:
    void historialDe40GBConF3()
    {
        Puerta p;
        Form1& f = abrirVentana(p);
        f.TmrConexion->setInterval(Form1::kConectado);
        // An exit of yesterday, one of today, then a hole to 40 GB.
        salidaHST(p, 6, "08:00  (12/12/2026)", "09:00  (12/12/2026)");
        const qint32 hoy = salidaHST(p, 5, "08:00  (13/12/2026)", "09:00  (13/12/2026)");
        const QString hst = Almacen::En(compartida(p), Almacen::HST);
        const auto borrar = qScopeGuard([&] { QFile::remove(hst); });
        {
            QFile h(hst);
            const qint64 largo = (qint64(40) << 30) / RegistroACT::kLongitud * RegistroACT::kLongitud;
            if (!h.open(QIODevice::ReadWrite) || !h.resize(largo) || h.size() != largo)
                QSKIP("this file system does not take a sparse file of 40 GB");
        }
        p.reloj.momento = QDateTime(kHoy, QTime(12, 0));
        f.EtiquetaBoton[9] = QStringLiteral("30");
        f.TxtCampo[0]->setFocus();

        // F3, then two refreshes of the timer: each scan ends, having read
        // only round the records.
        for (int vez = 0; vez < 3; ++vez) {
            const qint64 antes = f.MonitorHSTLeidos();
            if (vez == 0)
                pulsar(Qt::Key_F3);
            else
                f.TmrMonitor_Timer();
            QTRY_VERIFY_WITH_TIMEOUT(!f.MonitorHSTEnCurso() || f.MonitorHSTLeidos() - antes > kPocos,
                                     Plazo::Ms());
            QVERIFY2(f.MonitorHSTLeidos() - antes <= kPocos,
                     qPrintable(QStringLiteral("refresh %1 read the hole").arg(vez)));
            // The monitor shows today's exit.
            QCOMPARE(lista(f), QList<qint32>{hoy});
        }
    }
};

QTEST_MAIN(TstForm1Monitor)
#include "tst_form1_monitor.moc"
