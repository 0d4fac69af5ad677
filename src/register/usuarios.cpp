#include "usuarios.h"

#include "almacen.h"
#include "archivoregistros.h"
#include "archivos.h"
#include "ayudantes.h"
#include "cerrojo.h"
#include "cp1252.h"
#include "diario.h"
#include "fichas.h"
#include "formatos.h"

#include <algorithm>
#include <array>
#include <limits>

namespace Usuarios {

namespace {

QString rutaUSR(const QString& compartida)
{
    return Almacen::En(compartida, Almacen::USR);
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
    // Never decided from an operation another gate left half done.
    if (!Diario::Listo(compartida)) {
        b.resultado = Busqueda::Resultado::Ocupada;
        return b;
    }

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

Guardado PlanearUsuarioUSR(Diario::Operacion& op, const QString& compartida, qint32 usuario,
                           const RegistroUSR& datos, const RegistroACT& ficha)
{
    Guardado g;
    if (SinBlancos(datos.Campo1).isEmpty())
        return g;
    g.estado = Guardado::Estado::NoEscrito;
    const QString ruta = rutaUSR(compartida);
    const auto cuenta = ArchivoRegistros::contarSiExiste(ruta, RegistroUSR::kLongitud);
    if (!cuenta)
        return g; // there but unreadable: leave every member as it is
    // The number is taken again now: another gate may have added members.
    qint64 numero = 0;
    RegistroUSR escrito = datos;
    if (usuario > 0 && usuario <= *cuenta) {
        const auto r = LeerRegistro<RegistroUSR>(ruta, usuario);
        if (!r)
            return g;
        if (Fichas::NormalizarClave(r->Campo1) == Fichas::NormalizarClave(datos.Campo1)) {
            numero = usuario;
            escrito.Puntos = r->Puntos;
        }
    }
    qint64 registros = *cuenta;
    if (numero == 0) {
        RegistroUSR hallado;
        const auto n = BuscarClave(ruta, datos.Campo1, 1, &hallado, &registros);
        if (!n)
            return g;
        numero = *n;
        if (numero > 0)
            escrito.Puntos = hallado.Puntos;
    }
    const bool nuevo = numero == 0;
    if (nuevo)
        numero = registros + 1;
    if (numero > std::numeric_limits<qint32>::max())
        return g;
    const QString nsr = Almacen::En(compartida, Almacen::NSR);
    // A known member whose register cannot be read now keeps what it has.
    const bool falta = nuevo || sinPrimeraVisita(nsr, numero).value_or(false);
    RegistroACT primera = ficha;
    primera.Usuario = static_cast<qint32>(numero);
    const qsizetype antes = op.Escrituras().size();
    if (!op.Registro(Almacen::USR, numero, escrito.codificar()) ||
        (falta && !op.Registro(Almacen::NSR, numero + 1, primera.codificar()))) {
        op.Olvidar(antes);
        return g;
    }
    g.estado = Guardado::Estado::Escrito;
    g.usuario = static_cast<qint32>(numero);
    g.nuevo = nuevo;
    g.primeraVisita = falta;
    return g;
}

void CopiarFotosUSR(const QString& compartida, qint32 usuario, bool primeraVisita,
                    const QString& rutaFotoEntrada)
{
    if (usuario <= 0 || rutaFotoEntrada.isEmpty())
        return;
    // Copied as every new file of the shared folder is made (no other gate
    // ever finds half a photo), never through a link at either name or at
    // the name of any folder inside the shared folder, with the mode and
    // group of the shared folder's records.
    if (primeraVisita)
        Archivos::Copiar(rutaFotoEntrada, RutaFotoINI(compartida, usuario), compartida, compartida);
    Archivos::Copiar(rutaFotoEntrada, RutaFotoUSR(compartida, usuario), compartida, compartida);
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

std::optional<Abono> LeerAbono(const QString& compartida, qint32 usuario, qint32 ganados, bool reiniciados)
{
    Abono a;
    if (usuario <= 0)
        return a;
    const QString ruta = rutaUSR(compartida);
    const auto cuenta = ArchivoRegistros::contarSiExiste(ruta, RegistroUSR::kLongitud);
    if (!cuenta)
        return std::nullopt;
    if (usuario <= *cuenta) {
        a.miembro = LeerRegistro<RegistroUSR>(ruta, usuario);
        if (!a.miembro)
            return std::nullopt;
    }
    // The points read now: a credit made at another gate meanwhile is
    // added to, never written over.
    a.total = reiniciados ? 0 : SumaPuntos(a.miembro ? a.miembro->Puntos : 0, ganados);
    return a;
}

bool PlanearAbono(Diario::Operacion& op, const QString& compartida, qint32 usuario, const Abono& a,
                  const RegistroACT& visita)
{
    if (usuario <= 0 || !a.miembro)
        return true;
    const auto cuentaCRD =
        ArchivoRegistros::contarSiExiste(Almacen::En(compartida, Almacen::CRD), RegistroACT::kLongitud);
    if (!cuentaCRD)
        return false;
    RegistroUSR miembro = *a.miembro;
    miembro.Puntos = a.total;
    RegistroACT credito = visita;
    credito.Usuario = a.total;
    const qsizetype antes = op.Escrituras().size();
    if (op.Registro(Almacen::USR, usuario, miembro.codificar(), false) &&
        op.Registro(Almacen::CRD, *cuentaCRD + 1, credito.codificar()))
        return true;
    op.Olvidar(antes);
    return false;
}

} // namespace Usuarios
