/*
 * Reads JPEG bytes from memory with libjpeg in two ways. LeerCoeficientes returns the quantised
 * coefficients of each component, and Decodificar returns RGB pixels. Both set up the same error
 * manager through Preparar. Its error_exit longjmps back to a setjmp in the calling function, and
 * its message hook keeps the first warning so the result can report it.
 */
#include "lectorjpeg.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace {

// base must stay the first member, because libjpeg hands back only the jpeg_error_mgr pointer and
// both handlers cast it to Errores.
struct Errores {
    jpeg_error_mgr base;
    std::jmp_buf salto;
    char mensaje[JMSG_LENGTH_MAX] = {};
    bool aviso = false;
};

// Takes the place of libjpeg's default exit on a fatal error. It keeps the formatted text, then
// jumps to the setjmp of the reading function, so it never returns to libjpeg.
void Salir(j_common_ptr c)
{
    auto* e = reinterpret_cast<Errores*>(c->err);
    (*c->err->format_message)(c, e->mensaje);
    std::longjmp(e->salto, 1);
}

// Levels of zero and above are trace messages and are dropped. Only the text of the first warning
// is kept, and later warnings are ignored.
void Avisar(j_common_ptr c, int nivel)
{
    auto* e = reinterpret_cast<Errores*>(c->err);
    if (nivel < 0 && !e->aviso) { // a warning: corrupt data and the like
        e->aviso = true;
        (*c->err->format_message)(c, e->mensaje);
    }
}

// The error manager is attached before jpeg_create_decompress, so a failure during creation
// already reaches Salir.
void Preparar(jpeg_decompress_struct& d, Errores& e)
{
    d.err = jpeg_std_error(&e.base);
    e.base.error_exit = Salir;
    e.base.emit_message = Avisar;
    jpeg_create_decompress(&d);
}

// The natural position of each zig-zag position.
constexpr int Natural[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

} // namespace

CoeficientesLeidos LeerCoeficientes(const QByteArray& jpeg)
{
    // Objects changed after setjmp live on the heap, behind a pointer that is
    // not changed, so they are intact after a longjmp.
    auto* const resultado = new CoeficientesLeidos;
    CoeficientesLeidos& r = *resultado;
    jpeg_decompress_struct d;
    Errores e;
    Preparar(d, e);
    // Reached a second time after a fatal error. Whatever was filled in so far is returned, with
    // error holding libjpeg's message.
    if (setjmp(e.salto)) {
        r.error = QString::fromLatin1(e.mensaje);
        jpeg_destroy_decompress(&d);
        CoeficientesLeidos copia = std::move(r);
        delete resultado;
        return copia;
    }
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&d, TRUE);
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&d);
    r.ancho = static_cast<int>(d.image_width);
    r.alto = static_cast<int>(d.image_height);
    for (int c = 0; c < d.num_components; ++c) {
        const jpeg_component_info& ci = d.comp_info[c];
        CoeficientesLeidos::Componente k;
        k.h = ci.h_samp_factor;
        k.v = ci.v_samp_factor;
        k.id = ci.component_id;
        k.tabla = ci.quant_tbl_no;
        k.bloquesAncho = static_cast<int>(ci.width_in_blocks);
        k.bloquesAlto = static_cast<int>(ci.height_in_blocks);
        for (int f = 0; f < k.bloquesAlto; ++f) {
            // Takes one block row at a time, read only. Each row holds width_in_blocks blocks of
            // 64 coefficients in natural order.
            JBLOCKARRAY fila = (*d.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&d), arrays[c],
                                                            static_cast<JDIMENSION>(f), 1, FALSE);
            // Natural gives the natural index of each zig-zag position, so coef ends up in zig-zag
            // order. A component of 3 x 2 blocks yields 384 values.
            for (int b = 0; b < k.bloquesAncho; ++b)
                for (int z = 0; z < 64; ++z)
                    k.coef.push_back(fila[0][b][Natural[z]]);
        }
        r.componentes.push_back(std::move(k));
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    // A warning does not stop the read. The coefficients are kept and error is set as well.
    if (e.aviso)
        r.error = QString::fromLatin1(e.mensaje);
    CoeficientesLeidos copia = std::move(r);
    delete resultado;
    return copia;
}

QImage Decodificar(const QByteArray& jpeg, QString* error)
{
    jpeg_decompress_struct d;
    Errores e;
    Preparar(d, e);
    auto* const salida = new QImage;
    QImage& imagen = *salida;
    if (setjmp(e.salto)) {
        if (error)
            *error = QString::fromLatin1(e.mensaje);
        jpeg_destroy_decompress(&d);
        delete salida;
        return QImage();
    }
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&d, TRUE);
    // RGB output gives 3 bytes per pixel, the row layout of Format_RGB888 that libjpeg then writes
    // into directly.
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    imagen =
        QImage(static_cast<int>(d.output_width), static_cast<int>(d.output_height), QImage::Format_RGB888);
    while (d.output_scanline < d.output_height) {
        JSAMPROW fila = imagen.scanLine(static_cast<int>(d.output_scanline));
        jpeg_read_scanlines(&d, &fila, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    // Unlike LeerCoeficientes, a warning throws away the decoded picture and a null image is
    // returned.
    QImage devuelta = e.aviso ? QImage() : std::move(imagen);
    delete salida;
    if (e.aviso && error)
        *error = QString::fromLatin1(e.mensaje);
    return devuelta;
}
