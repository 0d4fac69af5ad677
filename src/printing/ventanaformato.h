#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// What the ticket-format and invoice-format windows share: the paper-like
// header, preview and footer boxes, the print-flag check boxes, the printer
// and font-size boxes, the save button with its selection frame and help
// text. The main window fills the controls before showing the window and
// does the save through `Guardar`.
class VentanaFormato : public QDialog {
    Q_OBJECT

public:
    struct Enlaces {
        std::function<bool()> Guardar;             // the save steps of the main window; false: not saved
        std::function<void(const QString&)> Ayuda; // the main window's help line
        std::function<void()> AyudaEnReposo;       // the help line back to its idle text
        std::function<void()> Pitar;               // a refused key
        QStringList Etiquetas;                     // captions of data fields 1 to 5
    };

    // Header (0), preview (1) and footer (2); texts with CR LF line ends.
    QPlainTextEdit* TxtEtiqueta[3] = {};
    QGroupBox* FraCheck[2] = {};    // " Formato ", " Impresora "
    QCheckBox* ChkEtiqueta[6] = {}; // 1 to 5
    QComboBox* CboImpresora = nullptr;
    QLabel* LblDimFuente = nullptr;
    QComboBox* CboDimFuente = nullptr;
    int LimiteDimFuente = 4; // the size box's tag: its length limit
    QPushButton* PctBoton = nullptr;
    QLabel* PctSeleccion = nullptr;
    QLabel* LblFondo = nullptr;

    // Text of a multi-line box with CR LF line ends; set from CR LF text.
    QString Texto(int Index) const;
    void PonerTexto(int Index, const QString& texto);

    // Saves and closes; a format that could not be saved keeps the window
    // open (the main window has said so).
    void PctBoton_Click();
    void PctBoton_MouseMove();
    // The selection frame hidden, the help line idle.
    void LimpiarSeleccionFormato();

    // The key filter of the size and rate boxes: false when the key is
    // swallowed. `limite` is the box's length limit, a maximum length: the
    // key takes the place of the selection, so the selection is not counted.
    bool FiltrarDecimal(QLineEdit* caja, int& limite, int KeyAscii);
    // After a change of the size or a rate box: without a decimal mark the
    // limit becomes 2; the caret goes to the end.
    static void CambioDecimal(QLineEdit* caja, int& limite);
    // The character a key types as the old key codes count it (Backspace 8,
    // Enter 13, a character its Windows-1252 code); 0 for a key that types
    // nothing or a control character, -1 for a character no box takes.
    static int KeyAscii(const QKeyEvent* e);

protected:
    VentanaFormato(Enlaces enlaces, const QString& textoAyuda, QWidget* parent);
    // Builds the preview of the body from the captions; called once the
    // subclass has its own controls.
    void Form_Load();
    virtual QString VistaPrevia() const = 0;
    const QStringList& etiquetas() const { return enlaces_.Etiquetas; }
    // The label of a data-field line of the preview: 9 columns, " : XXXXXXXXXX".
    QString lineaEtiqueta(int i) const;
    // The line of the preview that shows data field 1; its " Imprimir " box
    // and those of fields 2 to 5 stand beside their lines.
    virtual int lineaPrimerCampo() const = 0;
    // Puts a control on the preview's line `linea` (from 0) at column
    // `columna`, `ancho` pixels wide (the line's height when `alto` is 0),
    // centred on the line; needs the preview laid out (the window shown).
    void sobreLaVista(QWidget* control, int linea, int columna, int ancho, int alto = 0);
    // The rectangle of `columnas` columns of the preview's line `linea` (from
    // 0) from column `columna`, the line's height, in the window; needs the
    // preview laid out.
    QRect columnasDeLaVista(int linea, int columna, int columnas) const;
    void showEvent(QShowEvent* e) override;
    // Selects the first `n` characters whenever the box is entered.
    void seleccionarAlEntrar(QLineEdit* caja, int n);
    // Pastes, drops and input-method text typed into a filtered box through
    // its key filter `tecla` (true: the character goes in); `foco` as for
    // Teclado::FiltrarEntradas.
    void filtrarEntradas(QLineEdit* caja, std::function<bool(int)> tecla, QWidget* foco = nullptr);
    // A box that takes any character typing can enter, whatever way it comes
    // (Teclado::FiltrarCaracteres); a refused one beeps.
    void filtrarCaracteres(QLineEdit* caja, QWidget* foco = nullptr);
    // A click on the check box moves the focus to the save button.
    void alGuardarTrasClic(QCheckBox* c);
    void pitar();
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    Enlaces enlaces_;
    QString textoAyuda_;
};
