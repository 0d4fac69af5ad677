#include "fichas.h"

#include "almacen.h"
#include "archivoregistros.h"
#include "ayudantes.h"
#include "cp1252.h"
#include "formatos.h"

namespace Fichas {

Carga LeerFicha(const QString& compartida, int numero)
{
    Carga c;
    const QString ruta = Almacen::En(compartida, Almacen::ACT);
    if (!Existe(ruta) || numero < 1)
        return c;
    const auto r = LeerRegistro<RegistroACT>(ruta, numero);
    if (!r)
        return c;
    c.registro = *r;
    c.estado = r->Ocupada != 0 ? Carga::Estado::Ocupada : Carga::Estado::Libre;
    return c;
}

QString NormalizarClave(const QString& clave)
{
    return Cp1252::mayusculas(SinBlancos(clave));
}

Uso BuscarClaveEnUso(const QString& compartida, const QString& clave, qint32 ultimaFicha)
{
    Uso u;
    const QString ruta = Almacen::En(compartida, Almacen::ACT);
    const QString buscada = NormalizarClave(clave);
    const auto parada =
        !Existe(ruta)
            ? std::nullopt
            : ArchivoRegistros::recorrer(ruta, RegistroACT::kLongitud, 1, [&](qint64 n, QByteArrayView b) {
                  if (n > ultimaFicha)
                      return false;
                  // Ocupada is the record's first two bytes: a free
                  // token is passed over without decoding its texts.
                  if (b[0] == 0 && b[1] == 0)
                      return true;
                  const RegistroACT r = RegistroACT::decodificar(b);
                  if (r.Ocupada == 0 || NormalizarClave(r.Campo1) != buscada)
                      return true;
                  u.estado = Uso::Estado::EnUso;
                  u.ficha = SinBlancos(r.Ficha);
                  return false;
              });
    if (!parada)
        u.estado = Uso::Estado::SinArchivo;
    return u;
}

QString RutaFotoACT(const QString& compartida, int numero)
{
    return compartida + QStringLiteral("/Imágenes ACT/") + TextoFoto(numero) + QStringLiteral(".jpg");
}

std::optional<QString> CarpetaDetalle(const QString& compartida, const QString& clave, int numero)
{
    const QString nombre = NormalizarClave(clave) + TextoFicha(numero);
    if (NormalizarClave(clave).isEmpty() || !NombreCarpetaValido(nombre))
        return std::nullopt;
    const QString base = compartida + QStringLiteral("/Imágenes DTL");
    const QString carpeta = base + u'/' + nombre;
    if (!DentroDeCarpeta(carpeta, base))
        return std::nullopt;
    return carpeta;
}

std::optional<QString> FotoDetalle(const QString& compartida, const QString& clave, int numero, int k)
{
    const auto carpeta = CarpetaDetalle(compartida, clave, numero);
    if (!carpeta)
        return std::nullopt;
    return *carpeta + u'/' + TextoFicha(numero) + u'-' + QString::number(k) + QStringLiteral(".jpg");
}

} // namespace Fichas
