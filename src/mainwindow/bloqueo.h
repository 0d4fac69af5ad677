#pragma once

#include "registroext.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The administrator password as the gate keeps it: never the digits, only
// a PBKDF2-HMAC-SHA256 hash with its own random salt. It lives in the
// gate-local file Recursos/Quiveral.PWD (owner-only), one line:
// "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>".
class ClaveAdministrador {
public:
    static constexpr int kIteraciones = 600000;
    // The counts a password may be hashed with. Fewer rounds protect
    // nothing; more would keep the check of a typed password busy for
    // minutes (an altered file could hang F9). A file holding a count
    // outside them is unreadable, as a damaged one; a password is never
    // hashed outside them. Tests hash their passwords at the floor (lower
    // counts are raised to it), which keeps them quick.
    static constexpr int kIteracionesMinimas = 1000;
    static constexpr int kIteracionesMaximas = 10000000;

    // No password.
    ClaveAdministrador() = default;
    // Hashes `texto` with the count brought inside the bounds; an empty text
    // gives no password.
    static ClaveAdministrador crear(const QString& texto, int iteraciones = kIteraciones);

    bool vacia() const { return hash_.isEmpty(); }
    // True when `intento` is the password; always false with no password.
    bool comprobar(const QString& intento) const;

    QString aTexto() const;
    static std::optional<ClaveAdministrador> deTexto(const QString& linea);

    // Reads or writes the password file. Writing no password deletes it.
    static std::optional<ClaveAdministrador> leer(const QString& ruta);
    bool guardar(const QString& ruta) const;

private:
    static QByteArray derivar(const QString& texto, const QByteArray& sal, int iteraciones);
    int iteraciones_ = 0;
    QByteArray sal_;
    QByteArray hash_;
};

// The function lock: the password and the lock mask, kept in record 5001 of
// the extras log (Fecha the password mark, Descripcion the mask).
namespace Bloqueo {

inline constexpr int kPosiciones = 18;
inline const QString kMascaraVacia = QString(kPosiciones, u'0');
// Stands in record 5001 where older installations kept the digits.
inline const QString kMarcaClave = QStringLiteral("*****");

QString RutaClave(const QString& carpetaPrograma);

struct Estado {
    ClaveAdministrador Contraseña;
    QString MascaraBloqueo = kMascaraVacia;
    // Loading: a password kept in the clear could not be moved into its
    // file (it then stays where it was, and is still the password).
    bool ClaveNoGuardada = false;
};

// Record 5001 for this password state and mask.
RegistroEXT RegistroBloqueo(bool hayClave, const QString& mascara);

// Loads the password and the mask. A missing or empty extras log is created
// (5000 end markers and a record 5001 with no password). A password kept in
// the clear by an older installation is hashed (with no lock held) into the
// password file and its digits replaced by the mark, only once that file
// reads back whole, both under the lock of Recursos and only while record
// 5001 still holds those digits: another copy that moved them first is
// followed. With Recursos busy the digits stay where they are until the
// next start, and are still the password. An unreadable log, a mark whose
// password file is missing or damaged, or a record that is no RegistroEXT
// leave no password and nothing locked. A mask shorter than 18 is filled
// with "0".
Estado CargarContraseña(const QString& rutaEXT, const QString& rutaClave,
                        int iteraciones = ClaveAdministrador::kIteraciones);

// Stores the password (in its file) and the mask (in record 5001), both
// under the lock of Recursos, so that two copies never leave one's password
// with the other's mask. The password file is written first and put back
// (as read under the lock) when the record cannot be written, so a failure
// leaves the stored state as it was.
enum class Guardado { Hecho, Fallo, Ocupado };
Guardado CopiarContraseña(const QString& rutaEXT, const QString& rutaClave, const Estado& estado);

// The lock indicator's state after loading: a password and a locked function.
bool IndicadorActivo(const Estado& estado);

// The function's character of the mask read as a number (0 when it is no digit).
int EstadoFuncion(const QString& mascara, int posicion);

// True when the function may run.
bool Permitida(bool hayClave, int estado, bool turno, bool indicador);

} // namespace Bloqueo
