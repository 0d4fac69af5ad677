#pragma once

#include "archivos.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <initializer_list>
#include <optional>
#include <type_traits>
#include <vector>

// The spreadsheet-style HTML page the gate's reports write to
// Recursos/Quiveral.HTML: the fixed head, the table frame, the row and cell
// forms, the photo cell, the standard footer rows and the closing lines.
// Lines go to a sink one by one; the page is never held whole.
namespace ReportePagina {

// The column forms of the column lines and hidden width cells.
enum class Columna { A, B, C, D, E };

// The cell kinds of the rows.
enum class Celda { Primera, Angosta, Hora, Centrada, Foto, Valor };

class Archivo;
class Fotos;

// A part of a page line: a text, with "&", "<" and ">" escaped when
// `escapar` says so, ASCII text copied as it is, or a fixed text of a record
// as its Windows-1252 bytes (see Sumidero::CeldaRegistro).
struct Parte {
    Parte(QStringView t, bool e = false) : texto(t), escapar(e) {}
    Parte(QLatin1StringView a) : ascii(a), esAscii(true) {}
    static Parte Registro(QByteArrayView b)
    {
        Parte p{QStringView()};
        p.registro = b;
        p.esRegistro = true;
        return p;
    }
    QStringView texto;
    bool escapar = false;
    QLatin1StringView ascii;
    bool esAscii = false;
    QByteArrayView registro;
    bool esRegistro = false;
};

// The text of a record's fixed field as the record decoder reads it: the
// Windows-1252 bytes decoded, zero bytes as blanks.
QString TextoRegistro(QByteArrayView bytes);

// A line sink: the report hands it each page line without its line end,
// either to a function (the lines as texts) or straight into the buffer of
// a page file, where the line is encoded in place with no text built.
class Sumidero {
public:
    using Funcion = std::function<void(const QString& linea)>;
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Sumidero> && std::is_invocable_v<F&, const QString&>)
        Sumidero(F funcion)
        : funcion_(std::move(funcion))
    {}
    explicit Sumidero(Archivo& archivo) : archivo_(&archivo) {}

    void operator()(const QString& linea) const;
    // One line made of its parts.
    void Linea(std::initializer_list<Parte> partes) const;
    // A cell line of kind `tipo` holding `texto`, escaped or as it is.
    void CeldaEscapada(Celda tipo, QStringView texto) const;
    void CeldaLlana(Celda tipo, QStringView texto) const;
    // The escaped cell of a record's fixed field, given as the record's
    // bytes: the same line as CeldaEscapada(tipo, TextoRegistro(bytes)),
    // written into a page file byte by byte with no text decoded (every
    // byte of the code page decodes and encodes back to itself).
    void CeldaRegistro(Celda tipo, QByteArrayView bytes) const;
    // The photo cell of photo `numero` of folder `carpeta` (see Fotos).
    void CeldaFoto(Fotos& fotos, const QString& carpeta, qint64 numero) const;

private:
    Funcion funcion_;
    Archivo* archivo_ = nullptr;
};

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

// The photo file name of a number: zeros after the sign up to six
// characters, then ".jpg" (as QString::arg with width 6 and fill '0').
QString NombreFoto(qint64 numero);

// The photo numbers of the photos in a folder: every regular file (or link
// to one) whose name is the photo file name of a number, read from one
// listing of the folder. Nothing when the folder cannot be read.
std::vector<qint32> FotosEnCarpeta(const QString& carpeta);
// The same for a folder inside the shared folder `base`: nothing either when
// a link stands at the name of any folder inside it on the way
// (Archivos::AbrirCarpeta).
std::vector<qint32> FotosEnCompartida(const QString& carpeta, const QString& base);
// Whether the photo at `ruta`, inside the shared folder `base`, is there as
// FotosEnCarpeta lists it.
bool HayFoto(const QString& ruta, const QString& base);

// The photo cells of one report. The shared folder's path and each photo
// folder's link text are made once. Whether a photo is there comes from one
// listing of its folder (`listar`, for example FotosEnCarpeta) or, without
// a listing, from `existe` asked for the photo's path.
class Fotos {
public:
    using Listar = std::function<std::vector<qint32>(const QString& carpeta)>;
    Fotos(const QString& rutaCompartida, Listar listar, std::function<bool(const QString&)> existe);
    // True when the photo `numero` of the photo folder `carpeta` is there.
    bool Hay(const QString& carpeta, qint64 numero);
    // The escaped link address before the file name, of the folder last asked.
    const QString& Enlace() const { return carpetas_[actual_].enlace; }

private:
    struct Carpeta {
        QString nombre;
        QString ruta;   // ends with "/"
        QString enlace; // escaped file URL, ends with "/"
        bool leida = false;
        std::vector<qint32> numeros; // sorted
    };
    QString base_;
    Listar listar_;
    std::function<bool(const QString&)> existe_;
    std::vector<Carpeta> carpetas_;
    size_t actual_ = 0; // the folder last asked about
};

// Lines 1 to 24 with the report's title word and gate code. `bordePuntos`
// gives class .xl2825893 a right border (the points page).
void Cabeza(const Sumidero& s, const QString& tituloPalabra, const QString& codigoPorteria,
            bool bordePuntos = false);
// The column lines and the heading row (`encabezados`: whole cell lines).
void Columnas(const Sumidero& s, const QList<Columna>& columnas, const QStringList& encabezados);
// One row of whole cell lines.
void Fila(const Sumidero& s, const QStringList& celdas);
// The lines that open and close a row, for a row written cell by cell.
void InicioFila(const Sumidero& s);
void FinFila(const Sumidero& s);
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
// page as it was. Lines are stored in Windows-1252 with CR LF, encoded
// straight into a buffer of 256 KiB that goes out in whole blocks through the
// file layer's checked writes.
class Archivo {
public:
    explicit Archivo(const QString& ruta);
    ~Archivo();
    // False when the file cannot be created.
    bool Abrir();
    void Linea(const QString& linea);
    void Linea(std::initializer_list<Parte> partes);
    Sumidero sumidero() { return Sumidero(*this); }
    // Flushes and renames over the old page; false when any line, the
    // flush or the rename failed (the old page then stays).
    bool Terminar();

private:
    // Room for `n` more bytes at the end of the buffer.
    char* reservar(qsizetype n);
    void escribirBloque();

    QString ruta_;
    Archivos::Reemplazo f_;
    bool ok_ = true;
    QByteArray buf_;
    qsizetype usado_ = 0;
};

} // namespace ReportePagina
