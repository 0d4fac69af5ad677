#pragma once

// A gate program run as a process that the test watches and signals:
// started as it is, or under a command that runs it (another user's
// setpriv, a pid namespace of its own); its own process id, whether it is
// stopped (SIGSTOP at a step), its lines on standard output, and how it
// ended (an exit code, or the signal that ended it).

#include "plazo.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <csignal>
#include <optional>

// Runs the program in a pid namespace of its own (with /proc to match),
// under a shell, so that it is not the namespace's first process (that one
// cannot stop itself); the shell hands on how it ended: a signal as 128 +
// the signal. Killing the namespace's shell ends everything in it.
inline const QStringList kOtroEspacio{"unshare",      "--pid", "--fork", "--mount-proc",
                                      "--kill-child", "sh",    "-c",     "\"$0\" \"$@\"; exit $?"};

// Why a process cannot be run in a pid namespace of its own here; empty
// when it can.
inline QString SinOtroEspacio()
{
    QProcess p;
    p.start(kOtroEspacio.first(), kOtroEspacio.mid(1) + QStringList{"true"});
    if (!Plazo::EsperarFin(p) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("unshare cannot make a pid namespace here");
    return {};
}

// The fields of /proc/PID/stat after the command name: [0] is the state
// letter, [1] the parent's id; empty when the process is gone.
inline QList<QByteArray> CamposDe(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = f.readAll();
    const qsizetype cierre = stat.lastIndexOf(')');
    return cierre < 0 ? QList<QByteArray>{} : stat.mid(cierre + 2).split(' ');
}

// True while the process is stopped (state T).
inline bool Detenido(qint64 pid)
{
    const QList<QByteArray> c = CamposDe(pid);
    return !c.isEmpty() && (c[0] == "T" || c[0] == "t");
}

inline bool LlamadoAsi(qint64 pid, const QByteArray& nombre)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == nombre;
}

// The process `pid` or the first one below it (a child, a grandchild...)
// whose command is `nombre`; 0 when there is none.
inline qint64 DescendienteLlamado(qint64 pid, const QByteArray& nombre)
{
    if (LlamadoAsi(pid, nombre))
        return pid;
    QList<qint64> abiertos{pid};
    const QStringList todos = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    while (!abiertos.isEmpty()) {
        const qint64 padre = abiertos.takeFirst();
        for (const QString& d : todos) {
            bool numero = false;
            const qint64 hijo = d.toLongLong(&numero);
            const QList<QByteArray> c = numero ? CamposDe(hijo) : QList<QByteArray>{};
            if (c.size() < 2 || c[1].toLongLong() != padre)
                continue;
            if (LlamadoAsi(hijo, nombre))
                return hijo;
            abiertos.append(hijo);
        }
    }
    return 0;
}

// How a process ended: its exit code, or the signal that ended it.
struct Final {
    int codigo = -1; // -1: ended by a signal, or not ended
    int senal = 0;
    bool operator==(const Final&) const = default;
};
inline Final Codigo(int codigo)
{
    return {codigo, 0};
}
inline Final Senal(int senal)
{
    return {-1, senal};
}

class PuertaViva {
public:
    // `programa` with `argumentos`, under `envoltura` when given (its
    // arguments end with the program's path, then its own arguments).
    PuertaViva(const QString& programa, const QStringList& argumentos, const QStringList& envoltura = {})
        : nombre_(QFileInfo(programa).fileName().left(15).toUtf8()), envuelta_(!envoltura.isEmpty())
    {
        if (envuelta_)
            p_.start(envoltura.first(), envoltura.mid(1) + QStringList{programa} + argumentos);
        else
            p_.start(programa, argumentos);
        p_.waitForStarted(Plazo::Ms());
    }
    ~PuertaViva()
    {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            Plazo::EsperarFin(p_);
        }
    }
    PuertaViva(const PuertaViva&) = delete;
    PuertaViva& operator=(const PuertaViva&) = delete;

    // The program's own process id (found below the command that runs it);
    // 0 when it is not running.
    qint64 pid()
    {
        if (pid_ == 0)
            pid_ = envuelta_ ? DescendienteLlamado(p_.processId(), nombre_) : p_.processId();
        return pid_;
    }
    bool senal(int s) { return pid() > 0 && ::kill(pid_t(pid_), s) == 0; }

    // The next line on standard output, without its end; nothing when none
    // came within `ms` (or the output ended).
    std::optional<QByteArray> linea(int ms)
    {
        const QDeadlineTimer plazo(ms);
        while (!p_.canReadLine()) {
            if (plazo.hasExpired() || (p_.state() == QProcess::NotRunning && !p_.waitForReadyRead(0)))
                return std::nullopt;
            p_.waitForReadyRead(int(std::clamp<qint64>(plazo.remainingTime(), 0, 10)));
        }
        return p_.readLine().chopped(1);
    }
    // Waits (reading what it says meanwhile, into `lineas`) until it stops;
    // false when it ended or said "fin" first, or `ms` went by.
    bool esperarDetenida(int ms, QList<QByteArray>* lineas = nullptr)
    {
        const QDeadlineTimer plazo(ms);
        const auto leer = [&] {
            bool fin = false;
            while (p_.canReadLine()) {
                const QByteArray l = p_.readLine().chopped(1);
                if (lineas)
                    lineas->append(l);
                fin = fin || l == "fin";
            }
            return fin;
        };
        while (!plazo.hasExpired() && p_.state() == QProcess::Running) {
            if (pid() > 0 && Detenido(pid_)) {
                // Everything it said before it stopped is in the pipe by now.
                while (p_.waitForReadyRead(0)) {
                }
                return !leer();
            }
            if (leer())
                return false;
            p_.waitForReadyRead(1);
        }
        return false;
    }
    void escribir(const QByteArray& b)
    {
        p_.write(b);
        p_.waitForBytesWritten(Plazo::Ms());
    }
    void cerrarEntrada() { p_.closeWriteChannel(); }

    // Waits for its end (at most `ms`); `Final{}` when it did not end. With
    // `seguir`, each time it stops meanwhile (at its step again) it is let
    // go on.
    Final esperarFin(int ms, bool seguir = false)
    {
        const QDeadlineTimer plazo(ms);
        if (p_.error() == QProcess::FailedToStart)
            return {};
        while (p_.state() != QProcess::NotRunning && !p_.waitForFinished(seguir ? 10 : ms)) {
            if (plazo.hasExpired())
                return {};
            if (seguir && Detenido(pid()))
                senal(SIGCONT);
        }
        if (p_.exitStatus() == QProcess::CrashExit)
            return Senal(p_.exitCode());
        // Under a shell, a signal comes as 128 + the signal.
        return envuelta_ && p_.exitCode() > 128 ? Senal(p_.exitCode() - 128) : Codigo(p_.exitCode());
    }
    // What it said and has not been read yet, line by line (once it ended).
    QList<QByteArray> resto()
    {
        QList<QByteArray> r;
        while (p_.canReadLine())
            r.append(p_.readLine().chopped(1));
        return r;
    }
    QByteArray error() { return error_ += p_.readAllStandardError(); }

private:
    QProcess p_;
    QByteArray nombre_;
    bool envuelta_;
    qint64 pid_ = 0;
    QByteArray error_;
};
