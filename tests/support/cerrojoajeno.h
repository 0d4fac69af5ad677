#pragma once

// A folder's lock held by another process (quiveral_sostener) for as long
// as this object lives, or until the process is killed.

#include "plazo.h"

#include <QProcess>
#include <QString>
#include <QTest>

class CerrojoAjeno {
public:
    // `espera`: how long the other process waits for the lock, in ms.
    explicit CerrojoAjeno(const QString& carpeta, int espera = 60000)
    {
        p_.start(QStringLiteral(QUIVERAL_SOSTENER), {carpeta, QString::number(espera)});
        tomado_ = p_.waitForStarted(Plazo::Ms()) && p_.waitForReadyRead(Plazo::Ms()) &&
                  p_.readLine().trimmed() == "tomado";
    }
    ~CerrojoAjeno()
    {
        if (p_.state() != QProcess::NotRunning) {
            p_.closeWriteChannel();
            if (!p_.waitForFinished(Plazo::Ms()))
                p_.kill();
            p_.waitForFinished(Plazo::Ms());
        }
    }
    bool tomado() const { return tomado_; }
    // Dies holding the lock, as a gate that crashes or loses its power.
    void morir()
    {
        p_.kill();
        p_.waitForFinished(Plazo::Ms());
    }

private:
    QProcess p_;
    bool tomado_ = false;
};
