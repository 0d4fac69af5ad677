// The help line, the web links and the idle reset of the window's background
// and labels.
#include "barra.h"
#include "dialogos.h"
#include "eventos.h"
#include "form1.h"
#include "textos.h"

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>

namespace {

// The background button's picture: a small landscape.
QPixmap dibujoFondo(int lado)
{
    // Draws on a square pixmap of side lado: a sky fill, a sun, hills and a border. Positions
    // scale with lado; at 34 the sun's centre is (24.48, 10.2) with radius 4.08.
    QPixmap p(lado, lado);
    p.fill(QColor(120, 170, 220));
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(250, 220, 80));
    g.drawEllipse(QPointF(lado * 0.72, lado * 0.3), lado * 0.12, lado * 0.12);
    g.setBrush(QColor(60, 130, 70));
    g.drawPolygon(
        QPolygonF({QPointF(0, lado), QPointF(lado * 0.35, lado * 0.45), QPointF(lado * 0.6, lado * 0.75),
                   QPointF(lado * 0.8, lado * 0.55), QPointF(lado, lado * 0.8), QPointF(lado, lado)}));
    g.setPen(QColor(40, 40, 40));
    g.setBrush(Qt::NoBrush);
    // The 0.5 offset and the side of lado - 1 put the one-pixel pen on the outermost pixels, so
    // the border is neither cut off nor blurred.
    g.drawRect(QRectF(0.5, 0.5, lado - 1, lado - 1));
    return p;
}

// Builds a label that looks like a web link: pointing-hand cursor, centred, underlined. The caller
// attaches its click handler and its geometry.
QLabel* enlace(const QString& nombre, const QString& texto, QWidget* padre)
{
    auto* l = new QLabel(texto, padre);
    l->setObjectName(nombre);
    l->setCursor(Qt::PointingHandCursor);
    l->setAlignment(Qt::AlignCenter);
    QFont f = l->font();
    f.setUnderline(true);
    l->setFont(f);
    return l;
}

} // namespace

// Builds the token frame, the category labels, the background button and the web links, then
// routes pointer movement over them to the idle reset. It must run after the fields, connection
// labels and help line exist, since it wires handlers onto them.
void Form1::crearAyuda()
{
    QWidget* central = centralWidget();

    auto* marco = new QFrame(central);
    marco->setObjectName(QStringLiteral("FraFicha"));
    marco->setFrameShape(QFrame::StyledPanel);
    FraFicha = marco;
    for (int i = 0; i < 3; ++i) {
        // Only the first of the three category labels gets a fixed caption here.
        LblCategoria[i] = new QLabel(central);
        LblCategoria[i]->setObjectName(QStringLiteral("LblCategoria%1").arg(i));
    }
    LblCategoria[0]->setText(QStringLiteral("CATEGORÍA"));

    ImgCambiarFondo = new QLabel(central);
    ImgCambiarFondo->setObjectName(QStringLiteral("ImgCambiarFondo"));
    // The 34-pixel picture matches the 34 x 34 place the layout gives this button.
    ImgCambiarFondo->setPixmap(dibujoFondo(34));
    ImgCambiarFondo->setCursor(Qt::PointingHandCursor);
    alHacerClic(ImgCambiarFondo, [this] { ImgCambiarFondo_Click(); });
    alPasar(ImgCambiarFondo, [this] { ImgCambiarFondo_MouseMove(); });

    LblAyudaCam = enlace(QStringLiteral("LblAyudaCam"), QStringLiteral("Video Ayuda"), central);
    LblDonacion = enlace(QStringLiteral("LblDonacion"), QStringLiteral("Donación"), central);
    alHacerClic(LblAyudaCam, [this] { LblAyudaCam_Click(); });
    alHacerClic(LblDonacion, [this] { LblDonacion_Click(); });
    LblAyuda->setCursor(Qt::PointingHandCursor);
    alHacerClic(LblAyuda, [this] { LblAyuda_Click(); });
    alPasar(LblAyuda, [this] { LblAyuda_MouseMove(); });

    // The idle reset: over the bare window (its background picture lets the
    // pointer through) and over the token's frame and labels.
    central->setMouseTracking(true);
    // Returning false lets every event go on to the window. Only a movement where childAt finds no
    // child counts as being over the bare window.
    new FiltroEventos(central, [this, central](QEvent* e) {
        if (e->type() == QEvent::MouseMove &&
            !central->childAt(static_cast<QMouseEvent*>(e)->position().toPoint()))
            Form_MouseMove();
        return false;
    });
    alPasar(FraFicha, [this] { FraFicha_MouseMove(); });
    alPasar(LblFechaEnt, [this] { LblFechaEnt_MouseMove(); });
    alPasar(LblFechaSal, [this] { LblFechaSal_MouseMove(); });
    // The index is passed through, but every one of these handlers ends in the same reset.
    for (int i = 0; i < 6; ++i)
        alPasar(LblCampo[i], [this, i] { LblCampo_MouseMove(i); });
    for (int i = 0; i < 3; ++i) {
        alPasar(LblCategoria[i], [this, i] { LblCategoria_MouseMove(i); });
        alPasar(LblConexion[i], [this, i] { LblConexion_MouseMove(i); });
    }
}

// ---- Help line and web links -----------------------------------------------------------

void Form1::LblAyuda_MouseMove()
{
    // The credit text stays until something else rewrites the help line, such as LimpiarSeleccion
    // restoring the standard line.
    LblAyuda->setText(Textos::TextoCreditoAutor);
}

void Form1::LblAyuda_Click()
{
    AbrirEnlaceWeb(Textos::PaginaProducto);
}

void Form1::LblAyudaCam_Click()
{
    AbrirEnlaceWeb(Textos::PaginaVideoAyuda);
}

void Form1::LblDonacion_Click()
{
    AbrirEnlaceWeb(Textos::PaginaDonaciones);
}

// Returns false, without opening anything or showing a box, when the strictly parsed address is
// not accepted by Barra::EsEnlaceWeb. True means only that the open was requested.
bool Form1::AbrirEnlaceWeb(const QString& direccion)
{
    const QUrl url(direccion, QUrl::StrictMode);
    if (!Barra::EsEnlaceWeb(url))
        return false;
    AbrirEnEscritorio(url, QStringLiteral("Quiveral - Imposible Abrir Página"),
                      QStringLiteral("No fue posible abrir el navegador. La dirección de la página es: %1")
                          .arg(url.toString()));
    return true;
}

// The callback given to s_.abrirUrl runs alFallar first and then shows the failure box. The
// QPointer goes null if the window is destroyed meanwhile, and then nothing runs.
void Form1::AbrirEnEscritorio(const QUrl& url, const QString& titulo, const QString& siFalla,
                              std::function<void()> alFallar)
{
    // The answer may come after the window has gone.
    s_.abrirUrl(url, [ventana = QPointer<Form1>(this), titulo, siFalla, alFallar = std::move(alFallar)] {
        if (!ventana)
            return;
        if (alFallar)
            alFallar();
        ventana->s_.dialogos->mostrar(
            {titulo, siFalla, Icono::Exclamacion, Botones::Aceptar, Respuesta::Aceptar});
    });
}

void Form1::AbrirArchivoEnEscritorio(const QString& ruta)
{
    // Native separators are used only in the message; the URL itself is built from the path as
    // given.
    AbrirEnEscritorio(QUrl::fromLocalFile(ruta), QStringLiteral("Quiveral - Imposible Abrir"),
                      QStringLiteral("Ningún programa del escritorio pudo abrir '%1'.")
                          .arg(QDir::toNativeSeparators(ruta)));
}

// ---- Idle reset ------------------------------------------------------------------------

void Form1::reposoDelRaton()
{
    // Refreshes the monitor minutes, then runs BloquearCampos(false, false). That clears and
    // re-shows the entry fields only when Picture1, PctBoton[5] and PctBoton[6] are all hidden,
    // and it always clears the selection.
    ActualizarMinutosMonitor();
    BloquearCampos(false, false);
}

void Form1::Form_MouseMove()
{
    reposoDelRaton();
}

void Form1::FraFicha_MouseMove()
{
    reposoDelRaton();
}

void Form1::LblFechaEnt_MouseMove()
{
    reposoDelRaton();
}

void Form1::LblFechaSal_MouseMove()
{
    reposoDelRaton();
}

// The index is ignored, so each field, category and connection label triggers the same reset.
void Form1::LblCampo_MouseMove(int)
{
    reposoDelRaton();
}

void Form1::LblCategoria_MouseMove(int)
{
    reposoDelRaton();
}

void Form1::LblConexion_MouseMove(int)
{
    reposoDelRaton();
}
