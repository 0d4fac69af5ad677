/*
 * Unit tests for the code store of a shared folder. The tests cover issued codes kept per token,
 * multi-use codes kept in fixed 93-byte slots, code generation, count parsing and the search for a
 * free token. The Compartida fixture builds a temporary shared folder and writes raw token and
 * slot bytes by hand. The writes go through correr, which takes the folder's lock, plans into a
 * journal operation and then runs it, so each check sees what an entry would leave on disk. Most
 * checks compare whole files byte for byte, so any untouched neighbouring slot is proven
 * unchanged.
 */
#include "almacen.h"
#include "archivoregistros.h"
#include "cerrojo.h"
#include "codigos.h"
#include "diario.h"
#include "formatos.h"
#include "guion.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <functional>

// Lets the test data tables carry the free-token state enum through addColumn and QFETCH.
Q_DECLARE_METATYPE(Codigos::FichaLibre::Estado)

namespace {

// Returns the given text as a fixed-width field of ancho bytes, as the records store it.
QByteArray t(const char* cp1252, int ancho)
{
    return BytesTexto(cp1252, ancho);
}

// Lets the record builders below read as a plain list of fields.
constexpr auto le = &BytesNumero;

// The bytes of a multi-use code record, written by hand.
QByteArray cfr(const char* codigo, const char* campo1, int modo, const char* fecha, int restantes)
{
    // The widths add up to 50 + 20 + 1 + 20 + 2 = 93 bytes, the slot size that the other tests
    // multiply by.
    return t(codigo, 50) + t(campo1, 20) + le(modo, 1) + t(fecha, 20) + le(quint16(restantes), 2);
}

QByteArray ficha(bool ocupada)
{
    // A default record with only its inside flag set: -1 for a token inside, 0 for a free one.
    RegistroACT r;
    r.Ocupada = ocupada ? -1 : 0;
    // The record's own encoding gives the token file its real record length.
    return r.codificar();
}

// A shared folder in a temporary place.
struct Compartida {
    // The folder lives as long as the fixture, so each test row starts from an empty folder.
    CarpetaPrueba carpeta;
    QString ruta() const { return carpeta.ruta(); }
    QString archivo(const QString& nombre) const { return Almacen::En(ruta(), nombre); }
    // The token file: `adentro` marks tokens 1..n as inside ('1') or free ('0').
    void fichas(const QString& adentro) const
    {
        // Writes one record per character, so token n is the nth character. A failed write is
        // recorded by QVERIFY, which returns only from this helper.
        QByteArray b;
        for (QChar c : adentro)
            b += ficha(c == u'1');
        QVERIFY(EscribirArchivo(archivo(Almacen::ACT), b));
    }
    QByteArray cfr() const { return LeerArchivo(archivo(Almacen::CFR)); }
};

// The one code that the CDB and CFR helpers write and look up.
const QString kCodigo = QStringLiteral("A1B2C3D4E5F6");

// The codes are written as an entry writes them: planned into an operation
// under the shared folder's lock, then run.
bool correr(const QString& compartida, const std::function<bool(Diario::Operacion&)>& planear)
{
    // The lock is taken first and held until the operation has run. If it is not held, the &&
    // chain stops before planning, and nothing is planned or run.
    const Cerrojo cerrojo(compartida);
    Diario::Operacion op(compartida, QStringLiteral("entrada"));
    return cerrojo && planear(op) && op.Ejecutar();
}

bool guardarCDB(const QString& compartida, qint64 ficha, const QString& textoFicha)
{
    return correr(compartida, [&](Diario::Operacion& op) {
        return Codigos::PlanearCodigoCDB(op, compartida, ficha, kCodigo, textoFicha);
    });
}

// The slot written, or nothing.
std::optional<qint64> nuevoCFR(const QString& compartida, const RegistroCFR& r)
{
    // Holds what the plan returned, but it is reported only if the operation also ran.
    std::optional<qint64> n;
    const bool hecho = correr(compartida, [&](Diario::Operacion& op) {
        n = Codigos::PlanearCodigoCFR(op, compartida, r);
        return n.has_value();
    });
    return hecho ? n : std::nullopt;
}

// A scanned code counted down by an entry: NoEscrito when the count-down was
// planned but not written.
Codigos::Uso usarCFR(const QString& compartida, qint64 numero)
{
    // The value stays NoEscrito if the lock fails, because planear is then never called.
    auto u = Codigos::Uso::NoEscrito;
    const bool hecho = correr(compartida, [&](Diario::Operacion& op) {
        u = Codigos::PlanearUsoCFR(op, compartida, numero, kCodigo);
        // Only a planned write lets the operation run. Cambiado and Igual make planear return
        // false, so nothing is run for them.
        return u == Codigos::Uso::Escrito;
    });
    // These outcomes pass through unchanged even though correr returned false. Only an Escrito
    // whose write failed is reported as NoEscrito.
    return u == Codigos::Uso::Escrito && !hecho ? Codigos::Uso::NoEscrito : u;
}

} // namespace

class TstCodigos : public QObject {
    Q_OBJECT

private slots:
    void codigosNuevos()
    {
        // Twelve characters, digits or capital letters only.
        const QRegularExpression forma(QStringLiteral("^[0-9A-Z]{12}$"));
        QSet<QString> vistos;
        qint64 digitos = 0;
        for (int i = 0; i < 1000; ++i) {
            const QString c = Codigos::GenerarCodigo();
            QVERIFY2(forma.match(c).hasMatch(), qPrintable(c));
            vistos.insert(c);
            for (QChar x : c)
                digitos += x.isDigit();
        }
        // All 1000 codes must differ, so a set of 1000 proves no repeats.
        QCOMPARE(vistos.size(), 1000);
        // Digit or letter with equal chance (not one of 36 characters alike,
        // which would give 28 % digits).
        QVERIFY2(digitos > 5400 && digitos < 6600, qPrintable(QString::number(digitos)));
    }

    void cuenta_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<qint64>("n");
        QTest::newRow("entero") << "3" << qint64(3);
        // The two middle rows show ties rounding to the even neighbour (2.5 to 2, 3.5 to 4). Both
        // a comma and a point are accepted as the decimal mark.
        QTest::newRow("coma, mitad al par de abajo") << "2,5" << qint64(2);
        QTest::newRow("punto, mitad al par de arriba") << "3.5" << qint64(4);
        QTest::newRow("coma") << "1,7" << qint64(2);
        QTest::newRow("media") << ".5" << qint64(0);
        QTest::newRow("vacio") << "" << qint64(0);
        // A leading number is read and the rest ignored. Empty text gives 0.
        QTest::newRow("numero inicial") << "12x" << qint64(12);
    }

    void cuenta()
    {
        QFETCH(QString, texto);
        QFETCH(qint64, n);
        QCOMPARE(Codigos::Cuenta(texto), n);
    }

    void primeraFichaLibre_data()
    {
        using E = Codigos::FichaLibre::Estado;
        QTest::addColumn<QString>("adentro"); // "-": no token file
        QTest::addColumn<int>("primera");
        QTest::addColumn<int>("ultima");
        QTest::addColumn<E>("estado");
        QTest::addColumn<int>("ficha");
        QTest::newRow("1 a 3 adentro") << "1110000000" << 1 << 10 << E::Libre << 4;
        QTest::newRow("todas adentro") << "1111111111" << 1 << 10 << E::Lleno << 0;
        // Token 1 is free but lies below the range 2 to 4, and tokens 2 to 4 are inside, so
        // nothing is free.
        QTest::newRow("libre fuera del rango") << "0111" << 2 << 4 << E::Lleno << 0;
        QTest::newRow("desde la primera del rango") << "0010" << 3 << 4 << E::Libre << 4;
        // A last token below the first gives SinRango, whatever the file holds.
        QTest::newRow("rango vacio") << "0000000000" << 5 << 4 << E::SinRango << 0;
        // A first of 0 behaves like 1: token 1 is inside, so token 2 is returned.
        QTest::newRow("primera 0") << "1000" << 0 << 4 << E::Libre << 2;
        // Tokens past the end of the file count as free. With two tokens inside, token 3 is the
        // first free one.
        QTest::newRow("pasado el final del archivo") << "11" << 1 << 10 << E::Libre << 3;
        QTest::newRow("rango pasado el final") << "11" << 5 << 10 << E::Libre << 5;
        QTest::newRow("sin archivo") << "-" << 1 << 10 << E::SinArchivo << 0;
    }

    void primeraFichaLibre()
    {
        using E = Codigos::FichaLibre::Estado;
        QFETCH(QString, adentro);
        QFETCH(int, primera);
        QFETCH(int, ultima);
        QFETCH(E, estado);
        QFETCH(int, ficha);
        Compartida c;
        if (adentro != u"-")
            c.fichas(adentro);
        // Tokens are numbered from 1, matching the characters of adentro.
        const Codigos::FichaLibre r = Codigos::PrimeraFichaLibre(c.ruta(), primera, ultima);
        QCOMPARE(r.estado, estado);
        QCOMPARE(r.ficha, ficha);
    }

    void codigoEmitido()
    {
        Compartida c;
        const QString cdb = c.archivo(Almacen::CDB);
        // No issued-code file: nothing is written, nothing is created.
        QVERIFY(!guardarCDB(c.ruta(), 42, "0042"));
        QVERIFY(!QFile::exists(cdb));

        QVERIFY(Almacen::CrearArchivoCDB(c.ruta()));
        const QByteArray antes = LeerArchivo(cdb);
        QVERIFY(guardarCDB(c.ruta(), 42, "0042"));
        const QByteArray despues = LeerArchivo(cdb);
        // The file keeps its size, so the record is written over its fixed place rather than
        // added.
        QCOMPARE(despues.size(), antes.size());
        // Each record is 54 bytes: a 50-byte code and the 4-byte token text. Token 42's record
        // starts at 41 × 54 = 2214 when records are numbered from 1.
        QCOMPARE(despues.mid(2214, 54), t("A1B2C3D4E5F6", 50) + "0042");
        // Every byte outside token 42's record is unchanged.
        QCOMPARE(despues.left(2214) + despues.mid(2268), antes.left(2214) + antes.mid(2268));

        // Found only while its token is inside; trimmed and without letter case.
        c.fichas(QString(41, u'0') + u'1');
        QCOMPARE(Codigos::BuscarCodigoCDB(c.ruta(), QStringLiteral(" a1b2c3d4e5f6 "), 1000),
                 std::optional<QString>("0042"));
        // With 41 as the last argument the same live code is not returned.
        QCOMPARE(Codigos::BuscarCodigoCDB(c.ruta(), kCodigo, 41), std::nullopt);
        QCOMPARE(Codigos::BuscarCodigoCDB(c.ruta(), QStringLiteral("A1B2C3D4E5F7"), 1000), std::nullopt);
        // An empty code never matches, even though blank records exist.
        QCOMPARE(Codigos::BuscarCodigoCDB(c.ruta(), QString(), 1000), std::nullopt);
        // A stale code: the token has left at a gate that did not blank it.
        c.fichas(QString(42, u'0'));
        QCOMPARE(Codigos::BuscarCodigoCDB(c.ruta(), kCodigo, 1000), std::nullopt);
        // A stale record before a live one of the same code.
        QVERIFY(guardarCDB(c.ruta(), 7, "0007"));
        c.fichas(QString(41, u'0') + u'1');
        QCOMPARE(Codigos::BuscarCodigoCDB(c.ruta(), kCodigo, 1000), std::optional<QString>("0042"));

        // A folder in the file's place is never written.
        Compartida d;
        // A directory in place of the file makes both the write and the lookup fail.
        QVERIFY(QDir().mkpath(d.archivo(Almacen::CDB)));
        QVERIFY(!guardarCDB(d.ruta(), 42, "0042"));
        QCOMPARE(Codigos::BuscarCodigoCDB(d.ruta(), kCodigo, 1000), std::nullopt);
    }

    void registroNuevo_data()
    {
        QTest::addColumn<int>("modo");
        QTest::addColumn<qint64>("cuenta");
        QTest::addColumn<QByteArray>("bytes");
        // The stored count is one less than the count given: 3 entries store 2, and 2 days store
        // 1. For modo 0 the date is left blank even though one is passed.
        QTest::newRow("3 entradas") << 0 << qint64(3) << cfr("A1B2C3D4E5F6", "ABC123", 0, "", 2);
        QTest::newRow("2 dias") << 1 << qint64(2)
                                << cfr("A1B2C3D4E5F6", "ABC123", 1, "08:15  (10/03/2025)", 1);
        QTest::newRow("1 dia") << 1 << qint64(1)
                               << cfr("A1B2C3D4E5F6", "ABC123", 1, "08:15  (10/03/2025)", 0);
        // A modo of -1 is stored as 0.
        QTest::newRow("sin modo elegido") << -1 << qint64(2) << cfr("A1B2C3D4E5F6", "ABC123", 0, "", 1);
    }

    void registroNuevo()
    {
        QFETCH(int, modo);
        QFETCH(qint64, cuenta);
        QFETCH(QByteArray, bytes);
        Compartida c;
        // Code, field and date are passed with padding to show they are trimmed before being
        // stored.
        const RegistroCFR r =
            Codigos::RegistroNuevo(QStringLiteral(" A1B2C3D4E5F6 "), QStringLiteral("ABC123  "), modo,
                                   QStringLiteral("08:15  (10/03/2025) "), cuenta);
        // The file is created with its first record.
        QCOMPARE(nuevoCFR(c.ruta(), r), std::optional<qint64>(1));
        QCOMPARE(c.cfr(), bytes);
    }

    // A slot whose code shows blank is free: blanks, or zero bytes (a
    // foreign or damaged file), which the screen shows as blanks.
    void ranuraLibreReutilizada_data()
    {
        QTest::addColumn<QByteArray>("libre"); // slot 2 as stored
        // Everything after the 50-byte code, reused for the free-slot variants.
        const QByteArray resto = cfr("", "Y", 0, "", 1).mid(50);
        QTest::newRow("blank code") << cfr("", "Y", 0, "", 1);
        QTest::newRow("code of zero bytes") << QByteArray(50, '\0') + resto;
        QTest::newRow("code of blanks and zero bytes")
            << QByteArray(20, '\0') + QByteArray(10, ' ') + QByteArray(20, '\0') + resto;
        // A whole slot of zero bytes, 93 of them, also counts as free.
        QTest::newRow("all zero bytes") << QByteArray(93, '\0');
    }
    void ranuraLibreReutilizada()
    {
        QFETCH(QByteArray, libre);
        Compartida c;
        const QByteArray uno = cfr("AAAAAAAAAAAA", "X", 0, "", 4);
        const QByteArray tres = cfr("CCCCCCCCCCCC", "Z", 1, "08:15  (10/03/2025)", 2);
        QVERIFY(EscribirArchivo(c.archivo(Almacen::CFR), uno + libre + tres));
        const RegistroCFR r = Codigos::RegistroNuevo(kCodigo, "ABC123", 0, "", 3);
        // Slot 2 is reused rather than a fourth slot being added.
        QCOMPARE(nuevoCFR(c.ruta(), r), std::optional<qint64>(2));
        QCOMPARE(c.cfr(), uno + cfr("A1B2C3D4E5F6", "ABC123", 0, "", 2) + tres);
        // No free slot left: appended.
        QCOMPARE(nuevoCFR(c.ruta(), r), std::optional<qint64>(4));
        QCOMPARE(c.cfr().size(), 4 * 93);
    }

    void nuevoCodigoQueNoSeEscribe()
    {
        // A folder in the file's place: nothing written, nothing reported as written.
        Compartida c;
        QVERIFY(QDir().mkpath(c.archivo(Almacen::CFR)));
        // With a directory in place of the slot file, the new code, its use and its lookup all
        // report nothing done.
        QCOMPARE(nuevoCFR(c.ruta(), Codigos::RegistroNuevo(kCodigo, "ABC123", 0, "", 3)), std::nullopt);
        QCOMPARE(usarCFR(c.ruta(), 1), Codigos::Uso::NoEscrito);
        QCOMPARE(Codigos::BuscarCodigoCFR(c.ruta(), kCodigo, QDate(2025, 3, 10)).estado,
                 Codigos::Hallazgo::Estado::NoHallado);
    }

    void codigoDeEntradasSeAgota()
    {
        Compartida c;
        const QByteArray otro = cfr("ZZZZZZZZZZZZ", "Q", 0, "", 5);
        // The code is in slot 2, so the search must pass over slot 1.
        QVERIFY(EscribirArchivo(c.archivo(Almacen::CFR), otro + cfr("A1B2C3D4E5F6", "ABC123", 0, "", 2)));
        const QDate hoy(2025, 3, 10);

        // Lowercase input still matches the stored capitals.
        Codigos::Hallazgo h = Codigos::BuscarCodigoCFR(c.ruta(), QStringLiteral("a1b2c3d4e5f6"), hoy);
        QCOMPARE(h.estado, Codigos::Hallazgo::Estado::Valido);
        QCOMPARE(h.numero, qint64(2));
        // mostrar equals the stored remaining count here (2).
        QCOMPARE(h.mostrar, qint64(2));
        QCOMPARE(h.registro.Campo1.trimmed(), QStringLiteral("ABC123"));
        QCOMPARE(usarCFR(c.ruta(), 2), Codigos::Uso::Escrito);
        // One use takes the stored count from 2 to 1 and leaves slot 1 untouched.
        QCOMPARE(c.cfr(), otro + cfr("A1B2C3D4E5F6", "ABC123", 0, "", 1));

        QCOMPARE(Codigos::BuscarCodigoCFR(c.ruta(), kCodigo, hoy).mostrar, qint64(1));
        // At a stored count of 1 the use frees the slot rather than writing 0.
        QCOMPARE(usarCFR(c.ruta(), 2), Codigos::Uso::Escrito);
        // Used up: only the code is blanked.
        QCOMPARE(c.cfr(), otro + cfr("", "ABC123", 0, "", 1));
        QCOMPARE(Codigos::BuscarCodigoCFR(c.ruta(), kCodigo, hoy).estado,
                 Codigos::Hallazgo::Estado::NoHallado);
        // A scan of the used-up code never counts down the slot's next owner.
        QCOMPARE(usarCFR(c.ruta(), 2), Codigos::Uso::Cambiado);
        QCOMPARE(c.cfr(), otro + cfr("", "ABC123", 0, "", 1));
    }

    // A code stored padded with zero bytes in place of blanks (a foreign or
    // damaged file) is the code the screen shows: the issued code finds its
    // token, the multi-use code is found and counted down, and an expired
    // days code is freed. What is written back holds blanks, not zero bytes.
    void codigoRellenoConCeros_data()
    {
        QTest::addColumn<QByteArray>("campo"); // the 50 bytes of the stored code
        const auto b = [](const char* s, int n) {
            return QByteArray(s, n);
        };
        QTest::newRow("blanks") << t("A1B2C3D4E5F6", 50);
        // Lowercase and zero-padded, yet it must match kCodigo.
        QTest::newRow("zeros after") << QByteArray("a1b2c3d4e5f6") + QByteArray(38, '\0');
        QTest::newRow("zeros before and after")
            << QByteArray(3, '\0') + "A1B2C3D4E5F6" + QByteArray(35, '\0');
        QTest::newRow("blanks and zeros mixed")
            << b(" \0 ", 3) + "A1B2C3D4E5F6" + b("\0 \0", 3) + QByteArray(32, ' ');
    }
    void codigoRellenoConCeros()
    {
        QFETCH(QByteArray, campo);
        Compartida c;
        QVERIFY(Almacen::CrearArchivoCDB(c.ruta()));
        QVERIFY(
            ArchivoRegistros::escribir(c.archivo(Almacen::CDB), RegistroCDB::kLongitud, 42, campo + "0042"));
        c.fichas(QString(41, u'0') + u'1');
        QCOMPARE(Codigos::BuscarCodigoCDB(c.ruta(), kCodigo, 1000), std::optional<QString>("0042"));

        const QByteArray primero = cfr("ZZZZZZZZZZZZ", "Q", 0, "", 5);
        // The stored code variant followed by the fields of an entries code with 2 left.
        const QByteArray entradas = campo + cfr("", "ABC123", 0, "", 2).mid(50);
        // A days code dated 10/03/2025 with nothing left, so it expires the next day.
        const QByteArray vencido = campo + cfr("", "ABC123", 1, "08:15  (10/03/2025)", 0).mid(50);
        QVERIFY(EscribirArchivo(c.archivo(Almacen::CFR), primero + entradas));
        const QDate hoy(2025, 3, 10);
        const Codigos::Hallazgo h = Codigos::BuscarCodigoCFR(c.ruta(), kCodigo, hoy);
        QCOMPARE(h.estado, Codigos::Hallazgo::Estado::Valido);
        QCOMPARE(h.numero, qint64(2));
        QCOMPARE(h.mostrar, qint64(2));
        QCOMPARE(usarCFR(c.ruta(), 2), Codigos::Uso::Escrito);
        // The code stays as stored, its zero bytes written as blanks.
        QCOMPARE(c.cfr(),
                 primero + QByteArray(campo).replace('\0', ' ') + cfr("", "ABC123", 0, "", 1).mid(50));

        QVERIFY(EscribirArchivo(c.archivo(Almacen::CFR), primero + vencido));
        QCOMPARE(Codigos::BuscarCodigoCFR(c.ruta(), kCodigo, hoy.addDays(1)).estado,
                 Codigos::Hallazgo::Estado::Vencido);
        // The expired code is replaced by 50 blanks, and the other fields stay as stored.
        QCOMPARE(c.cfr(), primero + t("", 50) + vencido.mid(50));
    }

    void ranuraCambiadaEntreEscaneoYEntrada_data()
    {
        QTest::addColumn<QByteArray>("hallada"); // the slot as the entry finds it
        QTest::addColumn<int>("uso");
        // The scan saw kCodigo in slot 2. Each row is what the entry then finds there.
        QTest::newRow("liberada") << cfr("", "ABC123", 0, "", 2) << int(Codigos::Uso::Cambiado);
        QTest::newRow("reutilizada") << cfr("QQQQQQQQQQQQ", "OTRA", 0, "", 7) << int(Codigos::Uso::Cambiado);
        // Another gate already counted 2 down to 1, so this use, now at 1, frees the slot.
        QTest::newRow("descontada en otra porteria")
            << cfr("A1B2C3D4E5F6", "ABC123", 0, "", 1) << int(Codigos::Uso::Escrito);
        // A days code is not counted down per entry, so nothing is written.
        QTest::newRow("codigo de dias")
            << cfr("A1B2C3D4E5F6", "ABC123", 1, "08:15  (10/03/2025)", 3) << int(Codigos::Uso::Igual);
        // An empty row leaves the file with only slot 1, so slot 2 no longer exists.
        QTest::newRow("pasado el final") << QByteArray() << int(Codigos::Uso::Cambiado);
    }

    void ranuraCambiadaEntreEscaneoYEntrada()
    {
        QFETCH(QByteArray, hallada);
        QFETCH(int, uso);
        Compartida c;
        const QByteArray primero = cfr("ZZZZZZZZZZZZ", "Q", 0, "", 5);
        QVERIFY(EscribirArchivo(c.archivo(Almacen::CFR), primero + hallada));
        // The use checks the slot as it is now, against kCodigo, not as it was at scan time.
        QCOMPARE(int(usarCFR(c.ruta(), 2)), uso);
        if (uso == int(Codigos::Uso::Escrito))
            QCOMPARE(c.cfr(), primero + cfr("", "ABC123", 0, "", 1)); // counted down as found: used up
        else
            QCOMPARE(c.cfr(), primero + hallada);
    }

    void codigoDeDias_data()
    {
        QTest::addColumn<QString>("fecha");
        QTest::addColumn<QDate>("hoy");
        QTest::addColumn<int>("mostrar"); // 0: not accepted, slot freed
        const QString f = QStringLiteral("08:15  (10/03/2025)");
        // The stored count is 1 and the date is 10/03/2025. The code is shown on the first and
        // second day and expires on the third.
        QTest::newRow("primer dia") << f << QDate(2025, 3, 10) << 2;
        QTest::newRow("segundo dia") << f << QDate(2025, 3, 11) << 1;
        QTest::newRow("tercer dia") << f << QDate(2025, 3, 12) << 0;
        // A scan on the day before the stored date is still accepted, with 1 shown.
        QTest::newRow("dia anterior") << f << QDate(2025, 3, 9) << 1;
        QTest::newRow("fecha en blanco") << QString() << QDate(2025, 3, 10) << 0;
        QTest::newRow("fecha ilegible") << QStringLiteral("08:15  (xx/yy/zzzz)") << QDate(2025, 3, 10) << 0;
        // Days are counted on the calendar: 2024 has 29 February, so 1 March is the third day and
        // expires.
        QTest::newRow("fin de mes") << QStringLiteral("23:59  (28/02/2024)") << QDate(2024, 3, 1) << 0;
        QTest::newRow("bisiesto") << QStringLiteral("23:59  (28/02/2024)") << QDate(2024, 2, 29) << 1;
    }

    void codigoDeDias()
    {
        QFETCH(QString, fecha);
        QFETCH(QDate, hoy);
        QFETCH(int, mostrar);
        Compartida c;
        const QByteArray primero = cfr("ZZZZZZZZZZZZ", "Q", 0, "", 5);
        // Holds a count of 1 on every row, so the rows differ only by date and today.
        const QByteArray ranura = cfr("A1B2C3D4E5F6", "ABC123", 1, fecha.toLatin1().constData(), 1);
        QVERIFY(EscribirArchivo(c.archivo(Almacen::CFR), primero + ranura));
        const Codigos::Hallazgo h = Codigos::BuscarCodigoCFR(c.ruta(), kCodigo, hoy);
        if (mostrar > 0) {
            QCOMPARE(h.estado, Codigos::Hallazgo::Estado::Valido);
            QCOMPARE(h.mostrar, qint64(mostrar));
            // A valid days code leaves the file untouched.
            QCOMPARE(c.cfr(), primero + ranura);
        } else {
            QCOMPARE(h.estado, Codigos::Hallazgo::Estado::Vencido);
            // An expired code frees its slot during the lookup itself: the code becomes 50 blanks
            // and the rest is kept.
            QCOMPARE(c.cfr(), primero + t("", 50) + ranura.mid(50));
        }
    }

    void archivoGrandeEnBloques()
    {
        // Codes past several read blocks, and a partial record at the end.
        Compartida c;
        QByteArray b;
        for (int i = 1; i <= 2000; ++i)
            b += cfr(QStringLiteral("X%1").arg(i, 11, 10, QChar(u'0')).toLatin1().constData(), "", 0, "", 3);
        QVERIFY(EscribirArchivo(c.archivo(Almacen::CFR), b + "AB"));
        // The first and last slots, plus runs of neighbours in the middle of the file.
        for (int n : {1, 704, 705, 706, 1410, 2000}) {
            const QString codigo = QStringLiteral("X%1").arg(n, 11, 10, QChar(u'0'));
            const Codigos::Hallazgo h = Codigos::BuscarCodigoCFR(c.ruta(), codigo, QDate(2025, 3, 10));
            QCOMPARE(h.numero, qint64(n));
        }
        // The partial tail is not a slot: a new code goes at count + 1.
        QCOMPARE(nuevoCFR(c.ruta(), Codigos::RegistroNuevo(kCodigo, "", 0, "", 2)),
                 std::optional<qint64>(2001));
        // 2001 × 93 = 186093 bytes exactly. The new slot starts at 2000 × 93, so the two stray
        // bytes are covered by it and not kept after it.
        QCOMPARE(c.cfr().size(), 2001 * 93);
    }
};

// Runs the tests without creating an application object.
QTEST_APPLESS_MAIN(TstCodigos)
#include "tst_codigos.moc"
