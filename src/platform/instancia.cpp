#include "instancia.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

BloqueoInstancia::BloqueoInstancia(const QString& carpeta)
    : lock_(std::make_unique<QLockFile>(QDir(carpeta).filePath(QStringLiteral("quiveral.lock"))))
{
    lock_->setStaleLockTime(0); // a lock left by a crashed copy is detected by its process id
}

BloqueoInstancia::~BloqueoInstancia() = default;

bool BloqueoInstancia::tomar()
{
    if (lock_->isLocked())
        return true;
    return lock_->tryLock(0);
}

bool BloqueoInstancia::tomado() const
{
    return lock_->isLocked();
}

QString BloqueoInstancia::carpetaPredeterminada()
{
    QString c = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (c.isEmpty())
        c = QDir::tempPath();
    return c;
}
