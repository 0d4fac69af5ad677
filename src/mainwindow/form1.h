#pragma once

#include "ajustes.h"
#include "alerta.h"
#include "articulos.h"
#include "barra.h"
#include "bloqueo.h"
#include "cobro.h"
#include "formatos_impresion.h"
#include "listas.h"
#include "numeros.h"
#include "registroext.h"
#include "registroextras.h"
#include "registros.h"
#include "reporteestado.h"
#include "servicios.h"
#include "tarifas.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class Form3;
class BackendCamara;
class DSPreview;
class Form2;
namespace ReportePagina {
class Archivo;
}
namespace ReporteEstado {
struct Comun;
}
class Hoja;
class Form4;
class Form5;
class Form6;
class Form8;
class Form9;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class PruebaExistencia;
class QListWidget;
class QTimer;

// The main window of the gate. Its Form_Load is the program's start and its
// Form_Unload the program's end. The gate's rules live in the libraries
// beside it; the window holds the gate's working state and calls them.
class Form1 : public QMainWindow {
    Q_OBJECT

public:
    explicit Form1(const Servicios& servicios, QWidget* parent = nullptr);
    ~Form1() override;

    // Start-up. False when the program must not go on (a second copy, or a
    // fatal stop that has already told the operator).
    bool Form_Load();
    // Step 1 of the start on its own: true (and said on standard error) when
    // another copy runs and no restart marker lets this one start. The
    // program asks it before the window is made, which sets up the camera
    // and sound.
    static bool SegundaCopia(const Servicios& servicios);
    // The closing question: true when the window may close.
    bool Form_QueryUnload();
    // The closing sequence; runs once.
    void Form_Unload();

    // Ends the program at once after the critical box: timers stopped,
    // UltimaFicha 0, no closing question, none of the closing saves.
    void ParadaFatal(const QString& texto);
    void ParadaFatalCarpeta(const QString& carpeta);
    bool terminado() const { return terminado_; }

    void CrearAccesoDirecto();
    static QString NombreLanzador() { return QStringLiteral("quiveral.desktop"); }

    // Paths under the program folder.
    QString Ruta(const QString& relativa) const;
    const Servicios& servicios() const { return s_; }

    // ---- Gate state --------------------------------------------------------
    QString CodigoPorteria = QStringLiteral("01");
    QString RutaCompartida;
    bool EsCliente = false;
    qint32 PrimeraFicha = 1;
    qint32 UltimaFicha = 1000;
    qint32 LimiteReporte = 5000;
    qint32 InicioPagina = 1;
    QDateTime UltimaRevision;
    quint8 UltimoMinuto = 0;
    AjustesPorteria Ajustes;

    // ---- Timers (all off until the code named for each starts it) -----------
    QTimer* TmrBarCode = nullptr;
    QTimer* TmrConexion = nullptr;
    QTimer* TmrHoraFecha = nullptr;
    QTimer* TmrHorario = nullptr;
    QTimer* TmrMonitor = nullptr;

    // ---- Controls ------------------------------------------------------------
    QLabel* LblInfo[5] = {};
    QComboBox* CboMinutos = nullptr;
    QLabel* LblAyuda = nullptr;

    // ---- Connection and captions ----------------------------------------------
    void CargarServidorINI();
    // Starts one test of the shared token file; its answer is handled by
    // ConexionProbada when it comes (a share that has gone away never
    // freezes the window).
    void TmrConexion_Timer();
    void ConexionProbada(bool encontrado);
    bool Conectado() const; // the watchdog interval is 10000 ms
    static constexpr int kDesconectado = 3000, kConectado = 10000, kProbarYa = 100;

    void CargarArchivoLBL();
    void GuardarArchivoLBL();
    void ActualizarLineaTQT(const std::array<bool, 5>& ChkEtiqueta);
    void ActualizarLineaFCT(const std::array<bool, 5>& ChkEtiqueta);
    void BloquearEtiquetas();
    void PctEtiqueta_Click(int Index);
    void PctEtiqueta_MouseMove(int Index);
    void TxtEtiqueta_Change(int Index);
    // False when the key must not reach the caption box.
    bool TxtEtiqueta_KeyPress(int Index, int KeyAscii);
    void TxtEtiqueta_MouseDown(int Index);
    void TxtEtiqueta_MouseMove(int Index);

    RegistroLBL Etiquetas;         // the captions, face-memory mode and print flags in force
    bool EdicionEtiqueta = false;  // a caption is being edited (one mode for all)
    QLabel* LblConexion[3] = {};   // the connection bars
    QLabel* LblIndicador[1] = {};  // shown while connected
    QLabel* LblFechaEnt = nullptr; // entry stamp; "CONECTANDO... " while not connected
    QLineEdit* TxtEtiqueta[6] = {};
    QLabel* PctEtiqueta[6] = {}; // edit pictures of captions 1 to 5 ((0) is not used)
    // Window indicators: (0) lock active, (2) face-memory mode, (3) detail
    // photos exist, (4) camera off, (5) invoice.
    QLabel* ImgIndicador[6] = {};

    // ---- Tariffs and currency ---------------------------------------------------
    // The three tariff tables (lines of Recursos/Quiveral.EMP, .XTR, .RJE as
    // kept in memory), the category names of the rate table in file order
    // (the category box's list), and the currency symbol, 10 characters padded.
    QStringList TablaEMP;
    QStringList TablaXTR;
    QStringList TablaRJE;
    QStringList Categorias;
    QString Moneda = Tarifas::MonedaPorDefecto();

    void CargarMoneda();
    void CrearArchivosTarifas();
    void CargarTarifas();

    // The tariff editor: opened by Ctrl+T once its usage code and lock have
    // passed; refuses with a box when a tariff file is missing.
    void AbrirEditorTarifas();
    // Procedures the editor runs; they read its pages and changed marks.
    void ImprimirTarifas();
    void ActualizarTarifas();
    void CopiarTarifas();
    void CopiarMoneda();
    Form6* editorTarifas() const { return form6_; }

    // The stay and the charge of the token shown. CalcularTiempo sets Dias,
    // Horas and Minutos and returns the duration text; CalcularValor charges
    // that stay for `categoria`, updates the points and the stay (one-hour
    // rule) and returns what the window shows.
    qint32 Dias = 0;
    qint32 Horas = 0;
    qint32 Minutos = 0;
    qint32 PuntosUsuario = 0;
    qint32 PuntosGanados = 0;
    QString CalcularTiempo(const QString& Entrada, const QString& Salida);
    Cobro::Resultado CalcularValor(const QString& categoria, bool miembro, bool puntosReiniciados);

    // ---- Charge engine: the rate table as read once per change ----------------
    // Rebuilt from TablaEMP whenever it changes (start-up, the editor's save);
    // the category of the token shown is looked up once, not at every charge.
    Cobro::TablaTarifas TarifasEMP;
    void ReconstruirTarifasEMP();
    QString categoriaCobro_; // the category last looked up in TarifasEMP, and its block
    Cobro::Bloque bloqueCobro_;
    bool bloqueCobroVigente_ = false;

Q_SIGNALS:
    // The category list was filled or rebuilt; its first item is the one shown.
    void categoriasCambiadas();

public:
    // ---- Lock, screen state and usage log -----------------------------------------
    void CargarContraseña();
    // Stores Contraseña and MascaraBloqueo and sets the lock indicator;
    // `BloquearElegidas`: the lock window's tab "lock the chosen functions"
    // is the selected one. False when they could not be stored (the
    // operator was told).
    bool CopiarContraseña(bool BloquearElegidas);
    // True when the function may run; refuses with a box otherwise.
    bool ExisteFuncion(int Estado, bool Turno);
    // The function's character of MascaraBloqueo as a number (position from 1).
    int EstadoMascara(int posicion) const;
    void CargarEstadoMonitor();
    void CargarOpcionesPantalla();
    void GuardarEstadoMonitor();
    void GuardarOpcionesPantalla();
    // False: the event could not be written to the usage log.
    bool RegistrarHoraTrabajo(const QString& Funcion);
    void TmrHorario_Timer();
    void ImprimirHoraTrabajo();
    // Records the sale handed over by the sale window and prints its invoice;
    // false (after a box) when the sale could not be stored.
    bool RegistrarValorExtra(const VentaExtras& venta);
    void ReiniciarContadorExtras();

    // Steps of other parts of the window used here (the monitor choice and
    // the extras invoice stay empty until the button bar and invoices exist).
    // The monitor stored at closing ("0" none, "1" to "3" monitor F1 to F3).
    void ActivarMonitorGuardado(const QString& monitor);
    void CambiarModoCodigo();
    // CopiarFactura(False), then ImprimirFactura with the extras tax rate.
    void ImprimirFacturaExtras(const FacturaExtras& factura);
    // The charge of a token shown for its exit is on display (LblValor shown,
    // TmrHoraFecha running), and its exit stamp (LblFechaSal).
    bool FichaEnSalida() const;
    QString EstampaSalida() const;

    ClaveAdministrador Contraseña; // never the digits: see bloqueo.h
    QString MascaraBloqueo = Bloqueo::kMascaraVacia;
    RegistroEXT DatosEXT; // the working record of the EXT, DAT files

    // ---- Button bar and indicators ---------------------------------------------------
    int EstadoBoton[15] = {};                      // pressed state of PctBoton(i): 1 pressed
    QString EtiquetaBoton[15];                     // tags of PctBoton(i); (7) to (9) the monitors' minutes
    QString EtiquetaMinutos = QStringLiteral("0"); // tag of CboMinutos: the active monitor
    QString EtiquetaFondo = QStringLiteral("1");   // tag of ImgFondo: the background index
    QLabel* ImgPanico = nullptr;
    QPushButton* CmdNumeroFicha = nullptr;
    // Barcode mode: TxtBarCode shown.
    bool ModoCodigoBarras() const;

    // ---- Printing -------------------------------------------------------------------
    void CrearArchivoHFC();
    void CargarArchivoTQE();
    void CargarArchivoFTA();

    // ---- Ticket and invoice formats, printer, format windows ---------------------------
    RegistroTQE FormatoTQE;
    RegistroFTA FormatoFTA;
    // The queue in use; empty until the first choice, which starts from the
    // system's default queue. Moved only by a stored name that matches.
    QString ImpresoraActual;
    // The ticket- and invoice-format windows, filled and shown modal.
    void MostrarForm3();
    void MostrarForm8();
    // False when the file could not be written: the memory record then
    // keeps what the file holds.
    bool CopiarTiquete();
    // Reports on the receipt printer (built with the reports).
    void ImprimirEstado(bool FormatoTiquete, bool ImprimirDetalle);
    // After a change of the invoice box: the focus back to the bar.
    void ChkFactura_Click();
    // The windows while they are shown, else null.
    Form3* formatoTiquete() const { return form3_; }
    Form8* formatoFactura() const { return form8_; }
    Form3* form3_ = nullptr;
    Form8* form8_ = nullptr;

    // ---- Extras sale window and extras reports -----------------------------------------
    // The sale items, one per line of the sale window's list; they outlive
    // the window until its next filling.
    QList<ArticuloVenta> Articulos;
    bool TurnoAbierto = false; // a work shift is open
    QString InicioTurno;       // its start: "hh:mm  (dd/MM/yyyy)"
    // Button 12 and F7 once the lock and the exit button have let them by.
    void MostrarForm4();
    void CargarArticulosForm4();
    void ActualizarInfoForm4();
    // The summary and the detail of the extras log, written to
    // Recursos/Quiveral.RGT and shown in the text window.
    void ImprimirValorExtra();
    void ImprimirContadorExtra();
    // Writes a report to Recursos/Quiveral.RGT and shows it read-only; the
    // box "Quiveral - Imposible Imprimir" when it cannot be written.
    void MostrarReporte(const QStringList& lineas);
    // The sale window while it is open, else null.
    Form4* ventanaExtras() const { return form4_; }
    Form4* form4_ = nullptr;

    // ---- Reports: status, search, single token, day history, new members ---------------
    // The day-history or work-shift report of the shared history file.
    void ImprimirHistorial(bool FormatoTiquete, bool ImprimirDetalle);
    // The new-member (Quiveral.NSR) or points (Quiveral.CRD) report.
    void ImprimirDocumentoID(const QString& archivo);
    // The category summary of the last printed report.
    QList<ReporteEstado::EntradaResumen> ResumenCategoria;
    // Opens the report page (the failure box when it cannot), and closes and
    // shows it (the same box when it was not written whole).
    bool AbrirPaginaReporte(ReportePagina::Archivo& pagina);
    void MostrarPaginaReporte(ReportePagina::Archivo& pagina);
    void FallaPaginaReporte();
    // What every report reads from the gate (captions, categories, currency,
    // gate code, the stamp of `ahora`, decimal mark, shared folder, photos).
    void DatosReporte(ReporteEstado::Comun& d, const QDateTime& ahora);
    // The printed document of a report: on the invoice format's printer
    // while invoice printing is on, else on the ticket format's; nothing
    // without a printer.
    std::unique_ptr<Hoja> HojaReporte(QString& cola);
    void TerminarHojaReporte(std::unique_ptr<Hoja>& hoja, const QString& cola);

    // ---- Camera ----------------------------------------------------------------------
    void CargarArchivoWCM();
    void GuardarArchivoWCM();
    void WebCamDesconectar();

    // ---- Camera: live preview, camera choice, detail photos, photo pager ----
    DSPreview* dspPreview = nullptr; // over Picture1
    QComboBox* CboDriver = nullptr;  // the cameras in enumeration order
    QLabel* Picture4 = nullptr;      // hidden staging box, sized to the frame plus 4 pixels
    QLabel* ImgFotoDetalle[2] = {};  // the pager's arrows on PctUsuario(0)
    // Shift 2 (Ctrl) moves to the next camera first; the preview is then
    // rebuilt from a fresh device list.
    void WebCamConectar(int Shift);
    // The capture-format dialog of the running camera.
    void ConfigCamera();
    void PctFotoDetalle_Click(int Index);
    void PctFotoDetalle_MouseMove(int Index);
    void CapturarFotoDTL();
    // 0 steps back, any other index forward.
    void ImgFotoDetalle_Click(int Index);
    BackendCamara* camara() const;

private:
    void crearControlesCamara();
    BackendCamara* camaraPropia_ = nullptr; // when Servicios brings none (a child of the window)

public:
    // ---- Panic alert ------------------------------------------------------------------
    // The seven alert texts: loaded at start-up, stored and armed by the alert
    // window's button, sent by the panic button (F12).
    void CargarDatosCall();
    void GuardarDatosCall();
    void MostrarForm9();
    void ImgPanico_Click();
    void ImgPanico_MouseMove();
    void EnviarMensajeAlerta();
    Alerta::Textos TextosAlerta;
    std::unique_ptr<clsCDOmail> oMail;                     // the request of the alert being sent
    Form9* VentanaAlerta = nullptr;                        // the alert window while it is open
    Correo::Motivo MotivoAlerta = Correo::Motivo::Enviado; // outcome of the last alert e-mail
    void crearControlesAlerta();

    // ---- Background -------------------------------------------------------------------
    void CargarFondo();

    // ---- Entry dialogue -------------------------------------------------------------------
    // The token number TxtCampo(0), the five data fields TxtCampo(1..5) with
    // the labels LblCampo(0..5) beneath them, the category boxes (0: category
    // of a token shown, 1: category chooser), the stamps, the charge, cash and
    // change, the photo boxes and the member panel. Window states are read
    // from these controls, as everywhere in the window.
    QLineEdit* TxtCampo[6] = {};
    QLabel* LblCampo[6] = {};
    QComboBox* CboTarifa[2] = {};
    QLabel* LblFechaSal = nullptr;
    QLabel* LblValor = nullptr;
    QLineEdit* TxtEfectivo = nullptr;
    QLabel* LblCambio = nullptr;
    QLabel* Picture1 = nullptr;     // live camera box
    QLabel* Picture2 = nullptr;     // stored photo of the token shown
    QLabel* LblWebCamMsg = nullptr; // "SIN IMAGEN"
    QLabel* PctAppCamera = nullptr; // stands in for the live view while the camera is off
    QCheckBox* ChkFactura = nullptr;
    QString ChkFacturaTag = QStringLiteral("0"); // "1": ticked by the charge for the token shown
    QLabel* ImgPuntos = nullptr;                 // points reset
    QString ImgPuntosTag = QStringLiteral("0");  // "1": points reset for the token shown
    QLabel* LblPuntos[4] = {};
    QLabel* PctUsuario[2] = {}; // (0) member panel, (1) member photo box
    QLabel* ImgUsuario = nullptr;
    QLabel* PctFotoDetalle[1] = {};
    QString PctFichaTag = QStringLiteral("0"); // record shown by the grid's preview
    QWidget* ShpCelda = nullptr;
    QLineEdit* TxtBarCode = nullptr;
    QLineEdit* TxtBarCodeOK = nullptr;
    QLineEdit* TxtMaxEntrada = nullptr;
    QListWidget* LstModEntrada = nullptr;
    QPushButton* CmdBarCode = nullptr;

    RegistroACT FichaActual;
    qint32 UsuarioActual = 0;
    RegistroUSR DatosUsuario;
    QString RutaFotoEntrada;
    Importe ValorActual;
    QString TextoTiempo;
    qint16 ContadorRafaga = 0;
    qint16 NumFotosDetalle = 0;
    qint16 PosicionFoto = 0;

    void LimpiarCampos();
    void CargarFichaACT();
    // The stored photo at `ruta` in the photo box, or "SIN IMAGEN" when it
    // cannot be read; the live view is hidden meanwhile.
    void MostrarFotoGuardada(const QString& ruta);
    void TmrBarCode_Timer();
    void TmrHoraFecha_Timer();
    void TmrMonitor_Timer();
    // KeyAscii 0 on return: the character is swallowed.
    void TxtCampo_KeyPress(int Index, int& KeyAscii);
    void TxtCampo_Change(int Index);
    void TxtCampo_Click(int Index);
    void TxtCampo_MouseMove(int Index);
    void LblCampo_Click(int Index);
    void CboTarifa_KeyPress(int Index, int& KeyAscii);
    void TxtEfectivo_KeyPress(int& KeyAscii);
    void TxtMaxEntrada_KeyPress(int& KeyAscii);
    void FiltrarImporte(int& KeyAscii);
    void TxtMaxEntrada_GotFocus();
    void LstModEntrada_Scroll();
    void CmdBarCode_Click();
    void CmdNumeroFicha_Click();
    void ImgPuntos_Click();
    void ImgUsuario_MouseMove();
    // Hot keys of the entry form, for Form_KeyDown: Ctrl+digit picks a
    // category of CboTarifa(1); Ctrl+Shift+R resets the points of the token
    // shown for its exit.
    void TeclaCategoria(int KeyCode);
    void TeclaReiniciarPuntos();

    // Members and points.
    bool BuscarUsuarioUSR();
    qint32 CargarPuntosUSR(qint32 Usuario);

    // Entry and exit of the token shown.
    void GuardarFicha();
    void RetirarFicha();
    // The history photo of the exit just written as history record `numero`.
    void GuardarFotoHST(qint64 numero);
    // The box of an operation that found its folder's lock held by another
    // gate (`compartida`) or by another copy of the program in this program
    // folder; `consecuencia` says what was not done.
    void AvisarCarpetaOcupada(const QString& consecuencia, bool compartida = true);
    bool CarpetaLista();
    QString EstampaEntrada;    // stamp of the last entry saved
    QImage FotoCamara;         // the last camera snapshot
    qint32 NumRegistroCFR = 0; // multi-use code in use, 0 when none
    // Steps of the codes, printing and lists that entry and exit call.
    void ImprimirTiquete();
    // False: the format or the new number could not be stored; an invoice
    // must not print then (with Nuevo false a box has said why).
    bool CopiarFactura(bool Nuevo);
    void ImprimirFactura(Importe Valor, const QString& Texto, float Impuesto);
    // Prints at once the second copies still waiting (at closing).
    void ImprimirCopiasPendientes();
    // The invoice log in the text window, newest invoice first (Ctrl+F).
    void MostrarRegistroFacturas();
    // A printout that did not come out (`cola`: the queue chosen, empty when
    // there was none): one box naming the printer, shown once the operation
    // that printed has ended (never while it holds a folder lock), one for
    // all that failed in that operation.
    void AvisarImpresionFallida(const QString& cola, const QString& noImpreso);
    void CargarArchivoACT();
    void ImprimirIndice();

    // The toolkit's beep (a refused key).
    void Pitar();
    // The window's hover and selection reset (empty until the hover help exists).
    void LimpiarSeleccion();

    // The bar's buttons as far as the entry form reads them: (5) save and (6)
    // exit are shown only while they apply.
    QLabel* PctBoton[15] = {};
    void PctBoton_Click(int Index);

    // ---- Hot keys ------------------------------------------------------------------------
    // Key codes are the virtual-key numbers other windows send (Esc 27, F1 112,
    // "A" 65 ...); Shift is the modifier sum: 1 Shift, 2 Ctrl, 4 Alt.
    void Form_KeyDown(int KeyCode, int Shift);
    static int CodigoTecla(int teclaQt);
    static int SumaModificadores(Qt::KeyboardModifiers m);
    void TeclaF10();
    void TeclaCtrlAltR();

    // ---- Hot keys, button bar, hover help and backgrounds ----------------------------------
    void PctBoton_MouseMove(int Index);
    void BloquearCampos(bool Bloquear, bool ConservarFotos);
    void ImgCambiarFondo_Click();
    void ImgCambiarFondo_MouseMove();
    // The help line and the web links.
    void LblAyuda_Click();
    void LblAyuda_MouseMove();
    void LblAyudaCam_Click();
    void LblDonacion_Click();
    // Opens an http or https page with the desktop; false (nothing opened) otherwise.
    bool AbrirEnlaceWeb(const QString& direccion);
    // The idle reset of the window's background and labels.
    void Form_MouseMove();
    void FraFicha_MouseMove();
    void LblFechaEnt_MouseMove();
    void LblFechaSal_MouseMove();
    void LblCampo_MouseMove(int Index);
    void LblCategoria_MouseMove(int Index);
    void LblConexion_MouseMove(int Index);

    QLabel* PctBuscar[5] = {}; // markers of monitors 7 to 9 (0 to 2) and of the search (4)
    QWidget* PctSeleccion = nullptr;
    QLabel* ImgFondo = nullptr;
    QLabel* ImgCambiarFondo = nullptr;
    QLabel* LblAyudaCam = nullptr;
    QLabel* LblDonacion = nullptr;
    QLabel* LblCategoria[3] = {};
    QWidget* FraFicha = nullptr;
    qint32 NumRegistros = 0; // records of the list shown
    Barra::Menu MenuForm5;   // what button 13 gives the function menu

    // Entry points of other parts of the window.
    void ImgContador_Click();
    void ActualizarMinutosMonitor();
    void CargarMonitorHST();
    void MostrarForm5();
    void MostrarForm7();

    // ---- Monitors, the token grid and the record search ------------------------------------
    // The record list: entries 1..NumRegistros, decoded where they are used.
    Listas::ListaRegistros ListaRegistros;
    QLabel* ImgFicha[50] = {}; // the grid cells, row * 10 + column
    QLabel* ImgContador = nullptr;
    QPointer<Form2> Busqueda; // the search window while it is loaded
    void LiberarMemoria();
    void LimpiarPantalla();
    void CboMinutos_Click();
    void CboMinutos_KeyPress(int& KeyAscii);
    void ContarCategoria();
    void ImgContador_MouseMove();
    void ImgFicha_Click(int Index);
    void ImgFicha_MouseMove(int Index);
    // The clock's tick as its timer runs it: the tick, unless a grid cell's
    // preview is under the pointer. A preview the pointer left without
    // crossing the window (a menu or a box took it) is ended first, as
    // crossing the window's background ends it.
    void PulsoHoraFecha();
    // The search: the token file and the history read in steps
    // (`PasoBusqueda` each) at the event loop's turns. When it has ended (or
    // could not begin), `alTerminar` runs: the rest of the search button,
    // which waits for it. A scan still going is dropped, with what was to
    // follow it, by a new search, by another list and by the window's
    // closing.
    void CargarArchivoHST(std::function<void()> alTerminar = {});
    void BorrarReportes();
    // Steps 3 and 4 of button 4: the search window opened or unloaded.
    void AbrirCerrarBusqueda();
    // The search window unloaded as the program closes.
    void DescargarBusqueda();
    // The lists refreshed after an entry or an exit.
    void RefrescarListas();
    // The entry stamp the clock measures the stay from: the list entry named
    // by the preview, or the token shown.
    QString EstampaEntradaMostrada() const;
    // The list entry n (from 1), or nothing past the list's end.
    std::optional<RegistroACT> EntradaLista(qint64 n) const;
    // How long one step of the "ULTIMOS EN SALIR" scan may hold the window;
    // the scan goes on at the next turn of the event loop.
    std::chrono::milliseconds PasoMonitorHST{30};
    // A scan of "ULTIMOS EN SALIR" is still reading: its list comes later.
    bool MonitorHSTEnCurso() const { return monitorSalidas_.enCurso(); }
    // Records of the history its scans have read so far.
    qint64 MonitorHSTLeidos() const { return monitorSalidas_.leidos(); }
    // How long one step of the search's scan may hold the window.
    std::chrono::milliseconds PasoBusqueda{30};
    // The search is still reading: its list, and the rest of the search
    // button, come later.
    bool BusquedaEnCurso() const { return busqueda_.enCurso(); }

private:
    void crearControlesListas();
    void seguirMonitorHST(bool dibujar);
    void seguirBusqueda();
    void terminarBusqueda();
    // Drops the search's scan still going, and what waits for it; and the
    // monitor's too.
    void cancelarBusqueda();
    void cancelarLecturas();
    Listas::MonitorSalidas monitorSalidas_;
    QTimer* tmrMonitorHST_ = nullptr; // the next step of its scan
    Listas::BusquedaRegistros busqueda_;
    QTimer* tmrBusqueda_ = nullptr;            // the next step of the search
    std::function<void()> alTerminarBusqueda_; // what waits for it
    QTimer* tmrContador_ = nullptr;            // clears the category count
    struct Miniatura {
        qint64 tamano = -1;
        QDateTime modificado;
        QPixmap imagen;
    };
    QHash<QString, Miniatura> miniaturas_; // grid thumbnails by photo path

public:
    // ---- Codes, automatic tokens and the scanner ----------------------------------------
    // The first free token of the gate's range, with a new code in barcode
    // mode; the look-ups of a scanned code (an issued code loads its token,
    // a valid multi-use code makes a new entry); the scanner's key, change
    // and timer steps of TxtBarCode.
    void GenerarFichaAutomatica();
    void GenerarCodigoBarras();
    void BuscarCodigoCDB();
    bool BuscarCodigoCFR();
    void TxtBarCode_KeyPress(int& KeyAscii);
    void TxtBarCode_Change();

public:
    // ---- Function menu, work shifts, function-lock window, photo-box pointer events ----
    // Marks the newest record of the extras log and of the shared history,
    // new-member and points files, and sets InicioTurno. TurnoAbierto is the
    // caller's.
    void IniciarTurno();
    // True when a shift is open and the record carries a shift mark.
    bool ExisteTurno(const qint16& MarcaTurno) const;
    // The menu's button 1: a shift started, or ended with its report. A
    // shift starts only once all its marks are written: false (and the
    // operator told) when a folder was busy.
    bool ComenzarTurno();
    void TerminarTurno();
    // Pointer events of the photo boxes and the member panel.
    void Picture1_MouseMove();
    void Picture2_MouseMove();
    void PctUsuario_DblClick(int Index);
    Form5* menuFunciones() const { return form5_; }
    Form5* form5_ = nullptr; // the function menu while it is open
    // The function-lock window: loaded by F9 and kept, hidden, after an
    // unlock until it is closed; unloaded (silently locked again) with the
    // program.
    class Form7* form7_ = nullptr;
    class Form7* ventanaBloqueo() const { return form7_; }
    void DescargarForm7();
    // PBKDF2 rounds of a new administrator password; tests lower it.
    int IteracionesClave = ClaveAdministrador::kIteraciones;
    // The photo boxes' and the member panel's pointer events.
    void crearControlesMenu();

public:
    // ---- What the desktop opens: report pages, web links, files and folders ----
    // Hands `url` to the desktop; when nothing opens it, `alFallar` runs and
    // then the box `titulo` with `siFalla` (which says where the page, file
    // or address is).
    void AbrirEnEscritorio(const QUrl& url, const QString& titulo, const QString& siFalla,
                           std::function<void()> alFallar = {});
    // A file or folder (the barcode font, the backgrounds) the same way.
    void AbrirArchivoEnEscritorio(const QString& ruta);
    // Deletes the report files at the function menu's opening: the page
    // handed to the browser too (which BorrarReportes leaves for the browser
    // to read), but not a page that nothing opened, whose path the operator
    // was given to open it by hand: that one stays until the next report
    // replaces it or the program ends.
    void BorrarReportesEntregados();
    // Deletes the report files, whoever has the page: at the program's end.
    void BorrarTodosLosReportes();
    // Who has the report page: nobody (BorrarReportes deletes it), the
    // browser, or nobody could open it and the operator was given its path.
    enum class PaginaReporte { Libre, Entregada, SinAbrir };
    PaginaReporte paginaReporte_ = PaginaReporte::Libre;
    quint64 paginasMostradas_ = 0; // tells a late answer about an older page from one about this page

private:
    void crearControlesCodigos();

protected:
    void closeEvent(QCloseEvent* e) override;
    // Sees every key of the window before the focused control does; the key
    // still reaches the control.
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    bool primeraEntrega(QWidget* w, QEvent* evento);
    QEvent* ultimoEvento_ = nullptr;   // the last key press seen, and
    QPointer<QWidget> ultimoReceptor_; // the widget it was seen at

private:
    void crearControles();
    void crearCarpetas();
    void crearDocumentos();
    void crearArchivosCompartidos();
    void detenerTemporizadores();
    void crearControlesConexion();
    void crearControlesBarra();
    void crearBarra();
    void crearAyuda();
    void disponerControles();
    void ejecutarFila(int KeyCode, int Shift);
    void teclaModoCodigo();
    void teclaMemoriaRostros();
    void teclaPanico();
    void teclaConfigurarCamara();
    void teclaApagarCamara();
    void botonMonitor(int Index);
    void botonImpresion(int Index);
    void botonEstado();
    void reposoDelRaton();
    void tocarClic();
    // `minutos`: running minutes to add to the day's running time (code "0").
    bool registrarUso(const QString& funcion, const QDateTime& ahora, int minutos = 0);

    PruebaExistencia* pruebaConexion_ = nullptr;
    RegistroLBL etiquetasAlCargar_;
    void crearControlesEntrada();
    bool usuarioEncontrado_ = false; // the last member look-up found the key

    // ---- Files under failure: the boxes of writes the operator asked for ----
    void avisarClaveNoGuardada();
    // One box for each folder found that cannot be locked, and for each
    // folder where a new file could not take the records' group, shown once
    // no lock is held and no box or modal window is open (else looked at
    // again shortly).
    void MostrarAvisosCerrojo();
    void avisarArchivoNoGuardado(const QString& archivo);

    Servicios s_;
    Form6* form6_ = nullptr; // the tariff editor while it is open
    bool terminado_ = false;
    bool descargado_ = false;
    // The second copies of invoices waiting for their 5 seconds, by timer.
    QHash<QTimer*, std::function<void()>> copiasFactura_;
};
