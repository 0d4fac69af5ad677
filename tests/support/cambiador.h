#pragma once
// A folder's other writer that swaps a file for a link to a file outside,
// again and again, and what a file is before and after.
#include "guion.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// What a file is: its bytes, its mode and its inode.
struct Huella {
    QByteArray bytes;
    mode_t modo = 0;
    ino_t inodo = 0;
    bool operator==(const Huella&) const = default;
};

inline Huella HuellaDe(const QString& ruta)
{
    struct stat st {};
    ::lstat(QFile::encodeName(ruta).constData(), &st);
    return {LeerArchivo(ruta), st.st_mode, st.st_ino};
}

inline QByteArray Ruta(const QString& ruta)
{
    return QFile::encodeName(ruta);
}

// A pause of a random length, down to none.
inline void Pausa(QRandomGenerator& azar, quint32 hasta)
{
    for (quint32 n = azar.bounded(hasta); n > 0; --n)
        std::atomic_signal_fence(std::memory_order_seq_cst);
}

// Another writer of the folder that swaps what stands at the name `registro`
// `veces` times, at random moments: a fresh read-only regular file (or, with
// `vaciar`, at random, nothing at all), then a link to `destino`, then a
// regular file again, and so on. Both are made beforehand, so that each swap
// is one rename, and the link follows the file within a random pause down
// to none: it falls at every point of a call that found the file. It starts
// once the gate has made its first call, so the two always overlap.
class Cambiador {
public:
    Cambiador(const QString& carpeta, const QString& archivo, const QString& destino, int veces, bool vaciar)
        : hilo_([=, this] { cambiar(carpeta, archivo, destino, veces, vaciar); })
    {}
    ~Cambiador() { hilo_.join(); }
    void llamado() { empezar_.store(true); }
    bool terminado() const { return terminado_.load(); }

private:
    void cambiar(const QString& carpeta, const QString& registro, const QString& destino, int veces,
                 bool vaciar)
    {
        while (!empezar_.load())
            std::this_thread::yield();
        const QByteArray nombre = Ruta(carpeta + u'/' + registro);
        const QByteArray archivo = Ruta(carpeta + QStringLiteral("/cambio.archivo"));
        const QByteArray enlace = Ruta(carpeta + QStringLiteral("/cambio.enlace"));
        QRandomGenerator azar(QRandomGenerator::global()->generate());
        for (int i = 0; i < veces; ++i) {
            if (i % 2 == 0) {
                ::unlink(archivo.constData());
                ::unlink(enlace.constData());
                EscribirArchivo(QFile::decodeName(archivo), "registro");
                ::chmod(archivo.constData(), 0444);
                ::symlink(Ruta(destino).constData(), enlace.constData());
                Pausa(azar, 20000);
                if (vaciar && azar.bounded(3) == 0)
                    ::unlink(nombre.constData());
                else
                    ::rename(archivo.constData(), nombre.constData());
                Pausa(azar, 2000);
            } else {
                ::rename(enlace.constData(), nombre.constData());
            }
        }
        ::unlink(archivo.constData());
        ::unlink(enlace.constData());
        terminado_.store(true);
    }

    std::atomic<bool> empezar_{false};
    std::atomic<bool> terminado_{false};
    std::thread hilo_;
};
