/*
 * Encodes and decodes the ticket and invoice format records as fixed-width byte blocks, reads and
 * replaces them as record 1 of their files, and turns typed texts into stored values. The invoice
 * number flows through NumeroSiguiente: FormatoAEmitir and SiguienteFTA read the file's last
 * number and advance it, while GuardarFormatoFTA decides under the lock whether the file's number
 * or the typed one is stored. Saving and counting share the lock taken by Cerrojo::DeArchivo,
 * which FormatoAEmitir expects its caller to hold already.
 */
#include "formatos_impresion.h"

#include "archivoregistros.h"
#include "archivos.h"
#include "bytes.h"
#include "cerrojo.h"
#include "numeros.h"
#include "registros.h"
#include "teclado.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <limits>

namespace {

constexpr QChar kEsc = QChar(27);

// R supplies kLongitud and decodificar, the only two members both load functions rely on.
template <class R> std::optional<R> cargar(const QString& ruta)
{
    const QFileInfo fi(ruta);
    if (!fi.exists() || !fi.isFile() || fi.size() < R::kLongitud)
        return std::nullopt;
    const auto b = ArchivoRegistros::leer(ruta, R::kLongitud, 1);
    if (!b)
        return std::nullopt;
    return R::decodificar(*b);
}

} // namespace

QByteArray RegistroTQE::codificar() const
{
    // Field order and widths here must match decodificar exactly; with a simple taking 4 bytes,
    // 100 + 4 + 5000 + 2 + 5000 = 10106, which is kLongitud.
    EscritorBytes w(kLongitud);
    w.texto(Impresora, 100);
    w.simple(DimFuente);
    w.texto(Encabezado, 5000);
    w.entero16(Foto);
    w.texto(Pie, 5000);
    return w.bytes();
}

RegistroTQE RegistroTQE::decodificar(QByteArrayView b)
{
    LectorBytes r(b);
    RegistroTQE t;
    t.Impresora = r.texto(100);
    t.DimFuente = r.simple();
    t.Encabezado = r.texto(5000);
    t.Foto = r.entero16();
    t.Pie = r.texto(5000);
    return t;
}

QByteArray RegistroFTA::codificar() const
{
    // The same rule as the ticket: this order mirrors decodificar, and 100 + 4 + 5000 + 26 + 4 + 4
    // + 4 + 2 + 2 + 5000 = 10146 bytes.
    EscritorBytes w(kLongitud);
    w.texto(Impresora, 100);
    w.simple(DimFuente);
    w.texto(Encabezado, 5000);
    w.texto(Prefijo, 26);
    w.largo32(Numero);
    w.simple(Impuesto);
    w.simple(ImpExtras);
    w.entero16(Copia);
    w.entero16(Puntos);
    w.texto(Pie, 5000);
    return w.bytes();
}

RegistroFTA RegistroFTA::decodificar(QByteArrayView b)
{
    LectorBytes r(b);
    RegistroFTA f;
    f.Impresora = r.texto(100);
    f.DimFuente = r.simple();
    f.Encabezado = r.texto(5000);
    f.Prefijo = r.texto(26);
    f.Numero = r.largo32();
    f.Impuesto = r.simple();
    f.ImpExtras = r.simple();
    f.Copia = r.entero16();
    f.Puntos = r.entero16();
    f.Pie = r.texto(5000);
    return f;
}

namespace FormatosImpresion {

QString RutaTQE(const QString& carpetaPrograma)
{
    return carpetaPrograma + QStringLiteral("/Recursos/Quiveral.TQE");
}

QString RutaFTA(const QString& carpetaPrograma)
{
    return carpetaPrograma + QStringLiteral("/Recursos/Quiveral.FTA");
}

QString RutaHFC(const QString& carpetaPrograma)
{
    return carpetaPrograma + QStringLiteral("/Recursos/Quiveral.HFC");
}

std::optional<RegistroTQE> CargarTQE(const QString& ruta)
{
    return cargar<RegistroTQE>(ruta);
}

std::optional<RegistroFTA> CargarFTA(const QString& ruta)
{
    return cargar<RegistroFTA>(ruta);
}

// A format file is replaced whole through the file layer: a failed write
// leaves the old file as it was.
static bool ReemplazarArchivo(const QString& ruta, const QByteArray& bytes)
{
    const QFileInfo fi(ruta);
    // A directory or other non-file at the path is refused before anything is touched.
    if (fi.exists() && !fi.isFile())
        return false;
    if (fi.exists())
        ArchivoRegistros::atributosNormales(ruta);
    return Archivos::Reemplazar(ruta, bytes);
}

bool GuardarTQE(const QString& ruta, const RegistroTQE& r)
{
    return ReemplazarArchivo(ruta, r.codificar());
}

bool GuardarFTA(const QString& ruta, const RegistroFTA& r)
{
    return ReemplazarArchivo(ruta, r.codificar());
}

float DimFuenteDeTexto(const QString& texto)
{
    const float v = static_cast<float>(NumeroInicial(texto, true));
    // Only 0 is replaced here; a negative size passes through unchanged and is caught at print
    // time by DimFuenteEfectiva.
    return v == 0.0f ? kDimFuentePredeterminada : v;
}

float TasaImpuesto(const RegistroFTA& r)
{
    return static_cast<float>(Teclado::TasaValida(r.Impuesto));
}

float TasaExtras(const RegistroFTA& r)
{
    return static_cast<float>(Teclado::TasaValida(r.ImpExtras));
}

float DimFuenteEfectiva(float dimFuente)
{
    // A NaN fails the first test and an infinite size fails the second, so both print at 10.5 as
    // well.
    return dimFuente > 0.0f && std::isfinite(dimFuente) ? dimFuente : kDimFuentePredeterminada;
}

QString PrefijoAlmacenado(const QString& prefijo)
{
    // The ESC is appended before the cut, so a prefix of 26 characters or more is stored with no
    // end mark: a 30-character prefix keeps its first 26, and PrefijoLeido then trims the whole
    // field.
    return (prefijo + kEsc).left(26);
}

QString PrefijoLeido(const QString& campo)
{
    const qsizetype i = campo.indexOf(kEsc);
    return i < 0 ? SinBlancos(campo) : campo.left(i);
}

qint32 NumeroDeTexto(const QString& texto)
{
    // nearbyint rounds in the current rounding mode, halves to even by default; the negated test
    // below also turns a NaN into 0.
    const double v = std::nearbyint(NumeroInicial(texto));
    if (!(v > 0))
        return 0;
    // Large values are capped at the qint32 maximum, not at kNumeroMaximo; NumeroSiguiente then
    // restarts any number at or above 999999 at 1.
    return v >= std::numeric_limits<qint32>::max() ? std::numeric_limits<qint32>::max()
                                                   : static_cast<qint32>(v);
}

qint32 NumeroSiguiente(qint32 numero)
{
    // Worked: 999998 gives 999999, and 999999 gives 1.
    return numero < kNumeroMaximo ? numero + 1 : 1;
}

namespace {

using Estado = ResultadoFTA::Estado;

// Under the Recursos lock: the format as the file holds it (`sinArchivo`
// when there is none), changed by `cambiar`, stored whole.
template <class F> ResultadoFTA bajoCerrojoFTA(const QString& ruta, const RegistroFTA& sinArchivo, F cambiar)
{
    // The lock object lives until return, so load, change and save all happen under one hold.
    const Cerrojo cerrojo = Cerrojo::DeArchivo(ruta);
    if (!cerrojo)
        return {Estado::Ocupado, {}};
    std::optional<RegistroFTA> r;
    // A missing file starts from sinArchivo; a file that is there but fails to load leaves r
    // empty, and cambiar decides whether it may be written over.
    if (Archivos::NoExiste(ruta))
        r = sinArchivo;
    else
        r = CargarFTA(ruta);
    if (!cambiar(r))
        return {Estado::Ilegible, {}};
    if (!GuardarFTA(ruta, *r))
        return {Estado::NoGuardado, {}};
    return {Estado::Hecho, *r};
}

} // namespace

ResultadoFTA SiguienteFTA(const QString& ruta, const RegistroFTA& memoria)
{
    const Cerrojo cerrojo = Cerrojo::DeArchivo(ruta);
    if (!cerrojo)
        return {Estado::Ocupado, {}};
    // The number is advanced first because FormatoAEmitir returns memoria untouched when there is
    // no file, expecting its number to be the next one already.
    RegistroFTA avanzado = memoria;
    avanzado.Numero = NumeroSiguiente(memoria.Numero);
    const auto r = FormatoAEmitir(ruta, avanzado);
    if (!r)
        return {Estado::Ilegible, {}};
    return {Estado::Hecho, *r};
}

std::optional<RegistroFTA> FormatoAEmitir(const QString& ruta, const RegistroFTA& memoria)
{
    if (Archivos::NoExiste(ruta))
        return memoria;
    auto r = CargarFTA(ruta);
    // An unreadable file gives nothing instead of falling back to memoria's number.
    if (r)
        r->Numero = NumeroSiguiente(r->Numero);
    return r;
}

ResultadoFTA GuardarFormatoFTA(const QString& ruta, const RegistroFTA& nuevo, bool numeroCambiado)
{
    return bajoCerrojoFTA(ruta, nuevo, [&](std::optional<RegistroFTA>& r) {
        // Returning false makes bajoCerrojoFTA report Ilegible and leave the file as it is.
        if (!r && !numeroCambiado)
            return false;
        // r can only be empty here when the number was typed. Example: the window showed 120,
        // another copy issued up to 125, the box was not touched: 125 is kept.
        const qint32 numero = numeroCambiado || !r ? nuevo.Numero : r->Numero;
        r = nuevo;
        r->Numero = numero;
        return true;
    });
}

} // namespace FormatosImpresion
