/*
 * Starts a shift by marking the newest record of the extras log and of a RegistroACT file, each
 * under a lock on that file. It also asks the two report questions. MarcarExtras rewrites record 1
 * as a whole RegistroEXT. MarcarUltimoACT patches only two raw bytes of the last record.
 */
#include "turnos.h"

#include "archivoregistros.h"
#include "archivos.h"
#include "cerrojo.h"
#include "dialogos.h"
#include "registroext.h"
#include "registros.h"

namespace Turnos {

namespace {
// Both bytes are set to 0xFF, which as a qint16 is -1 in either byte order: nonzero, so
// ExisteTurno sees a mark.
constexpr qint64 kPosicionMarca = 182; // MarcaTurno inside a RegistroACT
} // namespace

bool MarcarExtras(const QString& rutaEXT)
{
    const Cerrojo cerrojo = Cerrojo::DeArchivo(rutaEXT);
    if (!cerrojo || !Archivos::EsRegular(rutaEXT))
        return false;
    ArchivoRegistros::atributosNormales(rutaEXT);
    auto r = LeerRegistro<RegistroEXT>(rutaEXT, 1);
    if (!r)
        return false;
    r->MarcaTurno = -1;
    return EscribirRegistro(rutaEXT, 1, *r, false);
}

bool MarcarUltimoACT(const QString& ruta)
{
    // The newest record is the one at the size read under the lock.
    const Cerrojo cerrojo = Cerrojo::DeArchivo(ruta);
    if (!cerrojo || !Archivos::EsRegular(ruta))
        return false;
    // No count, or a count of zero, leaves the file unmarked.
    const auto n = ArchivoRegistros::contar(ruta, RegistroACT::kLongitud);
    if (!n || *n < 1)
        return false;
    auto r = ArchivoRegistros::leer(ruta, RegistroACT::kLongitud, *n);
    if (!r)
        return false;
    r->replace(kPosicionMarca, 2, QByteArray(2, '\xFF'));
    return ArchivoRegistros::escribir(ruta, RegistroACT::kLongitud, *n, *r, false);
}

std::optional<std::pair<bool, bool>> PreguntasInforme(Dialogos& d, const QString& titulo,
                                                      const QString& tiquete, const QString& resumen)
{
    // The default is No. No gives (false, false) with no second question; Cancel or any other
    // answer but Si gives nothing.
    const Respuesta primera =
        d.mostrar({titulo, tiquete, Icono::Pregunta, Botones::SiNoCancelar, Respuesta::No});
    if (primera == Respuesta::No)
        return std::pair{false, false};
    if (primera != Respuesta::Si)
        return std::nullopt;
    const Respuesta segunda =
        d.mostrar({titulo, resumen, Icono::Exclamacion, Botones::SiNoCancelar, Respuesta::Si});
    if (segunda == Respuesta::Cancelar)
        return std::nullopt;
    // The default is Si. Si gives (true, false) and No gives (true, true).
    return std::pair{true, segunda == Respuesta::No};
}

} // namespace Turnos
