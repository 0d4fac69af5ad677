#pragma once

#include "diario.h"
#include "registros.h"

#include <QDate>
#include <QRandomGenerator>
#include <QString>
#include <optional>

// Barcode codes and automatic tokens, apart from the window: the first free
// token of the gate's range, new codes, the issued-code file (Quiveral.CDB,
// record number = token number) and the multi-use code file (Quiveral.CFR,
// a blank code is a free slot). Codes are compared with the blanks removed
// and without letter case; a zero byte in a stored code reads as the blank
// the screen shows. Each look-up reads its file in a few large
// record-aligned blocks; "today" is passed in by the caller.
namespace Codigos {

inline constexpr int kLargo = 12;

// A new code of 12 characters: each a digit or a capital letter with equal
// chance, then one of that kind uniformly. Codes are bearer credentials:
// they come from the system's secure generator unless a test passes another.
QString GenerarCodigo(QRandomGenerator& azar = *QRandomGenerator::system());

// A character the scanner takes: "0" to "9", "A" to "Z", "a" to "z".
bool CaracterDeCodigo(QChar c);

// The number of entries or days typed for a code: the leading number of the
// text with "," read as ".", to the nearest whole number, halves to even.
qint64 Cuenta(const QString& texto);

// ---- Automatic tokens ----------------------------------------------------------------

struct FichaLibre {
    enum class Estado {
        SinArchivo, // the shared token file is missing or unreadable
        SinRango,   // the range holds no token (first above last)
        Lleno,      // every token of the range is inside
        Libre,
    };
    Estado estado = Estado::SinArchivo;
    int ficha = 0; // the first free token (Libre)
};

// The first free token from `primera` to `ultima` of the shared token file.
// Records past the end of a short file are free.
FichaLibre PrimeraFichaLibre(const QString& compartida, qint32 primera, qint32 ultima);

// ---- Issued codes ----------------------------------------------------------------------

// The issued-code record of a token: the code and the 4-digit token number.
RegistroCDB RegistroEmitido(const QString& codigo, const QString& textoFicha);

// Plans the issued-code record at the token's record into an entry's
// operation (under the shared folder's lock); only when the issued-code
// file exists and can be read. False when nothing is planned.
bool PlanearCodigoCDB(Diario::Operacion& op, const QString& compartida, qint64 ficha, const QString& codigo,
                      const QString& textoFicha);

// The token whose issued code this is (its trimmed Ficha), looking through
// records 1 to `ultimaFicha`. A match whose token is not inside any more is
// a stale code and counts as no match.
std::optional<QString> BuscarCodigoCDB(const QString& compartida, const QString& codigo, qint32 ultimaFicha);

// ---- Multi-use codes ---------------------------------------------------------------------

// The days a days code has left counting today: (Restantes + 1) - e, where e
// is the number of days between the date in characters 9 to 18 of Fecha
// ("dd/MM/yyyy") and today. Nothing when it has expired (e > Restantes) or
// the date cannot be read.
std::optional<qint64> DiasRestantes(const RegistroCFR& r, const QDate& hoy);

struct Hallazgo {
    enum class Estado {
        NoHallado, // no slot holds the code, or the file is missing or unreadable
        Valido,    // accepted: `numero`, `registro` and `mostrar` are set
        Vencido,   // a days code past its days: its slot has been freed
    };
    Estado estado = Estado::NoHallado;
    qint64 numero = 0;    // the slot
    RegistroCFR registro; // as read
    qint64 mostrar = 0;   // entries left (entries code) or days left counting today (days code)
};

// Looks the code up among the slots. A days code that has expired is freed
// (its Codigo blanked) and not accepted.
Hallazgo BuscarCodigoCFR(const QString& compartida, const QString& codigo, const QDate& hoy);

enum class Uso {
    Escrito,
    Cambiado,  // the slot no longer holds the code (used up or reused elsewhere): left as found
    Igual,     // a days code: nothing to count
    NoEscrito, // the file could not be read or written
};

// A scanned code used for an entry, planned into the entry's operation
// (under the lock; Escrito: planned): the slot is read again and counted
// down as found (an entries code with more than one left loses one, else its
// Codigo is blanked). A slot that no longer holds the code is not written.
Uso PlanearUsoCFR(Diario::Operacion& op, const QString& compartida, qint64 numero, const QString& codigo);

// The record of a new multi-use code: `modo` 0 counts entries, 1 days;
// Fecha is the entry stamp for a days code; Restantes = cuenta - 1.
RegistroCFR RegistroNuevo(const QString& codigo, const QString& campo1, int modo, const QString& horaEntrada,
                          qint64 cuenta);

// A new multi-use code planned into an entry's operation (under the lock):
// in the first free slot, or appended; the file is made when missing. Gives
// the slot, or nothing (nothing planned).
std::optional<qint64> PlanearCodigoCFR(Diario::Operacion& op, const QString& compartida,
                                       const RegistroCFR& r);

} // namespace Codigos
