#pragma once

#include <QString>

// The alert-mail settings of the gate, in the group [Correo] of
// Objetos/Porteria.INI beside the gate's other settings. The password is
// never there: it lives in the desktop's secret store (AlmacenClave).
struct AjustesCorreo {
    QString Servidor;                      // host name or address of the SMTP server
    QString Puerto = QStringLiteral("26"); // as typed; the request checks it
    bool Autenticacion = true;             // log in with Usuario and the stored password
    bool SSL = false;                      // implicit TLS; off: STARTTLS
    QString Usuario;                       // account for the login
    QString Remitente;                     // sender address; empty: the account
    QString CertificadosCA;                // CA file for the server's certificate; empty: the system's

    QString remitente() const { return Remitente.trimmed().isEmpty() ? Usuario : Remitente; }

    // Reads the group through the bounded reader of the gate's settings; the
    // file is never rewritten. A file (read whole) that lacks the group gets
    // it appended with the defaults, so the administrator finds the keys to
    // fill in; a group that lacks some keys gives their defaults and is left
    // as it is.
    static AjustesCorreo cargar(const QString& rutaIni);
};
