/*
 * Tests ArchivoRegistros on files of fixed-length records, numbered from 1, all in one temporary
 * folder shared by every test function. It covers reading, writing, appending, counting and
 * block-wise scanning. Reads past the end yield zeros, and a trailing partial record is not
 * counted. It checks that folders, FIFOs and devices are refused without blocking. Faults injected
 * through Archivos must leave a file byte for byte as before, with no temporaries or new files
 * left behind. Each fault is cleared in the test and again in cleanup.
 */
#include "archivoregistros.h"
#include "archivos.h"
#include "registros.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {

QByteArray registro(char c, int n = 10)
{
    return QByteArray(n, c);
}

QByteArray contenido(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TstArchivoRegistros : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString ruta(const char* n) const { return dir_.filePath(QLatin1String(n)); }

private slots:
    void escribirLeerYContar()
    {
        const QString r = ruta("a.dat");
        QVERIFY(!ArchivoRegistros::leer(r, 10, 1)); // reading never creates
        QVERIFY(!QFile::exists(r));
        // With the last argument false, a missing file is not created and the write fails; the
        // call below without it creates the file.
        QVERIFY(!ArchivoRegistros::escribir(r, 10, 1, registro('a'), false));
        QVERIFY(!QFile::exists(r));

        QVERIFY(ArchivoRegistros::escribir(r, 10, 1, registro('a')));
        // agregar returns the number of the record it added: one existing record makes the new one
        // record 2.
        QCOMPARE(ArchivoRegistros::agregar(r, 10, registro('b')), std::optional<qint64>(2));
        // Writing record 4 into a two-record file leaves record 3 as a gap, and the count becomes
        // 40 / 10 = 4.
        QVERIFY(ArchivoRegistros::escribir(r, 10, 4, registro('d')));
        QCOMPARE(ArchivoRegistros::contar(r, 10), std::optional<qint64>(4));
        QCOMPARE(*ArchivoRegistros::leer(r, 10, 2), registro('b'));
        QCOMPARE(*ArchivoRegistros::leer(r, 10, 3), QByteArray(10, '\0')); // the gap
        QCOMPARE(*ArchivoRegistros::leer(r, 10, 9), QByteArray(10, '\0')); // past the end
        QVERIFY(!ArchivoRegistros::escribir(r, 10, 1, registro('x', 9)));  // wrong length
        // Record numbers start at 1, so 0 is refused.
        QVERIFY(!ArchivoRegistros::leer(r, 10, 0));
    }

    void archivoTruncadoYLongitudAjena()
    {
        const QString r = ruta("corto.dat");
        QFile f(r);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(25, 'z'));
        f.close();
        // 25 bytes hold two whole records of 10; the last 5 bytes are not counted.
        QCOMPARE(ArchivoRegistros::contar(r, 10), std::optional<qint64>(2));
        // The partial third record reads with zeros after its bytes.
        QCOMPARE(*ArchivoRegistros::leer(r, 10, 3), QByteArray(5, 'z') + QByteArray(5, '\0'));
        const auto todos = ArchivoRegistros::leerPrimeros(r, 10, 100);
        QVERIFY(todos);
        QCOMPARE(todos->size(), 2);
        QCOMPARE(ArchivoRegistros::leerPrimeros(r, 10, 1)->size(), 1);
        // The new record goes at offset 20, over the 5 partial bytes, so it is record 3 and the
        // file ends at 30 bytes.
        QCOMPARE(ArchivoRegistros::agregar(r, 10, registro('n')), std::optional<qint64>(3));
        QCOMPARE(contenido(r).size(), 30);
    }

    // Anything but a regular file in a file's place is unreadable and
    // unwritable, and nothing blocks on it (a FIFO with no writer would).
    void noRegularEnLugarDeArchivo_data()
    {
        QTest::addColumn<QString>("clase");
        QTest::newRow("folder") << "carpeta";
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("device") << "dispositivo";
    }
    void noRegularEnLugarDeArchivo()
    {
        QFETCH(QString, clase);
        const QString r = dir_.filePath(clase + QStringLiteral(".dat"));
        if (clase == u"carpeta")
            QVERIFY(QDir().mkpath(r));
        else if (clase == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(r).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), r));
        QVERIFY(!Archivos::EsRegular(r));
        // Something exists at the path, so it is not reported as missing either.
        QVERIFY(!Archivos::NoExiste(r));
        QVERIFY(!ArchivoRegistros::contar(r, 10));
        QVERIFY(!ArchivoRegistros::leer(r, 10, 1));
        QVERIFY(!ArchivoRegistros::leerPrimeros(r, 10, 5));
        QVERIFY(!ArchivoRegistros::recorrer(r, 10, 1, [](qint64, QByteArrayView) { return true; }));
        QVERIFY(!ArchivoRegistros::escribir(r, 10, 1, registro('a')));
        QVERIFY(!ArchivoRegistros::agregar(r, 10, registro('a')));
        QVERIFY(!ArchivoRegistros::reemplazar(r, 10, {registro('a')}));
        QVERIFY(!Archivos::LeerInicio(r, 100));
        QVERIFY(!Archivos::Reemplazar(r, "x"));
        QVERIFY(!Archivos::EsRegular(r)); // still what it was
    }

    // A scan goes through every record in blocks of whole records and
    // stops where it is told; the numbers are the records' own.
    void recorrerPorBloques()
    {
        const QString r = ruta("scan.dat");
        const int longitud = 124;
        // Three full blocks plus 7 records, so the scan crosses block boundaries and ends on a
        // partial block.
        const qint64 n = 3 * ArchivoRegistros::bloque(longitud) / longitud + 7;
        QVERIFY(ArchivoRegistros::bloque(longitud) >= 64 * 1024);
        QCOMPARE(ArchivoRegistros::bloque(longitud) % longitud, 0);
        QByteArray todo;
        for (qint64 i = 1; i <= n; ++i)
            todo += QByteArray::number(i).leftJustified(longitud, '.');
        QVERIFY(Archivos::Reemplazar(r, todo + "cola")); // a partial record at the end is not one
        qint64 vistos = 0;
        bool enOrden = true;
        QCOMPARE(ArchivoRegistros::recorrer(r, longitud, 1,
                                            [&](qint64 k, QByteArrayView b) {
                                                // The && keeps the flag false once any record is out
                                                // of place.
                                                enOrden = enOrden && b.toByteArray().startsWith(
                                                                         QByteArray::number(k) + '.');
                                                ++vistos;
                                                return true;
                                            }),
                 std::optional<qint64>(0));
        QVERIFY(enOrden);
        QCOMPARE(vistos, n);
        // bloque is at least 65536, so n is at least 3 × 528 + 7 = 1591 and n − 3 lies past the
        // start at record 600.
        const QByteArray buscado = QByteArray::number(n - 3) + '.';
        QCOMPARE(ArchivoRegistros::recorrer(
                     r, longitud, 600,
                     [&](qint64, QByteArrayView b) { return !b.toByteArray().startsWith(buscado); }),
                 std::optional<qint64>(n - 3));
        // Starting past the last record visits nothing, so the callback, which would stop at once,
        // never runs and the result is 0.
        QCOMPARE(ArchivoRegistros::recorrer(r, longitud, n + 1, [](qint64, QByteArrayView) { return false; }),
                 std::optional<qint64>(0));
    }

    // A huge sparse file: counted, and read no further than asked.
    void archivoEnorme()
    {
        const QString r = ruta("enorme.dat");
        QFile f(r);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Resizing makes a 50 GiB sparse file without writing its data.
        QVERIFY(f.resize(qint64(50) << 30));
        f.close();
        QCOMPARE(ArchivoRegistros::contar(r, 46), std::optional<qint64>((qint64(50) << 30) / 46));
        const auto primeros = ArchivoRegistros::leerPrimeros(r, 46, 1000);
        QVERIFY(primeros);
        QCOMPARE(primeros->size(), 1000);
        QCOMPARE(Archivos::LeerInicio(r, 10)->size(), 10);
        // The folder is shared with the other tests, so the huge file is removed at once.
        QFile::remove(r);
    }

    // A write cut short (disk full), a failed flush or rename: the file is
    // as before, byte for byte, and the call says so.
    void escrituraFallida_data()
    {
        QTest::addColumn<int>(
            "operacion"); // 0 escribir in place, 1 escribir past the end, 2 agregar, 3 reemplazar
        QTest::addColumn<int>("tipo");
        QTest::addColumn<qint64>("bytes");
        const char* nombres[] = {"in place", "past the end", "append", "rewrite"};
        for (int op = 0; op < 4; ++op) {
            QTest::addRow("%s, cut after 0", nombres[op])
                << op << int(Archivos::Falla::Tipo::Escritura) << qint64(0);
            QTest::addRow("%s, cut after 4", nombres[op])
                << op << int(Archivos::Falla::Tipo::Escritura) << qint64(4);
            QTest::addRow("%s, flush", nombres[op]) << op << int(Archivos::Falla::Tipo::Vaciado) << qint64(0);
        }
        // Only a rewrite renames a file, so only it gets the rename fault.
        QTest::addRow("rewrite, rename") << 3 << int(Archivos::Falla::Tipo::Renombre) << qint64(0);
    }
    void escrituraFallida()
    {
        QFETCH(int, operacion);
        QFETCH(int, tipo);
        QFETCH(qint64, bytes);
        const QString r = ruta("falla.dat");
        const QByteArray antes = registro('a') + registro('b') + registro('c');
        QVERIFY(Archivos::Reemplazar(r, antes));
        // The fault is limited to files named falla.dat.
        Archivos::InyectarFalla({Archivos::Falla::Tipo(tipo), bytes, QStringLiteral("falla.dat")});
        bool ok = true;
        switch (operacion) {
        case 0:
            ok = ArchivoRegistros::escribir(r, 10, 2, registro('x'));
            break;
        case 1:
            // Record 6 lies past the three existing records, so this write would also extend the
            // file.
            ok = ArchivoRegistros::escribir(r, 10, 6, registro('x'));
            break;
        case 2:
            ok = ArchivoRegistros::agregar(r, 10, registro('x')).has_value();
            break;
        case 3:
            ok = ArchivoRegistros::reemplazar(r, 10, {registro('x'), registro('y')});
            break;
        }
        // A file of another name is not touched by the fault.
        const bool otro = ArchivoRegistros::agregar(ruta("otro.dat"), 10, registro('o')).has_value();
        Archivos::QuitarFalla();
        QVERIFY(!ok);
        QVERIFY(otro);
        QCOMPARE(contenido(r), antes);
        // QDir::Hidden makes a temporary file whose name starts with a dot count too.
        QCOMPARE(QDir(dir_.path()).entryList({QStringLiteral("falla.dat*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("falla.dat")}); // no temporary left behind
        // A file the failed write would have created is not left behind.
        Archivos::InyectarFalla({Archivos::Falla::Tipo(tipo), bytes, QStringLiteral("nuevo.dat")});
        const bool creado = operacion == 3
                                ? ArchivoRegistros::reemplazar(ruta("nuevo.dat"), 10, {registro('x')})
                                : ArchivoRegistros::agregar(ruta("nuevo.dat"), 10, registro('x')).has_value();
        Archivos::QuitarFalla();
        QVERIFY(!creado);
        QVERIFY(!QFile::exists(ruta("nuevo.dat")));
    }

    // Runs after each test function, so a fault left in place by a failed check cannot reach the
    // next test.
    void cleanup() { Archivos::QuitarFalla(); }

    void carpetaInexistente()
    {
        // Neither call creates missing parent folders.
        const QString r = ruta("no/esta/a.dat");
        QVERIFY(!ArchivoRegistros::escribir(r, 10, 1, registro('a')));
        QVERIFY(!ArchivoRegistros::reemplazar(r, 10, {registro('a')}));
    }

    void reemplazarEsTodoONada()
    {
        const QString r = ruta("log.dat");
        QVERIFY(ArchivoRegistros::reemplazar(r, 10, {registro('a'), registro('b')}));
        QCOMPARE(contenido(r), registro('a') + registro('b'));
        // A bad record refuses the whole write and keeps the old file.
        QVERIFY(!ArchivoRegistros::reemplazar(r, 10, {registro('c'), registro('d', 3)}));
        QCOMPARE(contenido(r), registro('a') + registro('b'));
    }

    void soloLecturaSeVuelveNormal()
    {
        const QString r = ruta("ro.dat");
        QVERIFY(ArchivoRegistros::escribir(r, 10, 1, registro('a')));
        // The owner may only read the file, yet the write below must still succeed.
        QFile::setPermissions(r, QFile::ReadOwner);
        QVERIFY(ArchivoRegistros::escribir(r, 10, 1, registro('b')));
        QCOMPARE(contenido(r), registro('b'));
    }

    void tipado()
    {
        const QString r = ruta("usr.dat");
        RegistroUSR u;
        u.Campo1 = QStringLiteral("ABC");
        u.Puntos = 7;
        // The first record added to a new file is record 1.
        QCOMPARE(AgregarRegistro(r, u), std::optional<qint64>(1));
        const auto leido = LeerRegistro<RegistroUSR>(r, 1);
        QVERIFY(leido);
        QCOMPARE(leido->Puntos, 7);
        QCOMPARE(ContarRegistros<RegistroUSR>(r), std::optional<qint64>(1));
    }
};

// Uses a core application without widgets.
QTEST_GUILESS_MAIN(TstArchivoRegistros)
#include "tst_archivoregistros.moc"
