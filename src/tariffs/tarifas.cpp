/*
 * Reads, writes and edits the three tariff tables and the currency file. Each table is a file of
 * fixed 100-byte records, one record per line. CrearArchivosTarifas writes the built-in defaults
 * for any table file that is missing or empty, CargarTarifas reads the files back into Tablas, and
 * EscribirTabla replaces a whole file. The editor goes the other way: TextoPagina turns a table
 * into page text, PaginaVacia decides whether an edit is kept, and ReconstruirPagina normalises
 * the edited lines by page. The currency symbol lives in its own one-line file, padded to 10
 * characters.
 */
#include "tarifas.h"

#include "archivoregistros.h"
#include "archivos.h"
#include "ayudantes.h"
#include "bytes.h"
#include "cp1252.h"
#include "registros.h"

#include <QRegularExpression>

namespace Tarifas {

namespace {

// The most lines one tariff page is read with: a file longer than any page
// an operator writes is read no further.
constexpr qint64 kMaximoLineas = 10000;

// The default rate table, one record per entry; a line without "=" is a category heading.
const QStringList kEMP = {
    " ",
    " AUTOMOVIL",
    " 1M = 100*",
    " 1H = 6000",
    " 2H = 12000",
    " 3H = 18000",
    " 4H = 24000",
    " 5H = 30000**",
    " 23H = 30000**",
    " 1D = 30000*",
    " ",
    " MOTOCICLETA",
    " 1M = 0**",
    " 2M = 0",
    " 17M = 500",
    " 32M = 1000",
    " 47M = 1500",
    " 59M = 1500",
    " 1H = 2000",
    " 2H = 4000",
    " 3H = 6000",
    " 4H = 8000",
    " 5H = 10000**",
    " 23H = 10000**",
    " 1D = 10000*",
    " ",
    " BICICLETA",
    " 1M = 10**",
    " 1H = 600",
    " 2H = 1200",
    " 3H = 1800",
    " 4H = 2400",
    " 5H = 3000**",
    " 23H = 3000**",
    " 1D = 3000*",
    " ",
    " COMPRA MES AUTO",
    " 0M = 300000",
    " ",
    " COMPRA MES MOTO",
    " 0M = 100000",
    " ",
    " COMPRA MES BICI",
    " 0M = 30000",
    " ",
    " ACCESO MES AUTO",
    " ",
    " ACCESO MES MOTO",
    " ",
    " ACCESO MES BICI",
    " ",
    " LAVADO AUTOMOVIL",
    " 0M = 50000",
    " ",
    " VISITANTE",
    " ",
    " EMPLEADO",
    " ",
    " RESIDENTE",
    " ",
    " ENTREGA DOMICILIO",
    " ",
    " SERVICIO TECNICO",
    " ",
    " AGENTE INMOBILIARIO",
    " ",
};

// The default extras price list in the "NAME = PRICE" form NormalizarExtra produces.
const QStringList kXTR = {
    " ",
    " MINUTO CELULAR = 200",
    " FOTOCOPIA = 100",
    " TARJETA PREPAGO = 10000",
    " CASCO MOTO = 120000",
    " ALARMA MOTO = 50000",
    " AMBIENTADOR LIQ = 20000",
    " CERA BRILLANTE = 50000",
    " BATERIA AUTO = 350000",
    " BOTELLA AGUA = 5000",
    " CAFE COLOMBIANO = 5000",
};

// The default prepaid table; its second entry is the column heading.
const QStringList kRJE = {
    " ",           " MINUTOS CARGA (Max. 1439) = VALOR",
    " ",           " 120 = 1000",
    " 180 = 2000", " 240 = 3000",
    " 300 = 4000", " 360 = 5000",
};

// The path of a page's file inside the resources folder.
QString en(const QString& recursos, Pagina p)
{
    return recursos + u'/' + NombreArchivo(p);
}

// Line breaks CR LF, CR or LF, all read as LF.
QString SaltosLF(QString texto)
{
    // CR LF is replaced first, so the pair becomes one LF rather than two.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(u'\r', u'\n');
    return texto;
}

} // namespace

QString NombreArchivo(Pagina p)
{
    // Any value other than EMP or XTR gives the RJE name.
    return p == PaginaEMP ? EMP : p == PaginaXTR ? XTR : RJE;
}

QStringList LineasPorDefecto(Pagina p)
{
    return p == PaginaEMP ? kEMP : p == PaginaXTR ? kXTR : kRJE;
}

QString NormalizarEMP(const QString& linea)
{
    // The line is trimmed before it is cut to 20, so the cut can leave a trailing blank.
    return Cp1252::mayusculas(SinBlancos(linea)).left(kAnchoEMP);
}

QString NormalizarXTR(const QString& linea)
{
    return Cp1252::mayusculas(SinBlancos(linea));
}

QString NormalizarExtra(const QString& linea)
{
    // Only the first "=" splits the line. The name has its tabs turned into blanks, is trimmed,
    // cut to 15 and trimmed again; the price is trimmed and cut to 9. "  cafe colombiano extra =
    // 5000" becomes "CAFE COLOMBIANO = 5000".
    const QString recortada = SinBlancos(linea);
    const qsizetype igual = recortada.indexOf(u'=');
    // A line that is empty or has no "=" is normalised as a plain extras line.
    if (recortada.isEmpty() || igual < 0)
        return NormalizarXTR(linea);
    QString nombre = recortada.left(igual);
    nombre.replace(u'\t', u' ');
    nombre = SinBlancos(SinBlancos(nombre).left(kAnchoNombreExtra));
    const QString precio = SinBlancos(recortada.mid(igual + 1)).left(kAnchoPrecioExtra);
    return Cp1252::mayusculas(nombre + QStringLiteral(" = ") + precio);
}

bool EsCategoria(const QString& lineaEMP)
{
    const QString l = SinBlancos(lineaEMP);
    // A blank line is not a category, and any line with "=" is a rate.
    return !l.isEmpty() && !l.contains(u'=');
}

QStringList CategoriasDe(const QStringList& tablaEMP)
{
    QStringList c;
    // Categories are kept in table order, with duplicates kept too.
    for (const QString& l : tablaEMP)
        if (EsCategoria(l))
            c << NormalizarEMP(l);
    return c;
}

QByteArray CodificarLinea(const QString& linea)
{
    EscritorBytes e(kLongitudLinea);
    e.texto(linea, kLongitudLinea);
    return e.bytes();
}

bool EscribirTabla(const QString& ruta, const QStringList& lineas)
{
    QList<QByteArray> registros;
    registros.reserve(lineas.size());
    // Every line is encoded before the file is touched, so the replace receives the whole table at
    // once.
    for (const QString& l : lineas)
        registros << CodificarLinea(l);
    return ArchivoRegistros::reemplazar(ruta, kLongitudLinea, registros);
}

bool CrearArchivosTarifas(const QString& recursos)
{
    for (Pagina p : {PaginaEMP, PaginaXTR, PaginaRJE}) {
        const QString ruta = en(recursos, p);
        // An empty file is what a failed write leaves: it reads as missing.
        if (Existe(ruta) && Archivos::Tamano(ruta).value_or(0) > 0)
            continue;
        // Pages written before a failure stay written.
        if (!EscribirTabla(ruta, LineasPorDefecto(p)))
            return false;
    }
    return true;
}

bool CargarTarifas(const QString& recursos, Tablas& tablas)
{
    for (Pagina p : {PaginaEMP, PaginaXTR, PaginaRJE}) {
        const QString ruta = en(recursos, p);
        if (!Existe(ruta))
            continue;
        // At most kMaximoLineas records are read. No result means the file could not be read, and
        // the load stops after earlier tables were already appended.
        const auto registros = ArchivoRegistros::leerPrimeros(ruta, kLongitudLinea, kMaximoLineas);
        if (!registros)
            return false;
        for (const QByteArray& r : *registros) {
            const QString linea = LectorBytes(r).texto(kLongitudLinea);
            switch (p) {
            case PaginaEMP: {
                const QString n = NormalizarEMP(linea);
                tablas.TablaEMP << n;
                if (EsCategoria(n))
                    tablas.Categorias << n;
                break;
            }
            case PaginaXTR:
                tablas.TablaXTR << NormalizarXTR(linea);
                break;
            case PaginaRJE:
                // Prepaid lines are kept as read, trailing blanks included, with no normalising.
                tablas.TablaRJE << linea;
                break;
            }
        }
    }
    return true;
}

QString TextoPagina(const QStringList& tabla)
{
    QStringList lineas;
    lineas.reserve(tabla.size());
    for (const QString& l : tabla)
        lineas << SinBlancosDerecha(l);
    return lineas.join(u'\n');
}

bool PaginaVacia(const QString& texto)
{
    QString t = SaltosLF(texto);
    // Line breaks become blanks, so a page made only of empty lines counts as empty.
    t.replace(u'\n', u' ');
    return SinBlancos(t).isEmpty();
}

QStringList ReconstruirPagina(Pagina p, const QString& texto)
{
    QStringList tabla;
    // The whole text is trimmed first, so leading and trailing empty lines vanish while empty
    // lines in the middle stay as blank entries.
    const QStringList lineas = SinBlancos(SaltosLF(texto)).split(u'\n');
    for (const QString& l : lineas) {
        switch (p) {
        case PaginaEMP:
            tabla << NormalizarEMP(l);
            break;
        case PaginaXTR:
            tabla << NormalizarExtra(l).left(kLongitudLinea);
            break;
        case PaginaRJE:
            // Prepaid lines keep their blanks and are only cut to the record length.
            tabla << l.left(kLongitudLinea);
            break;
        }
    }
    return tabla;
}

QString MonedaPorDefecto()
{
    return AjustarMoneda(QStringLiteral("$"));
}

QString AjustarMoneda(const QString& simbolo)
{
    // "$" becomes "$" plus nine blanks; a twelve-character symbol keeps its first ten.
    return simbolo.left(kAnchoMoneda).leftJustified(kAnchoMoneda, u' ');
}

std::optional<QString> LeerMoneda(const QString& rutaDVS)
{
    // One line is all the file holds.
    const auto leidos = Archivos::LeerInicio(rutaDVS, 4096);
    // An empty file gives nothing, the same as a missing one.
    if (!leidos || leidos->isEmpty())
        return std::nullopt;
    const QByteArray& bytes = *leidos;
    QString linea = Cp1252::decodificar(bytes);
    // Only the text before the first CR or LF is used.
    const qsizetype fin = linea.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (fin >= 0)
        linea.truncate(fin);
    qsizetype i = 0;
    // Only spaces are skipped, not tabs.
    while (i < linea.size() && linea.at(i) == u' ')
        ++i;
    QString campo = linea.mid(i);
    const qsizetype coma = campo.indexOf(u',');
    // The field ends at the first comma, so "$,x" reads as "$".
    if (coma >= 0)
        campo.truncate(coma);
    // The result is padded, so an empty field gives ten blanks.
    return AjustarMoneda(campo);
}

bool EscribirMoneda(const QString& rutaDVS, const QString& moneda)
{
    // Written in Windows-1252 with CR LF, the form LeerMoneda splits on.
    return Archivos::Reemplazar(rutaDVS, Cp1252::codificar(AjustarMoneda(moneda)) + "\r\n");
}

bool SimboloMonedaValido(const QString& simbolo)
{
    // The length is counted in UTF-16 units. Blanks are refused, as are commas, since the read
    // ends at a comma, control characters below 0x20 and 0x7F.
    if (simbolo.size() > kAnchoMoneda || !Cp1252::representable(simbolo))
        return false;
    for (QChar c : simbolo)
        if (c == u' ' || c == u',' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

} // namespace Tarifas
