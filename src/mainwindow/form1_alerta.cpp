// Panic alert texts. Steps not built yet stay empty.
#include "form1.h"

void Form1::CargarDatosCall() {}

void Form1::ImgPanico_Click() {}

void Form1::MostrarForm9() {}
