#pragma once

// Real pointer and key events, sent through the X server's XTEST extension
// at screen positions and to the window that has the X input focus, as a
// person's mouse and keyboard send them. For tests run under
// tests/support/con_xvfb.sh.

#include "plazo.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <optional>
#include <xcb/xcb.h>
#include <xcb/xproto.h>
#include <xcb/xtest.h>

inline xcb_connection_t* ConexionX()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

inline xcb_window_t RaizX()
{
    return xcb_setup_roots_iterator(xcb_get_setup(ConexionX())).data->root;
}

// The X server is there and takes XTEST events.
inline bool HayXTest()
{
    if (!ConexionX())
        return false;
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(ConexionX(), &xcb_test_id);
    return xtest && xtest->present;
}

// The screen's size in the window system's own pixels.
inline QSize PantallaX()
{
    const xcb_screen_t* p = xcb_setup_roots_iterator(xcb_get_setup(ConexionX())).data;
    return QSize(p->width_in_pixels, p->height_in_pixels);
}

// ---- Pointer -------------------------------------------------------------------------------

// A point of the screen in the window system's own pixels.
inline QPoint NativoX(QPoint global)
{
    const qreal r = QGuiApplication::primaryScreen()->devicePixelRatio();
    return QPoint(qRound(global.x() * r), qRound(global.y() * r));
}

inline void MoverX(QPoint global)
{
    const QPoint n = NativoX(global);
    xcb_test_fake_input(ConexionX(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, RaizX(), qint16(n.x()),
                        qint16(n.y()), 0);
    xcb_flush(ConexionX());
    QTest::qWait(30);
}

// Button 1 left, 2 middle, 4 and 5 the wheel up and down.
inline void BotonX(quint8 b)
{
    for (quint8 tipo : {quint8(XCB_BUTTON_PRESS), quint8(XCB_BUTTON_RELEASE)})
        xcb_test_fake_input(ConexionX(), tipo, b, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(ConexionX());
    QTest::qWait(30);
}

inline void ClicX(QPoint global)
{
    MoverX(global);
    BotonX(1);
}

// ---- Keys ----------------------------------------------------------------------------------

// Key symbols (X11/keysymdef.h).
enum SimboloX : quint32 {
    kXTab = 0xff09,
    kXReturn = 0xff0d,
    kXEscape = 0xff1b,
    kXInsert = 0xff63,
    kXDelete = 0xffff,
    kXShift = 0xffe1,
    kXControl = 0xffe3,
};

// The key code that types `simbolo` without a modifier, 0 when the keyboard has none.
inline xcb_keycode_t CodigoX(quint32 simbolo)
{
    xcb_connection_t* c = ConexionX();
    const xcb_setup_t* s = xcb_get_setup(c);
    const int cuantos = s->max_keycode - s->min_keycode + 1;
    auto* mapa = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, s->min_keycode, quint8(cuantos)), nullptr);
    if (!mapa)
        return 0;
    const xcb_keysym_t* simbolos = xcb_get_keyboard_mapping_keysyms(mapa);
    xcb_keycode_t codigo = 0;
    for (int k = 0; k < cuantos && !codigo; ++k)
        if (simbolos[k * mapa->keysyms_per_keycode] == simbolo)
            codigo = xcb_keycode_t(s->min_keycode + k);
    free(mapa);
    return codigo;
}

// One key pressed and let go, with the modifier keys `con` held meanwhile.
inline void TeclaX(quint32 simbolo, std::initializer_list<quint32> con = {})
{
    xcb_connection_t* c = ConexionX();
    const auto enviar = [c](quint8 tipo, quint32 s) {
        xcb_test_fake_input(c, tipo, CodigoX(s), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    for (quint32 m : con)
        enviar(XCB_KEY_PRESS, m);
    enviar(XCB_KEY_PRESS, simbolo);
    enviar(XCB_KEY_RELEASE, simbolo);
    for (quint32 m : con)
        enviar(XCB_KEY_RELEASE, m);
    xcb_flush(c);
    QTest::qWait(30);
}

// Digits and small letters as typed on the keyboard (their symbols are their ASCII codes).
inline void EscribirX(const QString& texto)
{
    for (const QChar ch : texto)
        TeclaX(ch.toLower().unicode());
}

// ---- Windows of the screen -----------------------------------------------------------------

// A window's name as the X server keeps it (Latin-1, or UTF-8).
inline QString TituloX(xcb_get_property_reply_t* nombre)
{
    const QByteArray b(static_cast<const char*>(xcb_get_property_value(nombre)),
                       xcb_get_property_value_length(nombre));
    return nombre->type == XCB_ATOM_STRING ? QString::fromLatin1(b) : QString::fromUtf8(b);
}

// The window of the screen (of any program) shown with the title `titulo`,
// and where it lies, once it shows; nothing when none shows within the
// test's time (Plazo).
inline std::optional<std::pair<xcb_window_t, QRect>> EsperarVentanaX(const QString& titulo)
{
    xcb_connection_t* c = ConexionX();
    std::optional<std::pair<xcb_window_t, QRect>> r;
    while (!r && !Plazo::Fin().hasExpired()) {
        QTest::qWait(50);
        auto* arbol = xcb_query_tree_reply(c, xcb_query_tree(c, RaizX()), nullptr);
        if (!arbol)
            continue;
        const xcb_window_t* hijos = xcb_query_tree_children(arbol);
        for (int k = 0; k < xcb_query_tree_children_length(arbol) && !r; ++k) {
            auto* nombre = xcb_get_property_reply(
                c, xcb_get_property(c, 0, hijos[k], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                nullptr);
            auto* atributos =
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, hijos[k]), nullptr);
            if (nombre && atributos && atributos->map_state == XCB_MAP_STATE_VIEWABLE &&
                TituloX(nombre) == titulo) {
                auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, hijos[k]), nullptr);
                if (g)
                    r = {{hijos[k], QRect(g->x, g->y, g->width, g->height)}};
                free(g);
            }
            free(nombre);
            free(atributos);
        }
        free(arbol);
    }
    return r;
}

// Gives `ventana` the keyboard, as a window manager does when it is clicked.
inline void EnfocarX(xcb_window_t ventana)
{
    xcb_set_input_focus(ConexionX(), XCB_INPUT_FOCUS_PARENT, ventana, XCB_CURRENT_TIME);
    xcb_flush(ConexionX());
    QTest::qWait(100);
}
