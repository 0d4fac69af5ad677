// A camera photo from frame to file: 640x480 YUYV frames, taken by the
// preview's snapshot (the frame turned into a picture as the Qt camera does
// it) and stored by GuardarFotoJpeg at 640x480. The frames are the test
// pattern and pictures cut from several photographs (as
// bench/jpeg_vs_cjpeg.sh cuts them). Per frame it prints the median time and
// the ratio against cjpeg on the same pixels with the photo benchmark's
// settings (4:4:4, quality-95 tables, optimised tables, float DCT), and at
// the end the range over the frames:
//   bench_foto [REPETICIONES] [FOTO.jpg | CARPETA]...
#include "camarapatron.h"
#include "camaraqt.h"
#include "comun_cjpeg.h"
#include "dspreview.h"
#include "fotojpeg.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QVideoFrame>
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

// The photographs of a photo benchmark: every picture named, all the JPEGs
// of at least 2560x1440 in a folder named (searched recursively), or with
// none named the desktop backgrounds installed under /usr/share/backgrounds
// and /usr/share/wallpapers (for instance from the Debian packages
// ukui-wallpapers and mate-backgrounds).
QStringList Fotografias(QStringList nombradas)
{
    QStringList fotos;
    if (nombradas.isEmpty())
        for (const QString& d :
             {QStringLiteral("/usr/share/backgrounds"), QStringLiteral("/usr/share/wallpapers")})
            if (QFileInfo(d).isDir())
                nombradas.append(d);
    for (const QString& n : nombradas) {
        if (!QFileInfo(n).isDir()) {
            fotos.append(n);
            continue;
        }
        QStringList grandes;
        QDirIterator it(n, {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.JPG")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            const QSize s = QImageReader(f).size();
            if (s.width() >= 2560 && s.height() >= 1440)
                grandes.append(f);
        }
        grandes.sort();
        fotos += grandes;
    }
    return fotos;
}

// A `tamano` picture from the centre of a photograph, scaled down by the
// largest of 8, 4, 2 or 1 that fits (as bench/jpeg_vs_cjpeg.sh cuts them);
// null when the photograph is smaller or unreadable.
QImage Recorte(const QString& foto, QSize tamano)
{
    const QImage img = QImage(foto).convertToFormat(QImage::Format_RGB32);
    int k = 8;
    while (k > 1 && (tamano.width() * k > img.width() || tamano.height() * k > img.height()))
        k /= 2;
    if (img.isNull() || tamano.width() * k > img.width() || tamano.height() * k > img.height())
        return {};
    const QSize corte = tamano * k;
    return img
        .copy(QRect(QPoint((img.width() - corte.width()) / 2, (img.height() - corte.height()) / 2), corte))
        .scaled(tamano, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

const char kUso[] =
    "use: bench_foto [RUNS] [PHOTO.jpg | FOLDER]...\n"
    "  640x480 YUYV frames through the preview's snapshot and GuardarFotoJpeg, beside cjpeg:\n"
    "  the test pattern and pictures cut from the photographs named (a folder: its JPEGs of\n"
    "  at least 2560x1440; none named: the desktop backgrounds installed); RUNS per frame\n"
    "  (default 31, at least 5). Its files go under TMPDIR.\n";

int main(int argc, char** argv)
{
    AtenderAyuda(argc, argv, kUso);
    for (int i = 1; i < argc; ++i) {
        const bool veces =
            i == 1 && argv[1][0] != '\0' && std::strspn(argv[1], "0123456789") == std::strlen(argv[1]);
        if (!veces && (argv[i][0] == '-' || !QFileInfo::exists(QFile::decodeName(argv[i]))))
            Rechazar(argv[i], kUso);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool numero = false;
    const int pedidas = args.value(0).toInt(&numero);
    if (numero)
        args.removeFirst();
    const int repeticiones = std::max(5, numero ? pedidas : 31);
    QTemporaryDir dir;

    // The frames: the test pattern, then the photographs.
    QList<std::pair<QString, QImage>> cuadros{
        {QStringLiteral("test pattern"), CamaraPatron::Patron(640, 480)}};
    for (const QString& f : Fotografias(args)) {
        const QImage img = Recorte(f, QSize(640, 480));
        if (img.isNull())
            std::fprintf(stderr, "%s: unreadable or smaller than 640x480, skipped\n", qPrintable(f));
        else
            cuadros.append({QFileInfo(f).fileName(), img});
    }

    CamaraYUYV camara;
    camara.lista = {CamaraPatron::Dispositivo("/dev/video0", QStringLiteral("Cam A"))};
    QComboBox cbo;
    DSPreview::Anfitrion a;
    a.CboDriver = &cbo;
    a.carpetaPrograma = dir.path();
    DSPreview preview(&camara, a);
    preview.LoadCamera();
    if (!preview.StartCamera(QString()))
        return 1;

    const QString ruta = dir.filePath(QStringLiteral("foto.jpg"));
    const std::string ppm = dir.filePath(QStringLiteral("foto.ppm")).toStdString();
    const std::string tablas = dir.filePath(QStringLiteral("q95.txt")).toStdString();
    EscribirTablasQ95(tablas);
    const std::vector<std::string> cjpeg =
        ArgumentosCjpeg(tablas, dir.filePath(QStringLiteral("r.jpg")).toStdString(), ppm);
    std::printf(
        "%d runs per frame; 640x480 YUYV -> Snap -> GuardarFotoJpeg (goal < 15 ms), cjpeg as a process\n",
        repeticiones);
    std::printf("%-28s | %9s %9s %9s | %9s %6s | %7s\n", "frame", "median", "min", "max", "cjpeg", "ratio",
                "KB");
    std::vector<double> medianas, razones;
    for (const auto& [nombre, imagen] : cuadros) {
        camara.cuadro = CuadroYUYV(imagen);
        QImage foto;
        const std::vector<double> nuestro = Medir(repeticiones, [&] {
            QFile::remove(ruta);
            foto = preview.Snap();
            if (!GuardarFotoJpeg(foto, ruta))
                std::exit(1);
        });
        if (foto.size() != QSize(640, 480))
            return 1;
        // The same pixels for cjpeg.
        foto.convertToFormat(QImage::Format_RGB888).save(QString::fromStdString(ppm), "PPM");
        std::vector<double> suyo;
        for (int r = 0; r < repeticiones; ++r) {
            suyo.push_back(Ejecutar(cjpeg).pared);
            if (suyo.back() < 0) {
                std::fprintf(stderr, "cjpeg could not be run\n");
                return 1;
            }
        }
        const double m = Mediana(nuestro), c = Mediana(suyo);
        const auto [menor, mayor] = std::minmax_element(nuestro.begin(), nuestro.end());
        std::printf("%-28s | %9.2f %9.2f %9.2f | %9.2f %6.3f | %7.1f\n", qPrintable(nombre.left(28)), m,
                    *menor, *mayor, c, m / c, QFileInfo(ruta).size() / 1024.0);
        std::fflush(stdout);
        medianas.push_back(m);
        razones.push_back(m / c);
    }
    const auto [m0, m1] = std::minmax_element(medianas.begin(), medianas.end());
    const auto [r0, r1] = std::minmax_element(razones.begin(), razones.end());
    std::printf("over %zu frames: median %.2f to %.2f ms (median of medians %.2f); ratio %.3f to %.3f\n",
                medianas.size(), *m0, *m1, Mediana(medianas), *r0, *r1);
    return 0;
}
