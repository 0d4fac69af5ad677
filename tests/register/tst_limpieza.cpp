// No journal left behind, and no record half done, however gates end.
//
// Gates (the crash tests' gate program making visits: each token's entry,
// then its exit) are killed with SIGKILL 200 times: idle between two
// operations, stopped at each step of an entry and of an exit, at random
// points of their work, and while putting back a killed gate's journal
// (about to claim it, and just after); on this machine and in pid
// namespaces of their own, which count as other machines; some make their
// journals under a temporary name first, as on a share. Twenty more are
// ended by SIGTERM: idle, at random points, and stopped half way through an
// operation and then let go on. Eight gates work at once, each started
// again on its own tokens after each end. Then, once one gate has worked
// for longer than the abandonment wait, the folder holds no journal (nor a
// journal being made) but the live gates' own and that gate's, emptied (it
// ended just after its operation: its journal stays as that operation's
// trace for the wait), and the records are whole.
#include "almacen.h"
#include "diario.h"
#include "guion.h"
#include "puertacaida.h"
#include "puertaviva.h"
#include "registros.h"
#include "sanitizador.h"

#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <thread>

namespace {

const QString kPrograma = QStringLiteral(QUIVERAL_PUERTA_CAIDA);
// A gate is waited for as long as the test may run (Plazo): only a fault
// reaches that.
constexpr int kRanuras = 8;
constexpr int kFichasPorRanura = 100;
// The gates take another machine's journal that stays unchanged for this
// long (their seam) for an abandoned one; they wait for the lock far longer
// than anything holds it. Every key is "V" and its token.
constexpr int kAbandonoMs = 300;
const QStringList kComunes{"--abandono", QString::number(kAbandonoMs), "--espera", "600000", "--clave", "V"};

// The steps of a visit's two operations: after its journal, after each write.
const QStringList kPasos{
    "entrada: Quiveral.JRN", "entrada: Quiveral.USR", "entrada: Quiveral.NSR",
    "entrada: Quiveral.ACT", "salida: Quiveral.JRN",  "salida: Quiveral.HST",
    "salida: Quiveral.USR",  "salida: Quiveral.CRD",  "salida: Quiveral.ACT",
};

QStringList visitas(const QString& carpeta, int primera, int veces)
{
    return QStringList{
               "visitas", carpeta, "--ficha", QString::number(primera), "--veces", QString::number(veces)} +
           kComunes;
}

// One life of a gate on its slot's tokens, and its end.
enum class Como {
    Azar,   // signalled at a random point: after it began `tras` operations, `demoraUs` later
    Paso,   // signalled once it stopped at `paso` (SIGTERM: then let go on)
    Quieta, // signalled once it did one operation and stays idle
};
struct Vida {
    Como como = Como::Azar;
    int senal = SIGKILL;
    bool otroEspacio = false;
    QString paso;
    bool sinAnonimo = false;
    int tras = 1;
    int demoraUs = 0;

    QString texto() const
    {
        return QStringLiteral("%1 %2%3%4")
            .arg(como == Como::Azar   ? QStringLiteral("at random")
                 : como == Como::Paso ? QStringLiteral("at step \"%1\"").arg(paso)
                                      : QStringLiteral("idle"),
                 senal == SIGKILL ? QStringLiteral("SIGKILL") : QStringLiteral("SIGTERM"),
                 otroEspacio ? QStringLiteral(", in a pid namespace") : QString(),
                 sinAnonimo ? QStringLiteral(", journal made under a temporary name") : QString());
    }
};

// What one slot's gates did.
struct Ranura {
    int primera = 0;
    QList<Vida> vidas;
    QStringList errores;
    QList<QByteArray> informes; // "entrada TOKEN MEMBER", "salida TOKEN HISTORY_RECORD"
    int aMitad = 0;             // signals that came between an operation's start and its report
};

// The 188-byte record `n` (from 1) of a file, as it is now.
RegistroACT FichaEn(const QString& carpeta, int n)
{
    return RegistroACT::decodificar(LeerArchivo(Almacen::En(carpeta, Almacen::ACT)).mid((n - 1) * 188, 188));
}

QStringList Ordenados(QStringList nombres)
{
    nombres.sort();
    return nombres;
}

// Runs one life; what went wrong goes to the slot's faults.
void Vivir(const QString& carpeta, Ranura& r, const Vida& v)
{
    QStringList a = visitas(carpeta, r.primera, kFichasPorRanura);
    if (v.sinAnonimo)
        a << QStringLiteral("--sin-anonimo");
    if (v.como == Como::Paso)
        a << QStringLiteral("--paso") << v.paso << QStringLiteral("--detener");
    // A gate signalled at random does a few operations more at most, then
    // stays idle: on a fast folder the random moment may come after all of
    // them, and the slot's tokens must last for every life of its plan.
    if (v.como == Como::Quieta || v.como == Como::Azar)
        a << QStringLiteral("--operaciones") << QString::number(v.como == Como::Quieta ? 1 : v.tras + 4)
          << QStringLiteral("--quieta");
    PuertaViva g(kPrograma, a, v.otroEspacio ? kOtroEspacio : QStringList{});
    const auto falla = [&](const QString& que) {
        r.errores << que + QStringLiteral(" (") + v.texto() + QStringLiteral("): ") +
                         QString::fromUtf8(g.error());
    };
    const auto listo = g.linea(Plazo::Ms());
    if (!listo || !listo->startsWith("listo "))
        return falla(QStringLiteral("the gate did not start"));
    const QString diario = carpeta + u'/' + QString::fromUtf8(listo->mid(6));
    QList<QByteArray> lineas;
    if (v.como == Como::Paso) {
        if (!g.esperarDetenida(Plazo::Ms(), &lineas))
            return falla(QStringLiteral("the gate did not stop at its step"));
    } else {
        // Until the operation to signal at begins (or the gate has nothing
        // left to do), or until the idle gate's one operation is done.
        for (int va = 0; v.como == Como::Quieta || va < v.tras;) {
            const auto l = g.linea(Plazo::Ms());
            if (!l)
                return falla(QStringLiteral("the gate ended or went silent"));
            lineas << *l;
            va += l->startsWith("va ");
            if (*l == "fin")
                break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(v.demoraUs));
    }
    if (!g.senal(v.senal) || (v.senal == SIGTERM && v.como == Como::Paso && !g.senal(SIGCONT)))
        return falla(QStringLiteral("the gate could not be signalled"));
    // A gate let go on after SIGTERM may begin another operation before it
    // has taken the signal in, and stop at its step again: it is let go on.
    const Final f = g.esperarFin(Plazo::Ms(), v.senal == SIGTERM && v.como == Como::Paso);
    const qsizetype antes = lineas.size();
    lineas << g.resto();
    if (f != Senal(v.senal))
        return falla(QStringLiteral("the gate ended with code %1, signal %2").arg(f.codigo).arg(f.senal));
    // The last operation begun before the signal, and whether its report came.
    QByteArray ultima;
    for (qsizetype i = 0; i < antes; ++i)
        if (lineas[i].startsWith("va "))
            ultima = lineas[i].mid(3);
    bool informada = ultima.isEmpty();
    for (const QByteArray& l : std::as_const(lineas))
        if (l.startsWith("entrada ") || l.startsWith("salida ")) {
            r.informes << l;
            informada = informada || l.startsWith(ultima + ' ');
        }
    r.aMitad += !informada;
    if (v.senal != SIGTERM)
        return;
    // Ended by SIGTERM: the operation running finished, and the gate's
    // journal went with it, or stays emptied as the trace of an operation
    // made less than the wait before.
    if (QFileInfo::exists(diario) && !PuertaCaida::Vaciado(diario))
        falla(QStringLiteral("the gate ended by SIGTERM left its journal whole"));
    if (v.como == Como::Paso) {
        // Its token's visit begun (an exit may have followed the entry: the
        // signal stops the operations that start after it, and one may
        // start before the gate has taken it in), or over.
        const QList<QByteArray> op = ultima.split(' ');
        const int ficha = op.value(1).toInt();
        const RegistroACT t = FichaEn(carpeta, ficha);
        if (SinBlancos(t.Campo1) != QStringLiteral("V%1").arg(ficha) || (op[0] == "salida" && t.Ocupada != 0))
            falla(QStringLiteral("the stopped operation \"%1\" was not finished")
                      .arg(QString::fromUtf8(ultima)));
    }
}

// The lives of all slots: 190 kills (each step twice on this machine and
// twice in a pid namespace, 36 idle, the rest at random points) and 20
// ends by SIGTERM (6 stopped at a step and let go on, 8 idle, 6 at random
// points), shuffled and dealt to the slots. Under the sanitizer, the same
// kinds of lives fewer times: each step once on this machine and once in a
// pid namespace, 63 kills in all and 6 SIGTERMs.
QList<Vida> Plan(QRandomGenerator& azar)
{
    QList<Vida> p;
    for (const QString& paso : kPasos)
        for (int i = 0; i < (kSanitizado ? 2 : 4); ++i)
            p << Vida{Como::Paso, SIGKILL, i % 2 == 1, paso};
    for (int i = 0; i < Repeticiones(36, 3); ++i)
        p << Vida{Como::Quieta, SIGKILL, i % 2 == 1, {}};
    while (p.size() < Repeticiones(190, 3))
        p << Vida{Como::Azar, SIGKILL, p.size() % 3 == 0, {}};
    for (int i = 0; i < Repeticiones(6, 3); ++i)
        p << Vida{Como::Paso, SIGTERM, false, kPasos[azar.bounded(int(kPasos.size()))]};
    for (int i = 0; i < Repeticiones(8, 3); ++i)
        p << Vida{Como::Quieta, SIGTERM, i % 3 == 0, {}};
    for (int i = 0; i < Repeticiones(6, 3); ++i)
        p << Vida{Como::Azar, SIGTERM, i % 3 == 0, {}};
    for (Vida& v : p) {
        v.sinAnonimo = azar.bounded(4) == 0;
        v.tras = 1 + azar.bounded(4);
        v.demoraUs = azar.bounded(3000);
    }
    std::shuffle(p.begin(), p.end(), azar);
    return p;
}

// The journal files of a folder, and the journals being made.
QStringList Diarios(const QString& carpeta)
{
    static const QRegularExpression kNombre(QStringLiteral("^Quiveral\\.([0-9A-F]{16}\\.(JRN|JNT)|JRN)$"));
    return QDir(carpeta).entryList(QDir::Files | QDir::Hidden | QDir::System).filter(kNombre);
}

// What is wrong in the records: each token of `fichas`, with its key "V"
// and its number, must be not begun (blank, no member), inside (its member
// once, with its first visit; no history, no credit) or over (the same,
// with its history record and its points-log record once, and the member
// at 12 points); nothing else may be in them; every operation reported
// done must be there, and none reported twice.
QStringList FaltasEnRegistros(const QString& carpeta, const QList<int>& fichas,
                              const QList<QByteArray>& informes)
{
    QStringList faltas;
    const auto leer = [&](const QString& nombre, int largo) {
        const QByteArray b = LeerArchivo(Almacen::En(carpeta, nombre));
        if (b.size() % largo != 0)
            faltas << nombre + QStringLiteral(" holds a record cut short");
        QList<QByteArray> r;
        for (qsizetype i = 0; i + largo <= b.size(); i += largo)
            r << b.mid(i, largo);
        return r;
    };
    const QList<QByteArray> act = leer(Almacen::ACT, 188), hst = leer(Almacen::HST, 188),
                            nsr = leer(Almacen::NSR, 188), crd = leer(Almacen::CRD, 188),
                            usr = leer(Almacen::USR, 124);
    // Each key's records (numbered from 1) in each file; the blank first
    // record of the history and of the first-visit register left out.
    QHash<QString, QList<int>> socios, historia, creditos;
    for (int i = 0; i < usr.size(); ++i)
        socios[SinBlancos(RegistroUSR::decodificar(usr[i]).Campo1)] << i + 1;
    for (int i = 1; i < hst.size(); ++i)
        historia[SinBlancos(RegistroACT::decodificar(hst[i]).Campo1)] << i + 1;
    for (int i = 0; i < crd.size(); ++i)
        creditos[SinBlancos(RegistroACT::decodificar(crd[i]).Campo1)] << i + 1;
    if (nsr.size() != usr.size() + 1)
        faltas << QStringLiteral("%1 first visits for %2 members").arg(nsr.size() - 1).arg(usr.size());
    QHash<QByteArray, int> veces;
    for (const QByteArray& l : informes)
        ++veces[l.left(l.lastIndexOf(' '))];
    qsizetype visitas = 0, salidas = 0;
    for (const int n : fichas) {
        const QString k = QStringLiteral("V%1").arg(n);
        const QString de = QStringLiteral("token %1: ").arg(n);
        const RegistroACT t = RegistroACT::decodificar(act.value(n - 1));
        const QList<int> m = socios.value(k), h = historia.value(k), c = creditos.value(k);
        const QByteArray e = "entrada " + QByteArray::number(n), s = "salida " + QByteArray::number(n);
        if (veces.value(e) > 1 || veces.value(s) > 1)
            faltas << de + QStringLiteral("an operation reported done twice");
        for (const QByteArray& l : informes)
            if (l.startsWith(e + ' ') && QList<int>{l.mid(e.size() + 1).toInt()} != m)
                faltas << de + QStringLiteral("the reported entry is not there");
            else if (l.startsWith(s + ' ') && QList<int>{l.mid(s.size() + 1).toInt()} != h)
                faltas << de + QStringLiteral("the reported exit is not there");
        if (m.isEmpty()) {
            if (!SinBlancos(t.Campo1).isEmpty() || t.Ocupada != 0 || !h.isEmpty() || !c.isEmpty())
                faltas << de + QStringLiteral("written without its member");
            continue;
        }
        ++visitas;
        const RegistroACT primera = RegistroACT::decodificar(nsr.value(m[0]));
        const bool dentro = t.Ocupada != 0;
        salidas += !dentro;
        if (m.size() != 1 || SinBlancos(t.Campo1) != k || t.Usuario != m[0] ||
            SinBlancos(primera.Campo1) != k || primera.Usuario != m[0])
            faltas << de + QStringLiteral("its member, first visit and token disagree");
        else if (h.size() != (dentro ? 0 : 1) || c.size() != h.size() ||
                 RegistroUSR::decodificar(usr[m[0] - 1]).Puntos != (dentro ? 0 : 12))
            faltas << de + QStringLiteral("its exit is half done, or twice (%1 in the history, %2 credits)")
                               .arg(h.size())
                               .arg(c.size());
    }
    if (usr.size() != visitas || hst.size() != salidas + 1 || crd.size() != salidas)
        faltas << QStringLiteral("records of no token's visit");
    return faltas;
}

} // namespace

class TstLimpieza : public QObject {
    Q_OBJECT

private slots:
    void sinDiariosQueQueden()
    {
        if (const QString por = SinOtroEspacio(); !por.isEmpty())
            QSKIP(qPrintable(por));
        const quint32 semilla = qEnvironmentVariableIsSet("QUIVERAL_SEMILLA")
                                    ? quint32(qEnvironmentVariableIntValue("QUIVERAL_SEMILLA"))
                                    : QRandomGenerator::global()->generate();
        qInfo("seed %u (QUIVERAL_SEMILLA)", semilla);
        QRandomGenerator azar(semilla);
        CarpetaPrueba c;
        const QString carpeta = c.en(QStringLiteral("Multimedia"));
        QVERIFY(QDir().mkpath(carpeta));
        QVERIFY(Almacen::CrearArchivoACT(carpeta) && Almacen::CrearArchivoHST(carpeta) &&
                Almacen::CrearArchivoNSR(carpeta) && Almacen::CrearArchivoCRD(carpeta) &&
                Almacen::CrearArchivoCDB(carpeta));
        QList<int> fichas;
        QList<QByteArray> informes;
        // Reads a gate's reports of what it did.
        const auto informar = [&](const QList<QByteArray>& lineas) {
            for (const QByteArray& l : lineas)
                if (l.startsWith("entrada ") || l.startsWith("salida "))
                    informes << l;
        };

        // Eight slots of gates at once, each on tokens of its own.
        std::array<Ranura, kRanuras> ranuras;
        const QList<Vida> plan = Plan(azar);
        for (qsizetype i = 0; i < plan.size(); ++i)
            ranuras[i % kRanuras].vidas << plan[i];
        {
            std::vector<std::unique_ptr<QThread>> hilos;
            for (int s = 0; s < kRanuras; ++s) {
                ranuras[s].primera = 1 + s * kFichasPorRanura;
                hilos.emplace_back(QThread::create([&carpeta, &r = ranuras[s]] {
                    for (const Vida& v : std::as_const(r.vidas))
                        Vivir(carpeta, r, v);
                }));
                hilos.back()->start();
            }
            for (const auto& h : hilos)
                h->wait();
        }
        int aMitad = 0;
        QStringList errores;
        for (const Ranura& r : ranuras) {
            errores << r.errores;
            for (int n = r.primera; n < r.primera + kFichasPorRanura; ++n)
                fichas << n;
            informes << r.informes;
            aMitad += r.aMitad;
        }
        QVERIFY2(errores.isEmpty(), qPrintable(errores.join(u'\n')));
        qInfo("%d of %lld gates signalled between an operation's start and its report", aMitad, plan.size());

        // A gate killed half way through an exit, then a gate killed as it
        // puts that journal back: about to claim it, or just after; on this
        // machine, and in pid namespaces (each gate in one of its own).
        int ficha = 801;
        const auto detenidaYMuerta = [&](const QStringList& opciones, bool otroEspacio) {
            fichas << ficha;
            PuertaViva g(kPrograma, visitas(carpeta, ficha++, 1) + opciones + QStringList{"--detener"},
                         otroEspacio ? kOtroEspacio : QStringList{});
            QList<QByteArray> lineas;
            const bool detenida = g.esperarDetenida(Plazo::Ms(), &lineas) && g.senal(SIGKILL);
            const bool muerta = g.esperarFin(Plazo::Ms()) == Senal(SIGKILL);
            informar(lineas << g.resto());
            return detenida && muerta;
        };
        for (const bool otroEspacio : {false, true})
            for (const char* paso : {"recuperar: decidido", "recuperar: reclamado"}) {
                QVERIFY(detenidaYMuerta({"--paso", "salida: Quiveral.HST"}, otroEspacio));
                QVERIFY2(detenidaYMuerta({"--paso", QString::fromLatin1(paso)}, otroEspacio), paso);
            }

        // What a kill leaves while a journal is being made under a temporary
        // name: the file still empty, or holding its writer's block (of a
        // gate of this machine, or of a pid namespace, killed idle).
        QVERIFY(EscribirArchivo(carpeta + QStringLiteral("/Quiveral.00000000DEADBEEF.JNT"), {}));
        for (const bool otroEspacio : {false, true}) {
            fichas << ficha;
            PuertaViva g(kPrograma,
                         visitas(carpeta, ficha++, 1) + QStringList{"--operaciones", "1", "--quieta"},
                         otroEspacio ? kOtroEspacio : QStringList{});
            const auto listo = g.linea(Plazo::Ms());
            QVERIFY(listo && listo->startsWith("listo "));
            QList<QByteArray> lineas;
            while (lineas.isEmpty() || lineas.last() != "fin") {
                const auto l = g.linea(Plazo::Ms());
                QVERIFY(l);
                lineas << *l;
            }
            QVERIFY(g.senal(SIGKILL));
            QCOMPARE(g.esperarFin(Plazo::Ms()), Senal(SIGKILL));
            informar(lineas);
            const QByteArray cabeza = LeerArchivo(carpeta + u'/' + QString::fromUtf8(listo->mid(6)));
            QVERIFY(!cabeza.isEmpty());
            QVERIFY(EscribirArchivo(carpeta + QStringLiteral("/Quiveral.%1.JNT")
                                                  .arg(otroEspacio ? "00000000CAFE0002" : "00000000CAFE0001"),
                                    cabeza));
        }

        // A gate that works for longer than the wait: it finds the folder at
        // its start, waits three times the wait, then makes its entry and
        // ends. Its journal name; empty when it failed.
        const auto limpiar = [&] {
            fichas << ficha;
            PuertaViva g(kPrograma,
                         visitas(carpeta, ficha++, 1) +
                             QStringList{"--operaciones", "1", "--antes", QString::number(3 * kAbandonoMs)});
            const Final f = g.esperarFin(Plazo::Ms());
            const QList<QByteArray> lineas = g.resto();
            informar(lineas);
            const QByteArray listo = lineas.value(0);
            return f == Codigo(0) && listo.startsWith("listo ") ? QString::fromUtf8(listo.mid(6)) : QString();
        };
        // Only its own journal is left, emptied: it ended just after its
        // entry, and its journal stays as that entry's trace for the wait.
        const QString limpia = limpiar();
        QVERIFY(!limpia.isEmpty());
        QCOMPARE(Diarios(carpeta), QStringList{limpia});
        QVERIFY(PuertaCaida::Vaciado(carpeta + u'/' + limpia));

        // Again with two gates that stay, one of this machine and one in a
        // pid namespace, each idle after an operation. To each other they
        // are another machine's: their own wait is made long, so that
        // neither takes the other's journal for abandoned.
        const auto quieta = [&](bool otroEspacio) {
            fichas << ficha;
            auto g = std::make_unique<PuertaViva>(
                kPrograma,
                visitas(carpeta, ficha++, 1) +
                    QStringList{"--operaciones", "1", "--quieta", "--abandono", "600000"},
                otroEspacio ? kOtroEspacio : QStringList{});
            QString diario;
            for (auto l = g->linea(Plazo::Ms()); l && *l != "fin"; l = g->linea(Plazo::Ms())) {
                if (l->startsWith("listo "))
                    diario = QString::fromUtf8(l->mid(6));
                informar({*l});
            }
            return std::make_pair(std::move(g), diario);
        };
        auto [aqui, diarioAqui] = quieta(false);
        auto [alla, diarioAlla] = quieta(true);
        const QStringList ambos{diarioAqui, diarioAlla};
        QCOMPARE(Diarios(carpeta), Ordenados(ambos + QStringList{limpia}));
        const QString limpia2 = limpiar();
        QVERIFY(!limpia2.isEmpty());
        // Only the live gate of this machine keeps its journal: the idle one
        // of the pid namespace counts as another machine's, and its journal,
        // unchanged for the wait, is gone too, as is the first cleaner's.
        QCOMPARE(Diarios(carpeta), Ordenados({diarioAqui, limpia2}));
        // That gate makes its journal anew for its next operation (its
        // token's exit).
        alla->escribir("sigue\n");
        for (auto l = alla->linea(Plazo::Ms()); l && *l != "fin"; l = alla->linea(Plazo::Ms()))
            informar({*l});
        QCOMPARE(Diarios(carpeta), Ordenados(ambos + QStringList{limpia2}));
        // Both closed within the wait of their last operation: their
        // journals stay, emptied, until the next gate has found them
        // unchanged for the wait.
        for (PuertaViva* g : {aqui.get(), alla.get()}) {
            g->cerrarEntrada();
            QCOMPARE(g->esperarFin(Plazo::Ms()), Codigo(0));
        }
        QVERIFY(Diario::Vacio(carpeta));
        const QString limpia3 = limpiar();
        QVERIFY(!limpia3.isEmpty());
        QCOMPARE(Diarios(carpeta), QStringList{limpia3});
        QVERIFY(Diario::Vacio(carpeta));

        const QStringList faltas = FaltasEnRegistros(carpeta, fichas, informes);
        QVERIFY2(faltas.isEmpty(), qPrintable(faltas.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TstLimpieza)
#include "tst_limpieza.moc"
