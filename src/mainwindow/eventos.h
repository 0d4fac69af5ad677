#pragma once

// Small event hooks for the window's controls.

#include "entrada.h"
#include "pegado.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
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

// A text box whose every typed character goes through a key handler first:
// a refused key beeps, keys that type nothing (arrows, Home, Delete and
// Ctrl+Delete) edit as usual, and a chord with Ctrl or Alt held never puts
// anything in. A paste,
// a drop or an input method's text is typed through the same handler, one
// character at a time.
class CajaFiltrada : public QLineEdit {
public:
    explicit CajaFiltrada(QWidget* padre) : QLineEdit(padre)
    {
        Teclado::FiltrarEntradas(
            this,
            [this](int codigo) {
                teclear(codigo);
                return codigo != 0;
            },
            [this] { rechazar(); });
    }

protected:
    // KeyAscii; 0 swallows the key.
    virtual void teclear(int& codigo) = 0;
    virtual void rechazar() = 0;

    void keyPressEvent(QKeyEvent* e) override
    {
        int codigo = Teclado::CodigoTecla(e->key(), e->modifiers(), e->text());
        if (codigo < 0) {
            rechazar();
            return;
        }
        if (codigo == 0) {
            // Delete types nothing whatever is held (Shift+Delete cuts,
            // Ctrl+Delete deletes to the end of the word): the box edits.
            const bool acorde = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
            if (e->key() != Qt::Key_Delete && !e->text().isEmpty() && (acorde || e->text().front().isPrint()))
                return;
            QLineEdit::keyPressEvent(e);
            return;
        }
        teclear(codigo);
        if (codigo != 0)
            QLineEdit::keyPressEvent(e);
    }
};
