// Gate connection, watchdog and field captions. Steps not built yet stay empty.
#include "form1.h"

void Form1::CargarServidorINI()
{
    RutaCompartida = Ruta(QStringLiteral("Multimedia"));
}

void Form1::TmrConexion_Timer() {}

void Form1::CargarArchivoLBL() {}

void Form1::GuardarArchivoLBL() {}

void Form1::TeclaF10() {}

void Form1::TeclaCtrlAltR() {}
