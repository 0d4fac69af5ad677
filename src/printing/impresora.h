#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <memory>

// The receipt printer as the printouts see it. A document is a column of
// text lines in "Courier New" at one size, with bold lines, the entry photo
// and a Code 39 barcode; it goes to one print queue and is handed to the
// printing system by `terminar`. Production prints on CUPS through Qt; tests
// record what was printed.

// One installed print queue: its name and its description.
struct ColaImpresion {
    QString nombre;
    QString descripcion;
    bool operator==(const ColaImpresion&) const = default;
};

// One document being printed. Positions are in twips (1/1440 inch) from the
// printable area's top-left corner.
class Hoja {
public:
    virtual ~Hoja() = default;

    // "Courier New" at `puntos`; bold off. A printer whose printable width
    // holds fewer than 31 columns at that size (a 58 mm roll at 10.5 pt)
    // uses the largest size at which 31 columns, bold or not, fit.
    virtual void fuente(float puntos) = 0;
    // The size the lines print in.
    virtual float dimFuente() const = 0;
    virtual void negrita(bool activa) = 0;
    // Prints the text at the current position and ends the line; CR LF, LF
    // or CR inside it end a line each.
    virtual void imprimir(const QString& texto) = 0;
    virtual int x() const = 0;
    virtual int y() const = 0;
    virtual void moverX(int twips) = 0;
    virtual void moverY(int twips) = 0;
    // Width of the text in the current font, in twips.
    virtual int anchoTexto(const QString& texto) const = 0;
    // The picture scaled to the size, its left edge at `izquierda`, its top at
    // the current vertical position, which then moves below it (a null
    // picture leaves the space blank).
    virtual void imagen(const QImage& foto, int izquierda, int ancho, int alto) = 0;
    // "*", the data and "*" as Code 39 bars at the current position, `alto`
    // twips high; the current position moves below them.
    virtual void codigo39(const QString& datos, int alto) = 0;
    // Ends the document and hands it to the printing system; false when it
    // did not go (the job could not be made, or the printing system refused it).
    virtual bool terminar() = 0;
};

class Impresora {
public:
    virtual ~Impresora() = default;
    // The installed queues in the printing system's order.
    virtual QList<ColaImpresion> colas() const = 0;
    // The system's default queue; empty when there is none.
    virtual QString predeterminada() const = 0;
    // A new document on the queue; nothing when it cannot be printed there
    // (no such queue, the queue stopped, the job could not be started).
    virtual std::unique_ptr<Hoja> comenzar(const QString& cola) = 0;
};

namespace Impresion {

inline constexpr int kColumnas = 31;
inline const QString Guiones = QString(31, u'-');
inline const QString Iguales = QString(31, u'=');
inline const QString FinLinea = QStringLiteral("\r\n");

// The queue a stored printer name picks: the first queue whose name, blanks
// removed at both ends, equals the stored name so trimmed without regard to
// letter case; else the first whose description does. Empty when none does.
QString BuscarCola(const QList<ColaImpresion>& colas, const QString& almacenado);

// The printer choice of every printout: the matched queue becomes the
// current one; with no match the current one stays (the system's default
// until a choice has moved it). Returns the queue to print on, empty when
// there is none.
QString ElegirImpresora(const Impresora& impresora, QString& actual, const QString& almacenado);

// Starts a document on the queue, "Courier New" at the size (10.5 for a size
// of 0 or less), bold off. Nothing without a queue or a printer.
std::unique_ptr<Hoja> Comenzar(Impresora* impresora, const QString& cola, float dimFuente);

// A title line: bold on, the text, bold off.
void ImprimirNegrita(Hoja& hoja, const QString& texto);
// The last text of a document with three CR LF pairs and "." so that it clears
// the cutting edge, then the end of the document; false when the document
// did not go to the printing system.
bool Terminar(Hoja& hoja, const QString& ultimo);

// The right-aligned total: blanks to 24 - symbol - amount, "TOTAL ", the
// symbol (blanks removed), one blank and the amount text.
QString LineaTotal(const QString& moneda, const QString& importe);
// The lower of two amounts that end in one column: blanks for the
// difference of their lengths, then the lower amount.
QString Alinear(const QString& superior, const QString& inferior);
// A data-field line: the first 9 characters of the trimmed caption,
// right-aligned in 9 columns, then " : ".
QString EtiquetaCampo(const QString& etiqueta);

} // namespace Impresion
