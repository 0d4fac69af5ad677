#include "estadopantalla.h"

#include "archivoregistros.h"

#include <QLocale>
#include <limits>

namespace EstadoPantalla {

namespace {

qint16 entero(const QString& etiqueta)
{
    const qint64 v = ValorEtiqueta(etiqueta);
    const qint64 unidades = (v >= 0 ? v + 5000 : v - 5000) / 10000;
    if (unidades < std::numeric_limits<qint16>::min() || unidades > std::numeric_limits<qint16>::max())
        return 0;
    return static_cast<qint16>(unidades);
}

} // namespace

QString Ruta(const QString& carpetaPrograma)
{
    return carpetaPrograma + QStringLiteral("/Recursos/Quiveral.DAT");
}

std::optional<RegistroEXT> Leer(const QString& ruta, qint64 n)
{
    const auto cuenta = ArchivoRegistros::contar(ruta, RegistroEXT::kLongitud);
    if (!cuenta || *cuenta < n)
        return std::nullopt;
    const auto b = ArchivoRegistros::leer(ruta, RegistroEXT::kLongitud, n);
    if (!b)
        return std::nullopt;
    return RegistroEXT::decodificar(*b);
}

RegistroEXT RegistroMonitor(const Monitor& m)
{
    RegistroEXT r;
    r.Fecha = CampoEXT::deTexto(m.monitor);
    r.Descripcion = CampoEXT::deEntero(m.facturas);
    r.MarcaTurno = m.tiquetes ? -1 : 0;
    r.Valor = ValorEtiqueta(m.minutosF3);
    r.Hora = entero(m.minutosF1);
    r.Cantidad = entero(m.minutosF2);
    return r;
}

Monitor LeerMonitor(const RegistroEXT& r)
{
    Monitor m;
    m.monitor = r.Fecha.vacio() ? QStringLiteral("0") : r.Fecha.comoTexto();
    m.facturas = r.Descripcion.comoEntero();
    m.tiquetes = r.MarcaTurno != 0;
    m.minutosF1 = QString::number(r.Hora);
    m.minutosF2 = QString::number(r.Cantidad);
    m.minutosF3 = TextoPlano(r.Valor);
    return m;
}

RegistroEXT RegistroOpciones(const RegistroEXT& base, const Opciones& o)
{
    RegistroEXT r = base;
    r.MarcaTurno = o.codigoBarras ? -1 : 0;
    r.Hora = o.panico ? 1 : 0;
    r.Cantidad = entero(o.fondo);
    r.Valor = o.camaraApagada ? 1 : 0;
    return r;
}

Opciones LeerOpciones(const RegistroEXT& r)
{
    Opciones o;
    o.codigoBarras = r.MarcaTurno != 0;
    o.panico = r.Hora == 1;
    o.fondo = QString::number(r.Cantidad);
    o.camaraApagada = r.Valor == 1;
    return o;
}

QList<RegistroEXT> RegistrosAlerta(const QStringList& textos)
{
    QList<RegistroEXT> registros;
    for (int k = 0; k < kTextosAlerta; ++k) {
        const QString t = textos.value(k);
        for (int mitad = 0; mitad < 2; ++mitad) {
            RegistroEXT r;
            r.Fecha = CampoEXT::deTexto(t.mid((2 * mitad) * kPieza, kPieza));
            r.Descripcion = CampoEXT::deTexto(t.mid((2 * mitad + 1) * kPieza, kPieza));
            registros.append(r);
        }
    }
    return registros;
}

QStringList LeerTextosAlerta(const QList<std::optional<RegistroEXT>>& registros)
{
    QStringList textos;
    for (int k = 0; k < kTextosAlerta; ++k) {
        QString t;
        for (int mitad = 0; mitad < 2; ++mitad)
            if (const auto& r = registros.value(2 * k + mitad))
                t += r->Fecha.comoTexto() + r->Descripcion.comoTexto();
        textos.append(t);
    }
    return textos;
}

qint64 ValorEtiqueta(const QString& etiqueta)
{
    int i = 0;
    while (i < etiqueta.size() && etiqueta[i] == u' ')
        ++i;
    const bool negativo = i < etiqueta.size() && etiqueta[i] == u'-';
    if (i < etiqueta.size() && (etiqueta[i] == u'-' || etiqueta[i] == u'+'))
        ++i;
    qint64 v = 0;
    int decimales = -1;
    for (; i < etiqueta.size() && v < 100000000000000LL; ++i) {
        const QChar c = etiqueta[i];
        if (c == u'.' && decimales < 0) {
            decimales = 0;
        } else if (c >= u'0' && c <= u'9') {
            if (decimales >= 4)
                continue;
            v = v * 10 + (c.unicode() - '0');
            if (decimales >= 0)
                ++decimales;
        } else {
            break;
        }
    }
    for (int d = std::max(decimales, 0); d < 4; ++d)
        v *= 10;
    return negativo ? -v : v;
}

QString TextoPlano(qint64 valor)
{
    QString t = QString::number(valor / 10000);
    if (valor < 0 && valor > -10000)
        t.prepend(u'-');
    qint64 fraccion = std::abs(valor % 10000);
    if (fraccion == 0)
        return t;
    QString f = QStringLiteral("%1").arg(fraccion, 4, 10, QLatin1Char('0'));
    while (f.endsWith(u'0'))
        f.chop(1);
    return t + QLocale().decimalPoint() + f;
}

} // namespace EstadoPantalla
