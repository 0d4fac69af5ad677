/*
 * Runs the administrator-password keypad and the function-lock list. Form_Load opens the window
 * compact when a password exists; otherwise it stays in the full window on the lock tab. Keypad
 * clicks and keyboard digits go through ImgBoton_Click into a buffer of at most five digits.
 * Confirm does one of three things, depending on mode and tab: check the password, store the
 * ticked functions as the lock mask with the current password, or derive and store a new password.
 * reject runs Form_Unload once, so closing while the lock is lifted locks again. borrarBuffer
 * clears the typed digits whenever the window clears or closes.
 */
#include "form7.h"

#include "ayudantes.h"
#include "bloqueo.h"
#include "dialogos.h"
#include "form1.h"
#include "registroextras.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

const QString kTituloCompacto = QStringLiteral("Quiveral  -  Acceso");
const QString kTituloCompleto = QStringLiteral("Quiveral  -  Bloquear Funciones con Contraseña");
const QString kTituloNueva = QStringLiteral("Quiveral - Nueva Contraseña");

// Sizes in pixels (15 twips each): the keypad column alone is the compact
// window; the full window adds the tabs and the list.
constexpr int kTecla = 34;
constexpr int kPaso = 44;
constexpr int kX0 = 24;
constexpr int kY0 = 40;
constexpr int kAnchoCompacto = 184;
constexpr int kAnchoCompleto = 461;
// Worked value: 40 + 3 × 44 + 34 + 20 = 226 pixels high, enough for four key rows plus a margin.
constexpr int kAlto = kY0 + 3 * kPaso + kTecla + 20;

// The keypad as a telephone's: the key of each place, row by row.
constexpr int kTeclado[4][3] = {{7, 8, 9}, {4, 5, 6}, {1, 2, 3}, {Form7::kBorrar, 0, Form7::kConfirmar}};

// The tabs' colours (&HC0C0FF the active one, &HC0FFC0 the other).
const QColor kActiva(0xFF, 0xC0, 0xC0);
const QColor kInactiva(0xC0, 0xFF, 0xC0);

// The colour only shows because the tabs set autoFillBackground.
void pintar(QLabel* l, const QColor& c)
{
    QPalette p = l->palette();
    p.setColor(QPalette::Window, c);
    l->setPalette(p);
}

// Builds a hollow bordered frame. It lets mouse clicks through to the keys beneath and stays
// hidden until it marks a digit or the confirm key.
QLabel* marco(QWidget* padre, const QString& nombre, const char* color)
{
    auto* l = new QLabel(padre);
    l->setObjectName(nombre);
    l->setStyleSheet(QStringLiteral("border: 2px solid %1;").arg(QLatin1String(color)));
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->hide();
    return l;
}

} // namespace

// Position i in the lock mask refers to item i of this list. The order must stay fixed for stored
// masks to keep their meaning.
const QStringList& Form7::Funciones()
{
    static const QStringList f{
        QStringLiteral("Abrir Generador de Tarifas"),   QStringLiteral("Abrir Registro Historial"),
        QStringLiteral("Abrir Registro Extras"),        QStringLiteral("Abrir Registro Detalle Extras"),
        QStringLiteral("Reiniciar Historial y Extras"), QStringLiteral("Botón Imprimir Registros/Ficha"),
        QStringLiteral("Botón Búsqueda de Registros"),  QStringLiteral("Botón Impresión de Tiquetes"),
        QStringLiteral("Botón Impresión de Facturas"),  QStringLiteral("Botón Registrar Extras"),
        QStringLiteral("Cambiar Imagen de Fondo"),      QStringLiteral("Cambiar Nombre de Etiqueta"),
        QStringLiteral("Memoria de Rostros"),           QStringLiteral("Código de Barras Code39"),
        QStringLiteral("Abrir Registro Nuevos"),        QStringLiteral("Abrir Registro Puntos"),
        QStringLiteral("Reiniciar Total Puntos")};
    return f;
}

Form7::Form7(Form1& principal, QWidget* parent) : QDialog(parent), f_(principal)
{
    setObjectName(QStringLiteral("Form7"));
    setModal(true);
    setFocusPolicy(Qt::StrongFocus);

    for (int fila = 0; fila < 4; ++fila) {
        for (int col = 0; col < 3; ++col) {
            const int i = kTeclado[fila][col];
            auto* b = new QPushButton(this);
            b->setObjectName(QStringLiteral("ImgBoton%1").arg(i));
            // Buttons are stored by key value, not grid place: ImgBoton[5] sits at row 1, column
            // 1, that is x = 24 + 44 = 68, y = 40 + 44 = 84.
            b->setText(i < 10         ? QString::number(i)
                       : i == kBorrar ? QStringLiteral("C")
                                      : QStringLiteral("OK"));
            b->setGeometry(kX0 + col * kPaso, kY0 + fila * kPaso, kTecla, kTecla);
            // No key takes focus, so typing always reaches the dialog's keyPressEvent.
            b->setFocusPolicy(Qt::NoFocus);
            b->setAutoDefault(false);
            if (i == kBorrar)
                b->setToolTip(QStringLiteral(" Cancelar "));
            else if (i == kConfirmar)
                b->setToolTip(QStringLiteral(" Confirmar "));
            connect(b, &QPushButton::clicked, this, [this, i] { ImgBoton_Click(i); });
            ImgBoton[i] = b;
        }
    }
    // The count of typed digits: one frame per digit in a row above the keypad.
    for (int i = 0; i < kDigitos; ++i) {
        LblSeleccion[i] = marco(this, QStringLiteral("LblSeleccion%1").arg(i), "#C00000");
        // Frames step 26 pixels apart: the fifth frame sits at x = 24 + 4 × 26 = 128.
        LblSeleccion[i]->setGeometry(kX0 + i * 26, 10, 20, 20);
    }
    LblSeleccion[5] = marco(this, QStringLiteral("LblSeleccion5"), "#00C000");
    // A ring 4 pixels wider on each side, drawn under the confirm key so the key stays on top.
    LblSeleccion[5]->setGeometry(ImgBoton[kConfirmar]->geometry().adjusted(-4, -4, 4, 4));
    LblSeleccion[5]->stackUnder(ImgBoton[kConfirmar]);

    const QString tabs[2] = {QStringLiteral("Bloquear Funciones"), QStringLiteral("Cambiar Contraseña")};
    for (int i = 0; i < 2; ++i) {
        LblFuncion[i] = new QLabel(tabs[i], this);
        LblFuncion[i]->setObjectName(QStringLiteral("LblFuncion%1").arg(i));
        LblFuncion[i]->setAlignment(Qt::AlignCenter);
        LblFuncion[i]->setAutoFillBackground(true);
        // The tabs start right of the compact width, at x = 190 and x = 324, so the compact window
        // cuts them off.
        LblFuncion[i]->setGeometry(kAnchoCompacto + 6 + i * 134, 10, 128, 22);
        LblFuncion[i]->installEventFilter(this);
    }
    LstBloqueo = new QListWidget(this);
    LstBloqueo->setObjectName(QStringLiteral("LstBloqueo"));
    // Worked size: 461 − 184 − 18 = 259 wide and 226 − 40 − 12 = 174 high.
    LstBloqueo->setGeometry(kAnchoCompacto + 6, kY0, kAnchoCompleto - kAnchoCompacto - 18, kAlto - kY0 - 12);
    LstBloqueo->setFocusPolicy(Qt::NoFocus);
    for (const QString& t : Funciones()) {
        auto* item = new QListWidgetItem(t, LstBloqueo);
        // Ticked by a click anywhere on the item, not only on its box.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    connect(LstBloqueo, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The tick is toggled here by hand. Any tick change also returns to the lock tab through
        // LstBloqueo_Click.
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        LstBloqueo_Click();
    });

    ponerModo(Modo::Completo);
    LblFuncion_Click(0);
}

Form7::~Form7()
{
    // The typed digits are overwritten even when the window is destroyed without closing.
    borrarBuffer();
}

void Form7::ponerModo(Modo m)
{
    modo_ = m;
    const bool completo = m == Modo::Completo;
    setWindowTitle(completo ? kTituloCompleto : kTituloCompacto);
    // The fixed width alone hides or shows the tab and list area; the lines below also hide those
    // widgets.
    setFixedSize(completo ? kAnchoCompleto : kAnchoCompacto, kAlto);
    LstBloqueo->setVisible(completo);
    for (QLabel* l : LblFuncion)
        l->setVisible(completo);
}

void Form7::borrarBuffer()
{
    // Writes over the typed characters before dropping them, then resets the digit count.
    digitos_.fill(u'0');
    digitos_.clear();
    cuenta_ = 0;
}

void Form7::aviso(const QString& titulo, const QString& texto, Icono icono)
{
    f_.servicios().dialogos->informar(titulo, texto, icono);
}

// ---- The window's procedures ------------------------------------------------------------

void Form7::LimpiarDigitos()
{
    for (QLabel* l : LblSeleccion)
        l->hide();
    // In the full window, digit keys stay disabled until the password tab enables them. The
    // compact window leaves them as they are.
    if (modo_ == Modo::Completo) {
        LblSeleccion[5]->show();
        for (int i = 0; i < 10; ++i)
            ImgBoton[i]->setEnabled(false);
    }
    borrarBuffer();
    // Always returns to the lock tab.
    LblFuncion_Click(0);
}

void Form7::MarcarFuncionesBloqueadas()
{
    const QString& mascara = f_.MascaraBloqueo;
    // Ticks only and never clears a tick. It stops at the shorter of mask and list, so mask "101"
    // ticks items 0 and 2.
    for (int i = 0; i < std::min<qsizetype>(mascara.size(), LstBloqueo->count()); ++i)
        if (mascara.at(i) == u'1')
            LstBloqueo->item(i)->setCheckState(Qt::Checked);
}

void Form7::LeerFuncionesBloqueadas()
{
    QString mascara;
    // One character per item, in list order, so the mask always has as many characters as the list
    // has items.
    for (int i = 0; i < LstBloqueo->count(); ++i)
        mascara += LstBloqueo->item(i)->checkState() == Qt::Checked ? u'1' : u'0';
    f_.MascaraBloqueo = mascara;
}

void Form7::Form_Load()
{
    if (!f_.Contraseña.vacia())
        ponerModo(Modo::Compacto);
    LimpiarDigitos();
}

void Form7::ImgBoton_Click(int Index)
{
    if (Index >= 0 && Index <= 9) {
        // A sixth digit is ignored. The fifth one shows the confirm ring.
        if (cuenta_ >= kDigitos)
            return;
        if (modo_ == Modo::Completo)
            LblSeleccion[cuenta_]->show();
        digitos_ += QChar(u'0' + Index);
        if (++cuenta_ == kDigitos)
            LblSeleccion[5]->show();
        MidiWav(*f_.servicios().sonido, f_.Ruta(QStringLiteral("Sonidos/Quiveral-5.wav")));
    } else if (Index == kBorrar) {
        LimpiarDigitos();
    } else if (Index == kConfirmar) {
        if (modo_ == Modo::Compacto)
            confirmarCompacto();
        else
            confirmarCompleto();
    }
}

void Form7::confirmarCompacto()
{
    // One full derivation and a constant-time comparison, whatever was typed.
    if (!f_.Contraseña.comprobar(digitos_)) {
        // Here reject skips the relock, because Form_Unload acts only in the full window.
        hide();
        LimpiarDigitos();
        aviso(QStringLiteral("Quiveral - Acceso Denegado"), QStringLiteral("La contraseña no es valida."),
              Icono::Exclamacion);
        reject();
        return;
    }
    ponerModo(Modo::Completo);
    // The ticks start from the stored mask, so closing without changes locks the same functions
    // again.
    MarcarFuncionesBloqueadas();
    LimpiarDigitos();
    // A hidden indicator means the lock is lifted; Form_Unload relocks only while it is hidden.
    f_.ImgIndicador[0]->hide();
    // Nothing locked: the administrator goes on in the full window at once.
    if (!f_.MascaraBloqueo.contains(u'1'))
        return;
    // Left loaded and hidden: the next F9 shows it in full, and closing it locks again.
    hide();
    f_.RegistrarHoraTrabajo(QStringLiteral("13"));
    aviso(QStringLiteral("Quiveral - Acceso Permitido"),
          QStringLiteral("Todas las funciones seleccionadas previamente han sido desbloqueadas."),
          Icono::Exclamacion);
}

void Form7::confirmarCompleto()
{
    if (pestana_ == Pestana::Bloquear) {
        LeerFuncionesBloqueadas();
        // Nothing ticked: the empty mask is stored and the window closes.
        if (!f_.MascaraBloqueo.contains(u'1')) {
            f_.CopiarContraseña(true);
            reject();
            return;
        }
        if (!f_.Contraseña.vacia()) {
            if (f_.CopiarContraseña(true))
                aviso(QStringLiteral("Quiveral - ADVERTENCIA"),
                      QStringLiteral(
                          "Las funciones seleccionadas han sido bloqueadas con su contraseña actual."),
                      Icono::Exclamacion);
            reject();
            return;
        }
        // With no password yet, the password tab opens. The check below runs in this same call, so
        // a save follows only if five digits are already typed.
        LblFuncion_Click(1);
    }
    if (pestana_ == Pestana::Cambiar && cuenta_ == kDigitos)
        guardarNuevaContraseña();
}

// A new password is taken only once it is stored; otherwise the old one stays.
void Form7::guardarNuevaContraseña()
{
    const QString carpeta = f_.servicios().carpetaPrograma;
    // The stored record pairs the new key with the current mask, so ticks made on the lock tab are
    // kept.
    const ClaveAdministrador nueva = ClaveAdministrador::crear(digitos_, f_.IteracionesClave);
    const Bloqueo::Guardado g = Bloqueo::CopiarContraseña(
        RegistroExtras::Ruta(carpeta), Bloqueo::RutaClave(carpeta), {nueva, f_.MascaraBloqueo});
    if (g == Bloqueo::Guardado::Ocupado) {
        f_.AvisarCarpetaOcupada(QStringLiteral("La contraseña no ha sido cambiada."), false);
    } else if (g == Bloqueo::Guardado::Hecho) {
        f_.Contraseña = nueva;
        // Stored from this tab, the lock stays lifted.
        f_.ImgIndicador[0]->hide();
        aviso(kTituloNueva, QStringLiteral("La contraseña ha sido cambiada."), Icono::Informacion);
    } else {
        aviso(kTituloNueva,
              QStringLiteral("No se pudo guardar la nueva contraseña: la contraseña no ha sido cambiada."),
              Icono::Critico);
    }
    // The buffer is cleared whatever the outcome, so a failed save needs the digits typed again.
    LimpiarDigitos();
}

void Form7::LblFuncion_Click(int Index)
{
    // Any index other than 1 selects the lock tab. That tab does not disable the digit keys
    // itself; LimpiarDigitos does.
    pestana_ = Index == 1 ? Pestana::Cambiar : Pestana::Bloquear;
    pintar(LblFuncion[0], Index == 1 ? kInactiva : kActiva);
    pintar(LblFuncion[1], Index == 1 ? kActiva : kInactiva);
    if (Index != 1)
        return;
    aviso(kTituloNueva,
          QStringLiteral("Por favor ingrese la nueva contraseña de 5 dígitos seguido del botón de "
                         "confirmación derecho.\nPresione la tecla ESC para cancelar la operación."),
          Icono::Informacion);
    for (int i = 0; i < 10; ++i)
        ImgBoton[i]->setEnabled(true);
}

void Form7::LstBloqueo_Click()
{
    LblFuncion_Click(0);
}

void Form7::Form_KeyPress(int KeyAscii)
{
    if (KeyAscii == 13) {
        ImgBoton_Click(kConfirmar);
    } else if (KeyAscii >= '0' && KeyAscii <= '9') {
        // A digit key that is disabled takes no digit from the keyboard either.
        if (ImgBoton[KeyAscii - '0']->isEnabled())
            ImgBoton_Click(KeyAscii - '0');
    } else {
        // Any key that is not a digit or Enter only beeps.
        f_.Pitar();
    }
}

void Form7::Form_KeyDown(int KeyCode, int /*Shift*/)
{
    // Only Escape matters: the first press clears typed digits, and a press with none typed closes
    // the window.
    if (KeyCode != 27)
        return;
    if (cuenta_ > 0)
        LimpiarDigitos();
    else
        reject();
}

// Closing with the lock lifted locks again with the ticks as they stand.
// The typed digits are dropped first: closing never sets a password.
void Form7::Form_Unload()
{
    // Relocks only in the full window, with a password set, something ticked and the indicator
    // hidden (lock lifted).
    if (modo_ != Modo::Completo || f_.Contraseña.vacia() || !f_.MascaraBloqueo.contains(u'1') ||
        !f_.ImgIndicador[0]->isHidden())
        return;
    borrarBuffer();
    LblFuncion_Click(0);
    // Confirming on the lock tab stores the ticks with the current password and calls reject. That
    // call sees descargando_ set and closes plainly.
    ImgBoton_Click(kConfirmar);
}

void Form7::DescargarAlSalir()
{
    // Marks the window as unloaded, so a later reject skips the relock.
    if (!descargada_ && !f_.Contraseña.vacia() && f_.MascaraBloqueo.contains(u'1'))
        f_.ImgIndicador[0]->show();
    descargada_ = true;
    borrarBuffer();
}

void Form7::reject()
{
    // The guard stops Form_Unload from running twice: again from its own nested reject, or after
    // DescargarAlSalir.
    if (descargando_ || descargada_) {
        QDialog::reject();
        return;
    }
    descargando_ = true;
    Form_Unload();
    descargando_ = false;
    // Set after the unload step, so the owner lets the window go once it has closed.
    descargada_ = true;
    borrarBuffer();
    QDialog::reject();
}

void Form7::mostrar()
{
    exec();
}

// ---- Events ------------------------------------------------------------------------------

void Form7::keyPressEvent(QKeyEvent* e)
{
    // QDialog's own key handling is never called, so Escape goes through Form_KeyDown's
    // clear-first rule instead of closing at once.
    e->accept();
    if (e->key() == Qt::Key_Escape) {
        Form_KeyDown(27, 0);
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        Form_KeyPress(13);
        return;
    }
    // Keys that produce no text are dropped without a beep.
    const QString t = e->text();
    if (!t.isEmpty())
        Form_KeyPress(t.at(0).unicode());
}

bool Form7::eventFilter(QObject* objeto, QEvent* evento)
{
    // A mouse release on a tab label switches tabs. The event still goes on to the base filter.
    if (evento->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < 2; ++i)
            if (objeto == LblFuncion[i])
                LblFuncion_Click(i);
    }
    return QDialog::eventFilter(objeto, evento);
}

void Form7::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Takes focus back because no child widget accepts it, so keys reach keyPressEvent.
    setFocus();
}
