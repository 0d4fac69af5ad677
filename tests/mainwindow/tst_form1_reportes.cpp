/*
 * Drives the main window's reports through a Puerta harness and checks everything they leave
 * behind: the HTML page under Recursos, the URLs handed to the opener, the lines each print job
 * received, the boxes shown and the sounds played. Records are either put straight into Form1's
 * list with salida and llenar, or made by typing entries and exits at the keyboard while the
 * harness clock is advanced between them. Faults come from injected write failures in Archivos,
 * record files moved or replaced by links, a refusing print queue, or a real program set as the
 * opener through abrirCon. ImpresoraCursor wraps the harness printer so each printed line also
 * records whether the wait cursor was on. Tests that start programs wait for every QProcess child
 * of the application to be gone before they check the boxes.
 */
#include "almacen.h"
#include "archivos.h"
#include "form2.h"
#include "form5.h"
#include "lanzador.h"
#include "plazo.h"
#include "puerta.h"
#include "textos.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>

namespace {

// Builds one finished exit (Ocupada -1) of token 0001, in at 12:20 and out at 14:35 on the same
// day, so a stay of 2 h 15 min. Valor is stored times 10000: salida("AUTOMOVIL", 25000) holds
// 250000000, and the printout shows it as 25000. Campo1 carries markup so that the page's escaping
// can be checked.
RegistroACT salida(const char* categoria, qint64 valor)
{
    RegistroACT r;
    r.Ocupada = -1;
    r.HoraEntrada = QStringLiteral("12:20  (14/12/2026)").leftJustified(20);
    r.HoraSalida = QStringLiteral("14:35  (14/12/2026)").leftJustified(20);
    r.Ficha = QStringLiteral("0001");
    r.Categoria = QString::fromUtf8(categoria).leftJustified(20);
    r.PE = QStringLiteral("01");
    r.PS = QStringLiteral("01");
    r.Registro = 1;
    r.Valor = valor * 10000;
    r.Campo1 = QStringLiteral("<script>x</script>").leftJustified(20);
    return r;
}

QString golden(const QString& nombre)
{
    // QUIVERAL_REPORTE_GOLDEN must expand to a string literal, because it is joined to "/" inside
    // QStringLiteral at compile time.
    return QStringLiteral(QUIVERAL_REPORTE_GOLDEN "/") + nombre;
}

// A key to whatever holds the focus, as the operator types it.
void tecla(Qt::Key k)
{
    QTest::keyClick(QApplication::focusWidget(), k);
}

void teclear(const QString& texto)
{
    QTest::keyClicks(QApplication::focusWidget(), texto);
}

// Token, plate and name typed into the entry form, category AUTOMOVIL.
void llenarEntrada(Form1& f, const QString& ficha, const QString& placa, const QString& nombre)
{
    // Focus goes to the token field first because tecla and teclear type into whatever holds the
    // focus; the test relies on each Return moving the focus on, so the plate and then the name
    // land in the fields that follow.
    f.TxtCampo[0]->setFocus();
    teclear(ficha);
    tecla(Qt::Key_Return);
    teclear(placa);
    tecla(Qt::Key_Return);
    teclear(nombre);
    // The category is set on the combo directly instead of by keys; if AUTOMOVIL is not among its
    // items, findText gives -1 and the selection is cleared.
    f.CboTarifa[1]->setCurrentIndex(f.CboTarifa[1]->findText(QStringLiteral("AUTOMOVIL")));
}

// F8, HISTORIAL DÍA and Esc, as the operator does them.
// F8 opens the function menu and Esc closes it, with nothing chosen.
void menuYEscape(Form1& f)
{
    // The Escape is queued on a zero timer before F8 is sent, so it can only run once control is
    // back in an event loop after F8 was handled; if menuFunciones gives null by then, nothing is
    // pressed.
    QTimer::singleShot(0, &f, [&f] {
        if (Form5* m = f.menuFunciones())
            QTest::keyClick(m->LstMenu, Qt::Key_Escape);
    });
    // The window is made active and the token field focused so that the F8 reaches the form's own
    // key handling.
    QApplication::setActiveWindow(&f);
    f.TxtCampo[0]->setFocus();
    tecla(Qt::Key_F8);
}

void historialDelMenu(Form1& f)
{
    QTimer::singleShot(0, &f, [&f] {
        if (Form5* m = f.menuFunciones()) {
            // The first menu button is clicked, then Escape closes the menu; both happen inside
            // the same queued call.
            QTest::mouseClick(m->CmdMenu[0], Qt::LeftButton);
            QTest::keyClick(m->LstMenu, Qt::Key_Escape);
        }
    });
    QApplication::setActiveWindow(&f);
    f.TxtCampo[0]->setFocus();
    tecla(Qt::Key_F8);
}

// Every program started by the window has ended and been let go.
bool programasTerminados()
{
    // Waits up to Plazo::Ms() for the application to have no QProcess children; it returns false
    // on timeout, and the callers turn that into a failed QVERIFY.
    return QTest::qWaitFor([] { return qApp->findChildren<QProcess*>().isEmpty(); }, Plazo::Ms());
}

// The desktop's opener stood in for by `programa` started with `argumentos`.
void abrirCon(Puerta& p, const QString& programa, const QStringList& argumentos)
{
    // Only the opener is replaced. Each URL, whatever it is, starts the same program with the same
    // arguments and the URL is ignored; alFallar is passed on to Ejecutar, and the sinNavegador
    // rows expect both a missing program and an exit status of 1 to end in the form's failure box.
    p.ajustarServicios = [programa, argumentos](Servicios& s) {
        s.abrirUrl = [programa, argumentos](const QUrl&, std::function<void()> alFallar) {
            Ejecutar(programa, argumentos, std::move(alFallar));
        };
    };
}

// Only this box's title is compared by the tests; its empty text is never checked.
const Caja kImposible{QStringLiteral("Quiveral - Imposible Imprimir"), QString(), Icono::Exclamacion,
                      Botones::Aceptar, Respuesta::Aceptar};

// A printer that notes, at every printed line, whether the wait cursor is on.
class ImpresoraCursor final : public Impresora {
public:
    // Holds the wrapped printer by reference, so that printer must outlive this one; in
    // cursorDeEsperaYFotos both live in the same scope, with p declared first.
    explicit ImpresoraCursor(Impresora& i) : i_(i) {}
    // One entry per printed line, across every job this printer starts: true when the top override
    // cursor at that moment is the wait cursor.
    QList<bool> espera;
    QList<ColaImpresion> colas() const override { return i_.colas(); }
    QString predeterminada() const override { return i_.predeterminada(); }
    std::unique_ptr<Hoja> comenzar(const QString& cola) override
    {
        // Each job's sheet is wrapped so that its imprimir calls append to espera; every other
        // call passes straight through to the wrapped sheet.
        return std::make_unique<HojaCursor>(i_.comenzar(cola), espera);
    }

private:
    class HojaCursor final : public Hoja {
    public:
        HojaCursor(std::unique_ptr<Hoja> h, QList<bool>& espera) : h_(std::move(h)), espera_(espera) {}
        void fuente(float puntos) override { h_->fuente(puntos); }
        float dimFuente() const override { return h_->dimFuente(); }
        void negrita(bool activa) override { h_->negrita(activa); }
        void imprimir(const QString& texto) override
        {
            // Only the top override cursor is looked at; when there is none, the line counts as
            // false.
            espera_ << (QApplication::overrideCursor() &&
                        QApplication::overrideCursor()->shape() == Qt::WaitCursor);
            h_->imprimir(texto);
        }
        int x() const override { return h_->x(); }
        int y() const override { return h_->y(); }
        void moverX(int t) override { h_->moverX(t); }
        void moverY(int t) override { h_->moverY(t); }
        int anchoTexto(const QString& t) const override { return h_->anchoTexto(t); }
        void imagen(const QImage& f, int i, int a, int h) override { h_->imagen(f, i, a, h); }
        void codigo39(const QString& d, int a) override { h_->codigo39(d, a); }
        bool terminar() override { return h_->terminar(); }

    private:
        std::unique_ptr<Hoja> h_;
        // Refers to the owning printer's list, so a sheet must not outlive the ImpresoraCursor
        // that started it.
        QList<bool>& espera_;
    };
    Impresora& i_;
};

} // namespace

class TstForm1Reportes : public QObject {
    Q_OBJECT

    void llenar(Form1& f, int n)
    {
        // Replaces the form's list with n identical exits of 25000 each and sets NumRegistros by
        // hand to the same n.
        f.ListaRegistros.vaciar();
        for (int i = 0; i < n; ++i)
            f.ListaRegistros.agregar(salida("AUTOMOVIL", 25000));
        f.NumRegistros = n;
    }

private slots:
    // An empty list makes ImprimirEstado only play Quiveral-5.wav: no page, no opened URL, no
    // print job and no box. The sound file is created beforehand with four bytes, and the check is
    // only that the played path ends with that name.
    void listaVaciaSoloSuena()
    {
        Puerta p;
        Form1& f = p.arrancarQuieta();
        QDir().mkpath(p.en(QStringLiteral("Sonidos")));
        QVERIFY(EscribirArchivo(p.en(QStringLiteral("Sonidos/Quiveral-5.wav")), "RIFF"));
        llenar(f, 0);
        f.ImprimirEstado(true, true);
        QCOMPARE(p.sonido.sonidos.size(), 1);
        QVERIFY(p.sonido.sonidos.first().endsWith(u"Sonidos/Quiveral-5.wav"));
        QVERIFY(!QFile::exists(p.en(QStringLiteral("Recursos/Quiveral.HTML"))));
        QVERIFY(p.urlsAbiertas.isEmpty());
        QVERIFY(p.impresora.documentos.isEmpty());
        QVERIFY(p.dialogos.cajas.isEmpty());
    }

    void paginaEImpresion()
    {
        Puerta p;
        p.impresora.lista = {{QStringLiteral("Recibos"), QString()}};
        p.impresora.porDefecto = QStringLiteral("Recibos");
        Form1& f = p.arrancarQuieta();
        // The category combo is cut down to one padded AUTOMOVIL item, so the summary has a single
        // row: 2 records of 25000 print as a count of 2 and a value of 50000.
        f.CboTarifa[1]->clear();
        f.CboTarifa[1]->addItem(QStringLiteral("AUTOMOVIL").leftJustified(20));
        llenar(f, 2);
        f.ImprimirEstado(true, true);
        const QString pagina = p.en(QStringLiteral("Recursos/Quiveral.HTML"));
        QCOMPARE(p.urlsAbiertas, QList<QUrl>{QUrl::fromLocalFile(pagina)});
        const QByteArray b = LeerArchivo(pagina);
        // The markup held in Campo1 must appear escaped in the page, with no raw <script left
        // anywhere.
        QVERIFY(b.contains("&lt;script&gt;x&lt;/script&gt;"));
        QVERIFY(!b.contains("<script"));
        QVERIFY(b.endsWith("</html>\r\n"));
        QCOMPARE(p.impresora.documentos.size(), 1);
        const QStringList t = p.impresora.documentos.first().texto();
        QVERIFY(t.contains(QStringLiteral("14:35 AUTOMOVIL 02H15M    25000")));
        QVERIFY(t.contains(QStringLiteral("AUTOMOVIL") + QString(12, u' ') + QStringLiteral("2    50000")));
        QVERIFY(p.impresora.documentos.first().terminado);
        QVERIFY(p.dialogos.cajas.isEmpty());
    }

    // The report's ticket that does not come out: the page is still written
    // and shown, and one box names the printer once the report has ended.
    void tiqueteNoImpreso_data()
    {
        QTest::addColumn<bool>("sinImpresoras");
        QTest::newRow("no printer installed") << true;
        QTest::newRow("the queue refuses the job") << false;
    }

    void tiqueteNoImpreso()
    {
        QFETCH(bool, sinImpresoras);
        Puerta p;
        // Without this block the harness printer has no queues at all; with it, its one queue
        // exists and is the default but refuses the job.
        if (!sinImpresoras) {
            p.impresora.lista = {{QStringLiteral("Recibos"), QString()}};
            p.impresora.porDefecto = QStringLiteral("Recibos");
            p.impresora.rechazan = QStringList{QStringLiteral("Recibos")};
        }
        Form1& f = p.arrancarQuieta();
        llenar(f, 2);
        f.ImprimirEstado(true, true);
        const QString pagina = p.en(QStringLiteral("Recursos/Quiveral.HTML"));
        QCOMPARE(p.urlsAbiertas, QList<QUrl>{QUrl::fromLocalFile(pagina)});
        QVERIFY(LeerArchivo(pagina).endsWith("</html>\r\n"));
        // The box is expected only after the report has ended, so one pass of the event loop runs
        // before the boxes are counted.
        QTest::qWait(0);
        QCOMPARE(p.dialogos.cajas.size(), 1);
        QCOMPARE(p.dialogos.cajas[0].titulo, QStringLiteral("Quiveral - Imposible Imprimir"));
        const QString texto = p.dialogos.cajas[0].texto;
        QVERIFY2(texto.contains(QStringLiteral("El reporte no ha sido impreso en tiquete.")),
                 qPrintable(texto));
        // The queue's name appears quoted in the text only when there was a queue to name, that is
        // in the refusing row.
        QCOMPARE(texto.contains(QStringLiteral("\"Recibos\"")), !sinImpresoras);
    }

    // The wait cursor is on while the page and the printout are written, and
    // off again before the browser opens or a box shows. A photo in the
    // shared folder gets its link from one listing of its folder.
    void cursorDeEsperaYFotos()
    {
        Puerta p;
        p.impresora.lista = {{QStringLiteral("Recibos"), QString()}};
        p.impresora.porDefecto = QStringLiteral("Recibos");
        ImpresoraCursor impresora(p.impresora);
        QList<bool> esperaAlAbrir;
        // The form prints through the wrapper and opens URLs through a lambda that records whether
        // any override cursor is set at the moment of opening.
        p.ajustarServicios = [&](Servicios& s) {
            s.impresora = &impresora;
            s.abrirUrl = [&](const QUrl& url, std::function<void()>) {
                esperaAlAbrir << (QApplication::overrideCursor() != nullptr);
                p.urlsAbiertas << url;
            };
        };
        Form1& f = p.arrancarQuieta();
        const QString fotos = f.RutaCompartida + QStringLiteral("/Imágenes HST");
        // 000002.jpg is made a folder and 000001.jpg a file, so record 1 gets a VER FOTO link
        // while record 2 gets SIN IMAGEN.
        QVERIFY(QDir().mkpath(fotos + QStringLiteral("/000002.jpg"))); // a folder is no photo
        QVERIFY(EscribirArchivo(fotos + QStringLiteral("/000001.jpg"), "jpg"));
        f.ListaRegistros.vaciar();
        for (qint32 n : {1, 2}) {
            RegistroACT r = salida("AUTOMOVIL", 25000);
            r.Registro = n;
            f.ListaRegistros.agregar(r);
        }
        f.NumRegistros = 2;
        f.ImprimirEstado(true, true);
        QVERIFY(!impresora.espera.isEmpty());
        // Every printed line saw the wait cursor, yet the browser was opened exactly once with no
        // override cursor left.
        QVERIFY(!impresora.espera.contains(false));
        QCOMPARE(esperaAlAbrir, QList<bool>{false});
        QVERIFY(!QApplication::overrideCursor());
        const QByteArray b = LeerArchivo(p.en(QStringLiteral("Recursos/Quiveral.HTML")));
        QCOMPARE(b.count("VER FOTO"), 1);
        // The link's path is percent-encoded: the á and the space in the folder's name appear
        // escaped.
        QVERIFY(b.contains("Im%C3%A1genes%20HST/000001.jpg\"  target=_blank>VER FOTO</a>"));
        QCOMPARE(b.count(">SIN IMAGEN</td>"), 1);

        // A failing disk: the box shows without the wait cursor.
        Archivos::InyectarFalla({Archivos::Falla::Tipo::Escritura, 100, QStringLiteral("Quiveral.HTML")});
        QList<bool> esperaEnCaja;
        // With every write of Quiveral.HTML failing, both reports end in a box; each box records
        // whether an override cursor was on when it showed, and two Aceptar answers are queued for
        // them.
        p.dialogos.alMostrar = [&](const Caja&) {
            esperaEnCaja << (QApplication::overrideCursor() != nullptr);
        };
        p.dialogos.responder({Respuesta::Aceptar, Respuesta::Aceptar});
        f.ImprimirEstado(false, false);
        f.ImprimirHistorial(false, false);
        Archivos::QuitarFalla();
        QCOMPARE(esperaEnCaja, (QList<bool>{false, false}));
        QVERIFY(!QApplication::overrideCursor());
        // Still a single URL: the two failed reports opened nothing.
        QCOMPARE(p.urlsAbiertas.size(), 1);
    }

    void paginaNoEscritaConservaLaVieja_data()
    {
        QTest::addColumn<int>("reporte");
        QTest::newRow("estado") << 0;
        QTest::newRow("historial") << 1;
        QTest::newRow("nuevos") << 2;
    }
    void paginaNoEscritaConservaLaVieja()
    {
        // For each of the three reports an old page exists and writing Quiveral.HTML fails:
        // exactly one box, naming the program folder in native separators, the old bytes kept and
        // no URL opened.
        QFETCH(int, reporte);
        Puerta p;
        Form1& f = p.arrancarQuieta();
        llenar(f, 1);
        const QString pagina = p.en(QStringLiteral("Recursos/Quiveral.HTML"));
        QVERIFY(EscribirArchivo(pagina, "vieja"));
        Archivos::InyectarFalla({Archivos::Falla::Tipo::Escritura, 100, QStringLiteral("Quiveral.HTML")});
        // The one Aceptar is queued straight into respuestas, for the single box expected.
        p.dialogos.respuestas.enqueue(Respuesta::Aceptar);
        if (reporte == 0)
            f.ImprimirEstado(false, false);
        else if (reporte == 1)
            f.ImprimirHistorial(false, false);
        else
            f.ImprimirDocumentoID(QStringLiteral("Quiveral.NSR"));
        Archivos::QuitarFalla();
        QCOMPARE(p.dialogos.cajas.size(), 1);
        QCOMPARE(p.dialogos.cajas.first().titulo, kImposible.titulo);
        QCOMPARE(p.dialogos.cajas.first().texto,
                 QStringLiteral("La carpeta '%1' está protegida contra escritura. No es posible crear "
                                "el archivo de impresión \"Quiveral.HTML\".")
                     .arg(QDir::toNativeSeparators(p.programa())));
        // The failed write must leave the old page byte for byte.
        QCOMPARE(LeerArchivo(pagina), QByteArray("vieja"));
        QVERIFY(p.urlsAbiertas.isEmpty());
    }

    void fichaMostrada_data()
    {
        // PctFichaTag is taken as a 1-based position in a list of 2: 2 is inside and writes a
        // page, while 3 and 0 are outside and write nothing.
        QTest::addColumn<QString>("indice");
        QTest::addColumn<bool>("escrita");
        QTest::newRow("dentro de la lista") << "2" << true;
        QTest::newRow("fuera de la lista") << "3" << false;
        QTest::newRow("cero") << "0" << false;
    }
    void fichaMostrada()
    {
        QFETCH(QString, indice);
        QFETCH(bool, escrita);
        Puerta p;
        p.impresora.lista = {{QStringLiteral("Recibos"), QString()}};
        Form1& f = p.arrancarQuieta();
        llenar(f, 2);
        // With the token field hidden and an index set, ImprimirEstado prints no ticket in any row
        // and opens a page only for the valid index.
        f.TxtCampo[0]->hide();
        f.PctFichaTag = indice;
        f.ImprimirEstado(true, true);
        QCOMPARE(p.urlsAbiertas.size(), escrita ? 1 : 0);
        QVERIFY(p.impresora.documentos.isEmpty());
        if (escrita)
            QVERIFY(LeerArchivo(p.en(QStringLiteral("Recursos/Quiveral.HTML")))
                        .startsWith("<HTML><HEAD><TITLE>Quiveral - B\xDASQUEDA P"));
    }

    // The registers missing (the main gate out of reach), or a link in
    // their place to a file of records outside the folder, which is never
    // read through: nothing happens.
    void registroAusente_data()
    {
        QTest::addColumn<QString>("archivo");
        QTest::addColumn<bool>("enlace");
        // Two rows per record file: moved out of the shared folder, or moved out and replaced by a
        // link to where it went.
        for (const QString& a : {Almacen::HST, Almacen::NSR, Almacen::CRD}) {
            QTest::newRow(qPrintable(a)) << a << false;
            QTest::newRow(qPrintable(a + QStringLiteral(", a link"))) << a << true;
        }
    }
    void registroAusente()
    {
        QFETCH(QString, archivo);
        QFETCH(bool, enlace);
        Puerta p;
        p.impresora.lista = {{QStringLiteral("Recibos"), QString()}};
        Form1& f = p.arrancarQuieta();
        const QString ruta = Almacen::En(f.RutaCompartida, archivo);
        CarpetaPrueba afuera;
        const QString destino = afuera.en(archivo);
        // The file is moved, not copied, so in the rows without a link nothing remains at its
        // name.
        QVERIFY(QFile::rename(ruta, destino));
        if (enlace) {
            RegistroACT r;
            r.HoraEntrada = QStringLiteral("08:00  (13/12/2026)");
            r.HoraSalida = QStringLiteral("09:00  (13/12/2026)");
            r.Registro = 2;
            // One more exit record is appended to the target, so it holds data that a report would
            // show if the link were read through.
            QVERIFY(EscribirArchivo(destino, LeerArchivo(destino) + r.codificar()));
            QVERIFY(QFile::link(destino, ruta));
        }
        if (archivo == Almacen::HST)
            f.ImprimirHistorial(true, true);
        else
            f.ImprimirDocumentoID(archivo);
        // Every check is for silence: no page, no URL, no sound, no print job and no box.
        QVERIFY(!QFile::exists(p.en(QStringLiteral("Recursos/Quiveral.HTML"))));
        QVERIFY(p.urlsAbiertas.isEmpty());
        QVERIFY(p.sonido.sonidos.isEmpty());
        QVERIFY(p.impresora.documentos.isEmpty());
        QVERIFY(p.dialogos.cajas.isEmpty());
    }

    // Two entries and one exit at the keyboard, then the day history with
    // its printout and the new-member page, then the reports cleared.
    void entradasSalidaYReportes()
    {
        Puerta p;
        p.impresora.lista = {{QStringLiteral("Recibos"), QString()}};
        p.impresora.porDefecto = QStringLiteral("Recibos");
        Form1& f = p.arrancarQuieta();

        // Token 7 comes in, then token 8 ten minutes later; before each Insert a Si is queued to
        // answer the entry's confirmation.
        llenarEntrada(f, QStringLiteral("7"), QStringLiteral("abc123"), QStringLiteral("ana"));
        p.dialogos.responder({Respuesta::Si});
        tecla(Qt::Key_Insert);
        p.reloj.avanzar(600);
        llenarEntrada(f, QStringLiteral("8"), QStringLiteral("xyz789"), QStringLiteral("beto"));
        p.dialogos.responder({Respuesta::Si});
        tecla(Qt::Key_Insert);
        // Token 7 leaves 2 h 15 min after it came in.
        p.reloj.avanzar(2 * 3600 + 5 * 60);
        f.TxtCampo[0]->setFocus();
        teclear(QStringLiteral("7"));
        tecla(Qt::Key_Return);
        p.dialogos.responder({Respuesta::Si});
        // Delete on the loaded token 7 registers its exit once the queued Si answers the
        // confirmation.
        tecla(Qt::Key_Delete);
        QCOMPARE(p.dialogos.cajas, (QList<Caja>{kConfirmarEntrada, kConfirmarEntrada, kConfirmarSalida}));
        QCOMPARE(p.dialogos.inesperadas, 0);

        // After one more minute the report's header reads 10:31 while the exit line reads 10:30.
        p.reloj.avanzar(60);
        const QString pagina = p.en(QStringLiteral("Recursos/Quiveral.HTML"));
        f.ImprimirHistorial(true, true);
        // The page must equal the golden file byte for byte, so any change in the page's markup
        // also needs the golden file updated.
        QCOMPARE(LeerArchivo(pagina), LeerArchivo(golden(QStringLiteral("form1_historial.html"))));
        QCOMPARE(p.urlsAbiertas, QList<QUrl>{QUrl::fromLocalFile(pagina)});
        QCOMPARE(p.impresora.documentos.size(), 1);
        const auto& doc = p.impresora.documentos.first();
        QVERIFY(doc.terminado);
        QCOMPARE(doc.cola, QStringLiteral("Recibos"));
        const QString b = QStringLiteral(" ");
        // The expected lines are exact, padding included: a detail page, then a summary page, each
        // followed by blank lines, and a final '.'.
        const QStringList impreso = {
            "N Quiveral      HISTORIAL DÍA P01",
            "N HORA/FECHA  10:31  (13/12/2026)",
            "  -------------------------------",
            "  SALID CATEGORIA TIEMPO    VALOR",
            "  -------------------------------",
            "  (13/12/2026) ",
            "  10:30 AUTOMOVIL 02H15M    13500",
            "  " + b.repeated(24) + "$ 13500",
            "  ===============================",
            "  1 Registro(s)",
            "N " + b.repeated(18) + "TOTAL $ 13500",
            "  -------------------------------",
            "  ",
            "  ",
            "N Quiveral  RESUMEN HISTO.DÍA P01",
            "N HORA/FECHA  10:31  (13/12/2026)",
            "  -------------------------------",
            "        CATEGORIA   CANT    VALOR",
            "  -------------------------------",
            "  AUTOMOVIL" + b.repeated(12) + "1    13500",
            "  ===============================",
            "  1 Registro(s)",
            "N " + b.repeated(18) + "TOTAL $ 13500",
            "  -------------------------------",
            "  ",
            "  ",
            "  .",
        };
        QCOMPARE(doc.lineas, impreso);

        // The new-member report writes the same page path again and opens it a second time but
        // prints no ticket: the job count stays 1 and no box is added.
        f.ImprimirDocumentoID(QStringLiteral("Quiveral.NSR"));
        QCOMPARE(LeerArchivo(pagina), LeerArchivo(golden(QStringLiteral("form1_nuevos.html"))));
        QCOMPARE(p.urlsAbiertas, (QList<QUrl>{QUrl::fromLocalFile(pagina), QUrl::fromLocalFile(pagina)}));
        QCOMPARE(p.impresora.documentos.size(), 1);
        QCOMPARE(p.dialogos.cajas.size(), 3);

        const QString rgt = p.en(QStringLiteral("Recursos/Quiveral.RGT"));
        QVERIFY(EscribirArchivo(rgt, "informe\r\n"));
        // The page handed to the browser stays until the browser can have read it.
        f.BorrarReportes();
        QVERIFY(QFile::exists(pagina));
        QVERIFY(!QFile::exists(rgt));
        f.Form_Unload(); // the program's end
        QVERIFY(!QFile::exists(pagina));
    }

    // The browser reads the page when it gets to it: a stand-in that reads
    // it 2 s after it was started still finds all of it after the menu has
    // closed. The menu's next opening deletes it.
    void paginaLeidaPorElNavegador()
    {
        Puerta p;
        const QString leida = p.escritorio.en(QStringLiteral("leida.html"));
        QByteArray entregada;
        // The opener keeps the page's bytes at hand-off and starts a shell that copies the page to
        // the desktop two seconds later; the copy must equal those bytes, so the page may be
        // neither deleted nor rewritten when the menu closes.
        p.ajustarServicios = [&](Servicios& s) {
            s.abrirUrl = [&](const QUrl& url, std::function<void()> alFallar) {
                entregada = LeerArchivo(url.toLocalFile());
                Ejecutar(QStringLiteral("sh"),
                         {QStringLiteral("-c"), QStringLiteral("sleep 2; cat \"$1\" > \"$2\""),
                          QStringLiteral("sh"), url.toLocalFile(), leida},
                         std::move(alFallar));
            };
        };
        Form1& f = p.arrancarQuieta();
        historialDelMenu(f);
        QVERIFY(!f.menuFunciones());
        QVERIFY(entregada.contains("HISTORIAL D") && entregada.endsWith("</html>\r\n"));
        // Waits for that shell to end, at most Plazo::Ms(), before the copy is read.
        QVERIFY(programasTerminados());
        QCOMPARE(LeerArchivo(leida), entregada);
        QVERIFY(p.dialogos.cajas.isEmpty());

        // Opening and closing the menu again is what deletes the page.
        menuYEscape(f);
        QVERIFY(!QFile::exists(p.en(QStringLiteral("Recursos/Quiveral.HTML"))));
    }

    // No browser opens the page: a box says where it was written, and the
    // page is still there. A web link the same with its address, and a
    // folder with its path.
    void sinNavegador_data()
    {
        QTest::addColumn<QString>("programa");
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("que");
        // A path that does not exist, so the program cannot start at all; 'sh -c exit 1' starts
        // but ends with status 1.
        const QString falta = QStringLiteral("/nonexistent/quiveral-navegador");
        const QStringList niega{QStringLiteral("-c"), QStringLiteral("exit 1")};
        QTest::newRow("página, ningún navegador") << falta << QStringList() << "página";
        QTest::newRow("página, el navegador se niega") << QStringLiteral("sh") << niega << "página";
        QTest::newRow("enlace, el navegador se niega") << QStringLiteral("sh") << niega << "enlace";
        QTest::newRow("carpeta de fondos, nada la abre") << falta << QStringList() << "carpeta";
    }
    void sinNavegador()
    {
        QFETCH(QString, programa);
        QFETCH(QStringList, argumentos);
        QFETCH(QString, que);
        Puerta p;
        abrirCon(p, programa, argumentos);
        Form1& f = p.arrancarQuieta();
        // One Aceptar is queued for the single box that each row expects.
        p.dialogos.responder({Respuesta::Aceptar});
        const QString pagina = p.en(QStringLiteral("Recursos/Quiveral.HTML"));
        Caja caja{QString(), QString(), Icono::Exclamacion, Botones::Aceptar, Respuesta::Aceptar};
        if (que == u"página") {
            historialDelMenu(f);
            caja.titulo = QStringLiteral("Quiveral - Imposible Mostrar Informe");
            caja.texto =
                QStringLiteral("No fue posible abrir el navegador para mostrar el informe. El informe fue "
                               "escrito en el archivo:<p style=\"white-space:pre\">") +
                pagina.toHtmlEscaped() + QStringLiteral("</p>");
        } else if (que == u"enlace") {
            // Clicking the donation label opens Textos::PaginaDonaciones through the same opener.
            QTest::mouseClick(f.LblDonacion, Qt::LeftButton);
            caja.titulo = QStringLiteral("Quiveral - Imposible Abrir Página");
            caja.texto = QStringLiteral("No fue posible abrir el navegador. La dirección de la página es: ") +
                         Textos::PaginaDonaciones;
        } else {
            f.TxtCampo[0]->setFocus();
            QTest::keyClick(f.TxtCampo[0], Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
            caja.titulo = QStringLiteral("Quiveral - Imposible Abrir");
            caja.texto = QStringLiteral("Ningún programa del escritorio pudo abrir '") +
                         p.en(QStringLiteral("Fondos")) + QStringLiteral("'.");
        }
        QVERIFY(programasTerminados());
        QCOMPARE(p.dialogos.cajas, QList<Caja>{caja});
        QCOMPARE(p.dialogos.inesperadas, 0);
        // The page exists afterwards only in the page row; the other rows never write one.
        QCOMPARE(QFile::exists(pagina), que == u"página");
    }

    // The box sends the operator to the page no program opened: it stays
    // through the function menu's next opening and closing and through the
    // search window, until the next report or the program's end. A page a
    // browser took goes at the menu's next opening, as before.
    void paginaSinAbrirHastaElCierre_data()
    {
        QTest::addColumn<QString>("programa");
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<bool>("abierta");
        QTest::newRow("ningún navegador")
            << QStringLiteral("/nonexistent/quiveral-navegador") << QStringList() << false;
        QTest::newRow("el navegador se niega")
            << QStringLiteral("sh") << QStringList{QStringLiteral("-c"), QStringLiteral("exit 1")} << false;
        QTest::newRow("el navegador la abre")
            << QStringLiteral("sh") << QStringList{QStringLiteral("-c"), QStringLiteral("exit 0")} << true;
    }
    void paginaSinAbrirHastaElCierre()
    {
        QFETCH(QString, programa);
        QFETCH(QStringList, argumentos);
        QFETCH(bool, abierta);
        Puerta p;
        abrirCon(p, programa, argumentos);
        Form1& f = p.arrancarQuieta();
        const QString pagina = p.en(QStringLiteral("Recursos/Quiveral.HTML"));
        // A box is expected only when the opener fails, so Aceptar is queued only then.
        if (!abierta)
            p.dialogos.responder({Respuesta::Aceptar});
        historialDelMenu(f);
        QVERIFY(programasTerminados());
        QCOMPARE(p.dialogos.cajas.size(), abierta ? 0 : 1);
        const QByteArray escrita = LeerArchivo(pagina);
        QVERIFY(escrita.endsWith("</html>\r\n"));

        // F8 and Esc: the menu opens and closes.
        menuYEscape(f);
        QVERIFY(!f.menuFunciones());
        // When the browser took the page, the menu's next opening deletes it and LeerArchivo gives
        // empty bytes; otherwise it is kept with the same content.
        QCOMPARE(LeerArchivo(pagina), abierta ? QByteArray() : escrita);
        QCOMPARE(QFile::exists(pagina), !abierta);
        // F5 twice: the search window opens and closes.
        f.TmrConexion->setInterval(Form1::kConectado);
        for (int i = 0; i < 2; ++i) {
            QApplication::setActiveWindow(&f);
            f.TxtCampo[0]->setFocus();
            QTest::keyClick(f.TxtCampo[0], Qt::Key_F5);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCOMPARE(bool(f.Busqueda), i == 0);
        }
        QCOMPARE(QFile::exists(pagina), !abierta);

        // The program's end deletes it.
        p.dialogos.responder({Respuesta::Si});
        QVERIFY(f.close());
        QVERIFY(!QFile::exists(pagina));
        QCOMPARE(p.dialogos.inesperadas, 0);
    }

    // While a shift is open the reports run back to the records that were
    // newest when it began, and show its start.
    void turnoAbierto()
    {
        Puerta p;
        Form1& f = p.arrancarQuieta();
        // One visit: entry of the token, an hour on the clock, then the exit of that same token.
        const auto visita = [&](const QString& ficha, const QString& placa) {
            llenarEntrada(f, ficha, placa, QStringLiteral("ana"));
            p.dialogos.responder({Respuesta::Si});
            tecla(Qt::Key_Insert);
            p.reloj.avanzar(3600);
            f.TxtCampo[0]->setFocus();
            teclear(ficha);
            tecla(Qt::Key_Return);
            p.dialogos.responder({Respuesta::Si});
            tecla(Qt::Key_Delete);
        };
        visita(QStringLiteral("7"), QStringLiteral("antes1"));
        // The shift starts after token 7's visit, so only token 8's records are newer than its
        // start.
        f.ComenzarTurno();
        p.reloj.avanzar(60);
        visita(QStringLiteral("8"), QStringLiteral("durante2"));
        QCOMPARE(p.dialogos.inesperadas, 0);

        const QString pagina = p.en(QStringLiteral("Recursos/Quiveral.HTML"));
        f.ImprimirHistorial(false, false);
        QByteArray b = LeerArchivo(pagina);
        // The history, titled as a shift report, shows the shift's start, holds DURANTE2 but not
        // ANTES1 (the typed plates appear upper-cased) and counts one record.
        QVERIFY(b.contains("<head><TITLE>Quiveral - TURNO DE TRABAJO P01</TITLE>"));
        QVERIFY(b.contains(">INICIO</td>\r\n  <td class=xl2725893> </td>\r\n"
                           "  <td class=xl2825893 style='border-left:none'>09:15  (13/12/2026)</td>"));
        QVERIFY(b.contains("DURANTE2"));
        QVERIFY(!b.contains("ANTES1"));
        QVERIFY(b.contains(">1 Registro(s)</td>"));

        f.ImprimirDocumentoID(QStringLiteral("Quiveral.NSR"));
        b = LeerArchivo(pagina);
        QVERIFY(b.contains("<head><TITLE>Quiveral - NUEVOS P01</TITLE>"));
        QVERIFY(b.contains("DURANTE2"));
        QVERIFY(!b.contains("ANTES1"));
        // The new-member page also begins at the shift and counts one member for the day.
        QVERIFY(b.contains(">N/DIA 1</td>"));
        QCOMPARE(p.urlsAbiertas.size(), 2);
    }
};

// QTEST_MAIN supplies main with a QApplication; the .moc include is needed because this Q_OBJECT
// class is declared in the .cpp file itself.
QTEST_MAIN(TstForm1Reportes)
#include "tst_form1_reportes.moc"
