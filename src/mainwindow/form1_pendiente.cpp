// Start-up and closing steps whose subsystems fill them in. Each subsystem
// moves its steps out of here into a file of its own.
#include "form1.h"

void Form1::CargarServidorINI()
{
    RutaCompartida = Ruta(QStringLiteral("Multimedia"));
}
void Form1::TmrConexion_Timer() {}
void Form1::CargarArchivoLBL() {}
void Form1::GuardarArchivoLBL() {}

void Form1::CargarMoneda() {}
void Form1::CrearArchivosTarifas() {}
void Form1::CargarTarifas() {}

void Form1::CargarContraseña() {}
void Form1::CargarEstadoMonitor() {}
void Form1::CargarOpcionesPantalla() {}
void Form1::GuardarEstadoMonitor() {}
void Form1::GuardarOpcionesPantalla() {}
void Form1::RegistrarHoraTrabajo(const QString&) {}
void Form1::TmrHorario_Timer() {}

void Form1::CrearArchivoHFC() {}
void Form1::CargarArchivoTQE() {}
void Form1::CargarArchivoFTA() {}

void Form1::CargarArchivoWCM() {}
void Form1::GuardarArchivoWCM() {}
void Form1::WebCamDesconectar() {}

void Form1::CargarDatosCall() {}

void Form1::CargarFondo() {}

void Form1::TmrBarCode_Timer() {}
void Form1::TmrHoraFecha_Timer() {}
void Form1::TmrMonitor_Timer() {}
