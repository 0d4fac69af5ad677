#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// A settings file of the gate (INI format) as every reader of it sees it:
// at most its first 64 KiB, parsed from a private copy. A reader never
// writes the file, and nothing in its place (a FIFO, a huge or sparse file)
// can hold or flood the parser.
class LecturaIni {
public:
    // Nothing when the path is no readable regular file or cannot be parsed.
    static std::optional<LecturaIni> leer(const QString& ruta);

    // The value of a key ("Grupo/Clave"; "Clave" outside any group), or
    // `porDefecto` when the file lacks it.
    QString valor(const QString& clave, const QString& porDefecto = QString()) const;
    // The file holds the group: its header line, or a key in it.
    bool tieneGrupo(const QString& grupo) const;
    // The bound took the whole file.
    bool completa() const { return completa_; }

    // Adds a group at the end of the file that was read, through the file
    // layer, leaving every byte before it as it was: its lines end as the
    // file's own do. Only a file read whole and unchanged since then is
    // written; a write that fails is undone. Values are written as given.
    bool agregarGrupo(const QString& ruta, const QString& grupo,
                      const QList<std::pair<QString, QString>>& claves) const;

private:
    QHash<QString, QString> valores_;
    QStringList grupos_;
    QByteArray bytes_;
    bool completa_ = false;
};

// The gate's own settings, kept in Objetos/Porteria.INI (created with the
// defaults when missing). A value that is missing or out of range reads as
// its default; the file is never rewritten over what the administrator typed.
struct AjustesPorteria {
    qint32 PrimeraFicha = 1;
    qint32 UltimaFicha = 1000;
    qint32 LimiteReporte = 5000;
    QString ContactoSoporte = QStringLiteral("soporte@quiveral.org");
    QString DireccionSoporte = QStringLiteral("https://www.quiveral.org/soporte");

    static QString nombreArchivo() { return QStringLiteral("Porteria.INI"); }

    // Reads the file at `ruta`; writes it with the defaults when missing.
    static AjustesPorteria cargar(const QString& ruta);
    bool guardar(const QString& ruta) const;
};
