// One gate making one entry or exit on a shared folder, or a run of visits,
// for the tests of a crash between two writes and of gates killed at any
// time: with a step named, the process ends at that step (exit code
// Caida::kCodigo), as a kill would, or stops there (SIGSTOP) until the test
// lets it go on; without one, it is a gate (or the gate started again)
// doing the operation. With `factura` the gate issues the next invoice of a
// program folder (Factura::Emitir on its Recursos: its number in
// Quiveral.FTA, its entry in Quiveral.HFC), as an exit that prints one does.
//
//   puerta_caida entrada|salida|visitas SHARED_FOLDER [options]
//   puerta_caida factura PROGRAM_FOLDER [options]
//     --ficha N         the token (42); of visits, the first one
//     --clave K         the key of the entry (ABC123); of visits, the keys' start
//                       (K followed by the token number)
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
//                       output and runs on until standard input ends; each
//                       line there names a folder whose lock it then takes and
//                       lets go, as an operation would, saying "tomado" (or
//                       "ocupado" when the folder was busy); a line "repetir"
//                       makes the operation again, as the operator's retry,
//                       saying "fin CODE" again
//     --senal           the operation starts at a SIGUSR1, and what follows it
//                       (--quedarse) at the next one; it says "espera" before
//                       each wait, and meanwhile polls every millisecond, so
//                       that a tracer attached to it (strace -p) is seen at
//                       work before the signal is sent
//     --informe         after the operation, and after each lock and retry of
//                       --quedarse, says "pendiente FILE" while every
//                       operation on the folder is refused until a journal is
//                       put back (FILE: what stops it, as the operator's box
//                       names it); of an entry done without a part the Part
//                       leaves out when its file cannot be read, "sin socio"
//                       (the member), "sin CDB", "sin CFR" (the issued code)
//     --vigencia MS     how long its sign that the lock does not exclude holds
//     --antes MS        the folder locked once first, as a gate's start reads
//                       it, then MS of waiting before the operation
//     --sin-anonimo     journals made under a temporary name (as on a share)
//     --recursos DIR    the entry or exit made holding the lock of DIR too,
//                       taken first (as a shift's start holds Recursos and
//                       goes for the shared folder); says "recursos" once it
//                       has it, then reaches the step "recursos: Quiveral.LCK"
//     --una-copia DIR   the program's single-copy lock in DIR taken first;
//                       when another copy holds it, says "otra copia" and
//                       ends with exit code 4
//   Visits only:
//     --veces N         the tokens, from --ficha on (1)
//     --operaciones N   at most N operations done, then the end (all)
//     --quieta          at the end the gate stays, idle, until its standard
//                       input ends; a line "sigue" there makes it go on, and
//                       "sigue MS" after MS more of idling
//
// Exit code 0 when the operation was registered, 3 when the folder was
// busy (nothing written: the operator's "Carpeta Ocupada" box), 1 when it
// was not registered otherwise.
//
// Visits: each token's entry and then its exit, of what the token record
// says is not done yet (so a gate started again goes on where a killed one
// stopped); an operation refused (busy, or not registered) is tried again,
// as an operator would. Lines on standard output, each flushed:
//   "listo JOURNAL"    at the start, with this gate's journal file name
//   "va entrada|salida TOKEN"    before each operation
//   "entrada TOKEN MEMBER", "salida TOKEN HISTORY_RECORD"    once it is done
//   "fin"              at the end
// A gate ended by SIGTERM or SIGHUP finishes its operation, removes its
// journal and ends by the signal, as the program does.
#include "../printing/facturaprueba.h"
#include "cerrojo.h"
#include "diario.h"
#include "factura.h"
#include "fichas.h"
#include "instancia.h"
#include "movimientos.h"
#include "terminacion.h"
#include "usuarios.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <limits>
#include <optional>
#include <sys/prctl.h>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kOcupada = 3;

int codigoDe(Movimientos::Estado e)
{
    return e == Movimientos::Estado::Hecho ? 0 : e == Movimientos::Estado::CarpetaOcupada ? kOcupada : 1;
}

// One line on standard output, at once. Written with writev, which no
// operation uses for its files: a test that answers every `write` of an
// operation with a fault from some point on still reads the gate's lines.
void decir(const QByteArray& linea)
{
    const QByteArray b = linea + '\n';
    for (qsizetype hecho = 0; hecho < b.size();) {
        iovec v{const_cast<char*>(b.constData() + hecho), size_t(b.size() - hecho)};
        const ssize_t n = ::writev(STDOUT_FILENO, &v, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        hecho += n;
    }
}

struct Hecho {
    int codigo = 1;
    qint64 detalle = 0; // the member of an entry, the history record of an exit
    QString pendiente;  // not registered: the file that keeps the folder refused
    QByteArrayList sin; // an entry done: the parts left out ("socio", "CDB", "CFR")
};
Hecho soloCodigo(int codigo)
{
    return {codigo, 0, {}, {}};
}

// As the operator does it: the key looked up, then the entry saved.
Hecho entrar(const QString& compartida, int n, const QString& k, const QString& dia, const QString& codigo)
{
    Movimientos::DatosEntrada d;
    d.ficha = n;
    d.campos[0] = k;
    d.campos[1] = QStringLiteral("PEÑA");
    d.categoria = QStringLiteral("AUTOMOVIL");
    d.porteria = QStringLiteral("01");
    const Usuarios::Busqueda b = Usuarios::BuscarUsuarioUSR(compartida, k, 1000);
    if (b.resultado == Usuarios::Busqueda::Resultado::Ocupada)
        return soloCodigo(kOcupada);
    d.usuario = b.usuario;
    Movimientos::CodigosEntrada c;
    if (!codigo.isEmpty()) {
        c.codigo = codigo;
        c.guardarCFR = true;
        c.cuenta = 3;
    }
    const auto r = Movimientos::RegistrarEntrada(compartida, d, QStringLiteral("08:15") + dia,
                                                 codigo.isEmpty() ? nullptr : &c);
    Hecho h{codigoDe(r.estado), r.usuario, r.pendiente ? r.archivo : QString(), {}};
    if (r.estado == Movimientos::Estado::Hecho) {
        if (r.sinUsuario)
            h.sin << "socio";
        if (!codigo.isEmpty() && !r.codigoCDB)
            h.sin << "CDB";
        if (!codigo.isEmpty() && !r.codigoCFR)
            h.sin << "CFR";
    }
    return h;
}

// The token loaded, then its exit after three hours: 12 points.
Hecho salir(const QString& compartida, int n, const QString& dia)
{
    Movimientos::DatosSalida d;
    d.ficha = n;
    const Fichas::Carga c = Fichas::LeerFicha(compartida, n);
    if (c.estado == Fichas::Carga::Estado::CarpetaOcupada)
        return soloCodigo(kOcupada);
    d.cargada = c.registro;
    d.estampaSalida = QStringLiteral("11:15") + dia;
    d.porteria = QStringLiteral("02");
    d.valor = 180000000;
    d.puntosGanados = 12;
    const auto r = Movimientos::RegistrarSalida(compartida, d);
    return {codigoDe(r.estado), r.numeroHST, r.pendiente ? r.archivo : QString(), {}};
}

// An invoice issued (see EmitirFacturaDePrueba).
int facturar(const QString& programa)
{
    const auto r = EmitirFacturaDePrueba(programa);
    return r ? 0 : r.estado == FormatosImpresion::ResultadoFTA::Estado::Ocupado ? kOcupada : 1;
}

// Waits for SIGUSR1 (blocked in every thread since the start), polling
// every millisecond: a tracer attached meanwhile sees the wait's calls.
void esperarSenal()
{
    // Where only a process's ancestors may trace it (Yama), the test's tracer may too.
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    decir("espera");
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    const timespec ms{0, 1000000};
    while (::sigtimedwait(&usr1, nullptr, &ms) != SIGUSR1) {
    }
}

// The visits of tokens [primera, primera + veces): at most `operaciones`
// operations done. False when the tokens cannot be read, or a token holds
// another key's visit.
bool visitar(const QString& compartida, int primera, int veces, const QString& clave, const QString& dia,
             int operaciones)
{
    for (int n = primera; n < primera + veces && operaciones > 0;) {
        const QString k = clave + QString::number(n);
        const Fichas::Carga c = Fichas::LeerFicha(compartida, n);
        if (c.estado == Fichas::Carga::Estado::SinArchivo)
            return false;
        if (c.estado == Fichas::Carga::Estado::CarpetaOcupada) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        const QString suya = SinBlancos(c.registro.Campo1);
        if (!suya.isEmpty() && suya != k)
            return false;
        const bool dentro = c.estado == Fichas::Carga::Estado::Ocupada;
        if (!dentro && !suya.isEmpty()) {
            ++n; // its visit is over
            continue;
        }
        const QByteArray que = dentro ? "salida " : "entrada ";
        decir("va " + que + QByteArray::number(n));
        const Hecho h = dentro ? salir(compartida, n, dia) : entrar(compartida, n, k, dia, {});
        if (h.codigo == 0) {
            decir(que + QByteArray::number(n) + ' ' + QByteArray::number(h.detalle));
            --operaciones;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Before any thread starts, so that none takes it: --senal waits for it.
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &usr1, nullptr);
    QCoreApplication app(argc, argv);
    Terminacion::Instalar();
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
    const QCommandLineOption vigencia(QStringLiteral("vigencia"), {}, QStringLiteral("MS"));
    const QCommandLineOption antes(QStringLiteral("antes"), {}, QStringLiteral("MS"));
    const QCommandLineOption sinAnonimo(QStringLiteral("sin-anonimo"));
    const QCommandLineOption veces(QStringLiteral("veces"), {}, QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption operaciones(QStringLiteral("operaciones"), {}, QStringLiteral("N"));
    const QCommandLineOption quieta(QStringLiteral("quieta"));
    const QCommandLineOption recursos(QStringLiteral("recursos"), {}, QStringLiteral("DIR"));
    const QCommandLineOption unaCopia(QStringLiteral("una-copia"), {}, QStringLiteral("DIR"));
    const QCommandLineOption senal(QStringLiteral("senal"));
    const QCommandLineOption informe(QStringLiteral("informe"));
    p.addOptions({ficha,       clave,        fecha,    codigo,   paso,     detener, otraMaquina, abandono,
                  espera,      sinExclusion, avisos,   quedarse, vigencia, antes,   sinAnonimo,  veces,
                  operaciones, quieta,       recursos, unaCopia, senal,    informe});
    p.addPositionalArgument(QStringLiteral("operacion"), {});
    p.addPositionalArgument(QStringLiteral("compartida"), {});
    p.process(app);
    const QStringList a = p.positionalArguments();
    if (a.size() != 2)
        return 2;
    const QString operacion = a[0], compartida = a[1];
    std::optional<BloqueoInstancia> copia;
    if (p.isSet(unaCopia) && !copia.emplace(p.value(unaCopia)).tomar()) {
        decir("otra copia");
        return 4;
    }
    Caida::Fijar(p.value(paso), p.isSet(detener));
    Diario::OtraMaquina(p.isSet(otraMaquina));
    Diario::SinArchivoAnonimo(p.isSet(sinAnonimo));
    if (p.isSet(abandono))
        Diario::FijarAbandono(std::chrono::milliseconds(p.value(abandono).toInt()));
    if (p.isSet(espera))
        Cerrojo::FijarEspera(std::chrono::milliseconds(p.value(espera).toInt()));
    Cerrojo::SinExclusion(p.isSet(sinExclusion));
    if (p.isSet(vigencia))
        Cerrojo::FijarVigenciaSenal(std::chrono::milliseconds(p.value(vigencia).toInt()));
    if (p.isSet(antes)) {
        {
            const Cerrojo c(compartida);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(p.value(antes).toInt()));
    }
    const int n = p.value(ficha).toInt();
    const QString k = p.value(clave);
    const QString dia = QStringLiteral("  (") + p.value(fecha) + u')';
    if (operacion == u"visitas") {
        decir("listo " + Diario::NombrePropio().toUtf8());
        const int cuantas =
            p.isSet(operaciones) ? p.value(operaciones).toInt() : std::numeric_limits<int>::max();
        for (;;) {
            if (!visitar(compartida, n, p.value(veces).toInt(), k, dia, cuantas))
                return 1;
            decir("fin");
            char linea[32];
            if (!p.isSet(quieta) || !std::fgets(linea, sizeof linea, stdin))
                return 0;
            const QList<QByteArray> sigue = QByteArray(linea).trimmed().split(' ');
            if (sigue.value(0) != "sigue" || sigue.size() > 2)
                return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(sigue.value(1).toInt()));
        }
    }
    const bool esFactura = operacion == u"factura";
    // The folder the operation writes: the shared one, or Recursos of the program folder.
    const QString escrita = esFactura ? compartida + QStringLiteral("/Recursos") : compartida;
    const auto operar = [&]() -> Hecho {
        std::optional<Cerrojo> enRecursos;
        if (p.isSet(recursos)) {
            if (enRecursos.emplace(p.value(recursos))) {
                decir("recursos");
                Caida::Paso(QStringLiteral("recursos"), Cerrojo::kArchivo);
            }
        }
        return enRecursos && !*enRecursos ? soloCodigo(kOcupada)
               : operacion == u"entrada"  ? entrar(compartida, n, k, dia, p.value(codigo))
               : operacion == u"salida"   ? salir(compartida, n, dia)
               : esFactura                ? soloCodigo(facturar(compartida))
                                          : soloCodigo(2);
    };
    // What the window would tell once a step is over: the folder refused
    // until a journal is put back (named), and its notices.
    const auto contar = [&](const Hecho& h) {
        if (p.isSet(informe)) {
            const QString f = h.pendiente.isEmpty() ? Diario::Pendiente(escrita) : h.pendiente;
            if (!f.isEmpty())
                decir("pendiente " + f.toUtf8());
            for (const QByteArray& parte : h.sin)
                decir("sin " + parte);
        }
        if (p.isSet(avisos))
            for (const QString& carpeta : Cerrojo::TomarAvisos())
                decir("aviso " + carpeta.toUtf8());
    };
    if (p.isSet(senal))
        esperarSenal();
    const Hecho hecho = operar();
    const int r = hecho.codigo;
    contar(hecho);
    if (p.isSet(quedarse)) {
        decir("fin " + QByteArray::number(r));
        if (p.isSet(senal))
            esperarSenal();
        char linea[4096];
        while (std::fgets(linea, sizeof linea, stdin)) {
            const QString carpeta = QString::fromUtf8(linea).trimmed();
            if (carpeta.isEmpty())
                continue;
            if (carpeta == u"repetir") {
                const Hecho otra = operar();
                contar(otra);
                decir("fin " + QByteArray::number(otra.codigo));
                continue;
            }
            const bool tomado = Cerrojo(carpeta).seguir();
            contar(soloCodigo(0));
            decir(tomado ? "tomado" : "ocupado");
        }
    }
    return r;
}
