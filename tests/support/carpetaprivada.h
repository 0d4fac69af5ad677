#pragma once
// A private folder of the gate's user (mode 0700) holding photos, which
// another user of the shared folder puts, as a link, at the name of a folder
// inside the shared folder; and what it holds, to tell that no byte of it
// reached the shared folder and nothing was written into it.
#include "guion.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTest>
#include <initializer_list>
#include <sys/stat.h>
#include <tuple>

class CarpetaPrivada {
public:
    // `archivos`: each file's path inside the folder (its folders are made)
    // and bytes.
    explicit CarpetaPrivada(const QMap<QString, QByteArray>& archivos)
    {
        for (auto it = archivos.begin(); it != archivos.end(); ++it) {
            const QString ruta = dir_.en(it.key());
            bien_ = QDir().mkpath(QFileInfo(ruta).path()) && EscribirArchivo(ruta, it.value()) &&
                    ::chmod(QFile::encodeName(ruta).constData(), 0600) == 0 && bien_;
        }
        QDirIterator it(dir_.ruta(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            bien_ = ::chmod(QFile::encodeName(it.next()).constData(), 0700) == 0 && bien_;
        bien_ = ::chmod(QFile::encodeName(dir_.ruta()).constData(), 0700) == 0 && bien_;
        antes_ = huella();
    }
    bool valida() const { return bien_ && dir_.valida(); }
    QString ruta() const { return dir_.ruta(); }
    QString en(const QString& relativa) const { return dir_.en(relativa); }

    // A link to this folder (or to the folder `dentro` in it) in place of
    // the folder `carpeta` (removed first with what it holds).
    bool enlazarEn(const QString& carpeta, const QString& dentro = QString()) const
    {
        QDir(carpeta).removeRecursively();
        return QFile::link(dentro.isEmpty() ? ruta() : en(dentro), carpeta);
    }

    // Nothing in the folder changed since it was made: the same entries
    // with the same bytes, modes and inodes, and each folder's times (a file
    // made and removed again changes them too).
    bool intacta() const { return huella() == antes_; }

    // Some regular file under `compartida` (no link followed) holds the
    // bytes of a file of this folder.
    bool copiadaEn(const QString& compartida) const
    {
        QDirIterator it(compartida, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString r = it.next();
            struct stat st;
            if (::lstat(QFile::encodeName(r).constData(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            const QByteArray b = LeerArchivo(r);
            for (const Entrada& e : antes_)
                if (S_ISREG(std::get<1>(e)) && b == std::get<0>(e))
                    return true;
        }
        return false;
    }

private:
    // Bytes, mode, inode, modification and change times in nanoseconds.
    using Entrada = std::tuple<QByteArray, mode_t, ino_t, qint64, qint64>;
    QMap<QString, Entrada> huella() const
    {
        QMap<QString, Entrada> m;
        const auto entrada = [](const QString& r) {
            struct stat st {};
            ::lstat(QFile::encodeName(r).constData(), &st);
            const auto ns = [](const timespec& t) {
                return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
            };
            return Entrada{S_ISREG(st.st_mode) ? LeerArchivo(r) : QByteArray(), st.st_mode, st.st_ino,
                           ns(st.st_mtim), ns(st.st_ctim)};
        };
        m.insert(QStringLiteral("."), entrada(ruta()));
        QDirIterator it(ruta(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString r = it.next();
            m.insert(QDir(ruta()).relativeFilePath(r), entrada(r));
        }
        return m;
    }

    CarpetaPrueba dir_;
    bool bien_ = true;
    QMap<QString, Entrada> antes_;
};

// Where another user of the shared folder may put a link that a call on a
// photo folder must refuse: at the photo folder's own name, at a detail
// folder's name, and at the name of the folder above a detail folder. One
// test row for each place and call, with the columns "enlace" (the folder
// inside the shared folder that is a link), "carpeta" (the folder the call
// works in) and "llamada".
inline void FilasDeEnlaces(std::initializer_list<const char*> llamadas)
{
    QTest::addColumn<QString>("enlace");
    QTest::addColumn<QString>("carpeta");
    QTest::addColumn<QString>("llamada");
    const struct {
        const char *nombre, *enlace, *carpeta;
    } lugares[] = {
        {"photo folder", "Imágenes ACT", "Imágenes ACT"},
        {"detail folder", "Imágenes DTL/ABC0004", "Imágenes DTL/ABC0004"},
        {"folder above", "Imágenes DTL", "Imágenes DTL/ABC0004"},
    };
    for (const auto& l : lugares)
        for (const char* llamada : llamadas)
            QTest::addRow("%s, %s", l.nombre, llamada)
                << QString::fromUtf8(l.enlace) << QString::fromUtf8(l.carpeta)
                << QString::fromLatin1(llamada);
}

// Where the folder `carpeta` lies in the private folder linked at
// `enlace`: "" for the linked folder itself, else its path ending in "/".
inline QString DentroDelEnlace(const QString& enlace, const QString& carpeta)
{
    return enlace == carpeta ? QString() : carpeta.mid(enlace.size() + 1) + u'/';
}
