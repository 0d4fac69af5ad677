#include "usuarios.h"

#include "almacen.h"
#include "archivoregistros.h"
#include "archivos.h"
#include "ayudantes.h"
#include "cerrojo.h"
#include "cp1252.h"
#include "fichas.h"
#include "formatos.h"
#include "pasos.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>

namespace Usuarios {

namespace {

QString rutaUSR(const QString& compartida)
{
    return Almacen::En(compartida, Almacen::USR);
}

// Copies a photo over `destino` without a moment in which another gate
// could find half a file: copied beside it, then renamed over it.
void copiarFoto(const QString& origen, const QString& destino)
{
    if (!Existe(origen))
        return;
    const QString temporal = destino + QStringLiteral(".tmp");
    QFile::remove(temporal);
    if (!QFile::copy(origen, temporal))
        return;
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(temporal.toStdU16String()),
                            std::filesystem::path(destino.toStdU16String()), ec);
    if (ec)
        QFile::remove(temporal);
}

} // namespace

std::optional<qint64> BuscarClave(const QString& rutaUSR, const QString& clave, qint64 desde,
                                  RegistroUSR* datos, qint64* cuenta)
{
    const QByteArray buscada = Cp1252::codificar(Fichas::NormalizarClave(clave));
    constexpr int kAnchoClave = 20;
    const auto& mayus = Fichas::TablaMayusculas();
    QByteArray encontrado;
    std::optional<qint64> n;
    if (buscada.isEmpty() || buscada.size() > kAnchoClave) { // no stored key can match
        const auto registros = ArchivoRegistros::contar(rutaUSR, RegistroUSR::kLongitud);
        if (registros && cuenta)
            *cuenta = *registros;
        if (registros)
            n = 0;
    } else {
        n = ArchivoRegistros::recorrerBloques(
            rutaUSR, RegistroUSR::kLongitud, desde,
            [&](qint64 numero, QByteArrayView bloque) -> qint64 {
                for (qsizetype p = 0; p < bloque.size(); p += RegistroUSR::kLongitud, ++numero) {
                    const char* r = bloque.data() + p;
                    if (Fichas::CampoEsClave(mayus, r, buscada)) {
                        encontrado = QByteArray(r, RegistroUSR::kLongitud);
                        return numero;
                    }
                }
                return 0;
            },
            cuenta);
    }
    if (!n) {
        // Only a file that is not there at all holds no member.
        if (!Archivos::NoExiste(rutaUSR))
            return std::nullopt;
        if (cuenta)
            *cuenta = 0;
        return 0;
    }
    if (*n > 0 && datos)
        *datos = RegistroUSR::decodificar(encontrado);
    return n;
}

Busqueda BuscarUsuarioUSR(const QString& compartida, const QString& clave, qint32 ultimaFicha)
{
    Busqueda b;
    const QString buscada = Fichas::NormalizarClave(clave);
    if (buscada.isEmpty())
        return b;

    const Fichas::Uso uso = Fichas::BuscarClaveEnUso(compartida, buscada, ultimaFicha);
    if (uso.estado == Fichas::Uso::Estado::EnUso) {
        b.resultado = Busqueda::Resultado::EnUso;
        b.ficha = uso.ficha;
        return b;
    }
    if (uso.estado == Fichas::Uso::Estado::SinArchivo) {
        b.resultado = Busqueda::Resultado::SinLectura;
        return b;
    }

    // The member file is opened once: the record count that numbers a new
    // member is taken on the file the scan reads.
    qint64 cuenta = 0;
    const auto hallado = BuscarClave(rutaUSR(compartida), buscada, 1, &b.datos, &cuenta);
    if (!hallado || cuenta >= std::numeric_limits<qint32>::max()) {
        b.resultado = Busqueda::Resultado::SinLectura;
        return b;
    }
    if (*hallado > 0) {
        b.resultado = Busqueda::Resultado::Encontrado;
        b.usuario = static_cast<qint32>(*hallado);
    } else {
        b.resultado = Busqueda::Resultado::Nuevo;
        b.usuario = static_cast<qint32>(cuenta + 1);
    }
    return b;
}

QString RutaFotoUSR(const QString& compartida, qint32 usuario)
{
    return compartida + QStringLiteral("/Imágenes USR/") + TextoFoto(usuario) + QStringLiteral(".jpg");
}

QString RutaFotoINI(const QString& compartida, qint32 usuario)
{
    return compartida + QStringLiteral("/Imágenes INI/") + TextoFoto(usuario) + QStringLiteral(".jpg");
}

namespace {

// Record `numero` + 1 of the new-member register holds no first visit: it
// lies past the end, or is the zero gap a later member's record left.
// Nothing when the register is there but cannot be read.
std::optional<bool> sinPrimeraVisita(const QString& nsr, qint64 numero)
{
    if (Archivos::NoExiste(nsr))
        return true;
    const auto r = LeerRegistro<RegistroACT>(nsr, numero + 1);
    if (!r)
        return std::nullopt;
    return SinBlancos(r->Campo1).isEmpty();
}

} // namespace

Guardado GuardarUsuarioUSR(const QString& compartida, qint32 usuario, const RegistroUSR& datos,
                           const RegistroACT& ficha)
{
    Guardado g;
    if (SinBlancos(datos.Campo1).isEmpty())
        return g;
    g.estado = Guardado::Estado::NoEscrito;
    const Cerrojo cerrojo(compartida);
    if (!cerrojo)
        return g;
    const QString ruta = rutaUSR(compartida);
    qint64 cuenta = 0;
    if (!Archivos::NoExiste(ruta)) {
        const auto n = ContarRegistros<RegistroUSR>(ruta);
        if (!n)
            return g; // there but unreadable: leave every member as it is
        cuenta = *n;
    }
    // The number is taken again now: another gate may have added members.
    qint64 numero = 0;
    RegistroUSR escrito = datos;
    if (usuario > 0 && usuario <= cuenta) {
        const auto r = LeerRegistro<RegistroUSR>(ruta, usuario);
        if (!r)
            return g;
        if (Fichas::NormalizarClave(r->Campo1) == Fichas::NormalizarClave(datos.Campo1)) {
            numero = usuario;
            escrito.Puntos = r->Puntos;
        }
    }
    if (numero == 0) {
        RegistroUSR hallado;
        const auto n = BuscarClave(ruta, datos.Campo1, 1, &hallado, &cuenta);
        if (!n)
            return g;
        numero = *n;
        if (numero > 0)
            escrito.Puntos = hallado.Puntos;
    }
    const bool nuevo = numero == 0;
    if (nuevo)
        numero = cuenta + 1;
    if (numero > std::numeric_limits<qint32>::max())
        return g;
    const QString nsr = Almacen::En(compartida, Almacen::NSR);
    // A known member whose register cannot be read now keeps what it has.
    const bool falta = nuevo || sinPrimeraVisita(nsr, numero).value_or(false);
    const auto usr = Previo::Tomar(ruta, RegistroUSR::kLongitud, numero);
    const auto previoNSR = Previo::Tomar(nsr, RegistroACT::kLongitud, numero + 1);
    if (!usr || (falta && !previoNSR))
        return g;
    if (!EscribirRegistro(ruta, numero, escrito))
        return g;
    Caida::Paso("entrada: miembro");
    if (falta) {
        // The member's first visit, in the new-member register.
        RegistroACT primera = ficha;
        primera.Usuario = static_cast<qint32>(numero);
        if (!EscribirRegistro(nsr, numero + 1, primera, true)) {
            usr->Restaurar();
            return g;
        }
        Caida::Paso("entrada: primera visita");
        g.nsr = previoNSR;
    }
    g.estado = Guardado::Estado::Escrito;
    g.usuario = static_cast<qint32>(numero);
    g.nuevo = nuevo;
    g.primeraVisita = falta;
    g.usr = usr;
    return g;
}

void DeshacerUsuarioUSR(const Guardado& g)
{
    if (g.estado != Guardado::Estado::Escrito)
        return;
    if (g.nsr)
        g.nsr->Restaurar();
    if (g.usr)
        g.usr->Restaurar();
}

void CopiarFotosUSR(const QString& compartida, qint32 usuario, bool primeraVisita,
                    const QString& rutaFotoEntrada)
{
    if (usuario <= 0 || rutaFotoEntrada.isEmpty())
        return;
    if (primeraVisita)
        copiarFoto(rutaFotoEntrada, RutaFotoINI(compartida, usuario));
    copiarFoto(rutaFotoEntrada, RutaFotoUSR(compartida, usuario));
}

qint32 CargarPuntosUSR(const QString& compartida, qint32 usuario)
{
    if (usuario <= 0)
        return 0;
    const auto r = LeerRegistro<RegistroUSR>(rutaUSR(compartida), usuario);
    return r ? r->Puntos : 0;
}

qint32 SumaPuntos(qint32 puntos, qint64 ganados)
{
    const qint64 suma = qint64(puntos) + ganados;
    return static_cast<qint32>(std::clamp<qint64>(suma > kPuntosMaximos ? ganados : suma,
                                                  std::numeric_limits<qint32>::min(),
                                                  std::numeric_limits<qint32>::max()));
}

Credito SumarPuntosUSR(const QString& compartida, qint32 usuario, qint32 ganados, bool reiniciados,
                       RegistroACT& ficha)
{
    Credito c;
    if (usuario <= 0)
        return c;
    c.estado = Credito::Estado::NoEscrito;
    const Cerrojo cerrojo(compartida);
    if (!cerrojo)
        return c;
    // The points are read and written under the lock: a credit made at
    // another gate meanwhile is added to, never written over.
    const QString ruta = rutaUSR(compartida);
    const QString crd = Almacen::En(compartida, Almacen::CRD);
    std::optional<RegistroUSR> antes;
    const auto n = ContarRegistros<RegistroUSR>(ruta);
    if (n && usuario <= *n) {
        antes = LeerRegistro<RegistroUSR>(ruta, usuario);
        if (!antes)
            return c;
        c.usr = Previo::Tomar(ruta, RegistroUSR::kLongitud, usuario);
        if (!c.usr)
            return c;
    }
    const auto cuentaCRD =
        Archivos::NoExiste(crd) ? std::optional<qint64>(0) : ContarRegistros<RegistroACT>(crd);
    if (!cuentaCRD)
        return c;
    c.crd = Previo::Tomar(crd, RegistroACT::kLongitud, *cuentaCRD + 1);
    if (!c.crd)
        return c;
    const qint32 total = reiniciados ? 0 : SumaPuntos(antes ? antes->Puntos : 0, ganados);
    if (antes) {
        RegistroUSR r = *antes;
        r.Puntos = total;
        if (!EscribirRegistro(ruta, usuario, r, false))
            return c;
        Caida::Paso("puntos: miembro");
    }
    ficha.Usuario = total;
    if (!AgregarRegistro(crd, ficha, true)) {
        if (c.usr)
            c.usr->Restaurar();
        return c;
    }
    c.estado = Credito::Estado::Acreditado;
    c.total = total;
    return c;
}

void DeshacerCredito(const Credito& c)
{
    if (c.estado != Credito::Estado::Acreditado)
        return;
    if (c.crd)
        c.crd->Restaurar();
    if (c.usr)
        c.usr->Restaurar();
}

} // namespace Usuarios
