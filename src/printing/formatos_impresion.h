#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// The two print formats of the gate, each record 1 of a file of its own in
// Recursos: the ticket (Quiveral.TQE) and the invoice (Quiveral.FTA). Fixed
// texts hold their full width after decoding (padded with blanks).

// 10106 bytes.
struct RegistroTQE {
    static constexpr int kLongitud = 10106;
    QString Impresora; // 100
    float DimFuente = 0;
    QString Encabezado; // 5000
    qint16 Foto = 0;    // Boolean
    QString Pie;        // 5000

    QByteArray codificar() const;
    static RegistroTQE decodificar(QByteArrayView b);
    bool operator==(const RegistroTQE&) const = default;
};

// 10146 bytes.
struct RegistroFTA {
    static constexpr int kLongitud = 10146;
    QString Impresora; // 100
    float DimFuente = 0;
    QString Encabezado;  // 5000
    QString Prefijo;     // 26: the prefix, ESC (27) as its end mark, blanks
    qint32 Numero = 0;   // the last invoice number issued
    float Impuesto = 0;  // tax percentage included in the charge of a stay
    float ImpExtras = 0; // tax percentage included in the price of extras
    qint16 Copia = 0;    // Boolean: print a second copy
    qint16 Puntos = 0;   // Boolean: print the member's points
    QString Pie;         // 5000

    QByteArray codificar() const;
    static RegistroFTA decodificar(QByteArrayView b);
    bool operator==(const RegistroFTA&) const = default;
};

namespace FormatosImpresion {

inline constexpr int kNumeroMaximo = 999999;
inline constexpr float kDimFuentePredeterminada = 10.5f;

QString RutaTQE(const QString& carpetaPrograma);
QString RutaFTA(const QString& carpetaPrograma);
QString RutaHFC(const QString& carpetaPrograma);

// Record 1 of the file; nothing when the file is missing, not an ordinary
// file, unreadable, or shorter than one record.
std::optional<RegistroTQE> CargarTQE(const QString& ruta);
std::optional<RegistroFTA> CargarFTA(const QString& ruta);

// Replaces the file with the record (made writable first; a read-only file is
// replaced too). False when anything failed: the old file is then unchanged.
bool GuardarTQE(const QString& ruta, const RegistroTQE& r);
bool GuardarFTA(const QString& ruta, const RegistroFTA& r);

// The font size typed in a size box: every "," read as ".", the leading
// number; 0 gives the default 10.5.
float DimFuenteDeTexto(const QString& texto);
// The size a printout uses: a size of 0 or less (no format saved yet) prints at 10.5.
float DimFuenteEfectiva(float dimFuente);
// The tax rate of a stay and of extras as a format gives them to the
// invoice, the log and the format window: the stored percentage when it lies
// within 0 to 99.99, as the window can store it; 0 (no tax) for any other
// value a damaged or foreign file may hold.
float TasaImpuesto(const RegistroFTA& r);
float TasaExtras(const RegistroFTA& r);
// The prefix field written from a typed prefix: the text, ESC, cut to 26.
QString PrefijoAlmacenado(const QString& prefijo);
// The prefix as printed: the characters before the first ESC; a field
// without ESC gives the whole field, blanks removed at both ends.
QString PrefijoLeido(const QString& campo);
// The last number issued as typed: leading number rounded, negative as 0.
qint32 NumeroDeTexto(const QString& texto);
// The number the next invoice prints: N + 1 below 999999, else 1.
qint32 NumeroSiguiente(qint32 numero);

// What an operation on the invoice format's number came to, and the format
// as stored when it was done.
struct ResultadoFTA {
    enum class Estado {
        Hecho,      // stored
        Ocupado,    // Recursos was held by another copy for the whole wait: nothing written
        Ilegible,   // the file is there but holds no whole record: no number to count from
        NoGuardado, // the write failed: the file as it was
    };
    Estado estado = Estado::NoGuardado;
    RegistroFTA formato;

    explicit operator bool() const { return estado == Estado::Hecho; }
    const RegistroFTA* operator->() const { return &formato; }
    const RegistroFTA& operator*() const { return formato; }
};

// The format the next invoice carries, read under the Recursos lock
// (nothing is written): the file's with its number advanced, or `memoria`'s
// when there is no file yet. For telling before an invoice is composed
// whether it can be issued; `FormatoAEmitir` takes the number again.
ResultadoFTA SiguienteFTA(const QString& ruta, const RegistroFTA& memoria);

// Under the Recursos lock, which the caller holds: the format an invoice is
// issued with, the file's with its number advanced, or `memoria` as it
// stands (its number already the next) when there is no file yet. Nothing
// when the file is there but holds no whole record.
std::optional<RegistroFTA> FormatoAEmitir(const QString& ruta, const RegistroFTA& memoria);

// Stores a format saved from its window, under the Recursos lock. The last
// number issued is the file's, read under the lock (another copy may have
// issued invoices while the window was open), unless `numeroCambiado`: then
// the number typed in `nuevo` holds. With no file yet the number in `nuevo`
// holds; a file that cannot be read is not written over unless the number
// was typed.
ResultadoFTA GuardarFormatoFTA(const QString& ruta, const RegistroFTA& nuevo, bool numeroCambiado);

} // namespace FormatosImpresion
