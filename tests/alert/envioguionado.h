/*
 * A test double for Correo::EnvioCorreo. Its counters and flags are atomics, so a test can set and
 * read them while a send runs on another thread, and the request list is guarded by a mutex. Both
 * calls first check that no lock is held in the process.
 */
#pragma once

// A recording mail transport: counts connection tests and sends, keeps every
// request, answers as told and can hold a send until released or cancelled.

#include "envio.h"
#include "sincerrojo.h"

#include <QThread>
#include <mutex>

class EnvioGuionado final : public Correo::EnvioCorreo {
public:
    std::atomic<int> pruebas{0};
    std::atomic<int> envios{0};
    std::atomic<bool> alcanzable{true};
    std::atomic<bool> retener{false};
    std::atomic<bool> enCurso{false};
    std::atomic<Correo::Motivo> respuesta{Correo::Motivo::Enviado};

    bool probarConexion(const QString&, int, int) override
    {
        ComprobarSinCerrojoEnProceso("a mail connection test");
        ++pruebas;
        return alcanzable;
    }
    Correo::Motivo enviar(const Correo::Peticion& p, const std::atomic<bool>& cancelar) override
    {
        ComprobarSinCerrojoEnProceso("a mail send");
        {
            std::lock_guard<std::mutex> l(m_);
            peticiones_.append(p);
        }
        ++envios;
        enCurso = true;
        // Polls every 5 ms until the test clears retener or the caller cancels; while it waits,
        // enCurso stays true so the test can tell the send has begun.
        while (retener && !cancelar)
            QThread::msleep(5);
        enCurso = false;
        // A cancel outranks the scripted answer, even after the hold was released.
        return cancelar ? Correo::Motivo::Cancelado : respuesta.load();
    }
    QList<Correo::Peticion> peticiones()
    {
        std::lock_guard<std::mutex> l(m_);
        // A copy is returned under the lock, so the caller can read it while sends go on.
        return peticiones_;
    }

private:
    std::mutex m_;
    QList<Correo::Peticion> peticiones_;
};
