/*
 * Drives the live camera view. LoadCamera fills the host's camera list from the backend, and
 * StartCamera takes the selected entry and starts it with the format saved in the CFG file. From
 * then on each new frame triggers a repaint that pulls the backend's newest frame. Three flags
 * carry the state: tomado_ (started, cleared only by StopCamera), corriendo_ (a device delivering,
 * cleared when the device is lost) and pausado_ (picture frozen). ConfigCamera runs the host's
 * format dialog and settings page, then writes the format back to the CFG file. StartCamera
 * consumes the list LoadCamera fills, so LoadCamera must come first.
 */
#include "dspreview.h"

#include "archivos.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QPainter>

namespace {

// Reads a small regular file; nothing for anything else.
std::optional<QByteArray> leerPequeno(const QString& ruta)
{
    // A file whose size cannot be read, or that is larger than 4096 bytes, gives nothing, so the
    // decoder never sees more than 4096 bytes.
    const auto tamano = Archivos::Tamano(ruta);
    if (!tamano || *tamano > 4096)
        return std::nullopt;
    return Archivos::LeerInicio(ruta, 4096);
}

void borrar(const QString& ruta)
{
    // The owner's write bit is set first so that a file marked read-only does not hold up the
    // removal.
    QFile::setPermissions(ruta, QFile::permissions(ruta) | QFileDevice::WriteOwner);
    QFile::remove(ruta);
}

} // namespace

// The background starts as the palette's button colour, and the border frame is shown because
// borde_ starts at 1.
DSPreview::DSPreview(BackendCamara* backend, Anfitrion anfitrion, QWidget* parent)
    : QWidget(parent), backend_(backend), a_(std::move(anfitrion)), fondo_(palette().color(QPalette::Button))
{
    setObjectName(QStringLiteral("dspPreview"));
    shpBorder = new QFrame(this);
    shpBorder->setObjectName(QStringLiteral("shpBorder"));
    shpBorder->setFrameShape(QFrame::Box);
    shpBorder->setAttribute(Qt::WA_TransparentForMouseEvents);
    mostrarBorde();
    if (backend_) {
        // A frame only asks for a repaint while running and not paused; paintEvent then fetches
        // the frame itself, so a paused view keeps its last picture.
        connect(backend_, &BackendCamara::cuadroNuevo, this, [this] {
            if (corriendo_ && !pausado_)
                update();
        });
        connect(backend_, &BackendCamara::dispositivoPerdido, this, &DSPreview::dispositivoPerdido);
    }
}

DSPreview::~DSPreview()
{
    StopCamera();
}

QString DSPreview::RutaCFG() const
{
    return a_.carpetaPrograma + QStringLiteral("/Recursos/Quiveral.CFG");
}

QString DSPreview::RutaRLD() const
{
    return a_.carpetaPrograma + QStringLiteral("/Recursos/Quiveral.RLD");
}

void DSPreview::LoadCamera()
{
    a_.CboDriver->clear();
    // Index i of the combo box matches lista_[i] because both are filled in the same order;
    // StartCamera relies on this.
    lista_ = backend_ ? backend_->Dispositivos() : QList<DispositivoCamara>();
    // The restart marker only keeps its single-instance meaning: a stale one goes.
    if (QFileInfo(RutaRLD()).isFile())
        borrar(RutaRLD());
    for (const DispositivoCamara& d : lista_)
        a_.CboDriver->addItem(d.descripcion);
}

// Gives the format to start with. A file that cannot be read or decoded, or that names a format
// the device no longer lists, is deleted so it is not tried again. A file for another device id
// stays on disk and yields nothing.
std::optional<FormatoCamara> DSPreview::formatoGuardado(const DispositivoCamara& d)
{
    const QString ruta = RutaCFG();
    if (!QFileInfo::exists(ruta))
        return std::nullopt;
    const auto texto = leerPequeno(ruta);
    const auto cfg = texto ? ArchivoCFG::Decodificar(*texto) : std::nullopt;
    if (!cfg) {
        borrar(ruta);
        return std::nullopt;
    }
    if (cfg->id != d.id)
        return std::nullopt; // another device's file: kept, not applied
    if (!d.formatos.contains(cfg->formato)) {
        borrar(ruta);
        return std::nullopt;
    }
    return cfg->formato;
}

bool DSPreview::StartCamera(const QString&)
{
    if (tomado_)
        return false;
    tomado_ = true;
    // The list is taken before any check and tomado_ is already set, so a failed start still needs
    // StopCamera and a new LoadCamera before another try.
    const QList<DispositivoCamara> lista = std::exchange(lista_, {});
    const int i = a_.CboDriver->currentIndex();
    if (!backend_ || i < 0 || i >= lista.size())
        return false;
    dispositivo_ = lista[i];
    if (!backend_->Iniciar(dispositivo_.id, formatoGuardado(dispositivo_)))
        return false;
    corriendo_ = true;
    pausado_ = false;
    // Sized after the start because FormatoActual reports the started format; for example, 640x480
    // makes Picture4 644x484.
    ajustarPicture4();
    shpBorder->hide();
    update();
    return true;
}

void DSPreview::ajustarPicture4()
{
    const FormatoCamara f = backend_->FormatoActual();
    if (a_.Picture4 && f.ancho > 0 && f.alto > 0)
        a_.Picture4->resize(f.ancho + 4, f.alto + 4);
}

QImage DSPreview::Snap()
{
    if (!tomado_)
        return {};
    // After the device is lost, tomado_ is still set but corriendo_ is not, so the frame is null
    // and the host is asked to reconnect.
    const QImage cuadro = corriendo_ ? backend_->UltimoCuadro() : QImage();
    if (cuadro.isNull()) {
        if (a_.reconectar)
            a_.reconectar();
        return {};
    }
    return cuadro;
}

void DSPreview::ConfigCamera()
{
    if (!tomado_ || !corriendo_)
        return;
    // The id is copied because the dialogs let events run, which may replace or clear
    // dispositivo_.
    const QByteArray id = dispositivo_.id;
    std::optional<FormatoCamara> elegido;
    if (a_.elegirFormato && !dispositivo_.formatos.isEmpty()) {
        const FormatoCamara actual = backend_->FormatoActual();
        QStringList textos;
        // The dialog preselects entry 0 when the running format is not in the device's list.
        int i = 0;
        for (int k = 0; k < dispositivo_.formatos.size(); ++k) {
            textos.append(dispositivo_.formatos[k].Texto());
            if (dispositivo_.formatos[k] == actual)
                i = k;
        }
        const std::optional<int> r = a_.elegirFormato(textos, i);
        // An answer outside the list is treated like Cancel.
        if (r && *r >= 0 && *r < dispositivo_.formatos.size())
            elegido = dispositivo_.formatos[*r];
    }
    // Each dialog lets events run: the device may be gone, or another one
    // started, when it closes.
    const auto sigue = [&] {
        return tomado_ && corriendo_ && dispositivo_.id == id;
    };
    if (elegido && sigue())
        reiniciar(elegido);
    if (a_.paginaControles && sigue())
        a_.paginaControles(id);
    // The format is saved in every case: after Cancel the one running.
    if (!elegido && sigue()) {
        const FormatoCamara actual = backend_->FormatoActual();
        if (dispositivo_.formatos.contains(actual))
            elegido = actual;
    }
    if (!elegido)
        return; // the device went, or runs a format it does not list
    // Reemplazar returning true means the file was written, and nothing more is needed.
    if (Archivos::Reemplazar(RutaCFG(), ArchivoCFG{id, *elegido}.Codificar()))
        return;
    if (a_.formatoNoGuardado)
        a_.formatoNoGuardado();
    // Not saved: back to what the file holds, as the next start would be.
    if (sigue())
        reiniciar(formatoGuardado(dispositivo_));
}

void DSPreview::reiniciar(const std::optional<FormatoCamara>& formato)
{
    if (backend_->Iniciar(dispositivo_.id, formato))
        ajustarPicture4();
    else
        dispositivoPerdido();
}

void DSPreview::StopCamera()
{
    if (!tomado_)
        return;
    if (backend_ && corriendo_)
        backend_->Detener();
    // visto_ is cleared so that the next start never paints a frame from the previous device.
    tomado_ = corriendo_ = pausado_ = false;
    visto_ = QImage();
    mostrarBorde();
    update();
}

bool DSPreview::PauseCamera()
{
    if (!tomado_ || !corriendo_)
        return false;
    pausado_ = true;
    return true;
}

bool DSPreview::ResumeCamera()
{
    if (!tomado_ || !corriendo_)
        return false;
    pausado_ = false;
    update();
    return true;
}

int DSPreview::State() const
{
    if (!tomado_ || !corriendo_)
        return 0;
    return pausado_ ? 1 : 2;
}

bool DSPreview::setBorderStyle(int RHS)
{
    // Only 0 and 1 are accepted; the frame is shown for 1 even while running, and paintEvent also
    // draws its own border then.
    if (RHS < 0 || RHS > 1)
        return false;
    borde_ = RHS;
    shpBorder->setVisible(borde_ == 1);
    return true;
}

void DSPreview::setBackColor(const QColor& RHS)
{
    fondo_ = RHS;
    update();
}

void DSPreview::mostrarBorde()
{
    shpBorder->setVisible(borde_ == 1);
}

void DSPreview::dispositivoPerdido()
{
    // Acts only while running, so a repeated loss signal, or one arriving after StopCamera,
    // changes nothing.
    if (!corriendo_)
        return;
    // The graph stays held: the next snapshot finds no frame and reconnects.
    corriendo_ = pausado_ = false;
    if (backend_)
        backend_->Detener();
    visto_ = QImage();
    mostrarBorde();
    update();
}

void DSPreview::resizeEvent(QResizeEvent*)
{
    // The border frame always covers the whole widget.
    shpBorder->setGeometry(0, 0, width(), height());
}

void DSPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // While paused, or when the backend has no frame yet, visto_ keeps the previous picture.
    if (corriendo_ && !pausado_) {
        const QImage cuadro = backend_->UltimoCuadro();
        if (!cuadro.isNull())
            visto_ = cuadro;
    }
    if (corriendo_ && !visto_.isNull()) {
        p.drawImage(rect(), visto_);
        // The border is painted over the image because StartCamera hides the border frame.
        if (borde_ == 1) {
            p.setPen(palette().color(QPalette::WindowText));
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    } else {
        p.fillRect(rect(), fondo_);
    }
}
