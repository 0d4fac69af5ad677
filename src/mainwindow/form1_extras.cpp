// The extras sale window and the two extras reports.
#include "archivoregistros.h"
#include "ayudantes.h"
#include "dialogos.h"
#include "documentos.h"
#include "form1.h"
#include "form4.h"
#include "reloj.h"
#include "reporteextras.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>

// The window lives on the stack. form4_ points to it only while it exists and is cleared on both
// exits, so CargarArticulosForm4 and ActualizarInfoForm4 do nothing outside it.
void Form1::MostrarForm4()
{
    Form4::Enlaces enlaces;
    enlaces.RegistrarValorExtra = [this](const VentaExtras& venta) {
        return RegistrarValorExtra(venta);
    };
    enlaces.Pitar = [this] {
        Pitar();
    };
    Form4 ventana(enlaces, Articulos, this);
    form4_ = &ventana;
    CargarArticulosForm4();
    // An empty price list opens no window and sends key 84 with modifier 2 instead.
    if (ventana.LstArticulo->count() == 0) {
        form4_ = nullptr;
        Form_KeyDown(84, 2);
        return;
    }
    LimpiarSeleccion();
    MidiWav(*s_.sonido, Ruta(QStringLiteral("Sonidos/Quiveral-5.wav")));
    ventana.AgregarCantidades();
    // The invoice box is pre-ticked only once an invoice format has been saved (EstadoBoton[14] ==
    // 1).
    if (EstadoBoton[14] == 1) {
        ventana.ChkFactura->setChecked(true);
        ventana.ChkFactura->show();
        ventana.ImgIndicador->show();
    }
    ActualizarInfoForm4();
    ventana.exec();
    form4_ = nullptr;
}

void Form1::CargarArticulosForm4()
{
    if (!form4_)
        return;
    const QList<ArticuloLista> lista = Articulos::LeerListaPrecios(TablaXTR);
    form4_->AgregarArticulos(lista);
    // One sale item per list line, each new one at quantity 1.
    Articulos.resize(form4_->LstArticulo->count());
    // The list lines are the last rows of the box. For example, 2 existing rows plus 4 read gives
    // 6 rows and primera 2, so entries 2–5 are set.
    const qsizetype primera = Articulos.size() - lista.size();
    for (qsizetype k = 0; k < lista.size(); ++k)
        Articulos[primera + k] = {1, lista[k].PrecioUnitario};
}

void Form1::ActualizarInfoForm4()
{
    if (form4_)
        form4_->ActualizarInfo();
}

// ---- Extras reports ---------------------------------------------------------------------

namespace {

ReporteExtras::Datos datosReporte(const Form1& f, const QDateTime& ahora)
{
    const QString ext = RegistroExtras::Ruta(f.servicios().carpetaPrograma);
    ReporteExtras::Datos d;
    d.existeRegistro = Existe(ext);
    // Sales are read only when the extras log exists, limited to the open shift.
    if (d.existeRegistro)
        d.ventas = RegistroExtras::LeerVentas(ext, f.TurnoAbierto);
    d.articulos = Articulos::LeerListaPrecios(f.TablaXTR);
    d.ahora = ahora;
    d.codigoPorteria = f.CodigoPorteria;
    d.turnoAbierto = f.TurnoAbierto;
    d.inicioTurno = f.InicioTurno;
    d.moneda = f.Moneda;
    d.marcaDecimal = MarcaDecimalRegional();
    return d;
}

} // namespace

void Form1::MostrarReporte(const QStringList& lineas)
{
    const QString rgt = Ruta(QStringLiteral("Recursos/Quiveral.RGT"));
    ArchivoRegistros::atributosNormales(rgt);
    // When the print file cannot be written, the box names the program folder and nothing is
    // opened.
    if (!Documentos::Escribir(rgt, lineas)) {
        s_.dialogos->mostrar(
            {QStringLiteral("Quiveral - Imposible Imprimir"),
             QStringLiteral("La carpeta '%1' está protegida contra escritura. No es posible crear el "
                            "archivo de impresión \"Quiveral.RGT\".")
                 .arg(QDir::toNativeSeparators(s_.carpetaPrograma)),
             Icono::Exclamacion, Botones::Aceptar, Respuesta::Aceptar});
        return;
    }
    s_.abrirTexto(rgt, false, false);
}

void Form1::ImprimirValorExtra()
{
    // Summary and detail use the same data, taken at one clock reading.
    MostrarReporte(ReporteExtras::Resumen(datosReporte(*this, s_.reloj->ahora())));
}

void Form1::ImprimirContadorExtra()
{
    MostrarReporte(ReporteExtras::Detalle(datosReporte(*this, s_.reloj->ahora())));
}
