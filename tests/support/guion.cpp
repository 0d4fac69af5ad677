/*
 * Test helpers that read and write whole files, take a snapshot of a folder's files (leaving out
 * the lock's mark and emptied journals), and count this process's descriptors open on one file.
 * They also build little-endian byte fields for record checks. OtroProcesoVivo starts a detached
 * sleep whose pid and start time fill a journal's owner block, and kills it when destroyed.
 */
#include "guion.h"

#include "cerrojo.h"
#include "diario.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <sys/stat.h>

QByteArray LeerArchivo(const QString& ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QMap<QString, QByteArray> Fotografia(const QString& carpeta)
{
    QMap<QString, QByteArray> m;
    QDirIterator it(carpeta, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString r = it.next();
        if (it.fileName() == Cerrojo::kArchivo)
            continue; // the mark of the lock's last holder, different at each lock
        if (Diario::EsNombreDeDiario(it.fileName()) && !Diario::Decodificar(LeerArchivo(r)))
            continue; // a journal emptied (or cut short) puts nothing back: as if not there
        m.insert(QDir(carpeta).relativeFilePath(r), LeerArchivo(r));
    }
    return m;
}

int DescriptoresAbiertos(const QString& ruta)
{
    // By the file itself, not its name: a file made without a name and
    // named afterwards keeps its first name in /proc.
    struct stat buscado;
    // A file that cannot be stat'ed counts as having no descriptors open.
    if (::stat(QFile::encodeName(ruta).constData(), &buscado) != 0)
        return 0;
    int n = 0;
    for (const QFileInfo& fd :
         QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files)) {
        struct stat st;
        // stat follows each /proc/self/fd link to the open file; device and inode must both match,
        // since inodes repeat across devices.
        n += ::stat(QFile::encodeName(fd.absoluteFilePath()).constData(), &st) == 0 &&
             st.st_dev == buscado.st_dev && st.st_ino == buscado.st_ino;
    }
    return n;
}

bool EscribirArchivo(const QString& ruta, const QByteArray& bytes)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // A failed open or a short write both give false.
    return f.write(bytes) == bytes.size();
}

QByteArray BytesTexto(const char* cp1252, int ancho)
{
    QByteArray b(cp1252);
    // Pads with blanks up to `ancho`: "AB" with 5 gives "AB   ".
    b.append(QByteArray(ancho - b.size(), ' '));
    return b;
}

QByteArray BytesNumero(quint64 v, int ancho)
{
    QByteArray b;
    for (int i = 0; i < ancho; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}

QByteArray BytesCampoTexto(const QByteArray& s)
{
    // "AB" gives 08 00 02 00 'A' 'B'.
    return BytesNumero(8, 2) + BytesNumero(static_cast<quint64>(s.size()), 2) + s;
}

QByteArray BytesRegistroEXT(QByteArray b)
{
    b.append(46 - b.size(), '\0');
    return b;
}

OtroProcesoVivo::OtroProcesoVivo()
{
    if (!QProcess::startDetached(QStringLiteral("sleep"), {QStringLiteral("600")}, {}, &pid_))
        qFatal("no process could be started");
    // Keeps this process's owner block but replaces its pid and start time with the sleep's.
    dueno_ = Diario::EsteProceso();
    dueno_.pid = quint32(pid_);
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid_));
    const QByteArray stat = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    // Splits after the last ')' because the command name may hold spaces; index 19 from the state
    // field is field 22, the start time in clock ticks.
    dueno_.inicio = stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(19).toULongLong();
}

OtroProcesoVivo::~OtroProcesoVivo()
{
    ::kill(pid_t(pid_), SIGKILL);
}
