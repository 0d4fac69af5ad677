/*
 * Tomar snapshots a record file's length and, for a record already inside it, that record's bytes.
 * Restaurar writes those bytes back and cuts the file to that length, or removes a file that was
 * absent. Caida keeps the named step in a function-local static that Paso checks.
 */
#include "pasos.h"

#include "archivoregistros.h"
#include "archivos.h"

#include <QFile>
#include <unistd.h>

std::optional<Previo> Previo::Tomar(const QString& ruta, int longitud, qint64 numero)
{
    Previo p{ruta, longitud, numero, -1, std::nullopt};
    if (Archivos::NoExiste(ruta))
        return p;
    const auto cuenta = ArchivoRegistros::contar(ruta, longitud);
    const auto tamano = Archivos::Tamano(ruta);
    if (!cuenta || !tamano)
        return std::nullopt;
    p.tamano = *tamano;
    // A number past the end is an append: only the length is kept, and resize drops the appended
    // record.
    if (numero >= 1 && numero <= *cuenta) {
        p.registro = ArchivoRegistros::leer(ruta, longitud, numero);
        if (!p.registro)
            return std::nullopt;
    }
    return p;
}

bool Previo::Restaurar() const
{
    if (tamano < 0)
        return !QFile::exists(ruta) || QFile::remove(ruta);
    bool ok = true;
    if (registro)
        ok = ArchivoRegistros::escribir(ruta, longitud, numero, *registro, false);
    return QFile::resize(ruta, tamano) && ok;
}

namespace Caida {

namespace {

QString& nombrado()
{
    static QString paso;
    return paso;
}

} // namespace

void Fijar(const QString& paso)
{
    nombrado() = paso;
}

void Paso(const char* paso)
{
    if (!nombrado().isEmpty() && nombrado() == QLatin1StringView(paso))
        ::_exit(kCodigo);
}

} // namespace Caida
