/*
 * Implements the two record cursors. The writer fills a zero-filled buffer of fixed length and
 * drops any bytes past its end. The reader gives zeros past the end of its view and still moves
 * its position forward.
 */
#include "bytes.h"

#include "cp1252.h"

#include <bit>
#include <cstring>

void EscritorBytes::texto(const QString& s, int ancho)
{
    // A text of "Ana" at width 5 becomes "Ana  ", and a longer text is cut to 5 bytes.
    QByteArray t = Cp1252::codificar(s).left(ancho);
    t.append(ancho - t.size(), ' ');
    crudo(t);
}

void EscritorBytes::simple(float v)
{
    // bit_cast keeps the float's exact bits, which are stored as 4 little-endian bytes.
    numero(std::bit_cast<quint32>(v), 4);
}

void EscritorBytes::crudo(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size() && pos_ < b_.size(); ++i)
        b_[pos_++] = bytes[i];
}

void EscritorBytes::numero(quint64 v, int ancho)
{
    for (int i = 0; i < ancho && pos_ < b_.size(); ++i) {
        // The low byte goes first: 0x1234 at width 2 is written as the bytes 34 12.
        b_[pos_++] = static_cast<char>(v & 0xFF);
        v >>= 8;
    }
}

QString LectorBytes::texto(int ancho)
{
    const QByteArray t = crudo(ancho).replace('\0', ' ');
    return Cp1252::decodificar(t);
}

float LectorBytes::simple()
{
    return std::bit_cast<float>(static_cast<quint32>(numero(4)));
}

QByteArray LectorBytes::crudo(int ancho)
{
    QByteArray t(ancho, '\0');
    for (int i = 0; i < ancho; ++i)
        t[i] = static_cast<char>(en(pos_ + i));
    // The position moves forward by ancho even past the end, so the fields after it stay where the
    // layout puts them.
    pos_ += ancho;
    return t;
}

quint64 LectorBytes::numero(int ancho)
{
    quint64 v = 0;
    for (int i = 0; i < ancho; ++i)
        v |= static_cast<quint64>(en(pos_ + i)) << (8 * i);
    pos_ += ancho;
    return v;
}
