// Codes, automatic tokens and the scanner. Steps not built yet stay empty.
#include "form1.h"

void Form1::GenerarFichaAutomatica() {}
