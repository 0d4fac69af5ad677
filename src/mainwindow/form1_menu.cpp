// The function menu, the function-lock window, work shifts and the photo boxes'
// pointer events.
#include "ayudantes.h"
#include "cerrojo.h"
#include "dialogos.h"
#include "eventos.h"
#include "form1.h"
#include "form5.h"
#include "form7.h"
#include "formatos.h"
#include "reloj.h"
#include "turnos.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

// ---- Function menu ------------------------------------------------------------------

void Form1::MostrarForm5()
{
    // A page of an earlier report has had its time in the browser.
    BorrarReportesEntregados();
    Form5 ventana(*this, this);
    form5_ = &ventana;
    ventana.CmdMenu[0]->setText(MenuForm5.CmdMenu[0]);
    ventana.CmdMenu[1]->setText(MenuForm5.CmdMenu[1]);
    ventana.CmdMenu[1]->setEnabled(MenuForm5.CmdMenu1Habilitado);
    ventana.LstMenu->addItems(MenuForm5.LstMenu);
    if (MenuForm5.seleccionado >= 0 && MenuForm5.seleccionado < ventana.LstMenu->count())
        ventana.LstMenu->setCurrentRow(MenuForm5.seleccionado);
    ventana.LstMenu->setFocus();
    ventana.exec();
    form5_ = nullptr;
    BorrarReportes();
    if (ventana.teclaPendiente)
        Form_KeyDown(ventana.teclaPendiente->first, ventana.teclaPendiente->second);
    else if (ventana.soportePendiente)
        AbrirEnlaceWeb(Ajustes.DireccionSoporte);
}

// ---- Function-lock window -------------------------------------------------------------

// A window an unlock left hidden is shown again, in full and without asking;
// otherwise a new one is loaded.
void Form1::MostrarForm7()
{
    if (!form7_) {
        form7_ = new Form7(*this, this);
        form7_->Form_Load();
    }
    const QPointer<Form7> ventana = form7_;
    ventana->mostrar();
    if (ventana && ventana->descargada()) {
        delete ventana.data();
        form7_ = nullptr;
    }
}

void Form1::DescargarForm7()
{
    if (!form7_)
        return;
    form7_->DescargarAlSalir();
    delete form7_;
    form7_ = nullptr;
}

// ---- Work shifts ---------------------------------------------------------------------

void Form1::IniciarTurno()
{
    // Each file on its own: one that cannot be marked leaves the others and
    // the shift as they are.
    Turnos::MarcarExtras(Ruta(QStringLiteral("Recursos/Quiveral.EXT")));
    for (const char* nombre : {"/Quiveral.HST", "/Quiveral.NSR", "/Quiveral.CRD"})
        Turnos::MarcarUltimoACT(RutaCompartida + QLatin1String(nombre));
    InicioTurno = EstampaTiempo(s_.reloj->ahora());
}

bool Form1::ExisteTurno(const qint16& MarcaTurno) const
{
    return Turnos::ExisteTurno(TurnoAbierto, MarcaTurno);
}

bool Form1::ComenzarTurno()
{
    // Recursos and then the shared folder are held for all the marks: a
    // busy folder leaves every file as it was, and the shift closed.
    const QDateTime ahora = s_.reloj->ahora();
    std::optional<bool> ocupada; // a folder stayed busy: true the shared folder, false Recursos
    bool usoAnotado = false;
    {
        const Cerrojo recursos(Ruta(QStringLiteral("Recursos")));
        if (!recursos) {
            ocupada = false;
        } else {
            const Cerrojo compartida(RutaCompartida);
            if (!compartida) {
                ocupada = true;
            } else {
                usoAnotado = registrarUso(QStringLiteral("22"), ahora);
                IniciarTurno();
            }
        }
    }
    if (ocupada) {
        AvisarCarpetaOcupada(
            QStringLiteral("El turno no ha comenzado: su inicio no ha sido marcado en el registro de uso "
                           "(Recursos/Quiveral.FDR), el registro de extras (Recursos/Quiveral.EXT), el "
                           "historial (Quiveral.HST), los nuevos miembros (Quiveral.NSR) ni los puntos "
                           "(Quiveral.CRD)."),
            *ocupada);
        return false;
    }
    if (!usoAnotado)
        s_.dialogos->mostrar(
            {QStringLiteral("Quiveral - Imposible Guardar"),
             QStringLiteral("No se pudo escribir en el registro de uso (Recursos/Quiveral.FDR). "
                            "El turno comenzó, pero su inicio no ha sido anotado en él."),
             Icono::Critico, Botones::Aceptar, Respuesta::Aceptar});
    ImgIndicador[1]->show();
    TurnoAbierto = true;
    MidiWav(*s_.sonido, Ruta(QStringLiteral("ELMiR/ELMiR-11.wav")));
    return true;
}

void Form1::TerminarTurno()
{
    RegistrarHoraTrabajo(QStringLiteral("23"));
    // The report runs while the shift is still open: it covers the shift.
    if (EstadoBoton[10] == 1 || EstadoBoton[14] == 1) {
        if (const auto r = Turnos::PreguntasInforme(
                *s_.dialogos, QStringLiteral("Quiveral - Terminar Turno"),
                QStringLiteral("¿Desea imprimir también el turno de trabajo en formato tiquete?"),
                QStringLiteral("¿Desea imprimir sólo un resumen del turno de trabajo?")))
            ImprimirHistorial(r->first, r->second);
    } else {
        ImprimirHistorial(false, false);
    }
    ImgIndicador[1]->hide();
    TurnoAbierto = false;
    MidiWav(*s_.sonido, Ruta(QStringLiteral("ELMiR/ELMiR-12.wav")));
}

// ---- Photo boxes and member panel ----------------------------------------------------

void Form1::crearControlesMenu()
{
    alPasar(Picture1, [this] { Picture1_MouseMove(); });
    alPasar(Picture2, [this] { Picture2_MouseMove(); });
    new FiltroEventos(PctUsuario[0], [this](QEvent* e) {
        if (e->type() == QEvent::MouseButtonDblClick)
            PctUsuario_DblClick(0);
        return false;
    });
}

// Over a photo box the pointer does what it does over the bare window.
void Form1::Picture1_MouseMove()
{
    reposoDelRaton();
}

void Form1::Picture2_MouseMove()
{
    reposoDelRaton();
}

void Form1::PctUsuario_DblClick(int Index)
{
    if (Index == 0)
        LimpiarSeleccion();
}
