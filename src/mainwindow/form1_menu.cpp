// The function menu and the function-lock window. Steps not built yet stay empty.
#include "form1.h"

void Form1::MostrarForm5() {}

void Form1::MostrarForm7() {}
