/*
 * Runs one camera at a time through Qt Multimedia. Iniciar builds a QCamera for the chosen id,
 * picks the matching format and joins it to the capture session, whose video sink hands each frame
 * to a handler that keeps only the newest with its age. Losing the device, by a camera error or by
 * its id leaving the device list, goes through perdido, which tears the camera down and emits
 * dispositivoPerdido; Detener is the quiet stop. Frames become pictures only when UltimoCuadro is
 * called.
 */
#include "camaraqt.h"

#include <QCameraDevice>
#include <cmath>

CamaraQt::CamaraQt()
{
    sesion_.setVideoSink(&sumidero_);
    connect(&sumidero_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& cuadro) {
        // Frames arriving with no camera, as after Detener or perdido, are dropped; edad_ restarts
        // with each stored frame so UltimoCuadro can judge its age.
        if (!camara_ || !cuadro.isValid())
            return;
        cuadro_ = cuadro;
        edad_.start();
        Q_EMIT cuadroNuevo();
    });
    connect(&dispositivos_, &QMediaDevices::videoInputsChanged, this, [this] {
        // Only the running device matters: its id missing from the new list counts as a loss.
        if (!camara_)
            return;
        for (const QCameraDevice& d : QMediaDevices::videoInputs())
            if (d.id() == id_)
                return;
        perdido();
    });
}

CamaraQt::~CamaraQt()
{
    Detener();
    sesion_.setVideoSink(nullptr);
}

QString CamaraQt::NombrePixeles(QVideoFrameFormat::PixelFormat f)
{
    switch (f) {
    case QVideoFrameFormat::Format_YUYV:
        return QStringLiteral("YUYV");
    case QVideoFrameFormat::Format_UYVY:
        return QStringLiteral("UYVY");
    case QVideoFrameFormat::Format_Jpeg:
        return QStringLiteral("MJPG");
    case QVideoFrameFormat::Format_NV12:
        return QStringLiteral("NV12");
    case QVideoFrameFormat::Format_NV21:
        return QStringLiteral("NV21");
    case QVideoFrameFormat::Format_YUV420P:
        return QStringLiteral("I420");
    case QVideoFrameFormat::Format_YV12:
        return QStringLiteral("YV12");
    case QVideoFrameFormat::Format_RGBX8888:
        return QStringLiteral("RGBX");
    case QVideoFrameFormat::Format_BGRX8888:
        return QStringLiteral("BGRX");
    case QVideoFrameFormat::Format_XRGB8888:
        return QStringLiteral("XRGB");
    case QVideoFrameFormat::Format_XBGR8888:
        return QStringLiteral("XBGR");
    case QVideoFrameFormat::Format_Y8:
        return QStringLiteral("GREY");
    default:
        // Formats without a name here become "F" and the enum's number, so they still compare and
        // store distinctly.
        return QStringLiteral("F%1").arg(int(f));
    }
}

FormatoCamara CamaraQt::Formato(const QCameraFormat& f)
{
    // The frame rate is rounded: 29.97 becomes 30, the value Iniciar compares.
    return {f.resolution().width(), f.resolution().height(), NombrePixeles(f.pixelFormat()),
            static_cast<int>(std::lround(f.maxFrameRate()))};
}

QList<DispositivoCamara> CamaraQt::Dispositivos()
{
    QList<DispositivoCamara> lista;
    for (const QCameraDevice& d : QMediaDevices::videoInputs()) {
        DispositivoCamara e{d.id(), d.description(), {}};
        for (const QCameraFormat& f : d.videoFormats())
            e.formatos.append(Formato(f));
        lista.append(e);
    }
    return lista;
}

bool CamaraQt::Iniciar(const QByteArray& id, const std::optional<FormatoCamara>& formato)
{
    Detener();
    // By id only: two cameras of one name are two devices.
    for (const QCameraDevice& d : QMediaDevices::videoInputs()) {
        if (d.id() != id)
            continue;
        camara_ = std::make_unique<QCamera>(d);
        if (formato) {
            for (const QCameraFormat& f : d.videoFormats())
                if (Formato(f) == *formato) {
                    camara_->setCameraFormat(f);
                    break;
                }
        }
        id_ = id;
        connect(camara_.get(), &QCamera::errorOccurred, this, [this](QCamera::Error e, const QString&) {
            if (e != QCamera::NoError)
                perdido();
        });
        sesion_.setCamera(camara_.get());
        camara_->start(); // asynchronous: frames come when the device delivers them
        return true;
    }
    return false;
}

void CamaraQt::Detener()
{
    cuadro_ = QVideoFrame();
    if (!camara_)
        return;
    // Disconnected before stopping, so signals raised by the stop never reach perdido.
    camara_->disconnect(this);
    camara_->stop();
    sesion_.setCamera(nullptr);
    camara_.reset();
    id_.clear();
}

FormatoCamara CamaraQt::FormatoActual() const
{
    if (!camara_)
        return {};
    const QCameraFormat f = camara_->cameraFormat();
    if (!f.isNull())
        return Formato(f);
    // Until the camera reports a format, the newest frame gives size and pixels, with 0 frames per
    // second.
    if (cuadro_.isValid())
        return {cuadro_.width(), cuadro_.height(), NombrePixeles(cuadro_.pixelFormat()), 0};
    return {};
}

QImage CamaraQt::Imagen(const QVideoFrame& cuadro)
{
    if (!cuadro.isValid())
        return {};
    return cuadro.toImage().convertToFormat(QImage::Format_RGB32);
}

QImage CamaraQt::UltimoCuadro()
{
    // A frame stored more than kEdadMaximaMs (2000 ms) ago gives a null picture.
    if (!camara_ || !cuadro_.isValid() || !edad_.isValid() || edad_.elapsed() > kEdadMaximaMs)
        return {};
    return Imagen(cuadro_);
}

void CamaraQt::perdido()
{
    if (!camara_)
        return;
    // Torn down later: this may run inside the camera's own signal.
    QCamera* c = camara_.release();
    c->disconnect(this);
    sesion_.setCamera(nullptr);
    c->stop();
    c->deleteLater();
    cuadro_ = QVideoFrame();
    id_.clear();
    Q_EMIT dispositivoPerdido();
}
