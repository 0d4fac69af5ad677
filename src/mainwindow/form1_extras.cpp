// The extras sale window. Steps not built yet stay empty.
#include "form1.h"

void Form1::MostrarForm4() {}
