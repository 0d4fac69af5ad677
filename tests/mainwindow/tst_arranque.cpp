/*
 * Tests how the program starts and closes. A fresh folder gets its subfolders, data files,
 * documents and desktop launcher, and documents already there are kept. A second copy is refused,
 * both in-process and as a real process, unless a restart marker exists. An unwritable folder
 * stops start-up with a critical box, and closing asks first. Each test builds its own Puerta,
 * which supplies the folder, desktop, clock and a dialog recorder whose boxes and answers are
 * inspected; Form_Load's result tells whether start-up went on.
 */
#include "instancia.h"
#include "plazo.h"
#include "puerta.h"
#include "registros.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Every folder a fresh start must create; carpetaNueva checks each one. The paths are relative to
// the program folder.
const QStringList kCarpetas = {"ELMiR",
                               "Fondos",
                               "Fuentes",
                               "Multimedia",
                               "Multimedia/Imágenes INI",
                               "Multimedia/Imágenes USR",
                               "Multimedia/Imágenes ACT",
                               "Multimedia/Imágenes HST",
                               "Multimedia/Imágenes DTL",
                               "Objetos",
                               "Recursos",
                               "Sonidos"};

// Lists a folder tree as "name:size" lines, depth first and sorted by name, hidden entries
// included. Each nested entry is prefixed by its parent's name, so a folder A holding a 5-byte
// file b gives "A:<size of A>" and then "A/b:5". Two equal listings show that nothing was created,
// removed or resized.
QStringList listado(const QString& raiz)
{
    QStringList l;
    QDir d(raiz);
    for (const QFileInfo& fi :
         d.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        l << fi.fileName() + u':' + QString::number(fi.size());
        if (fi.isDir())
            for (const QString& s : listado(fi.filePath()))
                l << fi.fileName() + u'/' + s;
    }
    return l;
}

} // namespace

class TstArranque : public QObject {
    Q_OBJECT

private slots:
    // A first start in an empty folder. It checks the created layout, the exact bytes of the new
    // data files, the launcher, the single welcome box and which timers run afterward.
    void carpetaNueva()
    {
        Puerta p;
        Form1& f = p.crear();
        QVERIFY(f.Form_Load());
        QVERIFY(!f.terminado());

        for (const QString& c : kCarpetas)
            QVERIFY2(QFileInfo(p.en(c)).isDir(), qPrintable(c));
        // The history and NSR files each start as one blank record, and the code file starts as
        // 54000 spaces.
        QCOMPARE(LeerArchivo(p.en("Multimedia/Quiveral.ACT")).size(), 188000);
        QCOMPARE(LeerArchivo(p.en("Multimedia/Quiveral.HST")), RegistroACT{}.codificar());
        QCOMPARE(LeerArchivo(p.en("Multimedia/Quiveral.NSR")), RegistroACT{}.codificar());
        QCOMPARE(LeerArchivo(p.en("Multimedia/Quiveral.CDB")), QByteArray(54000, ' '));
        QVERIFY(QFile::exists(p.en("Multimedia/Quiveral.CRD")));
        QVERIFY(LeerArchivo(p.en("Quiveral Licencia.TXT")).startsWith("Quiveral 10.25\r\n"));
        // The readme is checked as raw bytes, so its accented heading is given byte by byte rather
        // than as UTF-8.
        const QByteArray leame = LeerArchivo(p.en("Quiveral Léame.TXT"));
        QVERIFY(leame.contains("ACERCA DE LA CONEXI\xD3N DE PORTER\xCD"
                               "AS\r\n"));
        QVERIFY(!leame.contains("\n\n")); // every line ends in CR LF
        QVERIFY(QFile::exists(p.en("Objetos/Porteria.INI")));

        // The launcher and the welcome box, once.
        const QString lanzador = p.escritorio.en(Form1::NombreLanzador());
        // The launcher's Path= entry must name the program folder, so the program runs from there.
        QVERIFY(LeerArchivo(lanzador).contains(("Path=" + p.carpeta.ruta()).toUtf8()));
        QCOMPARE(p.dialogos.cajas.size(), 1);
        QCOMPARE(p.dialogos.cajas[0].titulo, QStringLiteral("Quiveral - BIENVENIDO"));
        QCOMPARE(p.dialogos.cajas[0].icono, Icono::Informacion);
        QVERIFY(p.dialogos.cajas[0].texto.startsWith(
            QStringLiteral("Un acceso directo con el nombre \"Quiveral\" ha sido creado en el escritorio.")));
        QVERIFY(p.dialogos.cajas[0].texto.endsWith(QStringLiteral(
            "\n\nPara desinstalar el programa simplemente elimine el acceso directo y la carpeta "
            "\"Quiveral\".")));

        QCOMPARE(f.findChild<QLabel*>("LblInfo2")->text(), QStringLiteral("P01"));
        QCOMPARE(f.CboMinutos->currentText(), QStringLiteral("           P01 MONITOR"));
        // After start-up only the connection and schedule timers run.
        QVERIFY(f.TmrConexion->isActive());
        QVERIFY(f.TmrHorario->isActive());
        QVERIFY(!f.TmrHoraFecha->isActive());
        QVERIFY(!f.TmrMonitor->isActive());
        QVERIFY(!f.TmrBarCode->isActive());
        // UltimaRevision equals the Puerta clock's moment, so the test clock, not the wall clock,
        // sets it.
        QCOMPARE(f.UltimaRevision, p.reloj.momento);
        QCOMPARE(int(f.UltimoMinuto), 15);
    }

    // A readme and a launcher that already exist are left byte for byte, no welcome box is shown,
    // and start-up still goes on.
    void documentosEditadosSeRespetan()
    {
        Puerta p;
        // The program folder is made first so the readme can be written into it before start-up.
        QDir().mkpath(p.carpeta.ruta());
        QVERIFY(EscribirArchivo(p.en("Quiveral Léame.TXT"), "mi propio texto"));
        QVERIFY(EscribirArchivo(p.escritorio.en(Form1::NombreLanzador()), "ya estaba"));
        QVERIFY(p.crear().Form_Load());
        QCOMPARE(LeerArchivo(p.en("Quiveral Léame.TXT")), QByteArray("mi propio texto"));
        QCOMPARE(LeerArchivo(p.escritorio.en(Form1::NombreLanzador())), QByteArray("ya estaba"));
        QVERIFY(p.dialogos.cajas.isEmpty()); // no welcome box
        QVERIFY(p.ventana->TmrConexion->isActive());
    }

    void segundaCopia()
    {
        Puerta p;
        // With otraCopia set, start-up fails without touching the folder, shows no box and leaves
        // the connection timer stopped.
        p.otraCopia = true;
        // The listing is taken before the start, so comparing it afterward shows that nothing was
        // created.
        const QStringList antes = listado(p.carpeta.ruta());
        QVERIFY(!p.crear().Form_Load());
        QCOMPARE(listado(p.carpeta.ruta()), antes);
        QVERIFY(p.dialogos.cajas.isEmpty());
        QVERIFY(!p.ventana->TmrConexion->isActive());

        // With the restart marker it starts.
        Puerta q;
        q.otraCopia = true;
        QVERIFY(QDir().mkpath(q.en("Recursos")));
        // An empty Recursos/Quiveral.RLD is enough, since only its presence is set up here; with
        // it, start-up goes on despite otraCopia.
        QVERIFY(EscribirArchivo(q.en("Recursos/Quiveral.RLD"), ""));
        QVERIFY(q.crear().Form_Load());
    }

    // The program itself, started as run.sh and the launcher start it while
    // another copy of the user's holds the lock: it ends at once with exit
    // code 0, touches nothing, and says why on standard error, in one line
    // and nothing else, also on a machine without sound (no sound server).
    void segundaCopiaLoDice()
    {
        QTemporaryDir ejecucion; // the user's runtime folder, where the lock lives
        // A real lock is taken in a temporary runtime folder, and the child's XDG_RUNTIME_DIR
        // points there, so the child finds the lock already held.
        BloqueoInstancia enMarcha(ejecucion.path());
        QVERIFY(enMarcha.tomar());
        QTemporaryDir casa; // should it go on, the launcher would not reach the real desktop
        CarpetaPrueba carpeta;
        QProcess copia;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(QStringLiteral("XDG_RUNTIME_DIR"), ejecucion.path());
        entorno.insert(QStringLiteral("HOME"), casa.path());
        entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // PULSE_SERVER names a path in that folder where nothing was created, standing for a
        // machine without a sound server.
        entorno.insert(QStringLiteral("PULSE_SERVER"), ejecucion.filePath(QStringLiteral("sin-sonido")));
        copia.setProcessEnvironment(entorno);
        copia.setWorkingDirectory(carpeta.ruta());
        copia.start(QStringLiteral(QUIVERAL_PROGRAMA), QStringList());
        // The wait is bounded by Plazo::Ms(); if the child does not finish in time,
        // waitForFinished returns false and the test fails.
        QVERIFY(copia.waitForFinished(Plazo::Ms()));
        QCOMPARE(copia.exitStatus(), QProcess::NormalExit);
        QCOMPARE(copia.exitCode(), 0);
        const QString error = QString::fromUtf8(copia.readAllStandardError());
        // All of standard error must equal this one line, newline included, so any other output
        // there fails the test.
        QCOMPARE(error,
                 QStringLiteral("Quiveral: otra copia del programa ya está en marcha para este usuario; esta "
                                "copia termina sin abrir su ventana. Use la ventana de la copia que está en "
                                "marcha.\n"));
        // An empty listing shows the child created nothing in its working folder.
        QCOMPARE(listado(carpeta.ruta()), QStringList());
    }

    void carpetasProtegidas_data()
    {
        QTest::addColumn<QString>("obstaculo");
        QTest::addColumn<QString>("texto");
        // A file standing where a folder or document must go makes it unwritable,
        // even for an administrator.
        QTest::newRow("multimedia")
            << QStringLiteral("Multimedia")
            << QStringLiteral("No se puede crear el archivo \"Quiveral.ACT\". La carpeta '%1/Multimedia' "
                              "está protegida contra escritura.");
        // The trailing slash marks this obstacle as a folder named like the license document, and
        // %1 in the expected text takes the program folder.
        QTest::newRow("programa") << QStringLiteral("Quiveral Licencia.TXT/")
                                  << QStringLiteral("La carpeta '%1' está protegida contra escritura.");
    }
    void carpetasProtegidas()
    {
        QFETCH(QString, obstaculo);
        QFETCH(QString, texto);
        Puerta p;
        // A trailing slash means a folder is made; otherwise a file with content is written under
        // that name.
        if (obstaculo.endsWith(u'/'))
            QVERIFY(QDir().mkpath(p.en(obstaculo)));
        else
            QVERIFY(EscribirArchivo(p.en(obstaculo), "no soy una carpeta"));
        QVERIFY(QDir().mkpath(p.en("Recursos")));
        // A saved state file is placed first, so the test can show that closing after the fatal
        // stop leaves it unchanged.
        QVERIFY(EscribirArchivo(p.en("Recursos/Quiveral.DAT"), "estado guardado"));

        Form1& f = p.crear();
        QVERIFY(!f.Form_Load());
        QVERIFY(f.terminado());
        // Exactly one termination is recorded, UltimaFicha stays 0 and the connection timer never
        // starts.
        QCOMPARE(p.terminaciones, 1);
        QCOMPARE(f.UltimaFicha, 0);
        QVERIFY(!f.TmrConexion->isActive());
        // The last box is checked, not the first, since other boxes may come before the critical
        // one.
        const Caja& ultima = p.dialogos.cajas.last();
        QCOMPARE(ultima.titulo, QStringLiteral("Quiveral - Imposible Continuar"));
        QCOMPARE(ultima.icono, Icono::Critico);
        QCOMPARE(ultima.texto, texto.arg(p.carpeta.ruta()));

        // Closing after a fatal stop asks nothing and saves nothing.
        const int cajas = p.dialogos.cajas.size();
        QVERIFY(f.close());
        QCOMPARE(p.dialogos.cajas.size(), cajas);
        QCOMPARE(LeerArchivo(p.en("Recursos/Quiveral.DAT")), QByteArray("estado guardado"));
    }

    // Answering No keeps the window open with its timers running and UltimaFicha above 0.
    // Answering Yes closes it, stops both timers and sets UltimaFicha to 0.
    void preguntaDeCierre()
    {
        Puerta p;
        Form1& f = p.crear();
        QVERIFY(f.Form_Load());
        f.show();
        // Boxes from start-up are cleared, so the counts below see only the close question.
        p.dialogos.cajas.clear();
        p.dialogos.inesperadas = 0;

        // The answer is set before close(), so the box close() raises gets it.
        p.dialogos.responder({Respuesta::No});
        QVERIFY(!f.close());
        QCOMPARE(p.dialogos.cajas.size(), 1);
        QCOMPARE(p.dialogos.cajas[0], (Caja{QStringLiteral("Quiveral - Cerrar Aplicación"),
                                            QStringLiteral("¿Desea realmente salir del programa?"),
                                            Icono::Exclamacion, Botones::SiNo, Respuesta::No}));
        QVERIFY(f.isVisible());
        QVERIFY(f.TmrConexion->isActive());
        QVERIFY(f.TmrHorario->isActive());
        QVERIFY(f.UltimaFicha > 0);

        p.dialogos.responder({Respuesta::Si});
        QVERIFY(f.close());
        QCOMPARE(f.UltimaFicha, 0);
        QVERIFY(!f.TmrConexion->isActive());
        QVERIFY(!f.TmrHorario->isActive());
        QCOMPARE(p.dialogos.inesperadas, 0);
    }
};

QTEST_MAIN(TstArranque)
#include "tst_arranque.moc"
