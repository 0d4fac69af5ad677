// The reports: the status, search and single-token report of the record
// list, the day-history and work-shift report, the new-member and points pages.
#include "archivoregistros.h"
#include "ayudantes.h"
#include "cerrojo.h"
#include "cobro.h"
#include "dialogos.h"
#include "diario.h"
#include "form1.h"
#include "form2.h"
#include "formatos.h"
#include "impresora.h"
#include "listas.h"
#include "reloj.h"
#include "reporteestado.h"
#include "reportehistorial.h"
#include "reportepagina.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QUrl>

namespace {

// A search-window time as "hh:mm": 00:00 when the text is not a time.
QString horaBusqueda(const QString& texto)
{
    return HoraMinutos(Listas::LeerHoraEscrita(texto).value_or(QTime(0, 0)));
}

// A search-window date as "dd/MM/yyyy", or the text as it is.
QString fechaBusqueda(const QString& texto)
{
    const std::optional<QDate> d = Listas::LeerFechaEscrita(texto);
    return d ? FechaLarga(*d) : texto;
}

// The wait cursor while a report page is written (a page of a million rows
// takes seconds), put back on every way out and before any box.
class CursorEspera {
public:
    CursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorEspera() { QApplication::restoreOverrideCursor(); }
    CursorEspera(const CursorEspera&) = delete;
    CursorEspera& operator=(const CursorEspera&) = delete;
};

} // namespace

bool Form1::AbrirPaginaReporte(ReportePagina::Archivo& pagina)
{
    ArchivoRegistros::atributosNormales(Ruta(QStringLiteral("Recursos/Quiveral.HTML")));
    if (pagina.Abrir())
        return true;
    FallaPaginaReporte();
    return false;
}

void Form1::FallaPaginaReporte()
{
    s_.dialogos->mostrar(
        {QStringLiteral("Quiveral - Imposible Imprimir"),
         QStringLiteral("La carpeta '%1' está protegida contra escritura. No es posible crear el "
                        "archivo de impresión \"Quiveral.HTML\".")
             .arg(QDir::toNativeSeparators(s_.carpetaPrograma)),
         Icono::Exclamacion, Botones::Aceptar, Respuesta::Aceptar});
}

void Form1::MostrarPaginaReporte(ReportePagina::Archivo& pagina)
{
    if (!pagina.Terminar()) {
        FallaPaginaReporte();
        return;
    }
    const QString ruta = QDir(s_.carpetaPrograma).absoluteFilePath(QStringLiteral("Recursos/Quiveral.HTML"));
    paginaReporte_ = PaginaReporte::Entregada;
    const quint64 esta = ++paginasMostradas_;
    // The box gives the page's path for the operator to open it by hand, so
    // that page is kept for as long as it is the page. The path stands on a
    // line of its own that is never broken (a box breaks plain text after
    // each "/"), so it reads, and copies, whole.
    AbrirEnEscritorio(QUrl::fromLocalFile(ruta), QStringLiteral("Quiveral - Imposible Mostrar Informe"),
                      QStringLiteral("No fue posible abrir el navegador para mostrar el informe. El informe "
                                     "fue escrito en el archivo:<p style=\"white-space:pre\">%1</p>")
                          .arg(QDir::toNativeSeparators(ruta).toHtmlEscaped()),
                      [this, esta] {
                          if (paginasMostradas_ == esta)
                              paginaReporte_ = PaginaReporte::SinAbrir;
                      });
}

void Form1::BorrarReportes()
{
    // The text window read its report when it opened; the browser reads the
    // page when it gets to it, so a page handed to it stays for now, and so
    // does a page the operator was told to open by hand.
    if (paginaReporte_ == PaginaReporte::Libre)
        return Listas::BorrarReportes(s_.carpetaPrograma);
    const QString rgt = Ruta(QStringLiteral("Recursos/Quiveral.RGT"));
    ArchivoRegistros::atributosNormales(rgt);
    QFile::remove(rgt);
}

void Form1::BorrarReportesEntregados()
{
    if (paginaReporte_ == PaginaReporte::Entregada)
        paginaReporte_ = PaginaReporte::Libre;
    BorrarReportes();
}

void Form1::BorrarTodosLosReportes()
{
    paginaReporte_ = PaginaReporte::Libre;
    BorrarReportes();
}

void Form1::DatosReporte(ReporteEstado::Comun& d, const QDateTime& ahora)
{
    for (int i = 1; i <= 5; ++i)
        d.captions << TxtEtiqueta[i]->text();
    for (int i = 0; i < CboTarifa[1]->count(); ++i)
        d.categorias << CboTarifa[1]->itemText(i);
    d.moneda = Moneda;
    d.porteria = CodigoPorteria;
    d.hora = HoraMinutos(ahora.time());
    d.fecha = FechaLarga(ahora.date());
    d.marca = MarcaDecimalRegional();
    d.rutaCompartida = RutaCompartida;
    // A photo folder reached through a link is not looked into.
    d.existe = [base = RutaCompartida](const QString& ruta) {
        return ReportePagina::HayFoto(ruta, base);
    };
    d.fotosEn = [base = RutaCompartida](const QString& carpeta) {
        return ReportePagina::FotosEnCompartida(carpeta, base);
    };
    d.duracion = [](QStringView e, QStringView s) {
        return Cobro::CalcularTiempo(e, s).Texto;
    };
}

std::unique_ptr<Hoja> Form1::HojaReporte(QString& cola)
{
    cola.clear();
    if (!s_.impresora)
        return nullptr;
    const bool factura = EstadoBoton[14] == 1;
    cola = Impresion::ElegirImpresora(*s_.impresora, ImpresoraActual,
                                      factura ? FormatoFTA.Impresora : FormatoTQE.Impresora);
    return Impresion::Comenzar(s_.impresora, cola, factura ? FormatoFTA.DimFuente : FormatoTQE.DimFuente);
}

// The report's ticket asked for did not reach the printer: said once the page is written.
void Form1::TerminarHojaReporte(std::unique_ptr<Hoja>& hoja, const QString& cola)
{
    if (!hoja || !hoja->terminar())
        AvisarImpresionFallida(cola, QStringLiteral("El reporte no ha sido impreso en tiquete."));
}

namespace {

// Printed report lines on the document, when there is one.
ReporteEstado::Impreso impresoEn(const std::unique_ptr<Hoja>& hoja)
{
    return [&hoja](const QString& texto, bool negrita) {
        if (!hoja)
            return;
        hoja->negrita(negrita);
        hoja->imprimir(texto);
        hoja->negrita(false);
    };
}

} // namespace

// False, with the box said, while an operation another gate left half done
// may still be put back in the shared folder: no report is made from it.
bool Form1::CarpetaLista()
{
    if (Diario::Listo(RutaCompartida))
        return true;
    AvisarCarpetaOcupada(QStringLiteral("El reporte no ha sido hecho."));
    return false;
}

void Form1::ImprimirEstado(bool FormatoTiquete, bool ImprimirDetalle)
{
    if (NumRegistros < 1) {
        MidiWav(*s_.sonido, Ruta(QStringLiteral("Sonidos/Quiveral-5.wav")));
        return;
    }
    const bool ficha = TxtCampo[0]->isHidden();
    const qint32 k = PctFichaTag.toInt();
    // A shown record outside the list gets no page at all.
    const std::optional<RegistroACT> mostrado = ficha ? EntradaLista(k) : std::nullopt;
    if (ficha && (k > NumRegistros || !mostrado))
        return;

    ReportePagina::Archivo pagina(Ruta(QStringLiteral("Recursos/Quiveral.HTML")));
    if (!AbrirPaginaReporte(pagina))
        return;
    MidiWav(*s_.sonido, Ruta(QStringLiteral("Sonidos/Quiveral-5.wav")));

    ReporteEstado::Datos d;
    DatosReporte(d, s_.reloj->ahora());
    d.crudo = [this](qint32 n) {
        return n >= 1 && n <= ListaRegistros.cuenta() ? ListaRegistros.bytes(n) : QByteArrayView();
    };
    d.numRegistros = NumRegistros;
    d.busqueda = EstadoBoton[4] == 1;
    if (d.busqueda && Busqueda) {
        d.horaInicio = horaBusqueda(Busqueda->TxtCampo[0]->text());
        d.fechaInicio = fechaBusqueda(Busqueda->TxtCampo[1]->text());
        d.horaFinal = horaBusqueda(Busqueda->TxtCampo[2]->text());
        d.fechaFinal = fechaBusqueda(Busqueda->TxtCampo[3]->text());
    } else if (d.busqueda) {
        d.horaInicio = d.horaFinal = QStringLiteral("00:00");
    }
    d.monitorSalidas = EstadoBoton[9] == 1;
    d.formatoTiquete = FormatoTiquete && !ficha;
    d.imprimirDetalle = ImprimirDetalle;

    if (ficha) {
        ReporteEstado::PaginaFicha(d, *mostrado, pagina.sumidero());
        MostrarPaginaReporte(pagina);
        return;
    }

    QString cola;
    std::unique_ptr<Hoja> hoja = d.formatoTiquete ? HojaReporte(cola) : nullptr;
    {
        const CursorEspera espera;
        ReporteEstado::Escribir(d, pagina.sumidero(), impresoEn(hoja), ResumenCategoria);
        if (d.formatoTiquete)
            TerminarHojaReporte(hoja, cola);
    }
    MostrarPaginaReporte(pagina);
}

void Form1::ImprimirHistorial(bool FormatoTiquete, bool ImprimirDetalle)
{
    const QString ruta = RutaCompartida + QStringLiteral("/Quiveral.HST");
    if (!Listas::Legible(ruta) || !CarpetaLista())
        return;
    ReportePagina::Archivo pagina(Ruta(QStringLiteral("Recursos/Quiveral.HTML")));
    if (!AbrirPaginaReporte(pagina))
        return;
    MidiWav(*s_.sonido, Ruta(QStringLiteral("Sonidos/Quiveral-5.wav")));

    ReporteHistorial::Datos d;
    DatosReporte(d, s_.reloj->ahora());
    d.formatoTiquete = FormatoTiquete;
    d.imprimirDetalle = ImprimirDetalle;
    d.turnoAbierto = TurnoAbierto;
    d.inicioTurno = InicioTurno;
    d.existeTurno = [this](qint16 marca) {
        return ExisteTurno(marca);
    };
    QString cola;
    std::unique_ptr<Hoja> hoja = FormatoTiquete ? HojaReporte(cola) : nullptr;
    Listas::LectorHistorial hst(ruta);
    {
        const CursorEspera espera;
        ReporteHistorial::Historial(d, hst, pagina.sumidero(), impresoEn(hoja), ResumenCategoria);
        if (FormatoTiquete)
            TerminarHojaReporte(hoja, cola);
    }
    MostrarPaginaReporte(pagina);
}

void Form1::ImprimirDocumentoID(const QString& archivo)
{
    const QString ruta = RutaCompartida + u'/' + archivo;
    if (!Listas::Legible(ruta) || !CarpetaLista())
        return;
    ReportePagina::Archivo pagina(Ruta(QStringLiteral("Recursos/Quiveral.HTML")));
    if (!AbrirPaginaReporte(pagina))
        return;

    ReporteHistorial::Datos d;
    DatosReporte(d, s_.reloj->ahora());
    d.existeTurno = [this](qint16 marca) {
        return ExisteTurno(marca);
    };
    d.limiteReporte = LimiteReporte;
    Listas::LectorHistorial registro(ruta);
    {
        const CursorEspera espera;
        ReporteHistorial::DocumentoID(d, ReporteHistorial::EsNuevos(archivo), registro, pagina.sumidero());
    }
    MostrarPaginaReporte(pagina);
}
