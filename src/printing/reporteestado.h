#pragma once

#include "numeros.h"
#include "registros.h"
#include "reportepagina.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The status and search report of a record list, and the single-token page:
// page lines to one sink, printed ticket lines (text, bold) to another.
namespace ReporteEstado {

using Impreso = std::function<void(const QString& texto, bool negrita)>;

// An entry of the category summary (the gate's ResumenCategoria): the
// category name, the count of listed records still inside, the count of
// those that have left and the sum of their charges, kept whole.
struct EntradaResumen {
    QString Categoria;
    qint32 Registro = 0;
    qint32 Usuario = 0;
    SumaImportes Valor;
};

// What every report reads from the gate.
struct Comun {
    QStringList captions;   // the five data-field captions
    QStringList categorias; // the category list, in order
    QString moneda;
    QString porteria;
    QString hora, fecha; // the report stamp: "hh:mm", "dd/MM/yyyy"
    bool formatoTiquete = false;
    bool imprimirDetalle = false;
    QChar marca = u'.'; // decimal mark
    QString rutaCompartida;
    // Whether a file is there: the single-token page's photo, and each row's
    // photo when `fotosEn` is not set.
    std::function<bool(const QString&)> existe;
    // The photo numbers of a photo folder (ReportePagina::FotosEnCarpeta),
    // read once for each folder a report uses.
    ReportePagina::Fotos::Listar fotosEn;
    // The stay between two moments "dd/MM/yyyy hh:mm:ss"; "??" when invalid.
    std::function<QString(QStringView, QStringView)> duracion;
};

struct Datos : Comun {
    // Entry i (from 1) of the list, decoded as its row is written; nothing past its end.
    std::function<std::optional<RegistroACT>(qint32 i)> registro;
    // Entry i's stored bytes, when the list keeps them: used in place of
    // `registro`, its texts written to the page as stored; empty past its end.
    std::function<QByteArrayView(qint32 i)> crudo;
    qint32 numRegistros = 0;
    bool busqueda = false;
    QString horaInicio, fechaInicio, horaFinal, fechaFinal; // search range
    bool monitorSalidas = false;
};

// Writes the page of the list and, with `formatoTiquete`, the printed
// report. `resumen` is rebuilt (when printing) as the category summary.
// Subtotals, totals and category sums never wrap: one that does not fit
// Currency's range is written as SumaImportes::Desborde().
void Escribir(const Datos& d, const ReportePagina::Sumidero& pagina, const Impreso& impreso,
              QList<EntradaResumen>& resumen);

// The plain page of one record of the list.
void PaginaFicha(const Datos& d, const RegistroACT& r, const ReportePagina::Sumidero& pagina);

// Helpers shared with the history report.
bool Dentro(const RegistroACT& r);
QString ClaveFecha(const RegistroACT& r);
// The date key without a copy: a view into the record.
QStringView VistaClaveFecha(const RegistroACT& r);
// Keeps `clave` as the group's key; true when it differs (letter case
// ignored) from the key kept before.
bool OtraClave(QString& anterior, QStringView clave);
// The moment "dd/MM/yyyy hh:mm:00" of a stamp "hh:mm  (dd/MM/yyyy)".
QString Momento(const QString& estampa);
// An amount as plain number text with the report's decimal mark; a sum
// outside Currency's range as the overflow mark.
QString ValorTexto(const Comun& d, qint64 diezmilesimas);
QString ValorTexto(const Comun& d, const SumaImportes& suma);
// The stay of an exited record ("??" when the stamps give none).
QString Duracion(const Comun& d, const RegistroACT& r);
// The photo cells of a report over `d`.
ReportePagina::Fotos FotosDe(const Comun& d);
// Writes the 14-column data row of a record, cell by cell with no text
// built for a cell. A token inside shows "??" as its stay, and as its charge
// too unless `valorDentro`.
void FilaDatos(const Comun& d, const RegistroACT& r, bool valorDentro, ReportePagina::Fotos& fotos,
               const ReportePagina::Sumidero& s);
// The same row with every fixed text cell written from `crudo`, the
// record's bytes, which `r` decodes (RegistroACT::decodificarMarcas is enough).
void FilaDatos(const Comun& d, const RegistroACT& r, QByteArrayView crudo, bool valorDentro,
               ReportePagina::Fotos& fotos, const ReportePagina::Sumidero& s);
// The category summary: one empty entry per category, and a listed record
// counted in the first entry of its category.
void RehacerResumen(QList<EntradaResumen>& resumen, const QStringList& categorias);
void SumarResumen(QList<EntradaResumen>& resumen, const RegistroACT& r);
// The printed heading: the bold title and stamp lines, then a rule.
void EncabezadoImpreso(const Impreso& p, const QString& titulo, const QStringList& lineas);
// After the walk: the end of the detail section (with both flags), then the
// summary under its title and stamp lines, up to the closing ".".
void FinalImpreso(const Comun& d, const Impreso& p, qint64 registros, const SumaImportes& total,
                  const QList<EntradaResumen>& resumen, const QString& titulo, const QStringList& lineas);
// Printed lines of 31 columns.
QString LineaSalida(const QString& hora, const QString& categoria, const QString& duracion,
                    const QString& valor);
QString LineaActiva(const QString& inicio, const QString& categoria);
QString LineaSubtotal(const QString& moneda, const QString& valor);
QString LineaTotal(const QString& moneda, const QString& total);
QString LineaResumenSalidas(const QString& nombre, qint64 cantidad, const QString& valor);
QString LineaResumenActivos(const QString& nombre, qint64 cantidad);
// Blanks before `texto` up to `ancho` (none when it is longer).
QString Derecha(const QString& texto, int ancho);
QString Izquierda(const QString& texto, int ancho);

} // namespace ReporteEstado
