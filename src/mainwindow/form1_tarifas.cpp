// Tariffs and currency. Steps not built yet stay empty.
#include "form1.h"

void Form1::CargarMoneda() {}

void Form1::CrearArchivosTarifas() {}

void Form1::CargarTarifas() {}
