#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The gate's tariff files in Recursos/: the rates per category (EMP), the
// price list of the extras (XTR) and the prepaid-card table (RJE), each a
// file of 100-byte text records, and the currency symbol (DVS).
namespace Tarifas {

inline constexpr int kLongitudLinea = 100;
inline constexpr int kAnchoEMP = 20; // a rate line is kept to its first 20 characters
inline constexpr int kAnchoNombreExtra = 15;
inline constexpr int kAnchoPrecioExtra = 9;
inline constexpr int kAnchoMoneda = 10;

inline const QString EMP = QStringLiteral("Quiveral.EMP");
inline const QString XTR = QStringLiteral("Quiveral.XTR");
inline const QString RJE = QStringLiteral("Quiveral.RJE");
inline const QString DVS = QStringLiteral("Quiveral.DVS");

// The web page of tariff examples the editor opens.
inline const QString DireccionEjemplos = QStringLiteral("https://www.quiveral.org/tarifas");

enum Pagina { PaginaEMP = 0, PaginaXTR = 1, PaginaRJE = 2 };
inline constexpr int kPaginas = 3;
QString NombreArchivo(Pagina p);

// The three tables in memory, 0-based here (line n of a file is entry n - 1),
// and the category names of the rate table in file order.
struct Tablas {
    QStringList TablaEMP;
    QStringList TablaXTR;
    QStringList TablaRJE;
    QStringList Categorias;

    QStringList& de(Pagina p) { return p == PaginaEMP ? TablaEMP : p == PaginaXTR ? TablaXTR : TablaRJE; }
};

// Default contents, one entry per record (a blank line is a single blank).
QStringList LineasPorDefecto(Pagina p);

// Line normalisation as the tables keep it.
QString NormalizarEMP(const QString& linea);   // trimmed, capitals, first 20 characters
QString NormalizarXTR(const QString& linea);   // trimmed, capitals
QString NormalizarExtra(const QString& linea); // the editor's "NAME = PRICE" form of an extras line
bool EsCategoria(const QString& lineaEMP);     // not empty and no "="
QStringList CategoriasDe(const QStringList& tablaEMP);

// One 100-byte record of a line (Windows-1252, padded with blanks, cut at 100).
QByteArray CodificarLinea(const QString& linea);

// Writes each missing file of the three in Recursos/ with its defaults, in
// the order EMP, XTR, RJE; an existing file is left alone whatever it holds.
// Stops at the first file that cannot be written (false).
bool CrearArchivosTarifas(const QString& recursos);

// Appends the lines of each existing file to its table, in the order EMP,
// XTR, RJE, normalised as the table keeps them, and the categories of the
// rate file to the list. A missing file is skipped; a file that cannot be
// read stops the load there (false), the later tables left as they were.
bool CargarTarifas(const QString& recursos, Tablas& tablas);

// Writes a table as the whole file, through a temporary file renamed over the
// old one, so a failure leaves the old file as it was.
bool EscribirTabla(const QString& ruta, const QStringList& lineas);

// ---- The editor's pages ------------------------------------------------------

// A table as the text of its page: each line without its trailing blanks,
// lines joined by LF.
QString TextoPagina(const QStringList& tabla);
// True when a page's text, line breaks read as blanks, holds nothing but
// blanks: such a page keeps its old table.
bool PaginaVacia(const QString& texto);
// The table rebuilt from a page's text (line breaks CR LF, LF or CR).
QStringList ReconstruirPagina(Pagina p, const QString& texto);

// ---- Currency ----------------------------------------------------------------

QString MonedaPorDefecto();                    // "$" padded to 10
QString AjustarMoneda(const QString& simbolo); // padded with blanks or cut to 10
// Reads the symbol from the first field of the file's first line (leading
// blanks skipped, ending at a comma or the line's end). Nothing when the file
// is missing, empty or unreadable.
std::optional<QString> LeerMoneda(const QString& rutaDVS);
// Writes the padded symbol as the file's one line, replacing it atomically.
bool EscribirMoneda(const QString& rutaDVS, const QString& moneda);
// A symbol the currency box accepts: no blank, no comma (it ends the field
// when read back), only Windows-1252 characters, at most 10 of them.
bool SimboloMonedaValido(const QString& simbolo);

} // namespace Tarifas
