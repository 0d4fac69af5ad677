// Function lock, screen state, usage log and the extras log.
#include "archivoregistros.h"
#include "ayudantes.h"
#include "cerrojo.h"
#include "dialogos.h"
#include "documentos.h"
#include "estadopantalla.h"
#include "form1.h"
#include "registrouso.h"
#include "reloj.h"

#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {

// Builds a solid square of the given colour and side, used as an indicator picture without needing
// an image file.
QPixmap marcador(const QColor& color, int lado)
{
    QPixmap p(lado, lado);
    p.fill(color);
    return p;
}

} // namespace

// CargarEstadoMonitor and CargarOpcionesPantalla dereference ImgPanico and CmdNumeroFicha, so this
// must run before either of them.
void Form1::crearControlesBarra()
{
    QWidget* central = centralWidget();
    // Defaults for buttons 7, 8 and 9, in the same order as minutosF1, minutosF2 and minutosF3.
    // They stay in force when no screen state is saved.
    EtiquetaBoton[7] = QStringLiteral("15");
    EtiquetaBoton[8] = QStringLiteral("60");
    EtiquetaBoton[9] = QStringLiteral("30");

    // ImgIndicador[0] is only styled here. Its visibility later acts as the lock switch that
    // ExisteFuncion reads.
    ImgIndicador[0]->setPixmap(marcador(QColor(0xC0, 0, 0), 16));
    ImgIndicador[0]->setToolTip(QStringLiteral(" Funciones Bloqueadas "));

    ImgPanico = new QLabel(central);
    ImgPanico->setObjectName(QStringLiteral("ImgPanico"));
    ImgPanico->setGeometry(8, 536, 20, 20);
    ImgPanico->setPixmap(marcador(QColor(0xFF, 0, 0), 20));
    // Stays hidden unless the saved options set the panic flag.
    ImgPanico->hide();

    CmdNumeroFicha = new QPushButton(central);
    CmdNumeroFicha->setObjectName(QStringLiteral("CmdNumeroFicha"));
    CmdNumeroFicha->setGeometry(284, 8, 24, 22);
    CmdNumeroFicha->hide();
}

// ---- Function lock ---------------------------------------------------------------

void Form1::CargarContraseña()
{
    const Bloqueo::Estado e = Bloqueo::CargarContraseña(RegistroExtras::Ruta(s_.carpetaPrograma),
                                                        Bloqueo::RutaClave(s_.carpetaPrograma));
    Contraseña = e.Contraseña;
    MascaraBloqueo = e.MascaraBloqueo;
    // The indicator is only ever shown here, never hidden. A state that is not active leaves it as
    // it was.
    if (Bloqueo::IndicadorActivo(e))
        ImgIndicador[0]->show();
    if (e.ClaveNoGuardada)
        avisarClaveNoGuardada();
}

void Form1::avisarClaveNoGuardada()
{
    s_.dialogos->mostrar(
        {QStringLiteral("Quiveral - Imposible Guardar"),
         QStringLiteral("No se pudo guardar la contraseña del administrador en el archivo "
                        "\"Recursos/Quiveral.PWD\". La protección de funciones sigue como estaba."),
         Icono::Critico, Botones::Aceptar, Respuesta::Aceptar});
}

// The indicator is recomputed from the in-memory password and mask whatever the save result. For
// example, a mask of "0010" with a password and BloquearElegidas set shows it, while "0000" hides
// it. Only Guardado::Hecho returns true.
bool Form1::CopiarContraseña(bool BloquearElegidas)
{
    const Bloqueo::Guardado g =
        Bloqueo::CopiarContraseña(RegistroExtras::Ruta(s_.carpetaPrograma),
                                  Bloqueo::RutaClave(s_.carpetaPrograma), {Contraseña, MascaraBloqueo});
    if (g == Bloqueo::Guardado::Ocupado)
        AvisarCarpetaOcupada(QStringLiteral("La protección de funciones sigue como estaba."), false);
    else if (g == Bloqueo::Guardado::Fallo)
        avisarClaveNoGuardada();
    ImgIndicador[0]->setVisible(BloquearElegidas && !Contraseña.vacia() && MascaraBloqueo.contains(u'1'));
    return g == Bloqueo::Guardado::Hecho;
}

bool Form1::ExisteFuncion(int Estado, bool Turno)
{
    // Permitida weighs whether a password exists, the function's mask state, Turno and the
    // indicator's visibility. On denial the box is shown and false tells the caller to skip the
    // action.
    if (Bloqueo::Permitida(!Contraseña.vacia(), Estado, Turno, !ImgIndicador[0]->isHidden()))
        return true;
    s_.dialogos->mostrar({QStringLiteral("Quiveral - Acceso Denegado"),
                          QStringLiteral("Esta función ha sido bloqueada por el administrador."),
                          Icono::Exclamacion, Botones::Aceptar, Respuesta::Aceptar});
    return false;
}

// Looks up one position of the mask. For example, ImgCambiarFondo_Click asks for position 11.
int Form1::EstadoMascara(int posicion) const
{
    return Bloqueo::EstadoFuncion(MascaraBloqueo, posicion);
}

// ---- Screen state -----------------------------------------------------------------

void Form1::CargarEstadoMonitor()
{
    const QString ruta = EstadoPantalla::Ruta(s_.carpetaPrograma);
    // When the file is missing or the record unreadable, nothing changes and the defaults from
    // crearControlesBarra remain.
    if (!Existe(ruta))
        return;
    const auto r = EstadoPantalla::Leer(ruta, EstadoPantalla::kRegistroMonitor);
    if (!r)
        return;
    // The raw record is kept in DatosEXT. GuardarOpcionesPantalla builds its record over whatever
    // DatosEXT holds when it runs.
    DatosEXT = *r;
    const EstadoPantalla::Monitor m = EstadoPantalla::LeerMonitor(*r);
    EtiquetaBoton[7] = m.minutosF1;
    EtiquetaBoton[8] = m.minutosF2;
    EtiquetaBoton[9] = m.minutosF3;
    // Same effect as saving a ticket format: EstadoBoton[10] becomes 1 and the ticket-number
    // button appears.
    if (m.tiquetes) {
        EstadoBoton[10] = 1;
        CmdNumeroFicha->show();
    }
    EstadoBoton[14] = m.facturas;
    // Runs last, after the labels are set, so the restored button shows its saved minutes.
    ActivarMonitorGuardado(m.monitor);
}

void Form1::CargarOpcionesPantalla()
{
    const QString ruta = EstadoPantalla::Ruta(s_.carpetaPrograma);
    if (!Existe(ruta))
        return;
    const auto r = EstadoPantalla::Leer(ruta, EstadoPantalla::kRegistroOpciones);
    if (!r)
        return;
    DatosEXT = *r;
    const EstadoPantalla::Opciones o = EstadoPantalla::LeerOpciones(*r);
    if (o.codigoBarras)
        CambiarModoCodigo();
    if (o.panico)
        ImgPanico->show();
    EtiquetaFondo = o.fondo;
    // The camera-off flag is kept for the record only: start-up switches the
    // camera off when it finds none, not because it was off at closing.
}

// Writes the same fields CargarEstadoMonitor reads back. EtiquetaMinutos becomes the value that
// ActivarMonitorGuardado acts on at the next load.
void Form1::GuardarEstadoMonitor()
{
    EstadoPantalla::Monitor m;
    m.monitor = EtiquetaMinutos;
    m.facturas = static_cast<qint16>(EstadoBoton[14]);
    m.tiquetes = EstadoBoton[10] == 1;
    m.minutosF1 = EtiquetaBoton[7];
    m.minutosF2 = EtiquetaBoton[8];
    m.minutosF3 = EtiquetaBoton[9];
    // DatosEXT now holds the monitor record. A later GuardarOpcionesPantalla starts from it.
    DatosEXT = EstadoPantalla::RegistroMonitor(m);
    EscribirRegistro(EstadoPantalla::Ruta(s_.carpetaPrograma), EstadoPantalla::kRegistroMonitor, DatosEXT);
}

void Form1::GuardarOpcionesPantalla()
{
    EstadoPantalla::Opciones o;
    o.codigoBarras = ModoCodigoBarras();
    // Panic is stored as the visibility of its marker, the same thing CargarOpcionesPantalla
    // restores.
    o.panico = !ImgPanico->isHidden();
    o.fondo = EtiquetaFondo;
    o.camaraApagada = !ImgIndicador[4]->isHidden();
    DatosEXT = EstadoPantalla::RegistroOpciones(DatosEXT, o);
    EscribirRegistro(EstadoPantalla::Ruta(s_.carpetaPrograma), EstadoPantalla::kRegistroOpciones, DatosEXT);
}

void Form1::ActivarMonitorGuardado(const QString& monitor)
{
    // "1", "2" and "3" click buttons 7, 8 and 9. For example, "2" clicks button 8, whose label is
    // minutosF2. "0" runs the monitor timer handler once. Any other value, empty included, does
    // nothing.
    if (monitor == QStringLiteral("1") || monitor == QStringLiteral("2") || monitor == QStringLiteral("3"))
        PctBoton_Click(6 + monitor.toInt());
    else if (monitor == QStringLiteral("0"))
        TmrMonitor_Timer();
}

// ---- Usage log ----------------------------------------------------------------------

bool Form1::RegistrarHoraTrabajo(const QString& Funcion)
{
    return registrarUso(Funcion, s_.reloj->ahora());
}

bool Form1::registrarUso(const QString& funcion, const QDateTime& ahora, int minutos)
{
    // Every usage entry is filed under CodigoPorteria in the program folder's usage log.
    return RegistroUso::RegistrarHoraTrabajo(RegistroUso::Ruta(s_.carpetaPrograma), CodigoPorteria, funcion,
                                             ahora, minutos);
}

void Form1::TmrHorario_Timer()
{
    const QDateTime ahora = s_.reloj->ahora();
    // RegistroUso::TmrHorario decides every step from the last check, the last minute and the
    // current time. The exit stamp is passed only while a ticket is at exit.
    const auto paso = RegistroUso::TmrHorario(
        UltimaRevision, UltimoMinuto, ahora, FichaEnSalida() ? std::optional(EstampaSalida()) : std::nullopt);
    if (paso.cambioHora)
        registrarUso(QStringLiteral("24"), ahora);
    if (paso.renovarRevision)
        UltimaRevision = ahora;
    if (paso.minutoNuevo) {
        // Each new minute is logged as function "0" with 1 minute. UltimoMinuto then holds 0–59,
        // so the same minute is not counted twice.
        registrarUso(QStringLiteral("0"), ahora, 1);
        UltimoMinuto = static_cast<quint8>(ahora.time().minute());
    }
    if (paso.cancelarSalida) {
        // Key 27 is Escape: the pending exit is cancelled as if the operator pressed it, then the
        // warning sound plays.
        Form_KeyDown(27, 0);
        MidiWav(*s_.sonido, Ruta(QStringLiteral("Sonidos/Quiveral-7.wav")));
    }
}

void Form1::ImprimirHoraTrabajo()
{
    MostrarReporte(RegistroUso::LineasHoraTrabajo(RegistroUso::Ruta(s_.carpetaPrograma), CodigoPorteria));
}

// ---- Extras log ----------------------------------------------------------------------

bool Form1::RegistrarValorExtra(const VentaExtras& venta)
{
    RegistroExtras::Venta v;
    {
        // The Recursos lock is held only for the write. The block releases it before any box or
        // invoice printing.
        const Cerrojo cerrojo(Ruta(QStringLiteral("Recursos")));
        if (!cerrojo) {
            // A busy folder writes nothing and returns false.
            AvisarCarpetaOcupada(QStringLiteral("La venta de extras no ha sido registrada."), false);
            return false;
        }
        v = RegistroExtras::RegistrarValorExtra(RegistroExtras::Ruta(s_.carpetaPrograma), venta,
                                                s_.reloj->ahora());
    }
    // A failed write is reported only when the sale had items. An unregistered sale with no items
    // still returns true.
    if (!v.registrada && !venta.Articulos.isEmpty()) {
        s_.dialogos->mostrar(
            {QStringLiteral("Quiveral - Imposible Guardar"),
             QStringLiteral("No se pudo escribir en el registro de extras. La venta de extras no "
                            "ha sido registrada."),
             Icono::Critico, Botones::Aceptar, Respuesta::Aceptar});
        return false;
    }
    // The invoice prints only when the log returned one for this sale.
    if (v.factura)
        ImprimirFacturaExtras(*v.factura);
    return true;
}

void Form1::ReiniciarContadorExtras()
{
    const QString ruta = RegistroExtras::Ruta(s_.carpetaPrograma);
    if (!Existe(ruta))
        return;
    // Two confirmations, both defaulting to No. Declining either leaves the counter untouched.
    if (!s_.dialogos->preguntar(QStringLiteral("Quiveral - Reiniciar Extras"),
                                QStringLiteral("¿Desea realmente reiniciar el contador de extras?"),
                                Icono::Exclamacion, Respuesta::No))
        return;
    if (!s_.dialogos->preguntar(
            QStringLiteral("Quiveral - ADVERTENCIA"),
            QStringLiteral("Está a punto de reiniciar el contador de extras.\n¿Desea continuar?"),
            Icono::Critico, Respuesta::No))
        return;
    bool ocupada = false;
    {
        const Cerrojo cerrojo(Ruta(QStringLiteral("Recursos")));
        if (cerrojo)
            RegistroExtras::Reiniciar(ruta);
        else
            ocupada = true;
    }
    // The sound plays whenever the lock was taken; the result of Reiniciar is not checked.
    if (ocupada) {
        AvisarCarpetaOcupada(QStringLiteral("El contador de extras no ha sido reiniciado."), false);
        return;
    }
    MidiWav(*s_.sonido, Ruta(QStringLiteral("Sonidos/Quiveral-8.wav")));
}
