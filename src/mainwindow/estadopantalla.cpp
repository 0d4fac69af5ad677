/*
 * Translates between the screen state held in memory and the RegistroEXT records of the
 * screen-state file. Each Registro* function builds records from a struct or from texts, and the
 * matching Leer* function reads them back. Leer fetches a single record by its number. Numeric
 * tags are parsed with NumeroInicial and stored either as Currency ten-thousandths or as 16-bit
 * integers; they come back as their number's text.
 */
#include "estadopantalla.h"

#include "archivoregistros.h"
#include "numeros.h"

#include <cmath>
#include <limits>

namespace EstadoPantalla {

namespace {

// The number of a tag as Currency, and as an Integer (nearest, ties to
// even; 0 when it does not fit).
qint64 valorEtiqueta(const QString& etiqueta)
{
    // A value that Importe::DesdeDouble cannot hold falls back to a default Importe. The tag "30"
    // is stored as 300000 ten-thousandths.
    return Importe::DesdeDouble(NumeroInicial(etiqueta)).value_or(Importe()).Diezmilesimas();
}

qint16 entero(const QString& etiqueta)
{
    // The negated range test also turns NaN into 0, because every comparison with NaN is false.
    // For example, "2.5" gives 2 and "40000" gives 0.
    const double v = std::nearbyint(NumeroInicial(etiqueta));
    if (!(v >= std::numeric_limits<qint16>::min() && v <= std::numeric_limits<qint16>::max()))
        return 0;
    return static_cast<qint16>(v);
}

// Valor of record 16 with the camera off: 1 as Currency.
constexpr qint64 kCamaraApagada = 10000;

} // namespace

QString Ruta(const QString& carpetaPrograma)
{
    return carpetaPrograma + QStringLiteral("/Recursos/Quiveral.DAT");
}

std::optional<RegistroEXT> Leer(const QString& ruta, qint64 n)
{
    // Bytes the file does not hold read as zeros: a missing or short record
    // is a record of empty fields.
    const auto b = ArchivoRegistros::leer(ruta, RegistroEXT::kLongitud, n);
    // A failed read gives nothing. Otherwise decodificar decides whether the bytes form a
    // RegistroEXT.
    if (!b)
        return std::nullopt;
    return RegistroEXT::decodificar(*b);
}

RegistroEXT RegistroMonitor(const Monitor& m)
{
    RegistroEXT r;
    r.Fecha = CampoEXT::deTexto(m.monitor);
    r.Descripcion = CampoEXT::deEntero(m.facturas);
    // True is written as -1. The reader accepts any nonzero value as true.
    r.MarcaTurno = m.tiquetes ? -1 : 0;
    r.Valor = valorEtiqueta(m.minutosF3);
    r.Hora = entero(m.minutosF1);
    r.Cantidad = entero(m.minutosF2);
    return r;
}

Monitor LeerMonitor(const RegistroEXT& r)
{
    Monitor m;
    // An empty Fecha reads as "0", the tag for no monitor.
    m.monitor = r.Fecha.vacio() ? QStringLiteral("0") : r.Fecha.comoTexto();
    m.facturas = r.Descripcion.comoEntero();
    m.tiquetes = r.MarcaTurno != 0;
    m.minutosF1 = QString::number(r.Hora);
    m.minutosF2 = QString::number(r.Cantidad);
    m.minutosF3 = Importe::DesdeDiezmilesimas(r.Valor).TextoPlano();
    return m;
}

RegistroEXT RegistroOpciones(const RegistroEXT& base, const Opciones& o)
{
    // Copying base keeps its Fecha and Descripcion. Only the four option fields are replaced.
    RegistroEXT r = base;
    r.MarcaTurno = o.codigoBarras ? -1 : 0;
    r.Hora = o.panico ? 1 : 0;
    r.Cantidad = entero(o.fondo);
    r.Valor = o.camaraApagada ? kCamaraApagada : 0;
    return r;
}

Opciones LeerOpciones(const RegistroEXT& r)
{
    Opciones o;
    o.codigoBarras = r.MarcaTurno != 0;
    // Only exactly 1 turns the panic option on.
    o.panico = r.Hora == 1;
    o.fondo = QString::number(r.Cantidad);
    // Also the raw 1 that earlier versions wrote.
    o.camaraApagada = r.Valor == kCamaraApagada || r.Valor == 1;
    return o;
}

QList<RegistroEXT> RegistrosAlerta(const QStringList& textos)
{
    QList<RegistroEXT> registros;
    // The result always holds 14 records, two per text. A text missing from the list gives two
    // empty records.
    for (int k = 0; k < kTextosAlerta; ++k) {
        const QString t = textos.value(k);
        for (int mitad = 0; mitad < 2; ++mitad) {
            RegistroEXT r;
            // The four 12-character pieces go in order to Fecha and Descripcion of the first
            // record, then of the second. A 30-character text fills 12, 12, 6 and 0 characters,
            // and anything past 48 is dropped.
            r.Fecha = CampoEXT::deTexto(t.mid((2 * mitad) * kPieza, kPieza));
            r.Descripcion = CampoEXT::deTexto(t.mid((2 * mitad + 1) * kPieza, kPieza));
            registros.append(r);
        }
    }
    return registros;
}

QStringList LeerTextosAlerta(const QList<std::optional<RegistroEXT>>& registros)
{
    QStringList textos;
    for (int k = 0; k < kTextosAlerta; ++k) {
        QString t;
        for (int mitad = 0; mitad < 2; ++mitad)
            if (const auto& r = registros.value(2 * k + mitad))
                t += r->Fecha.comoTexto() + r->Descripcion.comoTexto();
        textos.append(t);
    }
    return textos;
}

} // namespace EstadoPantalla
