// Every call of a gate's operation answered with a fault, one run each.
// Four real operations of the crash tests' gate program (an exit with
// points, an entry of a new member with a multi-use code, an exit with an
// issued code, an invoice on Recursos) are traced once with strace on the
// thread that makes them, which lists every call they make to read or
// write a file (pread64, read, the stat calls, openat, pwrite64, write,
// fdatasync, ftruncate, the link, rename and unlink calls). Then each of
// those calls (under the sanitizers every third) answers, in a run of its
// own, EIO once; EIO from then on, to the end of the operation; ENOSPC
// once; and each sync or cut of a journal EIO there and again at the next
// write (the emptying fails, then writing the journal whole again fails
// too).
//
// After each run: another gate's lock, the gate's own next lock, another
// gate's lock again, and the operator's retry when the gate said the
// operation was not registered. What the gate told must agree with the
// files: done, all of it there; not registered, none of it (unless the
// gate named the file that keeps the folder refused: then none of it once
// its next lock has put it back, and meanwhile no other gate may get the
// lock and write past it); nothing of it taken for another gate's claim
// (no "Carpeta Sin Bloqueo" notice, no sign in the lock file); and the
// retry records the visit or the invoice once: the files end byte for
// byte as one untroubled run of the operation leaves them (an entry done
// without a part whose file it could not read: as the gate said it left
// them).
//
// QUIVERAL_BARRIDO=OPERATION[/FAULT] runs one operation (salida-puntos,
// entrada-socio, salida-codigo, factura), of one kind of fault (eio,
// eio-siempre, enospc, doble): ctest runs them side by side.
#include "almacen.h"
#include "cerrojo.h"
#include "diario.h"
#include "formatos_impresion.h"
#include "guion.h"
#include "puertacaida.h"
#include "registrofacturas.h"
#include "registros.h"
#include "sanitizador.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <csignal>
#include <map>

using namespace PuertaCaida;

namespace {

// The operations: the gate program's arguments after the folder, and
// whether the folder is a program folder (the invoice writes its Recursos).
struct Operacion {
    const char* nombre;
    int ficha; // the token of a movement
    QStringList argumentos;
    bool factura = false;
};
const Operacion kOperaciones[] = {
    {"salida-puntos", 42, {"--ficha", "42"}},
    {"entrada-socio", 7, {"--ficha", "7", "--clave", "NUEVO7", "--codigo", "C7CODE"}},
    {"salida-codigo", 5, {"--ficha", "5"}},
    {"factura", 0, {}, true},
};
QString verbo(const Operacion& o)
{
    return o.factura ? QStringLiteral("factura") : QString::fromLatin1(o.nombre).section(u'-', 0, 0);
}

enum class Falla { Eio, EioSiempre, Enospc, Doble };
const char* const kFallas[] = {"eio", "eio-siempre", "enospc", "doble"};

// The calls that read or write files, as strace names them on this machine.
const QList<QByteArray> kLlamadas{"pread64",  "read",     "statx",     "fstat",  "newfstatat", "openat",
                                  "pwrite64", "write",    "fdatasync", "fsync",  "ftruncate",  "linkat",
                                  "rename",   "renameat", "renameat2", "unlink", "unlinkat"};

// One call of the operation: its name, which of its kind it is since the
// tracer came (strace's `when=` counts so), and the file it acts on.
struct Llamada {
    QByteArray nombre;
    int vez = 0;
    QString archivo;
    // A fault from this call on lasts up to this one of its kind (0: to the
    // end): the next of its kind on something that is no file (the
    // sanitizer's own pipe) is no call of the operation.
    int hasta = 0;
};

// A pipe, a socket or an event counter: no file.
bool esArchivo(const QString& archivo)
{
    return !archivo.startsWith(u"pipe:") && !archivo.startsWith(u"socket:") &&
           !archivo.startsWith(u"anon_inode:");
}

// The file a call of strace's log (`-y`: each descriptor's path) acts on,
// by its name: a journal as "Quiveral.<journal>.JRN", one made without a
// name as "<journal without a name>".
QString archivoDe(const QString& argumentos)
{
    static const QRegularExpression ruta(QStringLiteral(R"re(^(?:\d+<([^>]*)>|[^,]*,\s*"([^"]*)"))re"));
    static const QRegularExpression otro(QStringLiteral(R"re("([^"]+)")re"));
    const auto m = ruta.match(argumentos);
    QString r = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
    if (r.isEmpty())
        r = otro.match(argumentos).captured(1);
    static const QRegularExpression diario(QStringLiteral(R"(Quiveral\.[0-9A-Fa-f]{16}\.(JRN|JNT))"));
    static const QRegularExpression anonimo(QStringLiteral(R"(/#\d+$)"));
    if (anonimo.match(r).hasMatch())
        return QStringLiteral("<journal without a name>");
    r = r.section(u'/', -1);
    r.replace(diario, QStringLiteral("Quiveral.<journal>.\\1"));
    return r;
}

// The operation's calls in strace's log of the gate: those after the
// signal that starts it (the wait's poll returns SIGUSR1) and before its
// first line on standard output (the gate writes its lines with writev),
// on files: what it says on standard error, or a sanitizer's own pipe, is
// no call of the operation.
QList<Llamada> llamadasDe(const QByteArray& log)
{
    static const QRegularExpression linea(QStringLiteral(R"(^(\w+)\((.*)$)"));
    QHash<QByteArray, int> cuentas;
    QList<Llamada> r;
    bool dentro = false;
    for (const QByteArray& l : log.split('\n')) {
        const auto m = linea.match(QString::fromUtf8(l));
        if (!m.hasMatch())
            continue;
        const QByteArray nombre = m.captured(1).toLatin1();
        const int vez = ++cuentas[nombre];
        if (nombre == "rt_sigtimedwait" && l.contains("= 10 (SIGUSR1)")) {
            dentro = true;
            continue;
        }
        if (!dentro)
            continue;
        if (l.startsWith("writev(1<"))
            break;
        if (kLlamadas.contains(nombre))
            r.append({nombre, vez, archivoDe(m.captured(2)), 0});
    }
    for (qsizetype i = 0; i < r.size(); ++i)
        for (qsizetype j = i + 1; j < r.size() && r[i].hasta == 0; ++j)
            if (r[j].nombre == r[i].nombre && !esArchivo(r[j].archivo))
                r[i].hasta = r[j].vez - 1;
    r.removeIf([](const Llamada& l) { return !esArchivo(l.archivo); });
    return r;
}

// The calls named `nombre` that strace answered with a fault in its log
// of a run, in their order.
QList<Llamada> inyectadas(const QByteArray& log, const QByteArray& nombre)
{
    QList<Llamada> r;
    int vez = 0;
    for (const QByteArray& l : log.split('\n')) {
        if (!l.startsWith(nombre + '('))
            continue;
        ++vez;
        if (l.contains("(INJECTED)"))
            r.append({nombre, vez, archivoDe(QString::fromUtf8(l.mid(nombre.size() + 1)))});
    }
    return r;
}

bool esDiario(const QString& archivo)
{
    return archivo.startsWith(u"Quiveral.<journal>") || archivo.startsWith(u"<journal");
}

// The files of a folder as a gate's records hold them: every file but the
// lock file and the journals.
QMap<QString, QByteArray> Datos(const QString& carpeta)
{
    QMap<QString, QByteArray> m = Fotografia(carpeta);
    for (auto it = m.begin(); it != m.end();) {
        const QString n = it.key().section(u'/', -1);
        if (Diario::EsNombreDeDiario(n) || n.endsWith(u".JNT") || n == u"Quiveral.JRN")
            it = m.erase(it);
        else
            ++it;
    }
    return m;
}

// The files whose bytes differ from what they should hold, each with its
// length and what it should be.
QStringList Distintos(const QMap<QString, QByteArray>& hallados, const QMap<QString, QByteArray>& debidos)
{
    QStringList d;
    const auto largo = [](const QMap<QString, QByteArray>& m, const QString& n) {
        return m.contains(n) ? QString::number(m.value(n).size()) : QStringLiteral("none");
    };
    QStringList nombres = hallados.keys() + debidos.keys();
    nombres.removeDuplicates();
    for (const QString& n : nombres)
        if (hallados.contains(n) != debidos.contains(n) || hallados.value(n) != debidos.value(n))
            d << QStringLiteral("%1: %2 bytes, not the %3 it should")
                     .arg(n, largo(hallados, n), largo(debidos, n));
    return d;
}

// A copy of a folder's files (journals and the lock file left out).
bool Copiar(const QString& de, const QString& a)
{
    bool ok = QDir().mkpath(a);
    QDirIterator it(de, QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString r = it.next();
        const QString destino = a + u'/' + QDir(de).relativeFilePath(r);
        const QString n = it.fileName();
        if (it.fileInfo().isDir())
            ok = ok && QDir().mkpath(destino);
        else if (n != Cerrojo::kArchivo && !Diario::EsNombreDeDiario(n) && !n.endsWith(u".JNT"))
            ok = ok && QFile::copy(r, destino);
    }
    return ok;
}

// Whether the lock file of a folder carries a sign that its lock does not
// exclude (bytes 64 to 127).
bool Firmada(const QString& carpeta)
{
    const QByteArray b = LeerArchivo(carpeta + u'/' + Cerrojo::kArchivo);
    return b.size() > 64 && b.mid(64, 64) != QByteArray(b.mid(64, 64).size(), '\0');
}

// A gate's answer to one step: its exit code for an operation ("fin N"),
// or whether it had the lock; the file it named as keeping the folder
// refused; its notices.
struct Dicho {
    int codigo = -1; // a lock: 0 had, kOcupada busy
    QString pendiente;
    QByteArrayList avisos;
    QByteArrayList sin; // an entry done without these parts ("socio", "CDB", "CFR")
    bool dada = false;
};

Dicho Leer(PuertaViva& g)
{
    Dicho r;
    for (auto l = g.linea(Plazo::Ms()); l; l = g.linea(Plazo::Ms())) {
        if (l->startsWith("pendiente "))
            r.pendiente = QString::fromUtf8(l->mid(10));
        else if (l->startsWith("aviso "))
            r.avisos << *l;
        else if (l->startsWith("sin "))
            r.sin << l->mid(4);
        else if (l->startsWith("fin ")) {
            r.codigo = l->mid(4).toInt();
            r.dada = true;
            return r;
        } else if (*l == "tomado" || *l == "ocupado") {
            r.codigo = *l == "tomado" ? kHecha : kOcupada;
            r.dada = true;
            return r;
        }
    }
    return r;
}

// The gate program started for an operation on `carpeta`, waiting for the
// signal to begin it; its process and the program's own id.
struct Puerta {
    Puerta(const Operacion& o, const QString& carpeta)
        : g(QStringLiteral(QUIVERAL_PUERTA_CAIDA),
            QStringList{verbo(o), carpeta} + o.argumentos +
                QStringList{"--senal", "--informe", "--avisos", "--quedarse"})
    {
        lista = g.linea(Plazo::Ms()) == QByteArray("espera");
    }
    PuertaViva g;
    bool lista = false;
};

// strace attached to the gate's operating thread (its first), logging to
// `log` every call with its file, with `inyectar` (strace's -e inject=
// expressions). True once it traces the gate: its log shows the gate's
// wait at work.
struct Rastro {
    Rastro(qint64 pid, const QString& log, const QStringList& inyectar)
    {
        QStringList a{"-qq", "-y", "-o", log, "-p", QString::number(pid)};
        // A run with faults logs only the wait and the calls it answers
        // (strace answers only calls it traces).
        QStringList rastreadas{QStringLiteral("rt_sigtimedwait")};
        for (const QString& i : inyectar) {
            a << "-e" << i;
            rastreadas << i.section(u'=', 1).section(u':', 0, 0);
        }
        if (!inyectar.isEmpty())
            a << "-e"
              << "trace=" + rastreadas.join(u',');
        p.start(QStringLiteral("strace"), a);
        if (!p.waitForStarted(Plazo::Ms()))
            return;
        while (p.state() == QProcess::Running && !Plazo::Fin().hasExpired()) {
            if (LeerArchivo(log).contains("rt_sigtimedwait(")) {
                listo = true;
                return;
            }
            p.waitForFinished(2);
        }
    }
    ~Rastro() { soltar(); }
    // strace lets go of the gate (as on SIGTERM it does) and ends.
    bool soltar()
    {
        if (p.state() == QProcess::NotRunning)
            return true;
        p.terminate();
        return Plazo::EsperarFin(p);
    }
    QProcess p;
    bool listo = false;
};

// An operation's folder before it (kept, copied for each run), what one
// untroubled run of it leaves in the files, and its calls.
struct Ensayo {
    CarpetaPrueba c;
    QString plantilla; // the folder as each run finds it
    QMap<QString, QByteArray> antes, despues;
    QList<Llamada> llamadas;
    QString error;     // why it could not be made
    QString sinRastro; // why strace cannot trace the gate here
};

// The folder an operation writes within the folder the gate is given.
QString Escrita(const Operacion& o, const QString& carpeta)
{
    return o.factura ? carpeta + QStringLiteral("/Recursos") : carpeta;
}

// The folder each run of the operation starts from: for a movement, the
// shared folder with token 42 inside (key ABC123, a member) and token 5
// inside (key K5, a member, code C5CODE issued for 3 entries); for the
// invoice, a program folder whose format's last number is 0 and its log.
bool Preparar(const Operacion& o, const QString& carpeta)
{
    if (o.factura) {
        RegistroFTA r;
        r.Prefijo = QStringLiteral("FAC") + QChar(27);
        r.Numero = 0;
        return QDir().mkpath(Escrita(o, carpeta)) &&
               FormatosImpresion::GuardarFTA(FormatosImpresion::RutaFTA(carpeta), r) &&
               Factura::CrearHFC(FormatosImpresion::RutaHFC(carpeta));
    }
    return CrearCompartida(carpeta) && Correr({"entrada", carpeta, "--ficha", "42"}) == kHecha &&
           Correr({"entrada", carpeta, "--ficha", "5", "--clave", "K5", "--codigo", "C5CODE"}) == kHecha;
}

// What the files hold once the operation is done (`e.despues`), or done
// without the parts an entry leaves out when their files cannot be read:
// those files as before it, and the token naming no member when the member
// was left out.
QMap<QString, QByteArray> Hecha(const Operacion& o, const Ensayo& e, const QByteArrayList& sin)
{
    QMap<QString, QByteArray> m = e.despues;
    const auto comoAntes = [&](const QString& n) {
        if (e.antes.contains(n))
            m[n] = e.antes.value(n);
        else
            m.remove(n);
    };
    for (const QByteArray& parte : sin) {
        if (parte != "socio") {
            comoAntes(parte == "CDB" ? Almacen::CDB : Almacen::CFR);
            continue;
        }
        comoAntes(Almacen::USR);
        comoAntes(Almacen::NSR);
        const qint64 largo = Diario::Longitud(Almacen::ACT), desde = (o.ficha - 1) * largo;
        QByteArray& act = m[Almacen::ACT];
        if (act.size() < desde + largo)
            continue;
        RegistroACT ficha = RegistroACT::decodificar(QByteArrayView(act).sliced(desde, largo));
        ficha.Usuario = 0;
        act.replace(desde, largo, ficha.codificar());
    }
    return m;
}

} // namespace

class TstBarrido : public QObject {
    Q_OBJECT

    std::map<QString, std::unique_ptr<Ensayo>> ensayos;

    // The operation run once, untroubled, traced: its calls and what it
    // leaves in the files.
    Ensayo& ensayo(const Operacion& o)
    {
        auto& e = ensayos[QString::fromLatin1(o.nombre)];
        if (e)
            return *e;
        e = std::make_unique<Ensayo>();
        e->plantilla = e->c.en(QStringLiteral("plantilla"));
        // Named as each run's folder, which the calls' files show.
        const QString carpeta = e->c.en(QStringLiteral("medida/carpeta"));
        if (!Preparar(o, e->plantilla) || !Copiar(e->plantilla, carpeta)) {
            e->error = QStringLiteral("the folder could not be prepared");
            return *e;
        }
        e->antes = Datos(Escrita(o, carpeta));
        Puerta p(o, carpeta);
        const QString log = e->c.en(QStringLiteral("medida.log"));
        Rastro r(p.g.pid(), log, {});
        if (!p.lista) {
            e->error = QStringLiteral("the gate did not start: ") + QString::fromUtf8(p.g.error());
            return *e;
        }
        if (!r.listo) {
            e->sinRastro = QStringLiteral("strace cannot attach to the gate here: ") +
                           QString::fromUtf8(r.p.readAllStandardError());
            return *e;
        }
        p.g.senal(SIGUSR1);
        const Dicho hecha = Leer(p.g);
        r.soltar();
        p.g.cerrarEntrada();
        p.g.senal(SIGUSR1);
        if (hecha.codigo != kHecha || p.g.esperarFin(Plazo::Ms()) != Codigo(kHecha)) {
            e->error =
                QStringLiteral("the untroubled operation was not done: ") + QString::fromUtf8(p.g.error());
            return *e;
        }
        e->despues = Datos(Escrita(o, carpeta));
        e->llamadas = llamadasDe(LeerArchivo(log));
        if (e->llamadas.isEmpty() || e->despues == e->antes)
            e->error = QStringLiteral("no call of the operation in strace's log");
        return *e;
    }

private slots:
    void initTestCase()
    {
        if (const QString por = SinStrace(); !por.isEmpty())
            QSKIP(qPrintable(por));
    }

    void barrido_data()
    {
        QTest::addColumn<int>("operacion");
        QTest::addColumn<int>("falla");
        QTest::addColumn<QByteArray>("llamada");
        QTest::addColumn<int>("vez");
        QTest::addColumn<int>("escritura");   // Doble: which pwrite64 fails next (its `when=`)
        QTest::addColumn<QString>("archivo"); // the file the call acts on
        QTest::addColumn<int>("hasta");       // EioSiempre: the last of its kind answered (0: all)
        const QString eleccion = qEnvironmentVariable("QUIVERAL_BARRIDO");
        const QString soloOperacion = eleccion.section(u'/', 0, 0), soloFalla = eleccion.section(u'/', 1, 1);
        for (int i = 0; i < int(std::size(kOperaciones)); ++i) {
            const Operacion& o = kOperaciones[i];
            if (!soloOperacion.isEmpty() && soloOperacion != QLatin1String(o.nombre))
                continue;
            Ensayo& e = ensayo(o);
            if (!e.sinRastro.isEmpty())
                QSKIP(qPrintable(e.sinRastro));
            if (!e.error.isEmpty())
                QFAIL(qPrintable(QStringLiteral("%1: %2").arg(o.nombre, e.error)));
            int escrituras = 0; // pwrite64 calls before the one at hand
            for (qsizetype j = 0; j < e.llamadas.size(); ++j) {
                const Llamada& l = e.llamadas[j];
                // Under the sanitizers every third call (each run costs several
                // times more there), and every sync or cut of a journal.
                const bool deDiario =
                    (l.nombre == "fdatasync" || l.nombre == "ftruncate" || l.nombre == "fsync") &&
                    esDiario(l.archivo);
                for (int f = 0; f < int(std::size(kFallas)); ++f) {
                    if (!soloFalla.isEmpty() && soloFalla != QLatin1String(kFallas[f]))
                        continue;
                    const bool doble = Falla(f) == Falla::Doble;
                    if (doble ? !deDiario : kSanitizado && j % 3 != 0)
                        continue;
                    QTest::addRow("%s, %s #%d (%s), %s", o.nombre, l.nombre.constData(), l.vez,
                                  qPrintable(l.archivo), kFallas[f])
                        << i << f << l.nombre << l.vez << (doble ? escrituras + 1 : 0) << l.archivo
                        << l.hasta;
                }
                if (l.nombre == "pwrite64")
                    ++escrituras;
            }
        }
    }

    void barrido()
    {
        if (!QTest::currentDataTag())
            QSKIP("no call of the operation to answer with that fault");
        QFETCH(int, operacion);
        QFETCH(int, falla);
        QFETCH(QByteArray, llamada);
        QFETCH(int, vez);
        QFETCH(int, escritura);
        QFETCH(QString, archivo);
        QFETCH(int, hasta);
        const Operacion& o = kOperaciones[operacion];
        const Ensayo& e = ensayo(o);
        CarpetaPrueba c;
        const QString carpeta = c.en(QStringLiteral("carpeta")), escrita = Escrita(o, carpeta);
        QVERIFY(Copiar(e.plantilla, carpeta));

        QStringList inyectar;
        const QString n = QString::fromLatin1(llamada);
        switch (Falla(falla)) {
        case Falla::Eio:
            inyectar << QStringLiteral("inject=%1:error=EIO:when=%2").arg(n).arg(vez);
            break;
        case Falla::EioSiempre:
            inyectar << (hasta > 0
                             ? QStringLiteral("inject=%1:error=EIO:when=%2..%3").arg(n).arg(vez).arg(hasta)
                             : QStringLiteral("inject=%1:error=EIO:when=%2+").arg(n).arg(vez));
            break;
        case Falla::Enospc:
            inyectar << QStringLiteral("inject=%1:error=ENOSPC:when=%2").arg(n).arg(vez);
            break;
        case Falla::Doble:
            inyectar << QStringLiteral("inject=%1:error=EIO:when=%2").arg(n).arg(vez)
                     << QStringLiteral("inject=pwrite64:error=EIO:when=%1").arg(escritura);
            break;
        }

        // What went wrong, each step's account, gathered so that a run
        // says all of it at once.
        QStringList faltas, relato;
        const auto cuenta = [&](const char* paso, const Dicho& r) {
            relato << QStringLiteral("%1: %2%3%4")
                          .arg(QLatin1String(paso))
                          .arg(r.dada ? QString::number(r.codigo) : QStringLiteral("no answer"))
                          .arg(r.pendiente.isEmpty() ? QString()
                                                     : QStringLiteral(", refused: ") + r.pendiente)
                          .arg(r.avisos.isEmpty()
                                   ? QString()
                                   : QStringLiteral(", ") + QString::fromUtf8(r.avisos.join(" | ")));
            if (!r.avisos.isEmpty())
                faltas << QStringLiteral("%1: the gate was told that the lock does not exclude").arg(paso);
            if (Firmada(escrita))
                faltas << QStringLiteral("%1: the lock file carries a sign").arg(paso);
        };
        const auto comoAntes = [&](const char* cuando) {
            if (const QStringList d = Distintos(Datos(escrita), e.antes); !d.isEmpty())
                faltas << QStringLiteral("%1: the files hold some of it (%2)")
                              .arg(cuando, d.join(QStringLiteral(", ")));
        };
        // Done: as one untroubled run leaves the files, or as the gate said
        // it left them (an entry without a part it could not read).
        QMap<QString, QByteArray> hechos = e.despues;
        const auto comoDespues = [&](const char* cuando) {
            if (const QStringList d = Distintos(Datos(escrita), hechos); !d.isEmpty())
                faltas << QStringLiteral("%1: the files do not hold it once (%2)")
                              .arg(cuando, d.join(QStringLiteral(", ")));
        };
        // Another gate (this process) takes the lock: should it have it, the
        // files must be as the gate told. Busy, or refused with the file
        // named, it writes nothing. Once the gate's own lock has put the
        // folder right it must have it, with the lock's usual wait (the gate
        // is idle then, holding nothing).
        const auto otraPuerta = [&](const char* cuando, bool hecha, bool debeTener) {
            bool tenida = false;
            QString refusada;
            {
                const Cerrojo ajeno(escrita, debeTener ? Cerrojo::kEspera : std::chrono::milliseconds(100));
                tenida = ajeno.seguir();
                refusada = Diario::Pendiente(escrita);
            }
            Cerrojo::Cerrar(escrita);
            relato << QStringLiteral("%1: another gate %2%3")
                          .arg(QLatin1String(cuando),
                               tenida ? QStringLiteral("had the lock")
                                      : QStringLiteral("found the folder busy"),
                               refusada.isEmpty() ? QString() : QStringLiteral(", refused: ") + refusada);
            if (!Cerrojo::TomarAvisos().isEmpty())
                faltas
                    << QStringLiteral("%1: another gate was told that the lock does not exclude").arg(cuando);
            if (Firmada(escrita))
                faltas << QStringLiteral("%1: the lock file carries a sign").arg(cuando);
            if (debeTener && (!tenida || !refusada.isEmpty()))
                faltas << QStringLiteral("%1: another gate could not write the folder").arg(cuando);
            if (tenida && refusada.isEmpty())
                hecha ? comoDespues(cuando) : comoAntes(cuando);
        };

        Puerta p(o, carpeta);
        QVERIFY2(p.lista, p.g.error().constData());
        const QString log = c.en(QStringLiteral("rastro.log"));
        Rastro r(p.g.pid(), log, inyectar);
        QVERIFY2(r.listo, r.p.readAllStandardError().constData());
        QVERIFY(p.g.senal(SIGUSR1));
        const Dicho dicha = Leer(p.g);
        QVERIFY2(r.soltar(), "strace did not let go of the gate");
        // The call answered is the one the untroubled run made there.
        const QList<Llamada> respondidas = inyectadas(LeerArchivo(log), llamada);
        QVERIFY2(!respondidas.isEmpty() && respondidas.first().vez == vez &&
                     respondidas.first().archivo == archivo,
                 qPrintable(QStringLiteral("strace answered %1 #%2 (%3)")
                                .arg(QString::fromLatin1(llamada))
                                .arg(respondidas.isEmpty() ? 0 : respondidas.first().vez)
                                .arg(respondidas.isEmpty() ? QString() : respondidas.first().archivo)));
        QVERIFY2(dicha.dada, p.g.error().constData());
        QVERIFY2(dicha.codigo == kHecha || dicha.codigo == kNoHecha || dicha.codigo == kOcupada,
                 qPrintable(QStringLiteral("exit code %1").arg(dicha.codigo)));
        const bool hecha = dicha.codigo == kHecha;
        if (hecha)
            hechos = Hecha(o, e, dicha.sin);
        cuenta("the operation", dicha);
        if (hecha)
            comoDespues("told done");
        else if (dicha.pendiente.isEmpty())
            comoAntes("told not registered");
        // The gate waits for the next signal; another gate comes meanwhile.
        otraPuerta("before the gate's next lock", hecha, false);

        QVERIFY(p.g.senal(SIGUSR1));
        p.g.escribir(escrita.toUtf8() + '\n');
        const Dicho propia = Leer(p.g);
        cuenta("the gate's next lock", propia);
        if (propia.codigo != kHecha || !propia.pendiente.isEmpty())
            faltas << QStringLiteral("the gate's next lock did not put the folder right");
        hecha ? comoDespues("after its next lock") : comoAntes("after its next lock");
        otraPuerta("after the gate's next lock", hecha, true);

        if (!hecha) {
            p.g.escribir("repetir\n");
            const Dicho otra = Leer(p.g);
            cuenta("the retry", otra);
            if (otra.codigo != kHecha)
                faltas << QStringLiteral("the retry was not done");
        }
        comoDespues("at the end");
        p.g.cerrarEntrada();
        const Final fin = p.g.esperarFin(Plazo::Ms());
        if (fin.codigo < 0)
            faltas << QStringLiteral("the gate did not end well (signal %1)").arg(fin.senal);
        if (!Diario::Vacio(escrita))
            faltas << QStringLiteral("a journal left whole: ") + Diarios(escrita).join(u' ');
        QVERIFY2(faltas.isEmpty(),
                 qPrintable(faltas.join(QStringLiteral("; ")) + QStringLiteral("\n   ") +
                            relato.join(QStringLiteral("\n   ")) + QStringLiteral("\n   gate: ") +
                            QString::fromUtf8(p.g.error())));
    }
};

QTEST_GUILESS_MAIN(TstBarrido)
#include "tst_barrido.moc"
