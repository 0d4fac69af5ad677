#include "archivos.h"
#include "cerrojo.h"
#include "diario.h"
#include "guion.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTest>

namespace {

const QString kA = QStringLiteral("Quiveral.AAA");
const QString kB = QStringLiteral("Quiveral.BBB");
const QString kC = QStringLiteral("Quiveral.CCC");

// A folder of three record files of 4-byte records: A holds two records
// (rewritten in place), B one (appended to), C is not there (made).
struct Carpeta {
    CarpetaPrueba c;
    Carpeta()
    {
        EscribirArchivo(en(kA), "aaaaAAAA");
        EscribirArchivo(en(kB), "bbbb");
    }
    QString en(const QString& n) const { return c.en(n); }
    QString diario() const { return en(Diario::kArchivo); }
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
        if (!op.Registro(kA, 2, "XXXX") || !op.Registro(kB, 2, "YYYY") || !op.Registro(kC, 2, "ZZZZ"))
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
        QCOMPARE(LeerArchivo(f.en(kA)), QByteArray("aaaaXXXX"));
        QCOMPARE(LeerArchivo(f.en(kB)), QByteArray("bbbbYYYY"));
        QCOMPARE(LeerArchivo(f.en(kC)), QByteArray(4, '\0') + "ZZZZ");
        QVERIFY(Diario::Vacio(f.c.ruta())); // emptied after the last write
    }

    // A disk that refuses any one write, or the journal: every file as it was.
    void falla_data()
    {
        QTest::addColumn<QString>("archivo");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("fallida");
        for (const QString& n : {kA, kB, kC, Diario::kArchivo}) {
            QTest::addRow("%s cut short", qPrintable(n))
                << n << int(Archivos::Falla::Tipo::Escritura) << 2 << n;
            QTest::addRow("%s not flushed", qPrintable(n))
                << n << int(Archivos::Falla::Tipo::Vaciado) << 0 << n;
        }
    }
    void falla()
    {
        QFETCH(QString, archivo);
        QFETCH(int, tipo);
        QFETCH(int, bytes);
        QFETCH(QString, fallida);
        Carpeta f;
        const auto antes = f.archivos();
        Diario::Operacion op = f.operacion();
        Archivos::InyectarFalla({Archivos::Falla::Tipo(tipo), bytes, archivo});
        const bool hecho = op.Ejecutar();
        Archivos::QuitarFalla();
        QVERIFY(!hecho);
        QCOMPARE(op.Fallida(), fallida);
        QCOMPARE(f.archivos(), antes);
        QVERIFY(!Diario::Decodificar(LeerArchivo(f.diario()))); // nothing left to put back
    }

    // A journal cut short was being written when the process ended: no data
    // write followed it, so it is emptied and nothing is touched. A whole
    // journal puts back every write it names.
    void diarioCortado()
    {
        Carpeta f;
        const auto antes = f.archivos();
        Diario::Operacion op = f.operacion();
        QVERIFY(op.Ejecutar());
        const auto despues = f.archivos();
        const QByteArray diario = Diario::Codificar(op.Escrituras());
        for (qsizetype n = 0; n < diario.size(); ++n) {
            QVERIFY(EscribirArchivo(f.diario(), diario.left(n)));
            QVERIFY(Diario::Recuperar(f.c.ruta(), true));
            QVERIFY2(f.archivos() == despues, qPrintable(QString::number(n)));
            QVERIFY(Diario::Vacio(f.c.ruta()));
        }
        // A byte changed anywhere: not a journal.
        for (qsizetype n = 0; n < diario.size(); n += 7) {
            QByteArray roto = diario;
            roto[n] = char(roto[n] ^ 0x20);
            QVERIFY(EscribirArchivo(f.diario(), roto));
            QVERIFY(Diario::Recuperar(f.c.ruta(), true));
            QCOMPARE(f.archivos(), despues);
        }
        QVERIFY(EscribirArchivo(f.diario(), diario));
        QVERIFY(Diario::Recuperar(f.c.ruta(), true));
        QCOMPARE(f.archivos(), antes);
        QVERIFY(Diario::Vacio(f.c.ruta()));
        // Once put back, a second pass finds nothing to do.
        QVERIFY(EscribirArchivo(f.diario(), diario));
        QVERIFY(Diario::Recuperar(f.c.ruta(), true));
        QCOMPARE(f.archivos(), antes);
    }

    // Taking the folder's lock puts a whole journal back before anything else.
    void alTomarElCerrojo()
    {
        Carpeta f;
        const auto antes = f.archivos();
        Diario::Operacion op = f.operacion();
        QVERIFY(op.Ejecutar());
        QVERIFY(EscribirArchivo(f.diario(), Diario::Codificar(op.Escrituras())));
        {
            const Cerrojo c(f.c.ruta());
            QVERIFY(c);
            QCOMPARE(f.archivos(), antes);
        }
        QVERIFY(Diario::Vacio(f.c.ruta()));
    }

    // Putting back touches only what the operation wrote: a record changed
    // since, or a file another gate appended to after the write, stays.
    void soloLoPropio()
    {
        Carpeta f;
        Diario::Operacion op = f.operacion();
        QVERIFY(op.Ejecutar());
        QVERIFY(EscribirArchivo(f.en(kA), "aaaaWWWW"));     // rewritten by another gate
        QVERIFY(EscribirArchivo(f.en(kB), "bbbbYYYYcccc")); // appended to by another gate
        const auto ajenos = f.archivos();
        QVERIFY(EscribirArchivo(f.diario(), Diario::Codificar(op.Escrituras())));
        QVERIFY(Diario::Recuperar(f.c.ruta(), true));
        QCOMPARE(LeerArchivo(f.en(kA)), ajenos[kA]);
        QCOMPARE(LeerArchivo(f.en(kB)), ajenos[kB]);
        QVERIFY(!QFile::exists(f.en(kC))); // C still as this operation left it: made by it, removed
    }

    // A lengthening write goes where it was planned only while nobody has
    // lengthened the file since: another gate's record is never written over.
    void alargadoEntreTanto()
    {
        Carpeta f;
        const auto antes = f.archivos();
        Diario::Operacion op = f.operacion();
        QVERIFY(EscribirArchivo(f.en(kB), "bbbbOTRA"));
        QVERIFY(!op.Ejecutar());
        QCOMPARE(op.Fallida(), kB);
        auto esperado = antes;
        esperado[kB] = "bbbbOTRA";
        QCOMPARE(f.archivos(), esperado);
    }

    // Where the lock does not keep other gates out, a journal is put back
    // only by the gate that wrote it.
    void sinExclusion()
    {
        Carpeta f;
        const auto antes = f.archivos();
        Diario::Operacion op = f.operacion();
        QVERIFY(op.Ejecutar());
        const auto despues = f.archivos();
        QByteArray ajeno = Diario::Codificar(op.Escrituras());
        auto c = Diario::Decodificar(ajeno);
        QVERIFY(c);
        QVERIFY(!c->puerta.isEmpty());
        // The same journal as written by another gate: its gate is part of the checksum.
        const qsizetype p = ajeno.indexOf(c->puerta);
        ajeno.replace(p, c->puerta.size(), QByteArray(c->puerta.size(), 'x'));
        ajeno.chop(32);
        ajeno += QCryptographicHash::hash(ajeno, QCryptographicHash::Sha256);
        QVERIFY(Diario::Decodificar(ajeno));
        QVERIFY(EscribirArchivo(f.diario(), ajeno));
        QVERIFY(Diario::Recuperar(f.c.ruta(), false));
        QCOMPARE(f.archivos(), despues);
        QCOMPARE(LeerArchivo(f.diario()), ajeno);
        QVERIFY(EscribirArchivo(f.diario(), Diario::Codificar(op.Escrituras())));
        QVERIFY(Diario::Recuperar(f.c.ruta(), false));
        QCOMPARE(f.archivos(), antes);
    }

    // A journal that would write outside its folder is not one of ours.
    void nombresAjenos_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::newRow("parent") << "..";
        QTest::newRow("path") << "../Quiveral.AAA";
        QTest::newRow("absolute") << "/tmp/x";
        QTest::newRow("backslash") << "a\\b";
        QTest::newRow("empty") << "";
        QTest::newRow("the journal") << "Quiveral.JRN";
    }
    void nombresAjenos()
    {
        QFETCH(QString, nombre);
        Diario::Escritura e{nombre, 0, "XXXX", true, 4, "aaaa"};
        QVERIFY(!Diario::Decodificar(Diario::Codificar({e})));
        Carpeta f;
        Diario::Operacion op(f.c.ruta(), QStringLiteral("prueba"));
        QVERIFY(!op.Registro(nombre, 1, "XXXX"));
    }

    // A journal that cannot be put back stays, and no operation goes on
    // the folder while it does.
    void diarioPendiente()
    {
        Carpeta f;
        Diario::Operacion op = f.operacion();
        QVERIFY(op.Ejecutar());
        QVERIFY(EscribirArchivo(f.diario(), Diario::Codificar(op.Escrituras())));
        QVERIFY(QFile::remove(f.en(kA)));
        QVERIFY(QDir().mkdir(f.en(kA))); // a folder where the record file was: unreadable
        QVERIFY(!Diario::Recuperar(f.c.ruta(), true));
        QVERIFY(!Diario::Vacio(f.c.ruta()));
        const auto antes = f.archivos();
        Diario::Operacion otra(f.c.ruta(), QStringLiteral("otra"));
        QVERIFY(otra.Registro(kB, 5, "QQQQ"));
        QVERIFY(!otra.Ejecutar());
        QCOMPARE(otra.Fallida(), Diario::kArchivo);
        QCOMPARE(f.archivos(), antes);
    }
};

QTEST_GUILESS_MAIN(TstDiario)
#include "tst_diario.moc"
