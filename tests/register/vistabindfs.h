#pragma once

// A bindfs view of a folder, mounted for as long as the object lives: a
// second path to the same files, as a gate on a FUSE share reaches them.
// Without lock forwarding a lock taken through the view is the view's own;
// with it (bindfs accepts it only multithreaded) locks are passed on.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

class VistaBindfs {
public:
    VistaBindfs(const QString& origen, const QString& punto, bool reenviarCerrojos = false) : punto_(punto)
    {
        QStringList argumentos{origen, punto};
        if (reenviarCerrojos)
            argumentos << QStringLiteral("--enable-lock-forwarding") << QStringLiteral("--multithreaded");
        montada_ = QDir().mkpath(punto) && QProcess::execute(QStringLiteral("bindfs"), argumentos) == 0;
    }
    ~VistaBindfs()
    {
        if (!montada_)
            return;
        // The first that works; a lazy unmount when the view is still busy.
        for (const QStringList& orden : {QStringList{"fusermount", "-u"}, QStringList{"fusermount3", "-u"},
                                         QStringList{"umount"}, QStringList{"umount", "-l"}})
            if (QProcess::execute(orden[0], orden.mid(1) << punto_) == 0)
                return;
        qWarning("could not unmount the view %s", qPrintable(punto_));
    }
    VistaBindfs(const VistaBindfs&) = delete;
    VistaBindfs& operator=(const VistaBindfs&) = delete;
    bool montada() const { return montada_; }

    // Why a view cannot be made on this machine; empty when it can.
    static QString SinVistas()
    {
        if (!QFileInfo::exists(QStringLiteral("/dev/fuse")))
            return QStringLiteral(
                "no /dev/fuse on this machine: a FUSE view of the folder cannot be mounted");
        if (QStandardPaths::findExecutable(QStringLiteral("bindfs")).isEmpty())
            return QStringLiteral("bindfs is not installed (scripts/setup-debian.sh installs it)");
        return {};
    }

private:
    QString punto_;
    bool montada_ = false;
};
