/*
 * Keeps a fixed-size usage log, turns it back into report lines, and works out what each work-hour
 * timer tick must do. RegistrarHoraTrabajo takes the folder lock and reads the first kRegistros
 * records. It pads a short log with empty records, edits record 1 and may insert one event, then
 * writes either record 1 alone or the whole log. Each record's Valor packs the gate and function
 * codes through ValorFuncion, and LineasHoraTrabajo splits them apart again with the gate prefix
 * and NombreFuncion. TmrHorario only computes flags from the times it is given.
 */
#include "registrouso.h"

#include "archivoregistros.h"
#include "cerrojo.h"
#include "formatos.h"
#include "numeros.h"
#include "registroext.h"

#include <QFileInfo>
#include <algorithm>

namespace RegistroUso {

namespace {

const QString kCero = QStringLiteral("00:00");

// Indexed by function code, so this order is the code numbering, and 26 in NombreFuncion is its
// last index.
const char* const kNombres[] = {
    "EN_EJECUCION",    "MONITOR_F1",      "MONITOR_F2",      "MONITOR_F3",      "CONECTAR_WEBCAM",
    "IMPRIMIR_REGIST", "BUSQUEDA_REGIST", "GENERA_TIQUETES", "GENERA_FACTURAS", "SELECCIO_EXTRAS",
    "GENERAD_TARIFAS", "CONFIGUR_WEBCAM", "ACCESO_PASSWORD", "DESACT_PASSWORD", "MEMORIA_ROSTROS",
    "CODIGO_BARRAS",   "WEBCAM_TABLETS",  "BOTON_PANICO",    "FORMATO_TIQUETE", "FORMATO_FACTURA",
    "REINICIO_EXTRAS", "REINICIO_HISTOR", "COMENZAR_TURNO",  "TERMINAR_TURNO",  "CAMBIAR_HORA",
    "ABRIR_PROGRAMA",  "CERRAR_PROGRAMA",
};

std::optional<QTime> leerHora(const QString& s)
{
    const QTime t = QTime::fromString(s, QStringLiteral("hh:mm"));
    return t.isValid() ? std::optional<QTime>(t) : std::nullopt;
}

// Hora -1 is the mark LineasHoraTrabajo stops at, so padding records end the report wherever they
// appear.
RegistroEXT vacio(const QDateTime& ahora, const QString& porteria)
{
    RegistroEXT r;
    r.Fecha = CampoEXT::deTexto(FechaUso(ahora));
    r.Descripcion = CampoEXT::deTexto(kCero);
    r.Valor = ValorFuncion(porteria, QStringLiteral("0"));
    r.Hora = -1;
    r.Cantidad = -1;
    return r;
}

// A space and 48 dashes make 49 characters, the width of the report's column heading.
QString separador()
{
    return u' ' + QString(48, u'-');
}

} // namespace

QString Ruta(const QString& carpetaPrograma)
{
    return carpetaPrograma + QStringLiteral("/Recursos/Quiveral.FDR");
}

QString FechaUso(const QDateTime& momento)
{
    // The date sits at 0–9 and "hh:mm" at 12–16; both readers of the stamp cut it at those
    // offsets.
    return FechaLarga(momento.date()) + QStringLiteral("  ") + HoraMinutos(momento.time());
}

qint64 ValorFuncion(const QString& porteria, const QString& funcion)
{
    // The codes are joined as text first, so gate "01" and code "13" give 113, stored as 1130000
    // ten-thousandths.
    return Importe::DesdeDouble(NumeroInicial(porteria + funcion)).value_or(Importe()).Diezmilesimas();
}

bool RegistrarHoraTrabajo(const QString& ruta, const QString& porteria, const QString& funcion,
                          const QDateTime& ahora, int minutos)
{
    // Copies of the program sharing this folder log into one file: it is
    // read and rewritten under the folder's lock.
    const Cerrojo cerrojo = Cerrojo::DeArchivo(ruta);
    if (!cerrojo)
        return false;
    QList<QByteArray> log;
    qint64 cuenta = 0;
    if (QFileInfo::exists(ruta)) {
        const auto n = ArchivoRegistros::contar(ruta, RegistroEXT::kLongitud);
        const auto todos = ArchivoRegistros::leerPrimeros(ruta, RegistroEXT::kLongitud, kRegistros);
        if (!n || !todos)
            return false;
        cuenta = *n;
        log = *todos;
    }
    // A log that lost records at its end is filled up with empty ones; one
    // longer than its 1000 records is cut to them at this write.
    if (log.size() < kRegistros)
        log += QList<QByteArray>(kRegistros - log.size(), vacio(ahora, porteria).codificar());
    // Only record 1 changes when the day's running time is kept.
    bool soloPrimero = false;

    // An undecodable record 1 is replaced by an empty one; either way its Valor is reset to code
    // "0".
    RegistroEXT r1 = RegistroEXT::decodificar(log[0]).value_or(vacio(ahora, porteria));
    r1.Valor = ValorFuncion(porteria, QStringLiteral("0"));
    const QTime leido = leerHora(r1.Descripcion.comoTexto()).value_or(QTime(0, 0));
    int tiempo = leido.hour() * 60 + leido.minute();
    if (funcion == QStringLiteral("0")) {
        if (r1.Fecha.comoTexto().left(10) == FechaLarga(ahora.date())) {
            tiempo += std::max(minutos, 0);
            soloPrimero = true;
        } else {
            // On a new day the stored record 1 is copied down as that day's final total, the
            // oldest record falls off, and record 1 restarts at 0. The `minutos` of this call are
            // not added.
            log.prepend(log[0]);
            log.removeLast();
            r1.Fecha = CampoEXT::deTexto(FechaUso(ahora));
            tiempo = 0;
        }
    } else {
        RegistroEXT evento;
        evento.Fecha = CampoEXT::deTexto(FechaUso(ahora));
        evento.Descripcion = CampoEXT::deTexto(kCero);
        evento.Valor = ValorFuncion(porteria, funcion);
        // Events go to position 1, under the running-time record, so a day's events read newest
        // first.
        log.insert(1, evento.codificar());
        log.removeLast();
    }

    // Two copies running all day would pass a day's length: the field holds
    // a time of day, so it stops at 23:59.
    tiempo = std::min(tiempo, 23 * 60 + 59);
    r1.Descripcion = CampoEXT::deTexto(HoraMinutos(QTime(tiempo / 60, tiempo % 60)));
    // The end is the start (stamp offsets 12–16) plus the running time, wrapping at midnight:
    // 22:00 plus 180 minutes gives Hora 1, Cantidad 0. An unreadable start leaves Hora and
    // Cantidad as they were.
    if (const auto inicio = leerHora(r1.Fecha.comoTexto().mid(12, 5))) {
        const QTime fin = inicio->addSecs(tiempo * 60);
        r1.Hora = static_cast<qint16>(fin.hour());
        r1.Cantidad = static_cast<qint16>(fin.minute());
    }
    log[0] = r1.codificar();
    // The in-place write needs exactly 1000 records already in the file; a missing, short or long
    // file is rewritten whole.
    if (soloPrimero && cuenta == kRegistros)
        return ArchivoRegistros::escribir(ruta, RegistroEXT::kLongitud, 1, log[0], false);
    return ArchivoRegistros::reemplazar(ruta, RegistroEXT::kLongitud, log);
}

QString NombreFuncion(const QString& codigo)
{
    bool ok = false;
    const int n = codigo.toInt(&ok);
    // The round trip through QString::number rejects forms such as "07" or " 7" that toInt
    // accepts.
    if (!ok || n < 0 || n > 26 || QString::number(n) != codigo)
        return {};
    return QLatin1String(kNombres[n]);
}

QStringList LineasHoraTrabajo(const QString& ruta, const QString& porteria)
{
    QStringList l;
    l << QString() << QStringLiteral(" Quiveral") + QString(29, u' ') + QStringLiteral("HORARIO P") + porteria
      << separador() << QStringLiteral(" FECHA       FUNCION          H.INI  H.FIN TIEMPO") << separador()
      << QString();

    // The gate's part of each Valor: the gate code read as a number ("01"
    // gives "1"), so that gates from "10" up read back as well.
    const QString prefijo = QString::number(static_cast<qint64>(NumeroInicial(porteria)));
    const auto todos = ArchivoRegistros::leerPrimeros(ruta, RegistroEXT::kLongitud, kRegistros);
    QString fechaAnterior;
    bool primera = true;
    for (const QByteArray& b : todos.value_or(QList<QByteArray>{})) {
        const auto r = RegistroEXT::decodificar(b);
        // The listing stops at the first undecodable or empty record, or at the first record
        // belonging to another gate.
        if (!r || r->Hora == -1)
            break;
        // Dividing by 10000 drops the decimals, so 1130000 gives "113". Gate "01" gives prefix
        // "1", which leaves code "13", printed as DESACT_PASSWORD.
        const QString valor = QString::number(r->Valor / 10000);
        if (!valor.startsWith(prefijo))
            break;
        const QString nombre = NombreFuncion(valor.mid(prefijo.size())).leftJustified(15, u' ');
        const QString fecha = r->Fecha.comoTexto().leftJustified(17, u' ');
        // A new date starts a full line with start, end and running time. The day's other records
        // show only name and time, indented 13 columns to sit under FUNCION.
        if (primera || fecha.left(10) != fechaAnterior) {
            const QString fin = QStringLiteral("%1:%2")
                                    .arg(r->Hora, 2, 10, QLatin1Char('0'))
                                    .arg(r->Cantidad, 2, 10, QLatin1Char('0'));
            l << u' ' + fecha.left(10) + QStringLiteral("  ") + nombre + fecha.mid(10, 7) +
                     QStringLiteral("  ") + fin + QStringLiteral("  ") + r->Descripcion.comoTexto();
        } else {
            l << QString(13, u' ') + nombre + fecha.mid(10, 7);
        }
        fechaAnterior = fecha.left(10);
        primera = false;
    }
    l << separador() << QString() << QString() << QString();
    return l;
}

PasoHorario TmrHorario(const QDateTime& ultimaRevision, int ultimoMinuto, const QDateTime& ahora,
                       const std::optional<QString>& estampaSalida)
{
    PasoHorario p;
    // Wall-clock (calendar) seconds, as the clock shows them: a daylight-saving
    // change moves the clock an hour and counts as a jump like any other.
    const qint64 segundos = std::abs(ultimaRevision.date().daysTo(ahora.date()) * 86400 +
                                     ultimaRevision.time().secsTo(ahora.time()));
    // Both thresholds are in seconds. A 25-second gap logs a clock change and also renews the
    // check time; a 15-second gap only renews it.
    p.cambioHora = segundos > 20;
    p.renovarRevision = segundos > 10;
    p.minutoNuevo = ahora.time().minute() != ultimoMinuto;
    if (estampaSalida && !estampaSalida->isEmpty()) {
        if (const auto salida = LeerEstampa(*estampaSalida)) {
            // Plain calendar arithmetic on whole minutes: no time zone shift.
            const QTime actual(ahora.time().hour(), ahora.time().minute());
            const qint64 diferencia =
                salida->date().daysTo(ahora.date()) * 86400 + salida->time().secsTo(actual);
            // Now is cut to whole minutes and only more than 120 seconds cancels. An exit at 10:00
            // is cancelled from 10:03 on, and an exit stamped in the future never is.
            p.cancelarSalida = diferencia > 120;
        }
    }
    return p;
}

} // namespace RegistroUso
