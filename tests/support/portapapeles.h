#pragma once

// The real X clipboard and primary selection, set by another X client
// (xclip), and the paste keys as an X keyboard sends them. For tests run
// under tests/support/con_xvfb.sh.

#include "plazo.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <optional>
#include <utility>

// Puts `texto` on the X clipboard (or the primary selection) through xclip
// and waits until this program sees it there.
inline bool PonerEnX(const QString& texto, QClipboard::Mode modo = QClipboard::Clipboard)
{
    QProcess x;
    x.setStandardOutputFile(QProcess::nullDevice());
    x.setStandardErrorFile(QProcess::nullDevice());
    x.start(QStringLiteral("xclip"),
            {QStringLiteral("-selection"),
             modo == QClipboard::Selection ? QStringLiteral("primary") : QStringLiteral("clipboard"),
             QStringLiteral("-i")});
    if (!x.waitForStarted(Plazo::Ms()))
        return false;
    x.write(texto.toUtf8());
    x.closeWriteChannel();
    if (!x.waitForFinished(Plazo::Ms()) || x.exitCode() != 0)
        return false;
    return QTest::qWaitFor([&] { return QGuiApplication::clipboard()->text(modo) == texto; }, Plazo::Ms());
}

// The paste keys: Ctrl+V types the control character 0x16 on X11;
// Shift+Insert types nothing.
enum class TeclaPegar { CtrlV, ShiftInsert };
Q_DECLARE_METATYPE(TeclaPegar)

inline void Pegar(QWidget* w, TeclaPegar tecla)
{
    if (tecla == TeclaPegar::CtrlV)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
    else
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_Insert, QString(), Qt::ShiftModifier);
}

inline const char* NombreTecla(TeclaPegar tecla)
{
    return tecla == TeclaPegar::CtrlV ? "Ctrl+V" : "Shift+Insert";
}

// Every way a paste comes in: the two keys of the clipboard, the box's
// menu, a middle click and Ctrl+Shift+Insert with the X selection.
enum class ViaPegado { CtrlV, ShiftInsert, Menu, ClicCentral, CtrlShiftInsert };
inline constexpr ViaPegado kViasPegado[] = {ViaPegado::CtrlV, ViaPegado::ShiftInsert, ViaPegado::Menu,
                                            ViaPegado::ClicCentral, ViaPegado::CtrlShiftInsert};

inline const char* NombreVia(ViaPegado via)
{
    switch (via) {
    case ViaPegado::CtrlV:
        return "Ctrl+V";
    case ViaPegado::ShiftInsert:
        return "Shift+Insert";
    case ViaPegado::Menu:
        return "menu";
    case ViaPegado::ClicCentral:
        return "middle click";
    default:
        return "Ctrl+Shift+Insert";
    }
}

// What the tables paste into every filtered box. All but the first hold
// between "1" and "2" characters that typing cannot put in a box: a control
// character, one beyond the BMP, or the five code points Windows-1252
// leaves undefined.
inline const std::pair<const char*, QString> kPegadosImpropios[] = {
    {"A B,C", QStringLiteral("A B,C")},
    {"tab", QStringLiteral("1\t2")},
    {"newline", QStringLiteral("1\n2")},
    {"ESC", QStringLiteral("1\x1b"
                           "2")},
    {"DEL", QStringLiteral("1\x7f"
                           "2")},
    {"emoji", QStringLiteral("1😀😀2")},
    {"undefined in Windows-1252", QStringLiteral("1\u0081\u008D\u008F\u0090\u009D2")},
};

// Puts `texto` where `via` takes it from and pastes it into `caja`, whose
// keys `foco` gets (an editable combo box; `caja` itself otherwise).
inline bool PegarPor(ViaPegado via, QWidget* caja, QWidget* foco, const QString& texto)
{
    const bool seleccion = via == ViaPegado::ClicCentral || via == ViaPegado::CtrlShiftInsert;
    if (!PonerEnX(texto, seleccion ? QClipboard::Selection : QClipboard::Clipboard))
        return false;
    // The key of the selection finds nothing on the clipboard.
    if (via == ViaPegado::CtrlShiftInsert && !PonerEnX(QString()))
        return false;
    // A box that scrolls takes the pointer in its viewport.
    auto* area = qobject_cast<QAbstractScrollArea*>(caja);
    QWidget* superficie = area ? area->viewport() : caja;
    const QPoint centro = superficie->rect().center();
    switch (via) {
    case ViaPegado::CtrlV:
        QTest::sendKeyEvent(QTest::Click, foco, Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
        break;
    case ViaPegado::ShiftInsert:
        QTest::sendKeyEvent(QTest::Click, foco, Qt::Key_Insert, QString(), Qt::ShiftModifier);
        break;
    case ViaPegado::CtrlShiftInsert:
        QTest::sendKeyEvent(QTest::Click, foco, Qt::Key_Insert, QString(),
                            Qt::ControlModifier | Qt::ShiftModifier);
        break;
    case ViaPegado::Menu: {
        // The menu may run its own loop (a box of several lines): its Paste is
        // chosen from inside it.
        bool elegido = false;
        QTimer::singleShot(0, caja, [&elegido] {
            auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!m)
                return;
            for (QAction* a : m->actions()) {
                const QString t = a->text().remove(u'&');
                if (t.startsWith(QStringLiteral("Paste"), Qt::CaseInsensitive) ||
                    t.startsWith(QStringLiteral("Pegar"), Qt::CaseInsensitive)) {
                    elegido = true;
                    a->trigger();
                    break;
                }
            }
            m->close();
        });
        QContextMenuEvent menu(QContextMenuEvent::Mouse, centro, superficie->mapToGlobal(centro));
        QApplication::sendEvent(superficie, &menu);
        if (!QTest::qWaitFor([&elegido] { return elegido; }, Plazo::Ms()))
            return false;
        break;
    }
    case ViaPegado::ClicCentral:
        QTest::mouseClick(superficie, Qt::MiddleButton, {}, centro);
        break;
    }
    return true;
}

// Types `texto` as a keyboard types it, one key per character carrying it
// as its text (an emoji from an on-screen keyboard included). The keys of
// control characters (Tab, Enter, Esc, Delete) act rather than type and
// are left out: none puts a character in a box.
inline void TeclearCaracteres(QWidget* w, const QString& texto)
{
    for (qsizetype i = 0; i < texto.size(); ++i) {
        QString c(texto[i]);
        if (texto[i].isHighSurrogate() && i + 1 < texto.size())
            c += texto[++i];
        const char16_t u = c.front().unicode();
        if (u < 0x20 || u == 0x7F)
            continue;
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, c, Qt::NoModifier);
    }
}

// A filtered box under test: a line or a box of several lines, and the
// widget that gets its keys (an editable combo box; the box otherwise).
struct CajaPegado {
    QWidget* caja = nullptr;
    QWidget* foco = nullptr;
    QString texto() const
    {
        if (auto* l = qobject_cast<QLineEdit*>(caja))
            return l->text();
        return static_cast<QPlainTextEdit*>(caja)->toPlainText();
    }
    // Empties the box, the caret at its end (a box may put a text back).
    void vaciar() const
    {
        if (auto* l = qobject_cast<QLineEdit*>(caja)) {
            l->clear();
            l->end(false);
        } else {
            static_cast<QPlainTextEdit*>(caja)->clear();
        }
    }
};

// Pastes `pegado` into the emptied box by every way but `salvo`, and types
// it there: each time the box reads `queda`. A line end or a tab in `queda`
// is typed by a key that also acts, so it is only pasted.
inline void ComprobarPegado(const CajaPegado& c, const QString& pegado, const QString& queda,
                            std::optional<ViaPegado> salvo = std::nullopt)
{
    for (ViaPegado via : kViasPegado) {
        if (via == salvo)
            continue;
        c.vaciar();
        c.foco->setFocus();
        QVERIFY(PegarPor(via, c.caja, c.foco, pegado));
        QVERIFY2(c.texto() == queda, qPrintable(QStringLiteral("%1: \"%2\"").arg(NombreVia(via), c.texto())));
    }
    if (queda.contains(u'\n') || queda.contains(u'\t'))
        return;
    c.vaciar();
    TeclearCaracteres(c.foco, pegado);
    QCOMPARE(c.texto(), queda);
}

// Ctrl+Delete (the text DEL on X11) in the box, its caret after the first
// character of `texto` typed there: the box deletes what a box of its
// toolkit class deletes there (to the end of the word), and nothing else.
inline void ComprobarBorrarPalabra(const CajaPegado& c, const QString& texto)
{
    const auto borrar = [](QWidget* caja, QWidget* foco) {
        if (auto* l = qobject_cast<QLineEdit*>(caja)) {
            l->setCursorPosition(1);
        } else {
            auto* p = static_cast<QPlainTextEdit*>(caja);
            QTextCursor cursor = p->textCursor();
            cursor.setPosition(1);
            p->setTextCursor(cursor);
        }
        QTest::sendKeyEvent(QTest::Click, foco, Qt::Key_Delete, QString(QChar(0x7F)), Qt::ControlModifier);
    };
    c.vaciar();
    c.foco->setFocus();
    TeclearCaracteres(c.foco, texto);
    const QString antes = c.texto();
    QVERIFY2(antes.size() > 1, qPrintable(antes));
    CajaPegado propia;
    QLineEdit linea;
    QPlainTextEdit lineas;
    if (qobject_cast<QLineEdit*>(c.caja)) {
        linea.setText(antes);
        propia = {&linea, &linea};
    } else {
        lineas.setPlainText(antes);
        propia = {&lineas, &lineas};
    }
    borrar(propia.caja, propia.foco);
    QVERIFY(propia.texto() != antes);
    borrar(c.caja, c.foco);
    QCOMPARE(c.texto(), propia.texto());
}
