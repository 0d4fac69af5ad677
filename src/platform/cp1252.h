#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Windows-1252, the single-byte code page of every record file, document and
// printout. All 256 bytes map both ways: the five bytes the code page leaves
// undefined (81 8D 8F 90 9D) map to the control characters of the same value,
// as the Windows conversion does.
namespace Cp1252 {

QString decodificar(QByteArrayView bytes);
// Characters outside the code page become `sustituto`.
QByteArray codificar(const QString& texto, char sustituto = '?');
// The same bytes written at `destino`, which has room for `texto.size()`
// bytes; gives how many were written. Runs of ASCII are copied eight
// characters at a time; no memory is taken.
qsizetype codificarEn(QStringView texto, char* destino, char sustituto = '?');
bool representable(QChar c);
// True when every character of the text is representable.
bool representable(const QString& texto);

// Per-character upper case that stays inside the code page: one character
// in, one out ("ß" stays "ß", "µ" stays "µ").
QChar mayuscula(QChar c);
QString mayusculas(const QString& texto);

} // namespace Cp1252
