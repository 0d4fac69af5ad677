#pragma once

// An independent reader of JPEG files for the tests (libjpeg-turbo): the
// quantised coefficients as stored, and the decoded pixels.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

struct CoeficientesLeidos {
    QString error; // empty when the file was read without error or warning
    int ancho = 0, alto = 0;
    struct Componente {
        int h = 0, v = 0, id = 0, tabla = 0;
        int bloquesAncho = 0, bloquesAlto = 0;
        std::vector<int16_t> coef; // 64 per block, zig-zag order, raster order of blocks
    };
    std::vector<Componente> componentes;
};

CoeficientesLeidos LeerCoeficientes(const QByteArray& jpeg);
// Decoded as RGB; a null image (and `error` set) when libjpeg complained.
QImage Decodificar(const QByteArray& jpeg, QString* error = nullptr);
