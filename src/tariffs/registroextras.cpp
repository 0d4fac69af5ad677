/*
 * Keeps the extras sale log, a file of fixed-length records. The first kVentas slots hold sales,
 * newest first, with unused slots holding the end mark, and the lock record sits at
 * kRegistroBloqueo. Every writing function first takes the folder's Cerrojo and returns false when
 * it cannot get it. RegistrarValorExtra turns a sale into records and invoice lines and stores the
 * records through Insertar; LeerVentas reads sales back until it meets the end mark.
 */
#include "registroextras.h"

#include "archivoregistros.h"
#include "cerrojo.h"
#include "formatos.h"
#include "numeros.h"

#include <QFileInfo>
#include <QLocale>

namespace RegistroExtras {

namespace {

QList<QByteArray> marcas(qsizetype n)
{
    return QList<QByteArray>(n, MarcaFin().codificar());
}

} // namespace

QString Ruta(const QString& carpetaPrograma)
{
    return carpetaPrograma + QStringLiteral("/Recursos/Quiveral.EXT");
}

// The end mark: blank date and description with hour -1, where LeerVentas stops.
RegistroEXT MarcaFin()
{
    RegistroEXT r;
    r.Fecha = CampoEXT::deTexto(QString(9, u' '));
    r.Descripcion = CampoEXT::deTexto(QString(15, u' '));
    r.Hora = -1;
    return r;
}

RegistroEXT RegistroVenta(const ArticuloVendido& a, const QDateTime& momento)
{
    RegistroEXT r;
    r.Fecha = CampoEXT::deTexto(FechaCorta(momento.date()));
    r.Descripcion =
        CampoEXT::deTexto(a.Descripcion.left(kAnchoDescripcion).leftJustified(kAnchoDescripcion, u' '));
    r.Valor = a.PrecioUnitario;
    // The hour is packed as hhmm: 14:05 gives 1405.
    r.Hora = static_cast<qint16>(momento.time().hour() * 100 + momento.time().minute());
    r.Cantidad = a.Cantidad;
    return r;
}

// Invoice line: the description padded to kAnchoDescripcion, a space, the quantity right-aligned
// in 3 characters, and the line total right-aligned in 12 with the locale's decimal point; 2 ×
// 1.2500 gives a total of 2.5000, shown with two decimals.
QString LineaFactura(const ArticuloVendido& a)
{
    const Importe total = Importe::DesdeDiezmilesimas(qint64(a.Cantidad) * a.PrecioUnitario);
    return a.Descripcion.left(kAnchoDescripcion).leftJustified(kAnchoDescripcion, u' ') + u' ' +
           QString::number(a.Cantidad).rightJustified(3, u' ') +
           total.FormatoDosDecimales(QLocale().decimalPoint().at(0)).rightJustified(12, u' ');
}

bool Insertar(const QString& ruta, const QList<RegistroEXT>& registros)
{
    // Another copy of the program in this folder may sell at the same time:
    // the log is read and rewritten under the folder's lock.
    const Cerrojo cerrojo = Cerrojo::DeArchivo(ruta);
    if (!cerrojo)
        return false;
    QList<QByteArray> viejos;
    if (QFileInfo::exists(ruta)) {
        // The log holds the sales and the lock record; nothing after them is read.
        const auto todos = ArchivoRegistros::leerPrimeros(ruta, RegistroEXT::kLongitud, kRegistroBloqueo);
        if (!todos)
            return false;
        viejos = *todos;
    }
    // A short or missing log is padded with end marks up to kVentas so that the slicing below
    // stays in range.
    if (viejos.size() < kVentas)
        viejos += marcas(kVentas - viejos.size());

    QList<QByteArray> nuevos;
    nuevos.reserve(viejos.size());
    // New sales take the first slots and older sales move down; those pushed past kVentas are
    // dropped, and records from kVentas on, the lock record among them, stay in place. With 3 new
    // sales, old slot 1 becomes slot 4 and the last 3 old sales are lost.
    for (const RegistroEXT& r : registros.first(std::min<qsizetype>(registros.size(), kVentas)))
        nuevos.append(r.codificar());
    nuevos += viejos.first(kVentas - nuevos.size());
    nuevos += viejos.sliced(kVentas);
    return ArchivoRegistros::reemplazar(ruta, RegistroEXT::kLongitud, nuevos);
}

Venta RegistrarValorExtra(const QString& ruta, const VentaExtras& venta, const QDateTime& ahora)
{
    Venta v;
    // An empty sale touches no file and leaves the result at its defaults.
    if (venta.Articulos.isEmpty())
        return v;
    QList<RegistroEXT> registros;
    QStringList lineas;
    for (const ArticuloVendido& a : venta.Articulos) {
        registros.append(RegistroVenta(a, ahora));
        lineas.append(LineaFactura(a));
    }
    v.registrada = Insertar(ruta, registros);
    // An invoice only follows a stored sale; its total is rounded to hundredths and its lines are
    // joined with CR LF.
    if (v.registrada && venta.Factura)
        v.factura = FacturaExtras{Importe::DesdeDiezmilesimas(venta.Total).Centesimas().Diezmilesimas(),
                                  lineas.join(QStringLiteral("\r\n"))};
    return v;
}

bool Reiniciar(const QString& ruta)
{
    const Cerrojo cerrojo = Cerrojo::DeArchivo(ruta);
    // Writing the end mark into record 1 makes LeerVentas find no sales, while the other records
    // stay in the file.
    return cerrojo && EscribirRegistro(ruta, 1, MarcaFin(), false);
}

bool CrearSiVacio(const QString& ruta, const RegistroEXT& bloqueo)
{
    const Cerrojo cerrojo = Cerrojo::DeArchivo(ruta);
    if (!cerrojo)
        return false;
    const QFileInfo fi(ruta);
    // A file is created only when it is missing or is an empty regular file: kVentas end marks
    // followed by the lock record.
    if (fi.exists() && (!fi.isFile() || fi.size() > 0))
        return false;
    return ArchivoRegistros::reemplazar(ruta, RegistroEXT::kLongitud, marcas(kVentas) << bloqueo.codificar());
}

bool EscribirBloqueo(const QString& ruta, const RegistroEXT& bloqueo)
{
    const Cerrojo cerrojo = Cerrojo::DeArchivo(ruta);
    if (!cerrojo)
        return false;
    QList<QByteArray> registros;
    if (QFileInfo::exists(ruta)) {
        const auto cuenta = ArchivoRegistros::contar(ruta, RegistroEXT::kLongitud);
        if (!cuenta)
            return false;
        // A file that already reaches the lock record gets only that record rewritten; a shorter
        // one is rebuilt from its sales, padded with end marks, with the lock record appended.
        if (*cuenta >= kRegistroBloqueo)
            return EscribirRegistro(ruta, kRegistroBloqueo, bloqueo, false);
        const auto todos = ArchivoRegistros::leerPrimeros(ruta, RegistroEXT::kLongitud, kVentas);
        if (!todos)
            return false;
        registros = *todos;
    }
    if (registros.size() < kVentas)
        registros += marcas(kVentas - registros.size());
    registros.append(bloqueo.codificar());
    return ArchivoRegistros::reemplazar(ruta, RegistroEXT::kLongitud, registros);
}

QList<RegistroEXT> LeerVentas(const QString& ruta, bool turnoAbierto)
{
    QList<RegistroEXT> ventas;
    const auto todos = ArchivoRegistros::leerPrimeros(ruta, RegistroEXT::kLongitud, kVentas);
    if (!todos)
        return ventas;
    for (const QByteArray& b : *todos) {
        const auto r = RegistroEXT::decodificar(b);
        // Reading stops at a record that cannot be decoded, at the end mark (hour -1), or, while
        // the shift is open, at the first record with a shift mark; a failed read gives an empty
        // list.
        if (!r || r->Hora == -1 || (turnoAbierto && r->MarcaTurno != 0))
            break;
        ventas.append(*r);
    }
    return ventas;
}

} // namespace RegistroExtras
