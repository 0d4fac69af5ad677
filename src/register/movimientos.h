#pragma once

#include "registros.h"

#include <QDateTime>
#include <QString>
#include <limits>
#include <optional>

// The record work of an entry and of an exit, apart from the window: each
// call takes what the window shows as plain values, reads the shared files
// again where another gate may have changed them, and says what happened.
namespace Movimientos {

enum class Estado {
    Hecho,
    SinArchivo,     // a shared file is missing or cannot be read: test the connection now
    Ocupada,        // entry: another gate has taken the token meanwhile
    Libre,          // exit: the visit shown is not inside any more (exited at another gate)
    NoEscrito,      // a record could not be written; nothing was recorded
    SinCodigos,     // entry: the multi-use code file could not be read or counted down; nothing was recorded
    Invalida,       // no usable token number
    CodigoCambiado, // entry: the scanned multi-use code was used up or changed meanwhile
    SinHistorial,   // exit: the history could not be written; the token was put back
    CarpetaOcupada, // another gate held the shared folder's lock all the while: nothing written
    ClaveEnUso,     // entry: a token inside carries the key (`fichaEnUso`): nothing written
};

struct Resultado {
    Estado estado = Estado::SinArchivo;
    RegistroACT registro; // the record as written (Hecho) or as found
    RegistroACT anterior; // Hecho: the record as it was before the write
    QString archivo;      // NoEscrito, SinHistorial: the file that could not be read or written
    // NoEscrito: nothing ran, because an operation that another gate left
    // half done in the folder could not be put back (or its journal read);
    // `archivo` names the file that stops it.
    bool pendiente = false;
};

// What the entry dialogue holds for a new entry.
struct DatosEntrada {
    qint64 ficha = 0;
    QString campos[5];
    QString categoria;
    QString porteria;
    qint32 usuario = 0; // the member number of the look-up: where the member is looked for first
    qint32 ultimaFicha = std::numeric_limits<qint32>::max(); // the tokens the key's refusal looks at

    bool operator==(const DatosEntrada&) const = default;
};

// The token record of an entry: the record as read, completed with the
// dialogue's values and the entry stamp. Valor and MarcaTurno stay as read;
// Usuario is d.usuario until the entry settles the member.
RegistroACT CompletarEntrada(const RegistroACT& leido, const DatosEntrada& d, const QString& estampaEntrada);

// The token record closed at an exit; the visit's data stay in it.
RegistroACT CompletarSalida(const RegistroACT& leido, qint64 ficha, const QString& estampaSalida,
                            const QString& porteria);

// The codes an entry in barcode mode stores beside its token.
struct CodigosEntrada {
    QString codigo;          // the code shown
    qint64 numeroCFR = 0;    // the slot of a scanned multi-use code; 0: a code issued with this entry
    bool guardarCFR = false; // the multi-use record is counted down (scanned) or made (issued)
    int modo = 0;            // an issued code: 0 counts entries, 1 days
    qint64 cuenta = 0;       // an issued code: the entries or days typed
};

struct ResultadoEntrada : Resultado {
    qint32 usuario = 0;         // the member the token names (0: none)
    bool primeraVisita = false; // the member's first-visit record was written with this entry
    bool sinUsuario = false;    // the key's member could not be written: the token names none
    bool codigoCDB = false;     // the issued-code record holds the code
    bool codigoCFR = false;     // the multi-use record was counted down or made
    qint64 numeroCFR = 0;       // the slot written for an issued code
    QString fichaEnUso;         // ClaveEnUso: the 4-digit token that carries the key
};

// Registers an entry as one operation under the shared folder's lock: the
// token record is read again and written only while it is free, and only
// while no token inside (up to d.ultimaFicha) carries the key (else
// ClaveEnUso, as the look-up refuses it). The member of the key
// (d.campos[0]) is settled now (Usuarios::PlanearUsuarioUSR): the token names
// the member as written, or none when the member file cannot be read
// (`sinUsuario`). In barcode mode (`codigos` given) a scanned multi-use code
// must still be in its slot (else CodigoCambiado and nothing is written),
// the issued-code record gets the code, and the multi-use record is counted
// down or made. A code file that cannot be read for a scanned code writes
// nothing (SinCodigos); an issued code whose file is missing or cannot be
// read leaves the entry without it (`codigoCDB` / `codigoCFR` false). The
// writes (member, first visit, token, codes) are one journalled operation
// (Diario): all of them, or none when one fails (NoEscrito, naming the
// file) or the process ends half way.
ResultadoEntrada RegistrarEntrada(const QString& compartida, const DatosEntrada& d,
                                  const QString& estampaEntrada, const CodigosEntrada* codigos = nullptr);

// What the exit dialogue holds for the exit of the token shown.
struct DatosSalida {
    qint64 ficha = 0;
    RegistroACT cargada; // the token record as loaded for the exit
    QString estampaSalida;
    QString porteria;
    qint64 valor = 0;             // the charge, in ten-thousandths
    qint32 puntosGanados = 0;     // points this stay earns its member
    bool reiniciarPuntos = false; // the member's points were reset for this exit: the total is 0
    bool borrarFotoACT = true;    // the entry photo goes (camera on)
};

struct ResultadoSalida : Resultado {
    qint64 numeroHST = 0;         // Hecho: the history record written
    std::optional<qint32> puntos; // a member's point total after the credit
};

// Registers an exit as one operation under the shared folder's lock. The
// history must be reachable; the token is read again and closed only while
// it still holds the record as loaded (`cargada`, compared whole), else
// Libre and nothing is written. The visit is appended to the history,
// carrying the charge and, for a member, the new point total (the stored
// points read now plus the points earned, by Usuarios::LeerAbono); the
// member is credited with its points-log record; the token is closed and
// its issued code blanked. These writes are one journalled operation
// (Diario): all of them or none. A history that cannot be written gives
// SinHistorial, any other file NoEscrito (naming it); a member file that
// cannot be read writes nothing either. Last the entry photo is deleted.
// `registro` is the history record of the visit.
ResultadoSalida RegistrarSalida(const QString& compartida, const DatosSalida& d);

// The photo of history record `numero`: Imágenes HST/<6-digit number>.jpg.
QString RutaFotoHST(const QString& compartida, qint64 numero);

// Deletes the entry photo of a token; false when there was none or it stayed.
bool BorrarFotoACT(const QString& compartida, qint64 ficha);

// The detail-photo folder of a visit at its exit: moved to the name made of
// the key field, " P", the gate and the exit moment when it holds photo 1;
// deleted when it holds only photo 0; otherwise left alone. A key that
// cannot name a folder, or a path leaving the detail folder, touches nothing.
enum class Detalle { Movida, Borrada, Intacta, Rechazada };
QString NombreCarpetaSalida(const QString& clave, const QString& porteria, const QDateTime& momento);
Detalle CerrarCarpetaDetalle(const QString& compartida, const QString& clave, qint64 ficha,
                             const QString& porteria, const QDateTime& momento);

// The history record of an exit: a copy of the closed token record marked
// in use, carrying the charge, whose Registro is the number it is written at.
RegistroACT RegistroHST(const RegistroACT& cerrado, qint64 numero, qint64 valor);

// The 60-second rule: true when the current moment, taken to the minute, is
// more than 60 seconds after the shown exit stamp (or the stamp is unreadable).
bool SalidaVencida(const QString& estampaSalida, const QDateTime& ahora);

// The lines stamped on the photos: the entry line of face-memory mode
// ("PE01 08:15 13/12/2026"), and the entry and exit lines of a history
// photo ("PE01 08:15 (13/12/2026)", "PS02 17:45 (13/12/2026)").
QString LineaFotoEntrada(const QString& pe, const QString& horaEntrada);
QString LineaHistorial(const QString& prefijo, const QString& porteria, const QString& estampa);

// One pass of the settling loop and the comparison of two passes.
QString TextoPasada(const QString& entrada, const QString& salida, const QString& tiempo,
                    const QString& valor);
bool PasadasIguales(const QString& a, const QString& b);

// The receipt text of an exit invoice, CR LF line ends, the part before
// character 27 and the part after it printed in two places.
struct DatosRecibo {
    QString etiquetas[5];    // captions of data fields 1..5
    bool imprimir[5] = {};   // print flags of data fields 1..5
    QString valores[5];      // values shown of data fields 1..5
    QString entrada, salida; // stamps
    QString categoria;
    std::optional<qint64> puntos; // only when the format prints points
    QString tiempo;
};
QString TextoRecibo(const DatosRecibo& d);

} // namespace Movimientos
