// The camera: live preview, camera choice and connection, detail photos and
// the photo pager.
#include "archivoregistros.h"
#include "archivos.h"
#include "ayudantes.h"
#include "camaraqt.h"
#include "controlescamara.h"
#include "dspreview.h"
#include "fichas.h"
#include "form1.h"
#include "fotojpeg.h"
#include "numeros.h"
#include "paginacontroles.h"
#include "paginador.h"
#include "registros.h"
#include "reloj.h"
#include "sello.h"
#include "usuarios.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QtEndian>

namespace {

// Tests the widget's own hidden flag rather than isVisible, so a widget inside a hidden parent
// still counts as visible; a null pointer counts as not visible.
bool visible(const QWidget* w)
{
    return w && !w->isHidden();
}

// Runs `clic` on a left click and `pasar` on pointer movement over `w`.
class RatonCamara final : public QObject {
public:
    // The filter is parented to the widget, so it is deleted with it. Mouse tracking is needed so
    // that MouseMove arrives without a button held.
    RatonCamara(QWidget* w, std::function<void()> clic, std::function<void()> pasar)
        : QObject(w), clic_(std::move(clic)), pasar_(std::move(pasar))
    {
        w->setMouseTracking(true);
        w->setCursor(Qt::PointingHandCursor);
        w->installEventFilter(this);
    }

protected:
    // Only a left press runs clic_; other buttons are ignored. Either callback may be empty, as
    // the arrows pass nullptr for pasar_.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton && clic_)
            clic_();
        else if (e->type() == QEvent::MouseMove && pasar_)
            pasar_();
        // Returns false so the widget still gets every event after the callbacks run.
        return false;
    }

private:
    std::function<void()> clic_;
    std::function<void()> pasar_;
};

// An arrow of the pager, drawn: pointing left (0) or right (1).
QPixmap flecha(int indice, int lado)
{
    // Draws a square pixmap with a margin of 20% of the side. For lado 32, m is 6.4 and c is 16,
    // so the left arrow has its tip at (6.4,16) and its base at x 25.6, from y 6.4 to 25.6. Any
    // index other than 0 draws the right arrow.
    QPixmap p(lado, lado);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(Qt::black, 1));
    g.setBrush(QColor(255, 255, 255, 220));
    const double m = lado * 0.2, c = lado / 2.0;
    QPolygonF t;
    if (indice == 0)
        t << QPointF(m, c) << QPointF(lado - m, m) << QPointF(lado - m, lado - m);
    else
        t << QPointF(lado - m, c) << QPointF(m, m) << QPointF(m, lado - m);
    g.drawPolygon(t);
    return p;
}

// The capture-format dialog of the program.
std::optional<int> elegirFormato(QWidget* padre, const QStringList& formatos, int actual)
{
    // The dialog lives on the stack and owns the list, buttons and layout, so they all go when it
    // returns. A double-click accepts just like OK.
    QDialog d(padre);
    d.setWindowTitle(QStringLiteral("Quiveral - Formato de Captura"));
    auto* lista = new QListWidget(&d);
    lista->addItems(formatos);
    lista->setCurrentRow(actual);
    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    QObject::connect(botones, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(botones, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    QObject::connect(lista, &QListWidget::itemDoubleClicked, &d, &QDialog::accept);
    auto* capa = new QVBoxLayout(&d);
    capa->addWidget(lista);
    capa->addWidget(botones);
    // Cancel, closing the window or having no current row (an empty list, or an actual index
    // outside it) all give nullopt.
    if (d.exec() != QDialog::Accepted || lista->currentRow() < 0)
        return std::nullopt;
    return lista->currentRow();
}

// The device's settings page over its V4L2 controls; skipped when the
// device node does not open or reports no control.
void paginaControles(QWidget* padre, const QByteArray& id)
{
    // The page is shown only when Abrir yields a value.
    if (const auto controles = ControlesV4L2::Abrir(QString::fromUtf8(id)))
        PaginaControles::Mostrar(padre, *controles);
}

// The whole picture of the shared folder `base` stretched over a box of
// `caja`; null when unreadable.
QPixmap fotoEnCaja(const QString& ruta, QSize caja, const QString& base)
{
    // A null image becomes a null pixmap, so callers can test isNull on the result.
    const QImage foto = FotoEnCaja(ruta, caja, base);
    return foto.isNull() ? QPixmap() : QPixmap::fromImage(foto);
}

} // namespace

BackendCamara* Form1::camara() const
{
    // An injected camera in s_ always wins. Otherwise the window's own CamaraQt is used, which is
    // null until crearControlesCamara has run.
    return s_.camara ? s_.camara : camaraPropia_;
}

void Form1::crearControlesCamara()
{
    // The own camera is created only when none was injected. It is parented to the window so it
    // lives exactly as long as the window.
    if (!s_.camara)
        camaraPropia_ = new CamaraQt;
    if (camaraPropia_)
        camaraPropia_->setParent(this);

    // The combo and Picture4 are created as siblings of Picture1, in the same parent.
    QWidget* central = Picture1->parentWidget();
    CboDriver = new QComboBox(central);
    CboDriver->setObjectName(QStringLiteral("CboDriver"));
    CboDriver->hide();
    Picture4 = new QLabel(central);
    Picture4->setObjectName(QStringLiteral("Picture4"));
    // The size stays in pixels here and is changed only once a camera starts.
    Picture4->setGeometry(0, 0, 53, 9); // 795 x 135 twips until a camera starts
    Picture4->hide();

    DSPreview::Anfitrion a;
    a.CboDriver = CboDriver;
    a.Picture4 = Picture4;
    a.carpetaPrograma = s_.carpetaPrograma;
    // Reconnecting reuses WebCamConectar(0): stop, reload the saved index, and start the current
    // camera again.
    a.reconectar = [this] {
        WebCamConectar(0);
    };
    // Hooks supplied in s_ replace the window's own format dialog and settings page.
    a.elegirFormato =
        s_.elegirFormatoCamara ? s_.elegirFormatoCamara : [this](const QStringList& f, int actual) {
            return elegirFormato(this, f, actual);
        };
    a.paginaControles = s_.paginaControlesCamara ? s_.paginaControlesCamara : [this](const QByteArray& id) {
        paginaControles(this, id);
    };
    a.formatoNoGuardado = [this] {
        avisarArchivoNoGuardado(QStringLiteral("Recursos/Quiveral.CFG"));
    };
    // The preview is a child of Picture1 and starts out covering its whole rect.
    dspPreview = new DSPreview(camara(), std::move(a), Picture1);
    dspPreview->setGeometry(Picture1->rect());
    // The preview keeps covering its frame wherever the window puts it.
    struct Cubrir final : QObject {
        DSPreview* v;
        explicit Cubrir(QWidget* marco, DSPreview* v) : QObject(marco), v(v)
        {
            marco->installEventFilter(this);
        }
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Resize)
                v->setGeometry(static_cast<QWidget*>(o)->rect());
            return false;
        }
    };
    // Cubrir is parented to Picture1, so it is deleted with it. It returns false so Picture1 still
    // handles its own resize.
    new Cubrir(Picture1, dspPreview);

    // The pager's arrows at the edges of the photo overlay.
    const char* ayudas[2] = {" Imagen Anterior ", " Imagen Siguiente "};
    for (int i = 0; i < 2; ++i) {
        // The arrows are children of the large photo. Their index goes to ImgFotoDetalle_Click,
        // where 0 is the previous image and 1 the next, as the tooltips say.
        ImgFotoDetalle[i] = new QLabel(PctUsuario[0]);
        ImgFotoDetalle[i]->setObjectName(QStringLiteral("ImgFotoDetalle%1").arg(i));
        ImgFotoDetalle[i]->setToolTip(QString::fromLatin1(ayudas[i]));
        ImgFotoDetalle[i]->setPixmap(flecha(i, 32));
        new RatonCamara(
            ImgFotoDetalle[i], [this, i] { ImgFotoDetalle_Click(i); }, nullptr);
    }
    struct Bordes final : QObject {
        QLabel** f;
        explicit Bordes(QWidget* marco, QLabel** f) : QObject(marco), f(f)
        {
            marco->installEventFilter(this);
            // The arrows are placed once at once, since the frame may already have its final size
            // before any resize arrives. For a 200x150 frame, y is 59, the left arrow sits at x 0
            // and the right one at x 168.
            colocar(marco);
        }
        void colocar(QWidget* m)
        {
            const int y = (m->height() - 32) / 2;
            f[0]->setGeometry(0, y, 32, 32);
            f[1]->setGeometry(m->width() - 32, y, 32, 32);
        }
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Resize)
                colocar(static_cast<QWidget*>(o));
            return false;
        }
    };
    new Bordes(PctUsuario[0], ImgFotoDetalle);

    // A left click on the detail box takes a photo, and moving over it shows the help text.
    new RatonCamara(
        PctFotoDetalle[0], [this] { PctFotoDetalle_Click(0); }, [this] { PctFotoDetalle_MouseMove(0); });
}

// ---- Camera choice and connection -----------------------------------------------

void Form1::CargarArchivoWCM()
{
    dspPreview->LoadCamera();
    const QString ruta = Ruta(QStringLiteral("Recursos/Quiveral.WCM"));
    int indice = 0;
    if (Existe(ruta)) {
        // The record is read as a little-endian 32-bit value and kept to its low 16 bits; for
        // example, 65537 gives 1. A missing file, a failed read or a short record leaves the index
        // at 0.
        if (const auto r = ArchivoRegistros::leer(ruta, 4, 1); r && r->size() == 4)
            indice = static_cast<qint16>(qFromLittleEndian<qint32>(r->constData()));
    }
    // By position, never by name: two cameras of one name are both reachable.
    // An index outside the list (a camera removed, or -1) gives the first.
    if (indice < 0 || indice >= CboDriver->count())
        indice = 0;
    // An empty combo gets -1 rather than 0.
    CboDriver->setCurrentIndex(CboDriver->count() > 0 ? indice : -1);
    if (CboDriver->currentIndex() < 0)
        Form_KeyDown(87, 6); // no camera: Ctrl+Alt+W switches it off
}

void Form1::WebCamConectar(int Shift)
{
    // Shift 2 moves to the next camera and wraps around: with three cameras, index 2 goes to 0.
    // The choice is saved and read back, so it survives a restart. On an empty combo the index
    // stays -1.
    if (Shift == 2) {
        const int i = CboDriver->currentIndex();
        CboDriver->setCurrentIndex(i + 1 > CboDriver->count() - 1 ? 0 : i + 1);
        WebCamDesconectar();
        GuardarArchivoWCM();
        CargarArchivoWCM();
    }
    // The preview is always given the camera by the combo's text, not its index.
    dspPreview->StartCamera(CboDriver->currentText());
    WebCamDesconectar();
    CargarArchivoWCM();
    dspPreview->StartCamera(CboDriver->currentText());
}

void Form1::WebCamDesconectar()
{
    Picture4->clear();
    dspPreview->StopCamera();
}

void Form1::GuardarArchivoWCM()
{
    const QString ruta = Ruta(QStringLiteral("Recursos/Quiveral.WCM"));
    ArchivoRegistros::atributosNormales(ruta);
    QByteArray r(4, '\0');
    // The index is stored as a little-endian 32-bit value, the layout CargarArchivoWCM reads. A -1
    // is stored as it is and is read back as the first camera.
    qToLittleEndian<qint32>(CboDriver->currentIndex(), r.data());
    ArchivoRegistros::escribir(ruta, 4, 1, r);
}

void Form1::ConfigCamera()
{
    dspPreview->ConfigCamera();
}

// ---- Detail photos ------------------------------------------------------------------------

void Form1::PctFotoDetalle_Click(int Index)
{
    // Only for an entry being prepared whose first field was taken.
    if (!TxtCampo[1]->isReadOnly() || !visible(PctBoton[5]))
        return;
    // ContadorRafaga is set to 1 so CapturarFotoDTL does not return early. It is reset to 0 only
    // after the one-second wait.
    ContadorRafaga = 1;
    CapturarFotoDTL();
    Esperar(1);
    ContadorRafaga = 0;
}

void Form1::PctFotoDetalle_MouseMove(int Index)
{
    // Only detail box 0 has a help line.
    if (Index == 0)
        LblAyuda->setText(QStringLiteral("<CTRL+A> Tomar Fotos Adicionales"));
}

void Form1::CapturarFotoDTL()
{
    // Photos are taken only while a burst counter is set.
    if (ContadorRafaga == 0)
        return;
    // The token is the leading number of the first field with its blanks removed, and the key is
    // the second field as typed. Together they pick the folder and the file names.
    const int ficha = static_cast<int>(NumeroInicial(SinBlancos(TxtCampo[0]->text())));
    const QString clave = TxtCampo[1]->text();
    const auto carpeta = Fichas::CarpetaDetalle(RutaCompartida, clave, ficha);
    // The folder is created only when CarpetaDetalle yields a path.
    if (carpeta)
        Archivos::CrearCarpeta(*carpeta, RutaCompartida);

    // The snapshot, at the photo box's size. A failed snapshot or no camera
    // chosen stores nothing: never the box's older picture.
    QImage foto;
    if (!CboDriver->currentText().isEmpty()) {
        FotoCamara = dspPreview->Snap();
        if (!FotoCamara.isNull())
            foto = FotoCamara.scaled(Picture2->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_RGB32);
    }
    if (foto.isNull())
        return;

    // The count goes up before saving, so the first photo is number 1. PosicionFoto follows the
    // newest photo, so the pager starts from it.
    NumFotosDetalle = static_cast<qint16>(NumFotosDetalle + 1);
    PosicionFoto = NumFotosDetalle;
    const int k = NumFotosDetalle;

    // The stamp is added only while indicator 2 shows. It carries PE, the gate code, the time as
    // hh:mm and the date as dd/MM/yyyy.
    if (visible(ImgIndicador[2])) {
        const QDateTime ahora = s_.reloj->ahora();
        SellarFoto(foto, 50, 5,
                   QStringLiteral("PE") + CodigoPorteria + u' ' + ahora.toString(QStringLiteral("hh:mm")) +
                       u' ' + ahora.toString(QStringLiteral("dd/MM/yyyy")));
    }
    // Picture2 shows the new photo even when no file path is available.
    Picture2->setPixmap(QPixmap::fromImage(foto));

    const auto ruta = Fichas::FotoDetalle(RutaCompartida, clave, ficha, k);
    if (ruta) {
        // A photo of this number left from earlier goes first.
        Archivos::Quitar(*ruta, RutaCompartida);
        GuardarFotoJpeg(foto, *ruta, RutaCompartida);
    }
    // The sound plays whether or not a file was written.
    MidiWav(*s_.sonido, Ruta(QStringLiteral("Sonidos/Quiveral-2.wav")));
    // The user boxes are updated only when the file exists after saving.
    if (ruta && Existe(*ruta)) {
        ImgIndicador[3]->show();
        ImgUsuario->setPixmap(fotoEnCaja(*ruta, ImgUsuario->size(), RutaCompartida));
        PctUsuario[0]->setPixmap(fotoEnCaja(*ruta, PctUsuario[0]->size(), RutaCompartida));
        PctUsuario[1]->show();
    }
}

// ---- Photo pager ------------------------------------------------------------------------------

void Form1::ImgFotoDetalle_Click(int Index)
{
    // While an entry is being prepared, the key and token come from the editable fields. Otherwise
    // they come from the labels of the entry on show.
    const bool entrada = visible(PctBoton[5]);
    QString clave;
    int ficha = 0;
    if (entrada) {
        clave = TxtCampo[1]->text();
        ficha = static_cast<int>(NumeroInicial(SinBlancos(TxtCampo[0]->text())));
    } else {
        clave = LblCampo[1]->text();
        ficha = static_cast<int>(NumeroInicial(SinBlancos(LblCampo[0]->text())));
    }
    auto detalle = [&](int k) {
        return Fichas::FotoDetalle(RutaCompartida, clave, ficha, k);
    };
    // PasarFoto works out the new position, the photo to show and the number of beeps. The lambda
    // tells it whether detail photo k exists on disk.
    const PasoFoto paso = PasarFoto(entrada, PosicionFoto, NumFotosDetalle, Index, [&](int k) {
        const auto r = detalle(k);
        return r && Existe(*r);
    });
    for (int i = 0; i < paso.pitidos; ++i)
        Pitar();
    // The position is stored even when no picture ends up being shown.
    PosicionFoto = static_cast<qint16>(paso.posicion);

    QString ruta;
    // A photo of 0 means the user's own photo, a positive value a detail photo, and a negative
    // value nothing, which returns below.
    if (paso.foto == 0)
        ruta = Usuarios::RutaFotoUSR(RutaCompartida, UsuarioActual);
    else if (paso.foto > 0)
        ruta = detalle(paso.foto).value_or(QString());
    if (ruta.isEmpty() || !Existe(ruta))
        return;
    const QPixmap pequena = fotoEnCaja(ruta, ImgUsuario->size(), RutaCompartida);
    const QPixmap grande = fotoEnCaja(ruta, PctUsuario[0]->size(), RutaCompartida);
    // Only the large picture is checked. A null small one is still set.
    if (grande.isNull())
        return;
    ImgUsuario->setPixmap(pequena);
    PctUsuario[0]->setPixmap(grande);
    // PctUsuario[1] is shown only for the user's own photo.
    if (paso.foto == 0)
        PctUsuario[1]->show();
}
