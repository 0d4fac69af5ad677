#pragma once

#include <QByteArray>
#include <QFile>

// Writes the records `registro(i)` gives for i = desde..hasta after what the
// file holds, through a buffer of about 1 MiB; true when every byte reached
// the file.
template <class F> bool EscribirRegistros(QFile& f, qint64 desde, qint64 hasta, F registro)
{
    QByteArray bloque;
    for (qint64 i = desde; i <= hasta; ++i) {
        bloque += registro(i);
        if (bloque.size() >= (1 << 20)) {
            if (f.write(bloque) != bloque.size())
                return false;
            bloque.clear();
        }
    }
    return f.write(bloque) == bloque.size() && f.flush();
}
