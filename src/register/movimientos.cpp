#include "movimientos.h"

#include "almacen.h"
#include "archivoregistros.h"
#include "archivos.h"
#include "ayudantes.h"
#include "cerrojo.h"
#include "codigos.h"
#include "cp1252.h"
#include "fichas.h"
#include "formatos.h"
#include "pasos.h"
#include "usuarios.h"

#include <QFile>
#include <algorithm>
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

// Goes through records hasta..1 of a record file, newest first, a block at
// a time, handing each record's number and raw bytes to `visitar` until it
// returns false. False when the file cannot be read.
bool recorrerHaciaAtras(const QString& ruta, qint64 hasta,
                        const std::function<bool(qint64, QByteArrayView)>& visitar)
{
    constexpr int L = RegistroACT::kLongitud;
    const qint64 porBloque = ArchivoRegistros::bloque(L) / L;
    bool seguir = true;
    for (qint64 fin = hasta; fin >= 1 && seguir;) {
        const qint64 desde = std::max<qint64>(1, fin - porBloque + 1);
        const auto r =
            ArchivoRegistros::recorrerBloques(ruta, L, desde, [&](qint64 primero, QByteArrayView b) {
                const qint64 ultimo = std::min(fin, primero + b.size() / L - 1);
                for (qint64 n = ultimo; n >= primero && seguir; --n)
                    seguir = visitar(n, b.sliced((n - primero) * L, L));
                return primero; // one block a call
            });
        if (!r)
            return false;
        fin = desde - 1;
    }
    return true;
}

// The token's newest history record when it is the visit `dentro` (same
// token, key, gate and entry stamp): an exit of the visit wrote it and was
// ended before it closed the token. The history is read newest first; the
// search stops at the token's newest record, or at records written a day
// or more before the visit began (gates' clocks may differ a little).
std::optional<Historial> visitaEnHistorial(const QString& hst, qint64 cuenta, const RegistroACT& dentro)
{
    constexpr qsizetype kPosFicha = 42, kPosSalida = 22, kAnchoEstampa = 20;
    const QByteArray ficha = dentro.codificar().mid(kPosFicha, 4);
    const auto entrada = LeerEstampa(dentro.HoraEntrada);
    std::optional<Historial> h;
    recorrerHaciaAtras(hst, cuenta, [&](qint64 n, QByteArrayView r) {
        if (r.sliced(kPosFicha, 4) == ficha) {
            const RegistroACT x = RegistroACT::decodificar(r);
            if (SinBlancos(x.HoraEntrada) == SinBlancos(dentro.HoraEntrada) && x.PE == dentro.PE &&
                SinBlancos(x.Campo1) == SinBlancos(dentro.Campo1))
                h = Historial{n, x};
            return false;
        }
        if (!entrada)
            return true;
        const auto salida = LeerEstampa(Cp1252::decodificar(r.sliced(kPosSalida, kAnchoEstampa)));
        return !salida || salida->secsTo(*entrada) < 24 * 3600;
    });
    return h;
}

// True when the points log holds the credit of history record `numero`.
// Credits are logged in the order of their history records, so the log is
// read newest first down to an older record.
std::optional<bool> creditoRegistrado(const QString& crd, qint64 numero)
{
    if (Archivos::NoExiste(crd))
        return false;
    const auto cuenta = ContarRegistros<RegistroACT>(crd);
    if (!cuenta)
        return std::nullopt;
    bool hallado = false;
    if (!recorrerHaciaAtras(crd, *cuenta, [&](qint64, QByteArrayView r) {
            const qint32 registro = RegistroACT::decodificar(r).Registro;
            hallado = registro == numero;
            return registro > numero;
        }))
        return std::nullopt;
    return hallado;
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
            r.estado = Estado::SinCodigos;
            return r;
        }
        const QString codigo = Cp1252::mayusculas(SinBlancos(codigos->codigo));
        if (codigo.isEmpty() || Cp1252::mayusculas(SinBlancos(slot->Codigo)) != codigo) {
            r.estado = Estado::CodigoCambiado;
            return r;
        }
    }

    // The member first, settled now: the token names the member as written.
    RegistroACT nuevo = CompletarEntrada(*leido, d, estampaEntrada);
    nuevo.Usuario = 0;
    RegistroUSR miembro;
    for (int i = 1; i <= 5; ++i)
        miembro.campo(i) = SinBlancos(d.campos[i - 1]);
    miembro.Categoria = SinBlancos(d.categoria);
    const Usuarios::Guardado g = Usuarios::GuardarUsuarioUSR(compartida, d.usuario, miembro, nuevo);
    if (g.estado == Usuarios::Guardado::Estado::Escrito)
        nuevo.Usuario = g.usuario;

    const QString act = Almacen::En(compartida, Almacen::ACT);
    if (!EscribirRegistro(act, d.ficha, nuevo, false)) {
        Usuarios::DeshacerUsuarioUSR(g);
        r.estado = Estado::NoEscrito;
        return r;
    }
    r.estado = Estado::Hecho;
    r.registro = nuevo;
    r.anterior = *leido;
    r.usuario = nuevo.Usuario;
    r.primeraVisita = g.primeraVisita;
    r.sinUsuario = g.estado == Usuarios::Guardado::Estado::NoEscrito;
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
            Usuarios::DeshacerUsuarioUSR(g);
            r = ResultadoEntrada{};
            r.estado = Estado::SinCodigos;
            r.registro = *leido;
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

namespace {

// The rest of an exit whose history record `h` a crash left behind: the
// member's total and its log record as that record holds them, then the
// token closed. Each is written only when it is not there yet.
ResultadoSalida terminarSalida(const QString& compartida, const DatosSalida& d, const RegistroACT& leido,
                               const Historial& h)
{
    ResultadoSalida r;
    r.registro = leido;
    r.estado = Estado::NoEscrito;
    const qint32 miembro = leido.Usuario;
    std::optional<Previo> usr, crd;
    if (miembro > 0) {
        const QString rutaUSR = Almacen::En(compartida, Almacen::USR);
        const auto cuenta =
            Archivos::NoExiste(rutaUSR) ? std::optional<qint64>(0) : ContarRegistros<RegistroUSR>(rutaUSR);
        const QString rutaCRD = Almacen::En(compartida, Almacen::CRD);
        const auto registrado = creditoRegistrado(rutaCRD, h.numero);
        if (!cuenta || !registrado)
            return r;
        if (miembro <= *cuenta) {
            auto u = LeerRegistro<RegistroUSR>(rutaUSR, miembro);
            usr = Previo::Tomar(rutaUSR, RegistroUSR::kLongitud, miembro);
            if (!u || !usr)
                return r;
            if (u->Puntos != h.registro.Usuario) {
                u->Puntos = h.registro.Usuario;
                if (!EscribirRegistro(rutaUSR, miembro, *u, false))
                    return r;
            }
        }
        if (!*registrado) {
            crd = Previo::Tomar(rutaCRD, RegistroACT::kLongitud, 0);
            if (!crd || !AgregarRegistro(rutaCRD, h.registro, true)) {
                if (usr)
                    usr->Restaurar();
                return r;
            }
        }
        r.puntos = h.registro.Usuario;
    }
    const RegistroACT cerrado = CompletarSalida(leido, d.ficha, h.registro.HoraSalida, h.registro.PS);
    if (!EscribirRegistro(Almacen::En(compartida, Almacen::ACT), d.ficha, cerrado, false)) {
        if (crd)
            crd->Restaurar();
        if (usr)
            usr->Restaurar();
        r.puntos.reset();
        return r;
    }
    r.estado = Estado::Hecho;
    r.registro = h.registro;
    r.anterior = leido;
    r.numeroHST = h.numero;
    r.yaEnHistorial = true;
    return r;
}

} // namespace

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
    const auto cuenta = Existe(hst) ? ContarRegistros<RegistroACT>(hst) : std::nullopt;
    if (!cuenta)
        return r;
    const auto leido = leerFicha(compartida, d.ficha);
    if (!leido)
        return r;
    r.registro = *leido;
    // Only the visit shown is closed, as it was loaded: a token exited
    // meanwhile, or exited and entered again, is another gate's work.
    if (leido->Ocupada == 0 || leido->codificar() != d.cargada.codificar()) {
        r.estado = Estado::Libre;
        return r;
    }
    if (const auto escrita = visitaEnHistorial(hst, *cuenta, *leido)) {
        r = terminarSalida(compartida, d, *leido, *escrita);
    } else {
        // The history first, carrying the member's new total: the points
        // stored now plus those of this stay.
        const qint32 miembro = leido->Usuario;
        const qint32 total =
            d.reiniciarPuntos
                ? 0
                : Usuarios::SumaPuntos(Usuarios::CargarPuntosUSR(compartida, miembro), d.puntosGanados);
        const RegistroACT cerrado = CompletarSalida(*leido, d.ficha, d.estampaSalida, d.porteria);
        // What puts the history back should the token not close; a history
        // whose length cannot be read is not appended to.
        const auto hstAntes = Previo::Tomar(hst, RegistroACT::kLongitud, 0);
        if (!hstAntes) {
            r.estado = Estado::SinHistorial;
            return r;
        }
        const auto h = GuardarRegistroHST(compartida, cerrado, d.valor, [&](RegistroACT& x) {
            if (miembro > 0)
                x.Usuario = total;
        });
        if (!h) {
            r.estado = Estado::SinHistorial;
            return r;
        }
        Caida::Paso("salida: historial");
        Usuarios::Credito c;
        if (miembro > 0) {
            RegistroACT credito = h->registro;
            c = Usuarios::SumarPuntosUSR(compartida, miembro, d.puntosGanados, d.reiniciarPuntos, credito);
            if (c.estado == Usuarios::Credito::Estado::Acreditado)
                r.puntos = c.total;
            else
                r.puntosNoAcreditados = true;
            Caida::Paso("salida: puntos");
        }
        // The token last: until it is closed the visit is inside, and its
        // next exit finishes from the history record.
        if (!EscribirRegistro(Almacen::En(compartida, Almacen::ACT), d.ficha, cerrado, false)) {
            Usuarios::DeshacerCredito(c);
            hstAntes->Restaurar();
            r = ResultadoSalida{};
            r.registro = *leido;
            r.estado = Estado::NoEscrito;
            return r;
        }
        r.estado = Estado::Hecho;
        r.registro = h->registro;
        r.anterior = *leido;
        r.numeroHST = h->numero;
    }
    if (r.estado != Estado::Hecho)
        return r;
    BlanquearCodigoCDB(compartida, d.ficha);
    if (d.borrarFotoACT)
        BorrarFotoACT(compartida, d.ficha);
    return r;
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
