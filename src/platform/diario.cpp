#include "diario.h"

#include "archivos.h"
#include "cerrojo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSysInfo>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <unistd.h>

namespace Diario {

namespace {

// Layout of the journal, little-endian:
//   "QVRLJRN1"                magic
//   u32                       length of the whole journal, checksum included
//   u16 + bytes               the gate that wrote it
//   u32                       number of writes, then for each:
//     u16 + bytes             file name (UTF-8) within the folder
//     i64, i64                position, the file's length before (-1: not there)
//     u32 + bytes             the bytes the write covers, as they were
//     u32 + bytes             the bytes written
//   32 bytes                  SHA-256 of everything before it
constexpr char kMagia[] = "QVRLJRN1";
constexpr qsizetype kLargoMagia = 8;
constexpr qsizetype kLargoSuma = 32;
// No operation writes more than a few records: a bigger file is not a journal of ours.
constexpr qint64 kMaximo = 1 << 20;
// Nor writes past this point of a record file.
constexpr qint64 kPosicionMaxima = qint64(1) << 46;

std::atomic<bool> sinDiario{false};

QString rutaDiario(const QString& carpeta)
{
    return carpeta + u'/' + kArchivo;
}

// This gate: the machine and the program folder (the process's current
// folder), the same after the program is started again.
const QByteArray& estaPuerta()
{
    static const QByteArray puerta =
        QSysInfo::machineHostName().toUtf8() + '\n' + QFile::encodeName(QDir::currentPath());
    return puerta;
}

template <class T> void poner(QByteArray& b, T valor)
{
    char c[sizeof(T)];
    qToLittleEndian(valor, c);
    b.append(c, sizeof(T));
}

void ponerBytes16(QByteArray& b, QByteArrayView v)
{
    poner<quint16>(b, quint16(v.size()));
    b.append(v);
}

void ponerBytes32(QByteArray& b, QByteArrayView v)
{
    poner<quint32>(b, quint32(v.size()));
    b.append(v);
}

// Reads the journal's fields in order; any read past its end spoils it.
struct Lector {
    QByteArrayView b;
    qsizetype p = 0;
    bool ok = true;

    template <class T> T tomar()
    {
        if (!ok || b.size() - p < qsizetype(sizeof(T))) {
            ok = false;
            return T{};
        }
        const T v = qFromLittleEndian<T>(b.data() + p);
        p += sizeof(T);
        return v;
    }
    QByteArray bytes(qsizetype n)
    {
        if (!ok || n < 0 || b.size() - p < n) {
            ok = false;
            return {};
        }
        const QByteArray v = b.sliced(p, n).toByteArray();
        p += n;
        return v;
    }
};

// A name the journal may write to: a plain file of the folder itself.
bool nombreValido(const QString& n)
{
    return !n.isEmpty() && n != u"." && n != u".." && n != kArchivo &&
           std::none_of(n.cbegin(), n.cend(),
                        [](QChar c) { return c == u'/' || c == u'\\' || c.unicode() < 32; });
}

// Puts back one write, touching only what it wrote. False when the file
// could not be put back.
bool deshacer(const QString& carpeta, const Escritura& e)
{
    const QString ruta = carpeta + u'/' + e.nombre;
    const qint64 fin = e.posicion + e.nuevos.size();
    if (Archivos::NoExiste(ruta))
        return true; // nothing there: a file the write would have made is not there either
    const auto tamano = Archivos::Tamano(ruta);
    if (!tamano)
        return false;
    if (fin > e.tamano) {
        // The write lengthened the file (or made it): cut back while the
        // file still ends within what the write left.
        if (*tamano > fin || *tamano < std::max<qint64>(e.tamano, 0))
            return true;
        if (e.tamano < 0)
            return QFile::remove(ruta);
        if (!e.viejos.isEmpty() && !Archivos::EscribirEn(ruta, e.posicion, e.viejos, false))
            return false;
        return Archivos::Recortar(ruta, e.tamano);
    }
    // Within the file: the record goes back while it holds what was written.
    const auto ahora = Archivos::LeerEn(ruta, e.posicion, e.nuevos.size());
    if (!ahora)
        return false;
    if (*ahora != e.nuevos)
        return true;
    return Archivos::EscribirEn(ruta, e.posicion, e.viejos, false);
}

// Puts back writes [0, hasta) in the reverse order.
bool deshacerHasta(const QString& carpeta, const QList<Escritura>& escrituras, qsizetype hasta)
{
    bool ok = true;
    for (qsizetype i = hasta - 1; i >= 0; --i)
        ok = deshacer(carpeta, escrituras[i]) && ok;
    return ok;
}

bool vaciar(const QString& ruta)
{
    return Archivos::NoExiste(ruta) || Archivos::Recortar(ruta, 0);
}

} // namespace

QByteArray Codificar(const QList<Escritura>& escrituras)
{
    QByteArray b(kMagia, kLargoMagia);
    poner<quint32>(b, 0); // the length, set below
    ponerBytes16(b, estaPuerta());
    poner<quint32>(b, quint32(escrituras.size()));
    for (const Escritura& e : escrituras) {
        ponerBytes16(b, e.nombre.toUtf8());
        poner<qint64>(b, e.posicion);
        poner<qint64>(b, e.tamano);
        ponerBytes32(b, e.viejos);
        ponerBytes32(b, e.nuevos);
    }
    qToLittleEndian<quint32>(quint32(b.size() + kLargoSuma), b.data() + kLargoMagia);
    b += QCryptographicHash::hash(b, QCryptographicHash::Sha256);
    return b;
}

std::optional<Contenido> Decodificar(QByteArrayView bytes)
{
    if (bytes.size() < kLargoMagia + 4 + kLargoSuma || bytes.size() > kMaximo ||
        bytes.first(kLargoMagia) != QByteArrayView(kMagia, kLargoMagia))
        return std::nullopt;
    Lector l{bytes.first(bytes.size() - kLargoSuma)};
    l.p = kLargoMagia;
    if (l.tomar<quint32>() != quint32(bytes.size()) ||
        QCryptographicHash::hash(l.b, QCryptographicHash::Sha256) != bytes.last(kLargoSuma))
        return std::nullopt;
    Contenido c;
    c.puerta = l.bytes(l.tomar<quint16>());
    const quint32 cuenta = l.tomar<quint32>();
    for (quint32 i = 0; l.ok && i < cuenta; ++i) {
        Escritura e;
        e.nombre = QString::fromUtf8(l.bytes(l.tomar<quint16>()));
        e.posicion = l.tomar<qint64>();
        e.tamano = l.tomar<qint64>();
        e.viejos = l.bytes(l.tomar<quint32>());
        e.nuevos = l.bytes(l.tomar<quint32>());
        if (!nombreValido(e.nombre) || e.posicion < 0 || e.posicion > kPosicionMaxima || e.tamano < -1 ||
            e.tamano > kPosicionMaxima || e.viejos.size() > e.nuevos.size())
            return std::nullopt;
        c.escrituras.append(e);
    }
    if (!l.ok || l.p != l.b.size())
        return std::nullopt;
    return c;
}

bool Recuperar(const QString& carpeta, bool excluye)
{
    const QString ruta = rutaDiario(carpeta);
    const auto tamano = Archivos::Tamano(ruta);
    if (!tamano || *tamano == 0)
        return true;
    const auto bytes = *tamano > kMaximo ? std::optional<QByteArray>() : Archivos::LeerInicio(ruta, kMaximo);
    const auto c = bytes ? Decodificar(*bytes) : std::nullopt;
    if (!c) // cut short or not one of ours: no data write followed it
        return vaciar(ruta);
    if (!excluye && c->puerta != estaPuerta())
        return true;
    if (!deshacerHasta(carpeta, c->escrituras, c->escrituras.size()))
        return false;
    return vaciar(ruta);
}

Operacion::Operacion(const QString& carpeta, const QString& nombre) : carpeta_(carpeta), nombre_(nombre) {}

bool Operacion::Registro(const QString& nombre, qint64 numero, const QByteArray& bytes, bool crear)
{
    if (numero < 1 || bytes.isEmpty() || numero > kPosicionMaxima / bytes.size() || !nombreValido(nombre) ||
        std::any_of(escrituras_.cbegin(), escrituras_.cend(),
                    [&](const Escritura& e) { return e.nombre == nombre; }))
        return false;
    Escritura e{nombre, (numero - 1) * bytes.size(), bytes, crear, -1, {}};
    const QString ruta = carpeta_ + u'/' + nombre;
    if (!Archivos::NoExiste(ruta)) {
        const auto tamano = Archivos::Tamano(ruta);
        const auto viejos = tamano ? Archivos::LeerEn(ruta, e.posicion, bytes.size()) : std::nullopt;
        if (!viejos)
            return false;
        e.tamano = *tamano;
        e.viejos = *viejos;
    } else if (!crear) {
        return false;
    }
    escrituras_.append(e);
    return true;
}

bool Operacion::Ejecutar()
{
    fallida_.clear();
    if (escrituras_.isEmpty())
        return true;
    const QString diario = rutaDiario(carpeta_);
    if (sinDiario.load()) {
        for (qsizetype i = 0; i < escrituras_.size(); ++i) {
            const Escritura& e = escrituras_[i];
            if (!Archivos::EscribirEn(carpeta_ + u'/' + e.nombre, e.posicion, e.nuevos, e.crear)) {
                fallida_ = e.nombre;
                deshacerHasta(carpeta_, escrituras_, i);
                return false;
            }
        }
        return true;
    }
    const bool excluye = Cerrojo::Excluye(carpeta_);
    // A journal still there could not be put back when the lock was taken:
    // the files are not as it found them, and nothing more goes on them.
    // Where the lock does not exclude it may be another gate's, which that
    // gate puts back itself; it is written over.
    if (!Recuperar(carpeta_, excluye) ||
        (Archivos::Tamano(diario).value_or(0) > 0 && (excluye || !vaciar(diario))) ||
        !Archivos::EscribirEn(diario, 0, Codificar(escrituras_), true)) {
        fallida_ = kArchivo;
        return false;
    }
    Caida::Paso(nombre_, kArchivo);
    for (qsizetype i = 0; i < escrituras_.size(); ++i) {
        const Escritura& e = escrituras_[i];
        // A write that lengthens the file goes where it was planned only
        // while nobody has lengthened it since.
        const bool alarga = e.posicion + e.nuevos.size() > e.tamano;
        if (!Archivos::EscribirEn(carpeta_ + u'/' + e.nombre, e.posicion, e.nuevos, e.crear,
                                  alarga ? std::optional<qint64>(e.tamano) : std::nullopt)) {
            fallida_ = e.nombre;
            if (deshacerHasta(carpeta_, escrituras_, i))
                vaciar(diario);
            return false;
        }
        Caida::Paso(nombre_, e.nombre);
    }
    if (!vaciar(diario)) {
        // A journal left whole would undo this operation at the next lock.
        fallida_ = kArchivo;
        if (deshacerHasta(carpeta_, escrituras_, escrituras_.size()))
            vaciar(diario);
        return false;
    }
    return true;
}

void SinDiario(bool sin)
{
    sinDiario.store(sin);
}

} // namespace Diario

namespace Caida {

namespace {

QString& nombrado()
{
    static QString paso;
    return paso;
}

} // namespace

void Fijar(const QString& paso)
{
    nombrado() = paso;
}

void Paso(const QString& operacion, const QString& archivo)
{
    if (!nombrado().isEmpty() && nombrado() == operacion + QStringLiteral(": ") + archivo)
        ::_exit(kCodigo);
}

} // namespace Caida
