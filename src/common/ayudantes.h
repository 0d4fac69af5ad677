#pragma once

#include <QString>

class Reproductor;

// True when the path names an existing ordinary file that is not hidden.
// A name with the wildcards * or ? is true when any such file matches.
// Never fails: any error gives false.
bool Existe(const QString& NombreArchivo);

// Folder operations. Each acts only when the tested folder exists or is
// missing as the operation needs, and reports whether its action succeeded
// (false also when it did nothing because the condition did not hold).
bool ExisteCarpeta(const QString& ruta);
bool CrearCarpeta(const QString& ruta); // one level: the parent must exist
bool CopiarCarpeta(const QString& origen, const QString& destino);
bool MoverCarpeta(const QString& origen, const QString& destino);
bool BorrarCarpeta(const QString& ruta);

// Guard for folder names made from a data field: false for "", ".", "..",
// and names holding / \ : * ? " < > | or a control character.
bool NombreCarpetaValido(const QString& nombre);
// True when `ruta` lies strictly inside `base` once both are made absolute
// and cleaned (no ".." escape, no symbolic link out of it).
bool DentroDeCarpeta(const QString& ruta, const QString& base);

// Plays a .wav (asynchronously) or a .mid file when it exists. The
// extension is compared without letter case; the path is used as given.
void MidiWav(Reproductor& reproductor, const QString& ruta);

// Returns after `segundos`, the window processing events meanwhile. Measured
// on a monotonic clock, so a wait across midnight lasts what it should.
void Esperar(int segundos);

// A text whose characters are the bytes of UTF-8 (as read with the
// single-byte code page), re-read as UTF-8 and given back in the code page;
// characters the code page lacks become "?". "" when nothing results.
QString UTF8toANSI(const QString& utf8Str);
