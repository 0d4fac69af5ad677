// The window goes on answering while "ULTIMOS EN SALIR" refreshes over a
// history of 40 GB that is almost all hole (a sparse file).
#include "listas_prueba.h"
#include "ventana.h"

#include <QLineEdit>
#include <QScopeGuard>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono;

namespace {

const QDate kHoy(2026, 12, 13);

// From a thread of its own, every 0.5 s for `duracion`, posts a call to the
// window's thread and measures how long it waits for its answer (an answer
// that never comes counts as 30 s).
class Sonda {
public:
    Sonda(QObject* ventana, seconds duracion)
        : hilo_([this, ventana, duracion] {
              const auto fin = steady_clock::now() + duracion;
              for (auto t = steady_clock::now(); t < fin; t = steady_clock::now()) {
                  auto respuesta = std::make_shared<std::promise<void>>();
                  auto llega = respuesta->get_future();
                  QMetaObject::invokeMethod(
                      ventana, [respuesta] { respuesta->set_value(); }, Qt::QueuedConnection);
                  llega.wait_for(seconds(30));
                  esperas_.push_back(duration<double>(steady_clock::now() - t).count());
                  std::this_thread::sleep_until(t + milliseconds(500));
              }
              terminada_ = true;
          })
    {}
    ~Sonda() { hilo_.join(); }
    bool terminada() const { return terminada_; }
    // Valid once terminada().
    const std::vector<double>& esperas() const { return esperas_; }

private:
    std::vector<double> esperas_;
    std::atomic<bool> terminada_{false};
    std::thread hilo_;
};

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

        std::optional<Sonda> sonda(std::in_place, &f, seconds(25));
        // The key's own refresh is measured too; then the timer's, every 7 s.
        pulsar(Qt::Key_F3);
        f.TmrMonitor->start();
        QVERIFY(f.TmrMonitor->isActive());
        while (!sonda->terminada())
            QTest::qWait(20);
        const std::vector<double> esperas = sonda->esperas();
        sonda.reset();

        QVERIFY(!esperas.empty());
        const double peor = *std::max_element(esperas.begin(), esperas.end());
        QVERIFY2(peor <= 2.0, qPrintable(QStringLiteral("an answer waited %1 s").arg(peor)));
        QVERIFY(esperas.size() >= 45); // every 0.5 s
        // The monitor still shows today's exit.
        QTRY_VERIFY(!f.MonitorHSTEnCurso());
        QCOMPARE(lista(f), QList<qint32>{hoy});
    }
};

QTEST_MAIN(TstForm1Monitor)
#include "tst_form1_monitor.moc"
