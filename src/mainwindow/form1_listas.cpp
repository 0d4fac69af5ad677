// The record list, its monitors and the category counter. Steps not built yet stay empty.
#include "form1.h"

void Form1::ImgContador_Click() {}

void Form1::ActualizarMinutosMonitor() {}

void Form1::CargarMonitorHST() {}
