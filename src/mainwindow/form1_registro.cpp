// Entry dialogue timers: scanner, clock line, monitors. Steps not built yet stay empty.
#include "form1.h"

void Form1::LimpiarCampos() {}

void Form1::TmrBarCode_Timer() {}

void Form1::TmrHoraFecha_Timer() {}

void Form1::TmrMonitor_Timer() {}
