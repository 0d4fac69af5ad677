/*
 * Keeps the administrator password as a salted PBKDF2-SHA256 hash, written as one line of four
 * '$'-separated fields in a file that only its owner can read and write. The Bloqueo functions
 * join that file to the extras file's lock record, whose description holds the function mask and
 * whose date field holds a mark when the hash file holds the password. A record that still holds
 * digits in the clear is turned into a hash on load, and the record is blanked only after the hash
 * file is written. Writes to both files happen under the extras file's lock.
 */
#include "bloqueo.h"

#include "archivoregistros.h"
#include "archivos.h"
#include "cerrojo.h"
#include "registroextras.h"
#include "registros.h"

#include <QFile>
#include <QFileInfo>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <algorithm>

namespace {

const QString kEsquema = QStringLiteral("pbkdf2-sha256");
constexpr int kBytesSal = 16;
constexpr int kBytesHash = 32;

// Compares without stopping at the first difference.
bool iguales(const QByteArray& a, const QByteArray& b)
{
    // Arrays of different sizes return at once; equal-sized ones are always walked to the end, so
    // the time taken does not show where they first differ.
    if (a.size() != b.size())
        return false;
    unsigned char d = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        d |= static_cast<unsigned char>(a[i] ^ b[i]);
    return d == 0;
}

bool iteracionesAdmitidas(int n)
{
    return n >= ClaveAdministrador::kIteracionesMinimas && n <= ClaveAdministrador::kIteracionesMaximas;
}

} // namespace

QByteArray ClaveAdministrador::derivar(const QString& texto, const QByteArray& sal, int iteraciones)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, texto.toUtf8(), sal, iteraciones,
                                              kBytesHash);
}

ClaveAdministrador ClaveAdministrador::crear(const QString& texto, int iteraciones)
{
    ClaveAdministrador c;
    // An empty text gives an empty key, which comprobar never matches and guardar writes as no
    // file.
    if (texto.isEmpty())
        return c;
    c.iteraciones_ = std::clamp(iteraciones, kIteracionesMinimas, kIteracionesMaximas);
    c.sal_.resize(kBytesSal);
    // The 16 salt bytes are filled as four 32-bit words.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(c.sal_.data()), kBytesSal / 4);
    c.hash_ = derivar(texto, c.sal_, c.iteraciones_);
    return c;
}

bool ClaveAdministrador::comprobar(const QString& intento) const
{
    // With no password set, every attempt fails, the empty one included.
    if (vacia())
        return false;
    return iguales(derivar(intento, sal_, iteraciones_), hash_);
}

QString ClaveAdministrador::aTexto() const
{
    if (vacia())
        return {};
    return kEsquema + u'$' + QString::number(iteraciones_) + u'$' + QString::fromLatin1(sal_.toBase64()) +
           u'$' + QString::fromLatin1(hash_.toBase64());
}

std::optional<ClaveAdministrador> ClaveAdministrador::deTexto(const QString& linea)
{
    // Trimmed first, so the line end that guardar writes does not spoil the last field.
    const QStringList partes = linea.trimmed().split(u'$');
    if (partes.size() != 4 || partes[0] != kEsquema)
        return std::nullopt;
    bool ok = false;
    ClaveAdministrador c;
    c.iteraciones_ = partes[1].toInt(&ok);
    const auto sal =
        QByteArray::fromBase64Encoding(partes[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash =
        QByteArray::fromBase64Encoding(partes[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The salt may have any non-empty length, but the hash must be exactly 32 bytes and the
    // iterations within the allowed range.
    if (!ok || !iteracionesAdmitidas(c.iteraciones_) || !sal || !hash || sal.decoded.isEmpty() ||
        hash.decoded.size() != kBytesHash)
        return std::nullopt;
    c.sal_ = sal.decoded;
    c.hash_ = hash.decoded;
    return c;
}

std::optional<ClaveAdministrador> ClaveAdministrador::leer(const QString& ruta)
{
    // At most 4096 bytes are read, as Latin-1, which is enough for the base64 line.
    const auto b = Archivos::LeerInicio(ruta, 4096);
    if (!b)
        return std::nullopt;
    return deTexto(QString::fromLatin1(*b));
}

bool ClaveAdministrador::guardar(const QString& ruta) const
{
    // Clearing the password counts as done when the file is already absent or could be removed.
    if (vacia())
        return !QFile::exists(ruta) || QFile::remove(ruta);
    if (!Archivos::Reemplazar(ruta, aTexto().toLatin1() + '\n',
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    // Only a file that reads back as this password counts as written.
    const auto leida = leer(ruta);
    return leida && leida->aTexto() == aTexto();
}

namespace Bloqueo {

QString RutaClave(const QString& carpetaPrograma)
{
    return carpetaPrograma + QStringLiteral("/Recursos/Quiveral.PWD");
}

RegistroEXT RegistroBloqueo(bool hayClave, const QString& mascara)
{
    // The date field carries the mark only when a password exists; the description carries the
    // mask.
    RegistroEXT r = RegistroExtras::MarcaFin();
    r.Fecha = CampoEXT::deTexto(hayClave ? kMarcaClave : QString());
    r.Descripcion = CampoEXT::deTexto(mascara);
    return r;
}

Estado CargarContraseña(const QString& rutaEXT, const QString& rutaClave, int iteraciones)
{
    QString digitos;          // digits in the clear found at the last look
    QString hechas;           // the digits `hecha` is the hash of
    ClaveAdministrador hecha; // made with no lock held
    // The first pass never hashes; a pass that finds clear digits not yet hashed stores them in
    // digitos and starts over, and the next pass hashes them before taking the lock. From the
    // third pass on they are hashed with the lock held, so the loop always ends.
    for (int vez = 0;; ++vez) {
        if (digitos != hechas) {
            hecha = ClaveAdministrador::crear(digitos, iteraciones);
            hechas = digitos;
        }
        Estado e;
        // A busy Recursos is read all the same: only the move waits.
        const Cerrojo cerrojo = Cerrojo::DeArchivo(rutaEXT);
        const QFileInfo fi(rutaEXT);
        // A missing or empty extras file means no password and no mask; it is created, holding
        // only the lock record, only when the lock was taken.
        if (!fi.exists() || (fi.isFile() && fi.size() == 0)) {
            if (cerrojo)
                RegistroExtras::CrearSiVacio(rutaEXT, RegistroBloqueo(false, kMascaraVacia));
            return e;
        }
        const auto b =
            ArchivoRegistros::leer(rutaEXT, RegistroEXT::kLongitud, RegistroExtras::kRegistroBloqueo);
        if (!b)
            return e;
        const auto r = RegistroEXT::decodificar(*b);
        if (!r || r->Descripcion.vacio())
            return e;

        const QString mascara = SinBlancos(r->Descripcion.comoTexto());
        // A shorter mask is padded with '0' to kPosiciones, so a missing position reads as
        // unlocked.
        e.MascaraBloqueo = mascara.size() < kPosiciones ? mascara.leftJustified(kPosiciones, u'0') : mascara;
        const QString fecha = r->Fecha.comoTexto();
        if (fecha.isEmpty())
            return e;
        if (fecha == kMarcaClave) {
            // An unreadable or malformed hash file leaves the password empty.
            e.Contraseña = ClaveAdministrador::leer(rutaClave).value_or(ClaveAdministrador{});
            return e;
        }
        // Digits kept in the clear by an older installation: hashed outside
        // the lock (it takes a while), then looked at again.
        if (fecha != hechas) {
            digitos = fecha;
            // For example, clear digits "1234": pass 0 stores them, pass 1 hashes them and reads
            // the record again; if it still says "1234" that hash is used.
            if (vez < 2)
                continue;
            hecha = ClaveAdministrador::crear(digitos, iteraciones);
            hechas = digitos;
        }
        e.Contraseña = hecha;
        // Without the lock the hash is used only in memory and the record keeps its digits.
        if (!cerrojo)
            return e;
        // Blanked out of the record only once the hash is safely stored.
        e.ClaveNoGuardada = !e.Contraseña.guardar(rutaClave) ||
                            !EscribirRegistro(rutaEXT, RegistroExtras::kRegistroBloqueo,
                                              RegistroBloqueo(true, r->Descripcion.texto), false);
        return e;
    }
}

Guardado CopiarContraseña(const QString& rutaEXT, const QString& rutaClave, const Estado& estado)
{
    // Nothing is written unless the lock is held; Ocupado tells the caller to try again.
    const Cerrojo cerrojo = Cerrojo::DeArchivo(rutaEXT);
    if (!cerrojo)
        return Guardado::Ocupado;
    // The old file is read before it is overwritten so that a failed save can put it back; if
    // guardar fails, the record is not written.
    const bool habia = !Archivos::NoExiste(rutaClave);
    const auto antes = Archivos::LeerInicio(rutaClave, 4096);
    if (estado.Contraseña.guardar(rutaClave) &&
        RegistroExtras::EscribirBloqueo(rutaEXT,
                                        RegistroBloqueo(!estado.Contraseña.vacia(), estado.MascaraBloqueo)))
        return Guardado::Hecho;
    // The record kept its old state: so does the password file.
    if (!habia)
        QFile::remove(rutaClave);
    else if (antes)
        Archivos::Reemplazar(rutaClave, *antes, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return Guardado::Fallo;
}

bool IndicadorActivo(const Estado& estado)
{
    // The lock shows only with a password and at least one function marked '1'.
    return !estado.Contraseña.vacia() && estado.MascaraBloqueo.contains(u'1');
}

int EstadoFuncion(const QString& mascara, int posicion)
{
    // Positions are counted from 1; one past the mask or a non-digit character reads as 0, so mask
    // "0102" gives 1 at position 2.
    if (posicion < 1 || posicion > mascara.size())
        return 0;
    const QChar c = mascara.at(posicion - 1);
    return c >= u'0' && c <= u'9' ? c.unicode() - '0' : 0;
}

bool Permitida(bool hayClave, int estado, bool turno, bool indicador)
{
    // Refused only when a password exists, the function's state is 1, turno is false and indicador
    // is true; every other combination is allowed.
    return !(hayClave && estado == 1 && !turno && indicador);
}

} // namespace Bloqueo
