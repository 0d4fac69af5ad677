#pragma once

// The real X clipboard and primary selection, set by another X client
// (xclip), and the paste keys as an X keyboard sends them. For tests run
// under tests/support/con_xvfb.sh.

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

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
    if (!x.waitForStarted())
        return false;
    x.write(texto.toUtf8());
    x.closeWriteChannel();
    if (!x.waitForFinished() || x.exitCode() != 0)
        return false;
    return QTest::qWaitFor([&] { return QGuiApplication::clipboard()->text(modo) == texto; });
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
