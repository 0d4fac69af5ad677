// Panic alert texts. Steps not built yet stay empty.
#include "form1.h"

void Form1::CargarDatosCall() {}
