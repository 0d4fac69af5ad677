#pragma once

#include <functional>

// The photo pager's step: from the position and the arrow pressed, the new
// position, the beeps the operator hears and the photo to show.
//
// While an entry is prepared the photos are a ring: the member's photo (0),
// then detail photos 1 to `numFotos`. For a token shown they are its detail
// photos 1 up to the first one missing (probed with `existe`).
struct PasoFoto {
    int posicion = 0;
    int pitidos = 0;
    int foto = -1; // 0 the member's photo, k detail photo k, -1 none
};

PasoFoto PasarFoto(bool entradaPreparada, int posicion, int numFotos, int indice,
                   const std::function<bool(int k)>& existe);
