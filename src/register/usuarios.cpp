#include "usuarios.h"

#include "almacen.h"
#include "archivoregistros.h"
#include "ayudantes.h"
#include "fichas.h"
#include "formatos.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>

namespace Usuarios {

namespace {

QString rutaUSR(const QString& compartida)
{
    return Almacen::En(compartida, Almacen::USR);
}

// Copies a photo over `destino` without a moment in which another gate
// could find half a file: copied beside it, then renamed over it.
void copiarFoto(const QString& origen, const QString& destino)
{
    if (!Existe(origen))
        return;
    const QString temporal = destino + QStringLiteral(".tmp");
    QFile::remove(temporal);
    if (!QFile::copy(origen, temporal))
        return;
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(temporal.toStdU16String()),
                            std::filesystem::path(destino.toStdU16String()), ec);
    if (ec)
        QFile::remove(temporal);
}

} // namespace

Busqueda BuscarUsuarioUSR(const QString& compartida, const QString& clave, qint32 ultimaFicha)
{
    Busqueda b;
    const QString buscada = Fichas::NormalizarClave(clave);
    if (buscada.isEmpty())
        return b;

    const Fichas::Uso uso = Fichas::BuscarClaveEnUso(compartida, buscada, ultimaFicha);
    if (uso.estado == Fichas::Uso::Estado::EnUso) {
        b.resultado = Busqueda::Resultado::EnUso;
        b.ficha = uso.ficha;
        return b;
    }
    if (uso.estado == Fichas::Uso::Estado::SinArchivo) {
        b.resultado = Busqueda::Resultado::SinLectura;
        return b;
    }

    const QString ruta = rutaUSR(compartida);
    QList<QByteArray> registros;
    if (QFileInfo::exists(ruta)) {
        const auto todos = ArchivoRegistros::leerTodos(ruta, RegistroUSR::kLongitud);
        if (!todos) {
            b.resultado = Busqueda::Resultado::SinLectura;
            return b;
        }
        registros = *todos;
    }
    b.resultado = Busqueda::Resultado::Nuevo;
    b.usuario = static_cast<qint32>(registros.size()) + 1;
    for (qsizetype i = 0; i < registros.size(); ++i) {
        const RegistroUSR r = RegistroUSR::decodificar(registros[i]);
        if (Fichas::NormalizarClave(r.Campo1) == buscada) {
            b.resultado = Busqueda::Resultado::Encontrado;
            b.usuario = static_cast<qint32>(i + 1);
            b.datos = r;
            break;
        }
    }
    return b;
}

QString RutaFotoUSR(const QString& compartida, qint32 usuario)
{
    return compartida + QStringLiteral("/Imágenes USR/") + TextoFoto(usuario) + QStringLiteral(".jpg");
}

QString RutaFotoINI(const QString& compartida, qint32 usuario)
{
    return compartida + QStringLiteral("/Imágenes INI/") + TextoFoto(usuario) + QStringLiteral(".jpg");
}

void GuardarUsuarioUSR(const QString& compartida, qint32 usuario, const RegistroUSR& datos,
                       const RegistroACT& ficha, const QString& rutaFotoEntrada)
{
    if (usuario <= 0 || SinBlancos(datos.Campo1).isEmpty())
        return;
    const QString ruta = rutaUSR(compartida);
    qint64 antes = 0;
    if (QFileInfo::exists(ruta)) {
        const auto n = ContarRegistros<RegistroUSR>(ruta);
        if (!n)
            return; // there but unreadable: leave every member as it is
        antes = *n;
    }
    if (!EscribirRegistro(ruta, usuario, datos))
        return;
    if (usuario > antes) {
        EscribirRegistro(Almacen::En(compartida, Almacen::NSR), usuario + 1, ficha); // made here if missing
        if (!rutaFotoEntrada.isEmpty())
            copiarFoto(rutaFotoEntrada, RutaFotoINI(compartida, usuario));
    }
    if (!rutaFotoEntrada.isEmpty())
        copiarFoto(rutaFotoEntrada, RutaFotoUSR(compartida, usuario));
}

qint32 CargarPuntosUSR(const QString& compartida, qint32 usuario)
{
    if (usuario <= 0)
        return 0;
    const auto r = LeerRegistro<RegistroUSR>(rutaUSR(compartida), usuario);
    return r ? r->Puntos : 0;
}

void SumarPuntosUSR(const QString& compartida, qint32 usuario, qint32 total, RegistroACT& ficha)
{
    if (usuario <= 0)
        return;
    const QString ruta = rutaUSR(compartida);
    const auto n = ContarRegistros<RegistroUSR>(ruta);
    if (n && usuario <= *n) {
        if (auto r = LeerRegistro<RegistroUSR>(ruta, usuario)) {
            r->Puntos = total;
            EscribirRegistro(ruta, usuario, *r, false);
        }
    }
    ficha.Usuario = total;
    AgregarRegistro(Almacen::En(compartida, Almacen::CRD), ficha); // made here if missing
}

} // namespace Usuarios
