#include "codigos.h"

#include "almacen.h"
#include "archivoregistros.h"
#include "archivos.h"
#include "ayudantes.h"
#include "cerrojo.h"
#include "cp1252.h"
#include "entrada.h"
#include "fichas.h"
#include "numeros.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace Codigos {

namespace {

constexpr int kAnchoCodigo = 50; // the Codigo field leads both code records

// Visits records 1..limite (all when limite < 0) of a fixed-record file, read
// through the file layer in record-aligned blocks, until `visitar` returns
// true. Gives the number of records in range, or nothing when the file
// cannot be read.
std::optional<qint64> recorrer(const QString& ruta, int longitud, qint64 limite,
                               const std::function<bool(qint64, QByteArrayView)>& visitar)
{
    const auto total = ArchivoRegistros::contar(ruta, longitud);
    if (!total)
        return std::nullopt;
    const qint64 cuenta = limite >= 0 ? std::min(*total, limite) : *total;
    const auto fin = ArchivoRegistros::recorrer(
        ruta, longitud, 1, [&](qint64 n, QByteArrayView b) { return n <= cuenta && !visitar(n, b); });
    if (!fin)
        return std::nullopt;
    return cuenta;
}

// A code as compared: the code-page bytes of the code with the blanks
// removed, in capitals (empty: no code, or a free slot).
QByteArray normalizar(const QString& codigo)
{
    return Cp1252::codificar(Fichas::NormalizarClave(codigo));
}

// True when the record's code field holds `buscado` (normalised), compared
// as raw bytes the way a key is: blanks around it and letter case do not
// count, and a zero byte is the blank the screen shows. An empty `buscado`
// finds a blank field.
bool mismoCodigo(QByteArrayView registro, const QByteArray& buscado)
{
    return Fichas::CampoEsClave(Fichas::TablaMayusculas(), registro.data(), buscado, kAnchoCodigo);
}

bool ocupada(QByteArrayView registroACT)
{
    return registroACT[0] != 0 || registroACT[1] != 0;
}

} // namespace

QString GenerarCodigo(QRandomGenerator& azar)
{
    QString codigo;
    codigo.reserve(kLargo);
    while (codigo.size() < kLargo)
        codigo += azar.bounded(2) == 0 ? QChar(u'0' + azar.bounded(10)) : QChar(u'A' + azar.bounded(26));
    return codigo;
}

bool CaracterDeCodigo(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

qint64 Cuenta(const QString& texto)
{
    const double x = NumeroInicial(texto, true);
    if (!std::isfinite(x))
        return 0;
    double entero = std::floor(x);
    const double resto = x - entero;
    if (resto > 0.5 || (resto == 0.5 && std::fmod(entero, 2.0) != 0.0))
        entero += 1.0;
    constexpr double kTope = 1e15;
    return static_cast<qint64>(std::clamp(entero, -kTope, kTope));
}

// ---- Automatic tokens ----------------------------------------------------------------

FichaLibre PrimeraFichaLibre(const QString& compartida, qint32 primera, qint32 ultima)
{
    FichaLibre r;
    const QString ruta = Almacen::En(compartida, Almacen::ACT);
    if (!Existe(ruta))
        return r;
    const qint64 desde = std::max<qint64>(primera, 1);
    if (desde > ultima) {
        r.estado = FichaLibre::Estado::SinRango;
        return r;
    }
    const auto cuenta = recorrer(ruta, RegistroACT::kLongitud, ultima, [&](qint64 n, QByteArrayView b) {
        if (n < desde || ocupada(b))
            return false;
        r.ficha = static_cast<int>(n);
        return true;
    });
    if (!cuenta)
        return r;
    if (r.ficha == 0 && *cuenta < ultima)
        r.ficha = static_cast<int>(std::max(desde, *cuenta + 1)); // past the end: free
    r.estado = r.ficha > 0 ? FichaLibre::Estado::Libre : FichaLibre::Estado::Lleno;
    return r;
}

// ---- Issued codes ----------------------------------------------------------------------

RegistroCDB RegistroEmitido(const QString& codigo, const QString& textoFicha)
{
    RegistroCDB r;
    r.Codigo = SinBlancos(codigo);
    r.Ficha = SinBlancos(textoFicha);
    return r;
}

bool PlanearCodigoCDB(Diario::Operacion& op, const QString& compartida, qint64 ficha, const QString& codigo,
                      const QString& textoFicha)
{
    return ficha >= 1 && Existe(Almacen::En(compartida, Almacen::CDB)) &&
           op.Registro(Almacen::CDB, ficha, RegistroEmitido(codigo, textoFicha).codificar(), false);
}

std::optional<QString> BuscarCodigoCDB(const QString& compartida, const QString& codigo, qint32 ultimaFicha)
{
    const QString ruta = Almacen::En(compartida, Almacen::CDB);
    const QByteArray buscado = normalizar(codigo);
    if (buscado.isEmpty() || !Existe(ruta))
        return std::nullopt;
    std::optional<QString> hallado;
    recorrer(ruta, RegistroCDB::kLongitud, std::max(ultimaFicha, 0), [&](qint64, QByteArrayView b) {
        if (!mismoCodigo(b, buscado))
            return false;
        const QString ficha = SinBlancos(RegistroCDB::decodificar(b).Ficha);
        const auto numero = Entrada::NumeroFicha(ficha, ultimaFicha);
        // A code left behind by a token that is not inside any more leads nowhere.
        if (!numero || Fichas::LeerFicha(compartida, *numero).estado != Fichas::Carga::Estado::Ocupada)
            return false;
        hallado = ficha;
        return true;
    });
    return hallado;
}

// ---- Multi-use codes ---------------------------------------------------------------------

std::optional<qint64> DiasRestantes(const RegistroCFR& r, const QDate& hoy)
{
    const QDate fecha = QDate::fromString(r.Fecha.mid(8, 10), QStringLiteral("dd/MM/yyyy"));
    if (!fecha.isValid() || !hoy.isValid())
        return std::nullopt;
    const qint64 e = std::abs(hoy.daysTo(fecha));
    if (e > r.Restantes)
        return std::nullopt;
    return r.Restantes + 1 - e;
}

Hallazgo BuscarCodigoCFR(const QString& compartida, const QString& codigo, const QDate& hoy)
{
    Hallazgo h;
    const QString ruta = Almacen::En(compartida, Almacen::CFR);
    const QByteArray buscado = normalizar(codigo);
    if (buscado.isEmpty() || !Existe(ruta))
        return h;
    const auto cuenta = recorrer(ruta, RegistroCFR::kLongitud, -1, [&](qint64 n, QByteArrayView b) {
        if (!mismoCodigo(b, buscado))
            return false;
        h.numero = n;
        h.registro = RegistroCFR::decodificar(b);
        return true;
    });
    if (!cuenta || h.numero == 0)
        return Hallazgo{};
    if (h.registro.Modo != 1) {
        h.mostrar = h.registro.Restantes;
        h.estado = Hallazgo::Estado::Valido;
        return h;
    }
    if (const auto dias = DiasRestantes(h.registro, hoy)) {
        h.mostrar = *dias;
        h.estado = Hallazgo::Estado::Valido;
        return h;
    }
    // Expired: the slot is freed, unless another gate has changed it meanwhile.
    const Cerrojo cerrojo(compartida);
    const auto b = cerrojo ? ArchivoRegistros::leer(ruta, RegistroCFR::kLongitud, h.numero) : std::nullopt;
    if (b && mismoCodigo(*b, buscado)) {
        RegistroCFR r = RegistroCFR::decodificar(*b);
        r.Codigo.clear();
        EscribirRegistro(ruta, h.numero, r, false);
    }
    h.estado = Hallazgo::Estado::Vencido;
    return h;
}

Uso PlanearUsoCFR(Diario::Operacion& op, const QString& compartida, qint64 numero, const QString& codigo)
{
    const QString ruta = Almacen::En(compartida, Almacen::CFR);
    const QByteArray buscado = normalizar(codigo);
    if (!Existe(ruta))
        return Uso::NoEscrito;
    const auto b = ArchivoRegistros::leer(ruta, RegistroCFR::kLongitud, numero);
    if (!b)
        return Uso::NoEscrito;
    if (buscado.isEmpty() || !mismoCodigo(*b, buscado))
        return Uso::Cambiado;
    RegistroCFR r = RegistroCFR::decodificar(*b);
    if (r.Modo == 1)
        return Uso::Igual;
    if (r.Restantes > 1)
        --r.Restantes;
    else
        r.Codigo.clear();
    return op.Registro(Almacen::CFR, numero, r.codificar(), false) ? Uso::Escrito : Uso::NoEscrito;
}

RegistroCFR RegistroNuevo(const QString& codigo, const QString& campo1, int modo, const QString& horaEntrada,
                          qint64 cuenta)
{
    RegistroCFR r;
    r.Codigo = SinBlancos(codigo);
    r.Campo1 = SinBlancos(campo1);
    r.Modo = modo == 1 ? 1 : 0;
    if (r.Modo == 1)
        r.Fecha = SinBlancos(horaEntrada);
    r.Restantes = static_cast<qint16>(std::clamp<qint64>(cuenta - 1, std::numeric_limits<qint16>::min(),
                                                         std::numeric_limits<qint16>::max()));
    return r;
}

std::optional<qint64> PlanearCodigoCFR(Diario::Operacion& op, const QString& compartida, const RegistroCFR& r)
{
    const QString ruta = Almacen::En(compartida, Almacen::CFR);
    // The free slot is chosen under the lock: another gate's new code never
    // lands on the same one.
    qint64 libre = 0;
    qint64 cuenta = 0;
    if (!Archivos::NoExiste(ruta)) {
        const auto c = recorrer(ruta, RegistroCFR::kLongitud, -1, [&](qint64 n, QByteArrayView b) {
            if (!mismoCodigo(b, {}))
                return false;
            libre = n;
            return true;
        });
        if (!c)
            return std::nullopt;
        cuenta = *c;
    }
    const qint64 n = libre > 0 ? libre : cuenta + 1;
    if (!op.Registro(Almacen::CFR, n, r.codificar()))
        return std::nullopt;
    return n;
}

} // namespace Codigos
