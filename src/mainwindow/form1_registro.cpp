// Entry dialogue timers: the monitors (the scanner's timer is in
// form1_codigos.cpp). Steps not built yet stay empty. The entry form's reset
// and clock line are in form1_entrada.cpp.
#include "form1.h"

void Form1::TmrMonitor_Timer() {}
