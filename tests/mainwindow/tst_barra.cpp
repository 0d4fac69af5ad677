/*
 * Tests the pure functions behind the main window's button bar and key handling, each driven by a
 * Qt Test data table or by direct asserts. Key cases turn a key code, a modifier sum and a string
 * of guard letters into Teclas::Guardas through the local guardas helper, pass them to
 * Teclas::Elegir, and compare the Fila it returns. The other slots pin down several results: help
 * texts, button rectangles, the state-print questions answered by scripted dialogs, the function
 * menu lines, how background pictures are listed and cycled, and which URLs count as web links. No
 * slot keeps state between runs, so the slots do not depend on their order.
 */
#include "barra.h"
#include "guion.h"
#include "teclas.h"

#include <QDir>
#include <QTest>

using Teclas::Fila;

// Registers Fila with Qt's meta-type system so it can be a QTest data column in filas_data and be
// read back with QFETCH in filas.
Q_DECLARE_METATYPE(Fila)

namespace {

// Guards from letters: u member panel, 5 and 6 the save and exit buttons,
// o camera off, f font file, h invoice log, d disconnected, r red bars.
Teclas::Guardas guardas(const QString& s, int categorias)
{
    // Each field below is set from the string, so a letter missing from s leaves its flag false.
    // The camera is the one exception and reads true unless 'o' is present. For example "u5" gives
    // panelUsuario and boton5 true, the camera on, and everything else false.
    Teclas::Guardas g;
    g.panelUsuario = s.contains(u'u');
    g.boton5 = s.contains(u'5');
    g.boton6 = s.contains(u'6');
    // Inverted, so the empty string means the camera is on and rows must add 'o' to test the
    // camera-off cases.
    g.camaraEncendida = !s.contains(u'o');
    g.fuente = s.contains(u'f');
    g.registroFacturas = s.contains(u'h');
    g.desconectada = s.contains(u'd');
    g.barrasRojas = s.contains(u'r');
    // The category count is passed through unchanged; it is used only by the Ctrl+digit rows.
    g.categorias = categorias;
    return g;
}

} // namespace

// Each private slot is one Qt Test function, and a slot with a _data twin runs once for each row
// added there.
class TstBarra : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a key code, a modifier sum, guard letters, a category count and the expected
    // Fila. Ninguna means the key is ignored under those guards.
    void filas_data()
    {
        QTest::addColumn<int>("tecla");
        QTest::addColumn<int>("suma");
        QTest::addColumn<QString>("guardas");
        QTest::addColumn<int>("categorias");
        QTest::addColumn<Fila>("fila");
        using namespace Teclas;
        QTest::newRow("Esc") << int(kEsc) << 0 << "" << 0 << Fila::Esc;
        // Adding Ctrl to Esc still chooses Esc, and Alt does not block RePag, so these keys ignore
        // their modifiers.
        QTest::newRow("Ctrl+Esc") << int(kEsc) << kCtrl << "" << 0 << Fila::Esc;
        QTest::newRow("RePág con Alt") << int(kRePag) << kAlt << "" << 0 << Fila::RePag;
        QTest::newRow("AvPág") << int(kAvPag) << 0 << "" << 0 << Fila::AvPag;
        QTest::newRow("Inicio") << int(kInicio) << 0 << "" << 0 << Fila::Inicio;
        // The left and right arrows need the member panel ('u'). Without it the same key gives
        // Ninguna.
        QTest::newRow("izquierda sin panel") << int(kIzquierda) << 0 << "" << 0 << Fila::Ninguna;
        QTest::newRow("izquierda con panel") << int(kIzquierda) << 0 << "u" << 0 << Fila::Izquierda;
        QTest::newRow("derecha con panel") << int(kDerecha) << 0 << "u" << 0 << Fila::Derecha;
        // Insert depends only on guard '5' and Supr only on guard '6'. The other button's letter
        // on its own is not enough.
        QTest::newRow("Insert sin botón 5") << int(kInsert) << 0 << "6" << 0 << Fila::Ninguna;
        QTest::newRow("Insert con botón 5") << int(kInsert) << 0 << "5" << 0 << Fila::Insert;
        // Insert and Supr with any modifier are the boxes' paste, copy and cut keys, or nothing.
        QTest::newRow("Shift+Insert pega") << int(kInsert) << kShift << "5" << 0 << Fila::Ninguna;
        QTest::newRow("Ctrl+Insert copia") << int(kInsert) << kCtrl << "5" << 0 << Fila::Ninguna;
        QTest::newRow("Alt+Insert") << int(kInsert) << kAlt << "5" << 0 << Fila::Ninguna;
        // Modifiers are added into one value, so kShift + kAlt is a single suma argument.
        QTest::newRow("Shift+Alt+Insert") << int(kInsert) << kShift + kAlt << "5" << 0 << Fila::Ninguna;
        QTest::newRow("Supr con botón 6") << int(kSupr) << 0 << "6" << 0 << Fila::Supr;
        QTest::newRow("Supr sin botón 6") << int(kSupr) << 0 << "5" << 0 << Fila::Ninguna;
        QTest::newRow("Shift+Supr corta") << int(kSupr) << kShift << "6" << 0 << Fila::Ninguna;
        QTest::newRow("Ctrl+Supr") << int(kSupr) << kCtrl << "6" << 0 << Fila::Ninguna;
        QTest::newRow("Ctrl+Alt+Supr") << int(kSupr) << kCtrl + kAlt << "6" << 0 << Fila::Ninguna;
        // Ctrl with a digit picks a category only when there are enough categories. '0' needs 10
        // and '9' needs 9, so '0' with 5 categories and '9' with 8 both give Ninguna.
        QTest::newRow("Ctrl+0, 5 categorías") << int('0') << kCtrl << "" << 5 << Fila::Ninguna;
        QTest::newRow("Ctrl+0, 10 categorías") << int('0') << kCtrl << "" << 10 << Fila::Categoria;
        QTest::newRow("Ctrl+9, 9 categorías") << int('9') << kCtrl << "" << 9 << Fila::Categoria;
        QTest::newRow("Ctrl+9, 8 categorías") << int('9') << kCtrl << "" << 8 << Fila::Ninguna;
        // Adding Shift, or dropping Ctrl, turns the digit into Ninguna even with 9 categories.
        QTest::newRow("Ctrl+Shift+1") << int('1') << kCtrl + kShift << "" << 9 << Fila::Ninguna;
        QTest::newRow("1 solo") << int('1') << 0 << "" << 9 << Fila::Ninguna;
        QTest::newRow("Ctrl+A") << int('A') << kCtrl << "" << 0 << Fila::CtrlA;
        // Turning the camera off ('o') disables Ctrl+A.
        QTest::newRow("Ctrl+A, cámara apagada") << int('A') << kCtrl << "o" << 0 << Fila::Ninguna;
        // Ctrl+B needs the font guard 'f', and Ctrl+F needs the invoice log guard 'h'. Ctrl+Alt+B
        // needs neither.
        QTest::newRow("Ctrl+B sin fuente") << int('B') << kCtrl << "" << 0 << Fila::Ninguna;
        QTest::newRow("Ctrl+B con fuente") << int('B') << kCtrl << "f" << 0 << Fila::CtrlB;
        QTest::newRow("Ctrl+Alt+B") << int('B') << kCtrl + kAlt << "" << 0 << Fila::CtrlAltB;
        QTest::newRow("Ctrl+C") << int('C') << kCtrl << "" << 0 << Fila::CtrlC;
        QTest::newRow("Ctrl+F sin registro") << int('F') << kCtrl << "" << 0 << Fila::Ninguna;
        QTest::newRow("Ctrl+F con registro") << int('F') << kCtrl << "h" << 0 << Fila::CtrlF;
        QTest::newRow("Ctrl+I") << int('I') << kCtrl << "" << 0 << Fila::CtrlI;
        QTest::newRow("Ctrl+Alt+I") << int('I') << kCtrl + kAlt << "" << 0 << Fila::CtrlAltI;
        QTest::newRow("Ctrl+Alt+K") << int('K') << kCtrl + kAlt << "" << 0 << Fila::CtrlAltK;
        QTest::newRow("Ctrl+Alt+L") << int('L') << kCtrl + kAlt << "" << 0 << Fila::CtrlAltL;
        // Ctrl+Alt+M is still chosen with the camera off, unlike Ctrl+A and Ctrl+W.
        QTest::newRow("Ctrl+Alt+M") << int('M') << kCtrl + kAlt << "o" << 0 << Fila::CtrlAltM;
        QTest::newRow("Ctrl+Alt+P") << int('P') << kCtrl + kAlt << "" << 0 << Fila::CtrlAltP;
        // Ctrl+Shift+R needs guard '6', the same letter the Supr button uses.
        QTest::newRow("Ctrl+Shift+R sin ficha") << int('R') << kCtrl + kShift << "" << 0 << Fila::Ninguna;
        QTest::newRow("Ctrl+Shift+R con ficha") << int('R') << kCtrl + kShift << "6" << 0 << Fila::CtrlShiftR;
        // Ctrl+Alt+R is chosen only when disconnected ('d'). With no guards it gives Ninguna.
        QTest::newRow("Ctrl+Alt+R conectada") << int('R') << kCtrl + kAlt << "" << 0 << Fila::Ninguna;
        QTest::newRow("Ctrl+Alt+R sin conexión") << int('R') << kCtrl + kAlt << "d" << 0 << Fila::CtrlAltR;
        QTest::newRow("Ctrl+T") << int('T') << kCtrl << "" << 0 << Fila::CtrlT;
        QTest::newRow("Ctrl+Alt+T") << int('T') << kCtrl + kAlt << "" << 0 << Fila::Ninguna;
        // Ctrl+W and Alt+W share one Fila, and the camera-off guard cancels it. Shift+Alt+W is
        // chosen even with the camera off, while Ctrl+Alt+W is refused once the camera is already
        // off.
        QTest::newRow("Ctrl+W") << int('W') << kCtrl << "" << 0 << Fila::CtrlWAltW;
        QTest::newRow("Alt+W") << int('W') << kAlt << "" << 0 << Fila::CtrlWAltW;
        QTest::newRow("Ctrl+W, cámara apagada") << int('W') << kCtrl << "o" << 0 << Fila::Ninguna;
        QTest::newRow("Shift+Alt+W") << int('W') << kShift + kAlt << "o" << 0 << Fila::ShiftAltW;
        QTest::newRow("Ctrl+Alt+W") << int('W') << kCtrl + kAlt << "" << 0 << Fila::CtrlAltW;
        QTest::newRow("Ctrl+Alt+W, ya apagada") << int('W') << kCtrl + kAlt << "o" << 0 << Fila::Ninguna;
        // Ctrl+X gives Ninguna here, and Ctrl+Alt+T gives Ninguna although Ctrl+T has a Fila.
        QTest::newRow("Ctrl+X") << int('X') << kCtrl << "" << 0 << Fila::Ninguna;
        // F1 splits by modifier. Ctrl alone and Alt alone each have their own Fila, while Shift or
        // Ctrl+Alt fall back to plain F1.
        QTest::newRow("Ctrl+F1") << int(kF1) << kCtrl << "" << 0 << Fila::CtrlF1;
        QTest::newRow("Alt+F1") << int(kF1) << kAlt << "" << 0 << Fila::AltF1;
        QTest::newRow("Shift+F1") << int(kF1) << kShift << "" << 0 << Fila::F1;
        QTest::newRow("Ctrl+Alt+F1") << int(kF1) << kCtrl + kAlt << "" << 0 << Fila::F1;
        QTest::newRow("F2") << int(kF2) << 0 << "" << 0 << Fila::F2;
        QTest::newRow("F3") << int(kF3) << 0 << "" << 0 << Fila::F3;
        QTest::newRow("F4") << int(kF4) << 0 << "" << 0 << Fila::F4;
        QTest::newRow("F5") << int(kF5) << 0 << "" << 0 << Fila::F5;
        // The key code is built as kF5 + 1 and the row is named F6; that code gives Ninguna.
        QTest::newRow("F6") << int(kF5 + 1) << 0 << "" << 0 << Fila::Ninguna;
        QTest::newRow("F7") << int(kF7) << 0 << "" << 0 << Fila::F7;
        QTest::newRow("F8") << int(kF8) << 0 << "" << 0 << Fila::F8;
        // Shift does not stop F9 from choosing F9.
        QTest::newRow("Shift+F9") << int(kF9) << kShift << "" << 0 << Fila::F9;
        // F10 is chosen when the bars are red ('r'), not when only the disconnected guard is set.
        QTest::newRow("F10 conectada") << int(kF10) << 0 << "d" << 0 << Fila::Ninguna;
        QTest::newRow("F10 barras rojas") << int(kF10) << 0 << "r" << 0 << Fila::F10;
        // With no guards F11 gives Ninguna, while F12 gives F12.
        QTest::newRow("F11") << int(kF11) << 0 << "" << 0 << Fila::Ninguna;
        QTest::newRow("F12") << int(kF12) << 0 << "" << 0 << Fila::F12;
    }
    // Builds the guards from the row's letters and count, then compares the Fila that Elegir
    // returns. The :: prefix reaches the helper because the fetched QString local has the same
    // name, guardas.
    void filas()
    {
        QFETCH(int, tecla);
        QFETCH(int, suma);
        QFETCH(QString, guardas);
        QFETCH(int, categorias);
        QFETCH(Fila, fila);
        QCOMPARE(Teclas::Elegir(tecla, suma, ::guardas(guardas, categorias)), fila);
    }

    // SonidoClic depends on the modifiers. Ctrl+W clicks but Alt+W does not. F11 clicks only with
    // Shift plus Ctrl or Alt, never bare. Bare F9 clicks and bare F1 does not.
    void sonidoClic()
    {
        using namespace Teclas;
        QVERIFY(SonidoClic('W', kCtrl));
        QVERIFY(!SonidoClic('W', kAlt));
        QVERIFY(SonidoClic(kEsc, kCtrl));
        QVERIFY(SonidoClic(kF9, 0));
        QVERIFY(SonidoClic(kF11, kShift + kCtrl));
        QVERIFY(SonidoClic(kF11, kShift + kAlt));
        QVERIFY(!SonidoClic(kF11, 0));
        QVERIFY(!SonidoClic(kF1, 0));
    }

    // Rows cover buttons 0 to 14. Buttons 4, 7 to 10 and 14 toggle: their released text says
    // Activar and their pressed text says Desactivar. Every other button keeps one text.
    void textosDeAyuda_data()
    {
        QTest::addColumn<int>("boton");
        QTest::addColumn<QString>("suelto");
        QTest::addColumn<QString>("pulsado");
        // fijo adds a row whose released and pressed texts are the same string. The row name is
        // the button number printed with %d.
        const auto fijo = [](int b, const QString& t) {
            QTest::addRow("%d", b) << b << t << t;
        };
        fijo(0, QStringLiteral("<CTRL+W> Conectar/Cambiar Cámara Web"));
        fijo(1, QStringLiteral("<REPAG> Retroceder Página"));
        fijo(2, QStringLiteral("<AVPAG> Avanzar Página"));
        fijo(3, QStringLiteral("<F4> Imprimir Estado/Búsqueda/Ficha"));
        QTest::addRow("4") << 4 << QStringLiteral("<F5> Activar Búsqueda de Registros")
                           << QStringLiteral("<F5> Desactivar Búsqueda de Registros");
        fijo(5, QStringLiteral("<INSERT> Guardar Ficha"));
        fijo(6, QStringLiteral("<SUPR> Retirar Ficha"));
        QTest::addRow("7") << 7 << QStringLiteral("<F1> Activar Monitor \"ULTIMOS EN INGRESAR\"")
                           << QStringLiteral("<F1> Desactivar Monitor \"ULTIMOS EN INGRESAR\"");
        QTest::addRow("8") << 8 << QStringLiteral("<F2> Activar Monitor \"TIEMPO DE PERMANENCIA\"")
                           << QStringLiteral("<F2> Desactivar Monitor \"TIEMPO DE PERMANENCIA\"");
        QTest::addRow("9") << 9 << QStringLiteral("<F3> Activar Monitor \"ULTIMOS EN SALIR\"")
                           << QStringLiteral("<F3> Desactivar Monitor \"ULTIMOS EN SALIR\"");
        // Buttons 10 and 14 are the only ones whose texts start without a key in angle brackets.
        QTest::addRow("10") << 10 << QStringLiteral("Activar Impresión de Tiquetes")
                            << QStringLiteral("Desactivar Impresión de Tiquetes");
        fijo(11, QStringLiteral("<ESC> Cancelar/Limpiar Campos"));
        fijo(12, QStringLiteral("<F7> Registrar Extras"));
        fijo(13, QStringLiteral("<F8> Abrir Menú de Funciones"));
        QTest::addRow("14") << 14 << QStringLiteral("Activar Impresión de Facturas")
                            << QStringLiteral("Desactivar Impresión de Facturas");
    }
    // Calls TextoAyuda for the same button first with the pressed flag false and then with it
    // true.
    void textosDeAyuda()
    {
        QFETCH(int, boton);
        QFETCH(QString, suelto);
        QFETCH(QString, pulsado);
        QCOMPARE(Barra::TextoAyuda(boton, false), suelto);
        QCOMPARE(Barra::TextoAyuda(boton, true), pulsado);
    }

    // Pins exact rectangles. Seleccion is Posicion grown by one pixel on each side, as with button
    // 7: (95, 6, 34, 34) becomes (94, 5, 36, 36), and button 6: (382, 637, 61, 35) becomes (381,
    // 636, 63, 37).
    void lugares()
    {
        QCOMPARE(Barra::Posicion(7), QRect(95, 6, 34, 34));
        QCOMPARE(Barra::Posicion(4), QRect(724, 6, 34, 34));
        QCOMPARE(Barra::Posicion(10), QRect(95, 637, 34, 34));
        QCOMPARE(Barra::Posicion(5), QRect(382, 637, 61, 35));
        // Buttons 5 and 6 occupy the same place, so only one of them can be shown at a time
        // without overlap.
        QCOMPARE(Barra::Posicion(6), Barra::Posicion(5));
        QCOMPARE(Barra::Seleccion(7), QRect(94, 5, 36, 36));
        QCOMPARE(Barra::Seleccion(6), QRect(381, 636, 63, 37));
        // Markers are 38 by 38. Marcador(8) at (137, 4) is one pixel wider on each side than its
        // button's selection frame would be at that spot.
        QCOMPARE(Barra::Marcador(8), QRect(137, 4, 38, 38));
        // The grid starts below the top row's markers.
        QCOMPARE(Barra::Celda(0), QRect(13, 43, 82, 62));
        // The last cell, 49, has the same 82 by 62 size as cell 0, which fixes the grid's far
        // corner at (742, 287).
        QCOMPARE(Barra::Celda(49), QRect(742, 287, 82, 62));
        // Checked only for the top-row buttons listed here. Buttons 5, 6 and 10 sit at y 637, far
        // below the grid.
        for (int i : {0, 1, 2, 3, 4, 7, 8, 9})
            QVERIFY(Barra::Marcador(i).bottom() < Barra::Celda(0).top());
        // No button's frame stands where the frame rests.
        for (int i = 0; i < Barra::kBotones; ++i)
            QVERIFY(Barra::Seleccion(i).topLeft() !=
                    QPoint(Barra::kSeleccionReposoX, Barra::kSeleccionReposoY));
    }

    // cajas is how many dialog boxes must be shown before PreguntasEstado returns.
    void preguntasDelEstado_data()
    {
        QTest::addColumn<QList<Respuesta>>("respuestas");
        QTest::addColumn<int>("cajas");
        QTest::addColumn<int>("llamada"); // -1 none, else tiquete * 2 + detalle
        // Answering No at the first box ends after one box with the pair (0, 0). Yes opens a
        // second box, where Yes gives (1, 0) and No gives (1, 1). Cancel at either box gives no
        // value.
        QTest::newRow("no") << QList<Respuesta>{Respuesta::No} << 1 << 0;
        QTest::newRow("cancelar") << QList<Respuesta>{Respuesta::Cancelar} << 1 << -1;
        QTest::newRow("sí, resumen") << QList<Respuesta>{Respuesta::Si, Respuesta::Si} << 2 << 2;
        QTest::newRow("sí, detalle") << QList<Respuesta>{Respuesta::Si, Respuesta::No} << 2 << 3;
        QTest::newRow("sí, cancelar") << QList<Respuesta>{Respuesta::Si, Respuesta::Cancelar} << 2 << -1;
    }
    // Queues the scripted answers in order and runs PreguntasEstado. It then checks the box count,
    // that inesperadas stays zero, the optional pair, and the exact title, text, icon, buttons and
    // default answer of each box.
    void preguntasDelEstado()
    {
        QFETCH(QList<Respuesta>, respuestas);
        QFETCH(int, cajas);
        QFETCH(int, llamada);
        DialogosGuionados d;
        for (Respuesta r : respuestas)
            d.respuestas.enqueue(r);
        const auto a = Barra::PreguntasEstado(d);
        QCOMPARE(d.cajas.size(), cajas);
        QCOMPARE(d.inesperadas, 0);
        QCOMPARE(a.has_value(), llamada >= 0);
        // The pair is compared only when present, so each Cancel row checks just that no value was
        // returned.
        if (a)
            QCOMPARE(a->first * 2 + a->second, llamada);
        const QString titulo = QStringLiteral("Quiveral - Imprimir Estado/Búsqueda/Ficha");
        // The first box defaults to No and shows a question icon. The second, shown only after
        // Yes, defaults to Yes and shows an exclamation icon.
        QCOMPARE(d.cajas[0],
                 (Caja{titulo, QStringLiteral("¿Desea también imprimir los registros en formato tiquete?"),
                       Icono::Pregunta, Botones::SiNoCancelar, Respuesta::No}));
        if (cajas == 2)
            QCOMPARE(d.cajas[1],
                     (Caja{titulo, QStringLiteral("¿Desea imprimir sólo un resumen de los registros?"),
                           Icono::Exclamacion, Botones::SiNoCancelar, Respuesta::Si}));
    }

    // Calls MenuFunciones twice with opposite flags. All false with "01" gives the day history, a
    // start-shift command that is enabled, and selection 2. All true with "02" gives the shift
    // history, an end-shift command that is disabled, and DESACTIVAR in the three toggle lines.
    void menuDeFunciones()
    {
        const Barra::Menu m = Barra::MenuFunciones(false, QStringLiteral("01"), false, false, false,
                                                   QStringLiteral("soporte@ejemplo.org"));
        QCOMPARE(m.CmdMenu[0], QStringLiteral("HISTORIAL DÍA"));
        QCOMPARE(m.CmdMenu[1], QStringLiteral("COMENZAR TURNO"));
        QVERIFY(m.CmdMenu1Habilitado);
        QCOMPARE(m.seleccionado, 2);
        // Blank separators sit at indices 0, 3, 6, 9, 12, 16 and 17, and every entry is indented
        // by two spaces. The last line is built from the final argument.
        const QStringList esperado = {
            "",
            "  Abrir Licencia para el Usuario Final",
            "  Abrir Documento de Ayuda",
            "",
            "  Abrir Fondos de Pantalla",
            "  Configurar Cámara Web",
            "",
            "  Bloquear Funciones con Contraseña",
            "  Botón del Pánico (ACTIVAR)",
            "",
            "  Memoria de Rostros (ACTIVAR)",
            "  Código de Barras Code39 (ACTIVAR)",
            "",
            "  Cambiar Formato de Tiquete",
            "  Cambiar Formato de Factura",
            "  Reiniciar Contador de Extras",
            "",
            "",
            "  SOPORTE: soporte@ejemplo.org",
        };
        QCOMPARE(m.LstMenu, esperado);

        const Barra::Menu otra =
            Barra::MenuFunciones(true, QStringLiteral("02"), true, true, true, QStringLiteral("x"));
        QCOMPARE(otra.CmdMenu[0], QStringLiteral("HISTORIAL TURNO"));
        QCOMPARE(otra.CmdMenu[1], QStringLiteral("TERMINAR TURNO"));
        QVERIFY(!otra.CmdMenu1Habilitado);
        // Indices 8, 10 and 11 are the only entries whose text changes with the flags.
        QCOMPARE(otra.LstMenu[8], QStringLiteral("  Botón del Pánico (DESACTIVAR)"));
        QCOMPARE(otra.LstMenu[10], QStringLiteral("  Memoria de Rostros (DESACTIVAR)"));
        QCOMPARE(otra.LstMenu[11], QStringLiteral("  Código de Barras Code39 (DESACTIVAR)"));
    }

    // Only regular files whose extension is jpg in any letter case are listed, sorted by name
    // without regard to case: a.jpg, B.JPG, c.Jpg. The png, the jpeg, the .jpg.txt file and the
    // folder named g.jpg are all left out.
    void fondos()
    {
        CarpetaPrueba c;
        for (const char* n : {"d.png", "c.Jpg", "B.JPG", "a.jpg", "e.jpg.txt", "f.jpeg"})
            QVERIFY(EscribirArchivo(c.en(QLatin1String(n)), "x"));
        QVERIFY(QDir().mkpath(c.en("g.jpg"))); // a folder is no picture
        QCOMPARE(Barra::Fondos(c.ruta()), (QStringList{"a.jpg", "B.JPG", "c.Jpg"}));
        // A folder that does not exist gives an empty list rather than an error.
        QCOMPARE(Barra::Fondos(c.en("no existe")), QStringList());
    }

    // The tag is the current picture number as text, counting from 1. The next number wraps to "1"
    // after n, and any tag outside 1..n, including empty and "0", also restarts at "1".
    void siguienteFondo_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("siguiente");
        QTest::newRow("1 de 3") << "1" << 3 << "2";
        QTest::newRow("3 de 3") << "3" << 3 << "1";
        QTest::newRow("9 de 3") << "9" << 3 << "1";
        QTest::newRow("vacío") << "" << 3 << "1";
        QTest::newRow("0") << "0" << 3 << "1";
    }
    void siguienteFondo()
    {
        QFETCH(QString, tag);
        QFETCH(int, n);
        QFETCH(QString, siguiente);
        QCOMPARE(Barra::SiguienteFondo(tag, n), siguiente);
    }

    // Only http and https addresses that name a host count as web links, and the scheme is matched
    // in any letter case. A file or javascript scheme, an address with no scheme, an empty host
    // and an empty string all fail.
    void enlacesWeb_data()
    {
        QTest::addColumn<QString>("direccion");
        QTest::addColumn<bool>("web");
        QTest::newRow("https") << "https://www.quiveral.org/donaciones" << true;
        QTest::newRow("http") << "http://ejemplo.org" << true;
        QTest::newRow("HTTPS") << "HTTPS://ejemplo.org" << true;
        QTest::newRow("archivo") << "file:///x" << false;
        QTest::newRow("javascript") << "javascript:x" << false;
        QTest::newRow("sin esquema") << "www.ejemplo.org" << false;
        QTest::newRow("sin máquina") << "https:///x" << false;
        QTest::newRow("vacía") << "" << false;
    }
    void enlacesWeb()
    {
        QFETCH(QString, direccion);
        QFETCH(bool, web);
        // The address is parsed in strict mode before the check, so rejected parses are part of
        // what is tested.
        QCOMPARE(Barra::EsEnlaceWeb(QUrl(direccion, QUrl::StrictMode)), web);
    }
};

// QTEST_MAIN creates a full application object, unlike the appless and guiless mains of the other
// two test files.
QTEST_MAIN(TstBarra)
#include "tst_barra.moc"
