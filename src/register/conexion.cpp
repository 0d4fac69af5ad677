/*
 * Reads the gate's settings file to tell a main gate from a client, and tests whether a file
 * exists off the window thread. PruebaExistencia gives each test to a detached thread that shares
 * only a Compartido block with it. The turn counter and pending flag let only the first answer of
 * the current turn through, whether it comes from the worker or from the timeout. The destructor
 * clears the back pointer under the mutex, so a late worker posts nothing to a destroyed object.
 */
#include "conexion.h"

#include "archivos.h"
#include "ayudantes.h"
#include "registros.h"

#include <QFile>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QTimer>
#include <system_error>
#include <thread>

namespace Conexion {

QString RutaDeServidorINI(const QByteArray& contenido)
{
    QByteArrayView t(contenido);
    if (t.startsWith("\xEF\xBB\xBF"))
        t = t.sliced(3);
    // Only the first line is parsed: fin stops at the first CR or LF, or at the end of the text
    // when there is neither.
    qsizetype fin = 0;
    while (fin < t.size() && t[fin] != '\r' && t[fin] != '\n')
        ++fin;
    QByteArrayView linea = t.first(fin);
    while (!linea.isEmpty() && linea.front() == ' ')
        linea = linea.sliced(1);

    QByteArrayView campo;
    if (linea.startsWith('"')) {
        linea = linea.sliced(1);
        const qsizetype cierre = linea.indexOf('"');
        // A quoted field may hold commas. With no closing quote, the rest of the line is the
        // field.
        campo = cierre < 0 ? linea : linea.first(cierre);
    } else {
        const qsizetype coma = linea.indexOf(',');
        campo = coma < 0 ? linea : linea.first(coma);
    }
    return SinBlancos(QString::fromUtf8(campo));
}

std::optional<QByteArray> LeerServidorINI(const QString& ruta)
{
    // The path is on the first line; a settings file is never large.
    return Archivos::LeerInicio(ruta, 64 * 1024);
}

bool CrearServidorINI(const QString& ruta)
{
    return Archivos::Reemplazar(ruta, "\r\n");
}

Porteria PorteriaSegun(const QString& rutaLeida, const QString& carpetaPrograma)
{
    if (!rutaLeida.isEmpty())
        return {QStringLiteral("02"), true, rutaLeida};
    return {QStringLiteral("01"), false, carpetaPrograma + QStringLiteral("/Multimedia")};
}

} // namespace Conexion

// Shared with the workers, which may outlive the object that started them.
struct PruebaExistencia::Compartido {
    QMutex mutex;
    PruebaExistencia* destino = nullptr; // null once the owner is gone
    bool trabajando = false;             // a worker has not returned yet
};

PruebaExistencia::PruebaExistencia(QObject* parent, int limiteMs, Comprobador comprobador)
    : QObject(parent), compartido_(std::make_shared<Compartido>()),
      comprobador_(comprobador ? std::move(comprobador)
                               : Comprobador([](const QString& r) { return Existe(r); })),
      limiteMs_(limiteMs)
{
    compartido_->destino = this;
}

PruebaExistencia::~PruebaExistencia()
{
    QMutexLocker bloqueo(&compartido_->mutex);
    compartido_->destino = nullptr;
}

void PruebaExistencia::iniciar(const QString& ruta)
{
    if (pendiente_)
        return;
    pendiente_ = true;
    // A fresh turn turns any answer still queued from an earlier test into one that responder
    // ignores.
    const quint64 turno = ++turno_;
    auto noEncontrado = [this, turno] {
        responder(turno, false);
    };

    {
        QMutexLocker bloqueo(&compartido_->mutex);
        if (compartido_->trabajando) {
            // The last worker is still stuck in the file system.
            QMetaObject::invokeMethod(this, noEncontrado, Qt::QueuedConnection);
            return;
        }
        compartido_->trabajando = true;
    }
    try {
        // The thread holds its own copies of the shared block and the checker, so both stay alive
        // after this object is gone. A checker that throws counts as not found.
        std::thread([c = compartido_, comprobar = comprobador_, ruta, turno] {
            bool encontrado = false;
            try {
                encontrado = comprobar(ruta);
            } catch (...) {
            }
            QMutexLocker bloqueo(&c->mutex);
            c->trabajando = false;
            if (PruebaExistencia* d = c->destino)
                QMetaObject::invokeMethod(
                    d, [d, turno, encontrado] { d->responder(turno, encontrado); }, Qt::QueuedConnection);
        }).detach();
    } catch (const std::system_error&) {
        // Thread creation failed: trabajando is reset so that the next request may try again, and
        // the answer is queued rather than emitted, so terminada never fires inside iniciar.
        QMutexLocker bloqueo(&compartido_->mutex);
        compartido_->trabajando = false;
        QMetaObject::invokeMethod(this, noEncontrado, Qt::QueuedConnection);
        return;
    }
    // The timeout answers false for this turn. Whichever of it and the worker answers second is
    // ignored.
    QTimer::singleShot(limiteMs_, this, noEncontrado);
}

void PruebaExistencia::responder(quint64 turno, bool encontrado)
{
    if (!pendiente_ || turno != turno_)
        return;
    pendiente_ = false;
    emit terminada(encontrado);
}
