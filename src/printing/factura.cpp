#include "factura.h"

#include "archivoregistros.h"
#include "archivos.h"
#include "cerrojo.h"
#include "cp1252.h"
#include "impresora.h"
#include "registros.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace Factura {

using namespace Impresion;

namespace {

constexpr QChar kEsc = QChar(27);

Importe dosDecimales(double v)
{
    return Importe::DesdeDouble(v).value_or(Importe()).Centesimas();
}

QString lineaHora(const DatosFactura& d)
{
    return QStringLiteral("HORA/FECHA  ") + d.hora + QStringLiteral("  (") + d.fecha + u')';
}

QString lineaTotal(const DatosFactura& d)
{
    return LineaTotal(d.moneda, d.total.FormatoDosDecimales(d.marca));
}

bool esEstancia(const DatosFactura& d)
{
    return d.cuerpo.contains(kEsc);
}

} // namespace

QString BloqueImpuesto(Importe total, float tasa, QChar marca)
{
    if (!(tasa > 0))
        return QString();
    const Importe base = dosDecimales(total.ADouble() / (1.0 + static_cast<double>(tasa) / 100.0));
    const Importe impuesto = (total.Centesimas() - base).Centesimas();
    const QString textoBase = base.FormatoDosDecimales(marca);
    const QString textoImpuesto = impuesto.FormatoDosDecimales(marca);
    return Iguales + FinLinea + QStringLiteral("     BASE ") + textoBase + FinLinea +
           QStringLiteral(" IMPUESTO ") + Alinear(textoBase, textoImpuesto) + QStringLiteral(" (") +
           dosDecimales(static_cast<double>(tasa)).FormatoDosDecimales(marca) + QStringLiteral("%)");
}

QString LineaNumero(const QString& prefijo, qint32 numero, const QString& porteria)
{
    const QString n = QString::number(numero);
    return prefijo + QStringLiteral("  ") + n +
           QString(qMax<qsizetype>(0, 26 - prefijo.size() - n.size()), u' ') + u'P' + porteria;
}

bool Imprimir(Hoja& hoja, const DatosFactura& d)
{
    hoja.imprimir(SinBlancosDerecha(d.formato.Encabezado));
    hoja.negrita(true);
    hoja.imprimir(
        LineaNumero(FormatosImpresion::PrefijoLeido(d.formato.Prefijo), d.formato.Numero, d.porteria));
    hoja.imprimir(lineaHora(d));
    hoja.negrita(false);
    hoja.imprimir(Guiones);

    const QString cuerpo = SinBlancosDerecha(d.cuerpo);
    if (!esEstancia(d)) {
        hoja.imprimir(Encabezado);
        hoja.imprimir(Guiones);
        hoja.imprimir(cuerpo);
    } else {
        const qsizetype marca = cuerpo.indexOf(kEsc);
        QString antes = cuerpo.left(marca);
        if (antes.endsWith(FinLinea))
            antes.chop(2);
        const qsizetype fin = antes.indexOf(FinLinea);
        ImprimirNegrita(hoja, fin < 0 ? antes : antes.left(fin));
        if (fin >= 0)
            hoja.imprimir(antes.mid(fin + 2));
        ImprimirNegrita(hoja, cuerpo.mid(marca + 1));
    }

    const QString impuesto = BloqueImpuesto(d.total, d.tasa, d.marca);
    if (!impuesto.isEmpty())
        hoja.imprimir(impuesto);
    hoja.imprimir(Iguales);
    ImprimirNegrita(hoja, lineaTotal(d));
    if (d.conCambio) {
        const QString efectivo = d.efectivo.FormatoDosDecimales(d.marca);
        hoja.imprimir(QStringLiteral(" EFECTIVO ") + efectivo);
        hoja.imprimir(QStringLiteral("   CAMBIO ") +
                      Alinear(efectivo, d.cambio.FormatoDosDecimales(d.marca)));
    }
    hoja.imprimir(Guiones);
    return Terminar(hoja, SinBlancosDerecha(d.formato.Pie));
}

QString EntradaHFC(const DatosFactura& d)
{
    const QString& n = FinLinea;
    QString t = n + n + n;
    t += SinBlancosDerecha(d.formato.Encabezado) + n;
    t += LineaNumero(FormatosImpresion::PrefijoLeido(d.formato.Prefijo), d.formato.Numero, d.porteria) + n;
    t += lineaHora(d) + n;
    t += Guiones + n;
    if (!esEstancia(d))
        t += Encabezado + n + Guiones + n;
    QString cuerpo = d.cuerpo;
    cuerpo.remove(kEsc);
    t += SinBlancos(cuerpo) + n;
    const QString impuesto = BloqueImpuesto(d.total, d.tasa, d.marca);
    if (!impuesto.isEmpty())
        t += impuesto + n;
    t += Iguales + n + lineaTotal(d) + n + Guiones + n;
    t += SinBlancosDerecha(d.formato.Pie) + n + n + n + n;
    t += n + n + n;
    return t;
}

bool AgregarHFC(const QString& ruta, const QString& entrada)
{
    const Cerrojo cerrojo = Cerrojo::DeArchivo(ruta);
    if (!cerrojo)
        return false;
    const bool existia = !Archivos::NoExiste(ruta);
    if (existia) {
        if (!Archivos::EsRegular(ruta))
            return false;
        ArchivoRegistros::atributosNormales(ruta);
    }
    QFile f;
    if (!Archivos::Abrir(f, ruta, QIODevice::ReadWrite, true))
        return false;
    // The size is taken on the open file, right before the write.
    const qint64 antes = f.size();
    if (f.seek(antes) && Archivos::Escribir(f, ruta, Cp1252::codificar(entrada)) && Archivos::Vaciar(f, ruta))
        return true;
    f.resize(antes);
    f.flush();
    f.close();
    if (!existia)
        QFile::remove(ruta);
    return false;
}

bool CrearHFC(const QString& ruta)
{
    const Cerrojo cerrojo = Cerrojo::DeArchivo(ruta);
    if (!cerrojo || !Archivos::NoExiste(ruta))
        return false;
    QFile f;
    return Archivos::Abrir(f, ruta, QIODevice::ReadWrite, true);
}

namespace {

// Empty lines between two entries: the six that end one and the three that
// begin the next.
constexpr int kSeparacion = 9;
constexpr int kInicio = 3;

// The time line that follows an entry's number line.
bool lineaHora(const QString& l)
{
    static const QRegularExpression hora(
        QStringLiteral("^HORA/FECHA  \\d\\d:\\d\\d  \\(\\d\\d/\\d\\d/\\d{4}\\)$"));
    return l.startsWith(u'H') && hora.match(l).hasMatch();
}

} // namespace

std::optional<QString> LeerHFC(const QString& ruta, qint64 maximo)
{
    QFile f;
    if (!Archivos::Abrir(f, ruta, QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 tamano = f.size();
    const qint64 desde = qMax<qint64>(0, tamano - maximo);
    if (!f.seek(desde))
        return std::nullopt;
    const QByteArray bytes = f.read(tamano - desde);
    if (bytes.size() != tamano - desde)
        return std::nullopt;
    static const QRegularExpression fin(QStringLiteral("\r\n|\n|\r"));
    QStringList lineas = Cp1252::decodificar(bytes).split(fin);
    if (desde > 0)
        lineas.removeFirst(); // a line cut by the start of the read
    // The line end that closes the file closes what is shown.
    const bool cerrado = lineas.size() > 1 && lineas.last().isEmpty();
    if (cerrado)
        lineas.removeLast();

    // Each entry's number line: the time line and a separator follow it.
    QList<qsizetype> numeros;
    for (qsizetype i = 0; i + 2 < lineas.size(); ++i)
        if (lineaHora(lineas[i + 1]) && lineas[i + 2] == Guiones)
            numeros.append(i);
    // Where each entry begins: three lines before the end of the last long
    // run of empty lines above its number line, after the entry before.
    QList<qsizetype> inicios;
    for (qsizetype k = 0; k < numeros.size(); ++k) {
        const qsizetype tope = k == 0 ? 0 : numeros[k - 1] + 3;
        qsizetype inicio = -1;
        qsizetype vacias = 0;
        for (qsizetype j = numeros[k] - 1; j >= tope && inicio < 0; --j) {
            if (lineas[j].isEmpty()) {
                ++vacias;
                if (vacias >= kSeparacion || (j == 0 && vacias >= kInicio))
                    inicio = j + vacias - kInicio;
            } else {
                vacias = 0;
            }
        }
        if (inicio >= 0)
            inicios.append(inicio);
    }
    // What stands before the first whole entry read: older text, or an
    // entry cut by the start of the read.
    const qsizetype primero = inicios.isEmpty() ? lineas.size() : inicios.first();
    QStringList partes;
    for (qsizetype k = inicios.size() - 1; k >= 0; --k) {
        const qsizetype hasta = k + 1 < inicios.size() ? inicios[k + 1] : lineas.size();
        partes.append(lineas.mid(inicios[k], hasta - inicios[k]).join(FinLinea));
    }
    if (desde == 0 && primero > 0)
        partes.append(lineas.mid(0, primero).join(FinLinea));
    return partes.join(FinLinea) + (cerrado ? FinLinea : QString());
}

} // namespace Factura
