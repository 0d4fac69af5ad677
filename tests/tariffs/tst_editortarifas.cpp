/*
 * Tests the rate editor and the gate window that opens it, using a temporary program folder. Each
 * test builds a Puerta, starts it so the resource files are created or loaded, and usually drives
 * the editor through conEditor with simulated keys and clicks. File contents are compared byte by
 * byte, and inode and modification time (Sello) are compared to tell whether a save rewrote a
 * file. Dialogs, sound, clock and URL opening go to test doubles held in Puerta, which record the
 * message boxes, sounds and URLs the window produced. Write failures are injected through
 * Archivos, and cleanup removes them after every test function.
 */
#include "archivos.h"
#include "form1.h"
#include "form6.h"
#include "guion.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>

namespace {

// These are the four resource files that archivos, sellarArchivos and sellosArchivos read, in this
// order. Tests rely on the order: mid(1) skips the rate file EMP, and mid(0, 3) leaves out the
// currency file DVS.
const QStringList kArchivos = {"Recursos/Quiveral.EMP", "Recursos/Quiveral.XTR", "Recursos/Quiveral.RJE",
                               "Recursos/Quiveral.DVS"};

// A file's inode and modification time: a rewrite changes one of them even
// when it writes the same bytes. The time is first set back a year, so that a
// write in the same clock tick still shows.
struct Sello {
    // Both fields stay 0 when stat fails, so a failed stamp equals a default Sello;
    // monedaGuardadaSeCarga checks inodo != 0 to rule that out.
    quint64 inodo = 0;
    qint64 modificado = 0; // nanoseconds
    // The defaulted comparison checks both fields. A file replaced by another under the same name
    // gets a new inode, and an in-place write moves the time off the value sellar set, so equal
    // stamps mean neither happened.
    bool operator==(const Sello&) const = default;
};

// Sets both access and modification time to one fixed past instant, then stats the file; if either
// call fails it returns the zero Sello. Call it before the action under test and compare
// afterwards with sello, which reads without touching the times.
Sello sellar(const QString& ruta)
{
    const QByteArray r = QFile::encodeName(ruta);
    // utimensat takes access time first and modification time second; both get the same whole
    // second with zero nanoseconds.
    const timespec hace[2] = {{1735689600, 0}, {1735689600, 0}};
    struct stat st {};
    if (::utimensat(AT_FDCWD, r.constData(), hace, 0) != 0 || ::stat(r.constData(), &st) != 0)
        return {};
    // Seconds are scaled to nanoseconds and the sub-second part is added; for example, 2 s and 5
    // ns give 2000000005.
    return {st.st_ino, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Reads the stamp without changing any time, so it can be compared with what sellar returned; a
// missing file gives the zero stamp.
Sello sello(const QString& ruta)
{
    struct stat st {};
    if (::stat(QFile::encodeName(ruta).constData(), &st) != 0)
        return {};
    return {st.st_ino, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Pads a line with spaces into the 100-byte record the tests expect in the rate files; "AUTOMOVIL"
// (9 bytes) gets 91 spaces. Callers pass lines of at most 100 bytes.
QByteArray registro(const QByteArray& linea)
{
    return linea + QByteArray(100 - linea.size(), ' ');
}

// One gate in a temporary program folder, started.
struct Puerta {
    CarpetaPrueba carpeta;
    DialogosGuionados dialogos;
    RelojFijo reloj;
    ReproductorGrabador sonido;
    // These are the URLs the window asked to open, recorded instead of opened.
    QList<QUrl> urls;
    // It is declared last so it is destroyed first, while the doubles and folder it was given
    // still exist.
    std::unique_ptr<Form1> ventana;

    // Wires the doubles into a Servicios, builds a new Form1 and runs Form_Load, which creates the
    // resource files or reads the ones present. A second call replaces the earlier window with one
    // that loads again from the same folder.
    Form1& arrancar()
    {
        Servicios s;
        s.reloj = &reloj;
        s.dialogos = &dialogos;
        s.sonido = &sonido;
        s.carpetaPrograma = carpeta.ruta();
        // The callback argument is dropped, so nothing the window would run after opening a URL
        // runs in these tests.
        s.abrirUrl = [this](const QUrl& u, std::function<void()>) {
            urls << u;
        };
        ventana = std::make_unique<Form1>(s);
        ventana->Form_Load();
        // The sound file is written only after loading; abrirYGuardarSinCambios expects exactly
        // this path in the sounds played on save.
        EscribirArchivo(en("Sonidos/Quiveral-5.wav"), "RIFF");
        return *ventana;
    }
    QString en(const QString& r) const { return carpeta.en(r); }
    QList<QByteArray> archivos() const
    {
        QList<QByteArray> l;
        for (const QString& a : kArchivos)
            l << LeerArchivo(en(a));
        return l;
    }
    // Resets the times of all four files and stamps them. It must run before the action being
    // checked, because it changes the modification times itself.
    QList<Sello> sellarArchivos() const
    {
        QList<Sello> l;
        for (const QString& a : kArchivos)
            l << sellar(en(a));
        return l;
    }
    QList<Sello> sellosArchivos() const
    {
        QList<Sello> l;
        for (const QString& a : kArchivos)
            l << sello(en(a));
        return l;
    }

    // Opens the editor and runs `accion` in it while it is shown; the editor
    // is closed without saving afterwards if the action left it open.
    bool conEditor(const std::function<void(Form6&)>& accion)
    {
        // The zero timer is queued before AbrirEditorTarifas, which is expected to run a modal
        // loop; the timer fires inside that loop. abierto reports whether an editor existed when
        // it fired.
        bool abierto = false;
        QTimer::singleShot(0, ventana.get(), [&] {
            Form6* e = ventana->editorTarifas();
            // When no editor exists, whatever modal widget is up is closed so AbrirEditorTarifas
            // can return instead of waiting.
            if (!e) {
                if (QWidget* w = QApplication::activeModalWidget())
                    w->close();
                return;
            }
            abierto = true;
            accion(*e);
            // reject closes the editor without saving, so the call returns even when the action
            // neither saved nor cancelled.
            if (e->isVisible())
                e->reject();
        });
        ventana->AbrirEditorTarifas();
        return abierto;
    }
};

// Ctrl+Home puts the cursor at the start of the document, and Return ends the typed text. The text
// therefore becomes a new first line and the old first line moves down; repeated calls stack
// upwards, the last call on top.
void escribirAlPrincipio(QPlainTextEdit* caja, const QString& texto)
{
    caja->setFocus();
    QTest::keyClick(caja, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(caja, texto);
    QTest::keyClick(caja, Qt::Key_Return);
}

// Clicks the second command button, which saves; cerrarSinGuardar uses the first one to close
// without saving.
void guardar(Form6& e)
{
    QTest::mouseClick(e.CmdFuncion[1], Qt::LeftButton);
}

} // namespace

class TstEditorTarifas : public QObject {
    Q_OBJECT

private slots:
    // QuitarFalla runs after every test function, failed ones included, so an injected failure
    // cannot leak into the next test.
    void cleanup() { Archivos::QuitarFalla(); }

    // In an empty folder, starting writes the defaults: 6600 / 100 = 66 EMP records matching
    // TablaEMP, 1100 gives 11 and 800 gives 8. The currency file is a 10-character padded field
    // followed by CRLF.
    void arranqueNuevo()
    {
        Puerta p;
        Form1& f = p.arrancar();
        QCOMPARE(LeerArchivo(p.en("Recursos/Quiveral.EMP")).size(), 6600);
        QCOMPARE(LeerArchivo(p.en("Recursos/Quiveral.XTR")).size(), 1100);
        QCOMPARE(LeerArchivo(p.en("Recursos/Quiveral.RJE")).size(), 800);
        QCOMPARE(LeerArchivo(p.en("Recursos/Quiveral.DVS")), QByteArray("$         \r\n"));
        QCOMPARE(f.Moneda, QStringLiteral("$         "));
        QCOMPARE(f.Categorias.size(), 16);
        QCOMPARE(f.Categorias.first(), QStringLiteral("AUTOMOVIL"));
        QCOMPARE(f.Categorias.last(), QStringLiteral("AGENTE INMOBILIARIO"));
        QCOMPARE(f.TablaEMP.size(), 66);
        QCOMPARE(f.TablaXTR.size(), 11);
        QCOMPARE(f.TablaRJE.size(), 8);
    }

    // The window keeps the stay as the charge left it (one-hour rule) and the
    // member's points, for the exit to use.
    void estadoDelCobro()
    {
        // After 25 minutes, the motorcycle charge with points leaves Horas 1 and Minutos 0, spends
        // all 999999 points down to 0 and records one point earned.
        Puerta p;
        Form1& f = p.arrancar();
        QCOMPARE(
            f.CalcularTiempo(QStringLiteral("13/12/2026 08:00:00"), QStringLiteral("13/12/2026 08:25:00")),
            QStringLiteral("25M "));
        QCOMPARE(f.Minutos, 25);
        f.PuntosUsuario = 999999;
        const Cobro::Resultado r = f.CalcularValor(QStringLiteral("MOTOCICLETA"), true, false);
        QCOMPARE(r.Valor, Importe::DesdeEntero(2000));
        QVERIFY(r.ConTarifas);
        QCOMPARE(f.Horas, 1);
        QCOMPARE(f.Minutos, 0);
        QCOMPARE(f.PuntosUsuario, 0);
        QCOMPARE(f.PuntosGanados, 1);
    }

    // A currency file that is there is read, never written.
    void monedaGuardadaSeCarga_data()
    {
        QTest::addColumn<QByteArray>("dvs");
        QTest::addColumn<QString>("moneda");
        QTest::newRow("euro") << QByteArray("\x80,\r\n") << QStringLiteral("€         ");
        QTest::newRow("as written") << QByteArray("$         \r\n") << QStringLiteral("$         ");
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("$         ");
    }
    // The file is stamped before start and compared after, so even rewriting the same bytes fails
    // the test. An empty file still yields the default currency.
    void monedaGuardadaSeCarga()
    {
        QFETCH(QByteArray, dvs);
        Puerta p;
        QDir().mkpath(p.en("Recursos"));
        const QString ruta = p.en("Recursos/Quiveral.DVS");
        QVERIFY(EscribirArchivo(ruta, dvs));
        const Sello antes = sellar(ruta);
        QVERIFY(antes.inodo != 0);
        QTEST(p.arrancar().Moneda, "moneda");
        QCOMPARE(LeerArchivo(ruta), dvs);
        QVERIFY(sello(ruta) == antes);
    }

    // Saving with no edit must leave the bytes and stamps of all four files, the table and the
    // categories as they were, show no message box, and still play the sound.
    void abrirYGuardarSinCambios()
    {
        Puerta p;
        Form1& f = p.arrancar();
        const auto antes = p.archivos();
        const auto sellos = p.sellarArchivos();
        const QStringList tabla = f.TablaEMP;
        QSignalSpy categorias(&f, &Form1::categoriasCambiadas);
        const bool abierto = p.conEditor([&](Form6& e) {
            QCOMPARE(e.windowTitle(), QStringLiteral("Quiveral  -  Generador de Tarifas"));
            QCOMPARE(e.windowOpacity(), 232.0 / 255.0);
            QVERIFY(e.TxtTarifas[0]->toPlainText().startsWith(QStringLiteral("\nAUTOMOVIL\n1M = 100*\n")));
            QVERIFY(e.TxtTarifas[2]->toPlainText().startsWith(QStringLiteral("\n MINUTOS CARGA")));
            QCOMPARE(e.TxtMoneda->text(), QStringLiteral("$"));
            // Every page tag and the currency tag start at "0"; typing on a page sets its tag to
            // "1", as nuevaCategoriaEnMinusculas checks.
            for (const QString& t : e.TagTarifas)
                QCOMPARE(t, QStringLiteral("0"));
            QCOMPARE(e.TagMoneda, QStringLiteral("0"));
            QVERIFY(e.TxtTarifas[0]->isVisible());
            QVERIFY(!e.TxtTarifas[1]->isVisible());
            guardar(e);
        });
        QVERIFY(abierto);
        QVERIFY(!f.editorTarifas());
        QCOMPARE(p.archivos(), antes);
        QVERIFY(p.sellosArchivos() == sellos); // nothing written, not even the same bytes
        QCOMPARE(f.TablaEMP, tabla);
        QCOMPARE(categorias.count(), 0);
        QCOMPARE(p.sonido.sonidos, QStringList{p.en("Sonidos/Quiveral-5.wav")});
        QVERIFY(p.dialogos.cajas.isEmpty());
    }

    // Clicking caption i shows only page i. The order 1, 2, 0 ends back on the first page, so the
    // currency-caption check starts from page 0. Clicking the example label asks for one URL,
    // which ends up in urls.
    void paginasYEjemplos()
    {
        Puerta p;
        p.arrancar();
        QVERIFY(p.conEditor([&](Form6& e) {
            for (int i : {1, 2, 0}) {
                QTest::mouseClick(e.LblFuncion[i], Qt::LeftButton);
                for (int j = 0; j < 3; ++j)
                    QCOMPARE(e.TxtTarifas[j]->isVisible(), i == j);
                QCOMPARE(e.paginaVisible(), i);
            }
            QTest::mouseClick(e.LblFuncion[3], Qt::LeftButton); // the currency caption does nothing
            QCOMPARE(e.paginaVisible(), 0);
            QTest::mouseClick(e.LblEjemplo, Qt::LeftButton);
        }));
        QCOMPARE(p.urls, QList<QUrl>{QUrl(QStringLiteral("https://www.quiveral.org/tarifas"))});
    }

    // Typed lowercase text is stored uppercased as the first category. One typed line adds one
    // 100-byte record, so EMP grows from 6600 to 6700, and only EMP is written.
    void nuevaCategoriaEnMinusculas()
    {
        Puerta p;
        Form1& f = p.arrancar();
        const auto antes = p.archivos();
        QSignalSpy categorias(&f, &Form1::categoriasCambiadas);
        QVERIFY(p.conEditor([&](Form6& e) {
            escribirAlPrincipio(e.TxtTarifas[0], QStringLiteral("visitante vip"));
            // A character the file cannot store is not taken.
            QKeyEvent rupia(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("₹"));
            QApplication::sendEvent(e.TxtTarifas[0], &rupia);
            QCOMPARE(e.TagTarifas[0], QStringLiteral("1"));
            guardar(e);
        }));
        QCOMPARE(f.Categorias.size(), 17);
        QCOMPARE(f.Categorias.first(), QStringLiteral("VISITANTE VIP"));
        QCOMPARE(f.Categorias.at(1), QStringLiteral("AUTOMOVIL"));
        QCOMPARE(categorias.count(), 1);
        const QByteArray emp = LeerArchivo(p.en("Recursos/Quiveral.EMP"));
        QCOMPARE(emp.size(), 6700);
        QCOMPARE(emp.left(200), registro("VISITANTE VIP") + registro(""));
        QCOMPARE(emp.mid(200, 200), registro("AUTOMOVIL") + registro("1M = 100*"));
        const auto despues = p.archivos();
        QCOMPARE(despues.mid(1), antes.mid(1)); // the other files are not written
    }

    // "U S,$" becomes "US$" because the space and comma are not taken, and Enter is ignored. The
    // field holds 10 characters, so "ABCDEFGHIJ" stops at G (3 + 7 = 10). Backspace leaves 9
    // characters, which the file pads to 10 with one space before CRLF. Only the currency file
    // changes.
    void soloMoneda()
    {
        Puerta p;
        Form1& f = p.arrancar();
        const auto antes = p.archivos();
        QVERIFY(p.conEditor([&](Form6& e) {
            e.TxtMoneda->setFocus();
            e.TxtMoneda->selectAll();
            QTest::keyClicks(e.TxtMoneda, QStringLiteral("U S,$"));
            QTest::keyClick(e.TxtMoneda, Qt::Key_Return);
            QVERIFY(e.isVisible()); // Enter neither types nor closes
            QCOMPARE(e.TxtMoneda->text(), QStringLiteral("US$"));
            QTest::keyClicks(e.TxtMoneda, QStringLiteral("ABCDEFGHIJ"));
            QCOMPARE(e.TxtMoneda->text(), QStringLiteral("US$ABCDEFG"));
            QTest::keyClick(e.TxtMoneda, Qt::Key_Backspace);
            guardar(e);
        }));
        QCOMPARE(LeerArchivo(p.en("Recursos/Quiveral.DVS")), QByteArray("US$ABCDEF \r\n"));
        QCOMPARE(f.Moneda, QStringLiteral("US$ABCDEF "));
        QCOMPARE(p.archivos().mid(0, 3), antes.mid(0, 3));
    }

    // Emptying the whole rate page and saving keeps the loaded table instead of an empty one.
    // Loading had already trimmed leading spaces and uppercased, so "  automovil" became
    // "AUTOMOVIL" and " 1h = 100" became "1H = 100".
    void paginaVaciadaConservaSusTarifas()
    {
        Puerta p;
        QDir().mkpath(p.en("Recursos"));
        QVERIFY(
            EscribirArchivo(p.en("Recursos/Quiveral.EMP"), registro("  automovil") + registro(" 1h = 100")));
        Form1& f = p.arrancar();
        QVERIFY(p.conEditor([&](Form6& e) {
            e.TxtTarifas[0]->setFocus();
            e.TxtTarifas[0]->selectAll();
            QTest::keyClick(e.TxtTarifas[0], Qt::Key_Delete);
            QCOMPARE(e.TxtTarifas[0]->toPlainText(), QString());
            guardar(e);
        }));
        QCOMPARE(f.TablaEMP, (QStringList{"AUTOMOVIL", "1H = 100"}));
        QCOMPARE(f.Categorias, QStringList{"AUTOMOVIL"});
        // Written again from the kept table, in its normalised form.
        QCOMPARE(LeerArchivo(p.en("Recursos/Quiveral.EMP")), registro("AUTOMOVIL") + registro("1H = 100"));
    }

    void cerrarSinGuardar_data()
    {
        QTest::addColumn<bool>("conEsc");
        QTest::newRow("Esc") << true;
        QTest::newRow("CANCELAR") << false;
    }
    // Both Esc and the first command button close the editor and drop the page edit and the
    // currency edit: the files, TablaXTR and Moneda stay unchanged.
    void cerrarSinGuardar()
    {
        QFETCH(bool, conEsc);
        Puerta p;
        Form1& f = p.arrancar();
        const auto antes = p.archivos();
        const QStringList tabla = f.TablaXTR;
        QVERIFY(p.conEditor([&](Form6& e) {
            QTest::mouseClick(e.LblFuncion[1], Qt::LeftButton);
            escribirAlPrincipio(e.TxtTarifas[1], QStringLiteral("pan = 100"));
            e.TxtMoneda->setText(QStringLiteral("€"));
            if (conEsc)
                QTest::keyClick(e.TxtTarifas[1], Qt::Key_Escape);
            else
                QTest::mouseClick(e.CmdFuncion[0], Qt::LeftButton);
            QVERIFY(!e.isVisible());
        }));
        QCOMPARE(p.archivos(), antes);
        QCOMPARE(f.TablaXTR, tabla);
        QCOMPARE(f.Moneda, QStringLiteral("$         "));
    }

    // A non-empty directory put where EMP was makes its write fail, and the save stops there. XTR
    // keeps its old bytes even though the in-memory tables already show both edits, and exactly
    // one message box names EMP.
    void escrituraFallidaDetieneLaCopia()
    {
        Puerta p;
        Form1& f = p.arrancar();
        const QByteArray xtr = LeerArchivo(p.en("Recursos/Quiveral.XTR"));
        QVERIFY(p.conEditor([&](Form6& e) {
            // The rate file turns into something that cannot be replaced.
            QFile::remove(p.en("Recursos/Quiveral.EMP"));
            QDir().mkpath(p.en("Recursos/Quiveral.EMP/dentro"));
            escribirAlPrincipio(e.TxtTarifas[0], QStringLiteral("nueva"));
            QTest::mouseClick(e.LblFuncion[1], Qt::LeftButton);
            escribirAlPrincipio(e.TxtTarifas[1], QStringLiteral("pan = 100"));
            guardar(e);
        }));
        QCOMPARE(f.Categorias.first(), QStringLiteral("NUEVA"));
        QCOMPARE(f.TablaXTR.first(), QStringLiteral("PAN = 100"));
        QVERIFY(QFileInfo(p.en("Recursos/Quiveral.EMP/dentro")).isDir());
        QCOMPARE(LeerArchivo(p.en("Recursos/Quiveral.XTR")), xtr); // not reached
        QCOMPARE(p.dialogos.cajas.size(), 1);
        QCOMPARE(
            p.dialogos.cajas[0].texto,
            QStringLiteral(
                "No se pudo guardar el archivo \"Recursos/Quiveral.EMP\". El archivo quedó como estaba."));
    }

    // The disk is full at the save: the rate file or the currency file stays
    // as it was, the operator is told, and a restart finds what was there.
    void discoLlenoAlGuardar_data()
    {
        QTest::addColumn<bool>("moneda");
        QTest::addColumn<int>("tipo");
        QTest::newRow("rates, nothing fits") << false << int(Archivos::Falla::Tipo::Escritura);
        QTest::newRow("rates, flush fails") << false << int(Archivos::Falla::Tipo::Vaciado);
        QTest::newRow("currency, nothing fits") << true << int(Archivos::Falla::Tipo::Escritura);
        QTest::newRow("currency, rename fails") << true << int(Archivos::Falla::Tipo::Renombre);
    }
    // A failure of the chosen type is injected for the file given as '/' plus its relative path.
    // The saved edit must leave every file byte-identical and raise exactly one critical box
    // naming that file.
    void discoLlenoAlGuardar()
    {
        QFETCH(bool, moneda);
        QFETCH(int, tipo);
        Puerta p;
        p.arrancar();
        const auto antes = p.archivos();
        const QString archivo =
            moneda ? QStringLiteral("Recursos/Quiveral.DVS") : QStringLiteral("Recursos/Quiveral.EMP");
        Archivos::InyectarFalla({Archivos::Falla::Tipo(tipo), 0, u'/' + archivo});
        // The scripted Accept answers the one message box the failed save is expected to show.
        p.dialogos.responder({Respuesta::Aceptar});
        QVERIFY(p.conEditor([&](Form6& e) {
            if (moneda)
                e.TxtMoneda->setText(QStringLiteral("€"));
            else
                escribirAlPrincipio(e.TxtTarifas[0], QStringLiteral("nueva"));
            guardar(e);
        }));
        // The injection is removed before the files are read back, so the checks below are not
        // affected by it.
        Archivos::QuitarFalla();
        QCOMPARE(p.archivos(), antes);
        QCOMPARE(p.dialogos.cajas.size(), 1);
        QCOMPARE(p.dialogos.cajas[0],
                 (Caja{QStringLiteral("Quiveral - Imposible Guardar"),
                       QStringLiteral("No se pudo guardar el archivo \"%1\". El archivo quedó como estaba.")
                           .arg(archivo),
                       Icono::Critico, Botones::Aceptar, Respuesta::Aceptar}));
        // What a restart loads.
        Tarifas::Tablas t;
        // Loading straight from disk, as a fresh start does, must still find the 16 default
        // categories and the default currency.
        QVERIFY(Tarifas::CargarTarifas(p.en("Recursos"), t));
        QCOMPARE(t.Categorias.size(), 16);
        QCOMPARE(Tarifas::LeerMoneda(p.en("Recursos/Quiveral.DVS")),
                 std::optional<QString>(QStringLiteral("$         ")));
    }

    void archivoFaltante_data()
    {
        QTest::addColumn<QString>("archivo");
        QTest::newRow("EMP") << "Recursos/Quiveral.EMP";
        QTest::newRow("XTR") << "Recursos/Quiveral.XTR";
        QTest::newRow("RJE") << "Recursos/Quiveral.RJE";
    }
    // With any one of the three rate files deleted, the editor does not open, one exclamation box
    // naming the program folder appears, no sound plays and the file is not recreated.
    void archivoFaltante()
    {
        QFETCH(QString, archivo);
        Puerta p;
        p.arrancar();
        QVERIFY(QFile::remove(p.en(archivo)));
        p.dialogos.responder({Respuesta::Aceptar});
        // false means the timer found no editor and closed the modal box instead.
        QVERIFY(!p.conEditor([](Form6&) {}));
        QCOMPARE(p.dialogos.cajas.size(), 1);
        const Caja esperada{
            QStringLiteral("Quiveral - Imposible Abrir Archivo"),
            QStringLiteral("No se puede encontrar el archivo generador de tarifas. La carpeta '") +
                p.carpeta.ruta() +
                QStringLiteral("' está protegida contra escritura o el archivo ya no existe."),
            Icono::Exclamacion, Botones::Aceptar, Respuesta::Aceptar};
        QCOMPARE(p.dialogos.cajas.first(), esperada);
        QVERIFY(p.sonido.sonidos.isEmpty());
        QVERIFY(!QFile::exists(p.en(archivo))); // not written again
    }

    // The editor's save and a restart both read the rate table again: a stay
    // charged after the edit uses the new rates.
    void tarifasNuevasTrasGuardarYReiniciar()
    {
        Puerta p;
        Form1& f = p.arrancar();
        // CalcularTiempo runs first because CalcularValor charges from the stay state it leaves in
        // the window, as estadoDelCobro shows.
        auto cobro25Minutos = [](Form1& v) {
            v.CalcularTiempo(QStringLiteral("13/12/2026 08:00:00"), QStringLiteral("13/12/2026 08:25:00"));
            return v.CalcularValor(QStringLiteral("AUTOMOVIL"), false, false).Valor;
        };
        QCOMPARE(cobro25Minutos(f), Importe::DesdeEntero(2500));
        QVERIFY(p.conEditor([&](Form6& e) {
            // Each line is typed at the top, so these six come out in reverse order: CAMION, 1M =
            // 7*, blank, AUTOMOVIL, 1M = 300*, blank, above the old leading blank line.
            for (const char* l : {"", "1M = 300*", "automovil", "", "1M = 7*", "camion"})
                escribirAlPrincipio(e.TxtTarifas[0], QString::fromLatin1(l));
            guardar(e);
        }));
        QCOMPARE(f.TablaEMP.mid(0, 7),
                 (QStringList{"CAMION", "1M = 7*", "", "AUTOMOVIL", "1M = 300*", "", ""}));
        // The charge goes from 2500 to 7500, three times as much, matching 300 against 100 in the
        // AUTOMOVIL rate lines. The same total after arrancar shows that a restart reading the
        // saved files agrees with the edited window.
        QCOMPARE(cobro25Minutos(f), Importe::DesdeEntero(7500));
        QCOMPARE(cobro25Minutos(p.arrancar()), Importe::DesdeEntero(7500));
    }
};

// QTEST_MAIN creates the QApplication that the widgets, modal loops and key events in these tests
// need.
QTEST_MAIN(TstEditorTarifas)
#include "tst_editortarifas.moc"
