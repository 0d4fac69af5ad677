#pragma once

#include "formatos_impresion.h"

#include <QDate>
#include <QImage>
#include <QString>

class Hoja;

// What the entry ticket prints, read from the entry dialogue at print time.
struct DatosTiquete {
    RegistroTQE formato;
    QString porteria; // gate code
    QString estampa;  // the entry's time stamp, 19 characters
    QString ficha;    // the token number as it stands in its box
    QString etiquetas[5];
    QString valores[5];
    bool imprimir[5] = {};
    QString categoria;
    QImage foto;               // the entry photo shown; may be null
    bool codigoBarras = false; // barcode mode: the code box is shown
    QString codigo;            // the issued code
    QString maxEntrada;        // entries or days the code allows, as typed
    int modo = 0;              // 0 entries, 1 days
    QDate hoy;
};

namespace Tiquete {

// The number line: "  No.FICHA  ", the number and blanks to 16, "P" and the gate.
QString LineaNumero(const QString& ficha, const QString& porteria);
// The validity line of a code valid more than once; empty otherwise.
QString LineaValidez(const QString& maxEntrada, int modo, const QDate& hoy);

// Prints the ticket on a document already started in the format's size,
// and ends the document; false when it did not go to the printing system.
bool Imprimir(Hoja& hoja, const DatosTiquete& d);

} // namespace Tiquete
