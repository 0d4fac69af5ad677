/*
 * Drives the main window Form1 through start-up, closing and timer ticks inside a Puerta harness,
 * then checks what it leaves in the Recursos folder. Three files are checked: the EXT log, the FDR
 * file and the DAT screen-state file, all made of 46-byte records. Each test builds its own Puerta
 * and starts the window with arrancar, which stops both timers and empties the recorded boxes and
 * sounds. Files are read back whole with LeerArchivo and sliced by record number. Dialog boxes,
 * played sounds and opened texts are compared with what the harness captured.
 */
#include "puerta.h"
#include "registroext.h"
#include "registroextras.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Takes record n, counted from 1, out of a whole file of 46-byte records, so record 2 starts at
// byte 46. A file too short for record n gives a short or empty slice rather than an error.
QByteArray registro(const QByteArray& todo, qint64 n)
{
    return todo.mid((n - 1) * 46, 46);
}

// Reads record n of the file at ruta. A record that does not decode gives a default RegistroEXT,
// so a bad record fails on the field comparisons instead of stopping the test.
RegistroEXT leido(const QString& ruta, qint64 n)
{
    return RegistroEXT::decodificar(registro(LeerArchivo(ruta), n)).value_or(RegistroEXT{});
}

Form1& arrancar(Puerta& p)
{
    // Creates and loads the window, then clears everything start-up recorded. Every box, sound or
    // write checked afterwards therefore comes from the test's own calls.
    Form1& f = p.crear();
    f.Form_Load();
    f.TmrConexion->stop();
    f.TmrHorario->stop(); // each tick is the test's own
    p.dialogos.cajas.clear();
    p.dialogos.inesperadas = 0;
    p.sonido.sonidos.clear();
    return f;
}

// Paths relative to the harness folder, turned into full paths with Puerta::en.
const QString kFdr = QStringLiteral("Recursos/Quiveral.FDR");
const QString kExt = QStringLiteral("Recursos/Quiveral.EXT");
const QString kDat = QStringLiteral("Recursos/Quiveral.DAT");

} // namespace

class TstForm1Estado : public QObject {
    Q_OBJECT

private slots:
    void arranqueYCierreDeUnaPuertaNueva()
    {
        Puerta p;
        Form1& f = arrancar(p);
        // A fresh folder gets an EXT log of 5001 records.
        QCOMPARE(LeerArchivo(p.en(kExt)).size(), 5001 * 46);
        QVERIFY(f.Contraseña.vacia());
        QVERIFY(f.ImgIndicador[0]->isHidden());
        QVERIFY(!QFile::exists(p.en(kDat)));

        const QString fdr = p.en(kFdr);
        // The FDR file is 46000 bytes, that is 1000 records. Record 1 starts with its description
        // at 00:00.
        QCOMPARE(LeerArchivo(fdr).size(), 46000);
        QCOMPARE(leido(fdr, 1).Descripcion.texto, QStringLiteral("00:00"));
        QCOMPARE(leido(fdr, 1).Valor, qint64(100000));
        QCOMPARE(leido(fdr, 2).Valor, qint64(1250000));

        // Closing keeps the FDR size. A new entry goes into record 2 and pushes the earlier
        // 1250000 entry down to record 3.
        f.Form_Unload();
        QCOMPARE(LeerArchivo(fdr).size(), 46000);
        QCOMPARE(leido(fdr, 2).Valor, qint64(1260000));
        QCOMPARE(leido(fdr, 3).Valor, qint64(1250000));
        // The first closing makes the screen-state file: 16 records.
        QCOMPARE(LeerArchivo(p.en(kDat)).size(), 16 * 46);
        // Record 2 of the new DAT file is all zero bytes.
        QCOMPARE(registro(LeerArchivo(p.en(kDat)), 2), QByteArray(46, '\0'));
    }

    // Screen state set before closing is read back by the next start in the same folder. This
    // covers button tags and states, the panic image, the background and the barcode mode.
    void estadoDePantallaSobreviveAlReinicio()
    {
        Puerta p;
        p.conCamara();
        {
            Form1& f = arrancar(p);
            QCOMPARE(f.EtiquetaBoton[7], QStringLiteral("15"));
            f.EtiquetaMinutos = "2";
            f.EtiquetaBoton[8] = "90";
            f.EstadoBoton[14] = 1;
            f.EstadoBoton[10] = 1;
            f.ImgPanico->show();
            f.EtiquetaFondo = "3";
            f.ImgIndicador[4]->show();
            f.CambiarModoCodigo();
            QVERIFY(f.ModoCodigoBarras());
            f.Form_Unload();
        }
        // A second Form1 from the same Puerta loads the DAT file written by Form_Unload at the end
        // of the block above.
        Form1& f = arrancar(p);
        QCOMPARE(f.EtiquetaMinutos, QStringLiteral("2"));
        QCOMPARE(f.EtiquetaBoton[7], QStringLiteral("15"));
        QCOMPARE(f.EtiquetaBoton[8], QStringLiteral("90"));
        // Button 9 was never changed, so it keeps its initial tag of 30.
        QCOMPARE(f.EtiquetaBoton[9], QStringLiteral("30"));
        QCOMPARE(f.EstadoBoton[14], 1);
        QCOMPARE(f.EstadoBoton[10], 1);
        QVERIFY(!f.CmdNumeroFicha->isHidden());
        QVERIFY(!f.ImgPanico->isHidden());
        QCOMPARE(f.EtiquetaFondo, QStringLiteral("3"));
        QVERIFY(f.ImgIndicador[4]->isHidden()); // the camera-off flag is not acted on
        QVERIFY(f.ModoCodigoBarras());
        // The camera-off flag: 1 as Currency.
        QCOMPARE(registro(LeerArchivo(p.en(kDat)), 16).mid(11, 8), QByteArray::fromHex("1027000000000000"));
    }

    void estadoDePantallaDanado_data()
    {
        QTest::addColumn<QByteArray>("dat");
        QTest::addColumn<QStringList>("minutos"); // tags of buttons 7, 8 and 9
        QTest::addColumn<QString>("fondo");
        // Missing or short records read as empty fields.
        QTest::newRow("vacio") << QByteArray() << QStringList{"0", "0", "0"} << "0";
        QTest::newRow("corto") << QByteArray(30, '\0') << QStringList{"0", "0", "0"} << "0";
        // Only record 1 is present. Its last fields give tags 20 and 40, and the 450000 field
        // shows on button 9 as 45; the missing records read as empty.
        QTest::newRow("solo el registro 1")
            << RegistroEXT{CampoEXT::deTexto("0"), CampoEXT::deEntero(0), 0, 450000, 20, 40}.codificar()
            << QStringList{"20", "40", "45"} << "0";
        // Records that are no RegistroEXT leave the window's initial state.
        QTest::newRow("ajeno") << QByteArray(16 * 46, '\x05') << QStringList{"15", "60", "30"} << "1";
    }

    // Writes the data row's bytes as the DAT file before start-up. Whatever the damage, minutes,
    // button states 14 and 10, the panic image and barcode mode come out reset, while button tags
    // and background follow the data row.
    void estadoDePantallaDanado()
    {
        QFETCH(QByteArray, dat);
        QFETCH(QStringList, minutos);
        Puerta p;
        // Creates Recursos before any window has run in this folder.
        QVERIFY(QDir().mkpath(p.en("Recursos")));
        QVERIFY(EscribirArchivo(p.en(kDat), dat));
        Form1& f = arrancar(p);
        QCOMPARE((QStringList{f.EtiquetaBoton[7], f.EtiquetaBoton[8], f.EtiquetaBoton[9]}), minutos);
        QCOMPARE(f.EtiquetaMinutos, QStringLiteral("0"));
        QCOMPARE(f.EstadoBoton[14], 0);
        QCOMPARE(f.EstadoBoton[10], 0);
        QVERIFY(f.ImgPanico->isHidden());
        QVERIFY(!f.ModoCodigoBarras());
        QTEST(f.EtiquetaFondo, "fondo");
    }

    void bloqueoDeFunciones()
    {
        Puerta p;
        QVERIFY(QDir().mkpath(p.en("Recursos")));
        // Builds an EXT log of 5000 end marks followed by record 5001. That record carries a
        // password in Fecha and a lock mask in Descripcion.
        RegistroEXT r = RegistroExtras::MarcaFin();
        r.Fecha = CampoEXT::deTexto("12345");
        r.Descripcion = CampoEXT::deTexto("00000000001");
        QVERIFY(EscribirArchivo(p.en(kExt),
                                RegistroExtras::MarcaFin().codificar().repeated(5000) + r.codificar()));
        Form1& f = arrancar(p);

        QVERIFY(!f.ImgIndicador[0]->isHidden());
        // Start-up takes the password out of the log and into the PWD file, where the window's
        // password now checks against it.
        QVERIFY(!LeerArchivo(p.en(kExt)).contains("12345"));
        QVERIFY(QFile::exists(p.en("Recursos/Quiveral.PWD")));
        QVERIFY(f.Contraseña.comprobar("12345"));

        const Caja negada{"Quiveral - Acceso Denegado",
                          "Esta función ha sido bloqueada por el administrador.", Icono::Exclamacion,
                          Botones::Aceptar, Respuesta::Aceptar};
        // Function 11 is set in the mask, so it is refused with exactly one denial box.
        QVERIFY(!f.ExisteFuncion(f.EstadoMascara(11), false));
        QCOMPARE(p.dialogos.cajas, QList<Caja>{negada});
        QVERIFY(f.ExisteFuncion(f.EstadoMascara(11), true)); // an open shift lets reports through
        // Function 10 is not set in the mask and passes.
        QVERIFY(f.ExisteFuncion(f.EstadoMascara(10), false));
        f.ImgIndicador[0]->hide(); // lock lifted
        // With the indicator hidden, the mask is no longer enforced and no second box appears.
        QVERIFY(f.ExisteFuncion(f.EstadoMascara(11), false));
        QCOMPARE(p.dialogos.cajas.size(), 1);

        // Stored from the other tab, the indicator stays hidden; from the
        // lock tab it comes back.
        f.MascaraBloqueo = "000000000010000000";
        f.CopiarContraseña(false);
        QVERIFY(f.ImgIndicador[0]->isHidden());
        f.CopiarContraseña(true);
        QVERIFY(!f.ImgIndicador[0]->isHidden());
    }

    void reinicioDeExtras_data()
    {
        QTest::addColumn<QList<Respuesta>>("respuestas");
        QTest::addColumn<int>("cajas");
        QTest::addColumn<bool>("reiniciado");
        QTest::newRow("no") << QList{Respuesta::No} << 1 << false;
        QTest::newRow("si, no") << QList{Respuesta::Si, Respuesta::No} << 2 << false;
        QTest::newRow("si, si") << QList{Respuesta::Si, Respuesta::Si} << 2 << true;
    }

    void reinicioDeExtras()
    {
        QFETCH(QList<Respuesta>, respuestas);
        QFETCH(int, cajas);
        QFETCH(bool, reiniciado);
        Puerta p;
        Form1& f = arrancar(p);
        // Provides sound 8, which is expected to play only when the reset actually empties the
        // log.
        EscribirArchivo(p.en("Sonidos/Quiveral-8.wav"), "RIFF");
        // One sale of 2 CAFE goes to the top of the log, stamped 815 from the harness clock's
        // 08:15.
        f.RegistrarValorExtra({{{"CAFE", 2, 15000}}, 30000, false});
        QCOMPARE(leido(p.en(kExt), 1).Hora, qint16(815));

        // The queued answers are used one per box. A first No stops after one box, and both boxes
        // must get Si for the log to empty.
        for (Respuesta r : respuestas)
            p.dialogos.respuestas.enqueue(r);
        f.ReiniciarContadorExtras();
        QCOMPARE(p.dialogos.cajas.size(), cajas);
        QCOMPARE(p.dialogos.cajas[0],
                 (Caja{"Quiveral - Reiniciar Extras", "¿Desea realmente reiniciar el contador de extras?",
                       Icono::Exclamacion, Botones::SiNo, Respuesta::No}));
        if (cajas > 1)
            QCOMPARE(p.dialogos.cajas[1],
                     (Caja{"Quiveral - ADVERTENCIA",
                           "Está a punto de reiniciar el contador de extras.\n¿Desea continuar?",
                           Icono::Critico, Botones::SiNo, Respuesta::No}));
        QCOMPARE(RegistroExtras::LeerVentas(p.en(kExt), false).isEmpty(), reiniciado);
        QCOMPARE(p.sonido.sonidos, reiniciado ? QStringList{p.en("Sonidos/Quiveral-8.wav")} : QStringList{});
        QCOMPARE(p.dialogos.inesperadas, 0);
    }

    // Without an EXT file, the reset asks nothing and plays nothing, and the file is not created.
    void reinicioSinLog()
    {
        Puerta p;
        Form1& f = arrancar(p);
        QVERIFY(QFile::remove(p.en(kExt)));
        EscribirArchivo(p.en("Sonidos/Quiveral-8.wav"), "RIFF");
        f.ReiniciarContadorExtras();
        QVERIFY(p.dialogos.cajas.isEmpty());
        QVERIFY(p.sonido.sonidos.isEmpty());
        QVERIFY(!QFile::exists(p.en(kExt)));
    }

    void relojDeHorario()
    {
        Puerta p;
        Form1& f = arrancar(p);
        const QString fdr = p.en(kFdr);
        const QByteArray antes = LeerArchivo(fdr);
        // Ticks every ten seconds up to the next minute: one running minute
        // more, and no clock jump.
        for (int i = 0; i < 5; ++i) {
            p.reloj.avanzar(10);
            f.TmrHorario_Timer();
        }
        QCOMPARE(LeerArchivo(fdr), antes); // same minute: nothing written
        // The sixth tick, 60 seconds after start, reaches the next minute. Record 1 moves to 00:01
        // while record 2 keeps its value.
        p.reloj.avanzar(10);
        f.TmrHorario_Timer();
        QCOMPARE(leido(fdr, 1).Descripcion.texto, QStringLiteral("00:01"));
        QCOMPARE(leido(fdr, 2).Valor, qint64(1250000));
        QCOMPARE(f.UltimaRevision, p.reloj.momento);
        // UltimaRevision follows the clock, and UltimoMinuto holds 16, the minute of 08:16.
        QCOMPARE(int(f.UltimoMinuto), 16);

        // The clock set back an hour: one "CAMBIAR_HORA" entry, then quiet.
        p.reloj.avanzar(-3600);
        f.TmrHorario_Timer();
        // The backward jump writes a new record 2 stamped with the moved clock's 07:16. A second
        // tick at the same time writes nothing more, so the older entry stays at record 3.
        QCOMPARE(leido(fdr, 2).Valor, qint64(1240000));
        QCOMPARE(leido(fdr, 2).Fecha.texto, QStringLiteral("13/12/2026  07:16"));
        f.TmrHorario_Timer();
        QCOMPARE(leido(fdr, 3).Valor, qint64(1250000));
    }

    void salidaSinConfirmar_data()
    {
        QTest::addColumn<int>("segundos");
        QTest::addColumn<bool>("cancelada");
        QTest::newRow("10:17:59") << 179 << false;
        QTest::newRow("10:18:00") << 180 << true;
    }

    void salidaSinConfirmar()
    {
        // A token shown for its exit at 10:15 and left alone is cleared with
        // sound 7 at the first tick of 10:18.
        QFETCH(int, segundos);
        QFETCH(bool, cancelada);
        Puerta p;
        Form1& f = arrancar(p);
        EscribirArchivo(p.en("Sonidos/Quiveral-7.wav"), "RIFF");
        // Sets the clock, last check and last minute all to 10:15, so the tick sees only the
        // advance given by the data row.
        p.reloj.momento = QDateTime(QDate(2026, 12, 13), QTime(10, 15, 0));
        f.UltimaRevision = p.reloj.momento;
        f.UltimoMinuto = 15;
        f.LblValor->show();
        f.LblFechaSal->setText("10:15  (13/12/2026)");
        // 179 seconds is still 10:17 and the exit label stays. 180 seconds reaches 10:18, which
        // clears the label and plays sound 7.
        f.TmrHoraFecha->start();
        p.reloj.avanzar(segundos);
        f.TmrHorario_Timer();
        f.TmrHoraFecha->stop();
        QCOMPARE(p.sonido.sonidos.contains(p.en("Sonidos/Quiveral-7.wav")), cancelada);
        QCOMPARE(f.LblFechaSal->text().isEmpty(), cancelada);
    }

    void informeDeUso()
    {
        Puerta p;
        Form1& f = arrancar(p);
        f.ImprimirHoraTrabajo();
        const QString rgt = p.en("Recursos/Quiveral.RGT");
        // Exactly one text was opened: the RGT file, with both flags false.
        QCOMPARE(p.textosAbiertos, (QList<Puerta::TextoAbierto>{{rgt, false, false}}));
        const QByteArray b = LeerArchivo(rgt);
        QVERIFY(b.contains("\r\n 13/12/2026  EN_EJECUCION     08:15  08:15  00:00\r\n"
                           "             ABRIR_PROGRAMA   08:15\r\n"
                           " ------------------------------------------------\r\n\r\n\r\n\r\n"));

        // A report file that cannot be written: the box, and nothing opened.
        QVERIFY(QFile::remove(rgt));
        // A directory at the report's path makes the write fail.
        QVERIFY(QDir().mkpath(rgt));
        f.ImprimirHoraTrabajo();
        QCOMPARE(p.textosAbiertos.size(), 1);
        QCOMPARE(p.dialogos.cajas,
                 QList<Caja>{(Caja{
                     "Quiveral - Imposible Imprimir",
                     QStringLiteral("La carpeta '%1' está protegida contra escritura. No es posible crear "
                                    "el archivo de impresión \"Quiveral.RGT\".")
                         .arg(p.programa()),
                     Icono::Exclamacion, Botones::Aceptar, Respuesta::Aceptar})});
    }
};

QTEST_MAIN(TstForm1Estado)
#include "tst_form1_estado.moc"
