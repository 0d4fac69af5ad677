#include "archivos.h"
#include "cerrojo.h"
#include "diario.h"
#include "guion.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <sys/stat.h>
#include <thread>

namespace {

// Three record files of 188-byte records: A holds two records (rewritten in
// place), B one (appended to), C is not there (made).
const QString kA = QStringLiteral("Quiveral.ACT");
const QString kB = QStringLiteral("Quiveral.HST");
const QString kC = QStringLiteral("Quiveral.CRD");
constexpr qsizetype kL = 188;

QByteArray R(char c)
{
    return QByteArray(kL, c);
}

// The journal of another gate: a name that is not this thread's.
const QString kAjeno = QStringLiteral("Quiveral.00000000000000AA.JRN");

// A process of this machine that is gone.
Diario::Dueno Muerto()
{
    QProcess p;
    p.start(QStringLiteral("true"), {});
    p.waitForFinished();
    Diario::Dueno d = Diario::EsteProceso();
    d.pid = quint32(p.processId());
    d.inicio = 1;
    return d;
}

Diario::Dueno OtraMaquina()
{
    Diario::Dueno d = Diario::EsteProceso();
    d.maquina = QByteArray(16, '\x5a');
    return d;
}

struct Carpeta {
    CarpetaPrueba c;
    Carpeta()
    {
        EscribirArchivo(en(kA), R('a') + R('A'));
        EscribirArchivo(en(kB), R('b'));
    }
    QString en(const QString& n) const { return c.en(n); }
    QString propio() const { return en(Diario::NombrePropio()); }
    QMap<QString, QByteArray> archivos() const
    {
        QMap<QString, QByteArray> m;
        for (const QString& n : {kA, kB, kC})
            m[n] = QFile::exists(en(n)) ? LeerArchivo(en(n)) : QByteArray("(no está)");
        return m;
    }
    // Record 2 of A rewritten, B's record 2 appended, C's record 2 made (a zero gap before it).
    Diario::Operacion operacion() const
    {
        Diario::Operacion op(c.ruta(), QStringLiteral("prueba"));
        if (!op.Registro(kA, 2, R('X')) || !op.Registro(kB, 2, R('Y')) || !op.Registro(kC, 2, R('Z')))
            qFatal("the writes could not be planned");
        return op;
    }
};

} // namespace

class TstDiario : public QObject {
    Q_OBJECT

private slots:
    void escrituras()
    {
        Carpeta f;
        Diario::Operacion op = f.operacion();
        QVERIFY(op.Ejecutar());
        QCOMPARE(LeerArchivo(f.en(kA)), R('a') + R('X'));
        QCOMPARE(LeerArchivo(f.en(kB)), R('b') + R('Y'));
        QCOMPARE(LeerArchivo(f.en(kC)), QByteArray(kL, '\0') + R('Z'));
        QVERIFY(Diario::Vacio(f.c.ruta())); // emptied after the last write
        QVERIFY(Diario::EsNombreDeDiario(Diario::NombrePropio()));
    }

    // A disk that refuses any one write, or the journal: every file as it was.
    void falla_data()
    {
        QTest::addColumn<QString>("archivo");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<int>("bytes");
        for (const QString& n : {kA, kB, kC, QStringLiteral(".JRN")}) {
            QTest::addRow("%s cut short", qPrintable(n)) << n << int(Archivos::Falla::Tipo::Escritura) << 2;
            QTest::addRow("%s not flushed or synced", qPrintable(n))
                << n << int(Archivos::Falla::Tipo::Vaciado) << 0;
        }
    }
    void falla()
    {
        QFETCH(QString, archivo);
        QFETCH(int, tipo);
        QFETCH(int, bytes);
        Carpeta f;
        const auto antes = f.archivos();
        Diario::Operacion otra = f.operacion();
        Archivos::InyectarFalla({Archivos::Falla::Tipo(tipo), bytes, archivo});
        const bool hecho = otra.Ejecutar();
        Archivos::QuitarFalla();
        QVERIFY(!hecho);
        QCOMPARE(otra.Fallida(), archivo == u".JRN" ? Diario::NombrePropio() : archivo);
        QCOMPARE(f.archivos(), antes);
        // Nothing left to put back: the journal emptied, or, where the disk
        // would not sync the failed write's undo, kept whole for the next
        // lock, which puts back nothing more and empties it.
        QCOMPARE(Diario::Recuperar(f.c.ruta()), Diario::Estado::Limpio);
        QCOMPARE(f.archivos(), antes);
        QVERIFY(Diario::Vacio(f.c.ruta()));
    }

    // Writes, syncs and the journal in their order: the journal synced
    // before the first data write, every data file synced before the
    // journal is emptied, and the emptying synced before the operation ends.
    void ordenDeSincronizacion()
    {
        Carpeta f;
        Diario::Operacion op = f.operacion();
        Diario::Operacion previa(f.c.ruta(), QStringLiteral("previa"));
        QVERIFY(previa.Registro(kA, 1, R('p')));
        QVERIFY(previa.Ejecutar()); // the journal made
        QStringList traza;
        Archivos::Trazar([&](Archivos::Suceso s, const QString& ruta) {
            const QString n = QFileInfo(ruta).fileName();
            traza << (s == Archivos::Suceso::Escrito ? QStringLiteral("w ") : QStringLiteral("s ")) +
                         (Diario::EsNombreDeDiario(n) ? QStringLiteral("J") : n);
        });
        QVERIFY(op.Ejecutar());
        Archivos::Trazar({});
        const QString carpeta = QFileInfo(f.c.ruta()).fileName();
        const QStringList esperado = {"w J",          "s J",     "w " + kA, "s " + kA,
                                      "w " + kB,      "s " + kB, "w " + kC, "s " + kC,
                                      "s " + carpeta, // C was made: its folder synced
                                      "w J",          "s J"};
        QCOMPARE(traza, esperado);
    }

    // A journal cut short was being written when its process ended: no data
    // write followed it, so nothing is touched. A whole one of a process of
    // this machine that is gone puts back every write it names, at once,
    // and goes.
    void diarioCortado()
    {
        Carpeta f;
        const auto antes = f.archivos();
        Diario::Operacion op = f.operacion();
        QVERIFY(op.Ejecutar());
        const auto despues = f.archivos();
        const QByteArray diario = Diario::Codificar(Muerto(), op.Escrituras());
        for (qsizetype n = 0; n < diario.size(); n += (n < 80 ? 1 : 5)) {
            QVERIFY(EscribirArchivo(f.en(kAjeno), diario.left(n)));
            QCOMPARE(Diario::Recuperar(f.c.ruta()), Diario::Estado::Limpio);
            QVERIFY2(f.archivos() == despues, qPrintable(QString::number(n)));
        }
        // A byte changed anywhere past the owner's block: not a journal.
        for (qsizetype n = 64; n < diario.size(); n += 7) {
            QByteArray roto = diario;
            roto[n] = char(roto[n] ^ 0x20);
            QVERIFY(EscribirArchivo(f.en(kAjeno), roto));
            QCOMPARE(Diario::Recuperar(f.c.ruta()), Diario::Estado::Limpio);
            QCOMPARE(f.archivos(), despues);
        }
        QVERIFY(EscribirArchivo(f.en(kAjeno), diario));
        QCOMPARE(Diario::Recuperar(f.c.ruta()), Diario::Estado::Limpio);
        QCOMPARE(f.archivos(), antes);
        QVERIFY(!QFile::exists(f.en(kAjeno))); // put back and removed
    }

    // Whose journal it is decides when it is put back.
    void dueno_data()
    {
        QTest::addColumn<int>("quien");
        QTest::addColumn<bool>("alMomento");
        QTest::newRow("this thread's own") << 0 << true;
        QTest::newRow("a process of this machine that is gone") << 1 << true;
        QTest::newRow("a process of this machine still running") << 2 << false;
        QTest::newRow("another machine") << 3 << false;
        QTest::newRow("damaged owner") << 4 << false;
        // A journal this process claimed and could not finish (another gate
        // meddled): taken up again at once.
        QTest::newRow("this process's unfinished claim") << 5 << true;
    }
    void dueno()
    {
        QFETCH(int, quien);
        QFETCH(bool, alMomento);
        Diario::FijarAbandono(std::chrono::milliseconds(300));
        Carpeta f;
        const auto antes = f.archivos();
        Diario::Operacion op = f.operacion();
        QVERIFY(op.Ejecutar());
        const auto despues = f.archivos();
        const OtroProcesoVivo vivo;
        const Diario::Dueno d = quien == 1   ? Muerto()
                                : quien == 2 ? vivo.dueno()
                                : quien == 3 ? OtraMaquina()
                                             : Diario::EsteProceso();
        QByteArray diario = Diario::Codificar(d, op.Escrituras());
        if (quien == 4)
            diario[20] = char(diario[20] ^ 1);
        const QString ruta = quien == 0 ? f.propio() : f.en(kAjeno);
        QVERIFY(EscribirArchivo(ruta, diario));
        {
            // The lock is not granted while the journal may be running.
            Cerrojo::FijarEspera(std::chrono::milliseconds(50));
            const Cerrojo c(f.c.ruta());
            Cerrojo::FijarEspera(Cerrojo::kEspera);
            QCOMPARE(c.seguir(), alMomento);
            QCOMPARE(f.archivos(), alMomento ? antes : despues);
            QCOMPARE(Diario::Listo(f.c.ruta(), std::chrono::milliseconds(0)), alMomento);
        }
        if (alMomento)
            return;
        QThread::msleep(350);
        const bool tomado = Cerrojo(f.c.ruta(), std::chrono::milliseconds(0)).seguir();
        Diario::FijarAbandono(Diario::kAbandono);
        // A process of this machine that still runs is never taken for stopped.
        QCOMPARE(tomado, quien != 2);
        QCOMPARE(f.archivos(), quien == 2 ? despues : antes);
    }

    // Another machine's journal that changes is not abandoned: each change
    // starts the wait again.
    void cambiaEntreTanto()
    {
        Diario::FijarAbandono(std::chrono::milliseconds(300));
        Carpeta f;
        Diario::Operacion op = f.operacion();
        QVERIFY(op.Ejecutar());
        const auto despues = f.archivos();
        QVERIFY(EscribirArchivo(f.en(kAjeno), Diario::Codificar(OtraMaquina(), op.Escrituras(), 1)));
        QCOMPARE(Diario::Recuperar(f.c.ruta()), Diario::Estado::Ocupado);
        QThread::msleep(200);
        QVERIFY(EscribirArchivo(f.en(kAjeno), Diario::Codificar(OtraMaquina(), op.Escrituras(), 2)));
        QThread::msleep(200);
        QCOMPARE(Diario::Recuperar(f.c.ruta()), Diario::Estado::Ocupado);
        QCOMPARE(f.archivos(), despues);
        QThread::msleep(350);
        QCOMPARE(Diario::Recuperar(f.c.ruta()), Diario::Estado::Limpio);
        Diario::FijarAbandono(Diario::kAbandono);
    }

    // Putting back touches only what the operation wrote: a record changed
    // since, or a file another gate appended to after the write, stays.
    void soloLoPropio()
    {
        Carpeta f;
        Diario::Operacion op = f.operacion();
        QVERIFY(op.Ejecutar());
        QVERIFY(EscribirArchivo(f.en(kA), R('a') + R('W')));          // rewritten by another gate
        QVERIFY(EscribirArchivo(f.en(kB), R('b') + R('Y') + R('c'))); // appended to by another gate
        const auto ajenos = f.archivos();
        QVERIFY(EscribirArchivo(f.propio(), Diario::Codificar(Diario::EsteProceso(), op.Escrituras())));
        QCOMPARE(Diario::Recuperar(f.c.ruta()), Diario::Estado::Limpio);
        QCOMPARE(LeerArchivo(f.en(kA)), ajenos[kA]);
        QCOMPARE(LeerArchivo(f.en(kB)), ajenos[kB]);
        QVERIFY(!QFile::exists(f.en(kC))); // C still as this operation left it: made by it, removed
    }

    // A file changed since it was planned (another gate that reaches the
    // folder by another path appended to it, or rewrote a record): nothing
    // is written, and the operation ends as for a busy folder. Another
    // gate's record is never written over.
    void alargadoEntreTanto_data()
    {
        QTest::addColumn<QString>("archivo");
        QTest::newRow("appended to") << kB;
        QTest::newRow("record rewritten") << kA;
    }
    void alargadoEntreTanto()
    {
        QFETCH(QString, archivo);
        Carpeta f;
        Diario::Operacion op = f.operacion();
        const QByteArray otro = archivo == kB ? R('b') + R('O') : R('a') + R('O');
        QVERIFY(EscribirArchivo(f.en(archivo), otro));
        const auto antes = f.archivos();
        QVERIFY(!op.Ejecutar());
        QVERIFY(op.Ocupada());
        QCOMPARE(f.archivos(), antes);
        QVERIFY(Diario::Vacio(f.c.ruta()));
    }

    // Another gate's journal that began or ended an operation since this
    // gate took the lock (the two held "the lock" at once): this one writes
    // nothing and ends as for a busy folder.
    void otraPuertaEntreTanto_data()
    {
        QTest::addColumn<bool>("entera");
        QTest::newRow("its journal whole now") << true;
        QTest::newRow("its operation ended meanwhile") << false;
    }
    void otraPuertaEntreTanto()
    {
        QFETCH(bool, entera);
        Carpeta f;
        Diario::Operacion previa(f.c.ruta(), QStringLiteral("previa"));
        QVERIFY(previa.Registro(kA, 1, R('a')));
        QByteArray vacio = Diario::Codificar(Diario::EsteProceso(), previa.Escrituras(), 7);
        vacio.replace(64, 12, QByteArray(12, '\0')); // emptied after its 7th operation
        QVERIFY(EscribirArchivo(f.en(kAjeno), vacio));
        const auto antes = f.archivos();
        const Cerrojo c(f.c.ruta());
        QVERIFY(c);
        Diario::Operacion op = f.operacion();
        QByteArray otro = Diario::Codificar(Diario::EsteProceso(), previa.Escrituras(), 8);
        if (!entera)
            otro.replace(64, 12, QByteArray(12, '\0'));
        QVERIFY(EscribirArchivo(f.en(kAjeno), otro));
        QVERIFY(!op.Ejecutar());
        QVERIFY(op.Ocupada());
        QCOMPARE(f.archivos(), antes);
    }

    // A journal may name only the record files operations write, at a
    // record's place; anything else is not a journal of ours.
    void nombresAjenos_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<qint64>("posicion");
        QTest::addColumn<int>("largo");
        QTest::newRow("parent") << ".." << 0LL << 188;
        QTest::newRow("path") << "../Quiveral.ACT" << 0LL << 188;
        QTest::newRow("absolute") << "/tmp/x" << 0LL << 188;
        QTest::newRow("backslash") << "a\\b" << 0LL << 188;
        QTest::newRow("empty") << "" << 0LL << 188;
        QTest::newRow("a link or any other file") << "evil" << 0LL << 188;
        QTest::newRow("the lock file") << "Quiveral.LCK" << 0LL << 64;
        QTest::newRow("a journal") << "Quiveral.00000000000000AA.JRN" << 0LL << 188;
        QTest::newRow("not a whole record") << "Quiveral.ACT" << 0LL << 100;
        QTest::newRow("between two records") << "Quiveral.ACT" << 94LL << 188;
        QTest::newRow("past 2^31 records") << "Quiveral.HST" << (qint64(1) << 31) * 188 << 188;
        QTest::newRow("past ext4's largest file") << "Quiveral.HFC" << (qint64(1) << 46) << 10;
    }
    void nombresAjenos()
    {
        QFETCH(QString, nombre);
        QFETCH(qint64, posicion);
        QFETCH(int, largo);
        Diario::Escritura e{nombre, posicion, QByteArray(largo, 'X'), true, 4, "aaaa"};
        QVERIFY(!Diario::Decodificar(Diario::Codificar(Diario::EsteProceso(), {e})));
        Carpeta f;
        Diario::Operacion op(f.c.ruta(), QStringLiteral("prueba"));
        QVERIFY(!op.Escribir(nombre, posicion, QByteArray(largo, 'X')));
    }

    // A journal that cannot be put back stays, and no operation goes on
    // the folder while it does.
    void diarioPendiente()
    {
        Carpeta f;
        Diario::Operacion op = f.operacion();
        QVERIFY(op.Ejecutar());
        QVERIFY(EscribirArchivo(f.en(kAjeno), Diario::Codificar(Muerto(), op.Escrituras())));
        QVERIFY(QFile::remove(f.en(kA)));
        QVERIFY(QDir().mkdir(f.en(kA))); // a folder where the record file was: unreadable
        QCOMPARE(Diario::Recuperar(f.c.ruta()), Diario::Estado::Fallido);
        QVERIFY(!Diario::Vacio(f.c.ruta()));
        const auto antes = f.archivos();
        Diario::Operacion otra(f.c.ruta(), QStringLiteral("otra"));
        QVERIFY(otra.Registro(kB, 5, R('Q')));
        QVERIFY(!otra.Ejecutar());
        QVERIFY(otra.Pendiente());
        QCOMPARE(otra.Fallida(), kA); // the file that could not be put back
        QCOMPARE(f.archivos(), antes);
    }

    // Links in the folder are never followed: not at the journal's name,
    // not at a record file's name.
    void enlaces_data()
    {
        QTest::addColumn<QString>("enlace");
        QTest::newRow("the journal") << "journal";
        QTest::newRow("a record file") << kA;
    }
    void enlaces()
    {
        QFETCH(QString, enlace);
        Carpeta f;
        CarpetaPrueba fuera;
        const QString victima = fuera.en(QStringLiteral("victima"));
        QVERIFY(EscribirArchivo(victima, R('v') + R('v')));
        const QString nombre = enlace == u"journal" ? Diario::NombrePropio() : enlace;
        QFile::remove(f.en(nombre));
        QVERIFY(QFile::link(victima, f.en(nombre)));
        Diario::Operacion op(f.c.ruta(), QStringLiteral("prueba"));
        const bool planeada = op.Registro(kA, 2, R('X')) && op.Registro(kB, 2, R('Y'));
        QVERIFY(!planeada || !op.Ejecutar());
        if (planeada)
            QCOMPARE(op.Fallida(), nombre);
        QCOMPARE(LeerArchivo(victima), R('v') + R('v'));
        QCOMPARE(LeerArchivo(f.en(kB)), R('b'));
    }

    // A file a gate makes in the folder takes the permission bits of the
    // folder's record files, not the process's umask.
    void permisos()
    {
        Carpeta f;
        QVERIFY(::chmod(QFile::encodeName(f.en(kA)).constData(), 0666) == 0);
        const mode_t viejo = ::umask(022);
        const bool hecho = f.operacion().Ejecutar();
        ::umask(viejo);
        QVERIFY(hecho);
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(f.en(kC)).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 0777, 0666u);
        QVERIFY(::stat(QFile::encodeName(f.propio()).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 0777, 0666u);
    }

    // An emptied journal goes with its thread; the thread's descriptors too.
    void alTerminarElHilo()
    {
        Carpeta f;
        QString nombre;
        int fds = -1;
        int lck = -1;
        std::thread hilo([&] {
            {
                const Cerrojo c(f.c.ruta());
                Diario::Operacion op = f.operacion();
                op.Ejecutar();
            }
            nombre = Diario::NombrePropio();
            fds = DescriptoresAbiertos(f.en(nombre));
            lck = DescriptoresAbiertos(f.en(Cerrojo::kArchivo));
        });
        hilo.join(); // its thread-local objects gone
        QCOMPARE(fds, 1);
        QCOMPARE(lck, 1);
        QVERIFY(!QFile::exists(f.en(nombre)));
        QCOMPARE(DescriptoresAbiertos(f.en(Cerrojo::kArchivo)), 0);
    }
};

QTEST_GUILESS_MAIN(TstDiario)
#include "tst_diario.moc"
