#include "diario.h"

#include "archivos.h"
#include "cerrojo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Diario {

namespace {

// Layout of a journal file, little-endian:
//   at 0, 64 bytes, written when the file is made and never changed:
//     "QVRLDUE1"              magic
//     16 bytes                the machine's boot identity
//     u64, u32, u64           process-id namespace, process id, start time
//     12 bytes                zero
//     8 bytes                 the first 8 bytes of the SHA-256 of the 56 before
//   at 64, the journal (an empty one: its first 12 bytes zero):
//     "QVRLJRN2"              magic
//     u32                     length of the journal, checksum included
//                             (bytes after it, left by a longer one before, are not part of it)
//     u64                     a count of this thread's operations (no two journals alike)
//     u32                     number of writes, then for each:
//       u16 + bytes           file name (UTF-8) within the folder
//       i64, i64              position, the file's length before (-1: not there)
//       u32 + bytes           the bytes the write covers, as they were
//       u32 + bytes           the bytes written
//     32 bytes                SHA-256 of the journal before it
constexpr char kMagiaDueno[] = "QVRLDUE1";
constexpr char kMagia[] = "QVRLJRN2";
constexpr qsizetype kLargoMagia = 8;
constexpr qsizetype kLargoDueno = 64;
constexpr qsizetype kLargoSuma = 32;
constexpr qsizetype kCabecera = kLargoMagia + 4;
// No operation writes more than a few records: a bigger journal is not one of ours.
constexpr qint64 kMaximo = 1 << 20;
// Records are numbered by a signed 32-bit count; a text log stays below 1 TiB.
constexpr qint64 kRegistros = (qint64(1) << 31) - 1;
constexpr qint64 kFinLog = qint64(1) << 40;

std::atomic<bool> sinDiario{false};
std::atomic<bool> sinSincronizar{false};
std::atomic<bool> otraMaquina{false};
std::atomic<qint64> abandonoMs{kAbandono.count()};

bool sincronizar()
{
    return !sinSincronizar.load();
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

QByteArray leerArchivoTexto(const char* ruta, qsizetype maximo)
{
    QFile f(QString::fromLatin1(ruta));
    return f.open(QIODevice::ReadOnly) ? f.read(maximo) : QByteArray();
}

// The start time of a process, in clock ticks since the machine started
// (field 22 of /proc/PID/stat); 0 when it is not running.
quint64 inicioDe(qint64 pid)
{
    const QByteArray stat =
        leerArchivoTexto(QByteArray("/proc/" + QByteArray::number(pid) + "/stat").constData(), 4096);
    // The command name, in parentheses, may hold blanks: count from its end.
    const qsizetype cierre = stat.lastIndexOf(')');
    if (cierre < 0)
        return 0;
    const QList<QByteArray> campos = stat.mid(cierre + 2).split(' ');
    return campos.size() > 19 ? campos[19].toULongLong() : 0;
}

const Dueno& esteProceso()
{
    static const Dueno d = [] {
        Dueno d;
        const QByteArray uuid = leerArchivoTexto("/proc/sys/kernel/random/boot_id", 64).trimmed();
        d.maquina = QByteArray::fromHex(uuid).leftJustified(16, '\0', true);
        if (uuid.size() < 32 || otraMaquina.load()) {
            // Unknown (or taken for another machine): a machine of its own,
            // so no other process is ever taken for one of this machine.
            d.maquina.resize(16);
            QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(d.maquina.data()), 4);
        }
        struct stat st;
        d.espacio = ::stat("/proc/self/ns/pid", &st) == 0 ? quint64(st.st_ino) : 0;
        d.pid = quint32(::getpid());
        d.inicio = inicioDe(::getpid());
        return d;
    }();
    return d;
}

QByteArray codificarDueno(const Dueno& d)
{
    QByteArray b(kMagiaDueno, kLargoMagia);
    b += d.maquina.leftJustified(16, '\0', true);
    poner<quint64>(b, d.espacio);
    poner<quint32>(b, d.pid);
    poner<quint64>(b, d.inicio);
    b += QByteArray(12, '\0');
    b += QCryptographicHash::hash(b, QCryptographicHash::Sha256).left(8);
    return b;
}

std::optional<Dueno> decodificarDueno(QByteArrayView b)
{
    if (b.size() < kLargoDueno || b.first(kLargoMagia) != QByteArrayView(kMagiaDueno, kLargoMagia) ||
        QCryptographicHash::hash(b.first(56), QCryptographicHash::Sha256).left(8) != b.sliced(56, 8))
        return std::nullopt;
    Lector l{b.first(56)};
    l.p = kLargoMagia;
    Dueno d;
    d.maquina = l.bytes(16);
    d.espacio = l.tomar<quint64>();
    d.pid = l.tomar<quint32>();
    d.inicio = l.tomar<quint64>();
    return d;
}

// On this machine, in this process-id namespace: whether the writer still runs.
bool mismaMaquina(const Dueno& d)
{
    const Dueno& yo = esteProceso();
    return d.maquina == yo.maquina && d.espacio == yo.espacio && d.espacio != 0;
}

bool vivo(const Dueno& d)
{
    if (d.pid == 0 || (::kill(pid_t(d.pid), 0) != 0 && errno == ESRCH))
        return false;
    const quint64 inicio = inicioDe(d.pid);
    return inicio == 0 ? ::kill(pid_t(d.pid), 0) == 0 : inicio == d.inicio;
}

// A write a journal may name: a file of `kPermitidos`, a whole record at a
// record's place, or anything at the end of a text log below kFinLog.
bool escrituraValida(const QString& nombre, qint64 posicion, qint64 largo)
{
    const qint64 longitud = Longitud(nombre);
    if (longitud < 0 || posicion < 0 || largo <= 0)
        return false;
    if (longitud == 0)
        return largo <= kMaximo && posicion <= kFinLog - largo;
    return largo == longitud && posicion % longitud == 0 && posicion / longitud < kRegistros;
}

QString rutaEn(const QString& carpeta, const QString& nombre)
{
    return carpeta + u'/' + nombre;
}

// The journal of this thread in each folder it writes, kept open between
// operations (as the lock file is), so that an operation costs it a write,
// a clear and their syncs; closed (and removed when empty) with the thread.
struct Propio {
    int fd = -1;
    QString ruta;
};
struct Propios {
    QString nombre; // this thread's journal file name
    quint64 serie = 0;
    QHash<QString, Propio> abiertos;
    ~Propios()
    {
        for (auto it = abiertos.cbegin(); it != abiertos.cend(); ++it)
            cerrarPropio(*it);
    }
    static void cerrarPropio(const Propio& p)
    {
        QByteArray cabecera(kCabecera, '\0');
        if (::pread(p.fd, cabecera.data(), kCabecera, kLargoDueno) == kCabecera &&
            std::all_of(cabecera.cbegin(), cabecera.cend(), [](char c) { return c == 0; })) {
            // Removed only while it is still the file at its name.
            struct stat abierto, actual;
            if (::fstat(p.fd, &abierto) == 0 &&
                ::lstat(QFile::encodeName(p.ruta).constData(), &actual) == 0 &&
                abierto.st_dev == actual.st_dev && abierto.st_ino == actual.st_ino)
                ::unlink(QFile::encodeName(p.ruta).constData());
        }
        ::close(p.fd);
    }
};
thread_local Propios propios;

const QString& nombrePropio()
{
    if (propios.nombre.isEmpty())
        propios.nombre = QStringLiteral("Quiveral.%1.JRN")
                             .arg(QString::number(QRandomGenerator::system()->generate64(), 16)
                                      .rightJustified(16, u'0')
                                      .toUpper());
    return propios.nombre;
}

void cerrar(const QString& carpeta)
{
    if (const auto it = propios.abiertos.find(carpeta); it != propios.abiertos.end()) {
        Propios::cerrarPropio(*it);
        propios.abiertos.erase(it);
    }
}

// This thread's journal in `carpeta`, open and still the file at its name;
// made (with its owner written and synced) when missing. -1 when it cannot be.
int abrirPropio(const QString& carpeta)
{
    const QString ruta = rutaEn(carpeta, nombrePropio());
    const QByteArray r = QFile::encodeName(ruta);
    if (const auto it = propios.abiertos.constFind(carpeta); it != propios.abiertos.cend()) {
        struct stat abierto, actual;
        if (::fstat(it->fd, &abierto) == 0 && ::lstat(r.constData(), &actual) == 0 &&
            abierto.st_dev == actual.st_dev && abierto.st_ino == actual.st_ino)
            return it->fd;
        ::close(it->fd);
        propios.abiertos.erase(it);
    }
    const bool existia = !Archivos::NoExiste(ruta);
    const int fd = Archivos::AbrirDescriptor(ruta, true, true);
    if (fd < 0)
        return -1;
    // The journal read back at the end of an operation must show another
    // gate's put-back, made by another path to the folder.
    Archivos::PasarLaCacheEnFuse(fd);
    if (!existia &&
        (!Archivos::EscribirEnDescriptor(
             fd, ruta, 0, codificarDueno(esteProceso()) + QByteArray(kCabecera, '\0'), sincronizar()) ||
         (sincronizar() && !Archivos::SincronizarCarpeta(carpeta)))) {
        ::close(fd);
        ::unlink(r.constData());
        return -1;
    }
    propios.abiertos.insert(carpeta, Propio{fd, ruta});
    return fd;
}

// Up to `n` bytes at `desde` of an open file.
std::optional<QByteArray> leer(int fd, qint64 desde, qint64 n)
{
    QByteArray b(n, Qt::Uninitialized);
    qint64 hecho = 0;
    while (hecho < n) {
        const ssize_t r = ::pread(fd, b.data() + hecho, size_t(n - hecho), off_t(desde + hecho));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return std::nullopt;
        if (r == 0)
            break;
        hecho += r;
    }
    b.truncate(hecho);
    return b;
}

bool vaciar(int fd, const QString& ruta)
{
    return Archivos::EscribirEnDescriptor(fd, ruta, kLargoDueno, QByteArray(kCabecera, '\0'), sincronizar());
}

bool cabeceraVacia(QByteArrayView b)
{
    return b.size() < kLargoDueno + kCabecera ||
           std::all_of(b.begin() + kLargoDueno, b.begin() + kLargoDueno + kCabecera,
                       [](char c) { return c == 0; });
}

// Puts back one write, touching only what it wrote. False when the file
// could not be put back.
bool deshacer(const QString& carpeta, const Escritura& e)
{
    const QString ruta = rutaEn(carpeta, e.nombre);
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
        // Nor while another gate's write stands there instead (its own
        // append at the same place, once this one was put back by another).
        const qint64 desde = std::max<qint64>(e.tamano, e.posicion);
        if (*tamano > desde) {
            const auto ahora = Archivos::LeerEn(ruta, desde, *tamano - desde);
            if (!ahora)
                return false;
            if (*ahora != e.nuevos.sliced(desde - e.posicion, *tamano - desde))
                return true;
        }
        if (e.tamano < 0)
            return QFile::remove(ruta) && (!sincronizar() || Archivos::SincronizarCarpeta(carpeta));
        if (!e.viejos.isEmpty() &&
            !Archivos::EscribirEn(ruta, e.posicion, e.viejos, false, {}, sincronizar()))
            return false;
        return Archivos::Recortar(ruta, e.tamano, sincronizar());
    }
    // Within the file: the record goes back while it holds what was written.
    const auto ahora = Archivos::LeerEn(ruta, e.posicion, e.nuevos.size());
    if (!ahora)
        return false;
    if (*ahora != e.nuevos)
        return true;
    return Archivos::EscribirEn(ruta, e.posicion, e.viejos, false, {}, sincronizar());
}

// Puts back writes [0, hasta) in the reverse order.
bool deshacerHasta(const QString& carpeta, const QList<Escritura>& escrituras, qsizetype hasta)
{
    bool ok = true;
    for (qsizetype i = hasta - 1; i >= 0; --i)
        ok = deshacer(carpeta, escrituras[i]) && ok;
    return ok;
}

// What this process found of other machines' whole journals: the bytes'
// checksum and when they were first found so.
struct Visto {
    QByteArray suma;
    std::chrono::steady_clock::time_point desde;
};
QMutex mutexVistos;
QHash<QString, Visto> vistos;

// True once another machine's journal (at `ruta`, holding `bytes`) has been
// found unchanged for the whole wait; each change starts the wait again.
bool abandonado(const QString& ruta, QByteArrayView bytes)
{
    const QByteArray suma = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    const auto ahora = std::chrono::steady_clock::now();
    QMutexLocker l(&mutexVistos);
    auto it = vistos.find(ruta);
    if (it == vistos.end() || it->suma != suma) {
        vistos.insert(ruta, Visto{suma, ahora});
        return false;
    }
    return ahora - it->desde >= std::chrono::milliseconds(abandonoMs.load());
}

void olvidarVisto(const QString& ruta)
{
    QMutexLocker l(&mutexVistos);
    vistos.remove(ruta);
}

// The journal files of a folder (names only), this thread's own among them.
QStringList diarios(const QString& carpeta)
{
    QStringList nombres;
    DIR* d = ::opendir(QFile::encodeName(carpeta).constData());
    if (!d)
        return nombres;
    while (const dirent* e = ::readdir(d)) {
        const QString n = QFile::decodeName(e->d_name);
        if (EsNombreDeDiario(n))
            nombres.append(n);
    }
    ::closedir(d);
    return nombres;
}

enum class Hallado { Vacio, Ocupado, Fallido };

// Deals with one journal file of the folder: `propio` this thread's.
// The head of a journal file as another gate's operation leaves it: its
// owner, its journal's head and the count of its operations, which its
// emptying leaves in place.
constexpr qsizetype kLargoVisto = kLargoDueno + kCabecera + 8;

// `visto` gets the head of another gate's journal that is left as it is.
Hallado tratar(const QString& carpeta, const QString& nombre, bool propio, bool excluye,
               QByteArray* visto = nullptr)
{
    const QString ruta = rutaEn(carpeta, nombre);
    int fd = -1;
    bool cerrarAlFin = false;
    if (propio) {
        fd = abrirPropio(carpeta);
    } else {
        fd = Archivos::AbrirDescriptor(ruta, true, false);
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
            fd = Archivos::AbrirDescriptor(ruta, false, false); // read it; emptying it will fail
        if (fd < 0 && errno == ENOENT)
            return Hallado::Vacio; // gone meanwhile
        cerrarAlFin = fd >= 0;
    }
    struct Cierre {
        int fd;
        bool cerrar;
        ~Cierre()
        {
            if (cerrar)
                ::close(fd);
        }
    } cierre{fd, cerrarAlFin};
    if (fd < 0)
        // Something at a journal's name that is no file of ours (a link, a
        // folder): nothing to put back from it, and nothing written through it.
        return Hallado::Vacio;
    const auto cabeza = leer(fd, 0, kLargoVisto);
    if (!cabeza)
        return Hallado::Fallido;
    if (visto)
        *visto = *cabeza;
    const auto dueno = decodificarDueno(*cabeza);
    if (cabeceraVacia(*cabeza)) {
        // An emptied journal of a gate that is gone is removed, where the
        // lock keeps every gate out (no gate is about to write into it).
        if (!propio && excluye && dueno && mismaMaquina(*dueno) && !vivo(*dueno))
            ::unlink(QFile::encodeName(ruta).constData());
        if (!propio)
            olvidarVisto(ruta);
        return Hallado::Vacio;
    }
    const auto bytes = leer(fd, 0, kLargoDueno + kMaximo);
    const auto c = bytes ? Decodificar(*bytes) : std::nullopt;
    if (!c) {
        // Cut short or not one of ours: no data write followed it. Only
        // this thread's own is emptied, and one of a gate of this machine
        // that is gone removed; another may be being written right now.
        // Another machine's is emptied once it has stayed as it is for the
        // whole wait: nobody is writing it any more.
        if (propio)
            return vaciar(fd, ruta) ? Hallado::Vacio : Hallado::Fallido;
        if (dueno && mismaMaquina(*dueno)) {
            if (!vivo(*dueno))
                ::unlink(QFile::encodeName(ruta).constData());
        } else if (bytes && abandonado(ruta, *bytes) && vaciar(fd, ruta)) {
            olvidarVisto(ruta);
        }
        return Hallado::Vacio;
    }
    if (!propio) {
        if (c->dueno && mismaMaquina(*c->dueno)) {
            if (vivo(*c->dueno))
                return Hallado::Ocupado; // between two writes, or stopped there
        } else if (!abandonado(ruta, *bytes)) {
            return Hallado::Ocupado;
        }
    }
    if (!deshacerHasta(carpeta, c->escrituras, c->escrituras.size()) || !vaciar(fd, ruta))
        return Hallado::Fallido;
    if (!propio) {
        olvidarVisto(ruta);
        ::unlink(QFile::encodeName(ruta).constData());
    }
    return Hallado::Vacio;
}

// The folders where this thread last found a whole journal that could not
// be put back, and its name: no operation goes on them until it is.
thread_local QHash<QString, QString> fallidos;

QString claveDe(const QString& carpeta)
{
    return QDir::cleanPath(QDir(carpeta).absolutePath());
}

// What the lock found of other gates' journals in each folder, as it was
// taken: an operation checks, once its own journal is written, that none of
// them moved since (see Ejecutar).
thread_local QHash<QString, QHash<QString, QByteArray>> alTomar;

Estado recuperar(const QString& carpeta, bool excluye)
{
    const QString propio = nombrePropio();
    Estado estado = Estado::Limpio;
    QString fallido;
    QHash<QString, QByteArray> vistos;
    for (const QString& n : diarios(carpeta)) {
        QByteArray visto;
        switch (tratar(carpeta, n, n == propio, excluye, &visto)) {
        case Hallado::Vacio:
            if (n != propio && !Archivos::NoExiste(rutaEn(carpeta, n)))
                vistos.insert(n, visto);
            break;
        case Hallado::Ocupado:
            if (estado == Estado::Limpio)
                estado = Estado::Ocupado;
            break;
        case Hallado::Fallido:
            estado = Estado::Fallido;
            fallido = n;
            break;
        }
    }
    if (fallido.isEmpty())
        fallidos.remove(claveDe(carpeta));
    else
        fallidos.insert(claveDe(carpeta), fallido);
    alTomar.insert(claveDe(carpeta), vistos);
    return estado;
}

// True while no other gate's journal of the folder moved since the lock was
// taken: none is whole now, and none counts another operation. Another gate
// that held "the lock" at the same time (it reaches the folder by a path
// whose locks do not meet this one's) has then neither begun an operation
// since nor ended one. Without a lock taken, nothing to compare with.
bool otrosQuietos(const QString& carpeta)
{
    const auto it = alTomar.constFind(claveDe(carpeta));
    if (it == alTomar.cend())
        return true;
    const QString propio = nombrePropio();
    for (const QString& n : diarios(carpeta)) {
        if (n == propio)
            continue;
        const auto b = Archivos::LeerInicio(rutaEn(carpeta, n), kLargoVisto);
        if (!b)
            continue; // gone, or no file of ours
        const auto v = it->constFind(n);
        if (v != it->cend() ? *v != *b
                            : !cabeceraVacia(*b) ||
                                  (b->size() >= kLargoVisto &&
                                   qFromLittleEndian<quint64>(b->constData() + kLargoDueno + kCabecera) != 0))
            return false;
    }
    return true;
}

// True while every file the operation plans to write is as it was read.
bool comoLeidos(const QString& carpeta, const QList<Escritura>& escrituras)
{
    return std::all_of(escrituras.cbegin(), escrituras.cend(), [&](const Escritura& e) {
        const QString ruta = rutaEn(carpeta, e.nombre);
        if (e.tamano < 0)
            return Archivos::NoExiste(ruta);
        const auto tamano = Archivos::Tamano(ruta);
        const auto ahora =
            tamano == e.tamano ? Archivos::LeerEn(ruta, e.posicion, e.nuevos.size()) : std::nullopt;
        return ahora && *ahora == e.viejos;
    });
}

} // namespace

bool EsNombreDeDiario(QStringView n)
{
    if (n.size() != 29 || !n.startsWith(u"Quiveral.") || !n.endsWith(u".JRN"))
        return false;
    return std::all_of(n.begin() + 9, n.begin() + 25,
                       [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); });
}

QByteArray Codificar(const Dueno& dueno, const QList<Escritura>& escrituras, quint64 serie)
{
    QByteArray b(kMagia, kLargoMagia);
    poner<quint32>(b, 0); // the length, set below
    poner<quint64>(b, serie);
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
    return codificarDueno(dueno) + b;
}

std::optional<Contenido> Decodificar(QByteArrayView bytes)
{
    if (bytes.size() < kLargoDueno + kCabecera)
        return std::nullopt;
    Contenido c;
    c.dueno = decodificarDueno(bytes.first(kLargoDueno));
    bytes = bytes.sliced(kLargoDueno);
    if (bytes.first(kLargoMagia) != QByteArrayView(kMagia, kLargoMagia))
        return std::nullopt;
    const qint64 largo = qFromLittleEndian<quint32>(bytes.data() + kLargoMagia);
    if (largo < kCabecera + 12 + kLargoSuma || largo > kMaximo || largo > bytes.size())
        return std::nullopt;
    bytes = bytes.first(largo);
    Lector l{bytes.first(largo - kLargoSuma)};
    l.p = kCabecera;
    if (QCryptographicHash::hash(l.b, QCryptographicHash::Sha256) != bytes.last(kLargoSuma))
        return std::nullopt;
    l.tomar<quint64>(); // the operation's count
    const quint32 cuenta = l.tomar<quint32>();
    for (quint32 i = 0; l.ok && i < cuenta; ++i) {
        Escritura e;
        e.nombre = QString::fromUtf8(l.bytes(l.tomar<quint16>()));
        e.posicion = l.tomar<qint64>();
        e.tamano = l.tomar<qint64>();
        e.viejos = l.bytes(l.tomar<quint32>());
        e.nuevos = l.bytes(l.tomar<quint32>());
        if (!l.ok || !escrituraValida(e.nombre, e.posicion, e.nuevos.size()) || e.tamano < -1 ||
            e.tamano > e.posicion + kMaximo + kFinLog || e.viejos.size() > e.nuevos.size())
            return std::nullopt;
        c.escrituras.append(e);
    }
    if (!l.ok || l.p != l.b.size())
        return std::nullopt;
    return c;
}

Dueno EsteProceso()
{
    return esteProceso();
}

Estado Recuperar(const QString& carpeta, bool excluye)
{
    if (sinDiario.load())
        return Estado::Limpio;
    return recuperar(carpeta, excluye);
}

bool Vacio(const QString& carpeta)
{
    for (const QString& n : diarios(carpeta)) {
        const auto b = Archivos::LeerInicio(rutaEn(carpeta, n), kLargoDueno + kCabecera);
        if (b && !cabeceraVacia(*b))
            return false;
    }
    return true;
}

bool Listo(const QString& carpeta, std::chrono::milliseconds espera)
{
    if (sinDiario.load() || Vacio(carpeta))
        return true;
    return Cerrojo(carpeta, espera).seguir();
}

QString NombrePropio()
{
    return nombrePropio();
}

void Cerrar(const QString& carpeta)
{
    cerrar(carpeta);
}

Operacion::Operacion(const QString& carpeta, const QString& nombre) : carpeta_(carpeta), nombre_(nombre) {}

bool Operacion::Registro(const QString& nombre, qint64 numero, const QByteArray& bytes, bool crear)
{
    if (numero < 1 || bytes.isEmpty() || numero > kRegistros)
        return false;
    return Escribir(nombre, (numero - 1) * bytes.size(), bytes, crear);
}

bool Operacion::Anexar(const QString& nombre, const QByteArray& bytes, bool crear)
{
    const QString ruta = rutaEn(carpeta_, nombre);
    if (Archivos::NoExiste(ruta))
        return Escribir(nombre, 0, bytes, crear);
    const auto tamano = Archivos::Tamano(ruta);
    return tamano && Escribir(nombre, *tamano, bytes, crear);
}

bool Operacion::Escribir(const QString& nombre, qint64 posicion, const QByteArray& bytes, bool crear)
{
    if (!escrituraValida(nombre, posicion, bytes.size()) ||
        std::any_of(escrituras_.cbegin(), escrituras_.cend(),
                    [&](const Escritura& e) { return e.nombre == nombre; }))
        return false;
    Escritura e{nombre, posicion, bytes, crear, -1, {}};
    const QString ruta = rutaEn(carpeta_, nombre);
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
    ocupada_ = false;
    if (escrituras_.isEmpty())
        return true;
    const bool sinc = sincronizar();
    const auto escribir = [&](const Escritura& e) {
        // A write that lengthens the file goes where it was planned only
        // while nobody has lengthened it since.
        const bool alarga = e.posicion + e.nuevos.size() > e.tamano;
        return Archivos::EscribirEn(rutaEn(carpeta_, e.nombre), e.posicion, e.nuevos, e.crear,
                                    alarga ? std::optional<qint64>(e.tamano) : std::nullopt, sinc);
    };
    if (sinDiario.load()) {
        for (qsizetype i = 0; i < escrituras_.size(); ++i)
            if (!escribir(escrituras_[i])) {
                fallida_ = escrituras_[i].nombre;
                deshacerHasta(carpeta_, escrituras_, i);
                return false;
            }
        return true;
    }
    const QString nombre = nombrePropio();
    const QString diario = rutaEn(carpeta_, nombre);
    // A whole journal that could not be put back when the lock was taken,
    // or this thread's own still whole (its emptying failed last time) and
    // not put back now: the files are not as it found them, and nothing
    // more goes on them.
    if (const QString f = fallidos.value(claveDe(carpeta_)); !f.isEmpty()) {
        fallida_ = f;
        return false;
    }
    if (tratar(carpeta_, nombre, true, false) != Hallado::Vacio) {
        fallida_ = nombre;
        return false;
    }
    const int fd = abrirPropio(carpeta_);
    const QByteArray bytes = Codificar(esteProceso(), escrituras_, ++propios.serie);
    const QByteArray journal = bytes.sliced(kLargoDueno);
    if (fd < 0 || !Archivos::EscribirEnDescriptor(fd, diario, kLargoDueno, journal, sinc)) {
        if (fd >= 0)
            vaciar(fd, diario); // a journal cut short: nothing was written after it
        fallida_ = nombre;
        return false;
    }
    Caida::Paso(nombre_, Caida::kDiario);
    // Before the first data write, with this journal on the disk (so any
    // gate that takes the lock from now on finds it and waits): no other
    // gate's journal moved since the lock was taken, and every file is as
    // planned. Otherwise another gate held "the lock" too (by a path whose
    // locks do not meet this one's) and began or ended an operation
    // meanwhile, which this one may not have read: nothing is written, and
    // the operation ends as for a busy folder, to be tried again. Of two
    // gates that overlap so, at most one gets past this point: whichever
    // checks later finds the other's journal whole or its count moved.
    if (!otrosQuietos(carpeta_) || !comoLeidos(carpeta_, escrituras_)) {
        vaciar(fd, diario);
        fallida_ = nombre;
        ocupada_ = true;
        return false;
    }
    for (qsizetype i = 0; i < escrituras_.size(); ++i) {
        if (!escribir(escrituras_[i])) {
            fallida_ = escrituras_[i].nombre;
            if (deshacerHasta(carpeta_, escrituras_, i))
                vaciar(fd, diario);
            return false;
        }
        Caida::Paso(nombre_, escrituras_[i].nombre);
    }
    // Still this operation's journal: another gate that took this one for
    // stopped (another machine's, unchanged for the whole wait) has put it
    // back and emptied it. What this one wrote since is put back too.
    const auto leido = leer(fd, kLargoDueno, journal.size());
    if (!leido || *leido != journal) {
        fallida_ = nombre;
        deshacerHasta(carpeta_, escrituras_, escrituras_.size());
        return false;
    }
    if (!vaciar(fd, diario)) {
        // A journal left whole would undo this operation at the next lock.
        fallida_ = nombre;
        if (deshacerHasta(carpeta_, escrituras_, escrituras_.size()))
            vaciar(fd, diario);
        return false;
    }
    return true;
}

void SinDiario(bool sin)
{
    sinDiario.store(sin);
}

void SinSincronizar(bool sin)
{
    sinSincronizar.store(sin);
}

void OtraMaquina(bool otra)
{
    otraMaquina.store(otra);
}

void FijarAbandono(std::chrono::milliseconds abandono)
{
    abandonoMs.store(abandono.count());
}

} // namespace Diario

namespace Caida {

namespace {

struct Nombrado {
    QString paso;
    bool detener = false;
};
Nombrado& nombrado()
{
    static Nombrado n;
    return n;
}

} // namespace

void Fijar(const QString& paso, bool detener)
{
    nombrado() = Nombrado{paso, detener};
}

void Paso(const QString& operacion, const QString& archivo)
{
    const Nombrado& n = nombrado();
    if (n.paso.isEmpty() || n.paso != operacion + QStringLiteral(": ") + archivo)
        return;
    if (!n.detener)
        ::_exit(kCodigo);
    ::raise(SIGSTOP);
}

} // namespace Caida
