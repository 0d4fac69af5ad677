// The button bar, the window's layout, the preview lock and the selection reset.
#include "ayudantes.h"
#include "barra.h"
#include "codigos.h"
#include "dialogos.h"
#include "eventos.h"
#include "form1.h"
#include "form2.h"
#include "numeros.h"
#include "textos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

namespace {

constexpr QRgb kRojoClaro = qRgb(0xFF, 0x80, 0x80); // &H8080FF
constexpr QRgb kGris = qRgb(0xE0, 0xE0, 0xE0);      // &HE0E0E0
constexpr QRgb kRojo = qRgb(0xFF, 0, 0);            // &HFF

void colorear(QWidget* w, QRgb color)
{
    QPalette p = w->palette();
    for (auto rol : {QPalette::Window, QPalette::Base, QPalette::Button})
        p.setColor(rol, color);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// What each button shows: a word or a sign over its colour.
struct Dibujo {
    const char* texto;
    QRgb color;
};
const Dibujo kDibujos[Barra::kBotones] = {
    {"CAM", qRgb(90, 120, 170)},    {"\u25C0", qRgb(120, 120, 120)},    {"\u25B6", qRgb(120, 120, 120)},
    {"IMP", qRgb(90, 140, 90)},     {"BUS", qRgb(170, 120, 60)},        {"GUARDAR", qRgb(40, 140, 60)},
    {"RETIRAR", qRgb(170, 50, 50)}, {"F1", qRgb(70, 100, 160)},         {"F2", qRgb(70, 100, 160)},
    {"F3", qRgb(70, 100, 160)},     {"TIQ", qRgb(110, 90, 150)},        {"ESC", qRgb(150, 150, 150)},
    {"EXT", qRgb(60, 130, 130)},    {"MEN\u00DA", qRgb(100, 100, 100)}, {"FAC", qRgb(110, 90, 150)},
};

// The picture of button i, raised or pressed (darker, sunken, its sign moved
// down and right by one pixel).
QPixmap dibujarBoton(int i, QSize tam, bool pulsado)
{
    QPixmap p(tam);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const QColor base(kDibujos[i].color);
    const QRectF r = QRectF(p.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient degradado(r.topLeft(), r.bottomLeft());
    degradado.setColorAt(0, pulsado ? base.darker(150) : base.lighter(140));
    degradado.setColorAt(1, pulsado ? base.darker(110) : base.darker(120));
    g.setBrush(degradado);
    g.setPen(QPen(pulsado ? QColor(30, 30, 30) : QColor(230, 230, 230), 1));
    g.drawRoundedRect(r, 4, 4);
    QFont letra = g.font();
    letra.setBold(true);
    // The word fits the button with two pixels to spare on each side.
    const QString texto = QString::fromUtf8(kDibujos[i].texto);
    for (int px = tam.width() > 40 ? 11 : 10; px > 6; --px) {
        letra.setPixelSize(px);
        if (QFontMetrics(letra).horizontalAdvance(texto) <= tam.width() - 4)
            break;
    }
    g.setFont(letra);
    g.setPen(Qt::white);
    g.drawText(p.rect().translated(pulsado ? 1 : 0, pulsado ? 1 : 0), Qt::AlignCenter, texto);
    return p;
}

// ---- The indicators' and the camera's pictures ------------------------------------

// A camera in `r`: body, viewfinder and lens, drawn with the painter's pen.
void dibujarCamara(QPainter& g, const QRectF& r)
{
    const QRectF cuerpo(r.left(), r.top() + r.height() * 0.28, r.width(), r.height() * 0.66);
    g.setBrush(Qt::NoBrush);
    g.drawRoundedRect(cuerpo, r.width() * 0.1, r.width() * 0.1);
    g.drawLine(QPointF(r.left() + r.width() * 0.3, cuerpo.top()),
               QPointF(r.left() + r.width() * 0.38, r.top() + r.height() * 0.1));
    g.drawLine(QPointF(r.left() + r.width() * 0.38, r.top() + r.height() * 0.1),
               QPointF(r.left() + r.width() * 0.62, r.top() + r.height() * 0.1));
    g.drawLine(QPointF(r.left() + r.width() * 0.62, r.top() + r.height() * 0.1),
               QPointF(r.left() + r.width() * 0.7, cuerpo.top()));
    const qreal radio = qMin(cuerpo.width(), cuerpo.height()) * 0.3;
    g.drawEllipse(cuerpo.center(), radio, radio);
}

// A small rounded picture of `lado` pixels in `color`, its sign drawn in white
// by `signo` inside the inner square.
template <typename Signo> QPixmap dibujarPlaca(int lado, QColor color, Signo signo)
{
    QPixmap p(lado, lado);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(p.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient degradado(r.topLeft(), r.bottomLeft());
    degradado.setColorAt(0, color.lighter(140));
    degradado.setColorAt(1, color.darker(120));
    g.setBrush(degradado);
    g.setPen(QPen(QColor(40, 40, 40), 1));
    g.drawRoundedRect(r, 4, 4);
    g.setPen(QPen(Qt::white, lado > 30 ? 2.2 : 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const qreal m = lado * 0.2;
    signo(g, r.adjusted(m, m, -m, -m));
    return p;
}

// A "+" at the lower right of `r`.
void dibujarMas(QPainter& g, const QRectF& r)
{
    const QPointF c(r.right() - r.width() * 0.1, r.bottom() - r.height() * 0.1);
    const qreal b = r.width() * 0.22;
    g.drawLine(c - QPointF(b, 0), c + QPointF(b, 0));
    g.drawLine(c - QPointF(0, b), c + QPointF(0, b));
}

// Indicators (1) to (5): the work shift (a clock), face-memory mode (a face),
// detail photos (a camera with "+"), the camera off (a camera struck
// through) and the invoice (a written sheet).
QPixmap dibujarIndicador(int i, int lado)
{
    switch (i) {
    case 1:
        return dibujarPlaca(lado, QColor(40, 130, 70), [](QPainter& g, const QRectF& r) {
            g.drawEllipse(r);
            g.drawLine(r.center(), r.center() - QPointF(0, r.height() * 0.36));
            g.drawLine(r.center(), r.center() + QPointF(r.width() * 0.28, 0));
        });
    case 2:
        return dibujarPlaca(lado, QColor(50, 90, 170), [](QPainter& g, const QRectF& r) {
            g.drawEllipse(r);
            const qreal w = r.width();
            g.drawPoint(QPointF(r.left() + w * 0.33, r.top() + w * 0.38));
            g.drawPoint(QPointF(r.left() + w * 0.67, r.top() + w * 0.38));
            g.drawArc(r.adjusted(w * 0.25, w * 0.3, -w * 0.25, -w * 0.2), -20 * 16, -140 * 16);
        });
    case 3:
        return dibujarPlaca(lado, QColor(200, 120, 30), [](QPainter& g, const QRectF& r) {
            dibujarCamara(g, r.adjusted(0, 0, -r.width() * 0.15, -r.height() * 0.15));
            dibujarMas(g, r.adjusted(0, 0, r.width() * 0.12, r.height() * 0.12));
        });
    case 4:
        return dibujarPlaca(lado, QColor(170, 40, 40), [](QPainter& g, const QRectF& r) {
            dibujarCamara(g, r);
            g.drawLine(r.bottomLeft(), r.topRight());
        });
    case 5:
        return dibujarPlaca(lado, QColor(110, 90, 150), [](QPainter& g, const QRectF& r) {
            const QRectF hoja = r.adjusted(r.width() * 0.15, 0, -r.width() * 0.15, 0);
            g.drawRect(hoja);
            for (int k = 1; k <= 3; ++k) {
                const qreal y = hoja.top() + hoja.height() * k / 4.5;
                g.drawLine(QPointF(hoja.left() + 2, y), QPointF(hoja.right() - 2, y));
            }
        });
    default:
        return {};
    }
}

// The generator buttons: the token generator (a token with "+") and the
// code generator (the bars of a code).
QPixmap dibujarGenerador(bool codigoBarras, int lado)
{
    if (codigoBarras)
        return dibujarPlaca(lado, QColor(40, 110, 120), [](QPainter& g, const QRectF& r) {
            // Bars of one and two strokes' width, as a code reads.
            const qreal paso = r.width() / 11;
            const std::pair<int, int> barras[] = {{0, 1}, {2, 2}, {5, 1}, {7, 1}, {9, 2}};
            for (const auto& [x, ancho] : barras)
                g.fillRect(QRectF(r.left() + paso * x, r.top(), paso * ancho, r.height()), Qt::white);
        });
    return dibujarPlaca(lado, QColor(110, 90, 150), [](QPainter& g, const QRectF& r) {
        // A token with "+".
        g.drawEllipse(r.adjusted(0, 0, -r.width() * 0.2, -r.height() * 0.2));
        dibujarMas(g, r.adjusted(0, 0, r.width() * 0.12, r.height() * 0.12));
    });
}

// The width a line edit needs to show `n` of its widest characters whole.
int anchoParaTexto(const QLineEdit* c, int n)
{
    QStyleOptionFrame o;
    o.initFrom(c);
    o.lineWidth = c->hasFrame() ? c->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, c) : 0;
    const QMargins m = c->textMargins();
    // The line edit keeps two pixels of its own on each side of the text.
    const int texto = c->fontMetrics().horizontalAdvance(QString(n, u'W')) + 4 + m.left() + m.right();
    return c->style()->sizeFromContents(QStyle::CT_LineEdit, &o, QSize(texto, 24), c).width() + 2;
}

// What stands for the live view while the camera is off: a dark box with a
// large camera struck through in red.
QPixmap dibujarCamaraApagada(QSize tam)
{
    QPixmap p(tam);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    QLinearGradient degradado(0, 0, 0, tam.height());
    degradado.setColorAt(0, QColor(58, 64, 76));
    degradado.setColorAt(1, QColor(28, 30, 36));
    g.fillRect(p.rect(), degradado);
    const qreal lado = qMin(tam.width(), tam.height()) * 0.45;
    const QRectF r(QPointF((tam.width() - lado) / 2, (tam.height() - lado) / 2), QSizeF(lado, lado));
    g.setPen(QPen(QColor(190, 196, 206), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    dibujarCamara(g, r);
    g.setPen(QPen(QColor(220, 50, 50), 8, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(r.bottomLeft() + QPointF(-lado * 0.1, lado * 0.1),
               r.topRight() + QPointF(lado * 0.1, -lado * 0.1));
    return p;
}

// The six buttons with a pressed state.
bool conEstado(int i)
{
    return i == 4 || i == 7 || i == 8 || i == 9 || i == 10 || i == 14;
}

} // namespace

void Form1::crearBarra()
{
    QWidget* central = centralWidget();

    // The background picture lies behind every control; over it the pointer is
    // over the window itself.
    ImgFondo = new QLabel(central);
    ImgFondo->setObjectName(QStringLiteral("ImgFondo"));
    ImgFondo->setScaledContents(true);
    ImgFondo->setAttribute(Qt::WA_TransparentForMouseEvents);
    ImgFondo->lower();

    for (int i = 0; i < Barra::kBotones; ++i) {
        QLabel* b = PctBoton[i];
        b->setToolTip(QString());
        b->setCursor(Qt::PointingHandCursor);
        const QRect donde = Barra::Posicion(i);
        b->setPixmap(dibujarBoton(i, donde.size(), false));
        const QPixmap pulsado = dibujarBoton(i, donde.size(), true);
        new FiltroEventos(b, [this, i, b, pulsado](QEvent* e) {
            if (e->type() != QEvent::Paint || !conEstado(i) || EstadoBoton[i] != 1)
                return false;
            QPainter(b).drawPixmap(0, 0, pulsado);
            return true;
        });
        alHacerClic(b, [this, i] { PctBoton_Click(i); });
        new FiltroEventos(b, [this, i](QEvent* e) {
            if (e->type() == QEvent::MouseMove)
                PctBoton_MouseMove(i);
            return e->type() == QEvent::MouseMove;
        });
        b->setMouseTracking(true);
    }

    for (int b : {7, 8, 9, 4}) {
        auto* m = new QLabel(central);
        m->setObjectName(QStringLiteral("PctBuscar%1").arg(b - 7 < 0 ? 4 : b - 7));
        colorear(m, kRojoClaro);
        m->setAttribute(Qt::WA_TransparentForMouseEvents);
        m->hide();
        PctBuscar[b == 4 ? 4 : b - 7] = m;
    }
    PctSeleccion = new QWidget(central);
    PctSeleccion->setObjectName(QStringLiteral("PctSeleccion"));
    colorear(PctSeleccion, kRojo);
    PctSeleccion->setAttribute(Qt::WA_TransparentForMouseEvents);
    PctSeleccion->setGeometry(Barra::kSeleccionReposoX, Barra::kSeleccionReposoY, 36, 36);
    PctSeleccion->hide();

    CboMinutos->setEnabled(false);
    colorear(CboMinutos, kGris);

    // The indicators, the detail-photo button and the camera-off picture.
    for (int i = 1; i <= 5; ++i)
        ImgIndicador[i]->setPixmap(dibujarIndicador(i, 22));
    ImgIndicador[3]->setToolTip(QStringLiteral(" Fotos Adicionales "));
    PctFotoDetalle[0]->setPixmap(dibujarIndicador(3, 34));
    PctAppCamera->setPixmap(dibujarCamaraApagada(PctAppCamera->size()));
    CmdNumeroFicha->setIcon(dibujarGenerador(false, 20));
    CmdBarCode->setIcon(dibujarGenerador(true, 20));
    for (QPushButton* b : {CmdNumeroFicha, CmdBarCode})
        b->setIconSize(QSize(20, 20));
    QFont cuenta = LblInfo[4]->font();
    cuenta.setBold(true);
    cuenta.setPixelSize(14);
    LblInfo[4]->setFont(cuenta);
    LblInfo[4]->setAlignment(Qt::AlignCenter);

    crearAyuda();
    disponerControles();
}

void Form1::disponerControles()
{
    // Positions are the window's twips divided by 15.
    centralWidget()->setFixedSize(830, 690);
    ImgFondo->setGeometry(0, 0, 830, 690);
    for (int i = 0; i < Barra::kBotones; ++i)
        PctBoton[i]->setGeometry(Barra::Posicion(i));
    for (int b : {7, 8, 9, 4}) {
        QLabel* m = PctBuscar[b == 4 ? 4 : b - 7];
        m->setGeometry(Barra::Marcador(b));
    }

    // Top row (6-40, the monitors' markers 4-42): the gate, the monitors'
    // minutes, the indicators and the connection.
    LblInfo[2]->setGeometry(13, 12, 60, 22);
    CboMinutos->setGeometry(228, 12, 160, 22);
    for (int i = 0; i < 6; ++i)
        ImgIndicador[i]->setGeometry(400 + 25 * i, 12, 22, 22);
    LblIndicador[0]->setGeometry(762, 12, 6, 22);
    for (int i = 0; i < 3; ++i)
        LblConexion[i]->setGeometry(772 + 8 * i, 12, 5, 22);
    // The record grid (13-823 x 43-349) and its page caption below it.
    for (int k = 0; k < 50; ++k)
        ImgFicha[k]->setGeometry(Barra::Celda(k));
    LblInfo[0]->setGeometry(600, 350, 223, 14);

    // The token frame: captions, fields, stamps, category, charge.
    FraFicha->setGeometry(8, 360, 474, 274);
    for (int n = 0; n < 6; ++n) {
        const int y = 368 + 28 * n;
        TxtEtiqueta[n]->setGeometry(13, y, 150, 22);
        if (PctEtiqueta[n])
            PctEtiqueta[n]->setGeometry(166, y, 22, 22);
        const QRect campo(192, y, n == 0 ? 70 : 234, 24);
        LblCampo[n]->setGeometry(campo);
        TxtCampo[n]->setGeometry(campo);
    }
    CmdNumeroFicha->setGeometry(266, 368, 24, 24);
    // Barcode mode, on the first row side by side: the code, wide enough for
    // all its characters (it covers the token number and its generator), the
    // count, the mode list one line high (330 twips) and the code generator;
    // "Ok!" at the end of the second row.
    const int anchoCodigo = anchoParaTexto(TxtBarCode, Codigos::kLargo);
    TxtBarCode->setGeometry(192, 368, anchoCodigo, 24);
    TxtBarCode->raise();
    const int xUsos = 192 + anchoCodigo + 4;
    TxtMaxEntrada->setGeometry(xUsos, 368, 40, 24);
    const QFontMetrics letraModo(LstModEntrada->font());
    const int anchoModo = qMax(letraModo.horizontalAdvance(QStringLiteral("ENT(S)")),
                               letraModo.horizontalAdvance(QStringLiteral("DIA(S)"))) +
                          12;
    LstModEntrada->setGeometry(xUsos + 44, 369, anchoModo, 22);
    // One item fills the list's whole height: the list shows exactly the
    // selected one.
    LstModEntrada->setFrameShape(QFrame::NoFrame);
    LstModEntrada->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LstModEntrada->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LstModEntrada->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    for (int k = 0; k < LstModEntrada->count(); ++k) {
        LstModEntrada->item(k)->setSizeHint(QSize(anchoModo, 22));
        LstModEntrada->item(k)->setTextAlignment(Qt::AlignCenter);
    }
    // The item shown is the one selected: also when the selection changed
    // while the list was hidden, and when the wheel turns it (the wheel goes
    // to the list, which switches the selection, never scrolls the view).
    new FiltroEventos(LstModEntrada, [this](QEvent* e) {
        if (e->type() == QEvent::Show && LstModEntrada->currentItem())
            LstModEntrada->scrollToItem(LstModEntrada->currentItem(), QAbstractItemView::PositionAtTop);
        return false;
    });
    new FiltroEventos(LstModEntrada->viewport(), [this](QEvent* e) {
        if (e->type() != QEvent::Wheel)
            return false;
        QCoreApplication::sendEvent(LstModEntrada, e);
        return true;
    });
    CmdBarCode->setGeometry(xUsos + 48 + anchoModo, 368, 24, 24);
    TxtBarCodeOK->setGeometry(430, 396, 40, 24);
    LblFechaEnt->setGeometry(13, 538, 200, 22);
    LblFechaSal->setGeometry(220, 538, 200, 22);
    LblCategoria[0]->setGeometry(13, 564, 170, 14);
    LblCategoria[1]->setGeometry(190, 564, 120, 14);
    LblCategoria[2]->setGeometry(316, 564, 110, 14);
    for (QComboBox* c : CboTarifa)
        c->setGeometry(13, 580, 170, 24);
    LblInfo[1]->setGeometry(190, 580, 120, 24);
    ChkFactura->setGeometry(316, 580, 110, 24);
    LblValor->setGeometry(13, 608, 170, 26);
    TxtEfectivo->setGeometry(190, 608, 120, 26);
    LblCambio->setGeometry(316, 608, 110, 26);
    LblPuntos[0]->setGeometry(430, 538, 50, 22);
    LblPuntos[1]->setGeometry(430, 580, 50, 24);
    ImgPuntos->setGeometry(456, 610, 22, 22);

    // The photo boxes share one place, 322 x 242 with a one-pixel border round
    // the 320 x 240 picture; the member panel lies over them.
    auto* borde = new QWidget(centralWidget());
    borde->setObjectName(QStringLiteral("BordeFoto"));
    colorear(borde, qRgb(0x40, 0x40, 0x40));
    borde->setGeometry(488, 368, 322, 242);
    borde->stackUnder(Picture1);
    const QRect foto(489, 369, 320, 240);
    for (QLabel* l : {Picture1, Picture2, PctAppCamera, PctUsuario[0]})
        l->setGeometry(foto);
    LblWebCamMsg->setGeometry(488, 478, 322, 20);
    PctUsuario[1]->setGeometry(699, 372, 107, 81);
    ImgUsuario->setGeometry(0, 0, 107, 81);
    PctFotoDetalle[0]->setGeometry(492, 372, 34, 34);

    // Bottom row: the background button, the category count in the free
    // place between buttons 11 and 5, the panic row and the help line.
    ImgCambiarFondo->setGeometry(13, 637, 34, 34);
    LblInfo[4]->setGeometry(329, 644, 48, 20);
    ImgPanico->setGeometry(460, 644, 20, 20);
    LblInfo[3]->setGeometry(484, 646, 200, 16);
    LblAyuda->setGeometry(0, 674, 600, 16);
    LblAyudaCam->setGeometry(620, 674, 90, 16);
    LblDonacion->setGeometry(720, 674, 100, 16);

    // The token frame behind its controls, the background behind everything,
    // and the bar's buttons over everything with their markers beneath them.
    FraFicha->lower();
    ImgFondo->lower();
    for (int i = 0; i < Barra::kBotones; ++i)
        PctBoton[i]->raise();
    for (int b : {7, 8, 9, 4})
        PctBuscar[b == 4 ? 4 : b - 7]->stackUnder(PctBoton[b]);
}

// ---- Commands ----------------------------------------------------------------------

void Form1::PctBoton_Click(int Index)
{
    // 1. The sound of the press.
    switch (Index) {
    case 0:
    case 1:
    case 2:
    case 13:
        tocarClic();
        break;
    case 7:
    case 8:
    case 9:
        if (EstadoBoton[7] == 0 && EstadoBoton[8] == 0 && EstadoBoton[9] == 0)
            MidiWav(*s_.sonido, Ruta(QStringLiteral("ELMiR/ELMiR-1.wav")));
        else if (EstadoBoton[Index] == 1)
            MidiWav(*s_.sonido, Ruta(QStringLiteral("ELMiR/ELMiR-2.wav")));
        break;
    default:
        break;
    }

    // 2. The command.
    switch (Index) {
    case 0:
        if (ImgIndicador[4]->isHidden()) {
            Form_KeyDown('W', 2);
            TxtCampo[0]->setFocus();
        } else {
            Pitar();
        }
        break;
    case 1:
        if (InicioPagina > 50) {
            InicioPagina -= 50;
            ImprimirIndice();
        }
        TxtCampo[0]->setFocus();
        break;
    case 2:
        if (qint64(InicioPagina) + 50 <= NumRegistros) {
            InicioPagina += 50;
            ImprimirIndice();
        }
        TxtCampo[0]->setFocus();
        break;
    case 3:
        botonEstado();
        break;
    case 4:
        // The search window itself belongs to the record search.
        if (Conectado() && ExisteFuncion(EstadoMascara(7), false)) {
            MidiWav(*s_.sonido, Ruta(QStringLiteral("ELMiR/ELMiR-13.wav")));
            AbrirCerrarBusqueda();
        }
        break;
    case 5:
        GuardarFicha();
        break;
    case 6:
        if (!ShpCelda->isHidden() && ModoCodigoBarras()) {
            Pitar();
            TxtBarCode->setFocus();
        } else {
            RetirarFicha();
        }
        break;
    case 7:
    case 8:
    case 9:
        botonMonitor(Index);
        break;
    case 10:
    case 14:
        botonImpresion(Index);
        break;
    case 11:
        Form_KeyDown(27, 0);
        break;
    case 12:
        if (!ExisteFuncion(EstadoMascara(10), false))
            break;
        if (!PctBoton[6]->isHidden()) {
            Pitar();
            break;
        }
        MostrarForm4();
        break;
    case 13:
        LimpiarSeleccion();
        MenuForm5 =
            Barra::MenuFunciones(TurnoAbierto, CodigoPorteria, !ImgPanico->isHidden(),
                                 !ImgIndicador[2]->isHidden(), ModoCodigoBarras(), Ajustes.ContactoSoporte);
        MostrarForm5();
        break;
    default:
        break;
    }
    for (QLabel* b : PctBoton)
        b->update();
}

void Form1::botonEstado()
{
    if (!ExisteFuncion(EstadoMascara(6), false))
        return;
    if (NumRegistros <= 0) {
        tocarClic();
    } else if ((EstadoBoton[10] == 1 || EstadoBoton[14] == 1) && !TxtCampo[0]->isHidden()) {
        if (const auto a = Barra::PreguntasEstado(*s_.dialogos))
            ImprimirEstado(a->first, a->second);
    } else {
        ImprimirEstado(false, false);
    }
    TxtCampo[0]->setFocus();
}

void Form1::botonMonitor(int b)
{
    if (!PctBoton[b]->isEnabled())
        return;
    if (EstadoBoton[b] == 0) {
        for (int k = 7; k <= 9; ++k) {
            EstadoBoton[k] = k == b ? 1 : 0;
            PctBuscar[k - 7]->setVisible(k == b);
        }
        CboMinutos->setEnabled(true);
        colorear(CboMinutos, kRojoClaro);
        CboMinutos->setEditText(EtiquetaBoton[b]);
        EtiquetaMinutos = QString::number(b - 6);
        ActualizarMinutosMonitor();
    } else {
        CboMinutos->setEditText(QStringLiteral("           P") + CodigoPorteria + QStringLiteral(" MONITOR"));
        EtiquetaMinutos = QStringLiteral("0");
        colorear(CboMinutos, kGris);
        CboMinutos->setEnabled(false);
        EstadoBoton[b] = 0;
        PctBuscar[b - 7]->hide();
    }
    if (b == 9 && EstadoBoton[9] == 1)
        CargarMonitorHST();
    else
        CargarArchivoACT();
    ImprimirIndice();
    LimpiarCampos();
}

void Form1::botonImpresion(int b)
{
    if (!Conectado())
        return;
    const bool tiquetes = b == 10;
    RegistrarHoraTrabajo(tiquetes ? QStringLiteral("7") : QStringLiteral("8"));
    LimpiarCampos();
    if (!ExisteFuncion(EstadoMascara(tiquetes ? 8 : 9), false))
        return;
    if (EstadoBoton[b] == 0 || NumeroInicial(EtiquetaBoton[b]) == 1) {
        tocarClic();
        tiquetes ? MostrarForm3() : MostrarForm8();
        return;
    }
    if (tiquetes && !CmdBarCode->isHidden() && !ExisteFuncion(EstadoMascara(14), false))
        return;
    const bool si =
        tiquetes
            ? s_.dialogos->preguntar(QStringLiteral("Quiveral - Impresión de Tiquetes"),
                                     QStringLiteral("¿Desea realmente desactivar la impresión de tiquetes?"),
                                     Icono::Exclamacion, Respuesta::No)
            : s_.dialogos->preguntar(QStringLiteral("Quiveral - Impresión de Facturas"),
                                     QStringLiteral("¿Desea realmente desactivar la impresión de facturas?"),
                                     Icono::Exclamacion, Respuesta::No);
    if (!si)
        return;
    if (tiquetes) {
        if (!CmdBarCode->isHidden())
            CambiarModoCodigo();
        EstadoBoton[10] = 0;
        CmdNumeroFicha->hide();
    } else {
        EstadoBoton[14] = 0;
    }
}

// ---- Hover and rest ------------------------------------------------------------------

void Form1::PctBoton_MouseMove(int Index)
{
    const QRect marco = Barra::Seleccion(Index);
    if (PctSeleccion->pos() == marco.topLeft())
        return;
    PctSeleccion->hide();
    PctSeleccion->setGeometry(marco);
    PctSeleccion->stackUnder(PctBoton[Index]);
    PctSeleccion->show();
    LblAyuda->setText(Barra::TextoAyuda(Index, EstadoBoton[Index] == 1));
    if (Index == 4 && Busqueda)
        Busqueda->activateWindow();
}

void Form1::LimpiarSeleccion()
{
    setWindowTitle(Textos::TituloVentana);
    PctSeleccion->hide();
    PctSeleccion->move(Barra::kSeleccionReposoX, Barra::kSeleccionReposoY);
    if (PctAppCamera->isHidden())
        PctUsuario[0]->hide();
    BloquearEtiquetas();
    LblAyuda->setText(Textos::TextoLineaAyuda);
    if (PctBoton[6]->isHidden())
        ShpCelda->hide();
}

void Form1::BloquearCampos(bool Bloquear, bool ConservarFotos)
{
    // The clock goes on while a grid cell is shown: its tick leaves the
    // preview alone only while the pointer is on the cell.
    if (Bloquear) {
        for (QLineEdit* c : TxtCampo)
            c->hide();
        CboTarifa[1]->hide();
        CboTarifa[1]->setCurrentIndex(CboTarifa[1]->count() > 0 ? 0 : -1);
    } else if (Picture1->isHidden() && PctBoton[5]->isHidden() && PctBoton[6]->isHidden()) {
        TmrHoraFecha->start();
        LblFechaEnt->clear();
        LblFechaSal->clear();
        for (int i = 1; i < 6; ++i)
            LblCampo[i]->clear();
        for (QLineEdit* c : TxtCampo)
            c->clear();
        TxtCampo[0]->show();
        for (int i = 1; i < 6; ++i)
            TxtCampo[i]->hide();
        CboTarifa[1]->setCurrentIndex(CboTarifa[1]->count() > 0 ? 0 : -1);
        CboTarifa[1]->show();
        if (!ConservarFotos) {
            Picture1->show();
            Picture2->hide();
        }
        if (!ImgIndicador[4]->isHidden())
            PctAppCamera->show();
        if (ModoCodigoBarras()) {
            TxtBarCodeOK->hide();
            TxtBarCode->clear();
            TxtBarCode->setFocus();
        } else {
            TxtCampo[0]->setFocus();
        }
    }
    if (ShpCelda->isHidden())
        PctFichaTag = QStringLiteral("0");
    LimpiarSeleccion();
}
