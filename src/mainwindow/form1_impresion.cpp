// Ticket and invoice formats, the receipt printer, the entry ticket, the
// invoice and its log, and the two format windows.
#include "ayudantes.h"
#include "cerrojo.h"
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

const QStringList kTamanos = {QStringLiteral("5"),  QStringLiteral("6"),    QStringLiteral("7"),
                              QStringLiteral("8"),  QStringLiteral("8,5"),  QStringLiteral("9"),
                              QStringLiteral("10"), QStringLiteral("10,5"), QStringLiteral("11"),
                              QStringLiteral("12")};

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

// What both windows show: the sizes with the stored one (or "10,5"), and when
// the format was saved its printer, header and footer; then the print flags.
template <class R>
void ponerComunes(VentanaFormato& v, const R& formato, bool guardado, const RegistroLBL& etiquetas)
{
    v.CboDimFuente->addItems(kTamanos);
    v.LimiteDimFuente = 4;
    v.CboDimFuente->setEditText(guardado ? QLocale().toString(static_cast<double>(formato.DimFuente))
                                         : QStringLiteral("10,5"));
    VentanaFormato::CambioDecimal(v.CboDimFuente->lineEdit(), v.LimiteDimFuente);
    if (guardado) {
        v.CboImpresora->setEditText(SinBlancos(formato.Impresora));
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
    Factura::CrearHFC(FormatosImpresion::RutaHFC(s_.carpetaPrograma));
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

bool Form1::CopiarFactura(bool Nuevo)
{
    if (Nuevo) {
        if (!form8_)
            return false;
        RegistroFTA r = leerComunes<RegistroFTA>(*form8_);
        r.Prefijo = FormatosImpresion::PrefijoAlmacenado(form8_->TxtPrefijo->text());
        r.Numero = FormatosImpresion::NumeroDeTexto(form8_->TxtNumEtiqueta->text());
        r.Impuesto = static_cast<float>(NumeroInicial(form8_->TxtImpuesto[0]->text(), true));
        r.ImpExtras = static_cast<float>(NumeroInicial(form8_->TxtImpuesto[1]->text(), true));
        r.Copia = booleano(form8_->ChkCopia);
        r.Puntos = booleano(form8_->ChkPuntos);
        const RegistroFTA nuevo = RegistroFTA::decodificar(r.codificar());
        // The number typed is stored under the folder's lock, so that no
        // invoice issued meanwhile by another copy is written over.
        const Cerrojo cerrojo(Ruta(QStringLiteral("Recursos")));
        if (!cerrojo || !FormatosImpresion::GuardarFTA(FormatosImpresion::RutaFTA(s_.carpetaPrograma), nuevo))
            return false;
        FormatoFTA = nuevo;
        return true;
    }
    // The next number is taken from the file and stored before any invoice
    // prints with it: a number not stored would be issued again.
    std::optional<RegistroFTA> r;
    {
        const Cerrojo cerrojo(Ruta(QStringLiteral("Recursos")));
        if (!cerrojo) {
            AvisarCarpetaOcupada(QStringLiteral("La factura no ha sido impresa."), false);
            return false;
        }
        r = FormatosImpresion::AvanzarNumeroFTA(FormatosImpresion::RutaFTA(s_.carpetaPrograma), FormatoFTA);
    }
    if (!r) {
        s_.dialogos->mostrar({QStringLiteral("Quiveral - Imposible Imprimir"),
                              QStringLiteral("No se pudo guardar el número de la factura en el formato de "
                                             "factura. La factura no ha sido impresa."),
                              Icono::Critico, Botones::Aceptar, Respuesta::Aceptar});
        return false;
    }
    FormatoFTA = *r;
    return true;
}

// ---- Entry ticket -------------------------------------------------------------------------

void Form1::ImprimirTiquete()
{
    if (!s_.impresora)
        return;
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

    const QString cola = Impresion::ElegirImpresora(*s_.impresora, ImpresoraActual, FormatoTQE.Impresora);
    if (auto hoja = Impresion::Comenzar(s_.impresora, cola, FormatoTQE.DimFuente))
        Tiquete::Imprimir(*hoja, d);
}

// ---- Invoice ----------------------------------------------------------------------------------

void Form1::ImprimirFactura(Importe Valor, const QString& Texto, float Impuesto)
{
    const QDateTime ahora = s_.reloj->ahora();
    DatosFactura d;
    d.formato = FormatoFTA;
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

    QString cola;
    if (s_.impresora) {
        cola = Impresion::ElegirImpresora(*s_.impresora, ImpresoraActual, FormatoFTA.Impresora);
        if (auto hoja = Impresion::Comenzar(s_.impresora, cola, FormatoFTA.DimFuente))
            Factura::Imprimir(*hoja, d);
    }
    // One entry per invoice, written at once: a copy still waiting is the same invoice.
    enum class Anotacion { Hecha, Ocupada, Fallida };
    const Anotacion anotacion = [&] {
        const Cerrojo cerrojo(Ruta(QStringLiteral("Recursos")));
        if (!cerrojo)
            return Anotacion::Ocupada;
        return Factura::AgregarHFC(FormatosImpresion::RutaHFC(s_.carpetaPrograma), Factura::EntradaHFC(d))
                   ? Anotacion::Hecha
                   : Anotacion::Fallida;
    }();
    const QString sinAnotar =
        QStringLiteral("La factura fue impresa, pero no ha sido anotada en el registro de "
                       "facturas.");
    if (anotacion == Anotacion::Ocupada)
        AvisarCarpetaOcupada(sinAnotar, false);
    else if (anotacion == Anotacion::Fallida)
        s_.dialogos->mostrar({QStringLiteral("Quiveral - Imposible Guardar"),
                              QStringLiteral("No se pudo escribir en el registro de facturas. ") + sinAnotar,
                              Icono::Critico, Botones::Aceptar, Respuesta::Aceptar});

    // The second copy comes 5 seconds later on the same queue with the same
    // number and moment; the exit or sale goes on meanwhile.
    if (FormatoFTA.Copia != 0 && !cola.isEmpty()) {
        auto* espera = new QTimer(this);
        espera->setObjectName(QStringLiteral("TmrCopiaFactura"));
        espera->setSingleShot(true);
        espera->setInterval(kEsperaCopia);
        copiasFactura_.insert(espera, [this, cola, d] {
            if (auto hoja = Impresion::Comenzar(s_.impresora, cola, d.formato.DimFuente))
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

void Form1::ImprimirFacturaExtras(const FacturaExtras& factura)
{
    if (!CopiarFactura(false))
        return;
    ImprimirFactura(Importe::DesdeDiezmilesimas(factura.Total), factura.Texto, FormatoFTA.ImpExtras);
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

// The printer box lists the installed queues and shows the current one.
void ponerImpresoras(Form1& f, VentanaFormato& v)
{
    Impresora* impresora = f.servicios().impresora;
    if (!impresora)
        return;
    for (const ColaImpresion& c : impresora->colas())
        v.CboImpresora->addItem(SinBlancos(c.nombre));
    const QString actual = f.ImpresoraActual.isEmpty() ? impresora->predeterminada() : f.ImpresoraActual;
    v.CboImpresora->setEditText(SinBlancos(actual));
}

} // namespace

void Form1::MostrarForm3()
{
    // A format that could not be saved changes nothing and says so; the
    // window stays open.
    Form3 v(enlaces(*this,
                    [this] {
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
    ponerImpresoras(*this, v);
    const bool guardado = Existe(FormatosImpresion::RutaTQE(s_.carpetaPrograma));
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
                        if (!CopiarFactura(true)) {
                            avisarArchivoNoGuardado(QStringLiteral("Recursos/Quiveral.FTA"));
                            return false;
                        }
                        MidiWav(*s_.sonido,
                                Ruta(EstadoBoton[14] != 1 ? QStringLiteral("ELMiR/ELMiR-4.wav")
                                                          : QStringLiteral("Sonidos/Quiveral-5.wav")));
                        ActualizarLineaFCT(marcas(*form8_));
                        EstadoBoton[14] = 1;
                        return true;
                    }),
            this);
    ponerImpresoras(*this, v);
    const bool guardado = Existe(FormatosImpresion::RutaFTA(s_.carpetaPrograma));
    ponerComunes(v, FormatoFTA, guardado, Etiquetas);
    if (guardado) {
        const QChar marca = MarcaDecimalRegional();
        const auto tasa = [marca](float t) {
            return Importe::DesdeDouble(t).value_or(Importe()).FormatoDosDecimales(marca);
        };
        v.TxtPrefijo->setText(FormatosImpresion::PrefijoLeido(FormatoFTA.Prefijo));
        v.TxtNumEtiqueta->setText(QString::number(FormatoFTA.Numero));
        v.TxtImpuesto[0]->setText(tasa(FormatoFTA.Impuesto));
        v.TxtImpuesto[1]->setText(tasa(FormatoFTA.ImpExtras));
        v.ChkCopia->setChecked(FormatoFTA.Copia != 0);
        v.ChkPuntos->setChecked(FormatoFTA.Puntos != 0);
    }
    form8_ = &v;
    v.exec();
    form8_ = nullptr;
}
