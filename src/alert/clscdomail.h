#pragma once

#include "envio.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

// What the system says of the network: only Desconectado counts as offline.
// With Desconocido (no network information on this system) a plain
// connection to the mail server is tried first; when it fails the send has
// failed (the machine may well be online), as any other failed connection.
enum class EstadoRed { Conectado, Desconectado, Desconocido };

// The e-mail request: the parts of one message as properties, sent by
// Enviar_Backup after the connection test. The send runs on a worker thread
// while the caller's window keeps processing events (busy pointer on); the
// result is one Boolean, with the reason kept for whoever wants it.
class clsCDOmail {
public:
    // What the request needs of the program: the transport, the network
    // state, the beep, a question asked while waiting ("is the program
    // closing?": the send is then abandoned) and the clock.
    struct Entorno {
        std::shared_ptr<Correo::EnvioCorreo> envio;
        std::function<EstadoRed()> red;
        std::function<void()> pitar;
        std::function<bool()> abandonar;
        std::function<QDateTime()> ahora;
    };

    explicit clsCDOmail(Entorno entorno);
    ~clsCDOmail();
    clsCDOmail(const clsCDOmail&) = delete;
    clsCDOmail& operator=(const clsCDOmail&) = delete;

    bool Enviar_Backup();
    Correo::Motivo motivo() const { return motivo_; }

    QString Servidor() const { return servidor_; }
    void setServidor(const QString& v) { servidor_ = v; }
    QString Para() const { return para_; }
    void setPara(const QString& v) { para_ = v; }
    QString De() const { return de_; }
    void setDe(const QString& v) { de_ = v; }
    QString Asunto() const { return asunto_; }
    void setAsunto(const QString& v) { asunto_ = v; }
    QString Mensaje() const { return mensaje_; }
    void setMensaje(const QString& v) { mensaje_ = v; }
    QString Adjunto() const { return adjunto_; }
    void setAdjunto(const QString& v) { adjunto_ = v; }
    QVariant Puerto() const { return puerto_; }
    void setPuerto(const QVariant& v) { puerto_ = v; }
    QString Usuario() const { return usuario_; }
    void setUsuario(const QString& v) { usuario_ = v; }
    QString PassWord() const { return clave_; }
    void setPassWord(const QString& v) { clave_ = v; }
    // False when the login's password cannot be had (the secret store does
    // not give it): with authentication on, no login can be tried, and the
    // send fails as a refused login does.
    bool ClaveDisponible() const { return claveDisponible_; }
    void setClaveDisponible(bool v) { claveDisponible_ = v; }
    bool UseAutentificacion() const { return autenticacion_; }
    void setUseAutentificacion(bool v) { autenticacion_ = v; }
    bool SSL() const { return ssl_; }
    void setSSL(bool v) { ssl_ = v; }

    // Limits of the send (connection, and the whole send) and the CA file
    // the server's certificate is checked against (empty: the system's).
    int LimiteConexionMs() const { return limiteConexion_; }
    void setLimiteConexionMs(int v) { limiteConexion_ = v; }
    int LimiteTotalMs() const { return limiteTotal_; }
    void setLimiteTotalMs(int v) { limiteTotal_ = v; }
    QString CertificadosCA() const { return ca_; }
    void setCertificadosCA(const QString& v) { ca_ = v; }

private:
    bool terminar(Correo::Motivo m);
    Correo::Motivo enviarEnHilo(const Correo::Peticion& p, bool probar);

    Entorno e_;
    Correo::Motivo motivo_ = Correo::Motivo::Enviado;
    QString servidor_, para_, de_, asunto_, mensaje_, adjunto_;
    QVariant puerto_;
    QString usuario_, clave_;
    bool autenticacion_ = false;
    bool claveDisponible_ = true;
    bool ssl_ = false;
    int limiteConexion_ = 10000;
    int limiteTotal_ = 30000;
    QString ca_;
};
