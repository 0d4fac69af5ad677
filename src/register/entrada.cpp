#include "entrada.h"

#include "cp1252.h"
#include "registros.h"

namespace Entrada {

int CodigoCaracter(int tecla, Qt::KeyboardModifiers m, const QString& texto)
{
    // Alt chords are commands of the window, never characters.
    if (m.testFlag(Qt::AltModifier))
        return 0;
    const bool ctrl = m.testFlag(Qt::ControlModifier);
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
        return 9;
    case Qt::Key_Escape:
        return kEsc;
    default:
        break;
    }
    if (ctrl || texto.isEmpty())
        return 0;
    const QChar c = texto.front();
    if (!Cp1252::representable(c))
        return -1;
    return static_cast<unsigned char>(Cp1252::codificar(QString(c)).front());
}

bool EsTeclaReservada(int codigo)
{
    switch (codigo) {
    case 1:
    case 2:
    case 3:
    case 6:
    case 9:
    case 20:
    case 23:
    case 24:
        return true;
    default:
        return false;
    }
}

namespace {

bool esDigito(int codigo)
{
    return codigo >= '0' && codigo <= '9';
}

} // namespace

Tecla FiltroCampo(int indice, int codigo)
{
    if (codigo == kRetroceso || esDigito(codigo))
        return Tecla::Aceptar;
    if (indice == 0 && codigo == kEsc)
        return Tecla::Callar;
    if (EsTeclaReservada(codigo))
        return Tecla::Callar;
    if (indice == 0)
        return Tecla::Pitar;
    // Control characters and characters outside the code page never reach a record.
    if (codigo < 32 || codigo == 127 || codigo > 255)
        return codigo == kEsc ? Tecla::Callar : Tecla::Pitar;
    return Tecla::Aceptar;
}

Tecla FiltroEfectivo(int codigo)
{
    if (codigo == kRetroceso || codigo == ',' || codigo == '.' || esDigito(codigo))
        return Tecla::Aceptar;
    if (EsTeclaReservada(codigo) || codigo == kEsc)
        return Tecla::Callar;
    return Tecla::Pitar;
}

Tecla FiltroCategoria(int codigo)
{
    return codigo == 3 ? Tecla::Callar : Tecla::Aceptar;
}

QString FiltrarPegado(const QString& texto, const std::function<Tecla(int)>& filtro, bool* pitar)
{
    QString r;
    bool p = false;
    for (const QChar c : texto) {
        const int codigo =
            Cp1252::representable(c) ? static_cast<unsigned char>(Cp1252::codificar(QString(c)).front()) : -1;
        // Backspace means nothing inside a pasted text.
        const Tecla t = codigo == kRetroceso || codigo < 0 ? Tecla::Pitar : filtro(codigo);
        if (t == Tecla::Aceptar)
            r += c;
        else if (t == Tecla::Pitar)
            p = true;
    }
    if (pitar)
        *pitar = p;
    return r;
}

std::optional<int> NumeroFicha(const QString& texto, qint32 ultimaFicha)
{
    const QString t = SinBlancos(texto);
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    if (!ok || n <= 0 || n > ultimaFicha)
        return std::nullopt;
    return static_cast<int>(n);
}

} // namespace Entrada
