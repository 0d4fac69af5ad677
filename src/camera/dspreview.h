#pragma once

// The live camera view of the main window, laid over its camera box: lists
// the devices into the window's camera list, starts the chosen one with the
// format kept in Recursos/Quiveral.CFG, paints the newest frame, and hands
// out a snapshot at once. Nothing here waits for the device.

#include "camara.h"

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QFrame;

class DSPreview : public QWidget {
    Q_OBJECT

public:
    // What the preview uses of the window that holds it.
    struct Anfitrion {
        QComboBox* CboDriver = nullptr;
        QWidget* Picture4 = nullptr;      // sized to the frame plus 4 pixels
        QString carpetaPrograma;          // Recursos/ lies below it
        std::function<void()> reconectar; // WebCamConectar(0)
        // The format dialog: the formats' texts and the current one; the
        // chosen index, or nothing for Cancel.
        std::function<std::optional<int>(const QStringList&, int)> elegirFormato;
        // The device's settings page (its own controls) for the device of
        // this id, modal.
        std::function<void(const QByteArray&)> paginaControles;
        // Tells the operator the chosen format could not be saved; the camera
        // then keeps the format the file holds.
        std::function<void()> formatoNoGuardado;
    };

    DSPreview(BackendCamara* backend, Anfitrion anfitrion, QWidget* parent = nullptr);
    ~DSPreview() override;

    void LoadCamera();
    // False while started (even on no device), or when the device in the list
    // cannot start; the list is used up either way.
    bool StartCamera(const QString& CameraName);
    // The newest frame; null when not started, and null after asking the
    // window to reconnect when there is no frame to give.
    QImage Snap();
    // The format dialog, the chosen format started, the device's settings
    // page, then the format saved: the chosen one, or after Cancel in the
    // format dialog the one running.
    void ConfigCamera();
    void StopCamera();
    bool PauseCamera();
    bool ResumeCamera();
    // 0 stopped (or not started), 1 paused, 2 running.
    int State() const;

    int BorderStyle() const { return borde_; }
    // 0 or 1; false (error 5, invalid argument) and nothing changed otherwise.
    bool setBorderStyle(int RHS);
    QColor BackColor() const { return fondo_; }
    void setBackColor(const QColor& RHS);
    double AspectRatio() const { return 0; }

    QFrame* shpBorder = nullptr;

    QString RutaCFG() const;
    QString RutaRLD() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void dispositivoPerdido();
    void ajustarPicture4();
    void reiniciar(const std::optional<FormatoCamara>& formato);
    void mostrarBorde();
    std::optional<FormatoCamara> formatoGuardado(const DispositivoCamara& d);

    BackendCamara* backend_;
    Anfitrion a_;
    QList<DispositivoCamara> lista_; // used up by StartCamera
    bool tomado_ = false;            // started: the graph is held
    bool corriendo_ = false;         // a device is delivering
    bool pausado_ = false;
    DispositivoCamara dispositivo_;
    QImage visto_; // the frame on screen
    int borde_ = 1;
    QColor fondo_;
};
