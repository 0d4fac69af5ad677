/*
 * Produces the entropy-coded part of a photo. CountDCSymbols and CountBlockSymbols gather symbol
 * counts, BuildCodeLengths turns them into code lengths, ExpandHuffmanTable assigns the codes, and
 * EncodeBlock writes each block through EscritorBits, which FlushBits ends. Counting and encoding
 * share RecorrerAC, so the symbols counted are exactly the symbols written. NoCeros gives both a
 * mask for skipping zero coefficients.
 */
#include "entropiajpeg.h"

#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const std::array<uint8_t, 64> OrdenNatural = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// Repeatedly merges the two smallest counts; siguiente chains the members of each merged group so
// that each merge lengthens every symbol in both groups by one. Example: symbol 0 has count 3,
// symbol 1 has count 1, and the reserved symbol has count 1. The reserved symbol and symbol 1
// merge first (length 1 each, group count 2). That group then merges with symbol 0, giving symbol
// 0 length 1 and the other two length 2. Removing the reserved symbol's code leaves bits[1]=1 and
// bits[2]=1.
void BuildCodeLengths(CuentasHuffman& cuentas, TablaHuffman& tabla)
{
    constexpr int N = 257;
    std::array<int, N> tamano{};
    std::array<int, N> siguiente;
    siguiente.fill(-1);
    cuentas[256] = 1; // reserved: no real code is all 1-bits

    for (;;) {
        // The two smallest non-zero counts; ties go to the larger symbol.
        int v1 = -1;
        int64_t menor = std::numeric_limits<int64_t>::max();
        for (int i = 0; i < N; ++i) {
            if (cuentas[i] != 0 && cuentas[i] <= menor) {
                menor = cuentas[i];
                v1 = i;
            }
        }
        int v2 = -1;
        menor = std::numeric_limits<int64_t>::max();
        for (int i = 0; i < N; ++i) {
            if (cuentas[i] != 0 && cuentas[i] <= menor && i != v1) {
                menor = cuentas[i];
                v2 = i;
            }
        }
        if (v2 < 0)
            break;
        cuentas[v1] += cuentas[v2];
        cuentas[v2] = 0;
        ++tamano[v1];
        while (siguiente[v1] >= 0) {
            v1 = siguiente[v1];
            ++tamano[v1];
        }
        siguiente[v1] = v2;
        ++tamano[v2];
        while (siguiente[v2] >= 0) {
            v2 = siguiente[v2];
            ++tamano[v2];
        }
    }
    cuentas[256] = 0;
    for (int64_t& c : cuentas)
        c = 0;

    // Lengths can exceed 16 before limiting (at most N - 1).
    std::array<int, N + 1> bits{};
    int maximo = 0;
    for (int i = 0; i < N; ++i) {
        if (tamano[i] > 0) {
            ++bits[tamano[i]];
            if (tamano[i] > maximo)
                maximo = tamano[i];
        }
    }
    // Each step takes two codes of length i, turns one into a code of length i-1, and splits a
    // code of the longest shorter length j into two codes of length j+1. The sum of 2^-length over
    // all codes stays the same, so the lengths still form a valid code.
    for (int i = maximo; i > 16; --i) {
        while (bits[i] > 0) {
            int j = i - 2;
            while (j > 0 && bits[j] == 0)
                --j;
            bits[i] -= 2;
            bits[i - 1] += 1;
            bits[j + 1] += 2;
            bits[j] -= 1;
        }
    }
    // The reserved symbol is dropped from the longest length still in use, where its code is the
    // last one: all 1-bits.
    int i = maximo < 16 ? maximo : 16;
    while (i > 0 && bits[i] == 0)
        --i;
    if (i > 0)
        --bits[i]; // removes the reserved symbol

    tabla.bits.fill(0);
    for (int l = 1; l <= 16; ++l)
        tabla.bits[l] = static_cast<uint8_t>(bits[l]);
    int p = 0;
    // Symbols are listed by their unlimited length, shortest first, and by symbol number within a
    // length. The limited bits counts then assign lengths along this order. The reserved symbol is
    // left out because s stops at 255.
    for (int l = 1; l <= maximo; ++l) {
        for (int s = 0; s < 256; ++s) {
            if (tamano[s] == l)
                tabla.huffval[p++] = static_cast<uint8_t>(s);
        }
    }
    tabla.simbolos = p;
}

// Assigns codes canonically: consecutive values within a length, shifted left by one between
// lengths. Example: bits[1]=1 and bits[2]=1 give the first symbol code 0 and the second code
// binary 10.
ErrorJpeg ExpandHuffmanTable(TablaHuffman& tabla, int maxSimbolo)
{
    const ErrorJpeg mala{1, "Bad Huffman Table"};
    tabla.largo.fill(0);
    tabla.codigo.fill(0);
    int total = 0;
    for (int l = 1; l <= 16; ++l)
        total += tabla.bits[l];
    if (total > 256 || total == 0)
        return mala;
    uint32_t codigo = 0;
    int p = 0;
    for (int l = 1; l <= 16; ++l) {
        for (int n = 0; n < tabla.bits[l]; ++n) {
            const int s = tabla.huffval[p++];
            if (s > maxSimbolo || tabla.largo[s] != 0)
                return mala;
            tabla.largo[s] = static_cast<uint8_t>(l);
            tabla.codigo[s] = static_cast<uint16_t>(codigo++);
        }
        // A length whose codes reach 2^l is rejected. Even a complete code fails here, for example
        // bits[1]=2 leaves codigo at 2; the reserved symbol in BuildCodeLengths keeps that from
        // happening.
        if (codigo >= (1u << l))
            return mala;
        codigo <<= 1;
    }
    return {};
}

// The SSE2 path compares 16 values at a time with zero and packs the two 16-bit masks into bytes,
// so movemask yields one bit per value; the set bits mark zeros and are inverted at the end.
uint64_t NoCeros(const int16_t* bloque)
{
#if defined(__SSE2__)
    uint64_t ceros = 0;
    const __m128i cero = _mm_setzero_si128();
    for (int i = 0; i < 4; ++i) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bloque + 16 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bloque + 16 * i + 8));
        const __m128i iguales = _mm_packs_epi16(_mm_cmpeq_epi16(a, cero), _mm_cmpeq_epi16(b, cero));
        ceros |= uint64_t(static_cast<uint32_t>(_mm_movemask_epi8(iguales))) << (16 * i);
    }
    return ~ceros;
#else
    uint64_t m = 0;
    for (int k = 0; k < 64; ++k)
        m |= uint64_t(bloque[k] != 0) << k;
    return m;
#endif
}

// Each block's DC is taken relative to the previous block's DC, starting from 0. Example: DCs 5
// then 3 count category 3 (for 5) and category 2 (for -2).
void CountDCSymbols(const int16_t* coef, int bloques, CuentasHuffman& cuentas)
{
    int predictor = 0;
    for (int b = 0; b < bloques; ++b) {
        const int dc = coef[64 * b];
        ++cuentas[Categoria(dc - predictor)];
        predictor = dc;
    }
}

namespace {

// The AC symbols of a block in coding order: a ZRL (0xF0) for every 16 zeros
// that precede a value beyond 15, then run * 16 + category with the value,
// and an EOB (0x00) when the block ends with zeros.
template <class Simbolo> inline void RecorrerAC(const int16_t* bloque, Simbolo&& simbolo)
{
    // Bit 0 (the DC) is removed, and each lowest set bit gives the next non-zero position.
    // Example: non-zero values at 1 and 20 give the symbol cat, then one ZRL for 16 of the 18
    // zeros, then 0x20 + cat, then an EOB.
    uint64_t m = NoCeros(bloque) & ~uint64_t{1};
    int anterior = 0;
    while (m != 0) {
        const int k = __builtin_ctzll(m);
        m &= m - 1;
        int corrida = k - anterior - 1;
        while (corrida > 15) {
            simbolo(0xF0, 0, 0);
            corrida -= 16;
        }
        const int v = bloque[k];
        const int cat = Categoria(v);
        simbolo(corrida * 16 + cat, cat, v);
        anterior = k;
    }
    // When position 63 is non-zero the block ends without an EOB.
    if (anterior < 63)
        simbolo(0x00, 0, 0);
}

// The low `cat` bits of v, or of v - 1 when v is negative.
inline uint32_t BitsAdicionales(int v, int cat)
{
    // Examples: v=3 in category 2 gives 11; v=-3 gives the low two bits of -4, that is 00; v=-1 in
    // category 1 gives 0.
    return static_cast<uint32_t>(v < 0 ? v - 1 : v) & ((1u << cat) - 1);
}

} // namespace

void CountBlockSymbols(const int16_t* coef, int bloques, CuentasHuffman& cuentas)
{
    for (int b = 0; b < bloques; ++b)
        RecorrerAC(coef + 64 * b, [&cuentas](int simbolo, int, int) { ++cuentas[simbolo]; });
}

// Sends whole bytes from the top of the pending bits. WriteBits calls this once 32 bits are
// pending, so fewer than 32 remain before a write of at most 27 bits, and the 64-bit accumulator
// is never exceeded.
void EscritorBits::vaciar()
{
    while (pendientes_ >= 8) {
        pendientes_ -= 8;
        const auto b = static_cast<uint8_t>(acumulador_ >> pendientes_);
        salida_.push_back(b);
        if (b == 0xFF)
            salida_.push_back(0x00);
    }
}

void EscritorBits::FlushBits()
{
    vaciar();
    if (pendientes_ > 0) {
        const int relleno = 8 - pendientes_;
        // Example: with 3 bits pending, 5 one-bits complete the byte.
        acumulador_ = (acumulador_ << relleno) | ((1u << relleno) - 1);
        pendientes_ = 8;
        vaciar();
    }
    ResetBitBuffer();
}

void EncodeBlock(EscritorBits& bits, const int16_t* bloque, int& predictor, const TablaHuffman& dc,
                 const TablaHuffman& ac)
{
    // The predictor takes this block's DC so that the next block codes its difference from it.
    const int diferencia = bloque[0] - predictor;
    predictor = bloque[0];
    const int cat = Categoria(diferencia);
    // Code and additional bits go out in one call: at most 16 + 11 bits.
    bits.WriteBits(dc.largo[cat] + cat, (uint32_t{dc.codigo[cat]} << cat) | BitsAdicionales(diferencia, cat));
    // ZRL and EOB arrive with c=0, so only their code is written.
    RecorrerAC(bloque, [&](int simbolo, int c, int v) {
        bits.WriteBits(ac.largo[simbolo] + c, (uint32_t{ac.codigo[simbolo]} << c) | BitsAdicionales(v, c));
    });
}
