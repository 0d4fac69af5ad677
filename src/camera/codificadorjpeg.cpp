/*
 * A JPEG encoder in two stages. Muestrear converts an RGB, BGR or BGRX picture with any row stride
 * to Y, Cb and Cr, shrinks each component to its sampling factors by area averaging, and stores
 * the quantised DCT coefficients of every 8×8 block, in zig-zag order, in one memory-mapped store.
 * Codificar then groups the components into scans, builds Huffman tables from counts of those
 * coefficients, and writes markers, tables and scans into a byte vector. Quantisation slots,
 * sampling factors and the comment persist between calls; SaveFile encodes and writes through a
 * temporary file that is linked or renamed into place.
 */
#include "codificadorjpeg.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Base tables of T.81 Annex K (K.1 luminance, K.2 chrominance), natural order.
constexpr std::array<uint16_t, 64> BaseLuminancia = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55, //
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62, //
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92, //
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};
constexpr std::array<uint16_t, 64> BaseCrominancia = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, //
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99, //
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, //
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

// Scale factors of the transform: f(k) = 1 / (2 sqrt2 s(k)).
constexpr double FactorEscala[8] = {0.353553390593273, 0.25489778955208,  0.270598050073098,
                                    0.300672443467523, 0.353553390593273, 0.449988111568207,
                                    0.653281482438186, 1.28145772387074};

// Colour conversion: Y, Cb, Cr from R, G, B (single-precision coefficients).
constexpr float Conversion[3][3] = {
    {0.299f, 0.587f, 0.114f},
    {-0.16874f, -0.33126f, 0.5f},
    {0.5f, -0.41869f, -0.08131f},
};
// Only Y is moved by -128 to centre on zero; the Cb and Cr rows of Conversion each sum to zero, so
// a grey pixel already gives 0 there.
constexpr double Desplazamiento[3] = {-128.0, 0.0, 0.0};

const ErrorJpeg MuestreoInvalido{1, "Invalid Sampling Value"};
const ErrorJpeg FueraDeRango{9, "Subscript out of range"};

// The hot loops are also built for AVX2, chosen at run time.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__linux__)
#define VARIANTES_CPU __attribute__((target_clones("avx2", "default")))
#else
#define VARIANTES_CPU
#endif
// Forced inlining puts these helpers inside each caller, so every target clone of a caller gets
// them built for its own instruction set.
#define EN_LINEA __attribute__((always_inline)) inline

using v8f = float __attribute__((vector_size(32)));
using v8d = double __attribute__((vector_size(64)));

// Single-precision value times a double-precision constant, kept in single.
EN_LINEA v8f PorConstante(v8f a, double c)
{
    // Both helpers widen each lane to double, compute there, and round once back to single.
    return __builtin_convertvector(__builtin_convertvector(a, v8d) * c, v8f);
}
EN_LINEA v8f PorConstanteMas(double c, v8f a, v8f b)
{
    return __builtin_convertvector(c * __builtin_convertvector(a, v8d) + __builtin_convertvector(b, v8d),
                                   v8f);
}

// One 8-point pass of the scaled forward DCT (Arai, Agui and Nakajima) on
// eight lanes at once: d[0..7] are the elements, each lane one line.
EN_LINEA void PasadaDCT(v8f* d)
{
    // Even part: sums of mirrored elements give outputs 0, 2, 4 and 6; the differences t4..t7 feed
    // the odd outputs below.
    const v8f t0 = d[0] + d[7], t7 = d[0] - d[7];
    const v8f t1 = d[1] + d[6], t6 = d[1] - d[6];
    const v8f t2 = d[2] + d[5], t5 = d[2] - d[5];
    const v8f t3 = d[3] + d[4], t4 = d[3] - d[4];

    const v8f e10 = t0 + t3, e13 = t0 - t3, e11 = t1 + t2, e12 = t1 - t2;
    d[0] = e10 + e11;
    d[4] = e10 - e11;
    const v8f z1 = PorConstante(e12 + e13, 0.707106781186548);
    d[2] = e13 + z1;
    d[6] = e13 - z1;

    const v8f o10 = t4 + t5, o11 = t5 + t6, o12 = t6 + t7;
    const v8f z5 = PorConstante(o10 - o12, 0.382683432365091);
    const v8f z2 = PorConstanteMas(0.541196100146196, o10, z5);
    const v8f z4 = PorConstanteMas(1.30656296487638, o12, z5);
    const v8f z3 = PorConstante(o11, 0.707106781186548);
    const v8f z11 = t7 + z3, z13 = t7 - z3;
    d[5] = z13 + z2;
    d[3] = z13 - z2;
    d[1] = z11 + z4;
    d[7] = z11 - z4;
}

EN_LINEA void Transponer(v8f* d)
{
    alignas(32) float m[64];
    // Copied through plain float arrays; after the swap, vector k holds what was lane k of every
    // vector.
    std::memcpy(m, d, sizeof m);
    alignas(32) float t[64];
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            t[c * 8 + r] = m[r * 8 + c];
    std::memcpy(d, t, sizeof t);
}

// Where the coefficient of each zig-zag position lies after the two passes:
// the row pass runs on the transposed block, so (row v, column u) sits at
// 8u + v.
constexpr std::array<uint8_t, 64> PosicionTranspuesta()
{
    std::array<uint8_t, 64> p{};
    constexpr uint8_t natural[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                     12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                     35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                     58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    // Zig-zag position 2 is natural 8, row 1 column 0, so it is read at 0·8 + 1 = 1; position 1,
    // natural 1, is read at 8.
    for (int z = 0; z < 64; ++z)
        p[z] = static_cast<uint8_t>((natural[z] % 8) * 8 + natural[z] / 8);
    return p;
}
constexpr std::array<uint8_t, 64> ZigZagTranspuesto = PosicionTranspuesta();

// Transform and quantise one block of samples (natural order, 8 rows of 8)
// with the multipliers (laid out like the transposed result) into 64 values
// in zig-zag order.
VARIANTES_CPU void TransformarYCuantizar(v8f* filas, const float* multiplicadores, int16_t* salida)
{
    // The pass, a transpose and the same pass transform both directions with lane-wise code; the
    // result stays transposed. The multipliers, placed at transposed positions by SetQuantTable,
    // apply the scale factors and divide by the quantiser in one product.
    PasadaDCT(filas);
    Transponer(filas);
    PasadaDCT(filas);
    alignas(32) float producto[64];
    for (int k = 0; k < 8; ++k) {
        v8f m;
        std::memcpy(&m, multiplicadores + 8 * k, sizeof m);
        const v8f p = filas[k] * m;
        std::memcpy(producto + 8 * k, &p, sizeof p);
    }
    alignas(16) int16_t entero[64];
#if defined(__SSE2__)
    // Rounds to the nearest integer, halves to even (the default mode), and
    // saturates to 16 bits.
    for (int k = 0; k < 64; k += 8) {
        const __m128i a = _mm_cvtps_epi32(_mm_load_ps(producto + k));
        const __m128i b = _mm_cvtps_epi32(_mm_load_ps(producto + k + 4));
        _mm_store_si128(reinterpret_cast<__m128i*>(entero + k), _mm_packs_epi32(a, b));
    }
#else
    // Same result as the SSE2 path: lrint rounds in the current mode (halves to even by default,
    // 2.5 to 2 and 3.5 to 4) and the clamp stands in for saturation.
    for (int k = 0; k < 64; ++k)
        entero[k] = static_cast<int16_t>(std::clamp<long>(std::lrint(producto[k]), -32768, 32767));
#endif
    // Gathered into zig-zag order through the transposed positions.
    for (int z = 0; z < 64; ++z)
        salida[z] = entero[ZigZagTranspuesto[z]];
}

// One row of samples of a component: R cR + G cG + B cB + offset. Every
// product of an 8-bit value and a single-precision coefficient, and their
// sum, is exact in double precision; the sample is that sum rounded once to
// single precision.
VARIANTES_CPU void ConvertirFila(const int32_t* r, const int32_t* g, const int32_t* b, int n, const double* k,
                                 float* salida)
{
    const double cR = k[0], cG = k[1], cB = k[2], d = k[3];
    for (int x = 0; x < n; ++x)
        salida[x] = static_cast<float>(r[x] * cR + g[x] * cG + b[x] * cB + d);
}

// A picture as read in place: first pixel, bytes from one row to the next (may exceed the width in
// pixels), and bytes per pixel.
struct Fuente {
    const uint8_t* pixeles;
    std::ptrdiff_t paso;
    int tamanoPixel;
    int iR, iG, iB; // byte of each colour within a pixel
};

Fuente DescribirFuente(const uint8_t* pixeles, std::ptrdiff_t paso, DisposicionPixel d)
{
    switch (d) {
    case DisposicionPixel::RGB:
        return {pixeles, paso, 3, 0, 1, 2};
    case DisposicionPixel::BGR:
        return {pixeles, paso, 3, 2, 1, 0};
    case DisposicionPixel::BGRX:
        break;
    }
    // BGRX, and any layout not listed, reads as four-byte pixels whose fourth byte is ignored.
    return {pixeles, paso, 4, 2, 1, 0};
}

// Area-averaging reduction of a picture to ancho x alto (never larger than
// the source), as the halftone stretch does; the result is RGB.
std::vector<uint8_t> Reducir(const Fuente& f, int X, int Y, int ancho, int alto)
{
    struct Peso {
        int desde, hasta;
        std::vector<double> w;
    };
    // The weight of source s for destination i is the overlap of [i·escala, (i+1)·escala) with [s,
    // s+1), over escala, so each set sums to 1. 5 to 2: escala 2.5; destination 0 takes sources 0,
    // 1, 2 at 0.4, 0.4, 0.2, destination 1 takes 2, 3, 4 at 0.2, 0.4, 0.4.
    auto pesos = [](int origen, int destino) {
        std::vector<Peso> r(destino);
        const double escala = static_cast<double>(origen) / destino;
        for (int i = 0; i < destino; ++i) {
            const double a = i * escala, b = (i + 1) * escala;
            Peso& p = r[i];
            p.desde = static_cast<int>(std::floor(a));
            p.hasta = std::min(origen, static_cast<int>(std::ceil(b)));
            for (int s = p.desde; s < p.hasta; ++s)
                p.w.push_back((std::min<double>(b, s + 1) - std::max<double>(a, s)) / escala);
        }
        return r;
    };
    const std::vector<Peso> px = pesos(X, ancho), py = pesos(Y, alto);
    // Horizontal pass first, kept in float for every source row; the vertical pass then weights
    // those rows and rounds once.
    std::vector<float> horizontal(static_cast<size_t>(Y) * ancho * 3);
    for (int y = 0; y < Y; ++y) {
        const uint8_t* fila = f.pixeles + f.paso * y;
        float* out = horizontal.data() + static_cast<size_t>(y) * ancho * 3;
        for (int i = 0; i < ancho; ++i) {
            double r = 0, g = 0, b = 0;
            for (int s = px[i].desde; s < px[i].hasta; ++s) {
                const uint8_t* p = fila + s * f.tamanoPixel;
                const double w = px[i].w[s - px[i].desde];
                r += w * p[f.iR];
                g += w * p[f.iG];
                b += w * p[f.iB];
            }
            out[3 * i] = static_cast<float>(r);
            out[3 * i + 1] = static_cast<float>(g);
            out[3 * i + 2] = static_cast<float>(b);
        }
    }
    std::vector<uint8_t> rgb(static_cast<size_t>(alto) * ancho * 3);
    for (int j = 0; j < alto; ++j) {
        for (int k = 0; k < ancho * 3; ++k) {
            double v = 0;
            for (int s = py[j].desde; s < py[j].hasta; ++s)
                v += py[j].w[s - py[j].desde] * horizontal[static_cast<size_t>(s) * ancho * 3 + k];
            rgb[static_cast<size_t>(j) * ancho * 3 + k] =
                static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
        }
    }
    return rgb;
}

void Marcador(std::vector<uint8_t>& s, uint8_t m)
{
    s.push_back(0xFF);
    s.push_back(m);
}
void Entero16(std::vector<uint8_t>& s, int v)
{
    // Big-endian: 300 gives 0x01 then 0x2C.
    s.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    s.push_back(static_cast<uint8_t>(v & 0xFF));
}

} // namespace

CodificadorJpeg::Memoria::Memoria(size_t bytes)
{
    constexpr size_t Grande = size_t{2} << 20; // one huge page
    if (bytes == 0)
        return;
    // Pages are made present in one call rather than faulted in one by one
    // as the coefficients are written; a large store also starts on a huge-
    // page boundary and asks for huge pages.
    const bool grande = bytes >= Grande;
    // A huge-page store maps one spare huge page, so its start can move up to a boundary and still
    // leave bytes: a mapping 4 KiB past a boundary puts the data 2 MiB − 4 KiB further on.
    tamanoMapa_ = grande ? bytes + Grande : bytes;
    mapa_ = ::mmap(nullptr, tamanoMapa_, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | (grande ? 0 : MAP_POPULATE), -1, 0);
    // A failed mapping becomes bad_alloc, which Muestrear turns into its return of 1.
    if (mapa_ == MAP_FAILED) {
        mapa_ = nullptr;
        throw std::bad_alloc();
    }
    uintptr_t inicio = reinterpret_cast<uintptr_t>(mapa_);
    if (grande) {
        // Rounds up to the next 2 MiB boundary; the huge-page advice covers the whole mapping, the
        // early population only the aligned bytes in use.
        inicio = (inicio + Grande - 1) & ~(uintptr_t{Grande} - 1);
#ifdef MADV_HUGEPAGE
        ::madvise(mapa_, tamanoMapa_, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
        ::madvise(reinterpret_cast<void*>(inicio), bytes, MADV_POPULATE_WRITE);
#endif
    }
    datos_ = reinterpret_cast<int16_t*>(inicio);
}

CodificadorJpeg::Memoria& CodificadorJpeg::Memoria::operator=(Memoria&& o) noexcept
{
    // Frees its own mapping through the destructor, then takes o's and empties o, so only one of
    // them ever unmaps it.
    if (this != &o) {
        this->~Memoria();
        datos_ = o.datos_;
        mapa_ = o.mapa_;
        tamanoMapa_ = o.tamanoMapa_;
        o.datos_ = nullptr;
        o.mapa_ = nullptr;
        o.tamanoMapa_ = 0;
    }
    return *this;
}

CodificadorJpeg::Memoria::~Memoria()
{
    // Unmaps from mapa_ with tamanoMapa_, the whole mapping with its alignment slack, not from
    // datos_.
    if (mapa_)
        ::munmap(mapa_, tamanoMapa_);
    datos_ = nullptr;
    mapa_ = nullptr;
}

CodificadorJpeg::CodificadorJpeg()
{
    // Y sampled 2×2, Cb and Cr 1×1; quality 75 then fills quantisation slots 0 and 1.
    SetSamplingFrequencies(2, 2, 1, 1, 1, 1);
    setQuality(75);
}

void CodificadorJpeg::setQuality(int32_t vData)
{
    // Values outside 1..100 leave calidad_ and the tables as they were.
    if (vData < 1 || vData > 100)
        return;
    calidad_ = vData;
    // Quality 75 gives escala 50: base 16 makes (800 + 50) / 100 = 8.5, rounded halves-to-even to
    // 8. Quality 100 gives escala 0, so each entry is 0.5 rounded to 0, then clamped to 1.
    const double escala = vData < 50 ? std::nearbyint(5000.0 / vData) : 200.0 - 2.0 * vData;
    for (int slot = 0; slot < 2; ++slot) {
        const auto& base = slot == 0 ? BaseLuminancia : BaseCrominancia;
        std::array<uint16_t, 64> tabla{};
        for (int z = 0; z < 64; ++z) {
            const double e = std::nearbyint((base[OrdenNatural[z]] * escala + 50.0) / 100.0);
            tabla[z] = static_cast<uint16_t>(std::clamp(e, 1.0, 255.0));
        }
        // Slot 0 gets the luminance table, slot 1 the chrominance one.
        SetQuantTable(slot, tabla);
    }
}

ErrorJpeg CodificadorJpeg::SetQuantTable(int slot, const std::array<uint16_t, 64>& entradas)
{
    // The whole table is checked before any slot changes.
    for (uint16_t e : entradas) {
        if (e < 1 || e > 255)
            return {1, "Bad Quantization Table"};
    }
    // slot & 3 keeps the index within the four slots: slot 5 writes slot 1.
    Ranura& r = ranuras_[slot & 3];
    r.valores = entradas;
    for (int z = 0; z < 64; ++z) {
        const int n = OrdenNatural[z];
        const int fila = n / 8, columna = n % 8;
        // Each multiplier lands where TransformarYCuantizar reads zig-zag coefficient z, so one
        // product per coefficient both finishes the scaled transform and quantises.
        r.multiplicadores[ZigZagTranspuesto[z]] =
            static_cast<float>(FactorEscala[columna] * FactorEscala[fila] / entradas[z]);
    }
    return {};
}

ErrorJpeg CodificadorJpeg::SetSamplingFrequencies(int32_t H1, int32_t V1, int32_t H2, int32_t V2, int32_t H3,
                                                  int32_t V3)
{
    auto valido = [](int32_t f) {
        return f >= 1 && f <= 4;
    };
    if (!valido(H1) || !valido(V1))
        return MuestreoInvalido;
    std::vector<Componente> nuevos;
    // All four chroma factors zero means one component, a greyscale picture.
    if (H2 == 0 && V2 == 0 && H3 == 0 && V3 == 0) {
        nuevos.resize(1);
    } else {
        for (int32_t f : {H2, H3, V2, V3}) {
            if (!valido(f))
                return MuestreoInvalido;
        }
        nuevos.resize(3);
        nuevos[0].h = H1;
        nuevos[0].v = V1;
        nuevos[1].h = H2;
        nuevos[1].v = V2;
        nuevos[2].h = H3;
        nuevos[2].v = V3;
        // Cb and Cr use table slot 1.
        nuevos[1].tabla = nuevos[2].tabla = 1;
    }
    // Nothing changes until every factor has passed; ids run 1, 2, 3 and comp_ is replaced as a
    // whole.
    hmax_ = vmax_ = 1;
    for (size_t c = 0; c < nuevos.size(); ++c) {
        nuevos[c].id = static_cast<uint8_t>(c + 1);
        hmax_ = std::max(hmax_, nuevos[c].h);
        vmax_ = std::max(vmax_, nuevos[c].v);
    }
    comp_ = std::move(nuevos);
    return {};
}

ErrorJpeg CodificadorJpeg::setComment(const std::string& vData)
{
    // The segment's 16-bit length also counts its own two bytes: 65533 + 2 = 65535.
    if (vData.size() > 65533)
        return {1, "Illegal Comment Length"};
    comentario_ = vData;
    return {};
}

// Returns 1 for no picture, a side outside 1..65535 or no memory, 0 otherwise. comp_, almacen_, x_
// and y_ change only after every block is done, so a failure keeps the previous result.
int32_t CodificadorJpeg::Muestrear(const uint8_t* pixeles, int32_t ancho, int32_t alto, std::ptrdiff_t paso,
                                   DisposicionPixel disposicion)
{
    if (pixeles == nullptr || ancho <= 0 || alto <= 0 || ancho > 65535 || alto > 65535)
        return 1;
    const int X = ancho, Y = alto;
    const Fuente original = DescribirFuente(pixeles, paso, disposicion);
    try {
        std::vector<Componente> nuevos(comp_.size());
        size_t total = 0;
        for (size_t i = 0; i < nuevos.size(); ++i) {
            Componente& c = nuevos[i];
            c.id = comp_[i].id;
            c.h = comp_[i].h;
            c.v = comp_[i].v;
            c.tabla = comp_[i].tabla;
            // Sampled size rounds up: 641 wide with h 1 and hmax_ 2 gives (641 + 1) / 2 = 321,
            // padded to pw 328; Y with h 2 keeps 641, padded to 648.
            c.cw = static_cast<int>((static_cast<int64_t>(X) * c.h + hmax_ - 1) / hmax_);
            c.ch = static_cast<int>((static_cast<int64_t>(Y) * c.v + vmax_ - 1) / vmax_);
            c.pw = (c.cw + 7) / 8 * 8;
            c.ph = (c.ch + 7) / 8 * 8;
            c.cantidad = static_cast<size_t>(c.pw) * c.ph;
            c.muestreado = true;
            total += c.cantidad;
        }
        // One store for all components, cut in order into each one's share.
        Memoria memoria(total * sizeof(int16_t));
        int16_t* siguiente = memoria.datos();
        for (Componente& c : nuevos) {
            c.coef = siguiente;
            siguiente += c.cantidad;
        }

        // Components of the same padded size share one drawing of the picture,
        // made at the first one's sampled size.
        std::vector<uint8_t> reducida;
        size_t primero = 0;
        // With the default factors Y forms one group and Cb with Cr another, so the picture is
        // reduced once for both chroma components.
        while (primero < nuevos.size()) {
            size_t fin = primero + 1;
            while (fin < nuevos.size() && nuevos[fin].pw == nuevos[primero].pw &&
                   nuevos[fin].ph == nuevos[primero].ph)
                ++fin;
            const int cw = nuevos[primero].cw, ch = nuevos[primero].ch;
            const int pw = nuevos[primero].pw, ph = nuevos[primero].ph;
            Fuente f = original;
            // reducida is replaced only when the next group starts, after f has been used for this
            // one.
            if (cw != X || ch != Y) {
                reducida = Reducir(original, X, Y, cw, ch);
                f = DescribirFuente(reducida.data(), static_cast<std::ptrdiff_t>(cw) * 3,
                                    DisposicionPixel::RGB);
            }

            const int n = static_cast<int>(fin - primero);
            double coeficientes[3][4];
            for (int k = 0; k < n; ++k) {
                // c = primero + k picks the Y, Cb or Cr row of Conversion for each component of
                // the group.
                const int c = static_cast<int>(primero) + k; // Y, Cb, Cr
                for (int j = 0; j < 3; ++j)
                    coeficientes[k][j] = Conversion[c][j];
                coeficientes[k][3] = Desplazamiento[c];
            }

            // Eight sample rows of each component, padded by replication.
            std::vector<int32_t> rgb(static_cast<size_t>(3) * pw);
            int32_t* const pr = rgb.data();
            int32_t* const pg = pr + pw;
            int32_t* const pb = pg + pw;
            // Eight rows of pw samples for each of the group's n components.
            std::vector<float> filas(static_cast<size_t>(n) * 8 * pw);
            const int bpr = pw / 8;
            for (int br = 0; br < ph / 8; ++br) {
                for (int r = 0; r < 8; ++r) {
                    // Rows past ch repeat the last one, filling the bottom blocks.
                    const int sy = std::min(br * 8 + r, ch - 1);
                    const uint8_t* p = f.pixeles + f.paso * sy;
                    for (int x = 0; x < cw; ++x, p += f.tamanoPixel) {
                        pr[x] = p[f.iR];
                        pg[x] = p[f.iG];
                        pb[x] = p[f.iB];
                    }
                    // Columns past cw repeat the last sample: with cw 321 and pw 328, columns 321
                    // to 327 copy column 320.
                    for (int x = cw; x < pw; ++x) {
                        pr[x] = pr[cw - 1];
                        pg[x] = pg[cw - 1];
                        pb[x] = pb[cw - 1];
                    }
                    for (int k = 0; k < n; ++k)
                        ConvertirFila(pr, pg, pb, pw, coeficientes[k],
                                      &filas[(static_cast<size_t>(k) * 8 + r) * pw]);
                }
                for (int k = 0; k < n; ++k) {
                    Componente& c = nuevos[primero + k];
                    const float* mult = ranuras_[c.tabla].multiplicadores.data();
                    for (int bc = 0; bc < bpr; ++bc) {
                        v8f bloque[8];
                        for (int r = 0; r < 8; ++r)
                            std::memcpy(&bloque[r], &filas[(static_cast<size_t>(k) * 8 + r) * pw + bc * 8],
                                        sizeof(v8f));
                        // A component's blocks are stored block row by block row, 64 coefficients
                        // each.
                        TransformarYCuantizar(bloque, mult,
                                              c.coef + (static_cast<size_t>(br) * bpr + bc) * 64);
                    }
                }
            }
            primero = fin;
        }
        // Moving almacen_ unmaps the previous store, which the replaced comp_ pointed into.
        comp_ = std::move(nuevos);
        almacen_ = std::move(memoria);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    x_ = X;
    y_ = Y;
    return 0;
}

// Scans hold at most three components and ten blocks per MCU. Default factors give 4 + 1 + 1 = 6
// blocks, one interleaved scan of all three; a 4×4 Y of 16 blocks is scanned alone and Cb with Cr
// share one.
std::vector<CodificadorJpeg::Grupo> CodificadorJpeg::AgruparEscaneos() const
{
    std::vector<Grupo> grupos;
    const int n = static_cast<int>(comp_.size());
    int inicio = 0, cuenta = 0;
    for (int i = 0; i < n; ++i) {
        const int bloques = comp_[i].h * comp_[i].v;
        // Adding this component would pass ten blocks: the group closes before it and it starts
        // the next; one that alone passes ten gets a scan of its own.
        if (cuenta + bloques > 10) {
            if (i > inicio) {
                grupos.push_back({inicio, i - 1});
                inicio = i;
                cuenta = bloques;
            } else {
                grupos.push_back({i, i});
                inicio = i + 1;
                cuenta = 0;
                continue;
            }
        } else {
            cuenta += bloques;
        }
        // A group also closes at three components or at the last one.
        if (i - inicio + 1 == 3 || i == n - 1) {
            grupos.push_back({inicio, i});
            inicio = i + 1;
            cuenta = 0;
        }
    }
    return grupos;
}

// DC categories of an interleaved component in MCU order. A dummy block
// counts category 0 and one end-of-block in the AC counts, so the AC table
// always holds the code those blocks are written with.
void CodificadorJpeg::CollectStatistics(int c, CuentasHuffman& dc, CuentasHuffman& ac) const
{
    const Componente& k = comp_[c];
    // MCUs cover ceil(width / 8·hmax_): 641 wide with hmax_ 2 gives 41 MCUs, 82 Y block columns; Y
    // is stored 81 blocks wide, so each MCU row ends in a dummy Y block.
    const int mcuPorFila = (x_ + 8 * hmax_ - 1) / (8 * hmax_);
    const int filasMcu = (y_ + 8 * vmax_ - 1) / (8 * vmax_);
    const int bpr = k.bloquesPorFila(), filas = k.filasDeBloques();
    int predictor = 0;
    for (int my = 0; my < filasMcu; ++my) {
        for (int mx = 0; mx < mcuPorFila; ++mx) {
            for (int v = 0; v < k.v; ++v) {
                for (int h = 0; h < k.h; ++h) {
                    const int r = my * k.v + v, col = mx * k.h + h;
                    if (r >= filas || col >= bpr) {
                        // The predictor is left unchanged, matching WriteScan, whose dummy blocks
                        // repeat it.
                        ++dc[0];
                        ++ac[0x00];
                        continue;
                    }
                    const int valor = k.coef[(static_cast<size_t>(r) * bpr + col) * 64];
                    ++dc[Categoria(valor - predictor)];
                    predictor = valor;
                }
            }
        }
    }
}

int64_t CodificadorJpeg::OptimizeHuffmanTables(const std::vector<Grupo>& grupos, ErrorJpeg& error)
{
    const int n = static_cast<int>(comp_.size());
    // intercalado marks components scanned with others; tables are built only for slots some
    // scanned component uses.
    std::vector<bool> intercalado(n, false);
    bool usada[4] = {};
    for (const Grupo& g : grupos) {
        for (int c = g.primero; c <= g.ultimo; ++c) {
            intercalado[c] = g.ultimo > g.primero;
            usada[comp_[c].tabla] = true;
        }
    }
    int64_t bitsEstimados = 0;
    for (int t = 0; t < 4; ++t) {
        if (!usada[t])
            continue;
        CuentasHuffman dc{}, ac{};
        for (int c = 0; c < n; ++c) {
            if (comp_[c].tabla != t)
                continue;
            const int bloques = static_cast<int>(comp_[c].cantidad / 64);
            // Interleaved components are counted in MCU order with dummy blocks, since DC
            // differences depend on block order; a component scanned alone is counted in storage
            // order, as WriteComponentScan writes it.
            if (intercalado[c])
                CollectStatistics(c, dc, ac);
            else
                CountDCSymbols(comp_[c].coef, bloques, dc);
            CountBlockSymbols(comp_[c].coef, bloques, ac);
        }
        // Copies are kept because BuildCodeLengths takes the counts by non-const reference, and
        // the estimate needs them as they were.
        const CuentasHuffman copiaDc = dc, copiaAc = ac;
        BuildCodeLengths(dc, dc_[t]);
        if ((error = ExpandHuffmanTable(dc_[t], 11)))
            return 0;
        // DC symbol k costs its code plus k extra bits; AC symbol s costs its code plus s % 16,
        // the size in its low four bits.
        for (int k = 0; k < 16; ++k)
            bitsEstimados += copiaDc[k] * (dc_[t].largo[k] + k);
        BuildCodeLengths(ac, ac_[t]);
        if ((error = ExpandHuffmanTable(ac_[t], 255)))
            return 0;
        for (int s = 0; s < 256; ++s)
            bitsEstimados += copiaAc[s] * (ac_[t].largo[s] + s % 16);
    }
    // Bytes, rounded up; Ensamblar uses them only to size the output.
    return (bitsEstimados + 7) / 8;
}

void CodificadorJpeg::WriteDHT(int indice, bool ac, std::vector<uint8_t>& s) const
{
    const TablaHuffman& t = ac ? ac_[indice] : dc_[indice];
    Marcador(s, 0xC4);
    // Length counts the two length bytes, the class-and-index byte, the 16 counts and the symbols;
    // AC tables add 16 to the index.
    Entero16(s, 2 + 1 + 16 + t.simbolos);
    s.push_back(static_cast<uint8_t>((ac ? 16 : 0) + indice));
    for (int l = 1; l <= 16; ++l)
        s.push_back(t.bits[l]);
    s.insert(s.end(), t.huffval.begin(), t.huffval.begin() + t.simbolos);
}

void CodificadorJpeg::WriteComponentScan(int c, std::vector<uint8_t>& s)
{
    // A component alone goes block by block in storage order, each row as many blocks as its
    // padded plane holds, with no dummy block; the DC predictor starts at 0.
    const Componente& k = comp_[c];
    Marcador(s, 0xDA);
    for (int b : {0x00, 0x08, 0x01, static_cast<int>(k.id), k.tabla * 16 + k.tabla, 0x00, 0x3F, 0x00})
        s.push_back(static_cast<uint8_t>(b));
    EscritorBits bits(s);
    int predictor = 0;
    const int bloques = static_cast<int>(k.cantidad / 64);
    for (int b = 0; b < bloques; ++b)
        EncodeBlock(bits, k.coef + static_cast<size_t>(b) * 64, predictor, dc_[k.tabla], ac_[k.tabla]);
    bits.FlushBits();
}

void CodificadorJpeg::WriteScan(const Grupo& g, std::vector<uint8_t>& s)
{
    const int ns = g.ultimo - g.primero + 1;
    Marcador(s, 0xDA);
    Entero16(s, 6 + 2 * ns);
    s.push_back(static_cast<uint8_t>(ns));
    for (int c = g.primero; c <= g.ultimo; ++c) {
        s.push_back(comp_[c].id);
        // One slot index serves both the DC and the AC table of a component.
        s.push_back(static_cast<uint8_t>(comp_[c].tabla * 16 + comp_[c].tabla));
    }
    for (int b : {0x00, 0x3F, 0x00})
        s.push_back(static_cast<uint8_t>(b));

    EscritorBits bits(s);
    int predictor[3] = {0, 0, 0};
    int16_t relleno[64] = {};
    const int mcuPorFila = (x_ + 8 * hmax_ - 1) / (8 * hmax_);
    const int filasMcu = (y_ + 8 * vmax_ - 1) / (8 * vmax_);
    // MCU by MCU, each component in turn adds its v rows of h blocks, each component keeping its
    // own DC predictor.
    for (int my = 0; my < filasMcu; ++my) {
        for (int mx = 0; mx < mcuPorFila; ++mx) {
            for (int c = g.primero; c <= g.ultimo; ++c) {
                const Componente& k = comp_[c];
                const int bpr = k.bloquesPorFila(), filas = k.filasDeBloques();
                int& pred = predictor[c - g.primero];
                for (int v = 0; v < k.v; ++v) {
                    for (int h = 0; h < k.h; ++h) {
                        const int r = my * k.v + v, col = mx * k.h + h;
                        if (r >= filas || col >= bpr) {
                            // A dummy block has zero AC and DC equal to the predictor, so it codes
                            // as difference 0 and one end-of-block, the symbols CollectStatistics
                            // counted for it.
                            relleno[0] = static_cast<int16_t>(pred);
                            EncodeBlock(bits, relleno, pred, dc_[k.tabla], ac_[k.tabla]);
                        } else {
                            EncodeBlock(bits, k.coef + (static_cast<size_t>(r) * bpr + col) * 64, pred,
                                        dc_[k.tabla], ac_[k.tabla]);
                        }
                    }
                }
            }
        }
    }
    bits.FlushBits();
}

void CodificadorJpeg::PlanScans(const std::vector<Grupo>& grupos, std::vector<uint8_t>& s)
{
    for (const Grupo& g : grupos) {
        if (g.primero == g.ultimo)
            WriteComponentScan(g.primero, s);
        else
            WriteScan(g, s);
    }
}

ErrorJpeg CodificadorJpeg::Codificar(std::vector<uint8_t>& s)
{
    try {
        return Ensamblar(s);
    } catch (const std::bad_alloc&) {
        // Running out of memory anywhere leaves s empty rather than half a file.
        s.clear();
        return {7, "Out of memory"};
    }
}

ErrorJpeg CodificadorJpeg::Ensamblar(std::vector<uint8_t>& s)
{
    // Codificar needs Muestrear first; a component without coefficients gives FueraDeRango.
    for (const Componente& c : comp_) {
        if (!c.muestreado)
            return FueraDeRango;
    }
    const std::vector<Grupo> grupos = AgruparEscaneos();
    ErrorJpeg error;
    const int64_t estimado = OptimizeHuffmanTables(grupos, error);
    if (error)
        return error;
    const bool color = comp_.size() == 3;
    // Only the slots written below are checked: 0 and 1 for three components, 0 alone otherwise.
    for (int t = 0; t < (color ? 2 : 1); ++t) {
        for (uint16_t v : ranuras_[t].valores) {
            if (v > 255)
                return {1, "Illegal precission in Quantization Table"};
        }
    }

    s.clear();
    // Reserved from the estimate; the buffer still grows if that falls short.
    s.reserve(static_cast<size_t>(std::nearbyint(estimado * 1.3 + 1000 + comentario_.size())) + 1);
    Marcador(s, 0xD8);
    static constexpr uint8_t App0[] = {0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',  0x00,
                                       0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
    s.insert(s.end(), std::begin(App0), std::end(App0));
    if (!comentario_.empty()) {
        Marcador(s, 0xFE);
        // The length counts itself; setComment keeps it within 16 bits.
        Entero16(s, static_cast<int>(comentario_.size()) + 2);
        s.insert(s.end(), comentario_.begin(), comentario_.end());
    }
    for (int t = 0; t < (color ? 2 : 1); ++t) {
        Marcador(s, 0xDB);
        Entero16(s, 2 + 1 + 64);
        s.push_back(static_cast<uint8_t>(t));
        // Entries go in the order they are stored, the zig-zag order of SetQuantTable.
        for (uint16_t v : ranuras_[t].valores)
            s.push_back(static_cast<uint8_t>(v));
    }
    Marcador(s, 0xC0);
    Entero16(s, 8 + 3 * static_cast<int>(comp_.size()));
    s.push_back(8);
    // Height goes before width.
    Entero16(s, y_);
    Entero16(s, x_);
    s.push_back(static_cast<uint8_t>(comp_.size()));
    for (const Componente& c : comp_) {
        s.push_back(c.id);
        // h in the high four bits, v in the low: 2×2 gives 0x22.
        s.push_back(static_cast<uint8_t>(c.h * 16 + c.v));
        s.push_back(static_cast<uint8_t>(c.tabla));
    }
    for (int t = 0; t < (color ? 2 : 1); ++t) {
        WriteDHT(t, false, s);
        WriteDHT(t, true, s);
    }
    PlanScans(grupos, s);
    Marcador(s, 0xD9);
    return {};
}

int32_t CodificadorJpeg::SaveFile(const std::string& FileName)
{
    // Returns 0 when written, 1 for an empty name, 2 when the name already exists, 3 on any other
    // failure; error_ keeps the details. lstat counts a link at the name even when dangling; a
    // directory passes here and fails in Escribir.
    error_ = {};
    if (FileName.empty())
        return 1;
    struct stat st;
    if (::lstat(FileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        return 2;
    std::vector<uint8_t> bytes;
    if ((error_ = Codificar(bytes)))
        return 3;
    if ((error_ = EscribirArchivoCompleto(FileName, bytes, false)))
        return error_.numero == 58 ? 2 : 3;
    return 0;
}

namespace {

ErrorJpeg ErrorDeArchivo(int e)
{
    return {75, std::strerror(e)};
}

// A new hidden file beside `ruta`: ".<name>.<pid>-<n>".
int CrearTemporal(const std::string& ruta, std::string& temporal)
{
    // "fotos/a.jpg" with process 1234 and counter 7 gives "fotos/.a.jpg.1234-7".
    const size_t barra = ruta.rfind('/');
    const std::string carpeta = barra == std::string::npos ? std::string() : ruta.substr(0, barra + 1);
    const std::string nombre = barra == std::string::npos ? ruta : ruta.substr(barra + 1);
    // Shared by every call and thread, so each try uses a fresh number.
    static std::atomic<unsigned> contador{0};
    for (int intento = 0; intento < 100; ++intento) {
        temporal =
            carpeta + "." + nombre + "." + std::to_string(::getpid()) + "-" + std::to_string(++contador);
        const int fd = ::open(temporal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // O_EXCL never reuses an existing name; only EEXIST leads to another try, up to 100, and
        // any other failure returns at once with errno from open.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

ErrorJpeg Escribir(const std::string& ruta, const std::vector<uint8_t>& bytes, bool reemplazar)
{
    if (ruta.empty() || ruta.back() == '/')
        return ErrorDeArchivo(EISDIR);
    std::string temporal;
    const int fd = CrearTemporal(ruta, temporal);
    if (fd < 0)
        return ErrorDeArchivo(errno);
    size_t escritos = 0;
    while (escritos < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + escritos, bytes.size() - escritos);
        // Writes may be partial; EINTR retries, and a zero-byte write counts as EIO so the loop
        // cannot spin.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int e = n < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(temporal.c_str());
            return ErrorDeArchivo(e);
        }
        escritos += static_cast<size_t>(n);
    }
    // A failing close can report an earlier write failure, so it is checked; every failure path
    // removes the temporary.
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(temporal.c_str());
        return ErrorDeArchivo(e);
    }
    struct stat st;
    // A directory at the target is refused before linking or renaming.
    if (::stat(ruta.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        ::unlink(temporal.c_str());
        return ErrorDeArchivo(EISDIR);
    }
    if (!reemplazar) {
        // A hard link never replaces an existing name; where the file system
        // has no links, test and rename.
        if (::link(temporal.c_str(), ruta.c_str()) == 0) {
            ::unlink(temporal.c_str());
            return {};
        }
        const int e = errno;
        // An EEXIST, or any name now present at the target, means the file exists, which SaveFile
        // turns into 2.
        if (e == EEXIST || ::lstat(ruta.c_str(), &st) == 0) {
            ::unlink(temporal.c_str());
            return {58, "File already exists"};
        }
        // These errors mean no hard links here, and fall through to rename after the test above
        // found no file; any other ends the write.
        if (e != EPERM && e != ENOTSUP && e != EOPNOTSUPP && e != ENOSYS && e != EXDEV) {
            ::unlink(temporal.c_str());
            return ErrorDeArchivo(e);
        }
    }
    // rename puts the finished file at the name in one step, replacing whatever is there.
    if (::rename(temporal.c_str(), ruta.c_str()) != 0) {
        const int e = errno;
        ::unlink(temporal.c_str());
        return ErrorDeArchivo(e);
    }
    return {};
}

} // namespace

ErrorJpeg EscribirArchivoCompleto(const std::string& ruta, const std::vector<uint8_t>& bytes, bool reemplazar)
{
    // Building the paths can throw bad_alloc; it becomes an out-of-memory error.
    try {
        return Escribir(ruta, bytes, reemplazar);
    } catch (const std::bad_alloc&) {
        return {7, "Out of memory"};
    }
}
