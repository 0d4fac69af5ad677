#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The record types of the shared files. Fixed texts hold their full width
// after decoding (padded with blanks); readers trim where they compare or
// show. Encoding cuts and pads, so any text may be assigned.

// 188 bytes: token file, history, new-member register and points log.
struct RegistroACT {
    static constexpr int kLongitud = 188;
    static constexpr int kPosCampo1 = 2 + 20 + 20 + 4; // after Ocupada, the two stamps and Ficha
    // Where each fixed text starts, and its width.
    static constexpr int kPosHoraEntrada = 2;
    static constexpr int kPosHoraSalida = 22;
    static constexpr int kPosFicha = 42;
    static constexpr int kPosCategoria = kPosCampo1 + 5 * 20;
    static constexpr int kPosPE = kPosCategoria + 20;
    static constexpr int kPosPS = kPosPE + 2;
    static constexpr int kAnchoHora = 20, kAnchoFicha = 4, kAnchoCampo = 20, kAnchoCategoria = 20,
                         kAnchoP = 2;

    qint16 Ocupada = 0;                             // Boolean: -1 in use
    QString HoraEntrada;                            // 20
    QString HoraSalida;                             // 20
    QString Ficha;                                  // 4
    QString Campo1, Campo2, Campo3, Campo4, Campo5; // 20 each
    QString Categoria;                              // 20
    QString PE;                                     // 2
    QString PS;                                     // 2
    qint32 Registro = 0;
    qint64 Valor = 0; // Currency, ten-thousandths
    qint16 MarcaTurno = 0;
    qint32 Usuario = 0;

    QString& campo(int i); // 1..5
    const QString& campo(int i) const;

    QByteArray codificar() const;
    static RegistroACT decodificar(QByteArrayView b);
    // The numbers, the two stamps and PS only, as decodificar reads them;
    // Ficha, the five fields, Categoria and PE stay empty (for a reader that
    // takes those from the record's bytes).
    static RegistroACT decodificarMarcas(QByteArrayView b);
    bool operator==(const RegistroACT&) const = default;
};

// 54 bytes: a code issued for a token.
struct RegistroCDB {
    static constexpr int kLongitud = 54;
    QString Codigo; // 50
    QString Ficha;  // 4

    QByteArray codificar() const;
    static RegistroCDB decodificar(QByteArrayView b);
    bool operator==(const RegistroCDB&) const = default;
};

// 93 bytes: a multi-use code.
struct RegistroCFR {
    static constexpr int kLongitud = 93;
    QString Codigo;  // 50
    QString Campo1;  // 20
    quint8 Modo = 0; // 0 entries, 1 days
    QString Fecha;   // 20
    qint16 Restantes = 0;

    QByteArray codificar() const;
    static RegistroCFR decodificar(QByteArrayView b);
    bool operator==(const RegistroCFR&) const = default;
};

// 124 bytes: a member.
struct RegistroUSR {
    static constexpr int kLongitud = 124;
    QString Campo1, Campo2, Campo3, Campo4, Campo5; // 20 each
    QString Categoria;                              // 20
    qint32 Puntos = 0;

    QString& campo(int i); // 1..5
    const QString& campo(int i) const;

    QByteArray codificar() const;
    static RegistroUSR decodificar(QByteArrayView b);
    bool operator==(const RegistroUSR&) const = default;
};

// 132 bytes: the six field captions and the print flags.
struct RegistroLBL {
    static constexpr int kLongitud = 132;
    QString Etiqueta[6];  // 20 each
    qint16 Indicador = 0; // Boolean: face-memory mode
    qint16 Linea[5] = {}; // Boolean: data field 1..5 printed

    QByteArray codificar() const;
    static RegistroLBL decodificar(QByteArrayView b);
    bool operator==(const RegistroLBL&) const = default;
};

// A text with the blanks (U+0020 only) removed at both ends, or at the right.
QString SinBlancos(const QString& s);
QString SinBlancosDerecha(const QString& s);
