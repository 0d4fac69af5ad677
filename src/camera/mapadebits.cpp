/*
 * Turns a packed bitmap held in 32-bit words into a QImage. The header is read, checked and
 * matched to a QImage format. The offsets of the masks, the colour table and the pixels are worked
 * out in words from the header size. Every byte the pixels need is checked against the buffer
 * length before any is copied. Rows are then copied one at a time, turned over unless the height
 * is negative.
 */
#include "mapadebits.h"

#include "bytes.h"

#include <cstring>

namespace {

struct Cabecera {
    uint32_t tamano;
    int32_t ancho, alto;
    uint16_t planos, bits;
    uint32_t compresion, tamanoImagen;
    uint32_t colores;
};

constexpr uint32_t BI_RGB = 0, BI_BITFIELDS = 3;

// The QImage format for the bit count and colour masks, or Format_Invalid.
QImage::Format Formato(uint16_t bits, bool conMascaras, uint32_t r, uint32_t g, uint32_t b)
{
    switch (bits) {
    case 1:
        return QImage::Format_Mono;
    case 4:
    case 8:
        return QImage::Format_Indexed8;
    case 16:
        if (!conMascaras || (r == 0x7C00 && g == 0x03E0 && b == 0x001F))
            return QImage::Format_RGB555;
        if (r == 0xF800 && g == 0x07E0 && b == 0x001F)
            return QImage::Format_RGB16;
        return QImage::Format_Invalid;
    case 24:
        return conMascaras ? QImage::Format_Invalid : QImage::Format_BGR888;
    case 32:
        if (!conMascaras || (r == 0x00FF0000 && g == 0x0000FF00 && b == 0x000000FF))
            return QImage::Format_RGB32;
        return QImage::Format_Invalid;
    default:
        return QImage::Format_Invalid;
    }
}

} // namespace

std::optional<QImage> DibToPicture(const uint32_t* palabras, std::size_t cantidad)
{
    // Fewer than 10 words cannot hold the 40-byte header read next.
    if (palabras == nullptr || cantidad < 10)
        return std::nullopt;
    const auto* base = reinterpret_cast<const uchar*>(palabras);
    const uint64_t total = uint64_t{cantidad} * 4;
    LectorBytes l(QByteArrayView(base, 40));
    Cabecera c;
    c.tamano = static_cast<uint32_t>(l.largo32());
    c.ancho = l.largo32();
    c.alto = l.largo32();
    c.planos = static_cast<uint16_t>(l.entero16());
    c.bits = static_cast<uint16_t>(l.entero16());
    c.compresion = static_cast<uint32_t>(l.largo32());
    c.tamanoImagen = static_cast<uint32_t>(l.largo32());
    // Skips the two resolution fields.
    l.saltar(8);
    c.colores = static_cast<uint32_t>(l.largo32());

    // INT32_MIN is refused as a height because its magnitude fits no int32.
    if (c.tamano < 40 || c.ancho <= 0 || c.alto == 0 || c.alto == INT32_MIN)
        return std::nullopt;
    const bool conMascaras = c.compresion == BI_BITFIELDS;
    if (c.compresion != BI_RGB && !(conMascaras && (c.bits == 16 || c.bits == 32)))
        return std::nullopt;

    // Words: the header, the masks after a 40-byte header, the colour table.
    uint64_t desplazamiento = c.tamano / 4;
    uint32_t mascaras[3] = {0, 0, 0};
    if (conMascaras) {
        const uint64_t en = 40;
        // The masks are always read at byte 40, so 52 bytes must be there.
        if (total < en + 12)
            return std::nullopt;
        LectorBytes m(QByteArrayView(base + en, 12));
        for (uint32_t& v : mascaras)
            v = static_cast<uint32_t>(m.largo32());
        // With a 40-byte header the three masks follow it, so the table starts at word 13 instead
        // of 10.
        if (c.tamano == 40)
            desplazamiento += 3;
    }
    uint64_t colores = c.colores;
    // Above 8 bits, a nonzero count still reserves that many words before the pixels.
    if (c.bits <= 8 && colores == 0)
        colores = uint64_t{1} << c.bits;
    const uint64_t inicioTabla = desplazamiento * 4;
    desplazamiento += colores;

    const QImage::Format formato = Formato(c.bits, conMascaras, mascaras[0], mascaras[1], mascaras[2]);
    if (formato == QImage::Format_Invalid)
        return std::nullopt;
    const uint64_t filas = c.alto < 0 ? uint64_t(-int64_t{c.alto}) : uint64_t(c.alto);
    // Rows are padded to 32 bits: 24 bits by 3 pixels is 72 bits, rounded up to 96, which is 12
    // bytes.
    const uint64_t bytesFila = ((uint64_t{c.bits} * uint64_t(c.ancho) + 31) & ~uint64_t{31}) / 8;
    const uint64_t inicio = desplazamiento * 4;
    // inicio is checked first so that total − inicio cannot wrap. The table ends where the pixels
    // start, so this check covers the table too.
    if (inicio > total || bytesFila * filas > total - inicio || filas > INT32_MAX)
        return std::nullopt;

    QImage imagen(c.ancho, static_cast<int>(filas), formato);
    if (imagen.isNull())
        return std::nullopt;
    if (c.bits <= 8) {
        const int n = 1 << c.bits;
        QVector<QRgb> tabla(n, qRgb(0, 0, 0));
        // Each table entry is laid out as blue, green, red, spare; entries past the given count
        // stay black.
        for (int i = 0; i < n && uint64_t(i) < colores; ++i) {
            const uchar* e = base + inicioTabla + 4 * uint64_t(i);
            tabla[i] = qRgb(e[2], e[1], e[0]);
        }
        imagen.setColorTable(tabla);
    }
    for (uint64_t f = 0; f < filas; ++f) {
        const uchar* origen = base + inicio + f * bytesFila;
        // Bottom-up data puts file row 0 in the image's last row.
        uchar* destino = imagen.scanLine(static_cast<int>(c.alto < 0 ? f : filas - 1 - f));
        if (c.bits == 4) {
            // The high nibble comes first: the byte 0x3A gives pixels 3 and 10.
            for (int x = 0; x < c.ancho; ++x)
                destino[x] = (x % 2 == 0) ? origen[x / 2] >> 4 : origen[x / 2] & 0x0F;
        } else {
            // Only the row's pixel bytes are copied, not its padding: 1 bit by 10 pixels copies 2
            // bytes.
            std::memcpy(destino, origen, static_cast<size_t>((uint64_t{c.bits} * uint64_t(c.ancho) + 7) / 8));
        }
        if (c.bits == 32) { // the unused byte: QImage wants it opaque
            auto* p = reinterpret_cast<QRgb*>(destino);
            for (int x = 0; x < c.ancho; ++x)
                p[x] |= 0xFF000000u;
        }
    }
    return imagen;
}
