/*
 * Turns keys and text into Windows-1252 codes and decides what typing may put in a box. CaracterEn
 * joins a surrogate pair into one code point. CodigoCaracter maps a code point to its code-page
 * byte or -1, and CodigoPegado also refuses control codes. Teclear, Tecleable and SoloTecleable
 * walk a text code point by code point with these. CodigoTecla, FiltroDecimal and the rate
 * functions serve the key handlers.
 */
#include "teclado.h"

#include "cp1252.h"
#include "numeros.h"

namespace Teclado {

int CodigoCaracter(char32_t c)
{
    // These five code points get -1 before the code-page test, whatever Cp1252::representable says
    // of them.
    switch (c) {
    case 0x81:
    case 0x8D:
    case 0x8F:
    case 0x90:
    case 0x9D:
        return -1;
    default:
        break;
    }
    // A code point past 0xFFFF or a lone surrogate has no single QChar, so it never gets a code.
    if (c > 0xFFFF || QChar::isSurrogate(c) || !Cp1252::representable(QChar(c)))
        return -1;
    const QChar u(c);
    char b = 0;
    Cp1252::codificarEn(QStringView(&u, 1), &b);
    // The cast keeps bytes from 0x80 up positive, so results run 0..255 and -1 alone means none.
    return static_cast<unsigned char>(b);
}

char32_t CaracterEn(QStringView texto, qsizetype i, qsizetype& unidades)
{
    const QChar c = texto[i];
    // A lone surrogate comes back as its own unit with unidades 1; `i` must lie inside the text.
    if (c.isHighSurrogate() && i + 1 < texto.size() && texto[i + 1].isLowSurrogate()) {
        unidades = 2;
        return QChar::surrogateToUcs4(c, texto[i + 1]);
    }
    unidades = 1;
    return c.unicode();
}

int CodigoTexto(QStringView texto)
{
    qsizetype unidades = 0;
    return texto.isEmpty() ? 0 : CodigoCaracter(CaracterEn(texto, 0, unidades));
}

qsizetype Caracteres(QStringView texto)
{
    qsizetype n = 0;
    // Counts code points: "a" followed by an emoji is 3 units but 2 characters.
    for (qsizetype i = 0, u = 0; i < texto.size(); i += u) {
        CaracterEn(texto, i, u);
        ++n;
    }
    return n;
}

int CodigoTecla(int tecla, Qt::KeyboardModifiers m, const QString& texto)
{
    // Alt chords are commands of the window, never characters.
    if (m.testFlag(Qt::AltModifier))
        return 0;
    const bool ctrl = m.testFlag(Qt::ControlModifier);
    // Ctrl+A..Z give 1..26 (Ctrl+C is 3). The named keys below still answer when Ctrl is held.
    if (ctrl && tecla >= Qt::Key_A && tecla <= Qt::Key_Z)
        return 1 + (tecla - Qt::Key_A);
    switch (tecla) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return kEnter;
    case Qt::Key_Backspace:
        return kRetroceso;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return kTabulador;
    case Qt::Key_Escape:
        return kEsc;
    case Qt::Key_Delete:
        // It edits (Shift+Delete cuts) and types nothing, though the X
        // server gives it the text DEL.
        return 0;
    default:
        break;
    }
    if (ctrl || texto.isEmpty())
        return 0;
    // Only the first character counts; the result is -1 when the code page lacks it.
    return CodigoTexto(texto);
}

int CodigoPegado(char32_t c)
{
    const int codigo = CodigoCaracter(c);
    // Control codes are refused, so pasted text cannot act as Enter, Tab or Backspace.
    return EsControl(codigo) ? -1 : codigo;
}

void Teclear(const QString& texto, const std::function<bool(int)>& tecla,
             const std::function<void(QChar)>& poner, const std::function<void()>& pitar)
{
    for (qsizetype i = 0, u = 0; i < texto.size(); i += u) {
        const int codigo = CodigoPegado(CaracterEn(texto, i, u));
        // A refused character beeps; one the handler declines is dropped silently.
        if (codigo < 0)
            pitar();
        else if (tecla(codigo))
            poner(texto[i]); // a character of the code page: one unit
    }
}

bool Tecleable(char32_t c, bool lineas, bool tabuladores)
{
    switch (c) {
    // Line breaks and tabs are decided here by the flags alone, before CodigoPegado is asked.
    case u'\n':
    case u'\r':
    case QChar::LineSeparator:
    case QChar::ParagraphSeparator:
        return lineas;
    case u'\t':
        return tabuladores;
    default:
        return CodigoPegado(c) >= 0;
    }
}

QString SoloTecleable(QStringView texto, bool lineas, bool tabuladores)
{
    QString r;
    r.reserve(texto.size());
    // Copies each kept character's units together, so a surrogate pair is kept or dropped whole.
    for (qsizetype i = 0, u = 0; i < texto.size(); i += u)
        if (Tecleable(CaracterEn(texto, i, u), lineas, tabuladores))
            r += texto.sliced(i, u);
    return r;
}

Tecla FiltroDecimal(int codigo, qsizetype largo, qsizetype seleccion, int& limite)
{
    // Backspace is always accepted, whatever the length.
    if (codigo == kRetroceso)
        return Tecla::Aceptar;
    // A decimal mark sets the caller's `limite` to 4 and then faces the same length test. Example:
    // with limite 4, largo 4 and nothing selected, 4 < 4 fails and the key is silenced; with 2
    // selected, 2 < 4 accepts it.
    if (codigo == ',' || codigo == '.')
        limite = 4;
    else if (codigo < '0' || codigo > '9')
        return Tecla::Pitar;
    // The key takes the place of the selection: a selection, however long,
    // can always be typed over.
    return largo - seleccion < limite ? Tecla::Aceptar : Tecla::Callar;
}

double TasaValida(double tasa)
{
    // Both bounds are inclusive: 0 and kTasaMaxima pass, and anything outside gives 0.
    return tasa >= 0 && tasa <= kTasaMaxima ? tasa : 0; // false for not a number
}

double TasaDeTexto(const QString& texto)
{
    // A comma is read as the decimal point: "12,5" gives 12.5, and a text with no digits gives 0.
    return TasaValida(NumeroInicial(texto, true));
}

} // namespace Teclado
