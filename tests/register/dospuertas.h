#pragma once

// Two gates at once: the gate program (puerta_carga) run in two processes,
// each with its own arguments, started together and running free. Each says
// "listo" when ready; both are then given the start at once. What each
// wrote on standard output and standard error; the test stops, saying which
// gate and what it printed, when a gate program does not start or fails
// (each is waited for as long as the test may run).

#include "plazo.h"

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
    const auto fallo = [&p, &argumentos](int i, const char* que) {
        qFatal("gate %d (%s) %s: %s", i + 1, qPrintable(argumentos[i].join(u' ')), que,
               Plazo::Informe(p[i], "the gate program").constData());
    };
    for (int i = 0; i < 2; ++i) {
        if (!p[i].waitForStarted(Plazo::Ms()))
            fallo(i, "did not start");
        while (!p[i].canReadLine() && p[i].state() == QProcess::Running && !Plazo::Fin().hasExpired())
            p[i].waitForReadyRead(Plazo::Ms());
        if (!p[i].canReadLine() || p[i].readLine().trimmed() != "listo")
            fallo(i, "did not say it was ready");
    }
    for (QProcess& x : p)
        x.write("ya\n");
    for (QProcess& x : p)
        x.waitForBytesWritten(Plazo::Ms());
    std::array<SalidaPuerta, 2> r;
    for (int i = 0; i < 2; ++i) {
        if (!Plazo::EsperarFin(p[i]) || p[i].exitStatus() != QProcess::NormalExit || p[i].exitCode() != 0)
            fallo(i, "failed");
        r[i] = {p[i].readAllStandardOutput(), p[i].readAllStandardError()};
    }
    return r;
}
