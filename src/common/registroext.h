#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// A variable field of RegistroEXT: a 2-byte type tag, then for a text (tag 8)
// a 2-byte length and that many Windows-1252 characters, for an Integer
// (tag 2) its 2 bytes, for an empty field (tag 0) nothing.
struct CampoEXT {
    enum class Tipo : quint16 { Vacio = 0, Entero = 2, Texto = 8 };

    Tipo tipo = Tipo::Vacio;
    QString texto;     // when Texto
    qint16 entero = 0; // when Entero

    static CampoEXT deTexto(const QString& t) { return {Tipo::Texto, t, 0}; }
    static CampoEXT deEntero(qint16 v) { return {Tipo::Entero, {}, v}; }

    // The field as text: an Integer in decimal, an empty field "".
    QString comoTexto() const;
    // The field as an Integer: a text read as its whole number (0 when it is
    // none or out of range), an empty field 0.
    qint16 comoEntero() const;
    // Empty field or empty text.
    bool vacio() const { return tipo == Tipo::Vacio || (tipo == Tipo::Texto && texto.isEmpty()); }

    bool operator==(const CampoEXT&) const = default;
};

// 46 bytes: the general record of the extras log, the usage log and the
// screen-state file. The fields are packed in order with no gaps; what the
// fields leave of the 46 bytes is filler (written as zeros, never read).
struct RegistroEXT {
    static constexpr int kLongitud = 46;
    // Bytes the two texts may take together when both fields are texts.
    static constexpr int kTextos = 24;

    CampoEXT Fecha;
    CampoEXT Descripcion;
    qint16 MarcaTurno = 0;
    qint64 Valor = 0; // Currency, ten-thousandths
    qint16 Hora = 0;
    qint16 Cantidad = 0;

    // Texts that would not fit are cut, Descripcion first, so the numbers
    // always keep their place.
    QByteArray codificar() const;
    // Nothing when the bytes are no RegistroEXT: an unknown type tag, or a
    // text running past the numbers' place. Missing bytes read as zeros.
    static std::optional<RegistroEXT> decodificar(QByteArrayView b);

    bool operator==(const RegistroEXT&) const = default;
};
