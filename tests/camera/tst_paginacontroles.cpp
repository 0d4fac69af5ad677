// The capture device's settings page over a control set of each type, and
// the V4L2 controls where no device answers.
#include "controlescamara.h"
#include "guion.h"
#include "paginacontroles.h"
#include "plazo.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSlider>
#include <QTest>
#include <QTimer>

namespace {

using Tipo = ControlCamara::Tipo;

// A device's controls held in memory: every set is recorded; the ids in
// `rechazados` refuse any value; turning automatic white balance on makes
// the temperature inactive, as a device does.
class ControlesFalsos final : public ControlesCamara {
public:
    enum : quint32 { Brillo = 1, BalanceAuto, Temperatura, Frecuencia, Zoom, Reinicio, Exposicion, Enfoque };

    QList<ControlCamara> lista;
    QList<std::pair<quint32, qint32>> fijados;
    QSet<quint32> rechazados;

    // One control: its range, step, default and current value.
    static ControlCamara Control(quint32 id, const char* nombre, Tipo tipo, qint32 minimo, qint32 maximo,
                                 qint32 paso, qint32 porDefecto, qint32 valor)
    {
        ControlCamara c;
        c.id = id;
        c.nombre = QString::fromLatin1(nombre);
        c.tipo = tipo;
        c.minimo = minimo;
        c.maximo = maximo;
        c.paso = paso;
        c.porDefecto = porDefecto;
        c.valor = valor;
        return c;
    }

    ControlesFalsos()
    {
        lista.append(Control(Brillo, "Brightness", Tipo::Entero, 0, 255, 5, 130, 100));
        lista.append(Control(BalanceAuto, "White Balance, Auto", Tipo::Booleano, 0, 1, 1, 1, 0));
        lista.append(
            Control(Temperatura, "White Balance Temperature", Tipo::Entero, 2800, 6500, 10, 4600, 5000));
        ControlCamara frecuencia = Control(Frecuencia, "Power Line Frequency", Tipo::Menu, 0, 3, 1, 3, 1);
        // Item 2 is a gap the device does not name.
        frecuencia.opciones = {
            {0, QStringLiteral("Disabled")}, {1, QStringLiteral("50 Hz")}, {3, QStringLiteral("Auto")}};
        lista.append(frecuencia);
        ControlCamara zoom = Control(Zoom, "Zoom", Tipo::MenuEntero, 0, 2, 1, 0, 0);
        zoom.opciones = {{0, QStringLiteral("100")}, {1, QStringLiteral("200")}, {2, QStringLiteral("400")}};
        lista.append(zoom);
        lista.append(Control(Reinicio, "Pan, Reset", Tipo::Boton, 0, 0, 0, 0, 0));
        ControlCamara exposicion =
            Control(Exposicion, "Exposure Time, Absolute", Tipo::Entero, 3, 2047, 1, 250, 156);
        exposicion.inactivo = true;
        lista.append(exposicion);
        ControlCamara enfoque =
            Control(Enfoque, "Focus, Automatic Continuous", Tipo::Booleano, 0, 1, 1, 1, 0);
        enfoque.soloLectura = true;
        lista.append(enfoque);
    }

    ControlCamara& control(quint32 id)
    {
        for (ControlCamara& c : lista)
            if (c.id == id)
                return c;
        qFatal("no control %u", id);
    }

    QList<ControlCamara> Controles() override { return lista; }
    bool Fijar(quint32 id, qint32 valor) override
    {
        fijados.append({id, valor});
        if (rechazados.contains(id))
            return false;
        if (control(id).tipo != Tipo::Boton)
            control(id).valor = valor;
        if (id == BalanceAuto)
            control(Temperatura).inactivo = valor != 0;
        return true;
    }
};

// What the page shows for a control: a number as its label and the slider's
// position, a check box as 1 or 0, a list as its text.
QString mostrado(const PaginaControles& p, quint32 id)
{
    QWidget* w = p.Editor(id);
    if (auto* s = qobject_cast<QSlider*>(w))
        return p.Cifra(id)->text() + u'@' + QString::number(s->value());
    if (auto* b = qobject_cast<QCheckBox*>(w))
        return b->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto* l = qobject_cast<QComboBox*>(w))
        return l->currentText();
    return QString();
}

using Fijados = QList<std::pair<quint32, qint32>>;

} // namespace

class TstPaginaControles : public QObject {
    Q_OBJECT

    struct Banco {
        ControlesFalsos c;
        std::unique_ptr<PaginaControles> p;
        void abrir()
        {
            p = std::make_unique<PaginaControles>(c);
            p->show();
            QApplication::setActiveWindow(p.get());
            QVERIFY(QTest::qWaitForWindowActive(p.get(), Plazo::Ms()));
        }
    };

private slots:
    void muestraCadaControl()
    {
        Banco b;
        b.abrir();
        const PaginaControles& p = *b.p;
        QCOMPARE(p.windowTitle(), QStringLiteral("Quiveral - Propiedades de la Cámara"));
        QVERIFY(qobject_cast<QSlider*>(p.Editor(ControlesFalsos::Brillo)));
        QCOMPARE(mostrado(p, ControlesFalsos::Brillo), QStringLiteral("100@20")); // (100 - 0) / 5
        QCOMPARE(qobject_cast<QSlider*>(p.Editor(ControlesFalsos::Brillo))->maximum(), 51);
        QCOMPARE(mostrado(p, ControlesFalsos::BalanceAuto), QStringLiteral("0"));
        QCOMPARE(mostrado(p, ControlesFalsos::Temperatura), QStringLiteral("5000@220"));
        QCOMPARE(mostrado(p, ControlesFalsos::Frecuencia), QStringLiteral("50 Hz"));
        QCOMPARE(qobject_cast<QComboBox*>(p.Editor(ControlesFalsos::Frecuencia))->count(), 3);
        QCOMPARE(mostrado(p, ControlesFalsos::Zoom), QStringLiteral("100"));
        QCOMPARE(qobject_cast<QPushButton*>(p.Editor(ControlesFalsos::Reinicio))->text(),
                 QStringLiteral("Pan, Reset"));
        QCOMPARE(mostrado(p, ControlesFalsos::Exposicion), QStringLiteral("156@153"));
        QCOMPARE(mostrado(p, ControlesFalsos::Enfoque), QStringLiteral("0"));
        // Inactive and read-only controls show, disabled; the others take input.
        for (quint32 id = ControlesFalsos::Brillo; id <= ControlesFalsos::Enfoque; ++id)
            QCOMPARE(p.Editor(id)->isEnabled(),
                     id != ControlesFalsos::Exposicion && id != ControlesFalsos::Enfoque);
        QVERIFY(b.c.fijados.isEmpty());
    }

    // One change by key or click: one set with the new value; a value the
    // device refuses shows the old one again.
    void cambiar_data()
    {
        QTest::addColumn<quint32>("id");
        QTest::addColumn<QString>("accion"); // "derecha", "abajo" or "clic"
        QTest::addColumn<bool>("rechazado");
        QTest::addColumn<Fijados>("fijados");
        QTest::addColumn<QString>("visto");
        const struct {
            const char* nombre;
            quint32 id;
            const char* accion;
            qint32 nuevo;
            const char* antes;
            const char* despues;
        } casos[] = {
            {"integer with step", ControlesFalsos::Brillo, "derecha", 105, "100@20", "105@21"},
            {"boolean", ControlesFalsos::BalanceAuto, "clic", 1, "0", "1"},
            {"menu, past a gap", ControlesFalsos::Frecuencia, "abajo", 3, "50 Hz", "Auto"},
            {"integer menu", ControlesFalsos::Zoom, "abajo", 1, "100", "200"},
            {"button", ControlesFalsos::Reinicio, "clic", 1, "", ""},
        };
        for (const auto& c : casos)
            for (bool rechazado : {false, true})
                QTest::addRow("%s%s", c.nombre, rechazado ? ", refused" : "")
                    << c.id << QString::fromLatin1(c.accion) << rechazado << Fijados{{c.id, c.nuevo}}
                    << QString::fromLatin1(rechazado ? c.antes : c.despues);
        QTest::newRow("inactive") << quint32(ControlesFalsos::Exposicion) << "derecha" << false << Fijados{}
                                  << "156@153";
        QTest::newRow("read-only") << quint32(ControlesFalsos::Enfoque) << "clic" << false << Fijados{}
                                   << "0";
    }
    void cambiar()
    {
        QFETCH(quint32, id);
        QFETCH(QString, accion);
        QFETCH(bool, rechazado);
        Banco b;
        if (rechazado)
            b.c.rechazados.insert(id);
        b.abrir();
        QWidget* w = b.p->Editor(id);
        if (accion == u"clic")
            QTest::mouseClick(w, Qt::LeftButton);
        else
            QTest::keyClick(w, accion == u"derecha" ? Qt::Key_Right : Qt::Key_Down);
        QTEST(b.c.fijados, "fijados");
        QTEST(mostrado(*b.p, id), "visto");
    }

    // After a change the page shows what the device reports: automatic
    // white balance on turns the temperature off, and off again turns it on.
    void cambioQueArrastraOtro()
    {
        Banco b;
        b.abrir();
        QWidget* temperatura = b.p->Editor(ControlesFalsos::Temperatura);
        QVERIFY(temperatura->isEnabled());
        QTest::mouseClick(b.p->Editor(ControlesFalsos::BalanceAuto), Qt::LeftButton);
        QVERIFY(!temperatura->isEnabled());
        QTest::mouseClick(b.p->Editor(ControlesFalsos::BalanceAuto), Qt::LeftButton);
        QVERIFY(temperatura->isEnabled());
        QCOMPARE(b.c.fijados,
                 (Fijados{{ControlesFalsos::BalanceAuto, 1}, {ControlesFalsos::BalanceAuto, 0}}));
    }

    // Each control that can be set and differs from its default goes back to
    // it, in the device's order; the temperature is inactive by then.
    void predeterminados()
    {
        Banco b;
        b.abrir();
        QTest::mouseClick(b.p->BtnPredeterminados, Qt::LeftButton);
        QCOMPARE(b.c.fijados, (Fijados{{ControlesFalsos::Brillo, 130},
                                       {ControlesFalsos::BalanceAuto, 1},
                                       {ControlesFalsos::Frecuencia, 3}}));
        QCOMPARE(mostrado(*b.p, ControlesFalsos::Brillo), QStringLiteral("130@26"));
        QCOMPARE(mostrado(*b.p, ControlesFalsos::BalanceAuto), QStringLiteral("1"));
        QCOMPARE(mostrado(*b.p, ControlesFalsos::Frecuencia), QStringLiteral("Auto"));
        QVERIFY(!b.p->Editor(ControlesFalsos::Temperatura)->isEnabled());
        QVERIFY(b.p->isVisible());
    }

    // The page is modal and closes with "Cerrar"; a device without controls
    // shows nothing.
    void mostrar()
    {
        ControlesFalsos vacio;
        vacio.lista.clear();
        QVERIFY(!PaginaControles::Mostrar(nullptr, vacio));

        ControlesFalsos c;
        QString titulo;
        QTimer::singleShot(0, [&] {
            auto* p = qobject_cast<PaginaControles*>(QApplication::activeModalWidget());
            QVERIFY(p);
            titulo = p->windowTitle();
            QTest::mouseClick(p->BtnCerrar, Qt::LeftButton);
        });
        QVERIFY(PaginaControles::Mostrar(nullptr, c));
        QCOMPARE(titulo, QStringLiteral("Quiveral - Propiedades de la Cámara"));
    }

    // Where no V4L2 device answers, the page is skipped and nothing is set.
    void sinDispositivo()
    {
        CarpetaPrueba carpeta;
        QVERIFY(EscribirArchivo(carpeta.en(QStringLiteral("video0")), "x"));
        QVERIFY(QDir().mkpath(carpeta.en(QStringLiteral("video1"))));
        for (const QString& ruta :
             {QString(), QStringLiteral("dev/video0"), carpeta.en(QStringLiteral("video0")),
              carpeta.en(QStringLiteral("video1")), carpeta.en(QStringLiteral("video9"))})
            QVERIFY2(!ControlesV4L2::Abrir(ruta), qPrintable(ruta));
        // A character device that is no camera answers every request with an error.
        const auto nulo = ControlesV4L2::Abrir(QStringLiteral("/dev/null"));
        QVERIFY(nulo);
        QVERIFY(nulo->Controles().isEmpty());
        QVERIFY(!nulo->Fijar(0x00980900, 1));
        QVERIFY(PaginaControles(*nulo).Vacia());
    }
};

QTEST_MAIN(TstPaginaControles)
#include "tst_paginacontroles.moc"
