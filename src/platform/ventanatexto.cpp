/*
 * Builds a text dialog around a plain-text editor with a fixed-width font and no wrapping, filled
 * either from a file or from a given text. Abrir and Mostrar create the window, fill it and hand
 * it to presentar, which deletes it on close and links it to any open modal window. Decodificar
 * turns file bytes into text with LF line ends, and Codificar turns editor text back into bytes
 * with CR LF line ends, in Windows-1252 or UTF-8. cargar and guardar go through these two to read
 * and write the path.
 */
#include "ventanatexto.h"

#include "archivos.h"
#include "cp1252.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

VentanaTexto::VentanaTexto(const QString& ruta, Codificacion codificacion, bool editable, QWidget* parent)
    : QDialog(parent), ruta_(ruta), codificacion_(codificacion), editor_(new QPlainTextEdit(this))
{
    setWindowTitle(QFileInfo(ruta).fileName());
    resize(720, 520);
    editor_->setReadOnly(!editable);
    editor_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* botones = new QDialogButtonBox(this);
    if (editable) {
        botones->setStandardButtons(QDialogButtonBox::Save | QDialogButtonBox::Close);
        connect(botones->button(QDialogButtonBox::Save), &QPushButton::clicked, this, [this] {
            // A failed save leaves the window open, so the edited text is not lost.
            if (guardar())
                accept();
            else
                QMessageBox::warning(
                    this, QStringLiteral("Quiveral - Imposible Guardar"),
                    QStringLiteral("No se pudo guardar el archivo \"%1\". El archivo quedó como estaba.")
                        .arg(QFileInfo(ruta_).fileName()));
        });
    } else {
        botones->setStandardButtons(QDialogButtonBox::Close);
    }
    // Close emits rejected, so closing never saves and unsaved edits are dropped.
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* capa = new QVBoxLayout(this);
    capa->addWidget(editor_);
    capa->addWidget(botones);
}

VentanaTexto* VentanaTexto::Abrir(const QString& ruta, Codificacion codificacion, bool editable)
{
    auto* v = new VentanaTexto(ruta, codificacion, editable);
    v->cargar();
    presentar(v);
    return v;
}

VentanaTexto* VentanaTexto::Mostrar(const QString& titulo, const QString& texto)
{
    // The title is passed as the path, so the window title is its last path component (for example
    // "a/b" shows "b"). Nothing is loaded, and the window is read-only, so guardar never writes to
    // it.
    auto* v = new VentanaTexto(titulo, Codificacion::Windows1252, false);
    QString t = texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    v->editor_->setPlainText(t);
    presentar(v);
    return v;
}

void VentanaTexto::presentar(VentanaTexto* v)
{
    v->setAttribute(Qt::WA_DeleteOnClose);
    // A modal window blocks every window but its own transient ones; the
    // link is only the window system's, so the text window is no child of
    // the modal one and outlives it.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->windowHandle()) {
        // winId creates the native window, so windowHandle is not null when setTransientParent
        // runs.
        v->winId();
        v->windowHandle()->setTransientParent(modal->windowHandle());
    }
    v->show();
    v->raise();
    v->activateWindow();
}

QString VentanaTexto::Decodificar(const QByteArray& bytes, Codificacion c)
{
    QString t = c == Codificacion::Utf8 ? QString::fromUtf8(bytes) : Cp1252::decodificar(bytes);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t;
}

QByteArray VentanaTexto::Codificar(const QString& texto, Codificacion c)
{
    QString t = texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    // Normalising to LF first makes each line end exactly one CR LF: "a\r\nb\rc" becomes "a\nb\nc"
    // and then "a\r\nb\r\nc".
    t.replace(u'\n', QStringLiteral("\r\n"));
    return c == Codificacion::Utf8 ? t.toUtf8() : Cp1252::codificar(t);
}

bool VentanaTexto::cargar()
{
    // A text the window shows is small; a larger file is shown as far as that.
    constexpr qint64 kMaximo = 16 * 1024 * 1024;
    // On a failed read the editor is left untouched.
    const auto bytes = Archivos::LeerInicio(ruta_, kMaximo);
    if (!bytes)
        return false;
    editor_->setPlainText(Decodificar(*bytes, codificacion_));
    return true;
}

bool VentanaTexto::guardar()
{
    return Archivos::Reemplazar(ruta_, Codificar(editor_->toPlainText(), codificacion_));
}

QString VentanaTexto::texto() const
{
    return editor_->toPlainText();
}

void VentanaTexto::setTexto(const QString& t)
{
    editor_->setPlainText(t);
}
