// Writes a picture of the largest window shown on the X display to the PNG
// file named, as the X server shows it: the program's window under Xvfb, for
// the picture in the documentation (scripts/captura.sh). It waits until such
// a window is shown, then a few seconds more, so that the window has drawn
// its first state.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <xcb/xcb.h>

namespace {

struct Ventana {
    xcb_window_t id = XCB_WINDOW_NONE;
    int ancho = 0, alto = 0;
};

// The largest top-level window that is shown, or none.
Ventana MayorVentana(xcb_connection_t* c, xcb_window_t raiz)
{
    Ventana mayor;
    xcb_query_tree_reply_t* arbol = xcb_query_tree_reply(c, xcb_query_tree(c, raiz), nullptr);
    if (!arbol)
        return mayor;
    const xcb_window_t* hijas = xcb_query_tree_children(arbol);
    for (int i = 0; i < xcb_query_tree_children_length(arbol); ++i) {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, hijas[i]), nullptr);
        const bool vista = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        if (!vista)
            continue;
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, hijas[i]), nullptr);
        if (g && g->width * g->height > mayor.ancho * mayor.alto)
            mayor = {hijas[i], g->width, g->height};
        std::free(g);
    }
    std::free(arbol);
    return mayor;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "use: %s PICTURE.png (on the X display of DISPLAY)\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "captura: needs an X display (QT_QPA_PLATFORM=xcb)\n");
        return 1;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "captura: cannot reach the X display\n");
        return 1;
    }
    const xcb_window_t raiz = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

    // The program's window is far larger than any box or tooltip.
    constexpr int kMinimo = 400 * 300;
    Ventana v;
    for (int intento = 0; intento < 600 && v.ancho * v.alto < kMinimo; ++intento) {
        QThread::msleep(100);
        v = MayorVentana(c, raiz);
    }
    xcb_disconnect(c);
    if (v.ancho * v.alto < kMinimo) {
        std::fprintf(stderr, "captura: no window was shown within a minute\n");
        return 1;
    }
    // The first draw, the first tick of the clock and of the connection test.
    QThread::sleep(5);
    const QPixmap foto = QGuiApplication::primaryScreen()->grabWindow(v.id);
    if (foto.isNull() || !foto.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "captura: the picture could not be taken or written\n");
        return 1;
    }
    return 0;
}
