/*
 * Loads and saves the one caption record of the shared folder. Cargar always returns a usable
 * record, falling back to Iniciales with a state that says why. Guardar compares the edited record
 * with the one loaded; only when they differ does it take the lock, reload through Cargar and lay
 * just the changed fields over the fresh copy before writing record 1.
 */
#include "etiquetas.h"

#include "almacen.h"
#include "archivoregistros.h"
#include "ayudantes.h"
#include "cerrojo.h"

namespace ArchivoEtiquetas {

namespace {

bool verdadero(qint16 v)
{
    return v != 0;
}

qint16 booleano(bool b)
{
    // Flags are written as -1 for true and 0 for false; any non-zero value read counts as true.
    return b ? -1 : 0;
}

} // namespace

RegistroLBL Iniciales()
{
    RegistroLBL r;
    const char* textos[6] = {"NUMERO FICHA", "PLACA/DOCUMENTO", "NOMBRE",
                             "APELLIDO",     "TELEFONO",        "OBSERVACION"};
    for (int i = 0; i < 6; ++i)
        r.Etiqueta[i] = QString::fromLatin1(textos[i]);
    r.Indicador = 0;
    for (qint16& v : r.Linea)
        v = -1;
    return r;
}

Carga Cargar(const QString& rutaCompartida)
{
    const QString ruta = Almacen::En(rutaCompartida, Almacen::LBL);
    if (!Existe(ruta))
        return {ExisteCarpeta(rutaCompartida) ? Estado::Ausente : Estado::Ilegible, Iniciales()};
    const auto n = ContarRegistros<RegistroLBL>(ruta);
    if (!n)
        return {Estado::Ilegible, Iniciales()};
    if (*n < 1)
        return {Estado::Corto, Iniciales()};
    const auto r = LeerRegistro<RegistroLBL>(ruta, 1);
    if (!r)
        return {Estado::Ilegible, Iniciales()};
    Carga c{Estado::Leido, *r};
    for (QString& e : c.registro.Etiqueta)
        e = SinBlancos(e);
    return c;
}

Guardado Guardar(const QString& rutaCompartida, const RegistroLBL& actual, const RegistroLBL& alCargar)
{
    bool cambioEtiqueta[6], cambioLinea[5];
    bool alguno = false;
    for (int i = 0; i < 6; ++i)
        alguno |= cambioEtiqueta[i] = SinBlancos(actual.Etiqueta[i]) != SinBlancos(alCargar.Etiqueta[i]);
    const bool cambioIndicador = verdadero(actual.Indicador) != verdadero(alCargar.Indicador);
    alguno |= cambioIndicador;
    for (int i = 0; i < 5; ++i)
        alguno |= cambioLinea[i] = verdadero(actual.Linea[i]) != verdadero(alCargar.Linea[i]);
    if (!alguno)
        return Guardado::SinCambios;

    // Read again and merged under the shared folder's lock: captions another
    // gate changed meanwhile stay as it left them.
    const Cerrojo cerrojo(rutaCompartida);
    if (!cerrojo)
        return Guardado::Ocupado;
    const Carga ahora = Cargar(rutaCompartida);
    // A short or absent file still merges over the built-in values; only an unreadable one stops
    // the save.
    if (ahora.estado == Estado::Ilegible)
        return Guardado::Fallo;
    RegistroLBL r = ahora.registro;
    for (int i = 0; i < 6; ++i)
        if (cambioEtiqueta[i])
            r.Etiqueta[i] = actual.Etiqueta[i];
    if (cambioIndicador)
        r.Indicador = booleano(verdadero(actual.Indicador));
    for (int i = 0; i < 5; ++i)
        if (cambioLinea[i])
            r.Linea[i] = booleano(verdadero(actual.Linea[i]));
    return EscribirRegistro(Almacen::En(rutaCompartida, Almacen::LBL), 1, r) ? Guardado::Escrito
                                                                             : Guardado::Fallo;
}

} // namespace ArchivoEtiquetas
