/*
 * Plays .wav and .mid files through Qt Multimedia; each player is created on its first use, and
 * playback is skipped when no audio output device is listed.
 */
#include "qtsonido.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QUrl>

QtReproductor::QtReproductor() = default;
// Defined here, where the Qt types are complete; medios_ is declared after salida_, so the player
// is destroyed before the output it plays through.
QtReproductor::~QtReproductor() = default;

void QtReproductor::reproducirWav(const QString& ruta)
{
    // Checked on every call, so a device that appears later is used from then on.
    if (QMediaDevices::audioOutputs().isEmpty())
        return;
    if (!efecto_)
        efecto_ = std::make_unique<QSoundEffect>();
    // Stopping first cuts off a sound still playing before the new source is set.
    efecto_->stop();
    efecto_->setSource(QUrl::fromLocalFile(QFileInfo(ruta).absoluteFilePath()));
    efecto_->play();
}

void QtReproductor::reproducirMidi(const QString& ruta)
{
    if (QMediaDevices::audioOutputs().isEmpty())
        return;
    if (!medios_) {
        salida_ = std::make_unique<QAudioOutput>();
        medios_ = std::make_unique<QMediaPlayer>();
        medios_->setAudioOutput(salida_.get());
    }
    medios_->stop();
    medios_->setSource(QUrl::fromLocalFile(QFileInfo(ruta).absoluteFilePath()));
    medios_->play();
}
