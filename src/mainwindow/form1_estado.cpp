// Function lock, screen state and usage log. Steps not built yet stay empty.
#include "form1.h"

void Form1::CargarContraseña() {}

void Form1::CargarEstadoMonitor() {}

void Form1::CargarOpcionesPantalla() {}

void Form1::GuardarEstadoMonitor() {}

void Form1::GuardarOpcionesPantalla() {}

void Form1::RegistrarHoraTrabajo(const QString&) {}

void Form1::TmrHorario_Timer() {}
