// A camera photo from frame to file: a 640x480 YUYV frame of the test
// pattern, taken by the preview's snapshot (the frame turned into a picture
// as the Qt camera does it) and stored by GuardarFotoJpeg at 640x480.
// Prints the median time and the ratio against cjpeg on the same pixels
// with the photo benchmark's settings (4:4:4, quality-95 tables, optimised
// tables, float DCT):
//   bench_foto [REPETICIONES]
#include "camarapatron.h"
#include "camaraqt.h"
#include "comun_cjpeg.h"
#include "dspreview.h"
#include "fotojpeg.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVideoFrame>
#include <chrono>
#include <cstdio>

namespace {

// One YUYV frame (BT.601, studio range) of a picture.
QVideoFrame CuadroYUYV(const QImage& rgb)
{
    QVideoFrame cuadro(QVideoFrameFormat(rgb.size(), QVideoFrameFormat::Format_YUYV));
    cuadro.map(QVideoFrame::WriteOnly);
    for (int y = 0; y < rgb.height(); ++y) {
        uchar* fila = cuadro.bits(0) + y * cuadro.bytesPerLine(0);
        for (int x = 0; x < rgb.width(); x += 2) {
            int yy[2], u = 0, v = 0;
            for (int i = 0; i < 2; ++i) {
                const QRgb c = rgb.pixel(x + i, y);
                const int r = qRed(c), g = qGreen(c), b = qBlue(c);
                yy[i] = ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16;
                u += ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128;
                v += ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
            }
            fila[2 * x] = uchar(yy[0]);
            fila[2 * x + 1] = uchar(u / 2);
            fila[2 * x + 2] = uchar(yy[1]);
            fila[2 * x + 3] = uchar(v / 2);
        }
    }
    cuadro.unmap();
    return cuadro;
}

// The test pattern's device, its frame held as the camera delivers it.
class CamaraYUYV : public CamaraPatron {
public:
    QVideoFrame cuadro;
    QImage UltimoCuadro() override { return activo.isEmpty() ? QImage() : CamaraQt::Imagen(cuadro); }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int repeticiones = std::max(5, argc > 1 ? std::atoi(argv[1]) : 51);
    QTemporaryDir dir;

    CamaraYUYV camara;
    camara.lista = {CamaraPatron::Dispositivo("/dev/video0", QStringLiteral("Cam A"))};
    camara.cuadro = CuadroYUYV(CamaraPatron::Patron(640, 480));
    QComboBox cbo;
    DSPreview::Anfitrion a;
    a.CboDriver = &cbo;
    a.carpetaPrograma = dir.path();
    DSPreview preview(&camara, a);
    preview.LoadCamera();
    if (!preview.StartCamera(QString()))
        return 1;

    const QString ruta = dir.filePath(QStringLiteral("foto.jpg"));
    QImage foto;
    std::vector<double> nuestro;
    for (int r = 0; r < repeticiones; ++r) {
        QFile::remove(ruta);
        const auto t0 = Reloj::now();
        foto = preview.Snap();
        if (!GuardarFotoJpeg(foto, ruta))
            return 1;
        nuestro.push_back(std::chrono::duration<double, std::milli>(Reloj::now() - t0).count());
    }
    if (foto.size() != QSize(640, 480))
        return 1;

    // The same pixels for cjpeg.
    const std::string ppm = dir.filePath(QStringLiteral("foto.ppm")).toStdString();
    foto.convertToFormat(QImage::Format_RGB888).save(QString::fromStdString(ppm), "PPM");
    const std::string tablas = dir.filePath(QStringLiteral("q95.txt")).toStdString();
    EscribirTablasQ95(tablas);
    const std::vector<std::string> cjpeg =
        ArgumentosCjpeg(tablas, dir.filePath(QStringLiteral("r.jpg")).toStdString(), ppm);
    std::vector<double> suyo;
    for (int r = 0; r < repeticiones; ++r) {
        const double ms = Ejecutar(cjpeg).pared;
        if (ms < 0) {
            std::fprintf(stderr, "cjpeg no se pudo ejecutar\n");
            return 1;
        }
        suyo.push_back(ms);
    }
    const double m = Mediana(nuestro), c = Mediana(suyo);
    std::printf("640x480 YUYV -> Snap -> GuardarFotoJpeg: median %.2f ms (goal < 15 ms)\n", m);
    std::printf("cjpeg on the same pixels (process run): median %.2f ms; ratio ours/cjpeg %.3f\n", c, m / c);
    return 0;
}
