/*
 * Packs a RegistroEXT into its fixed 46 bytes and reads it back: two variable fields, then four
 * numbers. codificar measures the text bytes first and cuts them so that both fields end where the
 * numbers start, then writes everything in order. decodificar reads in the same order and refuses
 * a tag or length that would reach the numbers' place. CampoEXT's conversions read either kind of
 * field as a text or as an Integer.
 */
#include "registroext.h"

#include "bytes.h"
#include "cp1252.h"

#include <limits>

namespace {

// The numbers take the last 14 bytes, so both fields must end by byte 32 (46 - 14).
constexpr int kNumeros = 2 + 8 + 2 + 2; // MarcaTurno, Valor, Hora, Cantidad

// Tag, plus the length of a text or the Integer itself.
int cabecera(const CampoEXT& c)
{
    // An empty field is its tag alone; an Integer's tag and value also take 4. Example: two texts
    // leave 32 - 4 - 4 = 24 bytes, kTextos.
    return c.tipo == CampoEXT::Tipo::Vacio ? 2 : 4;
}

void escribirCampo(EscritorBytes& e, const CampoEXT& c, const QByteArray& texto)
{
    e.entero16(static_cast<qint16>(c.tipo));
    if (c.tipo == CampoEXT::Tipo::Texto) {
        e.entero16(static_cast<qint16>(texto.size()));
        e.crudo(texto);
    } else if (c.tipo == CampoEXT::Tipo::Entero) {
        e.entero16(c.entero);
    }
}

// Reads a field; `limite` is the last byte position the field may reach.
std::optional<CampoEXT> leerCampo(LectorBytes& l, qsizetype limite)
{
    const auto tag = static_cast<quint16>(l.entero16());
    switch (tag) {
    case 0:
        return CampoEXT{};
    case 2:
        return CampoEXT::deEntero(l.entero16());
    case 8: {
        const auto largo = static_cast<quint16>(l.entero16());
        // A length reaching past `limite` makes the whole record unreadable rather than letting
        // the text run into the numbers.
        if (l.posicion() + largo > limite)
            return std::nullopt;
        return CampoEXT::deTexto(Cp1252::decodificar(l.crudo(largo)));
    }
    default:
        return std::nullopt;
    }
}

} // namespace

QString CampoEXT::comoTexto() const
{
    switch (tipo) {
    case Tipo::Texto:
        return texto;
    case Tipo::Entero:
        return QString::number(entero);
    case Tipo::Vacio:
        break;
    }
    return {};
}

qint16 CampoEXT::comoEntero() const
{
    if (tipo == Tipo::Entero)
        return entero;
    if (tipo == Tipo::Vacio)
        return 0;
    bool ok = false;
    // Example: " 12 " gives 12; "40000" or "1a" gives 0.
    const int v = texto.trimmed().toInt(&ok);
    if (!ok || v < std::numeric_limits<qint16>::min() || v > std::numeric_limits<qint16>::max())
        return 0;
    return static_cast<qint16>(v);
}

QByteArray RegistroEXT::codificar() const
{
    // Only a text field gives bytes here; escribirCampo writes an Integer or empty field from the
    // field itself.
    QByteArray f = Fecha.tipo == CampoEXT::Tipo::Texto ? Cp1252::codificar(Fecha.texto) : QByteArray();
    QByteArray d =
        Descripcion.tipo == CampoEXT::Tipo::Texto ? Cp1252::codificar(Descripcion.texto) : QByteArray();
    const int libre = kLongitud - kNumeros - cabecera(Fecha) - cabecera(Descripcion);
    // Descripcion is cut first. With 24 free, f 20 and d 10, d becomes 4 and f stays 20; with f 30
    // and d 5, d becomes 0 and f 24.
    if (f.size() + d.size() > libre) {
        d.truncate(std::max<qsizetype>(0, libre - f.size()));
        f.truncate(libre - d.size());
    }
    EscritorBytes e(kLongitud);
    escribirCampo(e, Fecha, f);
    escribirCampo(e, Descripcion, d);
    e.entero16(MarcaTurno);
    e.moneda(Valor);
    e.entero16(Hora);
    e.entero16(Cantidad);
    return e.bytes();
}

std::optional<RegistroEXT> RegistroEXT::decodificar(QByteArrayView b)
{
    LectorBytes l(b);
    RegistroEXT r;
    const auto f = leerCampo(l, kLongitud - kNumeros);
    if (!f)
        return std::nullopt;
    const auto d = leerCampo(l, kLongitud - kNumeros);
    // An Integer field is not checked against the limit inside leerCampo, so the position after
    // both fields is checked here.
    if (!d || l.posicion() > kLongitud - kNumeros)
        return std::nullopt;
    r.Fecha = *f;
    r.Descripcion = *d;
    r.MarcaTurno = l.entero16();
    r.Valor = l.moneda();
    r.Hora = l.entero16();
    r.Cantidad = l.entero16();
    return r;
}
