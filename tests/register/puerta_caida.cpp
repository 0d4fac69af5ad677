// One gate making one entry or one exit on a shared folder, for the tests
// of a crash between two writes: with a step named, the process ends at
// that step (exit code Caida::kCodigo), as a power cut would; without one,
// it is the gate started again, doing the same operation.
//
//   puerta_caida entrada|salida SHARED_FOLDER [STEP]
//
// Exit code 0 when the operation was registered, 1 when it was not.
#include "fichas.h"
#include "movimientos.h"
#include "pasos.h"
#include "usuarios.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 3 || a.size() > 4)
        return 2;
    const QString operacion = a[1], compartida = a[2];
    if (a.size() == 4)
        Caida::Fijar(a[3]);
    constexpr int kFicha = 42;
    const QString clave = QStringLiteral("ABC123");
    if (operacion == u"entrada") {
        // As the operator does it: the key looked up, then the entry saved.
        Movimientos::DatosEntrada d;
        d.ficha = kFicha;
        d.campos[0] = clave;
        d.campos[1] = QStringLiteral("PEÑA");
        d.categoria = QStringLiteral("AUTOMOVIL");
        d.porteria = QStringLiteral("01");
        d.usuario = Usuarios::BuscarUsuarioUSR(compartida, clave, 1000).usuario;
        const auto r = Movimientos::RegistrarEntrada(compartida, d, QStringLiteral("08:15  (13/12/2026)"));
        return r.estado == Movimientos::Estado::Hecho ? 0 : 1;
    }
    if (operacion == u"salida") {
        // The token loaded, then its exit after three hours: 12 points.
        Movimientos::DatosSalida d;
        d.ficha = kFicha;
        d.cargada = Fichas::LeerFicha(compartida, kFicha).registro;
        d.estampaSalida = QStringLiteral("11:15  (13/12/2026)");
        d.porteria = QStringLiteral("02");
        d.valor = 180000000;
        d.puntosGanados = 12;
        const auto r = Movimientos::RegistrarSalida(compartida, d);
        return r.estado == Movimientos::Estado::Hecho ? 0 : 1;
    }
    return 2;
}
