#include "teclado.h"

#include "cp1252.h"
#include "numeros.h"

namespace Teclado {

int CodigoPegado(QChar c)
{
    if (!Cp1252::representable(c))
        return -1;
    const int codigo = static_cast<unsigned char>(Cp1252::codificar(QString(c)).front());
    return codigo < 32 || codigo == 127 ? -1 : codigo;
}

void Teclear(const QString& texto, const std::function<bool(int)>& tecla,
             const std::function<void(QChar)>& poner, const std::function<void()>& pitar)
{
    for (const QChar c : texto) {
        const int codigo = CodigoPegado(c);
        if (codigo < 0)
            pitar();
        else if (tecla(codigo))
            poner(c);
    }
}

Tecla FiltroDecimal(int codigo, qsizetype largo, qsizetype seleccion, int& limite)
{
    if (codigo == kRetroceso)
        return Tecla::Aceptar;
    if (codigo == ',' || codigo == '.')
        limite = 4;
    else if (codigo < '0' || codigo > '9')
        return Tecla::Pitar;
    // The key takes the place of the selection: a selection, however long,
    // can always be typed over.
    return largo - seleccion < limite ? Tecla::Aceptar : Tecla::Callar;
}

double TasaDeTexto(const QString& texto)
{
    const double v = NumeroInicial(texto, true);
    return v >= 0 && v <= kTasaMaxima ? v : 0;
}

} // namespace Teclado
