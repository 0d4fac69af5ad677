#include "movimientos.h"

#include "almacen.h"
#include "archivoregistros.h"
#include "ayudantes.h"
#include "cp1252.h"
#include "fichas.h"
#include "formatos.h"

#include <QFile>
#include <limits>

namespace Movimientos {

namespace {

// Record n of the shared token file; nothing when it cannot be read.
std::optional<RegistroACT> leerFicha(const QString& compartida, qint64 ficha)
{
    if (ficha > std::numeric_limits<int>::max())
        return std::nullopt;
    const Fichas::Carga c = Fichas::LeerFicha(compartida, static_cast<int>(ficha));
    if (c.estado == Fichas::Carga::Estado::SinArchivo)
        return std::nullopt;
    return c.registro;
}

bool borrarArchivo(const QString& ruta)
{
    if (!QFile::exists(ruta))
        return false;
    ArchivoRegistros::atributosNormales(ruta);
    return QFile::remove(ruta);
}

} // namespace

RegistroACT CompletarEntrada(const RegistroACT& leido, const DatosEntrada& d, const QString& estampaEntrada)
{
    RegistroACT r = leido;
    r.Ocupada = -1;
    r.HoraEntrada = estampaEntrada;
    r.HoraSalida = QStringLiteral("??");
    r.Ficha = TextoFicha(d.ficha);
    for (int i = 1; i <= 5; ++i)
        r.campo(i) = Cp1252::mayusculas(SinBlancos(d.campos[i - 1]));
    r.Categoria = SinBlancos(d.categoria);
    r.PE = d.porteria;
    r.PS = QStringLiteral("??");
    r.Registro = static_cast<qint32>(d.ficha);
    r.Usuario = d.usuario;
    return r;
}

RegistroACT CompletarSalida(const RegistroACT& leido, qint64 ficha, const QString& estampaSalida,
                            const QString& porteria)
{
    RegistroACT r = leido;
    r.Ocupada = 0;
    r.Ficha = TextoFicha(ficha);
    r.HoraSalida = estampaSalida;
    r.PS = porteria;
    r.Registro = static_cast<qint32>(ficha);
    return r;
}

Resultado RegistrarEntrada(const QString& compartida, const DatosEntrada& d, const QString& estampaEntrada)
{
    if (d.ficha < 1)
        return {Estado::Invalida, {}};
    const auto leido = leerFicha(compartida, d.ficha);
    if (!leido)
        return {Estado::SinArchivo, {}};
    if (leido->Ocupada != 0)
        return {Estado::Ocupada, *leido, {}};
    const RegistroACT r = CompletarEntrada(*leido, d, estampaEntrada);
    if (!EscribirRegistro(Almacen::En(compartida, Almacen::ACT), d.ficha, r, false))
        return {Estado::NoEscrito, *leido, {}};
    return {Estado::Hecho, r, *leido};
}

Resultado RegistrarSalida(const QString& compartida, qint64 ficha, const QString& estampaSalida,
                          const QString& porteria)
{
    if (ficha < 1)
        return {Estado::Invalida, {}};
    const QString hst = Almacen::En(compartida, Almacen::HST);
    if (!Existe(hst) || !ContarRegistros<RegistroACT>(hst))
        return {Estado::SinArchivo, {}};
    const auto leido = leerFicha(compartida, ficha);
    if (!leido)
        return {Estado::SinArchivo, {}};
    if (leido->Ocupada == 0)
        return {Estado::Libre, *leido, {}};
    const RegistroACT r = CompletarSalida(*leido, ficha, estampaSalida, porteria);
    if (!EscribirRegistro(Almacen::En(compartida, Almacen::ACT), ficha, r, false))
        return {Estado::NoEscrito, *leido, {}};
    return {Estado::Hecho, r, *leido};
}

bool ReemplazarSiIgual(const QString& compartida, qint64 ficha, const RegistroACT& esperado,
                       const RegistroACT& nuevo)
{
    const auto leido = leerFicha(compartida, ficha);
    if (!leido || leido->codificar() != esperado.codificar())
        return false;
    return EscribirRegistro(Almacen::En(compartida, Almacen::ACT), ficha, nuevo, false);
}

QString RutaFotoHST(const QString& compartida, qint64 numero)
{
    return compartida + QStringLiteral("/Imágenes HST/") + TextoFoto(numero) + QStringLiteral(".jpg");
}

bool BorrarFotoACT(const QString& compartida, qint64 ficha)
{
    if (ficha < 1 || ficha > std::numeric_limits<int>::max())
        return false;
    const QString ruta = Fichas::RutaFotoACT(compartida, static_cast<int>(ficha));
    return Existe(ruta) && borrarArchivo(ruta);
}

bool BlanquearCodigoCDB(const QString& compartida, qint64 ficha)
{
    const QString ruta = Almacen::En(compartida, Almacen::CDB);
    if (ficha < 1 || !Existe(ruta))
        return false;
    return EscribirRegistro(ruta, ficha, RegistroCDB{}, false);
}

QString NombreCarpetaSalida(const QString& clave, const QString& porteria, const QDateTime& momento)
{
    return clave + QStringLiteral(" P") + porteria + u' ' +
           momento.toString(QStringLiteral("dd-MM-yyyy hhmmss"));
}

Detalle CerrarCarpetaDetalle(const QString& compartida, const QString& clave, qint64 ficha,
                             const QString& porteria, const QDateTime& momento)
{
    if (ficha < 1 || ficha > std::numeric_limits<int>::max())
        return Detalle::Rechazada;
    const auto carpeta = Fichas::CarpetaDetalle(compartida, clave, static_cast<int>(ficha));
    const QString placa = Fichas::NormalizarClave(clave);
    const QString nuevo = NombreCarpetaSalida(placa, porteria, momento);
    if (!carpeta || !NombreCarpetaValido(nuevo))
        return Detalle::Rechazada;
    const QString base = compartida + QStringLiteral("/Imágenes DTL");
    const QString destino = base + u'/' + nuevo;
    if (!DentroDeCarpeta(destino, base))
        return Detalle::Rechazada;
    const QString foto = *carpeta + u'/' + TextoFicha(ficha);
    if (Existe(foto + QStringLiteral("-1.jpg")))
        return MoverCarpeta(*carpeta, destino) ? Detalle::Movida : Detalle::Intacta;
    if (Existe(foto + QStringLiteral("-0.jpg")))
        return BorrarCarpeta(*carpeta) ? Detalle::Borrada : Detalle::Intacta;
    return Detalle::Intacta;
}

std::optional<Historial> GuardarRegistroHST(const QString& compartida, const RegistroACT& cerrado,
                                            qint64 valor,
                                            const std::function<void(RegistroACT&)>& sumarPuntos)
{
    const QString ruta = Almacen::En(compartida, Almacen::HST);
    if (!Existe(ruta))
        return std::nullopt;
    const auto cuenta = ContarRegistros<RegistroACT>(ruta);
    if (!cuenta)
        return std::nullopt;
    RegistroACT r = cerrado;
    r.Ocupada = -1;
    r.Registro = static_cast<qint32>(*cuenta + 1);
    r.Valor = valor;
    if (sumarPuntos)
        sumarPuntos(r);
    const auto numero = AgregarRegistro(ruta, r, false);
    if (!numero)
        return std::nullopt;
    if (*numero != r.Registro) {
        // Another gate appended in between: the record carries the number it
        // was written at.
        r.Registro = static_cast<qint32>(*numero);
        EscribirRegistro(ruta, *numero, r, false);
    }
    return Historial{*numero, r};
}

bool SalidaVencida(const QString& estampaSalida, const QDateTime& ahora)
{
    const auto salida = LeerEstampa(estampaSalida);
    if (!salida)
        return true;
    const QDateTime minuto(ahora.date(), QTime(ahora.time().hour(), ahora.time().minute()));
    return salida->secsTo(minuto) > 60;
}

QString LineaFotoEntrada(const QString& pe, const QString& horaEntrada)
{
    return QStringLiteral("PE") + pe + u' ' + horaEntrada.left(5) + u' ' + horaEntrada.mid(8, 10);
}

QString LineaHistorial(const QString& prefijo, const QString& porteria, const QString& estampa)
{
    return prefijo + porteria + u' ' + estampa.left(5) + QStringLiteral(" (") + estampa.mid(8, 10) + u')';
}

QString TextoPasada(const QString& entrada, const QString& salida, const QString& tiempo,
                    const QString& valor)
{
    return entrada + salida + tiempo + valor;
}

bool PasadasIguales(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString TextoRecibo(const DatosRecibo& d)
{
    const QString fin = QStringLiteral("\r\n");
    QString t;
    bool alguna = false;
    for (int i = 0; i < 5; ++i) {
        if (!d.imprimir[i])
            continue;
        t += SinBlancos(d.etiquetas[i]).left(9).rightJustified(9, u' ') + QStringLiteral(" : ") +
             d.valores[i].left(19) + fin;
        alguna = true;
    }
    if (alguna)
        t += QString(31, u'-') + fin;
    t += QStringLiteral("  ENTRADA : ") + d.entrada + fin;
    t += QStringLiteral("   SALIDA : ") + d.salida + fin;
    t += QChar(27);
    t += QStringLiteral("CATEGORIA : ") + SinBlancos(d.categoria).left(19) + fin;
    if (d.puntos)
        t += QStringLiteral("  *PUNTOS : ") + QString::number(*d.puntos) + fin;
    t += QStringLiteral("   TIEMPO : ") + d.tiempo;
    return t;
}

} // namespace Movimientos
