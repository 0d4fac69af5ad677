/*
 * Reads the shared token file for the entry form. LeerFicha fetches one record and sorts it as
 * free or occupied. BuscarClaveEnUso scans raw record blocks for an occupied token that carries a
 * key, and the remaining functions build photo paths. NormalizarClave and TablaMayusculas put both
 * sides of a key comparison into the same trimmed, upper-case code-page bytes, so stored fields
 * are compared without decoding. LeerFicha checks the journal before reading, so a half-done
 * operation gives CarpetaOcupada.
 */
#include "fichas.h"

#include "almacen.h"
#include "archivoregistros.h"
#include "ayudantes.h"
#include "cerrojo.h"
#include "cp1252.h"
#include "diario.h"
#include "formatos.h"

namespace Fichas {

Carga LeerFicha(const QString& compartida, int numero)
{
    Carga c;
    const QString ruta = Almacen::En(compartida, Almacen::ACT);
    // A missing file or a number below 1 leaves the default SinArchivo.
    if (!Existe(ruta) || numero < 1)
        return c;
    if (!Diario::Listo(compartida)) {
        c.estado = Carga::Estado::CarpetaOcupada;
        return c;
    }
    const auto r = LeerRegistro<RegistroACT>(ruta, numero);
    // A failed read also stays SinArchivo.
    if (!r)
        return c;
    c.registro = *r;
    // Any nonzero Ocupada counts as a token inside.
    c.estado = r->Ocupada != 0 ? Carga::Estado::Ocupada : Carga::Estado::Libre;
    return c;
}

QString NormalizarClave(const QString& clave)
{
    return Cp1252::mayusculas(SinBlancos(clave));
}

const std::array<char, 256>& TablaMayusculas()
{
    // Built once, on the first call, and shared by every later comparison.
    static const std::array<char, 256> t = [] {
        std::array<char, 256> m{};
        for (int b = 0; b < 256; ++b) {
            const char c = static_cast<char>(b);
            const QChar q = Cp1252::decodificar(QByteArrayView(&c, 1)).at(0);
            // A zero byte maps to a blank, so zero-padded fields trim like blank-padded ones.
            m[b] = b == 0 ? ' ' : Cp1252::codificar(QString(Cp1252::mayuscula(q))).at(0);
        }
        return m;
    }();
    return t;
}

Uso BuscarClaveEnUso(const QString& compartida, const QString& clave, qint32 ultimaFicha)
{
    Uso u;
    const QByteArray buscada = Cp1252::codificar(NormalizarClave(clave));
    const auto& mayus = TablaMayusculas();
    // Ocupada is the record's first two bytes: only the occupied flags and
    // the key fields are looked at, and only a match is decoded.
    const auto visitar = [&](qint64 primero, QByteArrayView bloque) -> qint64 {
        for (qsizetype p = 0; p < bloque.size(); p += RegistroACT::kLongitud, ++primero) {
            // Both this and a match return a nonzero record number; 0 lets the walk go on. With
            // ultimaFicha 3, record 4 returns 4 without being tested.
            if (primero > ultimaFicha)
                return primero;
            const char* r = bloque.data() + p;
            if ((r[0] != 0 || r[1] != 0) && CampoEsClave(mayus, r + RegistroACT::kPosCampo1, buscada)) {
                u.estado = Uso::Estado::EnUso;
                u.ficha =
                    SinBlancos(RegistroACT::decodificar(bloque.sliced(p, RegistroACT::kLongitud)).Ficha);
                return primero;
            }
        }
        return 0;
    };
    // A token file that cannot be opened (missing, or anything but a
    // regular file) or read: the gate is not connected.
    if (!ArchivoRegistros::recorrerBloques(Almacen::En(compartida, Almacen::ACT), RegistroACT::kLongitud, 1,
                                           visitar))
        u.estado = Uso::Estado::SinArchivo;
    return u;
}

QString RutaFotoACT(const QString& compartida, int numero)
{
    return compartida + QStringLiteral("/Imágenes ACT/") + TextoFoto(numero) + QStringLiteral(".jpg");
}

std::optional<QString> CarpetaDetalle(const QString& compartida, const QString& clave, int numero)
{
    // With key " ab " and number 7, nombre is "AB0007".
    const QString nombre = NormalizarClave(clave) + TextoFicha(numero);
    if (NormalizarClave(clave).isEmpty() || !NombreCarpetaValido(nombre))
        return std::nullopt;
    const QString base = compartida + QStringLiteral("/Imágenes DTL");
    const QString carpeta = base + u'/' + nombre;
    // A name that resolves outside Imágenes DTL gives nothing.
    if (!DentroDeCarpeta(carpeta, base))
        return std::nullopt;
    return carpeta;
}

std::optional<QString> FotoDetalle(const QString& compartida, const QString& clave, int numero, int k)
{
    const auto carpeta = CarpetaDetalle(compartida, clave, numero);
    if (!carpeta)
        return std::nullopt;
    // Photo 2 of that entry is .../AB0007/0007-2.jpg.
    return *carpeta + u'/' + TextoFicha(numero) + u'-' + QString::number(k) + QStringLiteral(".jpg");
}

} // namespace Fichas
