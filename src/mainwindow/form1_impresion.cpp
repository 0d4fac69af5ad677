// Ticket and invoice formats, invoice log. Steps not built yet stay empty.
#include "form1.h"

void Form1::CrearArchivoHFC() {}

void Form1::CargarArchivoTQE() {}

void Form1::CargarArchivoFTA() {}

void Form1::MostrarForm3() {}

void Form1::MostrarForm8() {}

void Form1::ImprimirEstado(bool, bool) {}
