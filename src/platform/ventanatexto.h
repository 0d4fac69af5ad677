#pragma once

#include <QDialog>

class QPlainTextEdit;

// The text window that stands for Notepad: shows a text file read-only, or
// lets the operator edit and save it, in the file's own encoding.
class VentanaTexto : public QDialog {
    Q_OBJECT

public:
    enum class Codificacion { Windows1252, Utf8 };

    VentanaTexto(const QString& ruta, Codificacion codificacion, bool editable, QWidget* parent = nullptr);

    // Shows the file in a window of its own, deleted when it is closed, on top
    // and with the focus. Over a modal window that is open (the function
    // menu) it comes up as that window's companion: not blocked by it, not
    // waiting for it, and still open after it closes.
    static VentanaTexto* Abrir(const QString& ruta, Codificacion codificacion, bool editable);
    // The same with a text already read (CR LF line ends), read-only.
    static VentanaTexto* Mostrar(const QString& titulo, const QString& texto);

    // Loads the file; false when it cannot be read (the window then shows nothing).
    bool cargar();
    // Writes the text back (LF becomes CR LF); false when it cannot be written.
    bool guardar();

    QString texto() const;
    void setTexto(const QString& t);
    QString ruta() const { return ruta_; }

    // Bytes of a file as text for the window: CR LF and lone CR become LF.
    static QString Decodificar(const QByteArray& bytes, Codificacion c);
    // Text of the window as file bytes: every line end becomes CR LF.
    static QByteArray Codificar(const QString& texto, Codificacion c);

private:
    static void presentar(VentanaTexto* v);
    QString ruta_;
    Codificacion codificacion_;
    QPlainTextEdit* editor_;
};
