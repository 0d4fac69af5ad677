#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>

// How one alert e-mail goes out over SMTP. The request (clsCDOmail) checks
// and builds the message; an EnvioCorreo carries it to the server. Its calls
// run on a worker thread and must not touch any window.
namespace Correo {

enum class Motivo {
    Enviado,
    SinConexion,      // the system says the machine is offline
    PuertoNoNumerico, // the port is no whole number from 1 to 65535
    Servidor,         // no server, or a name that is no host name
    Direccion,        // a bad address, or no recipient at all
    Adjunto,          // an attachment was asked for: never dropped silently
    Conexion,         // the connection to the server failed
    Cifrado,          // TLS failed: the certificate, its name or the handshake
    SinStartTLS,      // the server offers no STARTTLS where it is required
    Acceso,           // the login was refused
    Rechazado,        // the server refused the message or a recipient
    TiempoAgotado,    // the connection or the whole send ran out of time
    Cancelado,        // the program was closed during the send
    SinClave,         // the login's password cannot be had from the secret store
};

// What goes to the server. The password is held only for the send.
struct Peticion {
    QString servidor;
    int puerto = 0;            // 0: the protocol's own port
    bool tlsImplicito = false; // SMTPS from the first byte
    bool autenticacion = false;
    QString usuario;
    QString clave;
    QString remitente; // envelope sender
    QStringList destinatarios;
    QByteArray mensaje;     // RFC 5322, CR LF
    QString certificadosCA; // CA file; empty: the system's
    int limiteConexionMs = 10000;
    int limiteTotalMs = 30000;
};

class EnvioCorreo {
public:
    virtual ~EnvioCorreo() = default;
    // A plain connection to the server's port within the limit (the
    // connection test where the system cannot tell whether it is online; a
    // failure there is a failed connection to the server, not an offline
    // machine).
    virtual bool probarConexion(const QString& servidor, int puerto, int limiteMs) = 0;
    // Sends the message; gives up soon after `cancelar` becomes true.
    virtual Motivo enviar(const Peticion& p, const std::atomic<bool>& cancelar) = 0;
};

// libcurl SMTP: SMTPS when asked; otherwise STARTTLS, required whenever a
// login is sent. Peer and host-name checks are always on.
class EnvioCurl final : public EnvioCorreo {
public:
    EnvioCurl();
    bool probarConexion(const QString& servidor, int puerto, int limiteMs) override;
    Motivo enviar(const Peticion& p, const std::atomic<bool>& cancelar) override;
};

} // namespace Correo
