#pragma once

#include <QList>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <functional>

// The spreadsheet-style HTML page the gate's reports write to
// Recursos/Quiveral.HTML: the fixed head, the table frame, the row and cell
// forms, the photo cell, the standard footer rows and the closing lines.
// Lines go to a sink one by one; the page is never held whole.
namespace ReportePagina {

// A line sink: the report hands it each page line without its line end.
using Sumidero = std::function<void(const QString& linea)>;

// The column forms of the column lines and hidden width cells.
enum class Columna { A, B, C, D, E };

// The cell kinds of the rows.
enum class Celda { Primera, Angosta, Hora, Centrada, Foto, Valor };

// "&", "<" and ">" as character references, "&" first; nothing else changes.
QString Escapar(const QString& texto);
// The same plus the two quotes, for a quoted attribute value.
QString EscaparAtributo(const QString& texto);

// A cell of the kind holding `contenido` (already escaped), or its blank form.
QString CeldaTexto(Celda tipo, const QString& contenido);
QString CeldaBlanca(Celda tipo);

// The photo cell of a record: the "VER FOTO" link to the photo as a file
// URL when `existe` says the file is there, else "SIN IMAGEN". `carpeta` is
// the photo folder under the shared folder (for example "Imágenes HST").
QString CeldaFoto(const QString& rutaCompartida, const QString& carpeta, qint64 numero,
                  const std::function<bool(const QString&)>& existe);

// Lines 1 to 24 with the report's title word and gate code. `bordePuntos`
// gives class .xl2825893 a right border (the points page).
void Cabeza(const Sumidero& s, const QString& tituloPalabra, const QString& codigoPorteria,
            bool bordePuntos = false);
// The column lines and the heading row (`encabezados`: whole cell lines).
void Columnas(const Sumidero& s, const QList<Columna>& columnas, const QStringList& encabezados);
// One row of whole cell lines.
void Fila(const Sumidero& s, const QStringList& celdas);
// Lines 28 to 39 with the hidden width cells of the columns.
void Cierre(const Sumidero& s, const QList<Columna>& columnas);

// The 14-column layout of the status, search and history pages.
namespace Catorce {
const QList<Columna>& Columnas();
// The heading cells; `captions` are the five data-field captions.
QStringList Encabezados(const QStringList& captions);
// The blank cell of each column in blank and footer rows.
QStringList FilaBlanca();
// Amount cell text: the currency symbol without its blanks, a blank, the amount.
QString TextoValor(const QString& moneda, const QString& valor);
QStringList FilaSubtotal(const QString& moneda, const QString& valor);
// FECHA, INICIO or FINAL with a time "hh:mm" and a date "dd/MM/yyyy".
QStringList FilaMarca(const QString& rotulo, const QString& hora, const QString& fecha);
// The same with the whole moment as one text ("hh:mm  (dd/MM/yyyy)").
QStringList FilaMarca(const QString& rotulo, const QString& momento);
QStringList FilaConteo(qint64 registros, const QString& moneda, const QString& total);
} // namespace Catorce

// The page file: written beside Recursos/Quiveral.HTML and renamed over it
// only when every line was written whole, so a failed report leaves the old
// page as it was. Lines are stored in Windows-1252 with CR LF.
class Archivo {
public:
    explicit Archivo(const QString& ruta);
    ~Archivo();
    // False when the file cannot be created.
    bool Abrir();
    void Linea(const QString& linea);
    Sumidero sumidero();
    // Flushes and renames over the old page; false when any line, the
    // flush or the rename failed (the old page then stays).
    bool Terminar();

private:
    QString ruta_;
    QSaveFile f_;
    bool ok_ = true;
    QByteArray buf_;
};

} // namespace ReportePagina
