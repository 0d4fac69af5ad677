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
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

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
    Entradas(QLineEdit* caja, QWidget* foco, std::function<bool(int)> tecla, std::function<void()> pitar,
             bool caracteres)
        : QObject(caja), caja_(caja), tecla_(std::move(tecla)), pitar_(std::move(pitar)),
          caracteres_(caracteres)
    {
        caja->installEventFilter(this);
        if (foco && foco != caja)
            foco->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* objeto, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->matches(QKeySequence::Paste)) {
                pegar(modoDePegado(*k));
                return true;
            }
            if (!escribe(*k))
                return false;
            teclear(k->text());
            return true;
        }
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
    // A key whose characters are typed here rather than by the box's own key
    // handler: any character with `caracteres_`, else a key that types more
    // than one (the handler sees only the first). A key that types a
    // control character (Enter, Tab, Esc, Backspace, Delete) or a chord
    // the box does not write (Ctrl, or Alt where the handler decides) is
    // left to the box.
    bool escribe(const QKeyEvent& k) const
    {
        const QString t = k.text();
        if (t.isEmpty() || EsControl(t.front().unicode()))
            return false;
        const Qt::KeyboardModifiers m = k.modifiers();
        if (!caracteres_)
            return !(m & (Qt::ControlModifier | Qt::AltModifier)) && Caracteres(t) > 1;
        return !(m & Qt::ControlModifier) || (m & Qt::AltModifier);
    }

    // Where a line box of the toolkit takes a paste key's text from: the X
    // selection for Ctrl+Shift+Insert on X11, the clipboard otherwise.
    static QClipboard::Mode modoDePegado(const QKeyEvent& k)
    {
        return QGuiApplication::platformName() == u"xcb" &&
                       k.modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) && k.key() == Qt::Key_Insert
                   ? QClipboard::Selection
                   : QClipboard::Clipboard;
    }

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
    bool caracteres_;
};

// Takes out of a box of several lines, after each change, every run of
// characters typing could not have put there.
void depurar(QPlainTextEdit* caja, bool tabuladores)
{
    const QString t = caja->document()->toPlainText(); // one unit for each position
    QTextCursor c(caja->document());
    bool abierto = false;
    qsizetype fin = -1; // the end of the run being gathered, -1 when none
    const auto quitar = [&](qsizetype desde) {
        if (!abierto)
            c.joinPreviousEditBlock(); // undone with the edit that brought it
        abierto = true;
        c.setPosition(int(desde));
        c.setPosition(int(fin), QTextCursor::KeepAnchor);
        c.removeSelectedText();
        fin = -1;
    };
    // From the end, so that what is taken out moves no position still to read.
    for (qsizetype i = t.size(); i > 0;) {
        qsizetype inicio = i - 1;
        if (inicio > 0 && t[inicio].isLowSurrogate() && t[inicio - 1].isHighSurrogate())
            --inicio;
        qsizetype unidades = 0;
        if (!Tecleable(CaracterEn(t, inicio, unidades), true, tabuladores)) {
            if (fin < 0)
                fin = i;
        } else if (fin >= 0) {
            quitar(i);
        }
        i = inicio;
    }
    if (fin >= 0)
        quitar(0);
    if (abierto)
        c.endEditBlock();
}

} // namespace

void FiltrarEntradas(QLineEdit* caja, std::function<bool(int)> tecla, std::function<void()> pitar,
                     QWidget* foco)
{
    new Entradas(caja, foco, std::move(tecla), std::move(pitar), false);
}

void FiltrarCaracteres(QLineEdit* caja, std::function<bool(int)> tecla, std::function<void()> pitar,
                       QWidget* foco)
{
    new Entradas(caja, foco, std::move(tecla), std::move(pitar), true);
}

void FiltrarLineas(QPlainTextEdit* caja, bool tabuladores)
{
    // What it takes out changes the text again, and finds nothing more.
    QObject::connect(caja, &QPlainTextEdit::textChanged, caja,
                     [caja, tabuladores] { depurar(caja, tabuladores); });
}

} // namespace Teclado
