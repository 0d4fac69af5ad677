/*
 * Tests how the administrator lock is loaded and stored across two files. One is the log, made of
 * 46-byte records, whose 5001st record holds a password field and a function mask; the other is a
 * separate password file holding one pbkdf2-sha256 line. The slots check several cases: a
 * clear-text password in the log moves into an owner-only hash file and is replaced by asterisks;
 * a folder lock held by another copy delays that move and blocks a store; a failed write leaves
 * both files unchanged; bad input yields no password. init points ext and clave at fresh paths in
 * one shared folder before every slot.
 */
#include "archivos.h"
#include "bloqueo.h"
#include "cerrojo.h"
#include "cerrojoajeno.h"
#include "guion.h"
#include "registroextras.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Every stored line therefore begins with count 1000, the floor that crear raises lower counts to.
constexpr int kPocas = 1000; // iterations: enough to test, quick to run

// Shorthand for BytesNumero, called here with a value and a width.
constexpr auto le = &BytesNumero;

constexpr auto texto = &BytesCampoTexto;

// Builds the expected final record: date and mask as text fields, then fixed numeric and constant
// bytes, then zero padding up to 46 bytes. It follows the 5000 end markers, hence the name.
QByteArray registro5001(const QByteArray& fecha, const QByteArray& mascara)
{
    QByteArray b = texto(fecha) + texto(mascara) + le(0, 2) + le(0, 8) + "\xFF\xFF" + le(0, 2);
    return b + QByteArray(46 - b.size(), '\0');
}

// Returns true only when the owner can read and write and no group or other permission bit is set.
bool soloDueno(const QString& ruta)
{
    const auto p = QFile::permissions(ruta);
    const auto otros = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                       QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return (p & otros) == 0 && (p & QFileDevice::ReadOwner) && (p & QFileDevice::WriteOwner);
}

// A password file line with this count and a salt and hash of the right sizes.
QByteArray lineaClave(const QByteArray& iteraciones)
{
    // Salt and hash are 16 and 32 filler bytes in base64, so only the count differs between rows.
    return "pbkdf2-sha256$" + iteraciones + '$' + QByteArray(16, 's').toBase64() + '$' +
           QByteArray(32, 'h').toBase64() + '\n';
}

// Five thousand copies of the encoded end marker, which make up the log before the password
// record.
QByteArray marcas()
{
    return RegistroExtras::MarcaFin().codificar().repeated(5000);
}

} // namespace

// The folder lives for the whole run and is shared by every slot; ext and clave are recomputed and
// their files removed before each slot.
class TstBloqueo : public QObject {
    Q_OBJECT

    CarpetaPrueba carpeta;
    QString ext, clave;

private slots:
    void init()
    {
        // Removing both files means each slot starts with neither file unless it writes them
        // itself.
        ext = carpeta.en("Quiveral.EXT");
        clave = carpeta.en("Quiveral.PWD");
        QFile::remove(ext);
        QFile::remove(clave);
    }

    // With no files, loading creates the log: 5000 markers plus a record with an empty password
    // and an 18-character mask of zeros. No password file is written.
    void puertaNueva()
    {
        const Bloqueo::Estado e = Bloqueo::CargarContraseña(ext, clave, kPocas);
        QVERIFY(e.Contraseña.vacia());
        QCOMPARE(e.MascaraBloqueo, QStringLiteral("000000000000000000"));
        QVERIFY(!Bloqueo::IndicadorActivo(e));
        const QByteArray b = LeerArchivo(ext);
        QCOMPARE(b.size(), 5001 * 46);
        QCOMPARE(b.left(5000 * 46), marcas());
        QCOMPARE(b.mid(5000 * 46), registro5001("", "000000000000000000"));
        QVERIFY(!QFile::exists(clave));
    }

    void claveEnClaroSeConvierte()
    {
        QVERIFY(EscribirArchivo(ext, marcas() + registro5001("12345", "00000000001")));
        const Bloqueo::Estado e = Bloqueo::CargarContraseña(ext, clave, kPocas);
        QVERIFY(!e.Contraseña.vacia());
        QVERIFY(e.Contraseña.comprobar("12345"));
        QVERIFY(!e.Contraseña.comprobar("12346"));
        // The 11-character stored mask reads back padded with zeros to 18. Its '1' at index 10 is
        // what makes the indicator active.
        QCOMPARE(e.MascaraBloqueo, QStringLiteral("000000000010000000"));
        QVERIFY(Bloqueo::IndicadorActivo(e));

        // The digits are gone from the log; the mask stays as it was stored.
        const QByteArray b = LeerArchivo(ext);
        QCOMPARE(b.size(), 5001 * 46);
        QCOMPARE(b.mid(5000 * 46), registro5001("*****", "00000000001"));
        const QByteArray guardada = LeerArchivo(clave);
        QVERIFY(guardada.startsWith("pbkdf2-sha256$1000$"));
        QVERIFY(!guardada.contains("12345"));
        // The new hash file is readable and writable by its owner only.
        QVERIFY(soloDueno(clave));

        // The next start reads the hash.
        const Bloqueo::Estado otra = Bloqueo::CargarContraseña(ext, clave, kPocas);
        QVERIFY(otra.Contraseña.comprobar("12345"));
        // Reloading leaves the hash file unchanged byte for byte.
        QCOMPARE(LeerArchivo(clave), guardada);
    }

    // With the folder held by another copy the password is still read and
    // in force; its move waits for a start that gets the lock. So does a
    // store, which reports the folder busy and leaves both files as they were.
    void carpetaOcupada()
    {
        const QByteArray antes = marcas() + registro5001("12345", "1");
        QVERIFY(EscribirArchivo(ext, antes));
        // Shortens the lock wait so the busy cases return quickly. It is restored to kEspera after
        // the block, before the load that is expected to do the move.
        Cerrojo::FijarEspera(std::chrono::milliseconds(100));
        {
            // Holds the folder lock for the life of this block, as another running copy would.
            CerrojoAjeno otra(carpeta.ruta());
            QVERIFY(otra.tomado());
            Bloqueo::Estado e = Bloqueo::CargarContraseña(ext, clave, kPocas);
            QVERIFY(e.Contraseña.comprobar("12345"));
            // ClaveNoGuardada stays false even though the move did not happen.
            QVERIFY(!e.ClaveNoGuardada);
            e.Contraseña = ClaveAdministrador::crear("54321", kPocas);
            QCOMPARE(Bloqueo::CopiarContraseña(ext, clave, e), Bloqueo::Guardado::Ocupado);
            QCOMPARE(LeerArchivo(ext), antes);
            QVERIFY(!QFile::exists(clave));
        }
        Cerrojo::FijarEspera(Cerrojo::kEspera);
        QVERIFY(Bloqueo::CargarContraseña(ext, clave, kPocas).Contraseña.comprobar("12345"));
        // Once the lock is released, the next load moves the password and masks the digits in the
        // log.
        QCOMPARE(LeerArchivo(ext).mid(5000 * 46), registro5001("*****", "1"));
    }

    // Every row must load as no password, keep the indicator off and leave the log unchanged byte
    // for byte. The mask column is the part still read.
    void sinClaveUtil_data()
    {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QByteArray>("archivoClave");
        QTest::addColumn<QString>("mascara");
        // Asterisks in the log with no usable password file give no password. A missing, damaged
        // or out-of-range file is treated the same, and the mask '1' still reads back padded to
        // 18.
        QTest::newRow("marca sin archivo de clave")
            << marcas() + registro5001("*****", "1") << QByteArray() << "100000000000000000";
        QTest::newRow("archivo de clave danado")
            << marcas() + registro5001("*****", "1") << QByteArray("basura") << "100000000000000000";
        // An altered count would keep every check of a typed password busy.
        QTest::newRow("cuenta enorme")
            << marcas() + registro5001("*****", "1") << lineaClave("2147483647") << "100000000000000000";
        QTest::newRow("cuenta bajo el piso")
            << marcas() + registro5001("*****", "1") << lineaClave("999") << "100000000000000000";
        // Digits with an empty mask give no password and are neither moved nor masked in the log.
        QTest::newRow("sin mascara") << marcas() + registro5001("12345", "") << QByteArray()
                                     << "000000000000000000";
        // A log of only 10 records, or a last record filled with 0x09 bytes, is not read as
        // holding a password or mask.
        QTest::newRow("log corto") << QByteArray(10 * 46, '\0') << QByteArray() << "000000000000000000";
        QTest::newRow("registro ajeno")
            << marcas() + QByteArray(46, '\x09') << QByteArray() << "000000000000000000";
    }

    void sinClaveUtil()
    {
        QFETCH(QByteArray, log);
        QFETCH(QByteArray, archivoClave);
        QFETCH(QString, mascara);
        QVERIFY(EscribirArchivo(ext, log));
        if (!archivoClave.isEmpty())
            QVERIFY(EscribirArchivo(clave, archivoClave));
        const Bloqueo::Estado e = Bloqueo::CargarContraseña(ext, clave, kPocas);
        QVERIFY(e.Contraseña.vacia());
        QCOMPARE(e.MascaraBloqueo, mascara);
        QVERIFY(!Bloqueo::IndicadorActivo(e));
        QCOMPARE(LeerArchivo(ext), log); // nothing rewritten
    }

    // A folder at the log's path cannot be read as a file. Loading gives no password and leaves
    // the folder as it is; the folder is then removed so later slots start without it.
    void logIlegible()
    {
        QVERIFY(QDir().mkpath(ext));
        const Bloqueo::Estado e = Bloqueo::CargarContraseña(ext, clave, kPocas);
        QVERIFY(e.Contraseña.vacia());
        QVERIFY(QFileInfo(ext).isDir());
        QVERIFY(QDir().rmdir(ext));
    }

    void copiarYQuitar()
    {
        Bloqueo::Estado e;
        e.Contraseña = ClaveAdministrador::crear("24680", kPocas);
        e.MascaraBloqueo = QStringLiteral("01000000000000000");
        // Storing with no log on disk writes the whole 5001-record log, not just the last record.
        QCOMPARE(Bloqueo::CopiarContraseña(ext, clave, e), Bloqueo::Guardado::Hecho); // creates the log too
        QByteArray b = LeerArchivo(ext);
        QCOMPARE(b.size(), 5001 * 46);
        QCOMPARE(b.left(5000 * 46), marcas());
        QCOMPARE(b.mid(5000 * 46), registro5001("*****", "01000000000000000"));
        QVERIFY(!LeerArchivo(clave).contains("24680"));
        QVERIFY(soloDueno(clave));
        const Bloqueo::Estado leido = Bloqueo::CargarContraseña(ext, clave, kPocas);
        QVERIFY(leido.Contraseña.comprobar("24680"));
        // The 17-character mask comes back padded with zeros to 18.
        QCOMPARE(leido.MascaraBloqueo, QStringLiteral("010000000000000000"));

        // No password: its file goes, the record keeps the mask only.
        e.Contraseña = ClaveAdministrador();
        QCOMPARE(Bloqueo::CopiarContraseña(ext, clave, e), Bloqueo::Guardado::Hecho);
        QVERIFY(!QFile::exists(clave));
        b = LeerArchivo(ext);
        // The password field is now empty rather than asterisks, so a later load finds nothing to
        // move.
        QCOMPARE(b.mid(5000 * 46), registro5001("", "01000000000000000"));
        QVERIFY(Bloqueo::CargarContraseña(ext, clave, kPocas).Contraseña.vacia());
    }

    // A store that fails in either file leaves both as they were: the old
    // password (or none) stays in force.
    void copiarFallida_data()
    {
        // Each of the two file names is paired with having or not having an earlier password,
        // giving four rows. The name is the path that the injected write fault targets.
        QTest::addColumn<QString>("archivo");
        QTest::addColumn<bool>("habiaClave");
        for (const char* a : {"/Quiveral.PWD", "/Quiveral.EXT"})
            for (bool habia : {false, true})
                QTest::addRow("%s, %s", a, habia ? "old password" : "none")
                    << QString::fromLatin1(a) << habia;
    }
    void copiarFallida()
    {
        QFETCH(QString, archivo);
        QFETCH(bool, habiaClave);
        Bloqueo::Estado e;
        if (habiaClave)
            e.Contraseña = ClaveAdministrador::crear("11111", kPocas);
        e.MascaraBloqueo = QStringLiteral("10000000000000000");
        // The first store creates the known starting files. With no password it must leave no hash
        // file.
        QCOMPARE(Bloqueo::CopiarContraseña(ext, clave, e), Bloqueo::Guardado::Hecho);
        const QByteArray extAntes = LeerArchivo(ext);
        const QByteArray claveAntes = LeerArchivo(clave);
        QCOMPARE(QFile::exists(clave), habiaClave);

        e.Contraseña = ClaveAdministrador::crear("22222", kPocas);
        e.MascaraBloqueo = QStringLiteral("01000000000000000");
        // Makes a write to the named file fail. The fault is cleared right after the call and
        // before any assert, so an early return from a failed check cannot leave it active for
        // later slots.
        Archivos::InyectarFalla({Archivos::Falla::Tipo::Escritura, 0, archivo});
        const bool ok = Bloqueo::CopiarContraseña(ext, clave, e) == Bloqueo::Guardado::Hecho;
        Archivos::QuitarFalla();
        QVERIFY(!ok);
        QCOMPARE(LeerArchivo(ext), extAntes);
        QCOMPARE(QFile::exists(clave), habiaClave);
        QCOMPARE(LeerArchivo(clave), claveAntes);
        if (habiaClave)
            QVERIFY(soloDueno(clave));
        const Bloqueo::Estado leido = Bloqueo::CargarContraseña(ext, clave, kPocas);
        // Only the earlier password, if there was one, still checks, and the new one never does.
        QCOMPARE(leido.Contraseña.comprobar("11111"), habiaClave);
        QVERIFY(!leido.Contraseña.comprobar("22222"));
    }

    // Round-trips a hash through aTexto and deTexto. deTexto must refuse a zero count and an
    // unknown scheme name; an empty password must create an empty key; an empty key must match
    // nothing, not even an empty entry.
    void claveEnTexto()
    {
        const ClaveAdministrador c = ClaveAdministrador::crear("13579", kPocas);
        const auto d = ClaveAdministrador::deTexto(c.aTexto());
        QVERIFY(d);
        QVERIFY(d->comprobar("13579"));
        // Two hashes of the same digits differ by their salt.
        QVERIFY(ClaveAdministrador::crear("13579", kPocas).aTexto() != c.aTexto());
        QVERIFY(!ClaveAdministrador::deTexto("pbkdf2-sha256$0$AAAA$AAAA"));
        QVERIFY(!ClaveAdministrador::deTexto("md5$1$AAAA$AAAA"));
        QVERIFY(ClaveAdministrador::crear("").vacia());
        QVERIFY(!ClaveAdministrador().comprobar(""));
        // A count below the floor is raised to it: the password still reads back.
        const ClaveAdministrador baja = ClaveAdministrador::crear("13579", 1);
        QVERIFY(baja.aTexto().startsWith(QStringLiteral("pbkdf2-sha256$1000$")));
        QVERIFY(ClaveAdministrador::deTexto(baja.aTexto())->comprobar("13579"));
    }

    // The file's iteration count is trusted only from 1000 to 10,000,000.
    void iteracionesAcotadas_data()
    {
        QTest::addColumn<QByteArray>("iteraciones");
        QTest::addColumn<bool>("legible");
        // The rows sit just either side of each bound, and add values that overflow 32 bits or are
        // negative.
        QTest::newRow("bajo el piso") << QByteArray("999") << false;
        QTest::newRow("piso") << QByteArray("1000") << true;
        QTest::newRow("predeterminada") << QByteArray::number(ClaveAdministrador::kIteraciones) << true;
        QTest::newRow("techo") << QByteArray("10000000") << true;
        QTest::newRow("sobre el techo") << QByteArray("10000001") << false;
        QTest::newRow("máximo de 32 bits") << QByteArray("2147483647") << false;
        QTest::newRow("desbordada") << QByteArray("99999999999") << false;
        QTest::newRow("negativa") << QByteArray("-600000") << false;
    }
    void iteracionesAcotadas()
    {
        QFETCH(QByteArray, iteraciones);
        QFETCH(bool, legible);
        QVERIFY(EscribirArchivo(clave, lineaClave(iteraciones)));
        QCOMPARE(ClaveAdministrador::leer(clave).has_value(), legible);
    }

    // The columns are: has a password, the function's state from the mask, shift open, indicator
    // on. Only the row with a password, state 1, no open shift and the indicator on is refused.
    void permitida_data()
    {
        QTest::addColumn<bool>("clave");
        QTest::addColumn<int>("estado");
        QTest::addColumn<bool>("turno");
        QTest::addColumn<bool>("indicador");
        QTest::addColumn<bool>("permitida");
        QTest::newRow("bloqueada") << true << 1 << false << true << false;
        QTest::newRow("turno abierto") << true << 1 << true << true << true;
        QTest::newRow("bloqueo levantado") << true << 1 << false << false << true;
        QTest::newRow("sin clave") << false << 1 << false << true << true;
        QTest::newRow("no marcada") << true << 0 << false << true << true;
    }

    void permitida()
    {
        QFETCH(bool, clave);
        QFETCH(int, estado);
        QFETCH(bool, turno);
        QFETCH(bool, indicador);
        // QTEST compares the result with the column named "permitida" in the current row.
        QTEST(Bloqueo::Permitida(clave, estado, turno, indicador), "permitida");
    }

    // Positions count from 1. Position 11 of the mask holds '1' and position 10 holds '0'; the
    // non-digit at 17 and position 19, past the 18-character end, both read as 0.
    void estadoFuncion()
    {
        const QString m = QStringLiteral("0000000000100000x1");
        QCOMPARE(Bloqueo::EstadoFuncion(m, 11), 1);
        QCOMPARE(Bloqueo::EstadoFuncion(m, 10), 0);
        QCOMPARE(Bloqueo::EstadoFuncion(m, 17), 0);
        QCOMPARE(Bloqueo::EstadoFuncion(m, 19), 0);
    }
};

// Runs the slots without creating any application object.
QTEST_APPLESS_MAIN(TstBloqueo)
#include "tst_bloqueo.moc"
