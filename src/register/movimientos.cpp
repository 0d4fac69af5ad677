/*
 * Registers a token's entry and exit in the shared folder, apart from the window, and builds the
 * paths, folder names, photo lines and receipt text around them. RegistrarEntrada and
 * RegistrarSalida follow the same order: take the folder's lock (Cerrojo), read the token record
 * again through leerFicha, check that no other gate changed what the window loaded, then plan
 * every write into one Diario::Operacion and run it with Ejecutar. CompletarEntrada,
 * CompletarSalida and RegistroHST build the records that are planned. A result left at its default
 * estado reports SinArchivo.
 */
#include "movimientos.h"

#include "almacen.h"
#include "archivoregistros.h"
#include "archivos.h"
#include "ayudantes.h"
#include "cerrojo.h"
#include "codigos.h"
#include "cp1252.h"
#include "diario.h"
#include "fichas.h"
#include "formatos.h"
#include "usuarios.h"

#include <QFile>
#include <algorithm>
#include <limits>

namespace Movimientos {

namespace {

// Record n of the shared token file; nothing when it cannot be read.
std::optional<RegistroACT> leerFicha(const QString& compartida, qint64 ficha)
{
    // A number past int's range cannot reach Fichas::LeerFicha, so it is taken as unreadable
    // rather than cut down.
    if (ficha > std::numeric_limits<int>::max())
        return std::nullopt;
    const Fichas::Carga c = Fichas::LeerFicha(compartida, static_cast<int>(ficha));
    // Only a missing file gives nothing; any other load state hands back c.registro as it is.
    if (c.estado == Fichas::Carga::Estado::SinArchivo)
        return std::nullopt;
    return c.registro;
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
    // The lock object lives until the function returns, so every read and planned write below
    // happens while it stands.
    const Cerrojo cerrojo(compartida);
    if (!cerrojo) {
        r.estado = Estado::CarpetaOcupada;
        return r;
    }
    const auto leido = leerFicha(compartida, d.ficha);
    // r goes back with its default SinArchivo.
    if (!leido)
        return r;
    r.registro = *leido;
    // r.registro already holds the record as found, so the caller sees who holds the token.
    if (leido->Ocupada != 0) {
        r.estado = Estado::Ocupada;
        return r;
    }
    // The key is refused again now: another gate may have let it in since
    // the look-up.
    if (const QString clave = Fichas::NormalizarClave(d.campos[0]); !clave.isEmpty()) {
        const Fichas::Uso uso = Fichas::BuscarClaveEnUso(compartida, clave, d.ultimaFicha);
        if (uso.estado == Fichas::Uso::Estado::SinArchivo)
            return r;
        if (uso.estado == Fichas::Uso::Estado::EnUso) {
            r.estado = Estado::ClaveEnUso;
            r.fichaEnUso = uso.ficha;
            return r;
        }
    }
    // A scanned multi-use code admits this entry only while its slot still
    // holds it: another gate may have used it up or freed it meanwhile.
    if (codigos && codigos->numeroCFR > 0) {
        // A slot that cannot be read refuses the entry before anything is planned.
        const auto slot =
            LeerRegistro<RegistroCFR>(Almacen::En(compartida, Almacen::CFR), codigos->numeroCFR);
        if (!slot) {
            r.estado = Estado::SinCodigos;
            return r;
        }
        const QString codigo = Cp1252::mayusculas(SinBlancos(codigos->codigo));
        // Both codes are trimmed and upper-cased before comparing; an empty scanned code never
        // matches.
        if (codigo.isEmpty() || Cp1252::mayusculas(SinBlancos(slot->Codigo)) != codigo) {
            r.estado = Estado::CodigoCambiado;
            return r;
        }
    }

    // The member first, settled now: the token names the member as written.
    Diario::Operacion op(compartida, QStringLiteral("entrada"));
    RegistroACT nuevo = CompletarEntrada(*leido, d, estampaEntrada);
    // Cleared first, so the token names a member only when PlanearUsuarioUSR reports Escrito.
    nuevo.Usuario = 0;
    RegistroUSR miembro;
    for (int i = 1; i <= 5; ++i)
        miembro.campo(i) = SinBlancos(d.campos[i - 1]);
    miembro.Categoria = SinBlancos(d.categoria);
    const Usuarios::Guardado g = Usuarios::PlanearUsuarioUSR(op, compartida, d.usuario, miembro, nuevo);
    if (g.estado == Usuarios::Guardado::Estado::Escrito)
        nuevo.Usuario = g.usuario;
    // A write that cannot be planned returns with SinArchivo and the token as found.
    if (!op.Registro(Almacen::ACT, d.ficha, nuevo.codificar(), false))
        return r;

    if (codigos) {
        r.codigoCDB = Codigos::PlanearCodigoCDB(op, compartida, d.ficha, codigos->codigo, nuevo.Ficha);
        // numeroCFR above 0 means a scanned code whose slot is counted down; 0 means a code issued
        // now, whose new slot is planned.
        if (codigos->guardarCFR && codigos->numeroCFR > 0) {
            // The code is counted down with the entry it admits, or neither is written.
            if (Codigos::PlanearUsoCFR(op, compartida, codigos->numeroCFR, codigos->codigo) !=
                Codigos::Uso::Escrito) {
                r.estado = Estado::SinCodigos;
                return r;
            }
            r.codigoCFR = true;
        } else if (codigos->guardarCFR) {
            const auto slot =
                Codigos::PlanearCodigoCFR(op, compartida,
                                          Codigos::RegistroNuevo(codigos->codigo, nuevo.Campo1, codigos->modo,
                                                                 nuevo.HoraEntrada, codigos->cuenta));
            // An issued code whose slot cannot be planned leaves codigoCFR false and numeroCFR 0;
            // the entry still goes on.
            r.codigoCFR = slot.has_value();
            r.numeroCFR = slot.value_or(0);
        }
    }

    if (!op.Ejecutar()) {
        // A fresh result, so the code and member fields set while planning are not reported for
        // writes that never happened.
        ResultadoEntrada fallo;
        fallo.estado = op.Ocupada() ? Estado::CarpetaOcupada : Estado::NoEscrito;
        fallo.registro = *leido;
        fallo.archivo = op.Fallida();
        fallo.pendiente = op.Pendiente();
        return fallo;
    }
    r.estado = Estado::Hecho;
    r.registro = nuevo;
    r.anterior = *leido;
    r.usuario = nuevo.Usuario;
    r.primeraVisita = g.primeraVisita;
    // The member could not be written, so the token was saved with Usuario 0.
    r.sinUsuario = g.estado == Usuarios::Guardado::Estado::NoEscrito;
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
    // The history is counted before anything is read or planned; the visit goes at record cuenta +
    // 1.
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
    // Returns a copy of r with the failure state and the file to name.
    const auto falla = [&](Estado e, const QString& archivo) {
        r.estado = e;
        r.archivo = archivo;
        return r;
    };
    // The new number is stored in the qint32 Registro field; with cuenta at 2147483647, cuenta + 1
    // would not fit.
    if (*cuenta >= std::numeric_limits<qint32>::max())
        return falla(Estado::SinHistorial, Almacen::HST);
    // The member's new total: the points stored now plus those of this stay.
    const qint32 miembro = leido->Usuario;
    const auto abono = Usuarios::LeerAbono(compartida, miembro, d.puntosGanados, d.reiniciarPuntos);
    if (!abono)
        return falla(Estado::NoEscrito, Almacen::USR);
    const RegistroACT cerrado = CompletarSalida(*leido, d.ficha, d.estampaSalida, d.porteria);
    // For a member, the history record's Usuario carries the new point total, not the member
    // number.
    RegistroACT visita = RegistroHST(cerrado, *cuenta + 1, d.valor);
    if (miembro > 0)
        visita.Usuario = abono->total;

    Diario::Operacion op(compartida, QStringLiteral("salida"));
    // Planned in this order: history, points credit, token closed, issued code blanked; Ejecutar
    // writes all or none.
    if (!op.Registro(Almacen::HST, *cuenta + 1, visita.codificar(), false))
        return falla(Estado::SinHistorial, Almacen::HST);
    if (!Usuarios::PlanearAbono(op, compartida, miembro, *abono, visita))
        return falla(Estado::NoEscrito, Almacen::CRD);
    if (!op.Registro(Almacen::ACT, d.ficha, cerrado.codificar(), false))
        return falla(Estado::NoEscrito, Almacen::ACT);
    // The code file looked at only when it is there: a failed look is not
    // taken for a missing file (the code would stay issued).
    if (!Archivos::NoExiste(Almacen::En(compartida, Almacen::CDB)) &&
        !op.Registro(Almacen::CDB, d.ficha, RegistroCDB{}.codificar(), false))
        return falla(Estado::NoEscrito, Almacen::CDB);
    if (!op.Ejecutar()) {
        r.pendiente = op.Pendiente();
        // A history failure is SinHistorial only when no half-done operation stopped the run;
        // otherwise NoEscrito.
        return falla(op.Ocupada()                                      ? Estado::CarpetaOcupada
                     : op.Fallida() == Almacen::HST && !op.Pendiente() ? Estado::SinHistorial
                                                                       : Estado::NoEscrito,
                     op.Fallida());
    }

    r.estado = Estado::Hecho;
    r.registro = visita;
    r.anterior = *leido;
    r.numeroHST = *cuenta + 1;
    // puntos is set only when LeerAbono found a member.
    if (abono->miembro)
        r.puntos = abono->total;
    // Only after the writes succeeded; whether the photo went is not reported.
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
    // Checked before the cast to int; out of range deletes nothing.
    if (ficha < 1 || ficha > std::numeric_limits<int>::max())
        return false;
    // Removed in its folder, reached without following a link.
    const QString ruta = Fichas::RutaFotoACT(compartida, static_cast<int>(ficha));
    // No photo gives false without calling Quitar.
    return Existe(ruta) && Archivos::Quitar(ruta, compartida);
}

QString NombreCarpetaSalida(const QString& clave, const QString& porteria, const QDateTime& momento)
{
    // The moment is written without colons, as dd-MM-yyyy then hhmmss, so it can name a folder.
    return clave + QStringLiteral(" P") + porteria + u' ' +
           momento.toString(QStringLiteral("dd-MM-yyyy hhmmss"));
}

Detalle CerrarCarpetaDetalle(const QString& compartida, const QString& clave, qint64 ficha,
                             const QString& porteria, const QDateTime& momento)
{
    if (ficha < 1 || ficha > std::numeric_limits<int>::max())
        return Detalle::Rechazada;
    const auto carpeta = Fichas::CarpetaDetalle(compartida, clave, static_cast<int>(ficha));
    // The folder is found by the key as typed, but the new name uses the normalised key.
    const QString placa = Fichas::NormalizarClave(clave);
    const QString nuevo = NombreCarpetaSalida(placa, porteria, momento);
    if (!carpeta || !NombreCarpetaValido(nuevo))
        return Detalle::Rechazada;
    const QString base = compartida + QStringLiteral("/Imágenes DTL");
    const QString destino = base + u'/' + nuevo;
    // A name that would lead outside Imágenes DTL is refused before anything moves.
    if (!DentroDeCarpeta(destino, base))
        return Detalle::Rechazada;
    const QString foto = *carpeta + u'/' + TextoFicha(ficha);
    // Moved or removed in Imágenes DTL, reached without following a link
    // at any folder's name: a link there moves and removes nothing.
    if (Existe(foto + QStringLiteral("-1.jpg")))
        return Archivos::MoverCarpeta(*carpeta, destino, compartida) ? Detalle::Movida : Detalle::Intacta;
    if (Existe(foto + QStringLiteral("-0.jpg")))
        return Archivos::BorrarCarpeta(*carpeta, compartida) ? Detalle::Borrada : Detalle::Intacta;
    return Detalle::Intacta;
}

RegistroACT RegistroHST(const RegistroACT& cerrado, qint64 numero, qint64 valor)
{
    RegistroACT r = cerrado;
    r.Ocupada = -1;
    r.Registro = static_cast<qint32>(numero);
    r.Valor = valor;
    return r;
}

bool SalidaVencida(const QString& estampaSalida, const QDateTime& ahora)
{
    const auto salida = LeerEstampa(estampaSalida);
    if (!salida)
        return true;
    // Seconds are dropped from now: a stamp of 10:00:00 with now at 10:01:59 gives 60 seconds, not
    // late; at 10:02:00 it gives 120, late.
    const QDateTime minuto(ahora.date(), QTime(ahora.time().hour(), ahora.time().minute()));
    return salida->secsTo(minuto) > 60;
}

QString LineaFotoEntrada(const QString& pe, const QString& horaEntrada)
{
    // Takes the stamp's first five characters and up to ten more from position 8.
    return QStringLiteral("PE") + pe + u' ' + horaEntrada.left(5) + u' ' + horaEntrada.mid(8, 10);
}

QString LineaHistorial(const QString& prefijo, const QString& porteria, const QString& estampa)
{
    return prefijo + porteria + u' ' + estampa.left(5) + QStringLiteral(" (") + estampa.mid(8, 10) + u')';
}

QString TextoPasada(const QString& entrada, const QString& salida, const QString& tiempo,
                    const QString& valor)
{
    // Plain concatenation; PasadasIguales compares two passes ignoring letter case.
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
        // A caption is trimmed, cut to 9 and right-aligned: "PLACA" gives "    PLACA : "; the
        // value is cut to 19 characters.
        t += SinBlancos(d.etiquetas[i]).left(9).rightJustified(9, u' ') + QStringLiteral(" : ") +
             d.valores[i].left(19) + fin;
        alguna = true;
    }
    // The 31-dash rule appears only when at least one field was printed.
    if (alguna)
        t += QString(31, u'-') + fin;
    t += QStringLiteral("  ENTRADA : ") + d.entrada + fin;
    t += QStringLiteral("   SALIDA : ") + d.salida + fin;
    // ESC is added with no line end, straight before the category line.
    t += QChar(27);
    t += QStringLiteral("CATEGORIA : ") + SinBlancos(d.categoria).left(19) + fin;
    if (d.puntos)
        t += QStringLiteral("  *PUNTOS : ") + QString::number(*d.puntos) + fin;
    // The last line has no CR LF.
    t += QStringLiteral("   TIEMPO : ") + d.tiempo;
    return t;
}

} // namespace Movimientos
