// Encodes a PPM/PGM or PNG picture with the photo encoder:
//   quiveral_cjpeg [-quality N] [-sample H1xV1,H2xV2,H3xV3] [-grey] -outfile OUT IN
// Defaults: quality 95, factors 1x1 for all three components. Binary PPM (P6)
// and PGM (P5) with 8-bit samples are read in place from the mapped file;
// PNG through libpng.
#include "codificadorjpeg.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <png.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Imagen {
    const uint8_t* pixeles = nullptr;
    std::vector<uint8_t> propios; // when the pixels had to be converted
    int ancho = 0, alto = 0;
    std::ptrdiff_t paso = 0;
};

struct Archivo {
    const uint8_t* datos = nullptr;
    size_t tamano = 0;
    ~Archivo()
    {
        if (datos)
            munmap(const_cast<uint8_t*>(datos), tamano);
    }
};

// Maps the whole input read-only; an empty file or a failed fstat is refused before mmap, since a
// zero-length mapping cannot be made.
bool Mapear(const char* ruta, Archivo& a)
{
    const int fd = open(ruta, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size <= 0) {
        close(fd);
        return false;
    }
    // MAP_POPULATE faults every page in at once, so the encoder's reads do not stall on page
    // faults; the descriptor can be closed at once because the mapping keeps the file open.
    void* m = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    close(fd);
    if (m == MAP_FAILED)
        return false;
    a.datos = static_cast<const uint8_t*>(m);
    a.tamano = size_t(st.st_size);
    return true;
}

// Reads width, height and maximum value, skipping whitespace and '#' comments up to the line end
// before each; "P6 640 480 255\n" gives 640, 480 and 255.
bool LeerPnm(const Archivo& a, Imagen& im)
{
    const uint8_t* d = a.datos;
    if (a.tamano < 3 || d[0] != 'P' || (d[1] != '6' && d[1] != '5'))
        return false;
    size_t i = 2;
    long valores[3];
    for (long& v : valores) {
        while (i < a.tamano && (std::isspace(d[i]) || d[i] == '#')) {
            if (d[i] == '#')
                while (i < a.tamano && d[i] != '\n')
                    ++i;
            else
                ++i;
        }
        v = 0;
        // Digits stop being taken once v reaches 1,000,000, so the value cannot overflow; any such
        // value then fails the 65535 limit below.
        while (i < a.tamano && std::isdigit(d[i]) && v < 1000000)
            v = v * 10 + (d[i++] - '0');
    }
    // Exactly one whitespace byte separates the maximum value from the pixel data.
    ++i; // the single blank after the maximum value
    const bool color = d[1] == '6';
    // Only 8-bit samples (maximum 255) and sides of 1 to 65535 are accepted.
    if (valores[2] != 255 || valores[0] <= 0 || valores[1] <= 0 || valores[0] > 65535 || valores[1] > 65535)
        return false;
    im.ancho = int(valores[0]);
    im.alto = int(valores[1]);
    const size_t n = size_t(im.ancho) * im.alto;
    // The file must hold all pixel bytes after the header; a 640x480 P6 needs i + 921,600 bytes.
    if (a.tamano < i + n * (color ? 3 : 1))
        return false;
    // P6 is used in place with no copy, while P5 grey is widened to RGB by repeating each sample
    // three times, so the encoder always sees one layout.
    if (color) {
        im.pixeles = d + i;
    } else {
        im.propios.resize(n * 3);
        for (size_t k = 0; k < n; ++k)
            im.propios[3 * k] = im.propios[3 * k + 1] = im.propios[3 * k + 2] = d[i + k];
        im.pixeles = im.propios.data();
    }
    im.paso = std::ptrdiff_t(im.ancho) * 3;
    return true;
}

// Decodes through libpng's simplified API into propios as 8-bit RGB; row stride 0 asks for the
// default stride, which PNG_IMAGE_ROW_STRIDE then reports as paso.
bool LeerPng(const Archivo& a, Imagen& im)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, a.datos, a.tamano))
        return false;
    png.format = PNG_FORMAT_RGB;
    im.propios.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, im.propios.data(), 0, nullptr)) {
        png_image_free(&png);
        return false;
    }
    im.ancho = int(png.width);
    im.alto = int(png.height);
    im.paso = std::ptrdiff_t(PNG_IMAGE_ROW_STRIDE(png));
    im.pixeles = im.propios.data();
    return true;
}

// Returns 2 so main can return it directly as the exit status.
int Uso()
{
    std::fprintf(stderr, "uso: quiveral_cjpeg [-quality N] [-sample H1xV1,H2xV2,H3xV3] [-grey] "
                         "-outfile SALIDA ENTRADA\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int calidad = 95;
    // Horizontal and vertical factors of the three components, in pairs.
    int f[6] = {1, 1, 1, 1, 1, 1};
    bool gris = false;
    const char* salida = nullptr;
    const char* entrada = nullptr;
    for (int a = 1; a < argc; ++a) {
        if (!std::strcmp(argv[a], "-quality") && a + 1 < argc) {
            // Text that is not a number gives 0, which goes to setQuality as it is.
            calidad = std::atoi(argv[++a]);
        } else if (!std::strcmp(argv[a], "-sample") && a + 1 < argc) {
            if (std::sscanf(argv[++a], "%dx%d,%dx%d,%dx%d", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]) != 6)
                return Uso();
        } else if (!std::strcmp(argv[a], "-grey")) {
            gris = true;
        } else if (!std::strcmp(argv[a], "-outfile") && a + 1 < argc) {
            salida = argv[++a];
        } else if (argv[a][0] != '-' && !entrada) {
            entrada = argv[a];
        } else {
            return Uso();
        }
    }
    if (!salida || !entrada)
        return Uso();

    Archivo archivo;
    Imagen im;
    // PNM is tried first; anything that is not 8-bit P5 or P6 is tried again as PNG.
    if (!Mapear(entrada, archivo) || !(LeerPnm(archivo, im) || LeerPng(archivo, im))) {
        std::fprintf(stderr, "quiveral_cjpeg: no se puede leer %s\n", entrada);
        return 1;
    }
    CodificadorJpeg j;
    // With -grey only the first component's factors are used; the other two get zeros.
    const ErrorJpeg e = gris ? j.SetSamplingFrequencies(f[0], f[1], 0, 0, 0, 0)
                             : j.SetSamplingFrequencies(f[0], f[1], f[2], f[3], f[4], f[5]);
    if (e) {
        std::fprintf(stderr, "quiveral_cjpeg: %s\n", e.descripcion.c_str());
        return 1;
    }
    j.setQuality(calidad);
    // im.pixeles may point into the mapping, so archivo has to stay alive until this call, as it
    // does until main returns.
    if (j.Muestrear(im.pixeles, im.ancho, im.alto, im.paso, DisposicionPixel::RGB) != 0) {
        std::fprintf(stderr, "quiveral_cjpeg: imagen no valida\n");
        return 1;
    }
    std::vector<uint8_t> bytes;
    ErrorJpeg r = j.Codificar(bytes);
    // The file is written only when encoding succeeded; either error is reported the same way.
    if (!r)
        r = EscribirArchivoCompleto(salida, bytes, true);
    if (r) {
        std::fprintf(stderr, "quiveral_cjpeg: %s\n", r.descripcion.c_str());
        return 1;
    }
    return 0;
}
