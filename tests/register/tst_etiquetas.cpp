/*
 * Tests the caption file Quiveral.LBL, a 132-byte record. It holds six 20-byte captions, then
 * Indicador and Linea1 to Linea5, two bytes each. Cargar reports a state and gives back the
 * built-in record whenever the file is unusable. Guardar receives both the record as loaded and
 * the current one. It writes only the fields the operator changed, over whatever the file holds
 * when saving, so fields saved meanwhile by another gate survive.
 */
#include "etiquetas.h"
#include "guion.h"

#include <QDir>
#include <QTest>

namespace {

// The built-in record as the caption file holds it: six captions of 20
// characters padded with blanks, Indicador 0, Linea1 to Linea5 -1.
QByteArray bytesIniciales()
{
    // Offsets: captions at 0, 20, up to 100; Indicador at 120; Linea1 to Linea5 at 122, 124, 126,
    // 128 and 130.
    QByteArray b;
    for (const char* e : {"NUMERO FICHA", "PLACA/DOCUMENTO", "NOMBRE", "APELLIDO", "TELEFONO", "OBSERVACION"})
        b += QByteArray(e).leftJustified(20, ' ');
    b += QByteArray("\x00\x00", 2);
    for (int i = 0; i < 5; ++i)
        b += QByteArray("\xFF\xFF", 2);
    return b;
}

QString archivo(const CarpetaPrueba& c)
{
    return c.en("Quiveral.LBL");
}

} // namespace

class TstEtiquetas : public QObject {
    Q_OBJECT

private slots:
    void bytesDelRegistro()
    {
        CarpetaPrueba c;
        QVERIFY(EscribirArchivo(archivo(c), bytesIniciales()));
        const RegistroLBL alCargar = ArchivoEtiquetas::Iniciales();
        RegistroLBL r = alCargar;
        // The first 20 characters, "PLACA VEHÍCULO ÑANDÚ", are kept; " X" is dropped.
        r.Etiqueta[1] = QStringLiteral("PLACA VEHÍCULO ÑANDÚ X"); // 22: cut to 20
        r.Indicador = -1;
        r.Linea[1] = 0;
        r.Linea[4] = 0;
        QCOMPARE(ArchivoEtiquetas::Guardar(c.ruta(), r, alCargar), ArchivoEtiquetas::Guardado::Escrito);
        QByteArray esperado = bytesIniciales();
        // Offset 20 is the second caption; each accented letter takes one byte, so the text fills
        // exactly 20 bytes.
        esperado.replace(20, 20,
                         "PLACA VEH\xCD"
                         "CULO \xD1"
                         "AND\xDA");
        // Indicador becomes -1 at offset 120; Linea[1] sits at 124 and Linea[4] at 130.
        esperado.replace(120, 2, "\xFF\xFF");
        esperado.replace(124, 2, QByteArray("\x00\x00", 2));
        esperado.replace(130, 2, QByteArray("\x00\x00", 2));
        QCOMPARE(LeerArchivo(archivo(c)).size(), 132);
        QCOMPARE(LeerArchivo(archivo(c)), esperado);

        const auto carga = ArchivoEtiquetas::Cargar(c.ruta());
        QCOMPARE(carga.estado, ArchivoEtiquetas::Estado::Leido);
        QCOMPARE(carga.registro.Etiqueta[1], QStringLiteral("PLACA VEHÍCULO ÑANDÚ"));
        // Loading trims the blank padding written at 513.
        QCOMPARE(carga.registro.Etiqueta[0], QStringLiteral("NUMERO FICHA")); // trimmed
        QCOMPARE(carga.registro.Indicador, qint16(-1));
    }

    void carga_data()
    {
        QTest::addColumn<QByteArray>("contenido"); // "-" no file, "!" no folder
        QTest::addColumn<int>("estado");
        QTest::newRow("archivo ausente") << QByteArray("-") << int(ArchivoEtiquetas::Estado::Ausente);
        // A folder that was never created gives Ilegible, unlike a missing file in an existing
        // folder, which gives Ausente.
        QTest::newRow("carpeta ausente") << QByteArray("!") << int(ArchivoEtiquetas::Estado::Ilegible);
        QTest::newRow("vacio") << QByteArray() << int(ArchivoEtiquetas::Estado::Corto);
        // Anything under 132 bytes, even empty, is Corto; bytes past 132 are ignored.
        QTest::newRow("corto") << bytesIniciales().left(131) << int(ArchivoEtiquetas::Estado::Corto);
        QTest::newRow("entero") << bytesIniciales() << int(ArchivoEtiquetas::Estado::Leido);
        QTest::newRow("mas largo") << bytesIniciales() + "basura" << int(ArchivoEtiquetas::Estado::Leido);
    }
    void carga()
    {
        QFETCH(QByteArray, contenido);
        QFETCH(int, estado);
        CarpetaPrueba c;
        QString carpeta = c.ruta();
        if (contenido == "!")
            carpeta = c.en("compartida");
        else if (contenido != "-")
            QVERIFY(EscribirArchivo(archivo(c), contenido));
        const auto carga = ArchivoEtiquetas::Cargar(carpeta);
        QCOMPARE(int(carga.estado), estado);
        // Each row's file holds the built-in record, so the loaded record equals Iniciales whether
        // it was read or fallen back to.
        QCOMPARE(carga.registro, ArchivoEtiquetas::Iniciales());
    }

    // A gate writes only what its operator changed, over what the file holds
    // at closing: what another gate saved meanwhile stays.
    void soloCambios_data()
    {
        QTest::addColumn<QByteArray>("antes"); // "-" no file
        QTest::addColumn<bool>("cambiar");
        QTest::addColumn<QByteArray>("despues");

        // Another gate's save: captions 0 and 2, Indicador, and Linea4 at 128 all differ from the
        // built-in record.
        QByteArray otraPuerta = bytesIniciales();
        otraPuerta.replace(0, 20, QByteArray("CODIGO").leftJustified(20, ' '));
        otraPuerta.replace(40, 20, QByteArray("CONDUCTOR").leftJustified(20, ' '));
        otraPuerta.replace(120, 2, "\xFF\xFF");
        otraPuerta.replace(128, 2, QByteArray("\x00\x00", 2));
        // This gate changes only caption 1 and Linea[0] at 122; the result keeps every other field
        // of the other gate.
        QByteArray otraConCambio = otraPuerta;
        otraConCambio.replace(20, 20, QByteArray("MATRICULA").leftJustified(20, ' '));
        otraConCambio.replace(122, 2, QByteArray("\x00\x00", 2));
        QByteArray inicialesConCambio = bytesIniciales();
        inicialesConCambio.replace(20, 20, QByteArray("MATRICULA").leftJustified(20, ' '));
        inicialesConCambio.replace(122, 2, QByteArray("\x00\x00", 2));

        QTest::newRow("sin cambios") << otraPuerta << false << otraPuerta;
        QTest::newRow("sin cambios ni archivo") << QByteArray("-") << false << QByteArray("-");
        QTest::newRow("cambio sobre otra puerta") << otraPuerta << true << otraConCambio;
        QTest::newRow("cambio sin archivo") << QByteArray("-") << true << inicialesConCambio;
        // A short file counts as absent, so the change is applied over the built-in record.
        QTest::newRow("cambio sobre archivo corto") << QByteArray("abc") << true << inicialesConCambio;
    }
    void soloCambios()
    {
        QFETCH(QByteArray, antes);
        QFETCH(bool, cambiar);
        QFETCH(QByteArray, despues);
        CarpetaPrueba c;
        if (antes != "-")
            QVERIFY(EscribirArchivo(archivo(c), antes));
        const RegistroLBL alCargar = ArchivoEtiquetas::Iniciales();
        RegistroLBL actual = alCargar;
        // A trailing blank must not count as a change, as the rows without changes show by
        // returning SinCambios.
        for (QString& e : actual.Etiqueta)
            e += u' '; // as the boxes show them
        if (cambiar) {
            actual.Etiqueta[1] = QStringLiteral("MATRICULA ");
            actual.Linea[0] = 0;
        }
        QCOMPARE(ArchivoEtiquetas::Guardar(c.ruta(), actual, alCargar),
                 cambiar ? ArchivoEtiquetas::Guardado::Escrito : ArchivoEtiquetas::Guardado::SinCambios);
        QCOMPARE(LeerArchivo(archivo(c)), despues == "-" ? QByteArray() : despues);
        // When nothing changed and no file existed, Guardar leaves it uncreated.
        QCOMPARE(QFile::exists(archivo(c)), despues != "-");
    }

    void carpetaAusenteNoSeEscribe()
    {
        CarpetaPrueba c;
        RegistroLBL r = ArchivoEtiquetas::Iniciales();
        RegistroLBL cambiado = r;
        cambiado.Etiqueta[2] = QStringLiteral("OTRO");
        // Saving into a missing folder reports Fallo and creates no folder.
        QCOMPARE(ArchivoEtiquetas::Guardar(c.en("compartida"), cambiado, r),
                 ArchivoEtiquetas::Guardado::Fallo);
        QVERIFY(!QFileInfo::exists(c.en("compartida")));
    }
};

QTEST_MAIN(TstEtiquetas)
#include "tst_etiquetas.moc"
