#pragma once

#include <QString>
#include <optional>

// Where the alert-mail password is kept: the desktop's secret store, never a
// file of the program. One password per account and server.
class AlmacenClave {
public:
    virtual ~AlmacenClave() = default;
    // Nothing when the store is unreachable or holds no password for the account.
    virtual std::optional<QString> leer(const QString& cuenta) = 0;
    virtual bool guardar(const QString& cuenta, const QString& clave) = 0;
};

// The Secret Service through QtKeychain; no plain-file fallback. Waits for
// the store's answer with a local event loop.
class AlmacenClaveSistema final : public AlmacenClave {
public:
    std::optional<QString> leer(const QString& cuenta) override;
    bool guardar(const QString& cuenta, const QString& clave) override;
};

// The store's key of an account: "usuario@servidor" of the mail settings.
QString CuentaCorreo(const QString& usuario, const QString& servidor);
