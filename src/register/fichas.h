#pragma once

#include "registros.h"

#include <QString>
#include <array>
#include <optional>

// The token file as the entry form reads it: one token for display, the
// search for a key already inside, and the photo files of a token.
namespace Fichas {

struct Carga {
    enum class Estado {
        SinArchivo,     // the shared token file cannot be read: the gate is not connected
        Libre,          // free token: a new entry can be prepared
        Ocupada,        // token inside: shown for its exit
        CarpetaOcupada, // another gate's operation may still be half done there: nothing read
    };
    Estado estado = Estado::SinArchivo;
    RegistroACT registro; // the record as stored (also for a free token)
};

// Reads token `numero` of `compartida`/Quiveral.ACT. Never creates the file;
// a record past the end of a short file reads as a free token. An
// operation another gate left half done is dealt with first (its journal):
// the token is never read from it.
Carga LeerFicha(const QString& compartida, int numero);

// The search for a key already carried by a token inside.
struct Uso {
    enum class Estado { Libre, EnUso, SinArchivo };
    Estado estado = Estado::Libre;
    QString ficha; // the 4-digit number of the token that carries the key
};

// Looks through tokens 1..ultimaFicha for one in use whose trimmed first
// data field equals `clave` without regard to letter case.
Uso BuscarClaveEnUso(const QString& compartida, const QString& clave, qint32 ultimaFicha);

// The key as stored and compared: blanks removed, upper case.
QString NormalizarClave(const QString& clave);

// Each byte of the code page as its upper-case byte; a zero byte as a blank
// (as a text field reads it).
const std::array<char, 256>& TablaMayusculas();

// True when a stored key field of `ancho` bytes (20 for a key, 50 for a
// code), trimmed of blanks and in capitals, equals `buscada`: the code-page
// bytes of a key as NormalizarClave gives it (an empty one: a blank field).
// Reads the raw bytes, so a scan need not decode the records it passes over.
inline bool CampoEsClave(const std::array<char, 256>& mayus, const char* campo, QByteArrayView buscada,
                         qsizetype ancho = 20)
{
    const qsizetype largo = buscada.size();
    const char c0 = mayus[quint8(campo[0])];
    if (c0 != ' ') {
        // No blank in front: the key fills the field's first `largo` bytes
        // and blanks the rest. Its last byte is looked at first, since keys
        // often share their first letters.
        if (largo == 0 || largo > ancho || c0 != buscada[0] || buscada[largo - 1] == ' ' ||
            mayus[quint8(campo[largo - 1])] != buscada[largo - 1])
            return false;
        for (qsizetype k = largo; k < ancho; ++k)
            if (mayus[quint8(campo[k])] != ' ')
                return false;
        for (qsizetype k = 1; k < largo - 1; ++k)
            if (mayus[quint8(campo[k])] != buscada[k])
                return false;
        return true;
    }
    qsizetype i = 0, j = ancho;
    while (i < j && mayus[quint8(campo[i])] == ' ')
        ++i;
    while (j > i && mayus[quint8(campo[j - 1])] == ' ')
        --j;
    if (j - i != largo)
        return false;
    for (qsizetype k = 0; k < largo; ++k)
        if (mayus[quint8(campo[i + k])] != buscada[k])
            return false;
    return true;
}

// The entry photo of a token inside: Imágenes ACT/<6-digit number>.jpg.
QString RutaFotoACT(const QString& compartida, int numero);

// The detail-photo folder of an entry: Imágenes DTL/<key><4-digit number>.
// Nothing when the key would not make a safe folder name (empty, "/", "..",
// control characters and the like).
std::optional<QString> CarpetaDetalle(const QString& compartida, const QString& clave, int numero);
// Photo k of that folder: <4-digit number>-<k>.jpg.
std::optional<QString> FotoDetalle(const QString& compartida, const QString& clave, int numero, int k);

} // namespace Fichas
