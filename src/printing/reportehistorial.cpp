/*
 * Builds the history and register pages by reading a shared record file from its newest record
 * backwards through leerHaciaAtras, which hands each record to a visitor that decides when to
 * stop. Historial groups records by exit date into subtotal rows and writes the page to a
 * Sumidero. In ticket format it also sends a printed detail and a rebuilt summary through Impreso.
 * DocumentoID groups records by day and closes each day with a count row. Both write Cabeza and
 * Columnas first, then the rows, then Cierre, and a failed read closes the open group as a stop
 * would.
 */
#include "reportehistorial.h"

#include "impresora.h"
#include "listas.h"

namespace ReporteHistorial {

using namespace ReportePagina;
using namespace ReporteEstado;

namespace {

// Hands records n down to 1 to `visitar` until it returns false, each as its
// bytes and those bytes decoded without the texts the rows write straight
// from the bytes (RegistroACT::decodificarMarcas). Gives the number of the
// record whose read failed, or 0 when none did.
template <class F> qint64 leerHaciaAtras(Listas::LectorHistorial& lector, F&& visitar)
{
    qint64 siguiente = lector.cuenta();
    if (siguiente <= 0)
        return 0;
    const bool leido = lector.recorrer([&](qint64 s, const char* bytes) {
        // Set before each visit, so after a failed read it names the record just past the last one
        // handed over: with 50 records, if 50 to 47 are visited and 46 fails, 46 is given back. If
        // the very first read fails, the count itself is given back.
        siguiente = s - 1;
        const QByteArrayView crudo(bytes, RegistroACT::kLongitud);
        RegistroACT r = RegistroACT::decodificarMarcas(crudo);
        return visitar(s, r, crudo);
    });
    return leido ? 0 : siguiente;
}

bool existeTurno(const Datos& d, qint16 marca)
{
    // An empty std::function throws when called, so a missing test counts as no mark.
    return d.existeTurno && d.existeTurno(marca);
}

bool otraClave(const QString& clave, const QString& anterior)
{
    return clave.compare(anterior, Qt::CaseInsensitive) != 0;
}

} // namespace

void Historial(const Datos& d, Listas::LectorHistorial& hst, const Sumidero& pagina, const Impreso& impreso,
               QList<EntradaResumen>& resumen)
{
    const bool turno = d.turnoAbierto;
    // The printed detail needs both the ticket format and the detail setting; the summary needs
    // only the ticket format.
    const bool detalle = d.formatoTiquete && d.imprimirDetalle;
    const QString final = d.hora + QStringLiteral("  (") + d.fecha + u')';
    // Shift mode stamps the shift start and the present time on two lines; the day history stamps
    // only the present time.
    const QStringList estampa = turno ? QStringList{QStringLiteral("INICIO -->  ") + d.inicioTurno,
                                                    QStringLiteral(" FINAL -->  ") + final}
                                      : QStringList{QStringLiteral("HORA/FECHA  ") + final};
    if (detalle) {
        EncabezadoImpreso(impreso,
                          (turno ? QStringLiteral("Quiveral   TURNO DE TRABAJO P")
                                 : QStringLiteral("Quiveral      HISTORIAL DÍA P")) +
                              d.porteria,
                          estampa);
        impreso(QStringLiteral("SALID CATEGORIA TIEMPO    VALOR"), false);
        impreso(Impresion::Guiones, false);
    }
    if (d.formatoTiquete)
        RehacerResumen(resumen, d.categorias);

    Cabeza(pagina, turno ? QStringLiteral("TURNO DE TRABAJO") : QStringLiteral("HISTORIAL DÍA"), d.porteria);
    Columnas(pagina, Catorce::Columnas(), Catorce::Encabezados(d.captions));

    QString anterior;      // the exit date of the last record listed
    SumaImportes subtotal; // sums never wrap, whatever the shared file holds
    SumaImportes total;
    // Closes an exit-date group: a subtotal row and a blank row on the page, the printed subtotal
    // line when there is a detail, and the subtotal moved into the total and reset.
    const auto cerrarGrupo = [&] {
        const QString texto = ValorTexto(d, subtotal);
        Fila(pagina, Catorce::FilaSubtotal(d.moneda, texto));
        Fila(pagina, Catorce::FilaBlanca());
        if (detalle)
            impreso(LineaSubtotal(d.moneda, texto), false);
        total += subtotal;
        subtotal = SumaImportes();
    };

    Fotos fotos = FotosDe(d);
    const qint64 n = hst.cuenta();
    qint64 parada = 0;
    const qint64 fallo = leerHaciaAtras(hst, [&](qint64 s, RegistroACT& r, QByteArrayView crudo) {
        // The ten characters from position 8 of the exit time are the group key. anterior starts
        // empty, so the first record counts as a new date unless its key is empty too.
        const QStringView fecha = QStringView(r.HoraSalida).mid(8, 10);
        const bool otraFecha = fecha.compare(anterior, Qt::CaseInsensitive) != 0;
        const bool marca = existeTurno(d, r.MarcaTurno);
        // The newest record (s equal to n) has no group before it to close. In day mode a new date
        // ends the page, so only one day is listed; in shift mode it only closes a subtotal, and
        // reading goes on to a shift mark or record 1. The stopping record, record 1 included, is
        // not listed.
        if ((s < n && otraFecha) || marca || s == 1) {
            cerrarGrupo();
            if ((!turno && otraFecha) || marca || s == 1) {
                parada = s;
                return false;
            }
        }
        // An unoccupied record adds no row and no amount, and leaves anterior at the last listed
        // date.
        if (r.Ocupada == 0)
            return true;
        FilaDatos(d, r, crudo, true, fotos, pagina);
        // The category text is decoded from its bytes here because the visitor's record comes
        // without it, and the printed lines and the summary need it.
        if (d.formatoTiquete)
            r.Categoria =
                TextoRegistro(crudo.sliced(RegistroACT::kPosCategoria, RegistroACT::kAnchoCategoria));
        if (detalle) {
            if (otraFecha)
                impreso(r.HoraSalida.mid(7), false);
            impreso(Dentro(r)
                        ? LineaActiva(QStringLiteral("   ?? "), r.Categoria)
                        : LineaSalida(r.HoraSalida, r.Categoria, Duracion(d, r), ValorTexto(d, r.Valor)),
                    false);
        }
        if (d.formatoTiquete)
            SumarResumen(resumen, r);
        subtotal += Importe::DesdeDiezmilesimas(r.Valor);
        OtraClave(anterior, fecha);
        return true;
    });
    // A record that cannot be read (the share lost) ends the reading as a
    // stop record would: the page closes with what was read.
    if (fallo) {
        cerrarGrupo();
        parada = fallo;
    }
    // Counts every record read, occupied or not, but not the stopping one: with 100 records and a
    // stop at 80 the count is 20, records 100 to 81.
    const qint64 registros = n - parada;

    if (turno) {
        Fila(pagina, Catorce::FilaBlanca());
        Fila(pagina, Catorce::FilaMarca(QStringLiteral("INICIO"), d.inicioTurno));
        Fila(pagina, Catorce::FilaMarca(QStringLiteral("FINAL"), final));
    }
    Fila(pagina, Catorce::FilaBlanca());
    Fila(pagina, Catorce::FilaConteo(registros, d.moneda, ValorTexto(d, total)));
    Cierre(pagina, Catorce::Columnas());

    if (d.formatoTiquete)
        FinalImpreso(d, impreso, registros, total, resumen,
                     (turno ? QStringLiteral("Quiveral  RESUMEN TURNO.TRA P")
                            : QStringLiteral("Quiveral  RESUMEN HISTO.DÍA P")) +
                         d.porteria,
                     estampa);
}

bool EsNuevos(const QString& archivo)
{
    return archivo.compare(QStringLiteral("Quiveral.NSR"), Qt::CaseInsensitive) == 0;
}

void DocumentoID(const Datos& d, bool nuevos, Listas::LectorHistorial& registro, const Sumidero& pagina)
{
    using C = Columna;
    // Nine columns on either page. New-member: entry time, PE, first field, photo, four fields,
    // category. Points: exit time, first field, photo, four fields, category, points.
    const QList<Columna> columnas =
        nuevos ? QList<Columna>{C::A, C::B, C::D, C::E, C::D, C::D, C::D, C::D, C::D}
               : QList<Columna>{C::A, C::D, C::E, C::D, C::D, C::D, C::D, C::D, C::D};
    // The heading cells the 14-column layout shares: 0 HORA ENTRADA, 1 PE,
    // 5 CATEGORIA, 6 IMAGEN, 9 to 13 the captions.
    const QStringList e = Catorce::Encabezados(d.captions);
    QStringList encabezados;
    QStringList blanca;
    if (nuevos) {
        encabezados << e[0] << e[1] << e[9] << e[6] << e.mid(10, 4) << e[5];
        blanca << CeldaBlanca(Celda::Primera) << CeldaBlanca(Celda::Angosta) << CeldaBlanca(Celda::Centrada)
               << CeldaBlanca(Celda::Foto);
    } else {
        encabezados << QStringLiteral("  <td height=44 class=xl2925893 width=215 "
                                      "style='height:33.0pt;width:161pt'>HORA SALIDA</td>")
                    << QStringLiteral("  <td class=xl3125893 width=215 "
                                      "style='border-left:1.0pt solid windowtext;width:161pt'>") +
                           Escapar(d.captions.value(0).trimmed()) + QStringLiteral("</td>")
                    << e[6] << e.mid(10, 4) << e[5]
                    << QStringLiteral("  <td class=xl3125893 width=215 "
                                      "style='border-left:none;width:161pt'>PUNTOS</td>");
        blanca << CeldaBlanca(Celda::Primera) << CeldaBlanca(Celda::Centrada) << CeldaBlanca(Celda::Foto)
               << CeldaBlanca(Celda::Centrada);
    }
    // A blank row needs one cell per column, so the cells after the four set above are centred
    // blanks up to nine.
    while (blanca.size() < 9)
        blanca << CeldaBlanca(Celda::Centrada);

    Cabeza(pagina, nuevos ? QStringLiteral("NUEVOS") : QStringLiteral("PUNTOS"), d.porteria, !nuevos);
    Columnas(pagina, columnas, encabezados);

    QString anterior; // the day of the last record listed
    qint64 delDia = 0;
    // Closes a day with a blank row and a count row; on the new-member page the count row carries
    // the day's count in the ninth cell, and two more blank rows follow unless the closing record
    // is record 1.
    const auto cerrarDia = [&](qint64 s) {
        Fila(pagina, blanca);
        QStringList conteo = blanca;
        if (nuevos)
            conteo[8] = CeldaTexto(Celda::Centrada, QStringLiteral("N/DIA ") + QString::number(delDia));
        Fila(pagina, conteo);
        if (nuevos && s > 1) {
            Fila(pagina, blanca);
            Fila(pagina, blanca);
        }
        delDia = 0;
    };

    const qint64 n = registro.cuenta();
    Fotos fotos = FotosDe(d);
    static const QString kINI = QStringLiteral("Imágenes INI");
    static const QString kHST = QStringLiteral("Imágenes HST");
    const qint64 fallo = leerHaciaAtras(registro, [&](qint64 s, const RegistroACT& r, QByteArrayView crudo) {
        using R = RegistroACT;
        // The day key is the ten characters from position 8 of the entry time on the new-member
        // page and of the exit time on the points page.
        const QString clave = (nuevos ? r.HoraEntrada : r.HoraSalida).mid(8, 10);
        const bool marca = existeTurno(d, r.MarcaTurno);
        // The newest record opens the first day without closing one; a shift mark always closes
        // the day and stops the reading.
        if ((otraClave(clave, anterior) && s < n) || marca) {
            cerrarDia(s);
            // The limit is checked only at day boundaries, so the page ends on a whole day: with
            // 500 records and a limit of 100, a boundary at 450 goes on (50 read) and one at 400
            // stops (100 read). A limit of 0 stops at the first boundary.
            if (marca || n - s >= d.limiteReporte)
                return false;
        }
        if (r.Ocupada == 0)
            return true;
        InicioFila(pagina);
        // Field i starts i minus 1 field widths after field 1.
        const auto campo = [&](int i) {
            return crudo.sliced(R::kPosCampo1 + (i - 1) * R::kAnchoCampo, R::kAnchoCampo);
        };
        if (nuevos) {
            pagina.CeldaRegistro(Celda::Primera, crudo.sliced(R::kPosHoraEntrada, R::kAnchoHora));
            pagina.CeldaRegistro(Celda::Angosta, crudo.sliced(R::kPosPE, R::kAnchoP));
            pagina.CeldaRegistro(Celda::Centrada, campo(1));
            // New-member photos are numbered by record position less one; points photos use the
            // record's Registro value.
            pagina.CeldaFoto(fotos, kINI, s - 1);
        } else {
            pagina.CeldaRegistro(Celda::Primera, crudo.sliced(R::kPosHoraSalida, R::kAnchoHora));
            pagina.CeldaRegistro(Celda::Centrada, campo(1));
            pagina.CeldaFoto(fotos, kHST, r.Registro);
        }
        for (int i = 2; i <= 5; ++i)
            pagina.CeldaRegistro(Celda::Centrada, campo(i));
        pagina.CeldaRegistro(Celda::Centrada, crudo.sliced(R::kPosCategoria, R::kAnchoCategoria));
        if (!nuevos)
            pagina.CeldaLlana(Celda::Centrada, QString::number(r.Usuario));
        FinFila(pagina);
        ++delDia;
        // Only listed records move the day key.
        anterior = clave;
        return true;
    });
    if (fallo)
        cerrarDia(fallo);
    Cierre(pagina, columnas);
}

} // namespace ReporteHistorial
