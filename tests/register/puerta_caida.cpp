// One gate making one entry or exit on a shared folder, for
// the tests of a crash between two writes: with a step named, the process
// ends at that step (exit code Caida::kCodigo), as a kill would, or stops
// there (SIGSTOP) until the test lets it go on; without one, it is a gate
// (or the gate started again) doing the operation.
//
//   puerta_caida entrada|salida SHARED_FOLDER [options]
//     --ficha N         the token (42)
//     --clave K         the key of the entry (ABC123)
//     --fecha D         the date of the stamps, dd/MM/yyyy (13/12/2026)
//     --codigo C        the entry issues code C for 3 entries
//     --paso STEP       the step to end at
//     --detener         stop at that step instead
//     --otra-maquina    the process counts as one on another machine
//     --abandono MS     how long another machine's journal must stay unchanged
//     --espera MS       how long the folder's lock is waited for
//     --sin-exclusion   the folder's lock is found not to exclude at the first lock
//     --avisos          says on standard output "aviso FOLDER" for each notice
//                       the window would show in a box, once the operation is over
//     --quedarse        once the operation is over, says "fin CODE" on standard
//                       output and runs on until standard input ends
//
// Exit code 0 when the operation was registered, 3 when the folder was
// busy (nothing written: the operator's "Carpeta Ocupada" box), 1 when it
// was not registered otherwise.
#include "cerrojo.h"
#include "diario.h"
#include "fichas.h"
#include "movimientos.h"
#include "usuarios.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    const QCommandLineOption ficha(QStringLiteral("ficha"), {}, QStringLiteral("N"), QStringLiteral("42"));
    const QCommandLineOption clave(QStringLiteral("clave"), {}, QStringLiteral("K"),
                                   QStringLiteral("ABC123"));
    const QCommandLineOption fecha(QStringLiteral("fecha"), {}, QStringLiteral("D"),
                                   QStringLiteral("13/12/2026"));
    const QCommandLineOption codigo(QStringLiteral("codigo"), {}, QStringLiteral("C"));
    const QCommandLineOption paso(QStringLiteral("paso"), {}, QStringLiteral("STEP"));
    const QCommandLineOption detener(QStringLiteral("detener"));
    const QCommandLineOption otraMaquina(QStringLiteral("otra-maquina"));
    const QCommandLineOption abandono(QStringLiteral("abandono"), {}, QStringLiteral("MS"));
    const QCommandLineOption espera(QStringLiteral("espera"), {}, QStringLiteral("MS"));
    const QCommandLineOption sinExclusion(QStringLiteral("sin-exclusion"));
    const QCommandLineOption avisos(QStringLiteral("avisos"));
    const QCommandLineOption quedarse(QStringLiteral("quedarse"));
    p.addOptions({ficha, clave, fecha, codigo, paso, detener, otraMaquina, abandono, espera, sinExclusion,
                  avisos, quedarse});
    p.addPositionalArgument(QStringLiteral("operacion"), {});
    p.addPositionalArgument(QStringLiteral("compartida"), {});
    p.process(app);
    const QStringList a = p.positionalArguments();
    if (a.size() != 2)
        return 2;
    const QString operacion = a[0], compartida = a[1];
    Caida::Fijar(p.value(paso), p.isSet(detener));
    Diario::OtraMaquina(p.isSet(otraMaquina));
    if (p.isSet(abandono))
        Diario::FijarAbandono(std::chrono::milliseconds(p.value(abandono).toInt()));
    if (p.isSet(espera))
        Cerrojo::FijarEspera(std::chrono::milliseconds(p.value(espera).toInt()));
    Cerrojo::SinExclusion(p.isSet(sinExclusion));
    constexpr int kOcupada = 3;
    const int r = [&] {
        const auto codigoDe = [](Movimientos::Estado e) {
            return e == Movimientos::Estado::Hecho            ? 0
                   : e == Movimientos::Estado::CarpetaOcupada ? kOcupada
                                                              : 1;
        };
        const int n = p.value(ficha).toInt();
        const QString k = p.value(clave);
        const QString dia = QStringLiteral("  (") + p.value(fecha) + u')';
        if (operacion == u"entrada") {
            // As the operator does it: the key looked up, then the entry saved.
            Movimientos::DatosEntrada d;
            d.ficha = n;
            d.campos[0] = k;
            d.campos[1] = QStringLiteral("PEÑA");
            d.categoria = QStringLiteral("AUTOMOVIL");
            d.porteria = QStringLiteral("01");
            const Usuarios::Busqueda b = Usuarios::BuscarUsuarioUSR(compartida, k, 1000);
            if (b.resultado == Usuarios::Busqueda::Resultado::Ocupada)
                return kOcupada;
            d.usuario = b.usuario;
            Movimientos::CodigosEntrada c;
            if (p.isSet(codigo)) {
                c.codigo = p.value(codigo);
                c.guardarCFR = true;
                c.cuenta = 3;
            }
            return codigoDe(Movimientos::RegistrarEntrada(compartida, d, QStringLiteral("08:15") + dia,
                                                          p.isSet(codigo) ? &c : nullptr)
                                .estado);
        }
        if (operacion == u"salida") {
            // The token loaded, then its exit after three hours: 12 points.
            Movimientos::DatosSalida d;
            d.ficha = n;
            const Fichas::Carga c = Fichas::LeerFicha(compartida, n);
            if (c.estado == Fichas::Carga::Estado::CarpetaOcupada)
                return kOcupada;
            d.cargada = c.registro;
            d.estampaSalida = QStringLiteral("11:15") + dia;
            d.porteria = QStringLiteral("02");
            d.valor = 180000000;
            d.puntosGanados = 12;
            return codigoDe(Movimientos::RegistrarSalida(compartida, d).estado);
        }
        return 2;
    }();
    if (p.isSet(avisos))
        for (const QString& carpeta : Cerrojo::TomarAvisos())
            std::printf("aviso %s\n", carpeta.toUtf8().constData());
    if (p.isSet(quedarse)) {
        std::printf("fin %d\n", r);
        std::fflush(stdout);
        while (std::getchar() != EOF) {
        }
    }
    return r;
}
