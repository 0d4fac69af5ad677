/*
 * Drives the main window Form1 through its connection watchdog, its settings file
 * Objetos/Servidor.INI and its editable captions, each test on a fresh Puerta that builds the form
 * and records sounds, boxes and opened texts. Each test starts the form with arrancar, which halts
 * the timer, so that connection state changes only through tic. A tic calls TmrConexion_Timer and
 * waits for PruebaExistencia to report. Caption tests edit through the picture and line-edit
 * handlers, close the window with cerrar, then compare the bytes of Multimedia/Quiveral.LBL
 * against bytesEtiquetas, or start a second gate that reads them.
 */
#include "bloqueo.h"
#include "conexion.h"
#include "plazo.h"
#include "puerta.h"
#include "textos.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <sys/stat.h>

namespace {

// Expected label backgrounds: kRojo for a disconnected gate, kVerde for a connected one,
// kBloqueada for a locked caption's base and kEditada for a caption being edited.
const QColor kRojo(0xFF, 0x80, 0x80);  // &H8080FF
const QColor kVerde(0xC0, 0xFF, 0xC0); // &HC0FFC0
const QColor kBloqueada(0xFF, 0xFF, 0xC0);
const QColor kEditada(0xFF, 0xFF, 0x80);

// Reads the widget's palette, not what is painted, so it works on windows never shown.
QColor fondo(const QWidget* w, QPalette::ColorRole rol = QPalette::Window)
{
    return w->palette().color(rol);
}

// Starts the gate with its watchdog held still, so that each tick is the
// test's own; the start sound file is put in place after start-up.
Form1& arrancar(Puerta& p)
{
    Form1& f = p.crear();
    // If loading fails the form is returned with its timer still running and nothing cleared;
    // callers check terminado() themselves.
    if (!f.Form_Load())
        return f;
    // Without this stop the real timer could fire between a test's steps and change the state it
    // checks.
    f.TmrConexion->stop();
    EscribirArchivo(p.en("Sonidos/Quiveral-1.wav"), "RIFF");
    // Sounds and boxes from start-up are dropped so each test counts only what its own steps
    // cause.
    p.sonido.sonidos.clear();
    p.dialogos.cajas.clear();
    return f;
}

// One watchdog tick, waiting for its answer.
bool tic(Form1& f)
{
    auto* prueba = f.findChild<PruebaExistencia*>();
    // The spy is made before the tick so that the answer the tick starts is caught; wait gives
    // false if no answer comes within Plazo::Ms().
    QSignalSpy spy(prueba, &PruebaExistencia::terminada);
    f.TmrConexion_Timer();
    return spy.wait(Plazo::Ms());
}

void verificarConectada(Form1& f)
{
    // A connected gate checks every 10000 ms; a disconnected one retries every 3000 ms.
    QCOMPARE(f.TmrConexion->interval(), 10000);
    QVERIFY(f.Conectado());
    QVERIFY(f.TmrHoraFecha->isActive());
    QVERIFY(f.TmrMonitor->isActive());
    for (QLabel* l : f.LblConexion)
        QCOMPARE(fondo(l), kVerde);
    QCOMPARE(f.LblFechaEnt->text(), QString());
    QVERIFY(!f.LblIndicador[0]->isHidden());
}

void verificarDesconectada(Form1& f)
{
    QCOMPARE(f.TmrConexion->interval(), 3000);
    QVERIFY(!f.Conectado());
    QVERIFY(!f.TmrHoraFecha->isActive());
    QVERIFY(!f.TmrMonitor->isActive());
    for (QLabel* l : f.LblConexion)
        QCOMPARE(fondo(l), kRojo);
    QCOMPARE(f.LblFechaEnt->text(), QStringLiteral("CONECTANDO... "));
    QVERIFY(f.LblIndicador[0]->isHidden());
}

void escribirServidor(Puerta& p, const QByteArray& contenido)
{
    QDir().mkpath(p.en("Objetos"));
    QVERIFY(EscribirArchivo(p.en("Objetos/Servidor.INI"), contenido));
}

// Types a text key by key; letters outside ASCII come as the key's text.
void teclear(QWidget* w, const QString& texto)
{
    for (QChar c : texto) {
        // ASCII letters go through keyClick, which maps them to keys; any other letter has no key
        // code, so it is sent as Key_unknown carrying the letter as text.
        if (c.unicode() < 0x80)
            QTest::keyClick(w, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

bool cerrar(Puerta& p)
{
    // The answer is queued before close, because closing asks a Yes/No question; the result is
    // whether the window accepted the close.
    p.dialogos.responder({Respuesta::Si});
    return p.ventana->close();
}

// The captions file with one caption changed from the built-in record.
QByteArray bytesEtiquetas(int n = -1, const QByteArray& texto = {})
{
    // Built-in record: six captions of 20 bytes (120 bytes), two zero bytes at offset 120, then
    // five 0xFFFF pairs at offsets 122 to 131, 132 bytes in all.
    QByteArray b;
    const char* e[6] = {"NUMERO FICHA", "PLACA/DOCUMENTO", "NOMBRE", "APELLIDO", "TELEFONO", "OBSERVACION"};
    for (int i = 0; i < 6; ++i)
        b += (i == n ? texto : QByteArray(e[i])).leftJustified(20, ' ');
    b += QByteArray("\x00\x00", 2);
    for (int i = 0; i < 5; ++i)
        b += QByteArray("\xFF\xFF", 2);
    return b;
}

} // namespace

// Every slot builds its own Puerta, so no state passes from one test to the next.
class TstForm1Conexion : public QObject {
    Q_OBJECT

private slots:
    void puertaNueva()
    {
        Puerta p;
        Form1& f = arrancar(p);
        QVERIFY(!f.terminado());
        // A gate with no settings file writes one holding only CRLF; an empty first line makes it
        // the main gate, code 01, sharing its own Multimedia folder.
        QCOMPARE(LeerArchivo(p.en("Objetos/Servidor.INI")), QByteArray("\r\n"));
        QCOMPARE(f.CodigoPorteria, QStringLiteral("01"));
        QVERIFY(!f.EsCliente);
        QCOMPARE(f.RutaCompartida, p.en("Multimedia"));
        QCOMPARE(f.findChild<QLabel*>("LblInfo2")->text(), QStringLiteral("P01"));
        verificarDesconectada(f);

        // The first tick finds the shared folder and turns the gate from disconnected to connected
        // without any sound; the second tick keeps it so.
        QVERIFY(tic(f));
        verificarConectada(f);
        QVERIFY(p.sonido.sonidos.isEmpty());
        QVERIFY(tic(f));
        verificarConectada(f);
        QVERIFY(p.dialogos.cajas.isEmpty());
    }

    // Two gates on one machine: the client names the main gate's Multimedia
    // folder (an accented folder name, saved as UTF-8 with a comment after a
    // comma) and follows it as it goes away and comes back.
    void dosPuertas()
    {
        // The accented gate name puts non-ASCII letters in the shared path, so the client must
        // read the settings file as UTF-8.
        Puerta principal(QStringLiteral("Portería Ñandú"));
        Puerta cliente;
        Form1& a = arrancar(principal);
        const QString compartida = principal.en("Multimedia");
        // The path is quoted and followed by a comma and a remark; the client must take only the
        // quoted part.
        escribirServidor(cliente, "\"" + compartida.toUtf8() + "\" , porteria principal\r\n");
        Form1& b = arrancar(cliente);
        QVERIFY(!b.terminado());
        QCOMPARE(b.CodigoPorteria, QStringLiteral("02"));
        QVERIFY(b.EsCliente);
        QCOMPARE(b.RutaCompartida, compartida);
        QCOMPARE(b.findChild<QLabel*>("LblInfo2")->text(), QStringLiteral("P02"));
        QCOMPARE(a.CodigoPorteria, QStringLiteral("01"));

        QVERIFY(tic(b));
        verificarConectada(b);

        const QString fuera = principal.en("Multimedia-apagada");
        // Renaming the main gate's Multimedia folder makes it vanish for the client without
        // stopping the main gate.
        QVERIFY(QDir().rename(compartida, fuera));
        for (int i = 1; i <= 2; ++i) {
            QVERIFY(tic(b));
            verificarDesconectada(b);
            // The disconnection sound is played again at each failing tick, so after ticks 1 and 2
            // there are 1 and 2 sounds.
            QCOMPARE(cliente.sonido.sonidos.size(), i); // at every tick
            QCOMPARE(cliente.sonido.sonidos.last(), cliente.en("Sonidos/Quiveral-1.wav"));
            QCOMPARE(b.RutaCompartida, compartida); // read again, unchanged
        }
        QVERIFY(QDir().rename(fuera, compartida));
        QVERIFY(tic(b));
        verificarConectada(b);
        // Coming back plays no sound: the count stays at the two from the failing ticks.
        QCOMPARE(cliente.sonido.sonidos.size(), 2);
    }

    // A tick asked for at once goes back to the state it interrupted.
    void pruebaInmediata_data()
    {
        QTest::addColumn<bool>("conectadaAntes");
        QTest::addColumn<bool>("encontrado");
        QTest::newRow("conectada, encontrado") << true << true;
        QTest::newRow("desconectada, encontrado") << false << true;
        QTest::newRow("conectada, falta") << true << false;
        QTest::newRow("desconectada, falta") << false << false;
    }
    void pruebaInmediata()
    {
        QFETCH(bool, conectadaAntes);
        QFETCH(bool, encontrado);
        Puerta p;
        Form1& f = arrancar(p);
        if (conectadaAntes)
            QVERIFY(tic(f));
        if (!encontrado)
            QVERIFY(QFile::rename(p.en("Multimedia/Quiveral.ACT"), p.en("Multimedia/Quiveral.ACT.x")));
        // kProbarYa asks the next tick to test at once; afterwards the interval must be 10000 or
        // 3000 again, set by what was found, not by the state before.
        f.TmrConexion->setInterval(Form1::kProbarYa);
        QVERIFY(tic(f));
        if (encontrado)
            verificarConectada(f);
        else
            verificarDesconectada(f);
    }

    void clienteVuelveAPrincipal_data()
    {
        QTest::addColumn<bool>("teclaCtrlAltR");
        QTest::addColumn<QByteArray>("archivoDespues");
        QTest::newRow("archivo vaciado") << false << QByteArray();
        // A file holding only a UTF-8 byte order mark and CRLF must count as an empty first line,
        // the same as an emptied file.
        QTest::newRow("archivo con marca utf8 sola") << false << QByteArray("\xEF\xBB\xBF\r\n");
        QTest::newRow("Ctrl+Alt+R") << true << QByteArray("\r\n");
    }
    void clienteVuelveAPrincipal()
    {
        QFETCH(bool, teclaCtrlAltR);
        QFETCH(QByteArray, archivoDespues);
        Puerta p;
        // A path that does not exist makes the gate a client, code 02, that never connects.
        escribirServidor(p, "/no/existe/Multimedia\r\n");
        Form1& f = arrancar(p);
        QCOMPARE(f.CodigoPorteria, QStringLiteral("02"));
        QVERIFY(tic(f));
        verificarDesconectada(f);

        if (teclaCtrlAltR)
            f.Form_KeyDown('R', 6);
        else
            escribirServidor(p, archivoDespues);
        if (!teclaCtrlAltR)
            QVERIFY(tic(f)); // the tick reads the file again
        QCOMPARE(f.CodigoPorteria, QStringLiteral("01"));
        QVERIFY(!f.EsCliente);
        QCOMPARE(f.RutaCompartida, p.en("Multimedia"));
        // Ctrl+Alt+R writes CRLF to the file; the emptied file and the one with only the mark are
        // left byte for byte as the test wrote them.
        QCOMPARE(LeerArchivo(p.en("Objetos/Servidor.INI")), archivoDespues);
        // The caption keeps the code of start-up.
        QCOMPARE(f.findChild<QLabel*>("LblInfo2")->text(), QStringLiteral("P02"));
        // Once back as main gate, the next tick finds its own Multimedia folder and connects.
        QVERIFY(tic(f));
        verificarConectada(f);
    }

    void teclasSoloSinConexion_data()
    {
        QTest::addColumn<bool>("conectada");
        QTest::newRow("sin conexion") << false;
        QTest::newRow("conectada") << true;
    }
    void teclasSoloSinConexion()
    {
        QFETCH(bool, conectada);
        Puerta p;
        escribirServidor(p, "/no/existe\r\n");
        Form1& f = arrancar(p);
        if (conectada) {
            // Reloading an empty settings file makes the gate main and connected; the file is then
            // made to name a missing path again without reloading, so the keys below see a
            // connected gate.
            escribirServidor(p, "\r\n");
            f.CargarServidorINI();
            QVERIFY(tic(f));
            escribirServidor(p, "/no/existe\r\n");
        }

        f.Form_KeyDown(121, 0); // F10
        // F10 opens the settings file only while disconnected; it is recorded once, with two flags
        // set.
        QCOMPARE(p.textosAbiertos.isEmpty(), conectada);
        if (!conectada)
            QCOMPARE(p.textosAbiertos,
                     (QList<Puerta::TextoAbierto>{{p.en("Objetos/Servidor.INI"), true, true}}));

        f.Form_KeyDown('R', 6); // Ctrl+Alt+R
        QCOMPARE(LeerArchivo(p.en("Objetos/Servidor.INI")),
                 conectada ? QByteArray("/no/existe\r\n") : QByteArray("\r\n"));
        QVERIFY(p.dialogos.cajas.isEmpty());
    }

    // Something that is no file in the settings file's place (a folder, a
    // FIFO no one writes to) reads as an unreadable file: at start-up the
    // gate starts as the main gate, at a tick it keeps its shared folder; no
    // untrue box, and nothing waits on the FIFO.
    void servidorNoEsArchivo_data()
    {
        QTest::addColumn<bool>("enUnTic");
        QTest::addColumn<bool>("fifo");
        QTest::newRow("folder, at start-up") << false << false;
        QTest::newRow("folder, at a tick") << true << false;
        QTest::newRow("FIFO, at start-up") << false << true;
        QTest::newRow("FIFO, at a tick") << true << true;
    }
    void servidorNoEsArchivo()
    {
        QFETCH(bool, enUnTic);
        QFETCH(bool, fifo);
        Puerta p;
        const QString ruta = p.en("Objetos/Servidor.INI");
        const auto ponerEnSuLugar = [&] {
            QFile::remove(ruta);
            if (fifo)
                QCOMPARE(::mkfifo(QFile::encodeName(ruta).constData(), 0600), 0);
            else
                QVERIFY(QDir().mkpath(ruta));
        };
        Form1* f = nullptr;
        if (enUnTic) {
            escribirServidor(p, "/no/existe\r\n");
            f = &arrancar(p);
            ponerEnSuLugar();
            QVERIFY(tic(*f));
            // At a tick an unreadable settings file keeps the path read at start-up.
            QCOMPARE(f->RutaCompartida, QStringLiteral("/no/existe"));
        } else {
            // At start-up the folder or FIFO is put in place before the form exists, so Form_Load
            // is called directly rather than through arrancar.
            QVERIFY(QDir().mkpath(p.en("Objetos")));
            ponerEnSuLugar();
            f = &p.crear();
            QVERIFY(f->Form_Load());
            QCOMPARE(f->RutaCompartida, p.en("Multimedia"));
            QCOMPARE(f->CodigoPorteria, QStringLiteral("01"));
        }
        QVERIFY(!f->terminado());
        QCOMPARE(p.terminaciones, 0);
        // Whatever boxes appeared, none may speak of a protected file.
        for (const Caja& c : p.dialogos.cajas)
            QVERIFY(!c.texto.contains(QStringLiteral("protegida")));
        QCOMPARE(QFileInfo(ruta).isDir(), !fifo); // left as it was
    }

    // A caption edited at one gate is what the other gate shows at its next start.
    void etiquetasCompartidas()
    {
        Puerta principal;
        Form1& a = arrancar(principal);
        QCOMPARE(a.TxtEtiqueta[1]->text(), QStringLiteral("PLACA/DOCUMENTO "));
        QCOMPARE(a.TxtEtiqueta[0]->text(), QStringLiteral("NUMERO FICHA "));
        a.show();

        // Moving over caption 1 shows its picture; a click on the picture opens the caption for
        // editing with the whole text selected.
        a.TxtEtiqueta_MouseMove(1);
        QVERIFY(!a.PctEtiqueta[1]->isHidden());
        QTest::mouseClick(a.PctEtiqueta[1], Qt::LeftButton);
        QVERIFY(!a.TxtEtiqueta[1]->isReadOnly());
        QCOMPARE(fondo(a.TxtEtiqueta[1], QPalette::Base), kEditada);
        QCOMPARE(a.PctEtiqueta[1]->frameShape(), QFrame::Box);
        QVERIFY(a.EdicionEtiqueta);

        QLineEdit* caja = a.TxtEtiqueta[1];
        QCOMPARE(caja->selectedText(), QStringLiteral("PLACA/DOCUMENTO "));
        teclear(caja, QStringLiteral("matrícula"));
        // The caption box turns what is typed to upper case, accented letters included.
        QCOMPARE(caja->text(), QStringLiteral("MATRÍCULA"));
        caja->setCursorPosition(3);
        teclear(caja, QStringLiteral("ñ"));
        QCOMPARE(caja->text(), QStringLiteral("MATÑRÍCULA"));
        // Inserting at position 3 puts Ñ after MAT and moves the cursor to 4; Backspace then
        // removes it again.
        QCOMPARE(caja->cursorPosition(), 4);
        QTest::keyClick(caja, Qt::Key_Backspace);
        QTest::keyClick(caja, Qt::Key_End);
        QTest::keyClick(caja, Qt::Key_Return);
        // Return locks the caption and stores it with one trailing space, the form every locked
        // caption takes.
        QCOMPARE(caja->text(), QStringLiteral("MATRÍCULA "));
        QVERIFY(caja->isReadOnly());
        QCOMPARE(fondo(caja, QPalette::Base), kBloqueada);
        QCOMPARE(a.PctEtiqueta[1]->frameShape(), QFrame::NoFrame);
        QVERIFY(!a.EdicionEtiqueta);

        QVERIFY(cerrar(principal));
        // The accented letter is saved as one byte, not as UTF-8; the literal is split because a
        // hex escape would also take the following C as a hex digit.
        QCOMPARE(LeerArchivo(principal.en("Multimedia/Quiveral.LBL")), bytesEtiquetas(1, QByteArray("MATR\xCD"
                                                                                                    "CULA")));

        Puerta cliente;
        // The client's settings file names the main gate's Multimedia folder, so it reads the
        // captions the main gate saved at its close.
        escribirServidor(cliente, principal.en("Multimedia").toUtf8());
        Form1& b = arrancar(cliente);
        QCOMPARE(b.TxtEtiqueta[1]->text(), QStringLiteral("MATRÍCULA "));
        QCOMPARE(b.TxtEtiqueta[2]->text(), QStringLiteral("NOMBRE "));
    }

    // The barcode caption belongs to the mode, not to the file: a gate closed
    // in barcode mode leaves caption 0 as it found it.
    void etiquetaCeroEnModoCodigoBarras_data()
    {
        QTest::addColumn<QByteArray>("guardada"); // caption 0 in the file; empty: no file
        QTest::addColumn<QByteArray>("esperada");
        QTest::newRow("caption in the file") << QByteArray("TIQUETE") << QByteArray("TIQUETE");
        // Nothing changed: nothing written, and the built-in caption stays.
        QTest::newRow("no file: built-in caption") << QByteArray() << QByteArray("NUMERO FICHA");
    }
    void etiquetaCeroEnModoCodigoBarras()
    {
        QFETCH(QByteArray, guardada);
        QFETCH(QByteArray, esperada);
        Puerta principal;
        if (!guardada.isEmpty()) {
            QVERIFY(QDir().mkpath(principal.en("Multimedia")));
            QVERIFY(EscribirArchivo(principal.en("Multimedia/Quiveral.LBL"), bytesEtiquetas(0, guardada)));
        }
        Form1& a = arrancar(principal);
        a.EstadoBoton[10] = 1; // ticket printing on
        // Switching to barcode mode shows its own caption 0 without storing it as caption 0.
        a.CambiarModoCodigo();
        QVERIFY(a.ModoCodigoBarras());
        QCOMPARE(a.TxtEtiqueta[0]->text(), QStringLiteral("CODIGO BARRAS "));
        QVERIFY(cerrar(principal));
        // With no file at start and nothing edited, closing writes no file, so reading gives empty
        // bytes.
        QCOMPARE(LeerArchivo(principal.en("Multimedia/Quiveral.LBL")),
                 guardada.isEmpty() ? QByteArray() : bytesEtiquetas(0, esperada));

        Puerta cliente;
        escribirServidor(cliente, principal.en("Multimedia").toUtf8());
        Form1& b = arrancar(cliente);
        QVERIFY(!b.ModoCodigoBarras());
        // The client starts out of barcode mode and shows the stored caption 0 plus the trailing
        // space.
        QCOMPARE(b.TxtEtiqueta[0]->text(), QString::fromLatin1(esperada + ' '));
    }

    // The control letters of the window's hot keys never act inside a caption.
    void teclasEnEtiqueta_data()
    {
        QTest::addColumn<int>("tecla");
        QTest::addColumn<int>("modificadores");
        QTest::addColumn<bool>("todoSeleccionado");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("seleccion");
        QTest::newRow("Ctrl+X no corta") << int(Qt::Key_X) << int(Qt::ControlModifier) << true << "ABC"
                                         << "ABC";
        QTest::newRow("Ctrl+A no selecciona") << int(Qt::Key_A) << int(Qt::ControlModifier) << false << "ABC"
                                              << "";
        QTest::newRow("letra") << int(Qt::Key_D) << 0 << true << "D"
                               << "";
    }
    void teclasEnEtiqueta()
    {
        QFETCH(int, tecla);
        QFETCH(int, modificadores);
        QFETCH(bool, todoSeleccionado);
        QFETCH(QString, texto);
        QFETCH(QString, seleccion);
        Puerta p;
        Form1& f = arrancar(p);
        f.show();
        f.PctEtiqueta_Click(3);
        QLineEdit* caja = f.TxtEtiqueta[3];
        // The three letters come in as upper case, so the texts checked below are in upper case.
        QTest::keyClicks(caja, QStringLiteral("abc"));
        if (todoSeleccionado)
            caja->selectAll();
        else
            caja->setCursorPosition(1);
        // Ctrl+X leaves the selected text in place, Ctrl+A selects nothing, and a plain letter
        // replaces the selection, so D alone is left.
        QTest::keyClick(caja, Qt::Key(tecla), Qt::KeyboardModifiers(modificadores));
        QCOMPARE(caja->text(), texto);
        QCOMPARE(caja->selectedText(), seleccion);
        QVERIFY(!caja->isReadOnly());
    }

    void etiquetaDeVeinte()
    {
        Puerta p;
        Form1& f = arrancar(p);
        f.show();
        f.PctEtiqueta_Click(5);
        QLineEdit* caja = f.TxtEtiqueta[5];
        // Only letters the captions file's code page can hold are taken; the euro sign stays and
        // the other character is dropped.
        teclear(caja, QStringLiteral("\u20AC\u4E2D")); // the euro sign is in the code page, the other is not
        QCOMPARE(caja->text(), QStringLiteral("\u20AC"));
        caja->clear();
        QTest::keyClicks(caja, QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
        // Of 26 letters typed only the first 20 are kept, the width of one caption in the file.
        QCOMPARE(caja->text(), QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
        // A second click on the picture ends the edit and keeps all 20 letters, so no trailing
        // space is added here.
        f.PctEtiqueta_Click(5);
        QCOMPARE(caja->text(), QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
        QVERIFY(cerrar(p));
        QCOMPARE(LeerArchivo(p.en("Multimedia/Quiveral.LBL")), bytesEtiquetas(5, "ABCDEFGHIJKLMNOPQRST"));
    }

    void punteroSobreEtiquetas()
    {
        Puerta p;
        Form1& f = arrancar(p);
        f.TxtEtiqueta_MouseMove(2);
        QVERIFY(!f.PctEtiqueta[2]->isHidden());
        f.PctEtiqueta_MouseMove(2);
        // Over the picture the help line names the action; moving to another caption puts back the
        // general help text.
        QCOMPARE(f.LblAyuda->text(), QStringLiteral("Cambiar Nombre de Etiqueta"));
        f.TxtEtiqueta_MouseMove(4);
        QVERIFY(f.PctEtiqueta[2]->isHidden());
        QVERIFY(!f.PctEtiqueta[4]->isHidden());
        QCOMPARE(f.LblAyuda->text(), Textos::TextoLineaAyuda);

        // While caption 4 is edited the pictures stay as they are.
        f.PctEtiqueta_Click(4);
        // While one caption is being edited, moving over another shows no picture.
        f.TxtEtiqueta_MouseMove(2);
        QVERIFY(f.PctEtiqueta[2]->isHidden());

        // A press on a locked caption ends the edit.
        f.TxtEtiqueta[4]->setText(QStringLiteral("  PUERTA  "));
        // The edited caption is trimmed of its spaces, given one trailing space and locked, and
        // its picture is hidden.
        f.TxtEtiqueta_MouseDown(1);
        QVERIFY(f.TxtEtiqueta[4]->isReadOnly());
        QCOMPARE(f.TxtEtiqueta[4]->text(), QStringLiteral("PUERTA "));
        QCOMPARE(fondo(f.TxtEtiqueta[4], QPalette::Base), kBloqueada);
        QVERIFY(f.PctEtiqueta[4]->isHidden());
        QCOMPARE(f.PctEtiqueta[4]->frameShape(), QFrame::NoFrame);
        QVERIFY(!f.EdicionEtiqueta);

        // Caption 0 is never edited from the window.
        f.TxtEtiqueta_MouseMove(3);
        // Caption 0 shows no picture, and moving onto it hides the picture of caption 3.
        f.TxtEtiqueta_MouseMove(0);
        QVERIFY(f.PctEtiqueta[3]->isHidden());
    }

    void etiquetaBloqueada()
    {
        Puerta p;
        Form1& f = arrancar(p);
        f.Contraseña = ClaveAdministrador::crear(QStringLiteral("12345"), 1000);
        f.MascaraBloqueo = QStringLiteral("000000000001000000"); // function 12
        // With the lock indicator shown and function 12 masked, the picture click is refused with
        // one box and the caption stays locked.
        f.ImgIndicador[0]->show();

        f.PctEtiqueta_Click(2);
        QCOMPARE(p.dialogos.cajas,
                 (QList<Caja>{{QStringLiteral("Quiveral - Acceso Denegado"),
                               QStringLiteral("Esta función ha sido bloqueada por el administrador."),
                               Icono::Exclamacion, Botones::Aceptar, Respuesta::Aceptar}}));
        QVERIFY(f.TxtEtiqueta[2]->isReadOnly());
        QCOMPARE(f.PctEtiqueta[2]->frameShape(), QFrame::NoFrame);
        QVERIFY(!f.EdicionEtiqueta);

        f.ImgIndicador[0]->hide(); // lock lifted
        // The same click now opens the caption, and no second box appears.
        f.PctEtiqueta_Click(2);
        QVERIFY(!f.TxtEtiqueta[2]->isReadOnly());
        QCOMPARE(p.dialogos.cajas.size(), 1);
    }

    void memoriaDeRostros_data()
    {
        QTest::addColumn<bool>("guardada");
        QTest::addColumn<bool>("camaraApagada");
        QTest::addColumn<bool>("mostrada");
        QTest::newRow("activada, camara encendida") << true << false << true;
        QTest::newRow("activada, camara apagada") << true << true << false;
        QTest::newRow("desactivada") << false << false << false;
    }
    void memoriaDeRostros()
    {
        QFETCH(bool, guardada);
        QFETCH(bool, camaraApagada);
        QFETCH(bool, mostrada);
        Puerta p;
        QVERIFY(QDir().mkpath(p.en("Multimedia")));
        QByteArray lbl = bytesEtiquetas();
        if (guardada)
            lbl.replace(120, 2, "\xFF\xFF");
        lbl.replace(124, 2, QByteArray("\x00\x00", 2)); // Linea2 off
        QVERIFY(EscribirArchivo(p.en("Multimedia/Quiveral.LBL"), lbl));
        if (!camaraApagada)
            p.conCamara();
        Form1& f = p.crear();
        // The camera indicator is shown before Form_Load, so loading sees the camera as off.
        if (camaraApagada)
            f.ImgIndicador[4]->show();
        QVERIFY(f.Form_Load());
        // Indicator 2 shows only when the setting is on and the camera is on.
        QCOMPARE(!f.ImgIndicador[2]->isHidden(), mostrada);
        QCOMPARE(f.Etiquetas.Linea[1], qint16(0));
        QCOMPARE(f.Etiquetas.Linea[0], qint16(-1));
    }

    // A client that could not read the captions at start-up does not spread
    // its built-in ones when it closes: only what its operator changed.
    void etiquetasNoLeidasNoSeImponen_data()
    {
        QTest::addColumn<bool>("editar");
        QTest::newRow("sin cambios") << false;
        QTest::newRow("con un cambio") << true;
    }
    void etiquetasNoLeidasNoSeImponen()
    {
        QFETCH(bool, editar);
        // The shared folder does not exist yet, so the client starts disconnected with its
        // built-in captions.
        CarpetaPrueba red;
        const QString compartida = red.en("Multimedia");
        Puerta cliente;
        escribirServidor(cliente, compartida.toUtf8() + "\r\n");
        Form1& f = arrancar(cliente);
        QCOMPARE(f.TxtEtiqueta[1]->text(), QStringLiteral("PLACA/DOCUMENTO "));

        // The share comes back with the captions another gate saved.
        QVERIFY(QDir().mkpath(compartida));
        const QByteArray otra = bytesEtiquetas(3, "CONDUCTOR");
        QVERIFY(EscribirArchivo(compartida + "/Quiveral.LBL", otra));
        if (editar) {
            f.PctEtiqueta_Click(2);
            f.TxtEtiqueta[2]->setText(QStringLiteral("EMPRESA"));
            f.PctEtiqueta_Click(2);
        }
        QVERIFY(cerrar(cliente));
        QByteArray esperado = otra;
        if (editar)
            esperado.replace(40, 20, QByteArray("EMPRESA").leftJustified(20, ' '));
        QCOMPARE(LeerArchivo(compartida + "/Quiveral.LBL"), esperado);
    }

    // A gate that read the captions at its start keeps, at its closing, what
    // another gate saved meanwhile: only its own change is written.
    void etiquetasLeidasSeMezclan()
    {
        Puerta p;
        Form1& f = arrancar(p);
        QCOMPARE(f.TxtEtiqueta[1]->text(), QStringLiteral("PLACA/DOCUMENTO "));
        const QByteArray otra = bytesEtiquetas(3, "CONDUCTOR");
        // The file is rewritten after start-up, as if another gate had saved caption 3 in the
        // meantime.
        QVERIFY(EscribirArchivo(p.en("Multimedia/Quiveral.LBL"), otra));
        f.PctEtiqueta_Click(2);
        f.TxtEtiqueta[2]->setText(QStringLiteral("EMPRESA"));
        f.PctEtiqueta_Click(2);
        QVERIFY(cerrar(p));
        QByteArray esperado = otra;
        // The saved file keeps the other gate's CONDUCTOR and carries only this gate's change at
        // byte 40.
        esperado.replace(40, 20, QByteArray("EMPRESA").leftJustified(20, ' '));
        QCOMPARE(LeerArchivo(p.en("Multimedia/Quiveral.LBL")), esperado);
    }

    void lineasDeImpresion()
    {
        Puerta p;
        Form1& f = arrancar(p);
        f.ActualizarLineaTQT({true, false, true, false, true});
        QCOMPARE(f.Etiquetas.Linea[1], qint16(0));
        f.ActualizarLineaFCT({false, true, true, true, true});
        QVERIFY(cerrar(p));
        QByteArray esperado = bytesEtiquetas();
        // After both updates the expected file differs from the built-in record only in the two
        // bytes at offset 122.
        esperado.replace(122, 2, QByteArray("\x00\x00", 2));
        QCOMPARE(LeerArchivo(p.en("Multimedia/Quiveral.LBL")), esperado);
    }
};

// QTEST_MAIN builds the application and runs each private slot as a test, each _data slot feeding
// the slot of the same name.
QTEST_MAIN(TstForm1Conexion)
#include "tst_form1_conexion.moc"
