#include "movimientos.h"

#include "almacen.h"
#include "archivoregistros.h"
#include "ayudantes.h"
#include "cerrojo.h"
#include "codigos.h"
#include "cp1252.h"
#include "fichas.h"
#include "formatos.h"
#include "usuarios.h"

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

ResultadoEntrada RegistrarEntrada(const QString& compartida, const DatosEntrada& d,
                                  const QString& estampaEntrada, const CodigosEntrada* codigos)
{
    ResultadoEntrada r;
    if (d.ficha < 1) {
        r.estado = Estado::Invalida;
        return r;
    }
    const Cerrojo cerrojo(compartida);
    if (!cerrojo) {
        r.estado = Estado::CarpetaOcupada;
        return r;
    }
    const auto leido = leerFicha(compartida, d.ficha);
    if (!leido)
        return r;
    r.registro = *leido;
    if (leido->Ocupada != 0) {
        r.estado = Estado::Ocupada;
        return r;
    }
    // A scanned multi-use code admits this entry only while its slot still
    // holds it: another gate may have used it up or freed it meanwhile.
    const QString cfr = Almacen::En(compartida, Almacen::CFR);
    if (codigos && codigos->numeroCFR > 0) {
        const auto slot = LeerRegistro<RegistroCFR>(cfr, codigos->numeroCFR);
        if (!slot) {
            r.estado = Estado::NoEscrito;
            return r;
        }
        const QString codigo = Cp1252::mayusculas(SinBlancos(codigos->codigo));
        if (codigo.isEmpty() || Cp1252::mayusculas(SinBlancos(slot->Codigo)) != codigo) {
            r.estado = Estado::CodigoCambiado;
            return r;
        }
    }

    const QString act = Almacen::En(compartida, Almacen::ACT);
    const RegistroACT nuevo = CompletarEntrada(*leido, d, estampaEntrada);
    if (!EscribirRegistro(act, d.ficha, nuevo, false)) {
        r.estado = Estado::NoEscrito;
        return r;
    }
    r.estado = Estado::Hecho;
    r.registro = nuevo;
    r.anterior = *leido;
    if (!codigos)
        return r;

    const QString cdb = Almacen::En(compartida, Almacen::CDB);
    const auto cdbAntes = Existe(cdb) ? LeerRegistro<RegistroCDB>(cdb, d.ficha) : std::nullopt;
    r.codigoCDB = Codigos::GuardarCodigoCDB(compartida, d.ficha, codigos->codigo, nuevo.Ficha);
    if (!codigos->guardarCFR)
        return r;
    if (codigos->numeroCFR > 0) {
        r.codigoCFR =
            Codigos::UsarCodigoCFR(compartida, codigos->numeroCFR, codigos->codigo) == Codigos::Uso::Escrito;
        if (!r.codigoCFR) {
            // The code was not counted down: the entry it admits is undone.
            if (r.codigoCDB && cdbAntes)
                EscribirRegistro(cdb, d.ficha, *cdbAntes, false);
            EscribirRegistro(act, d.ficha, *leido, false);
            r.codigoCDB = false;
            r.estado = Estado::NoEscrito;
            r.registro = *leido;
            r.anterior = RegistroACT{};
        }
        return r;
    }
    const auto slot = Codigos::NuevoCodigoCFR(
        compartida, Codigos::RegistroNuevo(codigos->codigo, nuevo.Campo1, codigos->modo, nuevo.HoraEntrada,
                                           codigos->cuenta));
    r.codigoCFR = slot.has_value();
    r.numeroCFR = slot.value_or(0);
    return r;
}

ResultadoSalida RegistrarSalida(const QString& compartida, const DatosSalida& d)
{
    ResultadoSalida r;
    if (d.ficha < 1) {
        r.estado = Estado::Invalida;
        return r;
    }
    const Cerrojo cerrojo(compartida);
    if (!cerrojo) {
        r.estado = Estado::CarpetaOcupada;
        return r;
    }
    const QString hst = Almacen::En(compartida, Almacen::HST);
    if (!Existe(hst) || !ContarRegistros<RegistroACT>(hst))
        return r;
    const auto leido = leerFicha(compartida, d.ficha);
    if (!leido)
        return r;
    r.registro = *leido;
    // Only the visit shown is closed: a token exited meanwhile, or exited
    // and entered again, is another gate's work.
    if (leido->Ocupada == 0 || SinBlancos(leido->HoraEntrada) != SinBlancos(d.horaEntrada)) {
        r.estado = Estado::Libre;
        return r;
    }
    const QString act = Almacen::En(compartida, Almacen::ACT);
    const RegistroACT cerrado = CompletarSalida(*leido, d.ficha, d.estampaSalida, d.porteria);
    if (!EscribirRegistro(act, d.ficha, cerrado, false)) {
        r.estado = Estado::NoEscrito;
        return r;
    }

    // The member's new total: the points stored now plus those of this stay.
    const qint32 miembro = leido->Usuario;
    const qint32 total =
        d.reiniciarPuntos
            ? 0
            : Usuarios::SumaPuntos(Usuarios::CargarPuntosUSR(compartida, miembro), d.puntosGanados);
    const auto h = GuardarRegistroHST(compartida, cerrado, d.valor, [&](RegistroACT& x) {
        if (miembro > 0)
            x.Usuario = total;
    });
    if (!h) {
        // Without its history record the visit stays inside, as it was.
        EscribirRegistro(act, d.ficha, *leido, false);
        r.estado = Estado::SinHistorial;
        return r;
    }
    r.estado = Estado::Hecho;
    r.registro = h->registro;
    r.anterior = *leido;
    r.numeroHST = h->numero;

    if (miembro > 0) {
        RegistroACT credito = h->registro;
        const Usuarios::Credito c =
            Usuarios::SumarPuntosUSR(compartida, miembro, d.puntosGanados, d.reiniciarPuntos, credito);
        if (c.estado == Usuarios::Credito::Estado::Acreditado)
            r.puntos = c.total;
        else
            r.puntosNoAcreditados = true;
    }
    BlanquearCodigoCDB(compartida, d.ficha);
    if (d.borrarFotoACT)
        BorrarFotoACT(compartida, d.ficha);
    return r;
}

bool ReemplazarSiIgual(const QString& compartida, qint64 ficha, const RegistroACT& esperado,
                       const RegistroACT& nuevo)
{
    const Cerrojo cerrojo(compartida);
    if (!cerrojo)
        return false;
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
    const Cerrojo cerrojo(compartida);
    return cerrojo && EscribirRegistro(ruta, ficha, RegistroCDB{}, false);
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
    const Cerrojo cerrojo(compartida);
    if (!cerrojo || !Existe(ruta))
        return std::nullopt;
    // Counted under the lock: the record is appended at this very number.
    const auto cuenta = ContarRegistros<RegistroACT>(ruta);
    if (!cuenta || *cuenta >= std::numeric_limits<qint32>::max())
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
        // A gate that takes no lock appended in between: the record carries
        // the number it was written at.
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
