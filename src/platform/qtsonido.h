#pragma once

#include "sonido.h"

#include <memory>

class QSoundEffect;
class QMediaPlayer;
class QAudioOutput;

// Sounds through Qt Multimedia: QSoundEffect for .wav, QMediaPlayer for .mid.
class QtReproductor final : public Reproductor {
public:
    QtReproductor();
    ~QtReproductor() override;
    void reproducirWav(const QString& ruta) override;
    void reproducirMidi(const QString& ruta) override;

private:
    std::unique_ptr<QSoundEffect> efecto_;
    std::unique_ptr<QAudioOutput> salida_;
    std::unique_ptr<QMediaPlayer> medios_;
};
