/*
 * Runs the Python SMTP test server as a child process in a temporary folder and reads its event
 * log back. iniciar starts it and takes the port from the first line the script writes to stdout.
 * retener and soltar work as a pair: the server holds its reply to DATA until soltar creates the
 * release file. eventos parses the log as one JSON object per line, and nombres, destinatarios and
 * evento filter that list.
 */
#pragma once

// The local SMTP server of the alert-mail tests (servidor_smtp.py under
// Debian's python3 and aiosmtpd) and the self-signed certificates it uses.

#include "plazo.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// A self-signed certificate for 127.0.0.1 and localhost, made by openssl.
struct Certificado {
    QString cert;
    QString clave;

    static Certificado crear(const QString& carpeta, const QString& nombre)
    {
        // The certificate and key paths are built in the given folder before openssl is run.
        Certificado c{carpeta + u'/' + nombre + QStringLiteral(".pem"),
                      carpeta + u'/' + nombre + QStringLiteral("-clave.pem")};
        QProcess p;
        p.start(QStringLiteral("openssl"),
                {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                 QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                 QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                 QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                 QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                 QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"), QStringLiteral("-keyout"),
                 c.clave, QStringLiteral("-out"), c.cert});
        p.waitForFinished(Plazo::Ms());
        // A nonzero exit gives an empty Certificado, which valido() reports as false.
        if (p.exitCode() != 0)
            return {};
        return c;
    }
    // Besides a non-empty path, the certificate file must exist.
    bool valido() const { return !cert.isEmpty() && QFile::exists(cert); }
};

class ServidorSmtp {
public:
    ServidorSmtp()
        : log_(dir_.path() + QStringLiteral("/smtp.log")), soltar_(dir_.path() + QStringLiteral("/soltar"))
    {}
    ~ServidorSmtp()
    {
        // The process is killed and awaited in the body, which runs before the members are
        // destroyed, so the server is gone before dir_ removes its folder.
        proceso_.kill();
        proceso_.waitForFinished(Plazo::Ms());
    }

    // Starts the server (`modo` and further arguments of the script); the
    // port, or 0 when it did not start.
    int iniciar(const QString& modo, const QStringList& mas = {})
    {
        // Standard error goes to the test's own output, so the read channel carries only the
        // script's stdout, where the port is printed.
        proceso_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proceso_.start(QStringLiteral("/usr/bin/python3"),
                       QStringList{QStringLiteral(QUIVERAL_SERVIDOR_SMTP), QStringLiteral("--log"), log_,
                                   QStringLiteral("--modo"), modo} +
                           mas);
        if (!proceso_.waitForStarted(Plazo::Ms()))
            return 0;
        // Waits until a full line is ready or a wait times out; what is read then is taken as the
        // port, and text that is not a number gives 0.
        while (!proceso_.canReadLine() && proceso_.waitForReadyRead(Plazo::Ms())) {
        }
        puerto_ = proceso_.readLine().trimmed().toInt();
        return puerto_;
    }
    int puerto() const { return puerto_; }
    // Arguments that make DATA hold its reply until soltar().
    QStringList retener() const { return {QStringLiteral("--retener"), soltar_}; }
    void soltar() const
    {
        QFile f(soltar_);
        // Opening for writing creates the empty release file; its existence is the signal.
        f.open(QIODevice::WriteOnly);
    }

    QList<QJsonObject> eventos() const
    {
        QList<QJsonObject> lista;
        QFile f(log_);
        if (!f.open(QIODevice::ReadOnly))
            return lista;
        for (const QByteArray& linea : f.readAll().split('\n'))
            if (!linea.trimmed().isEmpty())
                lista.append(QJsonDocument::fromJson(linea).object());
        return lista;
    }
    QStringList nombres() const
    {
        QStringList n;
        for (const QJsonObject& e : eventos())
            n.append(e.value(QStringLiteral("ev")).toString());
        return n;
    }
    // The arguments of every RCPT command, in order.
    QStringList destinatarios() const
    {
        QStringList d;
        for (const QJsonObject& e : eventos())
            if (e.value(QStringLiteral("ev")).toString() == QLatin1String("RCPT"))
                d.append(e.value(QStringLiteral("arg")).toString());
        return d;
    }
    QJsonObject evento(const QString& nombre) const
    {
        for (const QJsonObject& e : eventos())
            if (e.value(QStringLiteral("ev")).toString() == nombre)
                return e;
        // The first event with that name, or an empty object when none matches.
        return {};
    }

private:
    // Declared first, so it is built before log_ and soltar_ are initialised from its path.
    QTemporaryDir dir_;
    QString log_;
    QString soltar_;
    QProcess proceso_;
    // Stays 0 until iniciar reads a port.
    int puerto_ = 0;
};
