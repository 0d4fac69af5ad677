// Entry and exit of a token.
#include "form1.h"

void Form1::GuardarFicha() {}

void Form1::RetirarFicha() {}
