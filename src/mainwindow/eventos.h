#pragma once

// Small event hooks for the window's controls.

#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>
#include <functional>
#include <utility>

// Runs `f` for the events of one object; true from `f` stops the event.
class FiltroEventos final : public QObject {
public:
    using Funcion = std::function<bool(QEvent*)>;
    FiltroEventos(QObject* objeto, Funcion f) : QObject(objeto), f_(std::move(f))
    {
        objeto->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override { return f_(e); }

private:
    Funcion f_;
};

inline void alHacerClic(QWidget* w, std::function<void()> f)
{
    new FiltroEventos(w, [f = std::move(f)](QEvent* e) {
        if (e->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
            f();
        return false;
    });
}

inline void alPasar(QWidget* w, std::function<void()> f)
{
    w->setMouseTracking(true);
    new FiltroEventos(w, [f = std::move(f)](QEvent* e) {
        if (e->type() == QEvent::MouseMove)
            f();
        return false;
    });
}
