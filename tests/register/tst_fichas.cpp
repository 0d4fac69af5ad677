/*
 * Checks the token lookups against a token file that init makes afresh in a test folder before
 * each test. The lookups read one token's record, find which in-use token holds a key, and build
 * photo paths. Each case writes records straight into the file with EscribirRegistro, then reads
 * them back through Fichas.
 */
#include "almacen.h"
#include "archivoregistros.h"
#include "fichas.h"
#include "guion.h"

#include <QDir>
#include <QTest>

using Fichas::Carga;
using Fichas::Uso;

namespace {

// Builds an in-use record for token n: Ocupada -1 marks it occupied, and Ficha is n as four
// zero-padded digits, so 42 gives "0042", the form BuscarClaveEnUso reports.
RegistroACT dentro(int n, const QString& clave)
{
    RegistroACT r;
    r.Ocupada = -1;
    r.Ficha = QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
    r.Campo1 = clave;
    r.Registro = n;
    return r;
}

} // namespace

class TstFichas : public QObject {
    Q_OBJECT

    CarpetaPrueba c_;
    QString m_;
    QString act_;

private slots:
    void init()
    {
        // Removing and remaking the folder gives every test an empty token file, so records
        // written by one test never reach the next.
        m_ = c_.en(QStringLiteral("Multimedia"));
        QDir(m_).removeRecursively();
        QVERIFY(QDir().mkpath(m_));
        QVERIFY(Almacen::CrearArchivoACT(m_));
        act_ = Almacen::En(m_, Almacen::ACT);
    }

    void leerFicha()
    {
        // Ocupada is left at its default: LeerFicha reports this token free, yet still returns its
        // old key.
        RegistroACT libre;
        libre.Ficha = QStringLiteral("0041");
        libre.Campo1 = QStringLiteral("VIEJA");
        QVERIFY(EscribirRegistro(act_, 41, libre));
        QVERIFY(EscribirRegistro(act_, 42, dentro(42, QStringLiteral("ABC123"))));

        const Carga d = Fichas::LeerFicha(m_, 42);
        QCOMPARE(d.estado, Carga::Estado::Ocupada);
        QCOMPARE(SinBlancos(d.registro.Campo1), QStringLiteral("ABC123"));

        const Carga l = Fichas::LeerFicha(m_, 41);
        QCOMPARE(l.estado, Carga::Estado::Libre);
        QCOMPARE(SinBlancos(l.registro.Campo1), QStringLiteral("VIEJA")); // kept, never shown

        // A short file: a token past its end is free.
        QVERIFY(EscribirArchivo(act_, LeerArchivo(act_).left(188 * 50 + 17)));
        // The cut keeps 50 whole 188-byte records plus 17 bytes of the 51st, so token 60 lies past
        // the data, while token 42 is untouched.
        QCOMPARE(Fichas::LeerFicha(m_, 60).estado, Carga::Estado::Libre);
        QCOMPARE(Fichas::LeerFicha(m_, 42).estado, Carga::Estado::Ocupada);
    }

    void sinArchivo()
    {
        QVERIFY(QFile::remove(act_));
        QCOMPARE(Fichas::LeerFicha(m_, 42).estado, Carga::Estado::SinArchivo);
        QCOMPARE(Fichas::BuscarClaveEnUso(m_, QStringLiteral("ABC"), 1000).estado, Uso::Estado::SinArchivo);
        QVERIFY(!QFile::exists(act_)); // reading never creates it
        QCOMPARE(Fichas::LeerFicha(c_.en(QStringLiteral("no hay")), 1).estado, Carga::Estado::SinArchivo);
    }

    void claveEnUso_data()
    {
        QTest::addColumn<QString>("clave");
        QTest::addColumn<int>("ultima");
        QTest::addColumn<QString>("ficha"); // "" free
        QTest::newRow("capitals against small letters") << "abc123" << 1000 << "0012";
        QTest::newRow("blanks around") << "  ABC123 " << 1000 << "0012";
        QTest::newRow("accented") << "peña" << 1000 << "0300";
        QTest::newRow("no capital in the code page") << "µ5" << 1000 << "0400";
        QTest::newRow("inner blank kept") << "x y" << 1000 << "0450";
        QTest::newRow("inner blank not dropped") << "XY" << 1000 << "";
        QTest::newRow("a token that has left") << "SALIO" << 1000 << "";
        // ultima caps the search at token 11, so the key held by token 12 is not found.
        QTest::newRow("beyond the gate's range") << "ABC123" << 11 << "";
        QTest::newRow("unknown") << "XYZ" << 1000 << "";
    }
    void claveEnUso()
    {
        QFETCH(QString, clave);
        QFETCH(int, ultima);
        QFETCH(QString, ficha);
        // Stored keys differ in case and blanks from the searched ones: token 450 holds " X Y",
        // matched by "x y" but not by "XY". Token 13 has Ocupada 0, so its key counts as free.
        QVERIFY(EscribirRegistro(act_, 12, dentro(12, QStringLiteral("abc123"))));
        QVERIFY(EscribirRegistro(act_, 300, dentro(300, QStringLiteral("PEÑA"))));
        QVERIFY(EscribirRegistro(act_, 400, dentro(400, QStringLiteral("µ5"))));
        QVERIFY(EscribirRegistro(act_, 450, dentro(450, QStringLiteral(" X Y"))));
        RegistroACT salio = dentro(13, QStringLiteral("SALIO"));
        salio.Ocupada = 0;
        QVERIFY(EscribirRegistro(act_, 13, salio));

        const Uso u = Fichas::BuscarClaveEnUso(m_, clave, ultima);
        QCOMPARE(u.estado, ficha.isEmpty() ? Uso::Estado::Libre : Uso::Estado::EnUso);
        QCOMPARE(u.ficha, ficha);
    }

    void rutas_data()
    {
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QString>("foto"); // "" refused
        // The trimmed, upper-cased key goes straight before the four-digit token, so ".." becomes
        // the folder "..0042" and is accepted. A blank key, or one with a slash, backslash, colon
        // or control character, gives no path.
        QTest::newRow("plate") << " abc123 "
                               << "/Imágenes DTL/ABC1230042/0042-1.jpg";
        QTest::newRow("accent") << "peña"
                                << "/Imágenes DTL/PEÑA0042/0042-1.jpg";
        QTest::newRow("empty") << "  "
                               << "";
        QTest::newRow("slash") << "AB/CD"
                               << "";
        QTest::newRow("parent") << ".."
                                << "/Imágenes DTL/..0042/0042-1.jpg";
        QTest::newRow("backslash") << "A\\B"
                                   << "";
        QTest::newRow("colon") << "A:B"
                               << "";
        QTest::newRow("control") << "A\tB"
                                 << "";
    }
    void rutas()
    {
        QFETCH(QString, clave);
        QFETCH(QString, foto);
        const auto f = Fichas::FotoDetalle(m_, clave, 42, 1);
        QCOMPARE(f.value_or(QString()), foto.isEmpty() ? QString() : m_ + foto);
        // The ACT photo is named by the token alone, padded to six digits: 42 gives 000042.jpg.
        QCOMPARE(Fichas::RutaFotoACT(m_, 42), m_ + QStringLiteral("/Imágenes ACT/000042.jpg"));
    }
};

QTEST_GUILESS_MAIN(TstFichas)
#include "tst_fichas.moc"
