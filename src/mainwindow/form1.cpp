/*
 * Builds the main window's controls and timers, runs the startup sequence that prepares folders,
 * documents, record files and stored state, and runs the closing sequence that saves that state.
 * Form_Load must follow construction. ParadaFatal marks a fatal stop in terminado_, and Form_Load
 * then returns false at its next check. closeEvent asks Form_QueryUnload and then calls
 * Form_Unload, which descargado_ lets run only once. Folder-lock and file-group notices are queued
 * back to MostrarAvisosCerrojo. The file-level pointer ventanaAvisos makes sure only the window
 * that registered those callbacks clears them.
 */
#include "form1.h"

#include "almacen.h"
#include "archivos.h"
#include "ayudantes.h"
#include "cerrojo.h"
#include "dialogos.h"
#include "documentos.h"
#include "lanzador.h"
#include "reloj.h"
#include "textos.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

namespace {

// Folders created on each start, relative to the program folder. Multimedia is listed before its
// subfolders.
const QStringList kCarpetas = {
    QStringLiteral("ELMiR"),
    QStringLiteral("Fondos"),
    QStringLiteral("Fuentes"),
    QStringLiteral("Multimedia"),
    QStringLiteral("Multimedia/Imágenes INI"),
    QStringLiteral("Multimedia/Imágenes USR"),
    QStringLiteral("Multimedia/Imágenes ACT"),
    QStringLiteral("Multimedia/Imágenes HST"),
    QStringLiteral("Multimedia/Imágenes DTL"),
    QStringLiteral("Objetos"),
    QStringLiteral("Recursos"),
    QStringLiteral("Sonidos"),
};

// The window that shows the notices of folders that cannot be locked.
Form1* ventanaAvisos = nullptr;

} // namespace

Form1::Form1(const Servicios& servicios, QWidget* parent) : QMainWindow(parent), s_(servicios)
{
    crearControles();
    crearControlesConexion();
    crearControlesBarra();
    crearControlesEntrada();
    crearControlesMenu();
    crearControlesCodigos();
    crearControlesListas();
    crearBarra();
    crearControlesAlerta();
    // Installed on the application object, the window's eventFilter sees the events of every
    // object, not only its own.
    qApp->installEventFilter(this);
    // A folder found that cannot be locked, or a new file that could not
    // take the records' group, is told from the event loop, never from
    // inside the operation that found it.
    ventanaAvisos = this;
    const auto avisar = [this] {
        QMetaObject::invokeMethod(this, &Form1::MostrarAvisosCerrojo, Qt::QueuedConnection);
    };
    Cerrojo::AlAvisar(avisar);
    Archivos::AlAvisarGrupo(avisar);
}

Form1::~Form1()
{
    // A later window may have registered its own callbacks since. This destructor clears them only
    // while this window is still the registered one.
    if (ventanaAvisos == this) {
        Cerrojo::AlAvisar({});
        Archivos::AlAvisarGrupo({});
        ventanaAvisos = nullptr;
    }
}

void Form1::MostrarAvisosCerrojo()
{
    // Once the program has stopped fatally, no notice is shown.
    if (terminado_)
        return;
    // While a lock is held or a modal dialog is open, this tries again every 250 ms. The notices
    // wait in Cerrojo and Archivos until they are taken.
    if (Cerrojo::Tenidas() > 0 || QApplication::activeModalWidget()) {
        QTimer::singleShot(250, this, &Form1::MostrarAvisosCerrojo);
        return;
    }
    for (const QString& carpeta : Cerrojo::TomarAvisos())
        s_.dialogos->mostrar({Cerrojo::kTituloSinBloqueo, Cerrojo::TextoSinBloqueo(carpeta),
                              Icono::Exclamacion, Botones::Aceptar, Respuesta::Aceptar});
    for (const Archivos::AvisoGrupo& aviso : Archivos::TomarAvisosGrupo())
        s_.dialogos->mostrar({Archivos::kTituloGrupo, Archivos::TextoGrupo(aviso), Icono::Exclamacion,
                              Botones::Aceptar, Respuesta::Aceptar});
}

QString Form1::Ruta(const QString& relativa) const
{
    return s_.carpetaPrograma + u'/' + relativa;
}

void Form1::crearControles()
{
    setWindowIcon(QIcon(QStringLiteral(":/quiveral.png")));
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Form1"));
    central->setFixedSize(830, 690);
    setCentralWidget(central);

    // Four info labels are created, but only labels 2 and 3 are placed here. Label 2 later shows
    // "P" followed by the gate code.
    for (int i = 0; i < 4; ++i) {
        LblInfo[i] = new QLabel(central);
        LblInfo[i]->setObjectName(QStringLiteral("LblInfo%1").arg(i));
    }
    LblInfo[2]->setGeometry(8, 8, 60, 20);
    LblInfo[3]->setGeometry(8, 560, 300, 16);
    LblInfo[3]->setStyleSheet(QStringLiteral("color: #ff0000; background: #c0c0c0;"));

    CboMinutos = new QComboBox(central);
    CboMinutos->setObjectName(QStringLiteral("CboMinutos"));
    CboMinutos->setEditable(true);
    CboMinutos->setGeometry(76, 8, 200, 22);

    LblAyuda = new QLabel(Textos::TextoLineaAyuda, central);
    LblAyuda->setObjectName(QStringLiteral("LblAyuda"));
    LblAyuda->setGeometry(0, 580, 800, 20);
    LblAyuda->setAlignment(Qt::AlignCenter);

    // Each timer belongs to the window, carries its name and interval, and calls its handler on
    // timeout. None is started here; TmrConexion starts in CrearAccesoDirecto and TmrHorario at
    // the end of Form_Load.
    auto timer = [this](const char* nombre, int ms, void (Form1::*tick)()) {
        auto* t = new QTimer(this);
        t->setObjectName(QLatin1String(nombre));
        t->setInterval(ms);
        connect(t, &QTimer::timeout, this, tick);
        return t;
    };
    TmrBarCode = timer("TmrBarCode", 1000, &Form1::TmrBarCode_Timer);
    TmrConexion = timer("TmrConexion", 3000, &Form1::TmrConexion_Timer);
    TmrHoraFecha = timer("TmrHoraFecha", 500, &Form1::PulsoHoraFecha);
    TmrHorario = timer("TmrHorario", 500, &Form1::TmrHorario_Timer);
    TmrMonitor = timer("TmrMonitor", 7000, &Form1::TmrMonitor_Timer);
}

bool Form1::Form_Load()
{
    // 1. Single instance: a second copy ends at once and touches nothing.
    if (SegundaCopia(s_))
        return false;

    // Settings of the gate, in force before the record files are made.
    // 2. Folders.
    crearCarpetas();
    // The settings are read from the Objetos folder, which crearCarpetas has just created.
    Ajustes = AjustesPorteria::cargar(Ruta(QStringLiteral("Objetos/") + AjustesPorteria::nombreArchivo()));
    PrimeraFicha = Ajustes.PrimeraFicha;
    UltimaFicha = Ajustes.UltimaFicha;
    LimiteReporte = Ajustes.LimiteReporte;

    // 3. Gate connection settings.
    CargarServidorINI();
    // Only this step, crearDocumentos and crearArchivosCompartidos are followed by a check. If one
    // of them stopped fatally, Form_Load returns false without running the later steps.
    if (terminado_)
        return false;
    // 4. Camera list.
    CargarArchivoWCM();
    // 5. Documents.
    crearDocumentos();
    if (terminado_)
        return false;
    // 6. Desktop launcher; starts the connection watchdog.
    CrearAccesoDirecto();
    // 7. Gate captions.
    LblInfo[2]->setText(u'P' + CodigoPorteria);
    CboMinutos->setEditText(QStringLiteral("           P") + CodigoPorteria + QStringLiteral(" MONITOR"));
    // 8. Title.
    setWindowTitle(Textos::TituloVentana);
    // 9. Record files of the gate's own Multimedia folder.
    crearArchivosCompartidos();
    if (terminado_)
        return false;
    // 10. Invoice log.
    CrearArchivoHFC();
    // 11. Currency and default tariff files.
    CargarMoneda();
    CrearArchivosTarifas();
    // 12. Field captions.
    CargarArchivoLBL();
    // 13. Administrator password and lock mask.
    CargarContraseña();
    // 14. Tariff tables.
    CargarTarifas();
    // 15.
    InicioPagina = 1;
    // 16. Ticket and invoice formats.
    CargarArchivoTQE();
    CargarArchivoFTA();
    // 17. Monitor state, alert texts, screen options.
    CargarEstadoMonitor();
    CargarDatosCall();
    CargarOpcionesPantalla();
    // 18. Background.
    CargarFondo();
    // 19. Usage log.
    RegistrarHoraTrabajo(QStringLiteral("0"));
    RegistrarHoraTrabajo(QStringLiteral("25"));
    // 20. Start sound.
    MidiWav(*s_.sonido, Ruta(QStringLiteral("Sonidos/Quiveral-1.wav")));
    // 21. Work-hour timer.
    UltimaRevision = s_.reloj->ahora();
    // The minute of the start time, 0 to 59, fits in a quint8.
    UltimoMinuto = static_cast<quint8>(UltimaRevision.time().minute());
    TmrHorario->start();
    return true;
}

// It shows no box (the copy that runs has the screen), but says why on
// standard error: started from a terminal it would otherwise seem to have
// done nothing.
bool Form1::SegundaCopia(const Servicios& servicios)
{
    // The program goes on when no other copy is running. It also goes on when
    // Recursos/Quiveral.RLD exists, even if another copy is running.
    if (!servicios.otraCopiaEnMarcha() ||
        Existe(servicios.carpetaPrograma + QStringLiteral("/Recursos/Quiveral.RLD")))
        return false;
    std::fprintf(stderr, "%s\n",
                 QStringLiteral("Quiveral: otra copia del programa ya está en marcha para "
                                "este usuario; esta copia termina sin abrir su ventana. Use "
                                "la ventana de la copia que está en marcha.")
                     .toUtf8()
                     .constData());
    return true;
}

void Form1::crearCarpetas()
{
    for (const QString& c : kCarpetas)
        CrearCarpeta(Ruta(c));
}

void Form1::crearDocumentos()
{
    // Both line lists are built even when both documents already exist.
    const struct {
        QString nombre;
        QStringList lineas;
    } documentos[] = {
        {Documentos::Licencia, Documentos::LineasLicencia()},
        {Documentos::Leame, Documentos::LineasLeame(Ajustes)},
    };
    for (const auto& d : documentos) {
        const QString ruta = Ruta(d.nombre);
        // An existing document is never rewritten, so the readme keeps the support contact it was
        // first written with.
        if (Existe(ruta))
            continue;
        // The first failed write stops the program with the write-protected folder message, and
        // the second document is not tried.
        if (!Documentos::Escribir(ruta, d.lineas)) {
            ParadaFatalCarpeta(s_.carpetaPrograma);
            return;
        }
    }
}

void Form1::crearArchivosCompartidos()
{
    const QString multimedia = Ruta(QStringLiteral("Multimedia"));
    // A failure to create ACT, HST or CDB stops the program. The results of NSR and CRD are not
    // checked.
    if (!Almacen::CrearArchivoACT(multimedia))
        return ParadaFatal(Almacen::TextoNoSePuedeCrear(Almacen::ACT, s_.carpetaPrograma));
    if (!Almacen::CrearArchivoHST(multimedia))
        return ParadaFatal(Almacen::TextoNoSePuedeCrear(Almacen::HST, s_.carpetaPrograma));
    Almacen::CrearArchivoNSR(multimedia);
    if (!Almacen::CrearArchivoCDB(multimedia))
        return ParadaFatal(Almacen::TextoNoSePuedeCrear(Almacen::CDB, s_.carpetaPrograma));
    Almacen::CrearArchivoCRD(multimedia);
}

void Form1::CrearAccesoDirecto()
{
    const QString nombre = Textos::Programa;
    const QString ruta = s_.carpetaEscritorio + u'/' + NombreLanzador();
    // With no desktop folder, neither the launcher nor the welcome message appears. Because the
    // launcher is made only when it is missing, the welcome shows once per launcher.
    if (!s_.carpetaEscritorio.isEmpty() && !Existe(ruta)) {
        QDir().mkpath(s_.carpetaEscritorio);
        escribirLanzador(ruta, {nombre, s_.ejecutable, s_.carpetaPrograma, s_.icono});
        s_.dialogos->informar(
            QStringLiteral("Quiveral - BIENVENIDO"),
            QStringLiteral(
                "Un acceso directo con el nombre \"%1\" ha sido creado en el escritorio. El programa se "
                "encuentra en la carpeta '%2'.\n\nPara desinstalar el programa simplemente elimine el "
                "acceso directo y la carpeta \"Quiveral\".")
                .arg(nombre, QDir::toNativeSeparators(s_.carpetaPrograma)));
    }
    // The connection timer starts whether or not a launcher was made.
    TmrConexion->start();
}

void Form1::detenerTemporizadores()
{
    for (QTimer* t : {TmrConexion, TmrHoraFecha, TmrMonitor, TmrHorario, TmrBarCode})
        t->stop();
}

void Form1::ParadaFatal(const QString& texto)
{
    detenerTemporizadores();
    // Setting UltimaFicha to 0 lets Form_QueryUnload close the window without asking. Setting
    // terminado_ makes Form_Unload save nothing.
    UltimaFicha = 0;
    terminado_ = true;
    s_.dialogos->mostrar({QStringLiteral("Quiveral - Imposible Continuar"), texto, Icono::Critico,
                          Botones::Aceptar, Respuesta::Aceptar});
    s_.terminar(1);
}

void Form1::ParadaFatalCarpeta(const QString& carpeta)
{
    ParadaFatal(QStringLiteral("La carpeta '%1' está protegida contra escritura.")
                    .arg(QDir::toNativeSeparators(carpeta)));
}

bool Form1::Form_QueryUnload()
{
    // With UltimaFicha at 0 or below (a fatal stop, or a close already confirmed), the window
    // closes without asking.
    if (UltimaFicha <= 0)
        return true;
    if (!s_.dialogos->preguntar(QStringLiteral("Quiveral - Cerrar Aplicación"),
                                QStringLiteral("¿Desea realmente salir del programa?"), Icono::Exclamacion,
                                Respuesta::No))
        return false;
    // Clearing UltimaFicha means a second query does not ask again.
    UltimaFicha = 0;
    return true;
}

void Form1::Form_Unload()
{
    // descargado_ keeps the closing sequence to a single run, even if closeEvent arrives more than
    // once.
    if (descargado_)
        return;
    descargado_ = true;
    if (terminado_) {
        // A fatal stop saves nothing: what is stored stays as it was.
        detenerTemporizadores();
        return;
    }
    // 1. Captions.
    GuardarArchivoLBL();
    // 2. Timers.
    detenerTemporizadores();
    // 3. The other windows are closed by their owners' destructors.
    DescargarBusqueda();
    DescargarForm7();
    // 4. Camera.
    GuardarArchivoWCM();
    WebCamDesconectar();
    // 5. Screen state.
    GuardarEstadoMonitor();
    GuardarOpcionesPantalla();
    // 6. Usage log.
    RegistrarHoraTrabajo(QStringLiteral("26"));
    // 7. An invoice's second copy still waiting.
    ImprimirCopiasPendientes();
    // 8. The report files, a page left for the browser or the operator too.
    BorrarTodosLosReportes();
}

void Form1::closeEvent(QCloseEvent* e)
{
    // After a fatal stop the question is skipped, and the close always goes ahead.
    if (!terminado_ && !Form_QueryUnload()) {
        e->ignore();
        return;
    }
    Form_Unload();
    e->accept();
}
