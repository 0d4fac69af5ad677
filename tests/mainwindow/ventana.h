#pragma once

// A started gate on screen for tests that press keys and move the pointer.

#include "archivoregistros.h"
#include "puerta.h"
#include "registroext.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

// Started with its timers held still, shown and active, every sound file in
// place so that each sound is heard, and nothing recorded yet.
inline Form1& abrirVentana(Puerta& p)
{
    Form1& f = p.crear();
    if (!f.Form_Load())
        qFatal("start-up failed");
    for (QTimer* t : {f.TmrConexion, f.TmrHorario, f.TmrHoraFecha, f.TmrMonitor})
        t->stop();
    for (const char* s : {"Sonidos/Quiveral-5.wav", "Sonidos/Quiveral-7.wav", "ELMiR/ELMiR-1.wav",
                          "ELMiR/ELMiR-2.wav", "ELMiR/ELMiR-5.wav", "ELMiR/ELMiR-6.wav", "ELMiR/ELMiR-7.wav",
                          "ELMiR/ELMiR-8.wav", "ELMiR/ELMiR-13.wav"})
        EscribirArchivo(p.en(QLatin1String(s)), "RIFF");
    p.dialogos.cajas.clear();
    p.dialogos.inesperadas = 0;
    p.sonido.sonidos.clear();
    f.show();
    QApplication::setActiveWindow(&f);
    return f;
}

// A real key press on the widget that has the focus.
inline void pulsar(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), k, m);
}

// The usage codes logged, newest first, as the log stores them (gate * 100 +
// code, in ten-thousandths); record 1 is the day's running time.
inline QList<qint64> usos(const Puerta& p)
{
    QList<qint64> r;
    for (qint64 n = 2;; ++n) {
        const auto b = ArchivoRegistros::leer(p.en("Recursos/Quiveral.FDR"), RegistroEXT::kLongitud, n);
        const auto e = b ? RegistroEXT::decodificar(*b) : std::nullopt;
        if (!e || e->Valor == 0)
            return r;
        r.append(e->Valor / 10000);
    }
}
