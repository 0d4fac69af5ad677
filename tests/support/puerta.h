#pragma once

// One gate in a temporary program folder, with scripted boxes, a fixed clock
// and recorded sounds and opened texts. For tests that drive the real Form1
// (they link quiveral_mainwindow).

#include "archivoregistros.h"
#include "camarapatron.h"
#include "cerrojo.h"
#include "estadopantalla.h"
#include "form1.h"
#include "guion.h"
#include "impresoragrabadora.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QList>
#include <QTimer>
#include <memory>

// The confirmations of an entry and of an exit.
inline const Caja kConfirmarEntrada{QStringLiteral("Quiveral - Confirmar Datos"),
                                    QStringLiteral("¿Desea realmente guardar la ficha actual?"),
                                    Icono::Exclamacion, Botones::SiNo, Respuesta::Si};
inline const Caja kConfirmarSalida{QStringLiteral("Quiveral - Confirmar Ficha"),
                                   QStringLiteral("¿Desea realmente retirar la ficha actual?"),
                                   Icono::Exclamacion, Botones::SiNo, Respuesta::Si};

struct Puerta {
    // `nombre`: the program folder's own name inside the temporary folder
    // (for accented names); empty: the temporary folder itself.
    explicit Puerta(const QString& nombre = QString()) : nombre_(nombre)
    {
        if (!nombre_.isEmpty())
            QDir().mkpath(programa());
    }

    struct TextoAbierto {
        QString ruta;
        bool editable = false;
        bool utf8 = false;
        bool operator==(const TextoAbierto&) const = default;
    };

    CarpetaPrueba carpeta;
    CarpetaPrueba escritorio;
    DialogosGuionados dialogos;
    RelojFijo reloj;
    ReproductorGrabador sonido;
    bool otraCopia = false;
    int terminaciones = 0;
    int pitidos = 0; // beeps of refused keys
    QList<TextoAbierto> textosAbiertos;
    // Title and text of each text shown read-only.
    QList<std::pair<QString, QString>> textosMostrados;
    QList<QUrl> urlsAbiertas; // pages, files and folders opened with the desktop
    QImage camara;            // what the camera shows; null: no camera
    // One plain grey camera, for tests that need the camera on.
    void conCamara()
    {
        camara = QImage(320, 240, QImage::Format_RGB32);
        camara.fill(Qt::gray);
    }
    ImpresoraGrabadora impresora;            // no queue until a test adds some
    CamaraPatron patron;                     // the camera devices (one showing `camara` when that is set)
    QStringList formatosMostrados;           // the last capture-format dialog's list
    std::optional<int> formatoElegido;       // its answer (nothing: Cancel)
    QList<QByteArray> paginasControles;      // the devices whose settings page was shown, in order
    std::function<void()> enPaginaControles; // runs while the settings page is open
    bool camaraQt = false;                   // the program's own Qt Multimedia camera instead of `patron`
    // Changes the window's services before it is made (a real text window,
    // a browser stand-in).
    std::function<void(Servicios&)> ajustarServicios;
    std::unique_ptr<Form1> ventana;

    Form1& crear()
    {
        Servicios s;
        s.reloj = &reloj;
        s.dialogos = &dialogos;
        s.sonido = &sonido;
        s.carpetaPrograma = programa();
        s.carpetaEscritorio = escritorio.ruta();
        s.ejecutable = QStringLiteral("/usr/bin/quiveral");
        s.otraCopiaEnMarcha = [this] {
            return otraCopia;
        };
        s.terminar = [this](int) {
            ++terminaciones;
        };
        s.pitar = [this] {
            ++pitidos;
        };
        s.abrirTexto = [this](const QString& ruta, bool editable, bool utf8) {
            textosAbiertos.append({ruta, editable, utf8});
        };
        s.mostrarTexto = [this](const QString& titulo, const QString& texto) {
            textosMostrados.append({titulo, texto});
        };
        s.abrirUrl = [this](const QUrl& url, std::function<void()>) {
            urlsAbiertas.append(url);
        };
        if (!camara.isNull() && patron.lista.isEmpty()) {
            patron.lista.append(CamaraPatron::Dispositivo("/dev/video0", QStringLiteral("Cámara de prueba")));
            patron.imagenFija = camara;
        }
        s.camara = camaraQt ? nullptr : &patron;
        s.elegirFormatoCamara = [this](const QStringList& formatos, int) {
            formatosMostrados = formatos;
            return formatoElegido;
        };
        s.paginaControlesCamara = [this](const QByteArray& id) {
            paginasControles.append(id);
            if (enPaginaControles)
                enPaginaControles();
        };
        s.impresora = &impresora;
        if (ajustarServicios)
            ajustarServicios(s);
        ventana = std::make_unique<Form1>(s);
        // A scan of the history (the last-out monitor, the search) ends in
        // its first step however slow the machine is; a test of the steps
        // themselves makes them small.
        ventana->PasoMonitorHST = std::chrono::hours(1);
        ventana->PasoBusqueda = std::chrono::hours(1);
        return *ventana;
    }
    // A receipt queue installed, and the system's default.
    void conRecibos()
    {
        impresora.lista = {{QStringLiteral("Recibos"), QStringLiteral("Termica")}};
        impresora.porDefecto = QStringLiteral("Recibos");
    }
    // Before the start: the screen-state file has ticket printing and
    // barcode mode on, as a gate closed in that mode leaves it; a receipt
    // queue is installed for the tickets.
    void conCodigoDeBarras()
    {
        conRecibos();
        QDir().mkpath(en(QStringLiteral("Recursos")));
        EstadoPantalla::Monitor m;
        m.tiquetes = true;
        EstadoPantalla::Opciones o;
        o.codigoBarras = true;
        const QString dat = EstadoPantalla::Ruta(programa());
        EscribirRegistro(dat, EstadoPantalla::kRegistroMonitor, EstadoPantalla::RegistroMonitor(m));
        EscribirRegistro(dat, EstadoPantalla::kRegistroOpciones,
                         EstadoPantalla::RegistroOpciones(RegistroEXT{}, o));
    }
    // Starts the gate with the connection, work-hour, clock and monitor
    // timers held still, forgets the boxes and sounds of the start-up and
    // shows the window active, ready for keys.
    Form1& arrancarQuieta()
    {
        Form1& f = crear();
        if (!f.Form_Load())
            qFatal("start-up failed");
        for (QTimer* t : {f.TmrConexion, f.TmrHorario, f.TmrHoraFecha, f.TmrMonitor})
            t->stop();
        dialogos.cajas.clear();
        dialogos.inesperadas = 0;
        sonido.sonidos.clear();
        f.show();
        QApplication::setActiveWindow(&f);
        return f;
    }
    // The texts of the boxes shown so far that tell of a folder that cannot
    // be locked, or whose lock does not keep every gate out.
    QStringList avisosSinBloqueo() const
    {
        QStringList l;
        for (const Caja& c : dialogos.cajas)
            if (c.titulo == Cerrojo::kTituloSinBloqueo)
                l << c.texto;
        return l;
    }
    QString programa() const { return nombre_.isEmpty() ? carpeta.ruta() : carpeta.en(nombre_); }
    QString en(const QString& r) const { return programa() + u'/' + r; }

private:
    QString nombre_;
};
