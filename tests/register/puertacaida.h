#pragma once

// The crash tests' gate program (puerta_caida) run as a process of a test:
// started, found stopped at its step, let go on, and its answer read. A
// gate of another process-id namespace runs under unshare, with a shell as
// that namespace's first process: the first process of a namespace cannot
// stop itself.

#include "almacen.h"
#include "guion.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTest>
#include <memory>

namespace PuertaCaida {

// Its exit codes: the operation done, not done, the folder busy (nothing
// written), ended at its step.
inline constexpr int kHecha = 0;
inline constexpr int kNoHecha = 1;
inline constexpr int kOcupada = 3;
inline constexpr int kMatada = 86;

inline std::unique_ptr<QProcess> Lanzar(const QStringList& argumentos, bool otroEspacio = false)
{
    auto p = std::make_unique<QProcess>();
    if (otroEspacio)
        p->start(QStringLiteral("unshare"),
                 QStringList{"--pid", "--fork", "--mount-proc", "sh", "-c", "\"$@\"; exit $?", "sh",
                             QStringLiteral(QUIVERAL_PUERTA_CAIDA)} +
                     argumentos);
    else
        p->start(QStringLiteral(QUIVERAL_PUERTA_CAIDA), argumentos);
    return p;
}

// Its exit code once it ends; -1 when it does not end normally.
inline int Codigo(QProcess& p)
{
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    return p.exitCode();
}

inline int Correr(const QStringList& argumentos)
{
    return Codigo(*Lanzar(argumentos));
}

// The operator's way with a busy folder: the operation tried again after
// each "Carpeta Ocupada" box, up to 50 times. The last answer.
inline int Insistir(const QStringList& argumentos)
{
    int r = kOcupada;
    for (int i = 0; i < 50 && r == kOcupada; ++i)
        r = Correr(argumentos);
    return r;
}

inline QByteArray LeerProc(qint64 pid, const char* que)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1StringView(que)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True while the process is stopped (state T in /proc/PID/stat).
inline bool Detenido(qint64 pid)
{
    const QByteArray stat = LeerProc(pid, "stat");
    const qsizetype cierre = stat.lastIndexOf(')');
    return cierre > 0 && cierre + 2 < stat.size() && (stat[cierre + 2] == 'T' || stat[cierre + 2] == 't');
}

// The gate program's own process among `pid` and its descendants; 0 when
// it is not (or no longer) there.
inline qint64 ProcesoPuerta(qint64 pid)
{
    QList<qint64> pendientes{pid};
    while (!pendientes.isEmpty()) {
        const qint64 p = pendientes.takeFirst();
        if (LeerProc(p, "comm").trimmed() == "puerta_caida")
            return p;
        for (const QByteArray& h :
             LeerProc(p, QStringLiteral("task/%1/children").arg(p).toLatin1()).split(' '))
            if (const qint64 n = h.toLongLong(); n > 0)
                pendientes.append(n);
    }
    return 0;
}

// Waits until the gate stops at its step: its process id, or 0 when it
// ended first.
inline qint64 EsperarDetenida(QProcess& p)
{
    if (!p.waitForStarted())
        return 0;
    const QDeadlineTimer plazo(60000);
    while (p.state() == QProcess::Running && !plazo.hasExpired()) {
        if (const qint64 pid = ProcesoPuerta(p.processId()); pid > 0 && Detenido(pid))
            return pid;
        QTest::qWait(5);
    }
    return 0;
}

// A shared folder as gates find it before their first visit: the record
// files and the photo folders.
inline bool CrearCompartida(const QString& compartida)
{
    bool ok = QDir().mkpath(compartida);
    for (const char* sub : {"Imágenes ACT", "Imágenes HST", "Imágenes DTL"})
        ok = ok && QDir().mkpath(compartida + u'/' + QString::fromUtf8(sub));
    return ok && Almacen::CrearArchivoACT(compartida) && Almacen::CrearArchivoHST(compartida) &&
           Almacen::CrearArchivoCDB(compartida) && Almacen::CrearArchivoNSR(compartida) &&
           Almacen::CrearArchivoCRD(compartida);
}

// The folder's record files and their bytes.
inline QMap<QString, QByteArray> Registros(const QString& compartida)
{
    QMap<QString, QByteArray> m;
    for (const QString& n :
         {Almacen::ACT, Almacen::HST, Almacen::USR, Almacen::NSR, Almacen::CRD, Almacen::CDB, Almacen::CFR})
        m[n] = LeerArchivo(Almacen::En(compartida, n));
    return m;
}

// The journal files in the folder, whole, emptied or being made.
inline QStringList Diarios(const QString& compartida)
{
    return QDir(compartida)
        .entryList({QStringLiteral("Quiveral.*.JRN"), QStringLiteral("Quiveral.*.JNT"),
                    QStringLiteral("Quiveral.JRN")},
                   QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace PuertaCaida
