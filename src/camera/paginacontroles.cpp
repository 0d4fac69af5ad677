/*
 * Builds the settings dialog from the device's control list, keeping one Fila per control in
 * filas_ with a copy of the control and its widgets. Widget signals go through cambiar, which sets
 * the value on the device, rereads the whole list and redraws every row through mostrar. mostrar
 * blocks the widget's signals, so a redraw never calls cambiar again. predeterminados sends each
 * default through the same path.
 */
#include "paginacontroles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

namespace {

// A number's slider runs over the positions 0..n, position p standing for
// the value minimo + p × paso, so every value it gives is one the device
// accepts.
qint64 paso(const ControlCamara& c)
{
    // A step of zero or below counts as 1, so the divisions below never divide by zero.
    return c.paso > 0 ? c.paso : 1;
}

int posiciones(const ControlCamara& c)
{
    // With minimo −10, maximo 10 and step 3 this gives 6, and positions 0..6 stand for −10, −7, …
    // 8. A maximo below minimo gives 0, and the cap keeps the result within a slider's int range.
    return static_cast<int>(std::clamp<qint64>((qint64(c.maximo) - c.minimo) / paso(c), 0, INT_MAX));
}

int posicion(const ControlCamara& c, qint32 valor)
{
    // A value off the grid goes down to the position below it: in the example above, 0 is position
    // 3, which stands for −1.
    return static_cast<int>(std::clamp<qint64>((qint64(valor) - c.minimo) / paso(c), 0, posiciones(c)));
}

qint32 valorEn(const ControlCamara& c, int p)
{
    // The cap only takes effect when maximo is below minimo; the single position then gives
    // maximo.
    return static_cast<qint32>(std::min<qint64>(c.minimo + qint64(p) * paso(c), c.maximo));
}

} // namespace

PaginaControles::PaginaControles(ControlesCamara& controles, QWidget* parent)
    : QDialog(parent), controles_(controles)
{
    setWindowTitle(QStringLiteral("Quiveral - Propiedades de la Cámara"));
    auto* hoja = new QWidget;
    auto* rejilla = new QGridLayout(hoja);
    for (const ControlCamara& c : controles_.Controles()) {
        Fila f{c};
        const quint32 id = c.id;
        const int r = rejilla->rowCount();
        switch (c.tipo) {
        case ControlCamara::Tipo::Entero: {
            auto* s = new QSlider(Qt::Horizontal);
            s->setRange(0, posiciones(c));
            s->setMinimumWidth(220);
            f.cifra = new QLabel;
            f.cifra->setMinimumWidth(
                QFontMetrics(f.cifra->font()).horizontalAdvance(QStringLiteral("-00000")));
            // The row is looked up by id on each change instead of being captured. Its current
            // copy of the control supplies minimo and step, since cambiar may replace them.
            connect(s, &QSlider::valueChanged, this, [this, id](int p) {
                if (Fila* g = fila(id))
                    cambiar(id, valorEn(g->c, p));
            });
            f.editor = s;
            break;
        }
        case ControlCamara::Tipo::Booleano: {
            auto* b = new QCheckBox;
            connect(b, &QCheckBox::toggled, this, [this, id](bool si) { cambiar(id, si ? 1 : 0); });
            f.editor = b;
            break;
        }
        case ControlCamara::Tipo::Menu:
        case ControlCamara::Tipo::MenuEntero: {
            auto* l = new QComboBox;
            // The item's data is the option's indice: that is the value sent to the device and the
            // one findData looks for in mostrar.
            for (const ControlCamara::Opcion& o : c.opciones)
                l->addItem(o.texto, o.indice);
            connect(l, &QComboBox::currentIndexChanged, this, [this, l, id](int i) {
                if (i >= 0)
                    cambiar(id, l->itemData(i).toInt());
            });
            f.editor = l;
            break;
        }
        case ControlCamara::Tipo::Boton: {
            auto* b = new QPushButton(c.nombre);
            // Not auto-default, so Enter in the dialog does not press it.
            b->setAutoDefault(false);
            connect(b, &QPushButton::clicked, this, [this, id] { cambiar(id, 1); });
            f.editor = b;
            break;
        }
        }
        if (c.tipo != ControlCamara::Tipo::Boton)
            rejilla->addWidget(new QLabel(c.nombre), r, 0);
        // A check box or a button as wide as itself: a click beside it is no click on it.
        const bool ajustado = c.tipo == ControlCamara::Tipo::Booleano || c.tipo == ControlCamara::Tipo::Boton;
        rejilla->addWidget(f.editor, r, 1, ajustado ? Qt::AlignLeft : Qt::Alignment());
        if (f.cifra)
            rejilla->addWidget(f.cifra, r, 2);
        filas_.append(f);
        // Sets the new widget from the device's current value, with its signals blocked.
        mostrar(filas_.last());
    }
    rejilla->setRowStretch(rejilla->rowCount(), 1);

    auto* desplazable = new QScrollArea;
    desplazable->setWidgetResizable(true);
    desplazable->setWidget(hoja);
    auto* botones = new QDialogButtonBox;
    BtnPredeterminados = botones->addButton(QStringLiteral("Predeterminados"), QDialogButtonBox::ResetRole);
    BtnCerrar = botones->addButton(QStringLiteral("Cerrar"), QDialogButtonBox::RejectRole);
    BtnPredeterminados->setAutoDefault(false);
    connect(BtnPredeterminados, &QPushButton::clicked, this, &PaginaControles::predeterminados);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* capa = new QVBoxLayout(this);
    capa->addWidget(desplazable);
    capa->addWidget(botones);
    resize(std::max(480, hoja->sizeHint().width() + 40), std::min(600, hoja->sizeHint().height() + 90));
}

bool PaginaControles::Mostrar(QWidget* padre, ControlesCamara& controles)
{
    PaginaControles p(controles, padre);
    if (p.Vacia())
        return false;
    p.exec();
    return true;
}

PaginaControles::Fila* PaginaControles::fila(quint32 id)
{
    for (Fila& f : filas_)
        if (f.c.id == id)
            return &f;
    return nullptr;
}

QWidget* PaginaControles::Editor(quint32 id) const
{
    for (const Fila& f : filas_)
        if (f.c.id == id)
            return f.editor;
    return nullptr;
}

QLabel* PaginaControles::Cifra(quint32 id) const
{
    for (const Fila& f : filas_)
        if (f.c.id == id)
            return f.cifra;
    return nullptr;
}

void PaginaControles::mostrar(Fila& f)
{
    // Signals are blocked so that setting the widget does not fire the lambdas above and send the
    // value back to the device.
    const QSignalBlocker quieto(f.editor);
    switch (f.c.tipo) {
    case ControlCamara::Tipo::Entero:
        static_cast<QSlider*>(f.editor)->setValue(posicion(f.c, f.c.valor));
        f.cifra->setText(QString::number(f.c.valor));
        break;
    case ControlCamara::Tipo::Booleano:
        static_cast<QCheckBox*>(f.editor)->setChecked(f.c.valor != 0);
        break;
    case ControlCamara::Tipo::Menu:
    case ControlCamara::Tipo::MenuEntero: {
        auto* l = static_cast<QComboBox*>(f.editor);
        // A value not among the options finds −1, which leaves the list with no item chosen.
        l->setCurrentIndex(l->findData(f.c.valor));
        break;
    }
    case ControlCamara::Tipo::Boton:
        break;
    }
    f.editor->setEnabled(!f.c.inactivo && !f.c.soloLectura);
}

void PaginaControles::cambiar(quint32 id, qint32 valor)
{
    Fila* f = fila(id);
    // A value already held is not sent again. A button always is, since each press sends 1.
    if (!f || (f->c.tipo != ControlCamara::Tipo::Boton && f->c.valor == valor))
        return;
    if (!controles_.Fijar(id, valor)) {
        mostrar(*f); // refused: the value it had
        return;
    }
    f->c.valor = valor;
    // The device may round the value, and a change may turn others on or off
    // (an automatic mode makes its manual control inactive): show what the
    // device says now. A device that answers nothing keeps what is shown.
    const QList<ControlCamara> ahora = controles_.Controles();
    for (Fila& g : filas_) {
        for (const ControlCamara& c : ahora)
            if (c.id == g.c.id && c.tipo == g.c.tipo) {
                g.c = c;
                break;
            }
        mostrar(g);
    }
}

void PaginaControles::predeterminados()
{
    QList<quint32> ids;
    for (const Fila& f : filas_)
        ids.append(f.c.id);
    // In the device's order, each as it stands after the ones before.
    for (quint32 id : ids) {
        const Fila* f = fila(id);
        // The state is read again after each earlier default. Restoring an automatic mode may make
        // its manual control inactive, and that control is then skipped.
        if (f->c.tipo != ControlCamara::Tipo::Boton && !f->c.inactivo && !f->c.soloLectura)
            cambiar(id, f->c.porDefecto);
    }
}
