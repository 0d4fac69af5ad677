// Entry dialogue timer of the scanner. Steps not built yet stay
// empty. The entry form's reset and clock line are in form1_entrada.cpp.
#include "form1.h"

void Form1::TmrBarCode_Timer() {}
