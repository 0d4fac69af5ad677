#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>

// Field-by-field encoding of fixed records: little-endian numbers, fixed
// texts as Windows-1252 bytes padded with blanks. Every record codec is built
// from these two cursors, so readers and writers share one layout.

class EscritorBytes {
public:
    explicit EscritorBytes(qsizetype longitud) : b_(longitud, '\0') {}

    // A fixed text of `ancho` bytes: cut at the width, padded with blanks.
    void texto(const QString& s, int ancho);
    void entero16(qint16 v) { numero(static_cast<quint16>(v), 2); }
    void largo32(qint32 v) { numero(static_cast<quint32>(v), 4); }
    void byte(quint8 v) { numero(v, 1); }
    void moneda(qint64 v) { numero(static_cast<quint64>(v), 8); }
    void simple(float v);
    void crudo(QByteArrayView bytes);

    qsizetype posicion() const { return pos_; }
    const QByteArray& bytes() const { return b_; }

private:
    void numero(quint64 v, int ancho);
    QByteArray b_;
    qsizetype pos_ = 0;
};

class LectorBytes {
public:
    // Reading past the end of `b` gives zero bytes.
    explicit LectorBytes(QByteArrayView b) : b_(b) {}

    // A fixed text of `ancho` bytes, not trimmed; zero bytes read as blanks.
    QString texto(int ancho);
    qint16 entero16() { return static_cast<qint16>(numero(2)); }
    qint32 largo32() { return static_cast<qint32>(numero(4)); }
    quint8 byte() { return static_cast<quint8>(numero(1)); }
    qint64 moneda() { return static_cast<qint64>(numero(8)); }
    float simple();
    QByteArray crudo(int ancho);

    qsizetype posicion() const { return pos_; }
    void saltar(int n) { pos_ += n; }

private:
    quint64 numero(int ancho);
    unsigned char en(qsizetype i) const { return i < b_.size() ? static_cast<unsigned char>(b_[i]) : 0; }
    QByteArrayView b_;
    qsizetype pos_ = 0;
};
