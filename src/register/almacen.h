#pragma once

#include <QString>

// The shared record files and their creators. Creators act on the gate's own
// Multimedia folder, which is the shared folder only on the main gate.
namespace Almacen {

inline const QString ACT = QStringLiteral("Quiveral.ACT");
inline const QString HST = QStringLiteral("Quiveral.HST");
inline const QString NSR = QStringLiteral("Quiveral.NSR");
inline const QString CRD = QStringLiteral("Quiveral.CRD");
inline const QString CDB = QStringLiteral("Quiveral.CDB");
inline const QString CFR = QStringLiteral("Quiveral.CFR");
inline const QString USR = QStringLiteral("Quiveral.USR");
inline const QString LBL = QStringLiteral("Quiveral.LBL");

inline constexpr int kFichas = 1000; // records of the token and issued-code files

// `carpeta` + "/" + `archivo`.
QString En(const QString& carpeta, const QString& archivo);

// Each creates its file in `multimedia` when it is missing and leaves an
// existing one alone, whatever its length. False only when the file was
// missing and could not be created (the caller decides whether that is fatal).
bool CrearArchivoACT(const QString& multimedia);
bool CrearArchivoHST(const QString& multimedia);
bool CrearArchivoNSR(const QString& multimedia);
bool CrearArchivoCDB(const QString& multimedia);
bool CrearArchivoCRD(const QString& multimedia);

// Text of the critical box of a creator that failed.
QString TextoNoSePuedeCrear(const QString& archivo, const QString& carpetaPrograma);

} // namespace Almacen
