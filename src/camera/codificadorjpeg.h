#pragma once

// The photo encoder's core: baseline JPEG (JFIF 1.01), 8-bit samples, float
// transform, tables optimised for each image. Pixels in, bytes out; free of
// Qt (the QImage side is cJpeg in jpegqt.h).
//
// Use: SetSamplingFrequencies, setQuality and setComment in any order, then
// Muestrear with the pixels (quantises with the tables in force), then
// Codificar or SaveFile, as often as wanted, on the same coefficients.
// Nothing here throws: errors come back as results.

#include "entropiajpeg.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Byte order of the pixels handed to Muestrear.
enum class DisposicionPixel {
    RGB,  // 3 bytes: red, green, blue
    BGR,  // 3 bytes: blue, green, red
    BGRX, // 4 bytes: blue, green, red, unused (QImage RGB32 on little-endian)
};

class CodificadorJpeg {
public:
    CodificadorJpeg();

    // 1 to 100; any other value is ignored. Fills quantisation slots 0 and 1.
    void setQuality(int32_t vData);
    int32_t Quality() const { return calidad_; }

    // Factors 1 to 4 each; H2..V3 all 0 gives a greyscale image. Refused
    // ("Invalid Sampling Value") with the components left as they were.
    ErrorJpeg SetSamplingFrequencies(int32_t H1, int32_t V1, int32_t H2, int32_t V2, int32_t H3, int32_t V3);

    // The comment's bytes (Windows-1252); at most 65533, else "Illegal
    // Comment Length" and the comment stays.
    ErrorJpeg setComment(const std::string& vData);
    const std::string& Comment() const { return comentario_; }

    // Samples a picture of `ancho` x `alto` pixels whose rows lie `paso`
    // bytes apart, top row first. 0 done; 1 when the picture cannot be held
    // (no pixels, a size of 0, above 65535 or too large to allocate); the
    // components then keep what they held.
    int32_t Muestrear(const uint8_t* pixeles, int32_t ancho, int32_t alto, std::ptrdiff_t paso,
                      DisposicionPixel disposicion);

    // The whole file in memory. Fails (9 "Subscript out of range") when a
    // component was never sampled, with a table error, or (7 "Out of
    // memory") when the buffer cannot grow.
    ErrorJpeg Codificar(std::vector<uint8_t>& salida);

    // 0 written; 1 empty name; 2 a file of that name exists (nothing written);
    // 3 not written (the reason in UltimoError()). The file appears under its
    // name only when complete.
    int32_t SaveFile(const std::string& FileName);
    const ErrorJpeg& UltimoError() const { return error_; }

    // The quantisation table of a slot (0 to 3), in zig-zag order.
    const std::array<uint16_t, 64>& TablaCuantizacion(int slot) const { return ranuras_[slot & 3].valores; }
    // The quantised coefficients of a component (64 per block, zig-zag order,
    // blocks in raster order over its padded size).
    int Componentes() const { return static_cast<int>(comp_.size()); }
    std::span<const int16_t> Coeficientes(int c) const { return {comp_[c].coef, comp_[c].cantidad}; }

    // Replaces the table of a slot with entries given in zig-zag order
    // ("Bad Quantization Table" when one lies outside 1 to 255).
    ErrorJpeg SetQuantTable(int slot, const std::array<uint16_t, 64>& entradas);

private:
    // Zeroed memory for the coefficients of all components: one mapping,
    // advised for huge pages when large (few page faults for a big photo).
    class Memoria {
    public:
        Memoria() = default;
        explicit Memoria(size_t bytes);
        Memoria(Memoria&& o) noexcept { *this = std::move(o); }
        Memoria& operator=(Memoria&& o) noexcept;
        ~Memoria();
        int16_t* datos() const { return datos_; }

    private:
        int16_t* datos_ = nullptr;
        void* mapa_ = nullptr;
        size_t tamanoMapa_ = 0;
    };
    struct Componente {
        uint8_t id = 0;
        int h = 1, v = 1;
        int tabla = 0;
        int cw = 0, ch = 0;      // sampled size
        int pw = 0, ph = 0;      // padded to whole blocks
        int16_t* coef = nullptr; // inside almacen_
        size_t cantidad = 0;
        bool muestreado = false;
        int bloquesPorFila() const { return pw / 8; }
        int filasDeBloques() const { return ph / 8; }
    };
    struct Ranura {
        std::array<uint16_t, 64> valores{};
        std::array<float, 64> multiplicadores{}; // natural order
    };
    struct Grupo {
        int primero = 0, ultimo = 0; // scan positions
    };

    ErrorJpeg Ensamblar(std::vector<uint8_t>& salida);
    std::vector<Grupo> AgruparEscaneos() const;
    int64_t OptimizeHuffmanTables(const std::vector<Grupo>& grupos, ErrorJpeg& error);
    void CollectStatistics(int c, CuentasHuffman& dc, CuentasHuffman& ac) const;
    void PlanScans(const std::vector<Grupo>& grupos, std::vector<uint8_t>& salida);
    void WriteComponentScan(int c, std::vector<uint8_t>& salida);
    void WriteScan(const Grupo& g, std::vector<uint8_t>& salida);
    void WriteDHT(int indice, bool ac, std::vector<uint8_t>& salida) const;

    int32_t calidad_ = 0;
    std::vector<Componente> comp_;
    Memoria almacen_;
    int hmax_ = 1, vmax_ = 1;
    int32_t x_ = 0, y_ = 0;
    std::array<Ranura, 4> ranuras_{};
    std::string comentario_;
    std::array<TablaHuffman, 4> dc_{}, ac_{};
    ErrorJpeg error_;
};

// Writes `bytes` to a temporary file beside `ruta` in one write and renames
// it to `ruta`. With `reemplazar` false an existing `ruta` is an error.
ErrorJpeg EscribirArchivoCompleto(const std::string& ruta, const std::vector<uint8_t>& bytes,
                                  bool reemplazar);
