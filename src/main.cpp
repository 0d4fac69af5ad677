#include "ajustepantalla.h"
#include "form1.h"
#include "impresoraqt.h"
#include "instancia.h"
#include "lanzador.h"
#include "qtdialogos.h"
#include "qtsonido.h"
#include "reloj.h"
#include "terminacion.h"
#include "traduccion.h"
#include "ventanatexto.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <optional>

int main(int argc, char* argv[])
{
    // The clock's zone read once: with TZ unset, the C library looks at
    // /etc/localtime again at every conversion to local time, several times
    // a second while the gate's clock runs.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quiveral"));

    // The standard buttons of every box in Spanish ("Sí", "No", "Aceptar", "Cancelar").
    InstalarTraduccionEspanol(&app);
    // Every fixed window that is larger than the screen scrolls.
    AjustePantalla::Instalar();
    // A shutdown or a closed session ends the gate between two operations,
    // leaving nothing of it in the shared folder.
    Terminacion::Instalar();
    // On every way out of main, after the window is gone.
    struct AlSalir {
        ~AlSalir() { Terminacion::AlTerminar(); }
    } alSalir;

    BloqueoInstancia bloqueo(BloqueoInstancia::carpetaPredeterminada());
    RelojSistema reloj;
    QtDialogos dialogos;
    QtReproductor sonido;
    ImpresoraQt impresora;

    Servicios s;
    s.reloj = &reloj;
    s.dialogos = &dialogos;
    s.sonido = &sonido;
    s.impresora = &impresora;
    s.carpetaPrograma = QDir::currentPath();
    s.carpetaEscritorio = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    s.ejecutable = QApplication::applicationFilePath();
    const QString icono = QApplication::applicationDirPath() + QStringLiteral("/quiveral.png");
    s.icono = QFile::exists(icono) ? icono : QString();
    // Asked once: the answer stays what it was when the start asked it.
    std::optional<bool> otraCopia;
    s.otraCopiaEnMarcha = [&bloqueo, &otraCopia] {
        if (!otraCopia)
            otraCopia = !bloqueo.tomar();
        return *otraCopia;
    };
    bool fatal = false;
    s.terminar = [&fatal](int) {
        fatal = true;
        QCoreApplication::exit(1);
    };

    s.abrirTexto = [](const QString& ruta, bool editable, bool utf8) {
        VentanaTexto::Abrir(ruta,
                            utf8 ? VentanaTexto::Codificacion::Utf8 : VentanaTexto::Codificacion::Windows1252,
                            editable);
    };
    s.mostrarTexto = [](const QString& titulo, const QString& texto) {
        VentanaTexto::Mostrar(titulo, texto);
    };
    s.abrirUrl = [](const QUrl& url, std::function<void()> alFallar) {
        AbrirConEscritorio(url, std::move(alFallar));
    };

    // A second copy ends before the window sets up the camera and sound,
    // which would say more than the one line that tells why.
    if (Form1::SegundaCopia(s))
        return 0;
    Form1 ventana(s);
    dialogos.setPadre(&ventana);
    if (!ventana.Form_Load())
        return fatal ? 1 : 0;
    ventana.show();
    return app.exec();
}
