#include "clscdomail.h"

#include "mensaje.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTimer>
#include <thread>

using Correo::Motivo;

namespace {

// A host name or an address, nothing a URL could read as more.
bool servidorValido(const QString& s)
{
    static const QRegularExpression nombre(QStringLiteral("^[A-Za-z0-9._:-]+$"));
    return nombre.match(s).hasMatch();
}

// The busy pointer for as long as it lives, when there is a screen.
class PunteroOcupado {
public:
    PunteroOcupado() : activo_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (activo_)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~PunteroOcupado()
    {
        if (activo_)
            QGuiApplication::restoreOverrideCursor();
    }

private:
    bool activo_;
};

} // namespace

clsCDOmail::clsCDOmail(Entorno entorno) : e_(std::move(entorno)) {}

clsCDOmail::~clsCDOmail() = default;

bool clsCDOmail::terminar(Motivo m)
{
    motivo_ = m;
    return m == Motivo::Enviado;
}

bool clsCDOmail::Enviar_Backup()
{
    // 1. Connection test: the system's answer now; only a machine known to be
    // offline stops here. When the system cannot tell, a plain connection to
    // the server is tried once the request is known to be sound.
    const EstadoRed red = e_.red ? e_.red() : EstadoRed::Desconocido;
    if (red == EstadoRed::Desconectado)
        return terminar(Motivo::SinConexion);
    // 2. The port.
    const std::optional<int> puerto = Correo::Puerto(puerto_);
    if (!puerto)
        return terminar(Motivo::PuertoNoNumerico);
    // 3 to 5. The message: server, addresses and texts are checked before any
    // connection is made.
    if (!servidorValido(servidor_))
        return terminar(Motivo::Servidor);
    const auto destinatarios = Correo::Destinatarios(para_);
    if (!destinatarios || destinatarios->isEmpty() || !Correo::DireccionValida(de_))
        return terminar(Motivo::Direccion);
    // 6. Nothing attaches a file: asking for one refuses the send rather than
    // drop it.
    if (!adjunto_.isEmpty())
        return terminar(Motivo::Adjunto);
    // 7. A login that cannot be tried beeps as a refused one does; nothing
    // is sent without it.
    if (autenticacion_ && !claveDisponible_) {
        if (e_.pitar)
            e_.pitar();
        return terminar(Motivo::SinClave);
    }

    Correo::Peticion p;
    p.servidor = servidor_;
    p.puerto = *puerto;
    p.autenticacion = autenticacion_;
    // Without a login neither the account nor the encryption switch is used.
    if (autenticacion_) {
        p.tlsImplicito = ssl_;
        p.usuario = usuario_;
        p.clave = clave_;
    }
    p.remitente = de_;
    p.destinatarios = *destinatarios;
    const QDateTime ahora = e_.ahora ? e_.ahora() : QDateTime::currentDateTime();
    p.mensaje =
        Correo::Construir({de_, *destinatarios, asunto_, mensaje_, ahora, Correo::NuevoIdMensaje(de_)});
    p.certificadosCA = ca_;
    p.limiteConexionMs = limiteConexion_;
    p.limiteTotalMs = limiteTotal_;

    // 8 to 11. The send, the busy pointer, the beep on failure.
    Motivo m = Motivo::Conexion;
    {
        PunteroOcupado puntero;
        m = enviarEnHilo(p, red == EstadoRed::Desconocido);
    }
    const bool avisar = m != Motivo::Enviado && m != Motivo::SinConexion && m != Motivo::Cancelado;
    if (avisar && e_.pitar)
        e_.pitar();
    return terminar(m);
}

Motivo clsCDOmail::enviarEnHilo(const Correo::Peticion& p, bool probar)
{
    if (!e_.envio)
        return Motivo::Conexion;
    struct Estado {
        std::atomic<bool> cancelar{false};
        std::atomic<bool> hecho{false};
        Motivo motivo = Motivo::Conexion;
    } estado;
    QEventLoop espera;
    const auto envio = e_.envio;
    std::thread hilo([&estado, &espera, &p, envio, probar] {
        const int puerto = p.puerto > 0 ? p.puerto : (p.tlsImplicito ? 465 : 25);
        if (probar && !envio->probarConexion(p.servidor, puerto, p.limiteConexionMs))
            estado.motivo = Motivo::Conexion;
        else
            estado.motivo = envio->enviar(p, estado.cancelar);
        estado.hecho = true;
        QMetaObject::invokeMethod(&espera, &QEventLoop::quit, Qt::QueuedConnection);
    });
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, &espera, [this, &espera] {
        if (e_.abandonar && e_.abandonar())
            espera.quit();
    });
    vigia.start(100);
    // Ends when the worker is done, or early when the program is closing (the
    // application quit, which ends every waiting loop, or the window was
    // unloaded): the send is then cut short, within a second or so.
    espera.exec();
    if (!estado.hecho)
        estado.cancelar = true;
    hilo.join();
    return estado.motivo;
}
