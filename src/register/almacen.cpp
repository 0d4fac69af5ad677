/*
 * Creates each shared record file with its starting records when the file is missing. Every
 * creator builds its records and hands them to crearCon, which takes the file's lock, looks for
 * the file again and only then writes it whole through ArchivoRegistros::reemplazar.
 */
#include "almacen.h"

#include "archivoregistros.h"
#include "ayudantes.h"
#include "cerrojo.h"
#include "registros.h"

#include <QDir>
#include <QFileInfo>

namespace Almacen {

QString En(const QString& carpeta, const QString& archivo)
{
    return carpeta + u'/' + archivo;
}

namespace {

// False only when the lock cannot be had or the write fails; true both when the file was written
// and when it was already there.
bool crearCon(const QString& ruta, int longitud, const QList<QByteArray>& registros)
{
    // Looked for again under the lock: a gate starting at the same moment
    // may have made the file and written to it meanwhile.
    const Cerrojo cerrojo = Cerrojo::DeArchivo(ruta);
    if (!cerrojo)
        return false;
    if (Existe(ruta) || QFileInfo::exists(ruta))
        return true; // present (even hidden or odd): never touched
    return ArchivoRegistros::reemplazar(ruta, longitud, registros);
}

QList<QByteArray> registroEnBlanco()
{
    return {RegistroACT{}.codificar()};
}

} // namespace

bool CrearArchivoACT(const QString& multimedia)
{
    QList<QByteArray> registros;
    registros.reserve(kFichas);
    // Record n gets Registro = n, so a new token file holds kFichas records numbered 1 to 1000 in
    // order.
    for (int n = 1; n <= kFichas; ++n) {
        RegistroACT r;
        r.Registro = n;
        registros.append(r.codificar());
    }
    return crearCon(En(multimedia, ACT), RegistroACT::kLongitud, registros);
}

bool CrearArchivoHST(const QString& multimedia)
{
    return crearCon(En(multimedia, HST), RegistroACT::kLongitud, registroEnBlanco());
}

bool CrearArchivoNSR(const QString& multimedia)
{
    return crearCon(En(multimedia, NSR), RegistroACT::kLongitud, registroEnBlanco());
}

bool CrearArchivoCDB(const QString& multimedia)
{
    // Every issued-code record starts as the same blank encoding, repeated kFichas times.
    const QList<QByteArray> registros(kFichas, RegistroCDB{}.codificar());
    return crearCon(En(multimedia, CDB), RegistroCDB::kLongitud, registros);
}

bool CrearArchivoCRD(const QString& multimedia)
{
    return crearCon(En(multimedia, CRD), RegistroACT::kLongitud, {});
}

QString TextoNoSePuedeCrear(const QString& archivo, const QString& carpetaPrograma)
{
    return QStringLiteral(
               "No se puede crear el archivo \"%1\". La carpeta '%2' está protegida contra escritura.")
        .arg(archivo, QDir::toNativeSeparators(carpetaPrograma + QStringLiteral("/Multimedia")));
}

} // namespace Almacen
