// The record list, its monitors, the token grid, the category counter and
// the main window's side of the record search.
#include "almacen.h"
#include "ayudantes.h"
#include "cerrojo.h"
#include "dialogos.h"
#include "diario.h"
#include "entrada.h"
#include "eventos.h"
#include "form1.h"
#include "form2.h"
#include "formatos.h"
#include "listas.h"
#include "numeros.h"
#include "reloj.h"
#include "sello.h"

#include <QComboBox>
#include <QCursor>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

namespace {

constexpr QSize kCelda(82, 62);
constexpr int kMaxMiniaturas = 600;

// The cell picture of an entry without a photo: its token number at 5, 5
// in dark red on light grey.
QPixmap dibujarFicha(const QString& ficha)
{
    QImage img(kCelda, QImage::Format_RGB32);
    img.fill(qRgb(0xE0, 0xE0, 0xE0));
    QPainter g(&img);
    QFont letra(QStringLiteral("Lucida Sans Unicode"));
    letra.setPointSize(12);
    g.setFont(letra);
    g.setPen(QColor(0xC0, 0, 0));
    g.drawText(QRect(QPoint(5, 5), kCelda), Qt::AlignLeft | Qt::AlignTop, ficha);
    return QPixmap::fromImage(img);
}

// The pointer over an entry that has left: an arrow with a small exit mark.
QCursor punteroSalida()
{
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const QPointF flecha[] = {{1, 1}, {1, 17}, {5, 13}, {9, 21}, {12, 20}, {8, 12}, {13, 12}};
    g.setPen(QPen(Qt::black, 1));
    g.setBrush(Qt::white);
    g.drawPolygon(flecha, 7);
    g.setBrush(QColor(0xC0, 0, 0));
    g.drawRect(QRectF(17, 17, 12, 12));
    g.setPen(QPen(Qt::white, 2));
    g.drawLine(QPointF(20, 23), QPointF(27, 23));
    return QCursor(p, 1, 1);
}

} // namespace

void Form1::crearControlesListas()
{
    QWidget* central = centralWidget();
    for (int k = 0; k < 50; ++k) {
        auto* c = new QLabel(central);
        c->setObjectName(QStringLiteral("ImgFicha%1").arg(k));
        c->setScaledContents(true);
        c->setGeometry(13 + 81 * (k % 10), 35 + 61 * (k / 10), kCelda.width(), kCelda.height());
        alHacerClic(c, [this, k] { ImgFicha_Click(k); });
        alPasar(c, [this, k] { ImgFicha_MouseMove(k); });
        ImgFicha[k] = c;
    }
    ShpCelda->setAttribute(Qt::WA_TransparentForMouseEvents);
    ShpCelda->setAttribute(Qt::WA_StyledBackground);
    ShpCelda->setStyleSheet(
        QStringLiteral("#ShpCelda { border: 2px solid #C00000; background: transparent; }"));
    ShpCelda->resize(kCelda);
    ShpCelda->raise();

    CboMinutos->addItems({QStringLiteral("15 Minutos"), QStringLiteral("30 Minutos"),
                          QStringLiteral("45 Minutos"), QStringLiteral("60 Minutos"),
                          QStringLiteral("90 Minutos"), QStringLiteral("120 Minutos"),
                          QStringLiteral("150 Minutos"), QStringLiteral("180 Minutos")});
    CboMinutos->setCompleter(nullptr);
    CboMinutos->setInsertPolicy(QComboBox::NoInsert);
    connect(CboMinutos, &QComboBox::activated, this, [this] { CboMinutos_Click(); });
    // The combo box passes keys to its text box without filters: both are watched.
    const auto teclas = [this](QEvent* e) {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        int codigo = Teclado::CodigoTecla(k->key(), k->modifiers(), k->text());
        if (codigo == 0)
            return false; // keys that type nothing edit as usual
        if (codigo < 0) {
            Pitar();
            return true;
        }
        CboMinutos_KeyPress(codigo);
        return codigo == 0;
    };
    new FiltroEventos(CboMinutos, teclas);
    new FiltroEventos(CboMinutos->lineEdit(), teclas);
    // Pasted, dropped or composed minutes are typed through the same handler.
    Teclado::FiltrarEntradas(
        CboMinutos->lineEdit(),
        [this](int codigo) {
            CboMinutos_KeyPress(codigo);
            return codigo != 0;
        },
        [this] { Pitar(); }, CboMinutos);

    ImgContador = new QLabel(central);
    ImgContador->setObjectName(QStringLiteral("ImgContador"));
    ImgContador->setGeometry(52, 637, 34, 34);
    ImgContador->setText(QStringLiteral("#"));
    ImgContador->setAlignment(Qt::AlignCenter);
    ImgContador->setStyleSheet(QStringLiteral("font: bold 16px; color: #ffffff; background: #5a7896;"));
    ImgContador->setCursor(Qt::PointingHandCursor);
    alHacerClic(ImgContador, [this] { ImgContador_Click(); });
    alPasar(ImgContador, [this] { ImgContador_MouseMove(); });
    LblInfo[4] = new QLabel(central);
    LblInfo[4]->setObjectName(QStringLiteral("LblInfo4"));
    LblInfo[4]->setGeometry(90, 646, 60, 16);
    // The next step of a history scan, at the event loop's next turn, while
    // `sigue` holds; else the scan is dropped.
    const auto pasos = [this](const Listas::RecorridoHistorial& r, std::function<bool()> sigue,
                              std::function<void()> paso, std::function<void()> dejar) {
        auto* t = new QTimer(this);
        t->setSingleShot(true);
        t->setInterval(0);
        connect(t, &QTimer::timeout, this, [this, &r, sigue, paso, dejar] {
            if (!r.enCurso())
                return;
            if (terminado() || !sigue())
                dejar();
            else
                paso();
        });
        return t;
    };
    // The monitor's only while it would still refresh: F3 on, no search, no
    // token shown for its exit.
    tmrMonitorHST_ = pasos(
        monitorSalidas_,
        [this] { return EstadoBoton[9] == 1 && EstadoBoton[4] != 1 && PctBoton[6]->isHidden(); },
        [this] { seguirMonitorHST(true); }, [this] { monitorSalidas_.cancelar(); });
    // The search's only while its window is there to wait for it.
    tmrBusqueda_ = pasos(
        busqueda_, [this] { return Busqueda && EstadoBoton[4] == 1; }, [this] { seguirBusqueda(); },
        [this] { cancelarBusqueda(); });
    tmrContador_ = new QTimer(this);
    tmrContador_->setSingleShot(true);
    tmrContador_->setInterval(2000);
    connect(tmrContador_, &QTimer::timeout, LblInfo[4], &QLabel::clear);
}

// ---- The list ---------------------------------------------------------------------------

void Form1::cancelarBusqueda()
{
    busqueda_.cancelar();
    alTerminarBusqueda_ = {};
}

void Form1::cancelarLecturas()
{
    monitorSalidas_.cancelar();
    cancelarBusqueda();
}

void Form1::LiberarMemoria()
{
    cancelarLecturas();
    ListaRegistros.vaciar();
    NumRegistros = 0;
}

std::optional<RegistroACT> Form1::EntradaLista(qint64 n) const
{
    return ListaRegistros.registro(n);
}

QString Form1::EstampaEntradaMostrada() const
{
    const std::optional<RegistroACT> r = EntradaLista(qint64(NumeroInicial(PctFichaTag)));
    return r ? r->HoraEntrada : FichaActual.HoraEntrada;
}

namespace {

// The count after a scan refilled the list (it empties the list first, as
// LiberarMemoria does).
void contar(Form1& f)
{
    f.NumRegistros = f.ListaRegistros.cuenta();
}

// The list of the monitor on (the history for "ULTIMOS EN SALIR"), drawn.
// Not while an operation another gate left half done may still be put back
// in the shared folder: the list shown stays until the next refresh.
void recargar(Form1& f)
{
    if (!Diario::Listo(f.RutaCompartida, std::chrono::milliseconds(0)))
        return;
    if (f.EstadoBoton[9] == 1)
        f.CargarMonitorHST();
    else
        f.CargarArchivoACT();
    f.ImprimirIndice();
}

} // namespace

// ---- Monitors ---------------------------------------------------------------------------

void Form1::CargarArchivoACT()
{
    cancelarLecturas();
    Listas::Monitor m = Listas::Monitor::Salida;
    if (EstadoBoton[7] == 0 && EstadoBoton[8] == 0 && EstadoBoton[9] == 0)
        m = Listas::Monitor::Ninguno;
    else if (EstadoBoton[7] == 1)
        m = Listas::Monitor::Ingreso;
    else if (EstadoBoton[8] == 1)
        m = Listas::Monitor::Permanencia;
    if (Listas::CargarArchivoACT(RutaCompartida, UltimaFicha, m,
                                 Listas::MinutosMonitor(CboMinutos->currentText()), s_.reloj->ahora(),
                                 ListaRegistros))
        contar(*this);
}

void Form1::CargarMonitorHST()
{
    cancelarBusqueda();
    if (!monitorSalidas_.empezar(RutaCompartida, Listas::MinutosMonitor(CboMinutos->currentText()),
                                 s_.reloj->ahora())) {
        TmrConexion->setInterval(kProbarYa);
        return;
    }
    seguirMonitorHST(false);
}

// One step of the history scan. The list is taken when the scan has ended,
// and drawn here when that is at a later step than the one its caller drew
// after.
void Form1::seguirMonitorHST(bool dibujar)
{
    if (!monitorSalidas_.avanzar(PasoMonitorHST)) {
        tmrMonitorHST_->start();
        return;
    }
    ListaRegistros = monitorSalidas_.tomar();
    contar(*this);
    if (dibujar)
        ImprimirIndice();
}

void Form1::TmrMonitor_Timer()
{
    if (EstadoBoton[7] != 1 && EstadoBoton[8] != 1 && EstadoBoton[9] != 1 && !EsCliente &&
        TmrHorario->isActive())
        return;
    recargar(*this);
}

void Form1::RefrescarListas()
{
    if (Busqueda && !PctBuscar[4]->isHidden()) {
        Busqueda->PctBoton_Click(0);
        return;
    }
    recargar(*this);
}

void Form1::ActualizarMinutosMonitor()
{
    if (!CboMinutos->isEnabled())
        return;
    if (CboMinutos->currentText().contains(QStringLiteral(" Min."), Qt::CaseInsensitive))
        return;
    const char* sufijos[] = {" Min. ATRAS", " Min. ADENTRO", " Min. AFUERA"};
    for (int b = 7; b <= 9; ++b) {
        if (EstadoBoton[b] != 1)
            continue;
        const QString n = QString::number(Listas::MinutosMonitor(CboMinutos->currentText()));
        CboMinutos->setEditText(n + QLatin1String(sufijos[b - 7]));
        EtiquetaBoton[b] = n;
        break;
    }
    LimpiarCampos();
    TmrMonitor_Timer();
}

void Form1::CboMinutos_Click()
{
    TmrMonitor_Timer();
}

void Form1::CboMinutos_KeyPress(int& KeyAscii)
{
    if (KeyAscii == 13) {
        KeyAscii = 0;
        TmrMonitor_Timer();
        return;
    }
    if (KeyAscii != 8 && (KeyAscii < '0' || KeyAscii > '9')) {
        KeyAscii = 0;
        Pitar();
        return;
    }
    const QString t = CboMinutos->currentText();
    if (!t.contains(QStringLiteral("Min"), Qt::CaseInsensitive) && t.size() >= 3 && KeyAscii != 8)
        KeyAscii = 0;
}

// ---- Category counter -------------------------------------------------------------------

void Form1::ImgContador_Click()
{
    ContarCategoria();
}

void Form1::ImgContador_MouseMove()
{
    LblAyuda->setText(QStringLiteral("<CTRL+C> Contador de Categoría"));
}

void Form1::ContarCategoria()
{
    const QString categoria =
        CboTarifa[1]->isHidden() ? CboTarifa[0]->currentText() : CboTarifa[1]->currentText();
    LblInfo[4]->setText(QString::number(Listas::ContarCategoria(ListaRegistros, categoria)));
    MidiWav(*s_.sonido, Ruta(QStringLiteral("Sonidos/Quiveral-9.wav")));
    tmrContador_->start();
}

// ---- Token grid -------------------------------------------------------------------------

void Form1::LimpiarPantalla()
{
    for (QLabel* c : ImgFicha) {
        c->clear();
        c->setProperty("ficha", QVariant());
    }
}

void Form1::ImprimirIndice()
{
    LimpiarPantalla();
    // A page start past the list's end steps back as the page-back button
    // does, a page at a time with its click, and leaves the focus in the
    // first field as that button does.
    if (InicioPagina > 50 && InicioPagina > NumRegistros) {
        while (InicioPagina > 50 && InicioPagina > NumRegistros) {
            tocarClic();
            InicioPagina -= 50;
        }
        TxtCampo[0]->setFocus();
    }
    if (miniaturas_.size() > kMaxMiniaturas)
        miniaturas_.clear();
    for (int k = 0; k < 50; ++k) {
        const std::optional<RegistroACT> r = EntradaLista(qint64(InicioPagina) + k);
        if (!r)
            break;
        const QString ruta = Listas::RutaFoto(RutaCompartida, *r);
        if (!Existe(ruta)) {
            ImgFicha[k]->setPixmap(dibujarFicha(r->Ficha));
            ImgFicha[k]->setProperty("ficha", r->Ficha);
            continue;
        }
        // A thumbnail is read again only when its file changed; a photo that
        // cannot be decoded, or a link at its name (never followed), leaves
        // the cell empty and stays where it is.
        const QFileInfo fi(ruta);
        Miniatura& m = miniaturas_[ruta];
        if (m.imagen.isNull() || m.tamano != fi.size() || m.modificado != fi.lastModified()) {
            const QImage img = LeerFoto(ruta, kCelda, RutaCompartida);
            m = {fi.size(), fi.lastModified(), img.isNull() ? QPixmap() : QPixmap::fromImage(img)};
        }
        if (m.imagen.isNull())
            miniaturas_.remove(ruta);
        else
            ImgFicha[k]->setPixmap(m.imagen);
    }
    LblInfo[0]->setText(Listas::TextoPagina(NumRegistros, InicioPagina));
}

void Form1::ImgFicha_Click(int Index)
{
    const std::optional<RegistroACT> r = EntradaLista(qint64(InicioPagina) + Index);
    if (r && PctBoton[5]->isHidden() && PctBoton[6]->isHidden()) {
        const double n = NumeroInicial(SinBlancos(LblCampo[0]->text()));
        if (Listas::Adentro(*r) && n > 0 && n <= UltimaFicha) {
            MidiWav(*s_.sonido, Ruta(QStringLiteral("Sonidos/Quiveral-6.wav")));
            BloquearCampos(false, true);
            ShpCelda->show();
            TxtCampo[0]->setText(LblCampo[0]->text());
            CargarFichaACT();
        } else {
            PctBoton_Click(3);
        }
    } else {
        Form_KeyDown(27, 0);
    }
}

void Form1::ImgFicha_MouseMove(int Index)
{
    const qint64 e = qint64(InicioPagina) + Index;
    if (qint64(NumeroInicial(PctFichaTag)) == e)
        return;
    QLabel* celda = ImgFicha[Index];
    const std::optional<RegistroACT> r = EntradaLista(e);
    if (r && PctBoton[5]->isHidden() && PctBoton[6]->isHidden()) {
        const RegistroACT& entrada = *r; // decoded apart: the list may be refilled meanwhile
        BloquearCampos(true, false);
        PctFichaTag = QString::number(e);
        celda->unsetCursor();
        ShpCelda->move(celda->pos());
        ShpCelda->show();
        ShpCelda->raise();
        TxtBarCodeOK->setVisible(!TxtBarCode->isHidden());

        const QDateTime ahora = s_.reloj->ahora();
        const QString estampa = entrada.HoraEntrada;
        LblInfo[1]->setText(CalcularTiempo(
            estampa.mid(8, 10) + u' ' + estampa.left(5) + QStringLiteral(":00"),
            FechaLarga(ahora.date()) + u' ' + HoraMinutos(ahora.time()) + QStringLiteral(":00")));
        LblFechaEnt->setText(SinBlancos(entrada.HoraEntrada));
        LblFechaSal->setText(SinBlancos(entrada.HoraSalida));
        LblCampo[0]->setText(SinBlancos(entrada.Ficha));
        for (int i = 1; i <= 5; ++i)
            LblCampo[i]->setText(SinBlancos(entrada.campo(i)));
        CboTarifa[0]->clear();
        CboTarifa[0]->setEditText(entrada.Categoria);

        if (!Listas::Adentro(entrada))
            celda->setCursor(punteroSalida());
        MostrarFotoGuardada(Listas::RutaFoto(RutaCompartida, entrada));
    } else {
        BloquearCampos(false, false);
        celda->unsetCursor();
    }
    ActualizarMinutosMonitor();
}

void Form1::PulsoHoraFecha()
{
    // A grid cell's preview: the fields hidden with no token in the form.
    if (TxtCampo[0]->isHidden() && PctBoton[5]->isHidden() && PctBoton[6]->isHidden()) {
        const qint64 k = qint64(NumeroInicial(PctFichaTag)) - InicioPagina;
        const QLabel* celda = k >= 0 && k < 50 ? ImgFicha[k] : nullptr;
        if (celda && !ShpCelda->isHidden() && celda->underMouse() &&
            celda->rect().contains(celda->mapFromGlobal(QCursor::pos())))
            return;
        reposoDelRaton();
        // No cell is shown now: the pointer back on this one shows it again.
        if (ShpCelda->isHidden())
            PctFichaTag = QStringLiteral("0");
    }
    TmrHoraFecha_Timer();
}

// ---- Record search ----------------------------------------------------------------------

void Form1::CargarArchivoHST(std::function<void()> alTerminar)
{
    if (!Busqueda)
        return;
    cancelarLecturas();
    alTerminarBusqueda_ = std::move(alTerminar);
    if (!Diario::Listo(RutaCompartida)) {
        AvisarCarpetaOcupada(QStringLiteral("La búsqueda no ha sido hecha."));
        terminarBusqueda();
        return;
    }
    if (!busqueda_.empezar(RutaCompartida, UltimaFicha, Busqueda->Criterios())) {
        TmrConexion->setInterval(kProbarYa);
        terminarBusqueda();
        return;
    }
    ListaRegistros.vaciar();
    contar(*this);
    seguirBusqueda();
}

// One step of the search's scan; once it has ended, what the search does
// with the list it found.
void Form1::seguirBusqueda()
{
    if (!busqueda_.avanzar(PasoBusqueda)) {
        tmrBusqueda_->start();
        return;
    }
    ListaRegistros = busqueda_.tomar();
    contar(*this);
    if (NumRegistros == 0) {
        LimpiarPantalla();
        LimpiarCampos();
        s_.dialogos->informar(QStringLiteral("Quiveral - Búsqueda de Registros"),
                              QStringLiteral("No se encontró ninguna coincidencia."));
        if (Busqueda)
            Busqueda->activateWindow();
    } else {
        MidiWav(*s_.sonido, Ruta(QStringLiteral("Sonidos/Quiveral-6.wav")));
        activateWindow();
    }
    terminarBusqueda();
}

void Form1::terminarBusqueda()
{
    if (const auto luego = std::exchange(alTerminarBusqueda_, {}))
        luego();
}

void Form1::AbrirCerrarBusqueda()
{
    if (EstadoBoton[4] != 0) {
        if (Busqueda)
            Busqueda->Descargar();
        return;
    }
    LiberarMemoria();
    LimpiarPantalla();
    LimpiarCampos();
    LblInfo[0]->setText(QStringLiteral("0 ( 1/1 )  "));
    PctBuscar[4]->show();
    Busqueda = new Form2(*this);
    Busqueda->CboTarifa->addItem(QString());
    for (int i = 0; i < CboTarifa[1]->count(); ++i)
        Busqueda->CboTarifa->addItem(CboTarifa[1]->itemText(i));
    // Centred over the main window, its frame taken as wide as the main
    // window's (a window's frame is known only once it is shown).
    const QSize marco = frameGeometry().size() - geometry().size();
    QRect donde(QPoint(), Busqueda->size() + marco);
    donde.moveCenter(frameGeometry().center());
    Busqueda->move(donde.topLeft());
    Busqueda->show();
}

void Form1::DescargarBusqueda()
{
    if (Busqueda)
        Busqueda->Descargar(true);
}
