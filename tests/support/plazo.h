#pragma once

// How long a test waits for what only a fault keeps from coming (a gate
// program's end, a line it owes, a window's answer): as long as ctest lets
// the whole test run, less a margin in which the test still says what it
// waited for and what it got. ctest's limit comes in QUIVERAL_PLAZO_S
// (quiveral_add_test); run by hand without it, the test waits an hour.
// A busy machine only makes the test slower, never makes it fail.

#include <QDeadlineTimer>
#include <QProcess>
#include <QtGlobal>
#include <algorithm>
#include <limits>

namespace Plazo {

inline const QDeadlineTimer& Fin()
{
    static const QDeadlineTimer fin = [] {
        bool ok = false;
        const qint64 s = qEnvironmentVariableIntValue("QUIVERAL_PLAZO_S", &ok);
        const qint64 total = ok && s > 0 ? s * 1000 : qint64(3600) * 1000;
        // Keep a tenth (at least 10 s, at most a minute) for the test's own account.
        return QDeadlineTimer(total - std::clamp<qint64>(total / 10, 10000, 60000));
    }();
    return fin;
}

// Milliseconds left, for calls that take a number (at least 1).
inline int Ms()
{
    return int(std::clamp<qint64>(Fin().remainingTime(), 1, std::numeric_limits<int>::max()));
}

// Waits for `p` to end, until the test's own limit: true when it ended.
inline bool EsperarFin(QProcess& p)
{
    return p.state() == QProcess::NotRunning || p.waitForFinished(Ms());
}

// One line saying which process did not end well and what it printed (what
// is left unread of its standard output and error, which this reads: call
// it only for a failure).
inline QByteArray Informe(QProcess& p, const QByteArray& quien)
{
    QByteArray r = quien + ": ";
    if (p.state() != QProcess::NotRunning)
        r += "did not end within the test's time";
    else if (p.exitStatus() == QProcess::CrashExit)
        r += "ended by signal " + QByteArray::number(p.exitCode());
    else
        r += "exit code " + QByteArray::number(p.exitCode());
    const QByteArray salida = p.readAllStandardOutput(), error = p.readAllStandardError();
    if (!salida.isEmpty())
        r += "; it printed: " + salida.right(4000);
    if (!error.isEmpty())
        r += "; on standard error: " + error.right(4000);
    return r;
}

} // namespace Plazo
