// Ticket and invoice formats, invoice log. Steps not built yet stay empty.
#include "form1.h"

void Form1::CrearArchivoHFC() {}

void Form1::CargarArchivoTQE() {}

void Form1::CargarArchivoFTA() {}
