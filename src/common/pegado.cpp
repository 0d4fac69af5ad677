#include "pegado.h"

#include "teclado.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

namespace Teclado {

void TeclearEn(QLineEdit* caja, const QString& texto, const std::function<bool(int)>& tecla,
               const std::function<void()>& pitar)
{
    if (caja->isReadOnly() || !caja->isEnabled())
        return;
    Teclear(
        texto, tecla, [caja](QChar c) { caja->insert(QString(c)); }, pitar);
}

namespace {

class Entradas final : public QObject {
public:
    Entradas(QLineEdit* caja, QWidget* foco, std::function<bool(int)> tecla, std::function<void()> pitar)
        : QObject(caja), caja_(caja), tecla_(std::move(tecla)), pitar_(std::move(pitar))
    {
        caja->installEventFilter(this);
        if (foco && foco != caja)
            foco->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* objeto, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress:
            if (!static_cast<QKeyEvent*>(e)->matches(QKeySequence::Paste))
                return false;
            pegar(QClipboard::Clipboard);
            return true;
        case QEvent::InputMethod: {
            auto* m = static_cast<QInputMethodEvent*>(e);
            if (m->commitString().isEmpty())
                return false;
            // The composition goes on as the method shows it; what it commits is typed.
            QInputMethodEvent resto(m->preeditString(), m->attributes());
            resto.setCommitString(QString(), m->replacementStart(), m->replacementLength());
            QCoreApplication::sendEvent(objeto, &resto);
            teclear(m->commitString());
            return true;
        }
        case QEvent::MouseButtonRelease:
            // A middle click pastes the X selection where the press put the caret.
            if (objeto != caja_ || static_cast<QMouseEvent*>(e)->button() != Qt::MiddleButton)
                return false;
            if (QGuiApplication::clipboard()->supportsSelection()) {
                caja_->deselect();
                pegar(QClipboard::Selection);
            }
            return true;
        case QEvent::ContextMenu:
            if (objeto != caja_)
                return false;
            menu(static_cast<QContextMenuEvent*>(e)->globalPos());
            return true;
        case QEvent::Drop: {
            auto* d = static_cast<QDropEvent*>(e);
            if (objeto != caja_ || !d->mimeData()->hasText())
                return false;
            QDragLeaveEvent fin; // the box's drop caret goes
            QCoreApplication::sendEvent(caja_, &fin);
            caja_->setCursorPosition(caja_->cursorPositionAt(d->position().toPoint()));
            teclear(d->mimeData()->text());
            d->setDropAction(Qt::CopyAction);
            d->accept();
            return true;
        }
        default:
            return false;
        }
    }

private:
    void teclear(const QString& texto) { TeclearEn(caja_, texto, tecla_, pitar_); }
    void pegar(QClipboard::Mode modo) { teclear(QGuiApplication::clipboard()->text(modo)); }

    // The box's own menu, with its Paste typed like any other.
    void menu(const QPoint& donde)
    {
        QMenu* m = caja_->createStandardContextMenu();
        if (!m)
            return;
        const QString pegarTexto = QCoreApplication::translate("QLineEdit", "&Paste");
        for (QAction* a : m->actions()) {
            if (a->objectName() != u"edit-paste" && !a->text().startsWith(pegarTexto))
                continue;
            QObject::disconnect(a, nullptr, caja_, nullptr);
            QObject::connect(a, &QAction::triggered, this, [this] { pegar(QClipboard::Clipboard); });
        }
        m->setAttribute(Qt::WA_DeleteOnClose);
        m->popup(donde);
    }

    QLineEdit* caja_;
    std::function<bool(int)> tecla_;
    std::function<void()> pitar_;
};

} // namespace

void FiltrarEntradas(QLineEdit* caja, std::function<bool(int)> tecla, std::function<void()> pitar,
                     QWidget* foco)
{
    new Entradas(caja, foco, std::move(tecla), std::move(pitar));
}

} // namespace Teclado
