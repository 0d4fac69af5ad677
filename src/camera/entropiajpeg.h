#pragma once

// Entropy-coding half of the photo encoder: Huffman tables built for each
// image, the block coder and the bit writer with 0xFF byte stuffing. Free of
// Qt: plain bytes out.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// An error of the encoder: a number and its description ("Bad Huffman
// Table", ...). Number 0 means no error.
struct ErrorJpeg {
    int32_t numero = 0;
    std::string descripcion;
    explicit operator bool() const { return numero != 0; }
};

// Natural position (8 * row + column) of each zig-zag position.
extern const std::array<uint8_t, 64> OrdenNatural;

// Number of significant bits of |v|: 0 for 0, 1 for +-1, 2 for +-2 and +-3...
inline int Categoria(int v)
{
    const unsigned a = static_cast<unsigned>(v < 0 ? -v : v);
    return a == 0 ? 0 : 32 - __builtin_clz(a);
}

struct TablaHuffman {
    std::array<uint8_t, 17> bits{}; // bits[L]: number of codes of length L (1 to 16)
    std::array<uint8_t, 256> huffval{};
    int simbolos = 0;                 // entries of huffval in use
    std::array<uint8_t, 256> largo{}; // 0: the symbol has no code
    std::array<uint16_t, 256> codigo{};
};

// Symbol counts: 256 symbols and the reserved symbol 256.
using CuentasHuffman = std::array<int64_t, 257>;

// Optimal code lengths for the counts, limited to 16 bits (the counts are
// used up). Fills bits, huffval and simbolos of the table.
void BuildCodeLengths(CuentasHuffman& cuentas, TablaHuffman& tabla);
// Checks the table and assigns the codes. `maxSimbolo` is 11 for DC tables
// and 255 for AC tables.
ErrorJpeg ExpandHuffmanTable(TablaHuffman& tabla, int maxSimbolo);

// Bit k set when zig-zag value k of the block is not 0.
uint64_t NoCeros(const int16_t* bloque);

// Statistics of the coded data.
void CountDCSymbols(const int16_t* coef, int bloques, CuentasHuffman& cuentas);
void CountBlockSymbols(const int16_t* coef, int bloques, CuentasHuffman& cuentas);

// Bit writer into a growable byte buffer. A completed 0xFF byte is followed
// by 0x00; FlushBits completes a partial byte with 1-bits.
class EscritorBits {
public:
    explicit EscritorBits(std::vector<uint8_t>& salida) : salida_(salida) {}

    void ResetBitBuffer()
    {
        acumulador_ = 0;
        pendientes_ = 0;
    }
    // Appends the low n bits of `valor`, most significant first (n <= 16).
    void WriteBits(int n, uint32_t valor)
    {
        if (n == 0)
            return;
        acumulador_ = (acumulador_ << n) | (valor & ((1u << n) - 1));
        pendientes_ += n;
        if (pendientes_ >= 32)
            vaciar();
    }
    void FlushBits();

private:
    void vaciar();
    std::vector<uint8_t>& salida_;
    uint64_t acumulador_ = 0;
    int pendientes_ = 0; // bits held in the low end of the accumulator
};

// Codes one block (64 values in zig-zag order): the DC difference against
// `predictor` (which then becomes the block's DC) and the AC run/size codes.
void EncodeBlock(EscritorBits& bits, const int16_t* bloque, int& predictor, const TablaHuffman& dc,
                 const TablaHuffman& ac);
