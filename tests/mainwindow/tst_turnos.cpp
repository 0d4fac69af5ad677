/*
 * Tests Turnos, which writes the shift mark into logs. MarcarUltimoACT writes the mark into the
 * last whole ACT record of a file, and MarcarExtras writes it into record 1 of an extras log. The
 * file is then read back through the record readers and ExisteTurno. Each case also checks the
 * bytes left untouched and the failure cases: an empty file, a missing file, a read-only file and
 * a foreign file.
 */
#include "archivoregistros.h"
#include "guion.h"
#include "registroext.h"
#include "registros.h"
#include "turnos.h"

#include <QFile>
#include <QTest>

class TstTurnos : public QObject {
    Q_OBJECT

private slots:
    // Only the mark of the last whole record changes; a trailing partial
    // record, an empty file and a missing one are left alone.
    void marcaElUltimoRegistro_data()
    {
        QTest::addColumn<int>("enteros");
        QTest::addColumn<int>("sobra");
        QTest::newRow("uno") << 1 << 0;
        QTest::newRow("tres") << 3 << 0;
        QTest::newRow("con un resto") << 2 << 50;
        QTest::newRow("vacío") << 0 << 0;
    }
    void marcaElUltimoRegistro()
    {
        QFETCH(int, enteros);
        QFETCH(int, sobra);
        CarpetaPrueba c;
        QByteArray antes;
        // The bytes follow the pattern i * 7 + 1, so they vary from one position to the next and
        // any stray write shows up when the whole file is compared.
        for (int i = 0; i < enteros * RegistroACT::kLongitud + sobra; ++i)
            antes.append(char(i * 7 + 1));
        const QString ruta = c.en("Quiveral.HST");
        QVERIFY(EscribirArchivo(ruta, antes));
        // The call reports success only when there is at least one whole record.
        QCOMPARE(Turnos::MarcarUltimoACT(ruta), enteros > 0);
        QByteArray esperado = antes;
        if (enteros > 0) {
            // The mark is two 0xFF bytes at offset 182 of the last whole record. With two records
            // and 50 spare bytes, p is kLongitud + 182, and the 50 trailing bytes stay unchanged.
            const int p = (enteros - 1) * RegistroACT::kLongitud + 182;
            esperado[p] = char(0xFF);
            esperado[p + 1] = char(0xFF);
        }
        QCOMPARE(LeerArchivo(ruta), esperado);
        QVERIFY(!Turnos::MarcarUltimoACT(c.en("NoExiste.HST")));
        // A failed call on a missing file must not create that file.
        QVERIFY(!QFile::exists(c.en("NoExiste.HST")));
    }

    void marcaQueSeLeeComoTurno()
    {
        CarpetaPrueba c;
        const QString ruta = c.en("Quiveral.NSR");
        RegistroACT r;
        r.Registro = 7;
        QVERIFY(AgregarRegistro(ruta, r).has_value());
        QVERIFY(Turnos::MarcarUltimoACT(ruta));
        const auto leido = LeerRegistro<RegistroACT>(ruta, 1);
        QVERIFY(leido);
        // Two 0xFF bytes read back as a qint16 give -1, and the record's other field keeps its
        // value of 7.
        QCOMPARE(leido->MarcaTurno, qint16(-1));
        QCOMPARE(leido->Registro, 7);
        QVERIFY(Turnos::ExisteTurno(true, leido->MarcaTurno));
        QVERIFY(!Turnos::ExisteTurno(false, leido->MarcaTurno));
        // A zero mark, or a false first argument, does not count as an existing shift.
        QVERIFY(!Turnos::ExisteTurno(true, 0));
    }

    // A protected file is left as it was.
    void archivoProtegido()
    {
        CarpetaPrueba c;
        const QString ruta = c.en("Quiveral.CRD");
        const QByteArray antes(2 * RegistroACT::kLongitud, 'x');
        QVERIFY(EscribirArchivo(ruta, antes));
        QFile::setPermissions(ruta, QFile::ReadOwner);
        // If the file can still be opened for writing despite being read-only, the test cannot
        // prove anything, so it is skipped.
        if (QFile(ruta).open(QIODevice::ReadWrite))
            QSKIP("running with rights that ignore file permissions");
        QVERIFY(!Turnos::MarcarUltimoACT(ruta));
        QCOMPARE(LeerArchivo(ruta), antes);
    }

    // Record 1 of the extras log gets the mark, its other fields kept; a
    // foreign record is left alone.
    void extras()
    {
        CarpetaPrueba c;
        const QString ruta = c.en("Quiveral.EXT");
        RegistroEXT r;
        r.Fecha = CampoEXT::deTexto(QStringLiteral("13/12/2026"));
        r.Descripcion = CampoEXT::deTexto(QStringLiteral("CAFE"));
        r.Valor = 25000;
        r.Hora = 8;
        r.Cantidad = 3;
        QVERIFY(EscribirRegistro(ruta, 1, r));
        // Two identical records are written so the test can show that only record 1 gets the mark.
        QVERIFY(EscribirRegistro(ruta, 2, r));
        QVERIFY(Turnos::MarcarExtras(ruta));
        RegistroEXT marcado = r;
        marcado.MarcaTurno = -1;
        QCOMPARE(*LeerRegistro<RegistroEXT>(ruta, 1), marcado);
        QCOMPARE(*LeerRegistro<RegistroEXT>(ruta, 2), r);

        // A record made entirely of 0x7F bytes does not decode as an extras record, so
        // MarcarExtras must refuse it and leave its bytes as they were.
        const QByteArray ajeno(RegistroEXT::kLongitud, char(0x7F));
        QVERIFY(EscribirArchivo(ruta, ajeno));
        QVERIFY(!Turnos::MarcarExtras(ruta));
        QCOMPARE(LeerArchivo(ruta), ajeno);
        QVERIFY(!Turnos::MarcarExtras(c.en("NoExiste.EXT")));
    }
};

QTEST_GUILESS_MAIN(TstTurnos)
#include "tst_turnos.moc"
