// Ticket and invoice formats, the receipt printer, the entry ticket, the
// invoice and its log, and the two format windows.
#include "ayudantes.h"
#include "factura.h"
#include "form1.h"
#include "form3.h"
#include "form8.h"
#include "formatos.h"
#include "impresora.h"
#include "registros.h"
#include "reloj.h"
#include "textos.h"
#include "tiquete.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int kEsperaCopia = 5000; // ms between an invoice and its second copy

const float kTamanos[] = {5, 6, 7, 8, 8.5f, 9, 10, 10.5f, 11, 12};

// A size as the windows show it: the plain number with the regional decimal mark.
QString textoTamano(float puntos, QChar marca)
{
    return Importe::DesdeDouble(puntos).value_or(Importe()).TextoPlano(marca);
}

qint16 booleano(const QCheckBox* c)
{
    return c->checkState() != Qt::Unchecked ? -1 : 0;
}

std::array<bool, 5> marcas(const VentanaFormato& v)
{
    std::array<bool, 5> m{};
    for (int i = 1; i <= 5; ++i)
        m[i - 1] = v.ChkEtiqueta[i]->isChecked();
    return m;
}

// The fields both formats take from their window.
template <class R> R leerComunes(const VentanaFormato& v)
{
    R r;
    r.Impresora = v.CboImpresora->currentText();
    r.DimFuente = FormatosImpresion::DimFuenteDeTexto(v.CboDimFuente->currentText());
    r.Encabezado = v.Texto(0);
    r.Pie = v.Texto(2);
    return r;
}

// What both windows show: the sizes with the stored one (or 10.5), all with
// the regional decimal mark, and when the format was saved its header and
// footer; then the print flags.
template <class R>
void ponerComunes(VentanaFormato& v, const R& formato, bool guardado, const RegistroLBL& etiquetas)
{
    const QChar marca = MarcaDecimalRegional();
    for (float t : kTamanos)
        v.CboDimFuente->addItem(textoTamano(t, marca));
    v.LimiteDimFuente = 4;
    v.CboDimFuente->setEditText(
        textoTamano(guardado ? formato.DimFuente : FormatosImpresion::kDimFuentePredeterminada, marca));
    VentanaFormato::CambioDecimal(v.CboDimFuente->lineEdit(), v.LimiteDimFuente);
    if (guardado) {
        v.PonerTexto(0, SinBlancosDerecha(formato.Encabezado));
        v.PonerTexto(2, SinBlancosDerecha(formato.Pie));
    }
    for (int i = 1; i <= 5; ++i)
        v.ChkEtiqueta[i]->setChecked(etiquetas.Linea[i - 1] != 0);
}

} // namespace

// ---- Format records ---------------------------------------------------------------------

void Form1::CrearArchivoHFC()
{
    const QString ruta = FormatosImpresion::RutaHFC(s_.carpetaPrograma);
    Factura::CrearHFC(ruta);
    // A log an earlier program began newest first is turned, once, into the
    // order this program appends in; when it cannot be now, at the next
    // start or Ctrl+F.
    Factura::OrdenarHFC(ruta);
}

void Form1::CargarArchivoTQE()
{
    if (const auto r = FormatosImpresion::CargarTQE(FormatosImpresion::RutaTQE(s_.carpetaPrograma)))
        FormatoTQE = *r;
}

void Form1::CargarArchivoFTA()
{
    if (const auto r = FormatosImpresion::CargarFTA(FormatosImpresion::RutaFTA(s_.carpetaPrograma)))
        FormatoFTA = *r;
}

bool Form1::CopiarTiquete()
{
    if (!form3_)
        return false;
    RegistroTQE r = leerComunes<RegistroTQE>(*form3_);
    r.Foto = booleano(form3_->ChkFoto);
    // The memory record holds what the file holds (cut and padded).
    const RegistroTQE nuevo = RegistroTQE::decodificar(r.codificar());
    if (!FormatosImpresion::GuardarTQE(FormatosImpresion::RutaTQE(s_.carpetaPrograma), nuevo))
        return false;
    FormatoTQE = nuevo;
    return true;
}

namespace {

const QString kRutaFTA = QStringLiteral("Recursos/Quiveral.FTA");

QString textoFormatoIlegible()
{
    return QStringLiteral("No se pudo leer el formato de facturas (\"%1\"): el número de la última "
                          "factura no se conoce.")
        .arg(kRutaFTA);
}

// The box of an invoice that was not issued: nothing printed, no number spent.
bool avisarSinFactura(Form1& f, FormatosImpresion::ResultadoFTA::Estado estado)
{
    using Estado = FormatosImpresion::ResultadoFTA::Estado;
    const QString sinFactura = QStringLiteral("La factura no ha sido impresa.");
    switch (estado) {
    case Estado::Hecho:
        return true;
    case Estado::Ocupado:
        f.AvisarCarpetaOcupada(sinFactura, false);
        break;
    case Estado::Ilegible:
        f.servicios().dialogos->mostrar(
            {QStringLiteral("Quiveral - Imposible Imprimir"),
             textoFormatoIlegible() + u' ' + sinFactura +
                 QStringLiteral(" Escriba el número de la última factura en el formato "
                                "de facturas y guárdelo."),
             Icono::Critico, Botones::Aceptar, Respuesta::Aceptar});
        break;
    case Estado::NoGuardado:
        f.servicios().dialogos->mostrar(
            {QStringLiteral("Quiveral - Imposible Imprimir"),
             QStringLiteral("No se pudo guardar el número de la factura en el formato de "
                            "factura y en el registro de facturas. ") +
                 sinFactura,
             Icono::Critico, Botones::Aceptar, Respuesta::Aceptar});
        break;
    }
    return false;
}

} // namespace

bool Form1::CopiarFactura(bool Nuevo)
{
    using Estado = FormatosImpresion::ResultadoFTA::Estado;
    const QString ruta = FormatosImpresion::RutaFTA(s_.carpetaPrograma);
    if (Nuevo) {
        if (!form8_)
            return false;
        RegistroFTA r = leerComunes<RegistroFTA>(*form8_);
        r.Prefijo = FormatosImpresion::PrefijoAlmacenado(form8_->TxtPrefijo->text());
        r.Numero = FormatosImpresion::NumeroDeTexto(form8_->TxtNumEtiqueta->text());
        r.Impuesto = static_cast<float>(form8_->Tasa(0));
        r.ImpExtras = static_cast<float>(form8_->Tasa(1));
        r.Copia = booleano(form8_->ChkCopia);
        r.Puntos = booleano(form8_->ChkPuntos);
        // The number stored is the file's, read again under the lock, unless
        // the operator typed another one.
        const auto hecho = FormatosImpresion::GuardarFormatoFTA(ruta, RegistroFTA::decodificar(r.codificar()),
                                                                form8_->NumeroCambiado());
        switch (hecho.estado) {
        case Estado::Hecho:
            FormatoFTA = *hecho;
            return true;
        case Estado::Ocupado:
            AvisarCarpetaOcupada(QStringLiteral("El formato de facturas no ha sido guardado."), false);
            break;
        case Estado::Ilegible:
            s_.dialogos->mostrar(
                {QStringLiteral("Quiveral - Imposible Guardar"),
                 textoFormatoIlegible() + QStringLiteral(" Escriba en el formato el número de la última "
                                                         "factura impresa y guárdelo de nuevo."),
                 Icono::Critico, Botones::Aceptar, Respuesta::Aceptar});
            break;
        case Estado::NoGuardado:
            avisarArchivoNoGuardado(kRutaFTA);
            break;
        }
        return false;
    }
    // The format the next invoice carries, read from the file: one that
    // cannot be read gives no number to count from. The number is taken
    // again and stored with the invoice's log entry when it is issued.
    const auto r = FormatosImpresion::SiguienteFTA(ruta, FormatoFTA);
    if (r)
        FormatoFTA = *r;
    return r || avisarSinFactura(*this, r.estado);
}

// ---- Printing that did not come out ------------------------------------------------------

void Form1::AvisarImpresionFallida(const QString& cola, const QString& noImpreso)
{
    auto* aviso = findChild<QTimer*>(QStringLiteral("TmrAvisoImpresora"));
    if (aviso && aviso->isActive())
        return;
    if (!aviso) {
        aviso = new QTimer(this);
        aviso->setObjectName(QStringLiteral("TmrAvisoImpresora"));
        aviso->setSingleShot(true);
        aviso->setInterval(0);
    }
    disconnect(aviso, &QTimer::timeout, nullptr, nullptr);
    connect(aviso, &QTimer::timeout, this, [this, cola, noImpreso] {
        const QString causa =
            cola.isEmpty()
                ? QStringLiteral("No hay ninguna impresora instalada, o el servicio de impresión (CUPS) no "
                                 "está en marcha: ")
                : QStringLiteral("La impresora \"%1\" no recibió el trabajo (no está instalada, está "
                                 "detenida o lo rechazó): ")
                      .arg(cola);
        s_.dialogos->mostrar(
            {QStringLiteral("Quiveral - Imposible Imprimir"),
             causa + noImpreso +
                 QStringLiteral(" Lo demás de la operación quedó registrado. Revise la impresora y su cola "
                                "de impresión, y el formato de impresión."),
             Icono::Exclamacion, Botones::Aceptar, Respuesta::Aceptar});
    });
    aviso->start();
}

// ---- Entry ticket -------------------------------------------------------------------------

void Form1::ImprimirTiquete()
{
    DatosTiquete d;
    d.formato = FormatoTQE;
    d.porteria = CodigoPorteria;
    d.estampa = EstampaEntrada;
    d.ficha = TxtCampo[0]->text();
    for (int i = 1; i <= 5; ++i) {
        d.etiquetas[i - 1] = TxtEtiqueta[i]->text();
        d.valores[i - 1] = TxtCampo[i]->text();
        d.imprimir[i - 1] = Etiquetas.Linea[i - 1] != 0;
    }
    d.categoria = CboTarifa[1]->currentText();
    d.foto = Picture2->pixmap().toImage();
    d.codigoBarras = ModoCodigoBarras();
    d.codigo = TxtBarCode->text();
    d.maxEntrada = TxtMaxEntrada->text();
    d.modo = LstModEntrada->currentRow() == 1 ? 1 : 0;
    // The day of the entry just saved: the operation's one reading of the clock.
    const auto entrada = LeerEstampa(EstampaEntrada);
    d.hoy = entrada ? entrada->date() : s_.reloj->ahora().date();

    QString cola;
    if (s_.impresora)
        cola = Impresion::ElegirImpresora(*s_.impresora, ImpresoraActual, FormatoTQE.Impresora);
    auto hoja = Impresion::Comenzar(s_.impresora, cola, FormatoTQE.DimFuente);
    if (!hoja || !Tiquete::Imprimir(*hoja, d))
        AvisarImpresionFallida(
            cola, QStringLiteral("El tiquete de la ficha %1 no ha sido impreso.").arg(SinBlancos(d.ficha)));
}

// ---- Invoice ----------------------------------------------------------------------------------

void Form1::ImprimirFactura(Importe Valor, const QString& Texto, float Impuesto)
{
    const QDateTime ahora = s_.reloj->ahora();
    DatosFactura d;
    d.porteria = CodigoPorteria;
    d.total = Valor;
    d.cuerpo = Texto;
    d.tasa = Impuesto;
    d.moneda = Moneda;
    d.fecha = FechaLarga(ahora.date());
    d.hora = HoraMinutos(ahora.time());
    d.marca = MarcaDecimalRegional();
    d.conCambio = !LblCambio->isHidden() && !LblCambio->text().isEmpty();
    if (d.conCambio) {
        const Importe efectivo =
            Importe::DesdeDouble(NumeroInicial(TxtEfectivo->text(), true)).value_or(Importe());
        d.efectivo = efectivo.Centesimas();
        d.cambio = (efectivo - Valor).Centesimas();
    }

    // The number and the log entry are written together before the paper:
    // every number spent has its entry, and an invoice that then does not
    // come out is found in the log.
    const auto emitida = Factura::Emitir(s_.carpetaPrograma, FormatoFTA, [&d](const RegistroFTA& formato) {
        DatosFactura e = d;
        e.formato = formato;
        return Factura::EntradaHFC(e);
    });
    if (!emitida) {
        avisarSinFactura(*this, emitida.estado);
        return;
    }
    FormatoFTA = *emitida;
    d.formato = FormatoFTA;

    QString cola;
    if (s_.impresora)
        cola = Impresion::ElegirImpresora(*s_.impresora, ImpresoraActual, FormatoFTA.Impresora);
    const QString noImpresa = QStringLiteral("La factura %1 %2 no ha sido impresa. Queda anotada en el "
                                             "registro de facturas (Ctrl+F).")
                                  .arg(FormatosImpresion::PrefijoLeido(FormatoFTA.Prefijo))
                                  .arg(FormatoFTA.Numero);
    const auto imprimir = [this, cola, d, noImpresa] {
        auto hoja = Impresion::Comenzar(s_.impresora, cola, d.formato.DimFuente);
        const bool impresa = hoja && Factura::Imprimir(*hoja, d);
        if (!impresa)
            AvisarImpresionFallida(cola, noImpresa);
        return impresa;
    };
    const bool impresa = imprimir();

    // The second copy comes 5 seconds later on the same queue with the same
    // number and moment; the exit or sale goes on meanwhile. When the first
    // did not come out the box has said so already.
    if (FormatoFTA.Copia != 0 && !cola.isEmpty()) {
        auto* espera = new QTimer(this);
        espera->setObjectName(QStringLiteral("TmrCopiaFactura"));
        espera->setSingleShot(true);
        espera->setInterval(kEsperaCopia);
        copiasFactura_.insert(espera, [this, cola, d, impresa, imprimir] {
            if (impresa)
                imprimir();
            else if (auto hoja = Impresion::Comenzar(s_.impresora, cola, d.formato.DimFuente))
                Factura::Imprimir(*hoja, d);
        });
        connect(espera, &QTimer::timeout, this, [this, espera] {
            espera->deleteLater();
            if (const auto imprimir = copiasFactura_.take(espera))
                imprimir();
        });
        espera->start();
    }
}

void Form1::ImprimirCopiasPendientes()
{
    // A copy still waiting when the program closes prints now: it is part of
    // an invoice already issued.
    const auto pendientes = std::exchange(copiasFactura_, {});
    for (auto it = pendientes.cbegin(); it != pendientes.cend(); ++it) {
        it.key()->stop();
        it.key()->deleteLater();
        it.value()();
    }
}

void Form1::MostrarRegistroFacturas()
{
    const QString ruta = FormatosImpresion::RutaHFC(s_.carpetaPrograma);
    // The view reads the log as this program keeps it: a log still newest
    // first at its head (not turned at start-up) is turned now, or it is
    // shown as it stands and the box says why its order is off.
    const QString comoEsta =
        QStringLiteral("El registro de facturas, empezado por un programa anterior con la "
                       "factura más reciente al comienzo, se muestra como está, sin "
                       "ponerlo en orden.");
    switch (Factura::OrdenarHFC(ruta)) {
    case Factura::OrdenHFC::EnOrden:
    case Factura::OrdenHFC::Ordenado:
    case Factura::OrdenHFC::Dejado:
        break;
    case Factura::OrdenHFC::Ocupado:
        AvisarCarpetaOcupada(comoEsta, false);
        break;
    case Factura::OrdenHFC::Fallido:
        s_.dialogos->mostrar({QStringLiteral("Quiveral - Imposible Guardar"),
                              QStringLiteral("No se pudo escribir el registro de facturas \"Recursos/"
                                             "Quiveral.HFC\" en orden; quedó como estaba. ") +
                                  comoEsta,
                              Icono::Critico, Botones::Aceptar, Respuesta::Aceptar});
        break;
    }
    // As far as the text window shows a file: the newest 16 MB.
    constexpr qint64 kMaximo = 16 * 1024 * 1024;
    const auto texto = Factura::LeerHFC(ruta, kMaximo);
    s_.mostrarTexto(QStringLiteral("Quiveral.HFC"), texto.value_or(QString()));
}

void Form1::ImprimirFacturaExtras(const FacturaExtras& factura)
{
    if (!CopiarFactura(false))
        return;
    ImprimirFactura(Importe::DesdeDiezmilesimas(factura.Total), factura.Texto,
                    FormatosImpresion::TasaExtras(FormatoFTA));
}

void Form1::ChkFactura_Click()
{
    PctBoton[0]->setFocus();
}

// ---- Format windows ---------------------------------------------------------------------------

namespace {

VentanaFormato::Enlaces enlaces(Form1& f, std::function<bool()> guardar)
{
    VentanaFormato::Enlaces e;
    e.Guardar = std::move(guardar);
    e.Ayuda = [&f](const QString& t) {
        f.LblAyuda->setText(t);
    };
    e.AyudaEnReposo = [&f] {
        f.LblAyuda->setText(Textos::TextoLineaAyuda);
    };
    e.Pitar = [&f] {
        f.Pitar();
    };
    for (int i = 1; i <= 5; ++i)
        e.Etiquetas << f.TxtEtiqueta[i]->text();
    return e;
}

// The printer box lists the installed queues and shows the stored printer;
// when it is not installed, the system's default printer; with no format
// saved, the current one.
void ponerImpresoras(Form1& f, VentanaFormato& v, const QString& almacenada, bool guardado)
{
    Impresora* impresora = f.servicios().impresora;
    const QList<ColaImpresion> colas = impresora ? impresora->colas() : QList<ColaImpresion>();
    for (const ColaImpresion& c : colas)
        v.CboImpresora->addItem(SinBlancos(c.nombre));
    QString texto;
    if (guardado && (!impresora || !Impresion::BuscarCola(colas, almacenada).isEmpty()))
        texto = almacenada;
    else if (impresora)
        texto = guardado || f.ImpresoraActual.isEmpty() ? impresora->predeterminada() : f.ImpresoraActual;
    v.CboImpresora->setEditText(SinBlancos(texto));
}

// Before a format is saved: printing on a printer that is not there prints
// nothing, so the window says so and asks.
bool impresoraLista(Form1& f, const VentanaFormato& v, const QString& documentos)
{
    Impresora* impresora = f.servicios().impresora;
    const QList<ColaImpresion> colas = impresora ? impresora->colas() : QList<ColaImpresion>();
    const QString nombre = SinBlancos(v.CboImpresora->currentText());
    QString falta;
    if (colas.isEmpty())
        falta = QStringLiteral("No hay ninguna impresora instalada, o el servicio de impresión (CUPS) no "
                               "está en marcha.");
    else if (nombre.isEmpty())
        falta = QStringLiteral("No se ha elegido ninguna impresora.");
    else if (Impresion::BuscarCola(colas, nombre).isEmpty())
        falta = QStringLiteral("La impresora \"%1\" no está instalada.").arg(nombre);
    if (falta.isEmpty())
        return true;
    return f.servicios().dialogos->mostrar(
               {QStringLiteral("Quiveral - Impresora No Encontrada"),
                falta + u' ' + documentos +
                    QStringLiteral(" no se imprimirán hasta que se elija una impresora instalada. ¿Guardar "
                                   "el formato de todos modos?"),
                Icono::Exclamacion, Botones::SiNo, Respuesta::No}) == Respuesta::Si;
}

} // namespace

void Form1::MostrarForm3()
{
    // A format that could not be saved changes nothing and says so; the
    // window stays open.
    Form3 v(enlaces(*this,
                    [this] {
                        if (!impresoraLista(*this, *form3_, QStringLiteral("Los tiquetes")))
                            return false;
                        if (!CopiarTiquete()) {
                            avisarArchivoNoGuardado(QStringLiteral("Recursos/Quiveral.TQE"));
                            return false;
                        }
                        const bool apagada = EstadoBoton[10] != 1 && NumeroInicial(EtiquetaBoton[10]) < 2;
                        MidiWav(*s_.sonido, Ruta(apagada ? QStringLiteral("ELMiR/ELMiR-3.wav")
                                                         : QStringLiteral("Sonidos/Quiveral-5.wav")));
                        ActualizarLineaTQT(marcas(*form3_));
                        EstadoBoton[10] = 1;
                        CmdNumeroFicha->show();
                        return true;
                    }),
            this);
    const bool guardado = Existe(FormatosImpresion::RutaTQE(s_.carpetaPrograma));
    ponerImpresoras(*this, v, FormatoTQE.Impresora, guardado);
    ponerComunes(v, FormatoTQE, guardado, Etiquetas);
    if (guardado)
        v.ChkFoto->setChecked(FormatoTQE.Foto != 0);
    form3_ = &v;
    v.exec();
    form3_ = nullptr;
}

void Form1::MostrarForm8()
{
    Form8 v(enlaces(*this,
                    [this] {
                        if (!impresoraLista(*this, *form8_, QStringLiteral("Las facturas")) ||
                            !CopiarFactura(true))
                            return false;
                        MidiWav(*s_.sonido,
                                Ruta(EstadoBoton[14] != 1 ? QStringLiteral("ELMiR/ELMiR-4.wav")
                                                          : QStringLiteral("Sonidos/Quiveral-5.wav")));
                        ActualizarLineaFCT(marcas(*form8_));
                        EstadoBoton[14] = 1;
                        return true;
                    }),
            this);
    // The number shown is the last one issued as the file holds it now.
    CargarArchivoFTA();
    const bool guardado = Existe(FormatosImpresion::RutaFTA(s_.carpetaPrograma));
    ponerImpresoras(*this, v, FormatoFTA.Impresora, guardado);
    ponerComunes(v, FormatoFTA, guardado, Etiquetas);
    // Rates as "#0.00" with the regional decimal mark, saved or not.
    const QChar marca = MarcaDecimalRegional();
    const auto tasa = [marca](float t) {
        return Importe::DesdeDouble(t).value_or(Importe()).FormatoDosDecimales(marca);
    };
    v.TxtImpuesto[0]->setText(tasa(guardado ? FormatosImpresion::TasaImpuesto(FormatoFTA) : 0));
    v.TxtImpuesto[1]->setText(tasa(guardado ? FormatosImpresion::TasaExtras(FormatoFTA) : 0));
    if (guardado) {
        v.TxtPrefijo->setText(FormatosImpresion::PrefijoLeido(FormatoFTA.Prefijo));
        v.MostrarNumero(QString::number(FormatoFTA.Numero));
        v.ChkCopia->setChecked(FormatoFTA.Copia != 0);
        v.ChkPuntos->setChecked(FormatoFTA.Puntos != 0);
    }
    form8_ = &v;
    v.exec();
    form8_ = nullptr;
}
