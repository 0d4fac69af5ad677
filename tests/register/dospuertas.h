#pragma once

// Two gates at once: the gate program (puerta_carga) run in two processes,
// each with its own arguments, started together and running free. Each says
// "listo" when ready; both are then given the start at once. What each
// wrote on standard output and standard error; the test stops when a gate
// program does not start or fails.

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <array>

struct SalidaPuerta {
    QByteArray salida;
    QByteArray error; // empty when standard error goes to the test's own
};

inline std::array<SalidaPuerta, 2> CorrerDosPuertas(const std::array<QStringList, 2>& argumentos,
                                                    bool errorAparte = false)
{
    QProcess p[2];
    for (int i = 0; i < 2; ++i) {
        p[i].setProcessChannelMode(errorAparte ? QProcess::SeparateChannels
                                               : QProcess::ForwardedErrorChannel);
        p[i].start(QStringLiteral(QUIVERAL_PUERTA_CARGA), argumentos[i]);
    }
    for (QProcess& x : p)
        if (!x.waitForStarted() || !x.waitForReadyRead(20000) || x.readLine().trimmed() != "listo")
            qFatal("the gate program did not start");
    for (QProcess& x : p)
        x.write("ya\n");
    for (QProcess& x : p)
        x.waitForBytesWritten();
    std::array<SalidaPuerta, 2> r;
    for (int i = 0; i < 2; ++i) {
        if (!p[i].waitForFinished(120000) || p[i].exitCode() != 0)
            qFatal("the gate program failed");
        r[i] = {p[i].readAllStandardOutput(), p[i].readAllStandardError()};
    }
    return r;
}
