/*
 * Turns the bar's data into pixels and texts for the main window: button rectangles come from one
 * twip table indexed by button number, and the selection frame and marker are grown from those
 * rectangles. The help texts, the report questions, the function menu's entries, the background
 * list and the next background index are each worked out from their arguments alone, with no state
 * kept between calls. Every Index-taking function expects 0 to kBotones - 1; only TextoAyuda
 * checks it.
 */
#include "barra.h"

#include "numeros.h"

#include <QDir>
#include <algorithm>

namespace Barra {

namespace {

// A button's top left corner in twips, before the division by 15 that Posicion applies.
struct Lugar {
    int izquierda, arriba; // twips
};

// Buttons 5 and 6 share one place, 915 x 525 twips; the others are 510 x 510.
// The top row at 90 twips (6 pixels), its marker's lower edge at 42 pixels.
constexpr int kArriba = 90;
// Indexed by button number; entries 5 and 6 are the same corner, so those two buttons overlap.
constexpr Lugar kLugares[kBotones] = {
    {8340, kArriba}, {9000, kArriba}, {9540, kArriba}, {10200, kArriba}, {10860, kArriba},
    {5730, 9555},    {5730, 9555},    {1425, kArriba}, {2085, kArriba},  {2745, kArriba},
    {1425, 9555},    {4365, 9555},    {3045, 9555},    {3705, 9555},     {2085, 9555},
};

// The two buttons that take the 915 x 525 twip size instead of 510 x 510.
bool ancho(int i)
{
    return i == 5 || i == 6;
}

} // namespace

// Integer division by 15, so button 0 at 8340 x 90 twips comes out at 556 x 6 pixels, 34 x 34
// wide; buttons 5 and 6 come out 61 x 35. The index is not range checked.
QRect Posicion(int i)
{
    const Lugar l = kLugares[i];
    return ancho(i) ? QRect(l.izquierda / 15, l.arriba / 15, 915 / 15, 525 / 15)
                    : QRect(l.izquierda / 15, l.arriba / 15, 510 / 15, 510 / 15);
}

// Cell 23 is row 2, column 3: x = 13 + 243 = 256, y = 43 + 122 = 165.
QRect Celda(int k)
{
    return QRect(13 + 81 * (k % 10), kArribaGrilla + 61 * (k / 10), 82, 62);
}

// Two pixels wider and taller than the button: 63 x 37 around a 61 x 35 button, 36 x 36 around a
// 34 x 34 one.
QRect Seleccion(int i)
{
    const QRect p = Posicion(i);
    return ancho(i) ? QRect(p.x() - 1, p.y() - 1, 945 / 15, 555 / 15) : QRect(p.x() - 1, p.y() - 1, 36, 36);
}

// 38 x 38 for every button, the wide ones included, starting two pixels above and left of it.
QRect Marcador(int i)
{
    const QRect p = Posicion(i);
    return QRect(p.x() - 2, p.y() - 2, 570 / 15, 570 / 15);
}

QString TextoAyuda(int i, bool pulsado)
{
    // For example "<F1> Activar Monitor" followed by the quoted name when the button is not
    // pressed.
    const auto monitor = [pulsado](const char* tecla, const char* nombre) {
        return QStringLiteral("<%1> %2 Monitor \"%3\"")
            .arg(QLatin1String(tecla), pulsado ? QStringLiteral("Desactivar") : QStringLiteral("Activar"),
                 QLatin1String(nombre));
    };
    switch (i) {
    case 0:
        return QStringLiteral("<CTRL+W> Conectar/Cambiar Cámara Web");
    case 1:
        return QStringLiteral("<REPAG> Retroceder Página");
    case 2:
        return QStringLiteral("<AVPAG> Avanzar Página");
    case 3:
        return QStringLiteral("<F4> Imprimir Estado/Búsqueda/Ficha");
    case 4:
        return pulsado ? QStringLiteral("<F5> Desactivar Búsqueda de Registros")
                       : QStringLiteral("<F5> Activar Búsqueda de Registros");
    case 5:
        return QStringLiteral("<INSERT> Guardar Ficha");
    case 6:
        return QStringLiteral("<SUPR> Retirar Ficha");
    case 7:
        return monitor("F1", "ULTIMOS EN INGRESAR");
    case 8:
        return monitor("F2", "TIEMPO DE PERMANENCIA");
    case 9:
        return monitor("F3", "ULTIMOS EN SALIR");
    case 10:
        return pulsado ? QStringLiteral("Desactivar Impresión de Tiquetes")
                       : QStringLiteral("Activar Impresión de Tiquetes");
    case 11:
        return QStringLiteral("<ESC> Cancelar/Limpiar Campos");
    case 12:
        return QStringLiteral("<F7> Registrar Extras");
    case 13:
        return QStringLiteral("<F8> Abrir Menú de Funciones");
    case 14:
        return pulsado ? QStringLiteral("Desactivar Impresión de Facturas")
                       : QStringLiteral("Activar Impresión de Facturas");
    // Any index outside 0 to 14 has no help text.
    default:
        return {};
    }
}

std::optional<std::pair<bool, bool>> PreguntasEstado(Dialogos& d)
{
    const QString titulo = QStringLiteral("Quiveral - Imprimir Estado/Búsqueda/Ficha");
    // The first question defaults to No: answering No prints without the ticket format and without
    // detail.
    const Respuesta primera =
        d.mostrar({titulo, QStringLiteral("¿Desea también imprimir los registros en formato tiquete?"),
                   Icono::Pregunta, Botones::SiNoCancelar, Respuesta::No});
    if (primera == Respuesta::No)
        return std::pair{false, false};
    // Cancel, or any other answer, means no report at all.
    if (primera != Respuesta::Si)
        return std::nullopt;
    const Respuesta segunda =
        d.mostrar({titulo, QStringLiteral("¿Desea imprimir sólo un resumen de los registros?"),
                   Icono::Exclamacion, Botones::SiNoCancelar, Respuesta::Si});
    // Yes to "only a summary" gives ticket format without detail; No gives ticket format with
    // detail.
    if (segunda == Respuesta::Si)
        return std::pair{true, false};
    if (segunda == Respuesta::No)
        return std::pair{true, true};
    return std::nullopt;
}

Menu MenuFunciones(bool TurnoAbierto, const QString& CodigoPorteria, bool panico, bool memoriaRostros,
                   bool codigoBarras, const QString& ContactoSoporte)
{
    Menu m;
    m.CmdMenu[0] = TurnoAbierto ? QStringLiteral("HISTORIAL TURNO") : QStringLiteral("HISTORIAL DÍA");
    m.CmdMenu[1] = TurnoAbierto ? QStringLiteral("TERMINAR TURNO") : QStringLiteral("COMENZAR TURNO");
    // Only the gate with code "01" may use the second command.
    m.CmdMenu1Habilitado = CodigoPorteria == QStringLiteral("01");
    const auto estado = [](bool activo) {
        return activo ? QStringLiteral(" (DESACTIVAR)") : QStringLiteral(" (ACTIVAR)");
    };
    // The empty strings are blank separator lines in the menu; each entry starts with two blanks.
    m.LstMenu = {
        QString(),
        QStringLiteral("  Abrir Licencia para el Usuario Final"),
        QStringLiteral("  Abrir Documento de Ayuda"),
        QString(),
        QStringLiteral("  Abrir Fondos de Pantalla"),
        QStringLiteral("  Configurar Cámara Web"),
        QString(),
        QStringLiteral("  Bloquear Funciones con Contraseña"),
        QStringLiteral("  Botón del Pánico") + estado(panico),
        QString(),
        QStringLiteral("  Memoria de Rostros") + estado(memoriaRostros),
        QStringLiteral("  Código de Barras Code39") + estado(codigoBarras),
        QString(),
        QStringLiteral("  Cambiar Formato de Tiquete"),
        QStringLiteral("  Cambiar Formato de Factura"),
        QStringLiteral("  Reiniciar Contador de Extras"),
        QString(),
        QString(),
        QStringLiteral("  SOPORTE: ") + ContactoSoporte,
    };
    // Index 2 is the help document entry.
    m.seleccionado = 2;
    return m;
}

QStringList Fondos(const QString& carpeta)
{
    QStringList nombres;
    // Hidden files count as pictures too.
    const QFileInfoList archivos = QDir(carpeta).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo& a : archivos)
        if (a.fileName().endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive))
            nombres.append(a.fileName());
    // Names equal but for letter case are then ordered case-sensitively, so the order does not
    // depend on the folder's listing.
    std::sort(nombres.begin(), nombres.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return nombres;
}

QString SiguienteFondo(const QString& Tag, int n)
{
    // Tag "2" with 3 pictures gives "3"; tag "3" with 3 gives "1". With no pictures (n = 0) the
    // answer is always "1".
    const double actual = NumeroInicial(Tag);
    return actual < n ? QString::number(static_cast<qint64>(actual) + 1) : QStringLiteral("1");
}

bool EsEnlaceWeb(const QUrl& url)
{
    // The scheme is compared in lower case, so "HTTPS" passes; a link with an empty host is
    // refused.
    const QString esquema = url.scheme().toLower();
    return url.isValid() && (esquema == u"http" || esquema == u"https") && !url.host().isEmpty();
}

} // namespace Barra
