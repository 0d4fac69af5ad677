/*
 * Reads and writes the alert-mail password in the system keychain through QtKeychain jobs run
 * synchronously, each keyed by the account name under one fixed service name.
 */
#include "almacenclave.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {

const QString kServicio = QStringLiteral("Quiveral - Correo de Alerta");

// Runs a job to its end; true when it finished without error.
bool ejecutar(QKeychain::Job& trabajo, const QString& cuenta)
{
    // The job lives on the caller's stack, so it must not delete itself when done.
    trabajo.setAutoDelete(false);
    trabajo.setInsecureFallback(false);
    trabajo.setKey(cuenta);
    QEventLoop espera;
    bool terminado = false;
    QObject::connect(&trabajo, &QKeychain::Job::finished, &espera, [&] {
        terminado = true;
        espera.quit();
    });
    trabajo.start();
    // If finished is emitted inside start(), the flag skips a wait that would never end.
    if (!terminado)
        espera.exec();
    return trabajo.error() == QKeychain::NoError;
}

} // namespace

std::optional<QString> AlmacenClaveSistema::leer(const QString& cuenta)
{
    QKeychain::ReadPasswordJob trabajo(kServicio);
    if (!ejecutar(trabajo, cuenta))
        return std::nullopt;
    return trabajo.textData();
}

bool AlmacenClaveSistema::guardar(const QString& cuenta, const QString& clave)
{
    QKeychain::WritePasswordJob trabajo(kServicio);
    trabajo.setTextData(clave);
    return ejecutar(trabajo, cuenta);
}

QString CuentaCorreo(const QString& usuario, const QString& servidor)
{
    return usuario + u'@' + servidor;
}
