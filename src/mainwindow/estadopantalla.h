#pragma once

#include "registroext.h"

#include <QString>
#include <QStringList>
#include <optional>

// The screen-state file Recursos/Quiveral.DAT: 16 RegistroEXT records.
// Record 1 holds the monitor state and the printing toggles, records 2 to 15
// the seven alert texts in 12-character pieces, record 16 the screen options.
namespace EstadoPantalla {

inline constexpr qint64 kRegistroMonitor = 1;
inline constexpr qint64 kRegistroOpciones = 16;
inline constexpr int kTextosAlerta = 7;
inline constexpr int kPieza = 12;

QString Ruta(const QString& carpetaPrograma);

// Record n of the file; nothing when the file is missing or unreadable, or
// the record is no RegistroEXT. A record the file holds only in part, or not
// at all, reads with its missing bytes as zeros (empty fields).
std::optional<RegistroEXT> Leer(const QString& ruta, qint64 n);

struct Monitor {
    QString monitor = QStringLiteral("0"); // tag of CboMinutos: "0" none, "1" to "3" F1 to F3
    qint16 facturas = 0;                   // EstadoBoton of button 14
    bool tiquetes = false;                 // EstadoBoton of button 10 is 1
    QString minutosF1 = QStringLiteral("15"), minutosF2 = QStringLiteral("60"),
            minutosF3 = QStringLiteral("30"); // tags of buttons 7, 8 and 9
};

RegistroEXT RegistroMonitor(const Monitor& m);
Monitor LeerMonitor(const RegistroEXT& r);

struct Opciones {
    bool codigoBarras = false;
    bool panico = false;
    QString fondo = QStringLiteral("1"); // tag of ImgFondo
    bool camaraApagada = false;
};

// The two texts repeat those of `base`, the working record.
RegistroEXT RegistroOpciones(const RegistroEXT& base, const Opciones& o);
Opciones LeerOpciones(const RegistroEXT& r);

// Records 2 to 15 for the seven texts (each kept to its first 48 characters)
// and back; missing records read as empty pieces.
QList<RegistroEXT> RegistrosAlerta(const QStringList& textos);
QStringList LeerTextosAlerta(const QList<std::optional<RegistroEXT>>& registros);

} // namespace EstadoPantalla
