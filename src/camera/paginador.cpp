/*
 * Moves the photo position one arrow press at a time: indice 0 is the back arrow and any other
 * value is forward. Back from position 1 or below beeps; a prepared entry then goes to the
 * member's photo 0, while a shown token stays where it is.
 */
#include "paginador.h"

PasoFoto PasarFoto(bool entradaPreparada, int posicion, int numFotos, int indice,
                   const std::function<bool(int k)>& existe)
{
    PasoFoto p;
    p.posicion = posicion;
    if (entradaPreparada) {
        if (indice == 0) {
            if (p.posicion > 1) {
                --p.posicion;
            } else {
                ++p.pitidos;
                p.posicion = 0;
                p.foto = 0;
                return p;
            }
        } else if (p.posicion < numFotos) {
            ++p.posicion;
        } else {
            // Past the last photo: a beep, then the step back from 1 (a second beep).
            PasoFoto atras = PasarFoto(true, 1, numFotos, 0, existe);
            atras.pitidos += 1;
            return atras;
        }
    } else {
        if (indice == 0) {
            if (p.posicion > 1)
                --p.posicion;
            else
                ++p.pitidos;
        } else if (existe && existe(p.posicion + 1)) {
            ++p.posicion;
        } else {
            // For example, with photo 4 missing, forward from 3 beeps twice and shows photo 1.
            PasoFoto atras = PasarFoto(false, 1, numFotos, 0, existe);
            atras.pitidos += 1;
            return atras;
        }
    }
    p.foto = p.posicion >= 1 ? p.posicion : -1;
    return p;
}
