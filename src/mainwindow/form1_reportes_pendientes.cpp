// Reports built elsewhere; empty here until they land.
#include "form1.h"

void Form1::ImprimirHistorial(bool, bool) {}

void Form1::ImprimirDocumentoID(const QString&) {}
