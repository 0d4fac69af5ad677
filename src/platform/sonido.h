#pragma once

#include <QString>

// Plays a sound file asynchronously; a sound still playing is cut off by the
// next one. Silent when the file cannot be played or no audio device exists.
class Reproductor {
public:
    virtual ~Reproductor() = default;
    virtual void reproducirWav(const QString& ruta) = 0;
    virtual void reproducirMidi(const QString& ruta) = 0;
};

// A player that plays nothing (no audio wanted, e.g. a headless gate).
class ReproductorMudo final : public Reproductor {
public:
    void reproducirWav(const QString&) override {}
    void reproducirMidi(const QString&) override {}
};
