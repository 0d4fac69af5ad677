#include "turnos.h"

#include "archivoregistros.h"
#include "dialogos.h"
#include "registroext.h"
#include "registros.h"

#include <QFile>
#include <QFileInfo>

namespace Turnos {

namespace {
constexpr qint64 kPosicionMarca = 182; // MarcaTurno inside a RegistroACT
} // namespace

bool MarcarExtras(const QString& rutaEXT)
{
    if (!QFileInfo(rutaEXT).isFile())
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
    const QFileInfo info(ruta);
    if (!info.isFile())
        return false;
    QFile f(ruta);
    if (!f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return false;
    const qint64 n = f.size() / RegistroACT::kLongitud;
    if (n < 1)
        return false;
    if (!f.seek((n - 1) * RegistroACT::kLongitud + kPosicionMarca))
        return false;
    const char marca[2] = {'\xFF', '\xFF'};
    const bool ok = f.write(marca, 2) == 2 && f.flush();
    f.close();
    return ok;
}

std::optional<std::pair<bool, bool>> PreguntasInforme(Dialogos& d, const QString& titulo,
                                                      const QString& tiquete, const QString& resumen)
{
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
    return std::pair{true, segunda == Respuesta::No};
}

} // namespace Turnos
