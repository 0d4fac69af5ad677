#pragma once

#include <QString>
#include <QStringList>

struct AjustesPorteria;

// The help and licence documents of the program folder.
namespace Documentos {

inline const QString Licencia = QStringLiteral("Quiveral Licencia.TXT");
inline const QString Leame = QStringLiteral("Quiveral Léame.TXT");

QStringList LineasLicencia();
QStringList LineasLeame(const AjustesPorteria& ajustes);

// One hot-key line: the key part right-aligned so that the colon stands in
// column 16, then " : " and the description.
QString LineaTecla(const QString& prefijo, const QString& tecla, const QString& descripcion);

// Writes the lines in Windows-1252, each ended by CR LF. False on failure.
bool Escribir(const QString& ruta, const QStringList& lineas);

} // namespace Documentos
