// Camera choice and connection. Steps not built yet stay empty.
#include "form1.h"

void Form1::CargarArchivoWCM() {}

void Form1::GuardarArchivoWCM() {}

void Form1::WebCamDesconectar() {}

void Form1::ImgFotoDetalle_Click(int) {}

void Form1::PctFotoDetalle_Click(int) {}

void Form1::WebCamConectar(int) {}

void Form1::ConfigCamera() {}
