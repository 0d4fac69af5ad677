#include "ajustepantalla.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace {

// The scroll area put round a form; found again by its name.
const QString kNombreArea = QStringLiteral("AreaAjustePantalla");

// Room kept for the window manager's frame while a window has not been
// framed yet (a title bar and the borders).
const QMargins kMarcoSupuesto(4, 32, 4, 4);

QMargins marco(const QWidget* ventana)
{
    const QWindow* w = ventana->windowHandle();
    const QMargins m = w ? w->frameMargins() : QMargins();
    return m.isNull() ? kMarcoSupuesto : m;
}

QScrollArea* areaDe(const QWidget* ventana)
{
    if (const auto* principal = qobject_cast<const QMainWindow*>(ventana))
        return qobject_cast<QScrollArea*>(principal->centralWidget());
    return ventana->findChild<QScrollArea*>(kNombreArea, Qt::FindDirectChildrenOnly);
}

bool esArea(const QWidget* w)
{
    return qobject_cast<const QScrollArea*>(w) && w->objectName() == kNombreArea;
}

// Moves the window's own controls onto a form of the window's fixed size,
// which goes into the area; the window then takes the area in a layout.
void envolverVentana(QWidget* ventana, QScrollArea* area)
{
    auto* forma = new QWidget(area);
    forma->setObjectName(ventana->objectName() + QStringLiteral("Forma"));
    forma->setFixedSize(ventana->minimumSize());
    const QObjectList hijos = ventana->children();
    for (QObject* o : hijos) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w == area || w->isWindow())
            continue;
        // A control hidden on purpose stays hidden; the others show with the form.
        const QPoint lugar = w->pos();
        w->setParent(forma);
        w->move(lugar);
    }
    area->setWidget(forma);
    ventana->setMinimumSize(0, 0);
    auto* capa = new QVBoxLayout(ventana);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->addWidget(area);
}

// The whole frame inside the available area (its top left corner at least,
// when the window cannot be made smaller than the area).
void colocar(QWidget* ventana, const QRect& zona, const QMargins& m)
{
    const QSize conMarco = ventana->size().grownBy(m);
    const int x = std::max(zona.left(), std::min(ventana->x(), zona.right() + 1 - conMarco.width()));
    const int y = std::max(zona.top(), std::min(ventana->y(), zona.bottom() + 1 - conMarco.height()));
    if (QPoint(x, y) != ventana->pos())
        ventana->move(x, y);
}

// Scrolls `area` so that `control` is in sight: where its keys act (a box's
// caret, a list's current line), and the whole control when the view can
// hold it.
void mostrarControl(QScrollArea* area, QWidget* control)
{
    area->ensureWidgetVisible(control);
    const QRect r(control->mapTo(area->widget(), QPoint(0, 0)), control->size());
    const QSize vista = area->viewport()->size();
    if (r.width() <= vista.width() && r.height() <= vista.height())
        area->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 1, r.height() / 2 + 1);
}

class Vigia final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (evento->type() == QEvent::Show && objeto->isWidgetType()) {
            auto* w = static_cast<QWidget*>(objeto);
            if (w->isWindow())
                AjustePantalla::Ajustar(w);
        }
        return false;
    }
};

} // namespace

namespace AjustePantalla {

void Instalar()
{
    static Vigia* vigia = nullptr;
    if (vigia)
        return;
    vigia = new Vigia(qApp);
    qApp->installEventFilter(vigia);
    // A control that takes the focus out of sight (the cash box at an exit)
    // is scrolled into view.
    QObject::connect(qApp, &QApplication::focusChanged, vigia, [](QWidget*, QWidget* ahora) {
        if (!ahora)
            return;
        for (QWidget* w = ahora->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
            if (esArea(w)) {
                mostrarControl(static_cast<QScrollArea*>(w), ahora);
                return;
            }
    });
}

bool Ajustar(QWidget* ventana)
{
    if (!ventana || !ventana->isWindow())
        return false;
    if (QScrollArea* a = areaDe(ventana); a && esArea(a))
        return true;
    const Qt::WindowType tipo = ventana->windowType();
    if (tipo != Qt::Window && tipo != Qt::Dialog)
        return false; // menus, lists that drop down, tips
    const QScreen* pantalla = ventana->screen();
    if (!pantalla)
        return false;
    const QRect zona = pantalla->availableGeometry();
    const QMargins m = marco(ventana);
    const QSize cabe = zona.size().shrunkBy(m);
    auto* principal = qobject_cast<QMainWindow*>(ventana);
    const QWidget* forma = principal ? principal->centralWidget() : ventana;
    if (!forma)
        return false;
    if (forma->minimumSize() != forma->maximumSize() || forma->maximumSize().isEmpty()) {
        // A window whose size may change: no larger than the area, never
        // below its least size. A box places itself inside the area as it
        // is shown; any other window is put inside it here.
        const QSize minimo = ventana->minimumSize().expandedTo(ventana->minimumSizeHint());
        const QSize tam = ventana->size().boundedTo(cabe).expandedTo(minimo);
        if (tam != ventana->size())
            ventana->resize(tam);
        if (!qobject_cast<QDialog*>(ventana) || ventana->testAttribute(Qt::WA_Moved))
            colocar(ventana, zona, m);
        return false;
    }
    if (!principal && ventana->layout())
        return false; // a box that sizes itself to its text
    // A main window's bars, beside its form.
    const QSize extra =
        principal ? (principal->sizeHint() - forma->size()).expandedTo(QSize(0, 0)) : QSize(0, 0);
    const QSize entero = forma->maximumSize() + extra;
    if (entero.width() <= cabe.width() && entero.height() <= cabe.height())
        return false;

    // Moving the controls takes the focus off them: it is put back where it
    // was. The area itself takes no focus (it scrolls to the control that
    // has it).
    QWidget* foco = ventana->focusWidget();
    auto* area = new QScrollArea(ventana);
    area->setObjectName(kNombreArea);
    area->setFrameShape(QFrame::NoFrame);
    area->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    area->setWidgetResizable(false);
    area->setFocusPolicy(Qt::NoFocus);
    if (principal) {
        QWidget* central = principal->takeCentralWidget();
        area->setWidget(central);
        principal->setCentralWidget(area);
        central->show();
    } else {
        envolverVentana(ventana, area);
    }
    area->show();
    if (foco && foco != ventana && ventana->isAncestorOf(foco))
        foco->setFocus();

    // The whole form and its scroll bars at most; as much of it as the
    // screen holds.
    const int barra = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
    const QSize tope = entero + QSize(barra, barra);
    QSize tam = entero;
    if (tam.height() > cabe.height())
        tam.rwidth() += barra;
    if (tam.width() > cabe.width())
        tam.rheight() += barra;
    tam = tam.boundedTo(cabe);
    // The window's least size comes from the area now, not from the form.
    if (QLayout* capa = ventana->layout())
        capa->activate();
    ventana->setMaximumSize(tope);
    ventana->resize(tam);
    colocar(ventana, zona, m);
    return true;
}

} // namespace AjustePantalla
