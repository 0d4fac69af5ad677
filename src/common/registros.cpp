/*
 * Encodes and decodes the fixed-width records of the shared files field by field through
 * EscritorBytes and LectorBytes. Each codificar and decodificar pair must write and read the same
 * widths in the same order, and those widths add up to the type's kLongitud. The trimming helpers
 * at the end remove blanks (U+0020) only.
 */
#include "registros.h"

#include "bytes.h"

QString& RegistroACT::campo(int i)
{
    QString* c[] = {&Campo1, &Campo2, &Campo3, &Campo4, &Campo5};
    // An index out of range is clamped, not refused: campo(0) is Campo1 and campo(9) is Campo5.
    return *c[qBound(1, i, 5) - 1];
}

const QString& RegistroACT::campo(int i) const
{
    // Reuses the non-const overload's lookup, which only picks a member and changes nothing.
    return const_cast<RegistroACT*>(this)->campo(i);
}

QByteArray RegistroACT::codificar() const
{
    // The widths are 2 + 20 + 20 + 4 + 5 x 20 + 20 + 2 + 2 + 4 + 8 + 2 + 4 = 188. They must agree
    // with the kPos constants that decodificarMarcas and byte-level readers rely on.
    EscritorBytes e(kLongitud);
    e.entero16(Ocupada);
    e.texto(HoraEntrada, 20);
    e.texto(HoraSalida, 20);
    e.texto(Ficha, 4);
    for (int i = 1; i <= 5; ++i)
        e.texto(campo(i), 20);
    e.texto(Categoria, 20);
    e.texto(PE, 2);
    e.texto(PS, 2);
    e.largo32(Registro);
    e.moneda(Valor);
    e.entero16(MarcaTurno);
    e.largo32(Usuario);
    return e.bytes();
}

RegistroACT RegistroACT::decodificar(QByteArrayView b)
{
    LectorBytes l(b);
    RegistroACT r;
    r.Ocupada = l.entero16();
    r.HoraEntrada = l.texto(20);
    r.HoraSalida = l.texto(20);
    r.Ficha = l.texto(4);
    for (int i = 1; i <= 5; ++i)
        r.campo(i) = l.texto(20);
    r.Categoria = l.texto(20);
    r.PE = l.texto(2);
    r.PS = l.texto(2);
    r.Registro = l.largo32();
    r.Valor = l.moneda();
    r.MarcaTurno = l.entero16();
    r.Usuario = l.largo32();
    return r;
}

RegistroACT RegistroACT::decodificarMarcas(QByteArrayView b)
{
    static_assert(kPosPS + kAnchoP + 4 + 8 + 2 + 4 == kLongitud, "the numbers follow PS");
    LectorBytes l(b);
    RegistroACT r;
    r.Ocupada = l.entero16();
    r.HoraEntrada = l.texto(kAnchoHora);
    r.HoraSalida = l.texto(kAnchoHora);
    // Skips Ficha, the five fields, Categoria and PE: kPosPS 168 - kPosFicha 42 = 126 bytes, so
    // the read goes on at PS.
    l.saltar(kPosPS - kPosFicha);
    r.PS = l.texto(kAnchoP);
    r.Registro = l.largo32();
    r.Valor = l.moneda();
    r.MarcaTurno = l.entero16();
    r.Usuario = l.largo32();
    return r;
}

QByteArray RegistroCDB::codificar() const
{
    EscritorBytes e(kLongitud);
    // The widths are 50 + 4 = 54.
    e.texto(Codigo, 50);
    e.texto(Ficha, 4);
    return e.bytes();
}

RegistroCDB RegistroCDB::decodificar(QByteArrayView b)
{
    LectorBytes l(b);
    RegistroCDB r;
    r.Codigo = l.texto(50);
    r.Ficha = l.texto(4);
    return r;
}

QByteArray RegistroCFR::codificar() const
{
    EscritorBytes e(kLongitud);
    e.texto(Codigo, 50);
    e.texto(Campo1, 20);
    // Modo takes a single byte: 50 + 20 + 1 + 20 + 2 = 93.
    e.byte(Modo);
    e.texto(Fecha, 20);
    e.entero16(Restantes);
    return e.bytes();
}

RegistroCFR RegistroCFR::decodificar(QByteArrayView b)
{
    LectorBytes l(b);
    RegistroCFR r;
    r.Codigo = l.texto(50);
    r.Campo1 = l.texto(20);
    r.Modo = l.byte();
    r.Fecha = l.texto(20);
    r.Restantes = l.entero16();
    return r;
}

QString& RegistroUSR::campo(int i)
{
    QString* c[] = {&Campo1, &Campo2, &Campo3, &Campo4, &Campo5};
    return *c[qBound(1, i, 5) - 1];
}

const QString& RegistroUSR::campo(int i) const
{
    return const_cast<RegistroUSR*>(this)->campo(i);
}

QByteArray RegistroUSR::codificar() const
{
    EscritorBytes e(kLongitud);
    for (int i = 1; i <= 5; ++i)
        e.texto(campo(i), 20);
    e.texto(Categoria, 20);
    e.largo32(Puntos);
    return e.bytes();
}

RegistroUSR RegistroUSR::decodificar(QByteArrayView b)
{
    LectorBytes l(b);
    RegistroUSR r;
    for (int i = 1; i <= 5; ++i)
        r.campo(i) = l.texto(20);
    r.Categoria = l.texto(20);
    r.Puntos = l.largo32();
    return r;
}

QByteArray RegistroLBL::codificar() const
{
    EscritorBytes e(kLongitud);
    // Six captions, then the flag, then five Booleans: 120 + 2 + 10 = 132.
    for (const QString& s : Etiqueta)
        e.texto(s, 20);
    e.entero16(Indicador);
    for (qint16 v : Linea)
        e.entero16(v);
    return e.bytes();
}

RegistroLBL RegistroLBL::decodificar(QByteArrayView b)
{
    LectorBytes l(b);
    RegistroLBL r;
    for (QString& s : r.Etiqueta)
        s = l.texto(20);
    r.Indicador = l.entero16();
    for (qint16& v : r.Linea)
        v = l.entero16();
    return r;
}

QString SinBlancosDerecha(const QString& s)
{
    qsizetype n = s.size();
    // Only U+0020 counts, so a trailing tab stays. An all-blank or empty text gives an empty one.
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    return s.left(n);
}

QString SinBlancos(const QString& s)
{
    qsizetype i = 0;
    // Leading blanks go first, then SinBlancosDerecha trims the rest: "  ab  " gives "ab".
    while (i < s.size() && s.at(i) == u' ')
        ++i;
    return SinBlancosDerecha(s.mid(i));
}
