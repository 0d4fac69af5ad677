/*
 * Builds the status and search report of a record list and the single-record HTML page. The report
 * goes as 14-column page rows through a ReportePagina sink and, in ticket format, as printed
 * 31-column lines through an Impreso callback. Escribir walks the list once, grouping records by
 * the date key of VistaClaveFecha and closing each group with a subtotal row. One extra pass past
 * the last record closes the final group. Records come from stored bytes when `crudo` is set and
 * from `registro` otherwise, and FilaDatos writes the row either way. In ticket format the
 * category summary is rebuilt before the walk, fed by SumarResumen during it and printed by
 * FinalImpreso after it.
 */
#include "reporteestado.h"

#include "numeros.h"

#include <QDir>
#include <QUrl>
#include <algorithm>
#include <array>

namespace ReporteEstado {

using namespace ReportePagina;

namespace {

// Both rules are 31 characters, the width of every printed line.
const QString kRegla = QStringLiteral("-------------------------------");
const QString kDoble = QStringLiteral("===============================");

const QString kCarpetaACT = QStringLiteral("Imágenes ACT");
const QString kCarpetaHST = QStringLiteral("Imágenes HST");

// Photos of records still inside are in the ACT folder, all others in HST.
const QString& carpetaFoto(const RegistroACT& r)
{
    return Dentro(r) ? kCarpetaACT : kCarpetaHST;
}

bool existeFoto(const Comun& d, const QString& ruta)
{
    return d.existe && d.existe(ruta);
}

QString registrosTexto(qint64 registros)
{
    return QString::number(registros) + QStringLiteral(" Registro(s)");
}

} // namespace

bool Dentro(const RegistroACT& r)
{
    return r.PS.compare(QStringLiteral("??"), Qt::CaseInsensitive) == 0;
}

QString ClaveFecha(const RegistroACT& r)
{
    return VistaClaveFecha(r).toString();
}

QStringView VistaClaveFecha(const RegistroACT& r)
{
    // Stamps read "hh:mm  (dd/MM/yyyy)", so characters 8–17 are the date: the entry date for a
    // record inside, the exit date otherwise.
    return QStringView(Dentro(r) ? r.HoraEntrada : r.HoraSalida).mid(8, 10);
}

bool OtraClave(QString& anterior, QStringView clave)
{
    if (clave.compare(anterior, Qt::CaseInsensitive) == 0)
        return false;
    anterior.resize(0);
    anterior.append(clave);
    return true;
}

QString Momento(const QString& estampa)
{
    // Reorders the stamp: the date at 8–17, a blank, the time at 0–4, then ":00".
    return estampa.mid(8, 10) + u' ' + estampa.left(5) + QStringLiteral(":00");
}

QString ValorTexto(const Comun& d, qint64 diezmilesimas)
{
    return Importe::DesdeDiezmilesimas(diezmilesimas).TextoPlano(d.marca);
}

QString ValorTexto(const Comun& d, const SumaImportes& suma)
{
    return suma.TextoPlano(d.marca);
}

namespace {

// Momento written into `b`, with no text built.
QStringView momentoEn(QStringView estampa, std::array<char16_t, 19>& b)
{
    // This is the same layout as Momento: 10 date characters, a blank, 5 time characters and ":00"
    // fill exactly the 19 slots of `b`.
    const QStringView fecha = estampa.mid(8, 10);
    const QStringView hora = estampa.left(5);
    char16_t* p = std::copy(fecha.utf16(), fecha.utf16() + fecha.size(), b.data());
    *p++ = u' ';
    p = std::copy(hora.utf16(), hora.utf16() + hora.size(), p);
    for (char16_t c : {u':', u'0', u'0'})
        *p++ = c;
    return QStringView(b.data(), p - b.data());
}

} // namespace

QString Duracion(const Comun& d, const RegistroACT& r)
{
    if (!d.duracion)
        return QStringLiteral("??");
    std::array<char16_t, 19> e, s;
    // Both buffers live until the callback returns, which is as long as the views passed to it
    // stay valid.
    return d.duracion(momentoEn(r.HoraEntrada, e), momentoEn(r.HoraSalida, s));
}

ReportePagina::Fotos FotosDe(const Comun& d)
{
    return Fotos(d.rutaCompartida, d.fotosEn, d.existe);
}

namespace {

// The data row; `texto(tipo, campo, pos, ancho)` writes the cell of a fixed
// text: the record's field `campo`, at `pos` of `ancho` bytes in the record.
template <class Texto>
void filaDatos(const Comun& d, const RegistroACT& r, bool valorDentro, Fotos& fotos, const Sumidero& s,
               Texto&& texto)
{
    using R = RegistroACT;
    static const QString interrogantes = QStringLiteral("??");
    const bool dentro = Dentro(r);
    InicioFila(s);
    // The cells follow the 14 columns: six texts, the photo, stay and charge, then the five
    // fields.
    texto(Celda::Primera, r.HoraEntrada, R::kPosHoraEntrada, R::kAnchoHora);
    texto(Celda::Angosta, r.PE, R::kPosPE, R::kAnchoP);
    texto(Celda::Hora, r.HoraSalida, R::kPosHoraSalida, R::kAnchoHora);
    texto(Celda::Angosta, r.PS, R::kPosPS, R::kAnchoP);
    texto(Celda::Centrada, r.Ficha, R::kPosFicha, R::kAnchoFicha);
    texto(Celda::Centrada, r.Categoria, R::kPosCategoria, R::kAnchoCategoria);
    s.CeldaFoto(fotos, dentro ? kCarpetaACT : kCarpetaHST, r.Registro);
    if (dentro) {
        // A record inside has no stay yet, and its charge shows only when `valorDentro` is set.
        s.CeldaLlana(Celda::Valor, interrogantes);
        s.CeldaLlana(Celda::Valor, valorDentro ? ValorTexto(d, r.Valor) : interrogantes);
    } else {
        // The stay comes from the callback and is escaped; the charge is number text and is
        // written plain.
        s.CeldaEscapada(Celda::Valor, Duracion(d, r));
        s.CeldaLlana(Celda::Valor, ValorTexto(d, r.Valor));
    }
    for (int i = 1; i <= 5; ++i)
        texto(Celda::Centrada, r.campo(i), R::kPosCampo1 + (i - 1) * R::kAnchoCampo, R::kAnchoCampo);
    FinFila(s);
}

} // namespace

void FilaDatos(const Comun& d, const RegistroACT& r, bool valorDentro, Fotos& fotos, const Sumidero& s)
{
    // The decoded text is written escaped; position and width are not needed here.
    filaDatos(d, r, valorDentro, fotos, s,
              [&](Celda tipo, const QString& campo, int, int) { s.CeldaEscapada(tipo, campo); });
}

void FilaDatos(const Comun& d, const RegistroACT& r, QByteArrayView crudo, bool valorDentro, Fotos& fotos,
               const Sumidero& s)
{
    filaDatos(d, r, valorDentro, fotos, s, [&](Celda tipo, const QString&, int pos, int ancho) {
        // Each fixed text cell is taken straight from the stored bytes, so `crudo` must hold the
        // whole record; Escribir checks this against kLongitud.
        s.CeldaRegistro(tipo, crudo.sliced(pos, ancho));
    });
}

void RehacerResumen(QList<EntradaResumen>& resumen, const QStringList& categorias)
{
    // One entry per category, in list order. A category listed twice gets two entries, and only
    // the first ever counts.
    resumen.clear();
    for (const QString& c : categorias) {
        EntradaResumen e;
        e.Categoria = c;
        resumen << e;
    }
}

void SumarResumen(QList<EntradaResumen>& resumen, const RegistroACT& r)
{
    // Categories are matched by trimmed name with letter case ignored; a record of an unlisted
    // category is counted nowhere.
    const QString categoria = r.Categoria.trimmed();
    for (EntradaResumen& e : resumen) {
        if (e.Categoria.trimmed().compare(categoria, Qt::CaseInsensitive) != 0)
            continue;
        // Records inside are only counted; exited ones are counted and their charge is added.
        if (Dentro(r)) {
            ++e.Registro;
        } else {
            ++e.Usuario;
            e.Valor += Importe::DesdeDiezmilesimas(r.Valor);
        }
        return;
    }
}

void EncabezadoImpreso(const Impreso& p, const QString& titulo, const QStringList& lineas)
{
    p(titulo, true);
    for (const QString& l : lineas)
        p(l, true);
    p(kRegla, false);
}

void FinalImpreso(const Comun& d, const Impreso& p, qint64 registros, const SumaImportes& total,
                  const QList<EntradaResumen>& resumen, const QString& titulo, const QStringList& lineas)
{
    // With detail printing on, the detail list is closed with the count and the total of all
    // subtotals before the summary starts.
    if (d.imprimirDetalle) {
        p(kDoble, false);
        p(registrosTexto(registros), false);
        p(LineaTotal(d.moneda, ValorTexto(d, total)), true);
        p(kRegla, false);
        p(QString(), false);
        p(QString(), false);
    }
    EncabezadoImpreso(p, titulo, lineas);
    p(QStringLiteral("      CATEGORIA   CANT    VALOR"), false);
    p(kRegla, false);
    // The summary's total is summed from its own rows, so it leaves out records that matched no
    // category, unlike `total`.
    SumaImportes suma;
    for (const EntradaResumen& e : resumen) {
        // Each category prints up to two lines: its exited count with their charge, and its inside
        // count marked with '*'.
        if (e.Usuario >= 1) {
            p(LineaResumenSalidas(e.Categoria, e.Usuario, ValorTexto(d, e.Valor)), false);
            suma += e.Valor;
        }
        if (e.Registro >= 1)
            p(LineaResumenActivos(e.Categoria, e.Registro), false);
    }
    p(kDoble, false);
    p(registrosTexto(registros), false);
    p(LineaTotal(d.moneda, ValorTexto(d, suma)), true);
    p(kRegla, false);
    p(QString(), false);
    p(QString(), false);
    p(QStringLiteral("."), false);
}

QString Derecha(const QString& texto, int ancho)
{
    // Pads on the left only; a longer text is kept whole and the line grows.
    return QString(qMax(0, ancho - int(texto.size())), u' ') + texto;
}

QString Izquierda(const QString& texto, int ancho)
{
    return texto + QString(qMax(0, ancho - int(texto.size())), u' ');
}

QString LineaSalida(const QString& hora, const QString& categoria, const QString& duracion,
                    const QString& valor)
{
    // Blanks are removed from the stay, and the category is cut to what the stay leaves of 15, so
    // a 5-character stay leaves 10. The line is the time, a blank, category and stay filling 16
    // columns, and the charge right-aligned in 9: 31 in all.
    QString dur = duracion;
    dur.remove(u' ');
    const QString c = categoria.left(qMax(0, 15 - int(dur.size()))).trimmed();
    return hora.left(5) + u' ' + c + QString(qMax(0, 16 - int(c.size()) - int(dur.size())), u' ') + dur +
           Derecha(valor, 9);
}

QString LineaActiva(const QString& inicio, const QString& categoria)
{
    return inicio + Izquierda(categoria.left(9).trimmed(), 9) + QStringLiteral(" ACTIVO") + QString(7, u' ') +
           QStringLiteral("??");
}

QString LineaSubtotal(const QString& moneda, const QString& valor)
{
    return Derecha(moneda.trimmed() + u' ' + valor, 31);
}

QString LineaTotal(const QString& moneda, const QString& total)
{
    const QString m = moneda.trimmed();
    // Pads up to 31 columns: 24 for blanks, currency and amount, plus 7 for "TOTAL " and the
    // blank.
    return QString(qMax(0, 24 - int(m.size()) - int(total.size())), u' ') + QStringLiteral("TOTAL ") + m +
           u' ' + total;
}

QString LineaResumenSalidas(const QString& nombre, qint64 cantidad, const QString& valor)
{
    // The line is 15 + 7 + 9 = 31 columns; the active line takes 14 name characters so its '*'
    // fits in the 15.
    return Izquierda(nombre.left(15).trimmed(), 15) + Derecha(QString::number(cantidad), 7) +
           Derecha(valor, 9);
}

QString LineaResumenActivos(const QString& nombre, qint64 cantidad)
{
    return Izquierda(nombre.left(14).trimmed() + u'*', 15) + Derecha(QString::number(cantidad), 7) +
           QStringLiteral("   ACTIVO");
}

void Escribir(const Datos& d, const Sumidero& pagina, const Impreso& impreso, QList<EntradaResumen>& resumen)
{
    // Detail lines print only in ticket format with detail on, while the summary needs only ticket
    // format.
    const bool detalle = d.formatoTiquete && d.imprimirDetalle;
    QStringList estampa = {QStringLiteral("HORA/FECHA  ") + d.hora + QStringLiteral("  (") + d.fecha + u')'};
    if (d.busqueda)
        estampa << QStringLiteral("INICIO -->  ") + d.horaInicio + QStringLiteral("  (") + d.fechaInicio +
                       u')'
                << QStringLiteral(" FINAL -->  ") + d.horaFinal + QStringLiteral("  (") + d.fechaFinal + u')';
    if (detalle) {
        EncabezadoImpreso(impreso,
                          (d.busqueda ? QStringLiteral("Quiveral           BÚSQUEDA P")
                                      : QStringLiteral("Quiveral             ESTADO P")) +
                              d.porteria,
                          estampa);
        // Only the heading word changes with the list kind; each line below chooses its time by
        // the record's own state.
        impreso(d.busqueda || d.monitorSalidas ? QStringLiteral("SALID CATEGORIA TIEMPO    VALOR")
                                               : QStringLiteral("ENTRA CATEGORIA TIEMPO    VALOR"),
                false);
        impreso(kRegla, false);
    }
    if (d.formatoTiquete)
        RehacerResumen(resumen, d.categorias);

    Cabeza(pagina, d.busqueda ? QStringLiteral("BÚSQUEDA") : QStringLiteral("ESTADO"), d.porteria);
    Columnas(pagina, Catorce::Columnas(), Catorce::Encabezados(d.captions));

    Fotos fotos = FotosDe(d);
    QString anterior;
    SumaImportes subtotal;
    SumaImportes total;
    // The pass after the last record exists only to write the last group's subtotal before the
    // break.
    for (qint32 i = 1; i <= d.numRegistros + 1; ++i) {
        std::optional<RegistroACT> r;
        QByteArrayView crudo;
        // Stored bytes take priority over `registro`, and bytes shorter than a record leave the
        // position without one. Ticket format decodes fully; otherwise decodificarMarcas is used.
        if (i <= d.numRegistros && d.crudo) {
            crudo = d.crudo(i);
            if (crudo.size() >= RegistroACT::kLongitud)
                r = d.formatoTiquete ? RegistroACT::decodificar(crudo)
                                     : RegistroACT::decodificarMarcas(crudo);
        } else if (i <= d.numRegistros && d.registro) {
            r = d.registro(i);
        }
        // A position with no record has an empty key, so it usually counts as a change of key.
        const QStringView clave = r ? VistaClaveFecha(*r) : QStringView();
        const bool otraClave = clave.compare(anterior, Qt::CaseInsensitive) != 0;
        // From the second position on, a subtotal closes the group whenever the key differs from
        // that of the last record written; it always does so on the extra pass.
        if (i == d.numRegistros + 1 || (i >= 2 && otraClave)) {
            Fila(pagina, Catorce::FilaSubtotal(d.moneda, ValorTexto(d, subtotal)));
            Fila(pagina, Catorce::FilaBlanca());
            if (detalle)
                impreso(LineaSubtotal(d.moneda, ValorTexto(d, subtotal)), false);
            total += subtotal;
            subtotal = SumaImportes();
            if (i == d.numRegistros + 1)
                break;
        }
        // Empty positions and records not marked occupied write no row and leave the kept key
        // unchanged.
        if (!r || r->Ocupada == 0)
            continue;
        if (crudo.size() >= RegistroACT::kLongitud)
            FilaDatos(d, *r, crudo, false, fotos, pagina);
        else
            FilaDatos(d, *r, false, fotos, pagina);
        const bool dentro = Dentro(*r);
        if (detalle) {
            // A new date is printed in parentheses above its first line.
            if (otraClave)
                impreso(u'(' + clave.toString() + u')', false);
            if (!dentro)
                impreso(LineaSalida(r->HoraSalida, r->Categoria, Duracion(d, *r), ValorTexto(d, r->Valor)),
                        false);
            else if (d.busqueda)
                impreso(LineaActiva(QStringLiteral("   ?? "), r->Categoria), false);
            else
                impreso(LineaActiva(r->HoraEntrada.left(5) + u' ', r->Categoria), false);
        }
        // Only exited records add a charge to the subtotal.
        if (!dentro)
            subtotal += Importe::DesdeDiezmilesimas(r->Valor);
        if (d.formatoTiquete)
            SumarResumen(resumen, *r);
        // The key is updated last, so the next pass compares against this record's key.
        OtraClave(anterior, clave);
    }

    Fila(pagina, Catorce::FilaBlanca());
    Fila(pagina, Catorce::FilaMarca(QStringLiteral("FECHA"), d.hora, d.fecha));
    if (d.busqueda) {
        Fila(pagina, Catorce::FilaMarca(QStringLiteral("INICIO"), d.horaInicio, d.fechaInicio));
        Fila(pagina, Catorce::FilaMarca(QStringLiteral("FINAL"), d.horaFinal, d.fechaFinal));
    }
    Fila(pagina, Catorce::FilaBlanca());
    // The count is numRegistros, every position of the list, including those skipped above.
    Fila(pagina, Catorce::FilaConteo(d.numRegistros, d.moneda, ValorTexto(d, total)));

    if (d.formatoTiquete)
        FinalImpreso(d, impreso, d.numRegistros, total, resumen,
                     (d.busqueda ? QStringLiteral("Quiveral   RESUMEN BÚSQUEDA P")
                                 : QStringLiteral("Quiveral     RESUMEN ESTADO P")) +
                         d.porteria,
                     estampa);
    Cierre(pagina, Catorce::Columnas());
}

void PaginaFicha(const Datos& d, const RegistroACT& r, const Sumidero& s)
{
    const QString nbsp = QStringLiteral("&nbsp;");
    const bool dentro = Dentro(r);
    s(QStringLiteral("<HTML><HEAD><TITLE>Quiveral - BÚSQUEDA P") + Escapar(d.porteria) +
      QStringLiteral("</TITLE></HEAD>"));
    s(QStringLiteral("<BODY text=#000000 bgColor=#ffffff>"));
    // The path is the shared folder made absolute, then the record's folder, then the record
    // number in six zero-padded digits: record 42 gives "000042.jpg".
    const QString ruta = QDir(d.rutaCompartida).absolutePath() + u'/' + carpetaFoto(r) + u'/' +
                         QStringLiteral("%1.jpg").arg(r.Registro, 6, 10, QLatin1Char('0'));
    // The image appears only when the existence callback reports the file. Its path goes in as a
    // fully encoded file URL, escaped for the attribute.
    if (existeFoto(d, ruta))
        s(QStringLiteral("<P><IMG src=\"") +
          EscaparAtributo(QUrl::fromLocalFile(ruta).toString(QUrl::FullyEncoded)) +
          QStringLiteral("\" width=\"320\" height=\"240\" border=1></P>"));
    s(QStringLiteral("<P><FONT face=\"Courier New\" size=3><B>") + nbsp.repeated(4) +
      QStringLiteral("No.FICHA : ") + Escapar(r.Ficha) + QStringLiteral("<BR><BR>"));
    s(nbsp + u'P' + Escapar(r.PE) + QStringLiteral(" ENTRADA : ") + Escapar(r.HoraEntrada) +
      QStringLiteral("<BR>"));
    s(nbsp + u'P' + Escapar(r.PS) + nbsp + QStringLiteral(" SALIDA : ") + Escapar(r.HoraSalida) +
      QStringLiteral("<BR>"));
    for (int i = 1; i <= 5; ++i) {
        // Captions are trimmed, cut to 12 and right-aligned with non-breaking spaces in 12
        // monospaced columns, so a 5-letter caption gets 7. A missing caption prints empty.
        const QString etiqueta = d.captions.value(i - 1).trimmed().left(12);
        s(nbsp.repeated(12 - etiqueta.size()) + Escapar(etiqueta) + QStringLiteral(" : ") +
          Escapar(r.campo(i)) + (i == 1 ? QStringLiteral("<BR><BR>") : QStringLiteral("<BR>")));
    }
    s(nbsp.repeated(3) + QStringLiteral("CATEGORIA : ") + Escapar(r.Categoria) + QStringLiteral("<BR><BR>"));
    if (dentro) {
        s(nbsp.repeated(6) + QStringLiteral("TIEMPO : ?\?<BR>"));
        s(nbsp.repeated(7) + QStringLiteral("VALOR : ?\?</B></FONT></P>"));
    } else {
        s(nbsp.repeated(6) + QStringLiteral("TIEMPO : ") + Escapar(Duracion(d, r)) + QStringLiteral("<BR>"));
        s(nbsp.repeated(7) + QStringLiteral("VALOR : ") +
          Catorce::TextoValor(d.moneda, ValorTexto(d, r.Valor)) + QStringLiteral("</B></FONT></P>"));
    }
    s(QStringLiteral("<P>&nbsp;</P></BODY></HTML>"));
}

} // namespace ReporteEstado
