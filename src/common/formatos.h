#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The time stamp of the record files: "hh:mm  (dd/MM/yyyy)", 19 characters,
// stored in a 20-character field. Always fixed forms, never locale rules.
QString EstampaTiempo(const QDateTime& momento);

// Reads characters 1..5 as the time and 9..18 as the date; nothing when
// either is not a valid time or date (e.g. "??").
std::optional<QDateTime> LeerEstampa(const QString& estampa);

// A record date "dd/MM/yy" (the extras log): exactly eight characters, two
// digits each, the year read as 2000 + yy; nothing when it is not a real
// date. "29/02/00" is 29 February 2000.
std::optional<QDate> LeerFechaCorta(QStringView texto);

// Token number with leading zeros: 4 digits in records and folder names,
// 6 digits in photo file names.
QString TextoFicha(qint64 numero);
QString TextoFoto(qint64 numero);

// Fixed date and time texts used by several files.
QString FechaLarga(const QDate& d);  // dd/MM/yyyy
QString FechaCorta(const QDate& d);  // dd/MM/yy
QString HoraMinutos(const QTime& t); // hh:mm
