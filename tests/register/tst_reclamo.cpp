// Another gate's journal is claimed (renamed to a name of the claimer's)
// before it is put back, so that only one gate ever puts it back, and its
// writer, should it go on, writes nothing more. Real gate processes on two
// paths to one folder: the folder itself and a bindfs view of it, whose
// locks do not keep each other out.
#include "almacen.h"
#include "archivoregistros.h"
#include "diario.h"
#include "formatos.h"
#include "guion.h"
#include "puertacaida.h"
#include "registros.h"
#include "sanitizador.h"
#include "vistabindfs.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <csignal>

using namespace PuertaCaida;

namespace {

// A shared folder with token 5 inside (key K5, member 3 points, code
// C5CODE issued with its entry) and token 8 inside (key K8, a member).
bool preparar(const QString& compartida)
{
    const bool ok =
        CrearCompartida(compartida) &&
        Correr({"entrada", compartida, "--ficha", "5", "--clave", "K5", "--codigo", "C5CODE"}) == kHecha &&
        Correr({"entrada", compartida, "--ficha", "8", "--clave", "K8"}) == kHecha;
    const QString usr = Almacen::En(compartida, Almacen::USR);
    const auto ficha = LeerRegistro<RegistroACT>(Almacen::En(compartida, Almacen::ACT), 5);
    auto miembro = ficha ? LeerRegistro<RegistroUSR>(usr, ficha->Usuario) : std::nullopt;
    if (!ok || !miembro || ficha->Usuario <= 0)
        return false;
    miembro->Puntos = 3;
    return EscribirRegistro(usr, ficha->Usuario, *miembro);
}

// The records of `preparar` followed by these exits, made one after the
// other by one gate.
QMap<QString, QByteArray> esperados(const QList<int>& salidas)
{
    CarpetaPrueba c;
    const QString una = c.en(QStringLiteral("Multimedia"));
    if (!preparar(una))
        return {};
    for (const int f : salidas)
        if (Correr({"salida", una, "--ficha", QString::number(f)}) != kHecha)
            return {};
    return Registros(una);
}

// The visits of token `n` in the history.
int Visitas(const QString& compartida, int n)
{
    int visitas = 0;
    const QString hst = Almacen::En(compartida, Almacen::HST);
    for (qint64 i = 1; i <= ContarRegistros<RegistroACT>(hst).value_or(0); ++i)
        visitas += SinBlancos(LeerRegistro<RegistroACT>(hst, i)->Ficha) == TextoFicha(n);
    return visitas;
}

// A gate program run under strace with these options (a syscall held, say):
// its first thread only, which makes its operations.
QStringList BajoStrace(const QStringList& opciones)
{
    return QStringList{"strace", "-qq", "-o", "/dev/null"} + opciones;
}

// Reads what the gate says until it says `linea`; false when it ends or
// goes silent first.
bool Hasta(PuertaViva& g, const QByteArray& linea, QList<QByteArray>* lineas)
{
    for (auto l = g.linea(Plazo::Ms()); l; l = g.linea(Plazo::Ms())) {
        lineas->append(*l);
        if (*l == linea)
            return true;
    }
    return false;
}

// The folder, a bindfs view of it, and which of the two each gate uses.
struct DosCaminos {
    CarpetaPrueba c;
    QString base = QFileInfo(c.ruta()).canonicalFilePath();
    QString carpeta = base + QStringLiteral("/Multimedia");
    QString vista = base + QStringLiteral("/Vista");
};

} // namespace

class TstReclamo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (const QString por = VistaBindfs::SinVistas(); !por.isEmpty())
            QSKIP(qPrintable(por));
    }

    // Gate A, counted as another machine, exits token 5 and stops right
    // after one of its writes, past gate B's abandonment wait (B's wait is
    // short, set by its seam; its lock wait long). B, by the other path,
    // takes A's journal for a stopped gate's, claims it, puts it back, and
    // exits token 5 itself. Then A goes on: it writes nothing more and
    // undoes nothing, says its exit was not done, and is told that the
    // folder's lock does not exclude (another gate took its operation for
    // abandoned). The folder holds one exit of token 5: the visit once in
    // the history, the member credited once, the token and its code free.
    void detenidaReclamada_data()
    {
        QTest::addColumn<bool>("enVista");     // A on the view, B on the folder; else the reverse
        QTest::addColumn<QString>("archivo");  // A stops after this write
        QTest::addColumn<bool>("otroEspacio"); // A in a process-id namespace of its own (else --otra-maquina)
        for (const bool enVista : {true, false})
            for (const QString& a :
                 {Caida::kDiario, Almacen::HST, Almacen::USR, Almacen::CRD, Almacen::ACT, Almacen::CDB})
                QTest::addRow("A on the %s, after %s", enVista ? "view" : "folder", qPrintable(a))
                    << enVista << a << false;
        for (const bool enVista : {true, false})
            QTest::addRow("A in another pid namespace on the %s, after Quiveral.CRD",
                          enVista ? "view" : "folder")
                << enVista << Almacen::CRD << true;
    }
    void detenidaReclamada()
    {
        QFETCH(bool, enVista);
        QFETCH(QString, archivo);
        QFETCH(bool, otroEspacio);
        if (const QString por = otroEspacio ? SinOtroEspacio() : QString(); !por.isEmpty())
            QSKIP(qPrintable(por));
        DosCaminos d;
        QVERIFY(preparar(d.carpeta));
        const auto esperado = esperados({5});
        QVERIFY(!esperado.isEmpty());
        const VistaBindfs vista(d.carpeta, d.vista);
        QVERIFY2(vista.montada(), "bindfs could not mount a view of the folder");
        const QString rutaA = enVista ? d.vista : d.carpeta, rutaB = enVista ? d.carpeta : d.vista;

        QStringList opcionesA{"salida",    rutaA,     "--ficha", "5", "--paso", "salida: " + archivo,
                              "--detener", "--avisos"};
        if (!otroEspacio)
            opcionesA << QStringLiteral("--otra-maquina");
        const auto a = Lanzar(opcionesA, otroEspacio);
        const qint64 pidA = EsperarDetenida(*a);
        QVERIFY2(pidA > 0, a->readAllStandardError().constData());
        QVERIFY(!Diario::Vacio(d.carpeta));

        QCOMPARE(Insistir({"salida", rutaB, "--ficha", "5", "--abandono", "100", "--espera", "600000"}),
                 kHecha);
        QVERIFY(Diario::Vacio(d.carpeta));
        const auto trasB = Registros(d.carpeta);

        QCOMPARE(::kill(pid_t(pidA), SIGCONT), 0);
        const int codigoA = Codigo(*a);
        // A wrote nothing once let go on; the folder holds B's exit alone.
        const auto ficha = LeerRegistro<RegistroACT>(Almacen::En(d.carpeta, Almacen::ACT), 5);
        QCOMPARE(ficha->Ocupada, qint16(0));
        QCOMPARE(Visitas(d.carpeta, 5), 1);
        QCOMPARE(LeerRegistro<RegistroUSR>(Almacen::En(d.carpeta, Almacen::USR), ficha->Usuario)->Puntos,
                 3 + 12);
        QCOMPARE(*ContarRegistros<RegistroACT>(Almacen::En(d.carpeta, Almacen::CRD)), qint64(1));
        const auto hallado = Registros(d.carpeta);
        QVERIFY(hallado == trasB);
        for (auto it = esperado.cbegin(); it != esperado.cend(); ++it)
            QVERIFY2(hallado.value(it.key()) == it.value(), qPrintable(it.key()));
        QVERIFY2(Diario::Vacio(d.carpeta), qPrintable(Diarios(d.carpeta).join(u' ')));
        QVERIFY2(DiariosTrasLaEspera(d.carpeta).isEmpty(), qPrintable(Diarios(d.carpeta).join(u' ')));
        // A says its exit was not done, and is told why.
        QCOMPARE(codigoA, kNoHecha);
        const QByteArray error = a->readAllStandardError();
        QVERIFY2(error.contains("Quiveral: el bloqueo de la carpeta \"" + QFile::encodeName(rutaA) +
                                "\" no excluye a todas las porterías (otra portería tomó por abandonada "
                                "una operación de esta"),
                 error.constData());
        QCOMPARE(a->readAllStandardOutput(), "aviso " + rutaA.toUtf8() + '\n');
    }

    // Gate A, counted as another machine, enters token 6 and stays idle
    // with its journal emptied; gate B, by the other path, finds that
    // journal, and once it has stood unchanged for B's wait, claims it just
    // as A begins the exit of token 6: B's rename is held (strace) so that A
    // may find its journal its own, whole, before it lands, and A's history
    // write is held so that the claim lands before it (B's wait is longer
    // than that write: A is never a stalled gate). However the two meet, A
    // goes on or is told its exit was not registered and tries again, and B
    // makes the exit of token 8 (tried again when told it was not
    // registered): each visit is in the history once, each member credited
    // once, both tokens free, no journal left whole.
    void escritorVivo_data()
    {
        QTest::addColumn<int>("retenidaA"); // ms A's history write is held
        QTest::addColumn<int>("retenidoB"); // ms B's renames are held
        QTest::addColumn<bool>("enVista");  // A on the view, B on the folder; else the reverse
        QTest::newRow("600/400 ms, A on the folder") << 600 << 400 << false;
        QTest::newRow("3 s/2 s, A on the folder") << 3000 << 2000 << false;
        QTest::newRow("600/400 ms, A on the view") << 600 << 400 << true;
        QTest::newRow("3 s/2 s, A on the view") << 3000 << 2000 << true;
    }
    void escritorVivo()
    {
        QFETCH(int, retenidaA);
        QFETCH(int, retenidoB);
        QFETCH(bool, enVista);
        if (const QStringList s = BajoStrace({"true"}); QProcess::execute(s.first(), s.mid(1)) != 0)
            QSKIP("strace cannot trace a process here (scripts/setup-debian.sh installs it)");
        // B's wait is longer than A's held write (with room for a loaded
        // machine): B never takes A for a stopped gate.
        const int esperaB = retenidaA + 1000;
        const QString abandono = QString::number(esperaB), antes = QString::number(esperaB + 100);
        const QString retener = QStringLiteral(":delay_enter=%1");
        // Each round takes seconds (the holds and B's wait): a few rounds in
        // the suite, as many as QUIVERAL_RONDAS says when the race is the
        // point of the run (20 before a change to the claim lands).
        bool dadas = false;
        const int rondas = qEnvironmentVariableIntValue("QUIVERAL_RONDAS", &dadas);
        for (int vez = 0; vez < (dadas ? rondas : Repeticiones(4, 2)); ++vez) {
            DosCaminos d;
            QVERIFY(preparar(d.carpeta));
            const VistaBindfs vista(d.carpeta, d.vista);
            QVERIFY2(vista.montada(), "bindfs could not mount a view of the folder");
            const QString rutaA = enVista ? d.vista : d.carpeta, rutaB = enVista ? d.carpeta : d.vista;
            PuertaViva a(QStringLiteral(QUIVERAL_PUERTA_CAIDA),
                         {"visitas", rutaA, "--ficha", "6", "--clave", "K", "--operaciones", "1", "--quieta",
                          "--otra-maquina"},
                         BajoStrace({"-P", Almacen::En(rutaA, Almacen::HST), "-e", "trace=pwrite64,write",
                                     "-e", "inject=pwrite64,write" + retener.arg(retenidaA * 1000)}));
            QList<QByteArray> dichoA;
            QVERIFY2(Hasta(a, "fin", &dichoA), a.error().constData());
            PuertaViva b(QStringLiteral(QUIVERAL_PUERTA_CAIDA),
                         {"salida", rutaB, "--ficha", "8", "--abandono", abandono, "--antes", antes,
                          "--espera", "600000"},
                         BajoStrace({"-e", "trace=rename,renameat,renameat2", "-e",
                                     "inject=rename,renameat,renameat2" + retener.arg(retenidoB * 1000)}));
            // A's exit begins about when B looks again, past its wait.
            a.escribir("sigue " + QByteArray::number(esperaB + 100 + retenidoB / 2) + '\n');
            QVERIFY2(Hasta(a, "fin", &dichoA), a.error().constData());
            a.cerrarEntrada();
            QCOMPARE(a.esperarFin(Plazo::Ms()), Codigo(0));
            const Final fb = b.esperarFin(Plazo::Ms());
            QVERIFY2(fb == Codigo(kHecha) || fb == Codigo(kOcupada) || fb == Codigo(kNoHecha),
                     qPrintable(QStringLiteral("round %1: B ended with code %2, signal %3: %4")
                                    .arg(vez)
                                    .arg(fb.codigo)
                                    .arg(fb.senal)
                                    .arg(QString::fromUtf8(b.error()))));
            // Busy, or not registered (nothing of it stays): the operator tries again.
            if (fb != Codigo(kHecha))
                QCOMPARE(Insistir({"salida", rutaB, "--ficha", "8"}), kHecha);

            const QString act = Almacen::En(d.carpeta, Almacen::ACT),
                          usr = Almacen::En(d.carpeta, Almacen::USR);
            QStringList faltas;
            for (const int n : {6, 8}) {
                const auto ficha = LeerRegistro<RegistroACT>(act, n);
                const auto socio = LeerRegistro<RegistroUSR>(usr, ficha->Usuario);
                if (Visitas(d.carpeta, n) != 1 || ficha->Ocupada != 0 || !socio || socio->Puntos != 12)
                    faltas << QStringLiteral("token %1: %2 visits, inside %3, %4 points")
                                  .arg(n)
                                  .arg(Visitas(d.carpeta, n))
                                  .arg(ficha->Ocupada)
                                  .arg(socio ? socio->Puntos : -1);
            }
            if (*ContarRegistros<RegistroACT>(Almacen::En(d.carpeta, Almacen::CRD)) != 2)
                faltas << QStringLiteral("credits: %1")
                              .arg(*ContarRegistros<RegistroACT>(Almacen::En(d.carpeta, Almacen::CRD)));
            if (!Diario::Vacio(d.carpeta))
                faltas << QStringLiteral("a journal left whole: ") + Diarios(d.carpeta).join(u' ');
            QVERIFY2(faltas.isEmpty(), qPrintable(QStringLiteral("round %1: %2\nA said: %3\nA: %4\nB: %5")
                                                      .arg(vez)
                                                      .arg(faltas.join(QStringLiteral("; ")))
                                                      .arg(QString::fromUtf8(dichoA.join(" | ")))
                                                      .arg(QString::fromUtf8(a.error()))
                                                      .arg(QString::fromUtf8(b.error()))));
        }
    }

    // A gate killed half way through the exit of token 5 left its journal.
    // Gate C, exiting token 8 by one path, finds it and is held at a step
    // of its put-back: between its decision and its claim, or right after
    // its claim. Gate B, by the other path, puts the journal back (claiming
    // it from C, in the second case, once C's claim has stayed unchanged
    // for B's wait when the killed gate was another machine's) and makes
    // the same exit of token 5, reported done. Then C goes on: it finds the
    // journal claimed by B and puts nothing back, and makes its own exit.
    // The journal was put back once: the folder holds both exits, as one
    // gate would have made them.
    void dosReclaman_data()
    {
        QTest::addColumn<QString>("paso");
        QTest::addColumn<bool>("enVista");     // C on the view, B on the folder; else the reverse
        QTest::addColumn<bool>("otraMaquina"); // the killed gate was another machine's
        for (const char* paso : {"decidido", "reclamado"})
            for (const bool enVista : {true, false})
                for (const bool otra : {false, true})
                    QTest::addRow("held %s, C on the %s, killed gate of %s", paso,
                                  enVista ? "view" : "folder", otra ? "another machine" : "this machine")
                        << QString::fromLatin1(paso) << enVista << otra;
    }
    void dosReclaman()
    {
        QFETCH(QString, paso);
        QFETCH(bool, enVista);
        QFETCH(bool, otraMaquina);
        DosCaminos d;
        QVERIFY(preparar(d.carpeta));
        const auto esperado = esperados({5, 8});
        QVERIFY(!esperado.isEmpty());
        QStringList muerta{"salida", d.carpeta, "--ficha", "5", "--paso", "salida: " + Almacen::ACT};
        if (otraMaquina)
            muerta << QStringLiteral("--otra-maquina");
        QCOMPARE(Correr(muerta), kMatada);
        QCOMPARE(DiariosNoVaciados(d.carpeta).size(), 1);
        const VistaBindfs vista(d.carpeta, d.vista);
        QVERIFY2(vista.montada(), "bindfs could not mount a view of the folder");
        const QString rutaC = enVista ? d.vista : d.carpeta, rutaB = enVista ? d.carpeta : d.vista;
        const QStringList esperas{"--abandono", "100", "--espera", "600000"};

        const auto c =
            Lanzar(QStringList{"salida", rutaC, "--ficha", "8", "--paso", "recuperar: " + paso, "--detener"} +
                   esperas);
        const qint64 pidC = EsperarDetenida(*c);
        QVERIFY2(pidC > 0, c->readAllStandardError().constData());
        QCOMPARE(Insistir(QStringList{"salida", rutaB, "--ficha", "5"} + esperas), kHecha);
        const auto trasB = Registros(d.carpeta);
        QCOMPARE(LeerRegistro<RegistroACT>(Almacen::En(d.carpeta, Almacen::ACT), 5)->Ocupada, qint16(0));

        QCOMPARE(::kill(pid_t(pidC), SIGCONT), 0);
        QCOMPARE(Codigo(*c), kHecha);
        // B's visit and credit kept, C's after them: as one gate would have made them.
        const auto hallado = Registros(d.carpeta);
        QVERIFY2(hallado.value(Almacen::HST).startsWith(trasB.value(Almacen::HST)), "B's visit lost");
        QVERIFY2(hallado.value(Almacen::CRD).startsWith(trasB.value(Almacen::CRD)), "B's credit lost");
        for (auto it = esperado.cbegin(); it != esperado.cend(); ++it)
            QVERIFY2(hallado.value(it.key()) == it.value(), qPrintable(it.key()));
        QVERIFY2(Diario::Vacio(d.carpeta), qPrintable(Diarios(d.carpeta).join(u' ')));
        QVERIFY2(DiariosTrasLaEspera(d.carpeta).isEmpty(), qPrintable(Diarios(d.carpeta).join(u' ')));
    }
};

QTEST_GUILESS_MAIN(TstReclamo)
#include "tst_reclamo.moc"
