#pragma once

// The camera through Qt Multimedia: QMediaDevices lists the devices,
// QCamera and QMediaCaptureSession run one, and a QVideoSink keeps the
// newest frame, turned into a picture only when it is asked for.

#include "camara.h"

#include <QCamera>
#include <QElapsedTimer>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>
#include <memory>

class CamaraQt : public BackendCamara {
    Q_OBJECT

public:
    CamaraQt();
    ~CamaraQt() override;

    QList<DispositivoCamara> Dispositivos() override;
    bool Iniciar(const QByteArray& id, const std::optional<FormatoCamara>& formato) override;
    void Detener() override;
    FormatoCamara FormatoActual() const override;
    QImage UltimoCuadro() override;

    // The pixel-format name of the format list and the configuration file.
    static QString NombrePixeles(QVideoFrameFormat::PixelFormat f);
    static FormatoCamara Formato(const QCameraFormat& f);
    // A frame as a 32-bit picture; null when it cannot be mapped.
    static QImage Imagen(const QVideoFrame& cuadro);

private:
    void perdido();

    QMediaDevices dispositivos_;
    QMediaCaptureSession sesion_;
    QVideoSink sumidero_;
    std::unique_ptr<QCamera> camara_;
    QByteArray id_;
    QVideoFrame cuadro_;
    QElapsedTimer edad_;
};
