#pragma once

// The crash tests' gate program (puerta_caida) run as a process of a test:
// started, found stopped at its step, let go on, and its answer read. A
// gate of another process-id namespace runs under unshare, with a shell as
// that namespace's first process: the first process of a namespace cannot
// stop itself.

#include "almacen.h"
#include "cerrojo.h"
#include "diario.h"
#include "guion.h"
#include "monotono.h"
#include "puertaviva.h"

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
        p->start(kOtroEspacio.first(),
                 kOtroEspacio.mid(1) + QStringList{QStringLiteral(QUIVERAL_PUERTA_CAIDA)} + argumentos);
    else
        p->start(QStringLiteral(QUIVERAL_PUERTA_CAIDA), argumentos);
    return p;
}

// Its exit code once it ends; -1 when it does not end normally.
inline int Codigo(QProcess& p)
{
    if (!Plazo::EsperarFin(p) || p.exitStatus() != QProcess::NormalExit) {
        qWarning("%s", Plazo::Informe(p, "the crash tests' gate program").constData());
        return -1;
    }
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

// Waits until the gate stops at its step: its process id, or 0 when it
// ended first.
inline qint64 EsperarDetenida(QProcess& p)
{
    if (!p.waitForStarted(Plazo::Ms()))
        return 0;
    while (p.state() == QProcess::Running && !Plazo::Fin().hasExpired()) {
        if (const qint64 pid = DescendienteLlamado(p.processId(), "puerta_caida"); pid > 0 && ::Detenido(pid))
            return pid;
        QTest::qWait(5);
    }
    return 0;
}

// Why strace cannot trace the gate program here (not installed, ptrace
// refused); empty when it can.
inline QString SinStrace()
{
    QProcess p;
    p.start(QStringLiteral("strace"), {"-f", "-qq", "-o", "/dev/null", "true"});
    if (!p.waitForStarted(Plazo::Ms()))
        return QStringLiteral("strace is not installed");
    if (!Plazo::EsperarFin(p) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("strace cannot trace a process here (ptrace refused)");
    return {};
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

// Whether the journal at `ruta` is emptied: its writer's block, 12 zero
// bytes and the count of its operations.
inline bool Vaciado(const QString& ruta)
{
    const QByteArray b = LeerArchivo(ruta);
    return b.size() == 64 + 12 + 8 && b.mid(64, 12) == QByteArray(12, '\0');
}

// The journal files in the folder not emptied (whole, cut short, or being made).
inline QStringList DiariosNoVaciados(const QString& compartida)
{
    QStringList nombres;
    for (const QString& n : Diarios(compartida))
        if (!Vaciado(compartida + u'/' + n))
            nombres << n;
    return nombres;
}

// The journal files left once the next gates have dealt with the folder:
// its lock taken, then again the wait later (this process's clock moved on
// instead of slept), as a gate's lock and its next one find them. A gate
// that ended within the wait of an operation that wrote the files leaves
// its journal, emptied, for that long: the next gates remove it so.
inline QStringList DiariosTrasLaEspera(const QString& compartida)
{
    {
        const Cerrojo c(compartida);
    }
    Monotono::Adelantar(Diario::kAbandono);
    {
        const Cerrojo c(compartida);
    }
    return Diarios(compartida);
}

} // namespace PuertaCaida
