// The ticket and invoice format records: their bytes, the typed values as
// stored, loading and replacing the files.
#include "factura.h"
#include "formatos_impresion.h"
#include "guion.h"
#include "limiteescritura.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <cstring>

namespace {

// Copies a float's raw bytes in host order, so the test can compare them with the single-precision
// fields in an encoded record; the int arguments 19 and 16 become 19.0f and 16.0f first.
QByteArray bytesSimple(float v)
{
    QByteArray b(4, '\0');
    std::memcpy(b.data(), &v, 4);
    return b;
}

} // namespace

class TstFormatosImpresion : public QObject {
    Q_OBJECT

private slots:
    // Checks the ticket record layout: 100 bytes of printer name, a 4-byte float font size, a
    // 5000-byte header, a 2-byte Foto and a 5000-byte footer, each at a fixed offset.
    void bytesTQE()
    {
        RegistroTQE r;
        r.Impresora = QStringLiteral("Térmica");
        r.DimFuente = 8.5f;
        r.Encabezado = QStringLiteral("A\r\nB");
        r.Foto = -1;
        r.Pie = QStringLiteral("Z");
        const QByteArray b = r.codificar();
        // 100 + 4 + 5000 + 2 + 5000 = 10106 bytes.
        QCOMPARE(b.size(), 10106);
        // The name is stored one byte per character, with é as the single byte E9, in a field
        // fixed at 100 bytes.
        QCOMPARE(b.left(100), BytesTexto("T\xE9rmica", 100));
        // 8.5 is 0x41080000 as an IEEE single and is stored lowest byte first.
        QCOMPARE(b.mid(100, 4), QByteArray("\x00\x00\x08\x41", 4));
        QCOMPARE(b.mid(104, 5000), BytesTexto("A\r\nB", 5000));
        // Foto -1 is a 16-bit value, so it gives two FF bytes.
        QCOMPARE(b.mid(5104, 2), QByteArray("\xFF\xFF"));
        QCOMPARE(b.mid(5106), BytesTexto("Z", 5000));
        const RegistroTQE l = RegistroTQE::decodificar(b);
        QCOMPARE(l.DimFuente, 8.5f);
        QCOMPARE(l.Foto, qint16(-1));
        // Decoding and then encoding again must give back exactly the same bytes.
        QCOMPARE(l.codificar(), b);
    }

    // Checks the invoice layout: the same first 5104 bytes as the ticket, then a 26-byte prefix, a
    // 4-byte number, two floats, Copia and Puntos, and the footer.
    void bytesFTA()
    {
        RegistroFTA r;
        r.Impresora = QStringLiteral("B");
        r.DimFuente = 10.5f;
        r.Prefijo = FormatosImpresion::PrefijoAlmacenado(QStringLiteral("ABCDEFGHIJKLMNO"));
        r.Numero = 123;
        r.Impuesto = 19;
        r.ImpExtras = 16;
        r.Copia = -1;
        r.Pie = QStringLiteral("P");
        const QByteArray b = r.codificar();
        // 5104 + 26 + 4 + 4 + 4 + 4 + 5000 = 10146 bytes.
        QCOMPARE(b.size(), 10146);
        QCOMPARE(b.mid(100, 4), QByteArray("\x00\x00\x28\x41", 4));
        // PrefijoAlmacenado puts the 1B end mark after the text and fills the rest with spaces;
        // PrefijoLeido removes both on reading.
        QCOMPARE(b.mid(5104, 26), QByteArray("ABCDEFGHIJKLMNO\x1B          "));
        // Numero 123 is 0x7B, stored as a little-endian 32-bit integer.
        QCOMPARE(b.mid(5130, 4), QByteArray("\x7B\x00\x00\x00", 4));
        QCOMPARE(b.mid(5134, 4), bytesSimple(19));
        QCOMPARE(b.mid(5138, 4), bytesSimple(16));
        // Copia -1 gives FF FF and the unset Puntos gives 00 00, two 16-bit fields side by side.
        QCOMPARE(b.mid(5142, 4), QByteArray("\xFF\xFF\x00\x00", 4));
        QCOMPARE(b.mid(5146), BytesTexto("P", 5000));
        const RegistroFTA l = RegistroFTA::decodificar(b);
        QCOMPARE(l.Numero, 123);
        QCOMPARE(FormatosImpresion::PrefijoLeido(l.Prefijo), QStringLiteral("ABCDEFGHIJKLMNO"));
        QCOMPARE(l.Copia, qint16(-1));
        QCOMPARE(l.Puntos, qint16(0));
    }

    // A typed font size may use a comma or a dot as its decimal mark; empty or non-numeric text
    // falls back to 10.5, and "105" is taken as 105 with no scaling.
    void valoresTecleados_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<float>("dim");
        QTest::newRow("coma") << "8,5" << 8.5f;
        QTest::newRow("punto") << "8.5" << 8.5f;
        QTest::newRow("vacío") << "" << 10.5f;
        QTest::newRow("letras") << "abc" << 10.5f;
        QTest::newRow("sin marca") << "105" << 105.0f;
    }
    void valoresTecleados()
    {
        QFETCH(QString, texto);
        QFETCH(float, dim);
        QCOMPARE(FormatosImpresion::DimFuenteDeTexto(texto), dim);
    }

    void numeros()
    {
        // Leading zeros are dropped, and empty or negative text gives 0.
        QCOMPARE(FormatosImpresion::NumeroDeTexto(QStringLiteral("000123")), 123);
        QCOMPARE(FormatosImpresion::NumeroDeTexto(QStringLiteral("")), 0);
        QCOMPARE(FormatosImpresion::NumeroDeTexto(QStringLiteral("-5")), 0);
        QCOMPARE(FormatosImpresion::NumeroSiguiente(123), 124);
        QCOMPARE(FormatosImpresion::NumeroSiguiente(998), 999);
        // The number wraps to 1 after 999999, and any number above that range also gives 1.
        QCOMPARE(FormatosImpresion::NumeroSiguiente(999999), 1);
        QCOMPARE(FormatosImpresion::NumeroSiguiente(1000000), 1);
        // A font size of 0 means the default, 10.5.
        QCOMPARE(FormatosImpresion::DimFuenteEfectiva(0), 10.5f);
        QCOMPARE(FormatosImpresion::DimFuenteEfectiva(7), 7.0f);
        // A prefix written by something else, without its end mark.
        QCOMPARE(FormatosImpresion::PrefijoLeido(QStringLiteral("  FACT No. ")), QStringLiteral("FACT No."));
    }

    void cargarYGuardar()
    {
        CarpetaPrueba c;
        const QString tqe = FormatosImpresion::RutaTQE(c.ruta());
        // Loading gives no record when the file does not exist.
        QVERIFY(!FormatosImpresion::CargarTQE(tqe));
        QVERIFY(QDir().mkpath(c.en("Recursos")));
        RegistroTQE r;
        r.Impresora = QStringLiteral("A");
        r.DimFuente = 7;
        QVERIFY(FormatosImpresion::GuardarTQE(tqe, r));
        // The file holds exactly one encoded record and nothing else.
        QCOMPARE(LeerArchivo(tqe).size(), 10106);
        QCOMPARE(FormatosImpresion::CargarTQE(tqe)->DimFuente, 7.0f);

        // A read-only file is replaced.
        QVERIFY(QFile::setPermissions(tqe, QFile::ReadOwner));
        // The file was made owner-read-only just above, and the save must still replace it.
        r.DimFuente = 9;
        QVERIFY(FormatosImpresion::GuardarTQE(tqe, r));
        QCOMPARE(FormatosImpresion::CargarTQE(tqe)->DimFuente, 9.0f);

        // Shorter than a record: absent.
        const QString fta = FormatosImpresion::RutaFTA(c.ruta());
        // One byte short of a record means no record, while exactly 10146 bytes load even though
        // they are all spaces.
        QVERIFY(EscribirArchivo(fta, QByteArray(10145, ' ')));
        QVERIFY(!FormatosImpresion::CargarFTA(fta));
        QVERIFY(EscribirArchivo(fta, QByteArray(10146, ' ')));
        QVERIFY(FormatosImpresion::CargarFTA(fta));
    }

    // A write that fails leaves the old file byte-identical.
    void escrituraFallida()
    {
        CarpetaPrueba c;
        const QString fta = c.en("Quiveral.FTA");
        RegistroFTA r;
        r.Numero = 41;
        QVERIFY(FormatosImpresion::GuardarFTA(fta, r));
        const QByteArray antes = LeerArchivo(fta);
        r.Numero = 42;
        {
            // The limit holds for the lifetime of this block, and a 4096-byte limit cannot fit a
            // whole record of either kind.
            LimiteEscritura limite(4096);
            QVERIFY(!FormatosImpresion::GuardarFTA(fta, r));
            QVERIFY(!FormatosImpresion::GuardarTQE(c.en("Quiveral.TQE"), RegistroTQE{}));
        }
        // Once the limit is gone, the old file must be byte-identical.
        QCOMPARE(LeerArchivo(fta), antes);
        // Neither failed save leaves a new or temporary file behind, so not even Quiveral.TQE
        // appears.
        QCOMPARE(QDir(c.ruta()).entryList(QDir::Files), (QStringList{"Quiveral.FTA"}));
        // A folder in the file's place is not replaced.
        QVERIFY(QDir().mkpath(c.en("Quiveral.TQE")));
        QVERIFY(!FormatosImpresion::GuardarTQE(c.en("Quiveral.TQE"), RegistroTQE{}));
    }

    // The number issued and the number a saved format keeps, read from the
    // file under the lock: a file that holds no whole record (cut short,
    // emptied, a folder) gives no number and is not written over.
    void numeroDelArchivo_data()
    {
        // 0x7fff is the case in which no file is written at all.
        QTest::addColumn<int>("bytes"); // -1: a whole record with number 12; -2: a folder
        QTest::addColumn<bool>("cambiado");
        QTest::addColumn<int>("emitido");  // the next invoice's number; 0: none
        QTest::addColumn<int>("guardado"); // the number the save stores; 0: not saved
        QTest::newRow("whole, number box untouched") << -1 << false << 13 << 13;
        QTest::newRow("whole, number typed") << -1 << true << 13 << 50;
        // With no file, the next number comes from the memory record: 20 + 1 = 21.
        QTest::newRow("no file: the memory record") << 0x7fff << false << 21 << 21;
        QTest::newRow("cut to 6000 bytes") << 6000 << false << 0 << 0;
        QTest::newRow("cut to 6000 bytes, number typed") << 6000 << true << 0 << 50;
        QTest::newRow("emptied") << 0 << false << 0 << 0;
        QTest::newRow("a folder") << -2 << true << 0 << 0;
    }
    void numeroDelArchivo()
    {
        QFETCH(int, bytes);
        QFETCH(bool, cambiado);
        QFETCH(int, emitido);
        QFETCH(int, guardado);
        using Estado = FormatosImpresion::ResultadoFTA::Estado;
        CarpetaPrueba c;
        const QString fta = FormatosImpresion::RutaFTA(c.ruta());
        QVERIFY(QDir().mkpath(c.en("Recursos")));
        RegistroFTA enArchivo;
        enArchivo.Numero = 12;
        // Each case sets up the file: a folder in its place, a whole or cut encoding of a record
        // numbered 12, or nothing at all.
        if (bytes == -2)
            QVERIFY(QDir().mkpath(fta));
        else if (bytes != 0x7fff)
            QVERIFY(
                EscribirArchivo(fta, bytes < 0 ? enArchivo.codificar() : enArchivo.codificar().left(bytes)));
        const QByteArray antes = LeerArchivo(fta);
        RegistroFTA memoria; // what the window showed when it opened, or the memory record
        memoria.Numero = 20;
        // An invoice issued as the window issues it.
        auto avance = FormatosImpresion::SiguienteFTA(fta, memoria);
        if (avance)
            avance = Factura::Emitir(c.ruta(), *avance, [](const RegistroFTA& f) {
                return QStringLiteral("FACTURA %1\r\n").arg(f.Numero);
            });
        // An unreadable file gives Ilegible and must leave the file untouched.
        QCOMPARE(avance.estado, emitido ? Estado::Hecho : Estado::Ilegible);
        if (emitido)
            QCOMPARE(avance->Numero, emitido);
        else
            QCOMPARE(LeerArchivo(fta), antes);

        RegistroFTA nuevo;
        nuevo.Encabezado = QStringLiteral("NUEVO");
        // When cambiado is false, the 7 is ignored and the number on file is kept, either 13 or
        // the 21 just issued; a typed 50 is saved even over a cut file.
        nuevo.Numero = cambiado ? 50 : 7;
        const auto r = FormatosImpresion::GuardarFormatoFTA(fta, nuevo, cambiado);
        // A folder gives NoGuardado rather than Ilegible.
        QCOMPARE(r.estado, guardado ? Estado::Hecho : bytes == -2 ? Estado::NoGuardado : Estado::Ilegible);
        if (guardado) {
            QCOMPARE(r->Numero, guardado);
            QCOMPARE(FormatosImpresion::CargarFTA(fta)->Numero, guardado);
            // The header is read back with the padding of its fixed field, so it is trimmed before
            // comparing.
            QCOMPARE(FormatosImpresion::CargarFTA(fta)->Encabezado.trimmed(), QStringLiteral("NUEVO"));
        } else if (bytes != -2) {
            QCOMPARE(LeerArchivo(fta), antes);
        }
    }
};

// Makes a main that runs these slots without a GUI application.
QTEST_GUILESS_MAIN(TstFormatosImpresion)
#include "tst_formatosimpresion.moc"
