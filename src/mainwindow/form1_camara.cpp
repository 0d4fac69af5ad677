// Camera choice and connection. Steps not built yet stay empty.
#include "form1.h"

void Form1::CargarArchivoWCM() {}

void Form1::GuardarArchivoWCM() {}

void Form1::WebCamDesconectar() {}
