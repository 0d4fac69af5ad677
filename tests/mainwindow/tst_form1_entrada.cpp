/*
 * Drives the token-entry part of the main form through a `Garita` fixture, checking what the form
 * shows and stores at each step. The fixture opens the form, seeds the shared data (tokens already
 * inside, members, photos), counts beeps and queues answers for message boxes. Each slot builds
 * its own fixture, so no state passes from one case to the next, and each `_data` table feeds the
 * slot of the same name through `QFETCH` columns. The cases follow the order the form needs: a
 * token number is typed and confirmed with Enter before the key and data fields open. The timer
 * tick, called directly, opens the cash desk and recomputes the stay, the charge and the points.
 */
#include "almacen.h"
#include "archivoregistros.h"
#include "entrada_prueba.h"
#include "formatos.h"
#include "usuarios.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Lets the `Respuesta` enum travel as a column type in `QTest::addColumn` and `QFETCH`; without it
// the `reiniciarPuntos` table would not compile.
Q_DECLARE_METATYPE(Respuesta)

namespace {

// Expected label backgrounds: this one after clearing, when fields take input; `kGuardado` for a
// stored token's data; `kEstampa` only for the entry-time label of a stored token.
const QRgb kEditable = qRgb(255, 192, 128);
const QRgb kGuardado = qRgb(255, 255, 128);
const QRgb kEstampa = qRgb(255, 255, 192);

// `QColor::rgb()` always returns an opaque value, so the result matches the opaque `qRgb`
// constants above even if the palette colour carries alpha.
QRgb fondo(const QWidget* w)
{
    return w->palette().color(QPalette::Window).rgb();
}

} // namespace

// Each private slot is one case that QTest runs in declaration order, each against a freshly
// opened form.
class TstForm1Entrada : public QObject {
    Q_OBJECT

private slots:
    // `queda` is what the key filter leaves in the field, `pitidos` counts rejected keys, and
    // `carga` says whether Enter accepts the number. Rows "a letter beeps" and "blank and point"
    // show that each rejected character beeps once, and "a fifth digit" shows the field holding
    // four digits, so the fifth is dropped silently.
    void numeroDeFicha_data()
    {
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("queda"); // the field's text before Enter
        QTest::addColumn<int>("pitidos");
        QTest::addColumn<bool>("carga");
        QTest::newRow("0042") << "0042"
                              << "0042" << 0 << true;
        QTest::newRow("42") << "42"
                            << "42" << 0 << true;
        QTest::newRow("500, the last") << "500"
                                       << "500" << 0 << true;
        QTest::newRow("0") << "0"
                           << "0" << 0 << false;
        QTest::newRow("501") << "501"
                             << "501" << 0 << false;
        QTest::newRow("a letter beeps") << "4a2"
                                        << "42" << 1 << true;
        QTest::newRow("a fifth digit") << "00420"
                                       << "0042" << 0 << true;
        QTest::newRow("blank and point") << "4 .2"
                                         << "42" << 2 << true;
    }
    void numeroDeFicha()
    {
        QFETCH(QString, tecleado);
        QFETCH(QString, queda);
        QFETCH(int, pitidos);
        QFETCH(bool, carga);
        Garita p;
        // Opened with 500, so 500 is the last number that loads and both 0 and 501 are refused.
        Form1& f = p.abrir(500);
        // Starts the count at zero so that only beeps from the typing below are compared.
        p.pitidos = 0;
        f.TxtCampo[1]->setText(QStringLiteral("QUEDA")); // a free token leaves the data fields alone

        teclear(f.TxtCampo[0], tecleado);
        QCOMPARE(f.TxtCampo[0]->text(), queda);
        QCOMPARE(p.pitidos, pitidos);
        enter(f.TxtCampo[0]);

        // On acceptance the number field locks and keeps its text. The data fields and button 5
        // appear, editable, and focus moves to the key field. On refusal the field is emptied and
        // stays editable, and focus stays on it.
        QCOMPARE(f.TxtCampo[0]->isReadOnly(), carga);
        QCOMPARE(f.TxtCampo[0]->text(), carga ? queda : QString());
        QCOMPARE(f.PctBoton[5]->isHidden(), !carga);
        for (int i = 1; i < 6; ++i) {
            QCOMPARE(f.TxtCampo[i]->isHidden(), !carga);
            QCOMPARE(f.TxtCampo[i]->isReadOnly(), !carga);
        }
        QCOMPARE(f.focusWidget(), carga ? f.TxtCampo[1] : f.TxtCampo[0]);
        QCOMPARE(f.TxtCampo[1]->text(), QStringLiteral("QUEDA"));
        QVERIFY(f.PctBoton[6]->isHidden());
        // A free token always starts on the first category.
        if (carga)
            QCOMPARE(f.CboTarifa[1]->currentIndex(), 0);
        // Neither a refused nor an accepted number opens a message box.
        QCOMPARE(p.dialogos.cajas.size(), 0);
    }

    void fichaAdentro()
    {
        Garita p;
        Form1& f = p.abrir();
        // Token 42 has been inside for 25 minutes under plate ABC123, linked to member 3, who
        // holds 120 points.
        p.adentro(42, 25, QStringLiteral("ABC123"), 3);
        p.miembro(3, QStringLiteral("ABC123"), 120);
        p.foto(p.compartida() + QStringLiteral("/Imágenes ACT/000042.jpg"));
        f.EstadoBoton[14] = 1; // invoices printed

        teclear(f.TxtCampo[0], QStringLiteral("42"));
        enter(f.TxtCampo[0]);

        // A token already inside is shown read-only: every input field is hidden and its value
        // moves to a label.
        for (QLineEdit* c : f.TxtCampo) {
            QVERIFY(c->isHidden());
            QVERIFY(c->isReadOnly());
        }
        QVERIFY(f.PctBoton[5]->isHidden());
        QVERIFY(!f.PctBoton[6]->isHidden());
        // The number is shown padded to four digits: 42 becomes "0042".
        QCOMPARE(f.LblCampo[0]->text(), QStringLiteral("0042"));
        QCOMPARE(f.LblCampo[1]->text(), QStringLiteral("ABC123"));
        QCOMPARE(f.LblCampo[2]->text(), QStringLiteral("ROJO"));
        QCOMPARE(f.LblCampo[3]->text(), QString());
        for (QLabel* l : f.LblCampo)
            QCOMPARE(fondo(l), kGuardado);
        QCOMPARE(fondo(f.LblFechaEnt), kEstampa);
        QCOMPARE(fondo(f.LblFechaSal), kGuardado);
        // The entry time is 25 minutes before the fixture's clock: 08:15 minus 25 minutes gives
        // 07:50.
        QCOMPARE(f.LblFechaEnt->text(), QStringLiteral("07:50  (13/12/2026)"));
        QCOMPARE(f.LblFechaSal->text(), QStringLiteral("08:15  (13/12/2026)"));
        QCOMPARE(f.CboTarifa[0]->currentText(), QStringLiteral("AUTOMOVIL"));
        QVERIFY(f.CboTarifa[1]->isHidden());

        // Stay, charge and points at once.
        QCOMPARE(f.LblInfo[1]->text(), QStringLiteral("25M "));
        QCOMPARE(f.TextoTiempo, QStringLiteral("25M "));
        QCOMPARE(f.ValorActual, Importe::DesdeEntero(2500));
        QVERIFY(!f.LblValor->isHidden());
        QCOMPARE(f.LblValor->text(), QStringLiteral("$ 2500"));
        QCOMPARE(f.PuntosUsuario, 120);
        // The points shown add the stay's earnings to the balance: 120 + 1 = 121.
        QCOMPARE(f.PuntosGanados, 1);
        QCOMPARE(f.LblPuntos[1]->text(), QStringLiteral("121"));
        QVERIFY(!f.ImgPuntos->isHidden());
        QVERIFY(!f.ChkFactura->isHidden());
        QVERIFY(f.ChkFactura->isChecked());
        QVERIFY(f.ChkFactura->isEnabled());
        QVERIFY(!f.ImgIndicador[5]->isHidden());

        // The stored photo, never "SIN IMAGEN".
        QVERIFY(!f.Picture2->isHidden());
        QVERIFY(f.Picture1->isHidden());
        QVERIFY(f.LblWebCamMsg->isHidden());
        // The red pixel can only come from the image that `p.foto` wrote, so it proves the stored
        // photo was loaded and not a placeholder.
        QCOMPARE(f.Picture2->pixmap().toImage().pixelColor(10, 10), QColor(Qt::red));

        // The next tick opens the cash desk.
        f.TmrHoraFecha_Timer();
        QVERIFY(!f.TxtEfectivo->isHidden());
        QVERIFY(!f.LblCambio->isHidden());
        QCOMPARE(f.focusWidget(), f.TxtEfectivo);
        // The monitor timer stays stopped while the cash desk is open.
        QVERIFY(!f.TmrMonitor->isActive());

        // The operator unticks the invoice box; the next computation of the
        // charge (as the exit makes it) does not overrule that.
        QTest::mouseClick(f.ChkFactura, Qt::LeftButton, {}, QPoint(6, f.ChkFactura->height() / 2));
        QVERIFY(!f.ChkFactura->isChecked());
        // Hiding the charge label makes the next recomputation visible: the tick must show it
        // again.
        f.LblValor->hide();
        f.TmrHoraFecha_Timer();
        QVERIFY(!f.LblValor->isHidden());
        QVERIFY(!f.ChkFactura->isChecked());

        // Reloaded by a label click after the operator unticked the invoice box:
        // ticked again, as on the first load.
        QTest::mouseClick(f.LblCampo[3], Qt::LeftButton);
        QVERIFY(f.ChkFactura->isChecked());
        QVERIFY(f.ChkFactura->isEnabled());
        QCOMPARE(f.LblValor->text(), QStringLiteral("$ 2500"));
    }

    // `puntos` is the member's balance, `respuesta` is the queued answer to the confirmation box,
    // and `reiniciados` says whether the balance ends at zero. With no points, no box is asked at
    // all.
    void reiniciarPuntos_data()
    {
        QTest::addColumn<int>("puntos");
        QTest::addColumn<Respuesta>("respuesta");
        QTest::addColumn<bool>("reiniciados");
        QTest::newRow("yes") << 120 << Respuesta::Si << true;
        QTest::newRow("no") << 120 << Respuesta::No << false;
        QTest::newRow("nothing to reset") << 0 << Respuesta::Si << false;
    }
    void reiniciarPuntos()
    {
        QFETCH(int, puntos);
        QFETCH(Respuesta, respuesta);
        QFETCH(bool, reiniciados);
        Garita p;
        Form1& f = p.abrir();
        // A 180-minute visitor stay; the checks below show it earns 12 points, and 16 after one
        // more hour.
        p.adentro(42, 3 * 60, QStringLiteral("ABC123"), 3, QStringLiteral("VISITANTE"));
        p.miembro(3, QStringLiteral("ABC123"), puntos);
        f.TeclaReiniciarPuntos(); // no token shown: nothing
        QVERIFY(p.dialogos.cajas.isEmpty());
        teclear(f.TxtCampo[0], QStringLiteral("42"));
        enter(f.TxtCampo[0]);
        QCOMPARE(f.PuntosGanados, 12);
        f.PuntosGanados = 0; // a stay that earned nothing yet
        // The answer is queued before the key press, so the box opened by `TeclaReiniciarPuntos`
        // consumes it.
        p.dialogos.responder({respuesta});

        f.TeclaReiniciarPuntos();

        QCOMPARE(p.dialogos.cajas.size(), puntos > 0 ? 1 : 0);
        if (puntos > 0)
            QCOMPARE(
                p.dialogos.cajas[0],
                (Caja{QStringLiteral("Quiveral - Reiniciar Total Puntos"),
                      QStringLiteral("¿Desea realmente reiniciar los puntos acumulados de la ficha actual?"),
                      Icono::Exclamacion, Botones::SiNo, Respuesta::No}));
        // `ImgPuntosTag` turns to "1" only when the balance was actually reset. It is what stops
        // further earnings for this stay.
        QCOMPARE(f.ImgPuntosTag, reiniciados ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(f.PuntosUsuario, reiniciados ? 0 : puntos);
        if (reiniciados)
            QCOMPARE(f.LblPuntos[1]->text(), QStringLiteral("0"));
        // The stay earns nothing more after a reset.
        p.reloj.avanzar(3600);
        f.TmrHoraFecha_Timer();
        QCOMPARE(f.PuntosGanados, reiniciados ? 0 : 16);
    }

    void teclaCategoria()
    {
        Garita p;
        Form1& f = p.abrir();
        // Nine categories: Ctrl+9 picks the ninth, Ctrl+0 has no tenth.
        while (f.CboTarifa[1]->count() > 9)
            f.CboTarifa[1]->removeItem(9);
        QCOMPARE(f.CboTarifa[1]->count(), 9);
        // Ctrl+digit picks the category at index digit minus one, so '3' gives index 2. '0' stands
        // for the tenth and is ignored until a tenth item exists.
        f.TeclaCategoria('3');
        QCOMPARE(f.CboTarifa[1]->currentIndex(), 2);
        f.TeclaCategoria('9');
        QCOMPARE(f.CboTarifa[1]->currentIndex(), 8);
        f.TeclaCategoria('0');
        QCOMPARE(f.CboTarifa[1]->currentIndex(), 8);
        f.CboTarifa[1]->addItem(QStringLiteral("DECIMA"));
        f.TeclaCategoria('0');
        QCOMPARE(f.CboTarifa[1]->currentText(), QStringLiteral("DECIMA"));
    }

    // The charge for this stay is 2500. `caja` is what the filter leaves in the field, and
    // `cambio` is the change label after a tick. It stays blank when the cash falls short: 2000 is
    // below 2500, and "1.500" is read as 1.5. Both comma and point act as the decimal mark: 3000,5
    // − 2500 = 500.5. At most eight characters are kept: 12345678 − 2500 = 12343178.
    void efectivo_data()
    {
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("caja");
        QTest::addColumn<QString>("cambio");
        QTest::addColumn<int>("pitidos");
        QTest::newRow("5000") << "5000"
                              << "5000"
                              << "2500" << 0;
        QTest::newRow("2000") << "2000"
                              << "2000"
                              << "" << 0;
        QTest::newRow("2500") << "2500"
                              << "2500"
                              << "0" << 0;
        QTest::newRow("comma") << "3000,5"
                               << "3000,5"
                               << "500.5" << 0;
        QTest::newRow("point") << "3000.5"
                               << "3000.5"
                               << "500.5" << 0;
        QTest::newRow("1.500 is one and a half") << "1.500"
                                                 << "1.500"
                                                 << "" << 0;
        QTest::newRow("letters beep") << "3x000"
                                      << "3000"
                                      << "500" << 1;
        QTest::newRow("a ninth character") << "123456789"
                                           << "12345678"
                                           << "12343178" << 0;
    }
    void efectivo()
    {
        QFETCH(QString, tecleado);
        QFETCH(QString, caja);
        QFETCH(QString, cambio);
        QFETCH(int, pitidos);
        Garita p;
        Form1& f = p.abrir();
        // A 25-minute stay with no member; the charge comes to 2500, as the table's change values
        // show.
        p.adentro(7, 25, QStringLiteral("XYZ"));
        teclear(f.TxtCampo[0], QStringLiteral("7"));
        enter(f.TxtCampo[0]);
        // The first tick after loading opens the cash desk with "0" in the field.
        f.TmrHoraFecha_Timer();
        QCOMPARE(f.TxtEfectivo->text(), QStringLiteral("0"));
        p.pitidos = 0;

        teclear(f.TxtEfectivo, tecleado); // the first digit replaces the "0"
        // The change is computed on the tick, not on each keystroke.
        f.TmrHoraFecha_Timer();
        QCOMPARE(f.TxtEfectivo->text(), caja);
        QCOMPARE(f.LblCambio->text(), cambio);
        QCOMPARE(p.pitidos, pitidos);
    }

    // A visitor pays nothing: no cash desk, the stay keeps counting. So does a
    // token whose category left the rate file, and its points stay hidden.
    void categoriaLibre_data()
    {
        QTest::addColumn<QString>("categoria");
        QTest::addColumn<bool>("puntos"); // points labels shown
        QTest::newRow("visitor") << "VISITANTE" << true;
        QTest::newRow("category not in the rate file") << "BORRADA" << false;
    }
    void categoriaLibre()
    {
        QFETCH(QString, categoria);
        QFETCH(bool, puntos);
        Garita p;
        Form1& f = p.abrir();
        f.EstadoBoton[14] = 1; // invoices printed
        // Five minutes inside, with no member.
        p.adentro(8, 5, QStringLiteral("VISITA"), 0, categoria);
        teclear(f.TxtCampo[0], QStringLiteral("8"));
        enter(f.TxtCampo[0]);
        QVERIFY(f.LblValor->isHidden());
        // Minutes are shown with two digits and a trailing blank.
        QCOMPARE(f.LblInfo[1]->text(), QStringLiteral("05M "));
        QCOMPARE(f.LblFechaSal->text(), QStringLiteral("08:15  (13/12/2026)"));
        QCOMPARE(!f.LblPuntos[0]->isHidden(), puntos);
        QCOMPARE(!f.LblPuntos[1]->isHidden(), puntos);
        QVERIFY(!f.ChkFactura->isChecked());
        // A minute later, the tick moves both the stay and the shown exit time forward, since no
        // payment is due.
        p.reloj.avanzar(60);
        f.TmrHoraFecha_Timer();
        QVERIFY(f.TxtEfectivo->isHidden());
        QCOMPARE(f.LblInfo[1]->text(), QStringLiteral("06M "));
        QCOMPARE(f.LblFechaSal->text(), QStringLiteral("08:16  (13/12/2026)"));
        QCOMPARE(!f.LblPuntos[0]->isHidden(), puntos);
        // The charge stays at the empty amount and no points accrue, whatever the category.
        QCOMPARE(f.ValorActual, Importe());
        QCOMPARE(f.PuntosUsuario, 0);
    }

    void sinImagen()
    {
        Garita p;
        Form1& f = p.abrir();
        p.adentro(9, 1, QStringLiteral("A"));
        // An earlier vehicle's photo is never left in the box.
        f.Picture2->setPixmap(QPixmap::fromImage(QImage(8, 8, QImage::Format_RGB32)));
        // Bytes that are not an image, written at the token's photo path, make the load fail.
        QVERIFY(EscribirArchivo(p.compartida() + QStringLiteral("/Imágenes ACT/000009.jpg"), "no es foto"));
        teclear(f.TxtCampo[0], QStringLiteral("9"));
        enter(f.TxtCampo[0]);
        QVERIFY(!f.LblWebCamMsg->isHidden());
        QCOMPARE(f.LblWebCamMsg->text(), QStringLiteral("SIN IMAGEN"));
        // The failed load shows the same image as `Picture1`, not the 8×8 image left from before.
        QCOMPARE(f.Picture2->pixmap().toImage(), f.Picture1->pixmap().toImage());
    }

    void sinArchivoCompartido()
    {
        Garita p;
        Form1& f = p.abrir();
        // Removing the shared token file makes the lookup impossible.
        QVERIFY(QFile::remove(p.act()));
        teclear(f.TxtCampo[0], QStringLiteral("42"));
        enter(f.TxtCampo[0]);
        // Without the file, the form sets its connection timer to 100 ms. The number field stays
        // editable with its text, and the data fields stay closed.
        QCOMPARE(f.TmrConexion->interval(), 100);
        QVERIFY(!f.TxtCampo[0]->isReadOnly());
        QCOMPARE(f.TxtCampo[0]->text(), QStringLiteral("42"));
        QVERIFY(f.TxtCampo[1]->isHidden());
        QVERIFY(f.PctBoton[5]->isHidden());
        // The failed lookup does not create the file again.
        QVERIFY(!QFile::exists(p.act()));
    }

    void claveEnUso()
    {
        Garita p;
        Form1& f = p.abrir();
        // Token 12 is already inside with key abc123, so the same key typed for a new token must
        // be refused.
        p.adentro(12, 3, QStringLiteral("abc123"));
        p.dialogos.responder({Respuesta::Aceptar});
        teclear(f.TxtCampo[0], QStringLiteral("5"));
        enter(f.TxtCampo[0]);
        teclear(f.TxtCampo[1], QStringLiteral("abc123"));
        // Key-field input is uppercased as it is typed, and it matches the stored key whatever the
        // case.
        QCOMPARE(f.TxtCampo[1]->text(), QStringLiteral("ABC123"));
        enter(f.TxtCampo[1]);

        QCOMPARE(p.dialogos.cajas.size(), 1);
        // The box names the token using the key, padded to four digits.
        QCOMPARE(p.dialogos.cajas[0],
                 (Caja{QStringLiteral("Quiveral - Ingreso Denegado"),
                       QStringLiteral("La información digitada ya se encuentra en uso por la ficha 0012."),
                       Icono::Critico, Botones::Aceptar, Respuesta::Aceptar}));
        // The form is back at rest.
        QCOMPARE(f.TxtCampo[0]->text(), QString());
        QVERIFY(!f.TxtCampo[0]->isReadOnly());
        // After the refusal the whole form is back at rest, including the member number.
        QVERIFY(f.TxtCampo[1]->isHidden());
        QVERIFY(f.PctBoton[5]->isHidden());
        QCOMPARE(f.UsuarioActual, 0);
        QCOMPARE(f.focusWidget(), f.TxtCampo[0]);
    }

    // The member's face photo is a link to a photo outside the shared
    // folder: it is never read, and no face is shown.
    void rostroPorEnlace()
    {
        Garita p;
        Form1& f = p.abrir();
        p.miembro(1, QStringLiteral("ABC123"), 120);
        CarpetaPrueba fuera;
        const QString ajena = fuera.en(QStringLiteral("ajena.jpg"));
        p.foto(ajena);
        QVERIFY(QDir().mkpath(p.compartida() + QStringLiteral("/Imágenes USR")));
        // A symbolic link at member 1's face-photo path points to the file outside the shared
        // folder.
        QVERIFY(QFile::link(ajena, Usuarios::RutaFotoUSR(p.compartida(), 1)));
        teclear(f.TxtCampo[0], QStringLiteral("5"));
        enter(f.TxtCampo[0]);
        teclear(f.TxtCampo[1], QStringLiteral("abc123"));
        enter(f.TxtCampo[1]);
        QCOMPARE(f.UsuarioActual, 1);
        QVERIFY(f.PctUsuario[1]->isHidden());
        QVERIFY(f.ImgUsuario->pixmap().isNull());
    }

    void miembroQueVuelve()
    {
        Garita p;
        Form1& f = p.abrir();
        // Member 2's key is found even though member 1 comes first. Its stored colour, address and
        // category then fill the fields.
        p.miembro(1, QStringLiteral("OTRO"), 5);
        p.miembro(2, QStringLiteral("ABC123"), 120);
        p.foto(Usuarios::RutaFotoUSR(p.compartida(), 2));
        teclear(f.TxtCampo[0], QStringLiteral("5"));
        enter(f.TxtCampo[0]);
        teclear(f.TxtCampo[1], QStringLiteral("abc123"));
        enter(f.TxtCampo[1]);

        QCOMPARE(f.UsuarioActual, 2);
        QCOMPARE(f.PuntosUsuario, 120);
        QCOMPARE(f.TxtCampo[2]->text(), QStringLiteral("AZUL"));
        QCOMPARE(f.TxtCampo[5]->text(), QStringLiteral("CALLE 5"));
        QCOMPARE(f.CboTarifa[1]->currentText(), QStringLiteral("MOTOCICLETA"));
        QCOMPARE(f.LblPuntos[3]->text(), QStringLiteral("120"));
        QVERIFY(!f.PctUsuario[1]->isHidden());
        QVERIFY(f.TxtCampo[1]->isReadOnly());
        // With the member loaded, the key field locks and focus skips to the category.
        QCOMPARE(f.focusWidget(), f.CboTarifa[1]);

        // Enter again in the locked key field looks nothing up and keeps the
        // detail-photo count.
        f.NumFotosDetalle = 3;
        // Deleting the member file means any lookup triggered by the next Enter would fail or
        // change the member, so the unchanged values prove none happened.
        QVERIFY(QFile::remove(Almacen::En(p.compartida(), Almacen::USR)));
        enter(f.TxtCampo[1]);
        QCOMPARE(f.NumFotosDetalle, qint16(3));
        QCOMPARE(f.UsuarioActual, 2);
        QCOMPARE(f.focusWidget(), f.CboTarifa[1]);
        QCOMPARE(p.dialogos.cajas.size(), 0);
    }

    // `clic` moves on by a click in the next field instead of Enter. `usuario` is the expected
    // member number: an unknown key gets 3 after members 1 and 2, and 0 when the member file
    // cannot be read.
    void miembroNuevo_data()
    {
        QTest::addColumn<bool>("clic"); // moved on by a click in the next field, not Enter
        QTest::addColumn<bool>("legible");
        QTest::addColumn<int>("usuario");
        QTest::newRow("enter") << false << true << 3;
        QTest::newRow("click in the next field") << true << true << 3;
        QTest::newRow("member file unreadable") << false << false << 0;
    }
    void miembroNuevo()
    {
        QFETCH(bool, clic);
        QFETCH(bool, legible);
        QFETCH(int, usuario);
        Garita p;
        // Camera on, so the detail-photo box must appear once the key field is left.
        p.conCamara();
        Form1& f = p.abrir();
        p.miembro(1, QStringLiteral("A"), 1);
        p.miembro(2, QStringLiteral("B"), 2);
        if (!legible) {
            const QString usr = Almacen::En(p.compartida(), Almacen::USR);
            QVERIFY(QFile::remove(usr));
            // A directory in place of the member file makes it unreadable, though the path still
            // exists.
            QVERIFY(QDir().mkpath(usr));
        }
        teclear(f.TxtCampo[0], QStringLiteral("5"));
        enter(f.TxtCampo[0]);
        teclear(f.TxtCampo[1], QStringLiteral("nueva"));
        if (clic)
            QTest::mouseClick(f.TxtCampo[2], Qt::LeftButton);
        else
            enter(f.TxtCampo[1]);
        QCOMPARE(f.UsuarioActual, usuario);
        QVERIFY(f.TxtCampo[1]->isReadOnly());
        QCOMPARE(f.focusWidget(), f.TxtCampo[2]);
        QVERIFY(!f.PctFotoDetalle[0]->isHidden()); // camera on
        QCOMPARE(f.TxtCampo[2]->text(), QString());

        // A second click looks nothing up again.
        f.UsuarioActual = 77;
        QTest::mouseClick(f.TxtCampo[2], Qt::LeftButton);
        QCOMPARE(f.UsuarioActual, 77);
    }

    void navegacion()
    {
        Garita p;
        Form1& f = p.abrir();
        teclear(f.TxtCampo[0], QStringLiteral("5"));
        enter(f.TxtCampo[0]);
        // Enter on each data field moves focus to the next one, and the last moves it to the
        // category combo.
        for (int i = 2; i < 5; ++i) {
            enter(f.TxtCampo[i]);
            QCOMPARE(f.focusWidget(), f.TxtCampo[i + 1]);
        }
        enter(f.TxtCampo[5]);
        QCOMPARE(f.focusWidget(), f.CboTarifa[1]);
        // An empty key field: no member, on to the next field.
        enter(f.TxtCampo[1]);
        QCOMPARE(f.UsuarioActual, 0);
        QVERIFY(!f.TxtCampo[1]->isReadOnly());
        QCOMPARE(f.focusWidget(), f.TxtCampo[2]);
    }

    void mayusculasYCursor()
    {
        Garita p;
        Form1& f = p.abrir();
        teclear(f.TxtCampo[0], QStringLiteral("5"));
        enter(f.TxtCampo[0]);
        QLineEdit* c = f.TxtCampo[3];
        teclear(c, QStringLiteral("abc"));
        QCOMPARE(c->text(), QStringLiteral("ABC"));
        // Typing into the middle uppercases only the new character and leaves the cursor just
        // after it: position 1 plus one character gives 2.
        c->setCursorPosition(1);
        teclear(c, QStringLiteral("x"));
        QCOMPARE(c->text(), QStringLiteral("AXBC"));
        QCOMPARE(c->cursorPosition(), 2);
        // One character in, one out: "ß" stays, the 20-character limit holds.
        c->clear();
        teclear(c, QStringLiteral("straße ñandú 12345678"));
        QCOMPARE(c->text(), QStringLiteral("STRAßE ÑANDÚ 1234567"));
    }

    // Covers the number field before loading, and the key and a data field after loading.
    void teclasReservadas_data()
    {
        QTest::addColumn<int>("campo");
        QTest::newRow("token number") << 0;
        QTest::newRow("key field") << 1;
        QTest::newRow("data field") << 4;
    }
    void teclasReservadas()
    {
        QFETCH(int, campo);
        Garita p;
        Form1& f = p.abrir();
        if (campo > 0) {
            teclear(f.TxtCampo[0], QStringLiteral("5"));
            enter(f.TxtCampo[0]);
        }
        QLineEdit* c = f.TxtCampo[campo];
        teclear(c, QStringLiteral("12"));
        // With a selection and known clipboard text, a cut would change both the field and the
        // clipboard.
        c->setSelection(0, 1);
        QApplication::clipboard()->setText(QStringLiteral("9"));
        p.pitidos = 0;
        // The toolkit's own editing chords (cut, undo, redo) do nothing; the
        // window's command chords are dropped the same way (sent here
        // straight to the handler, as their commands open windows).
        for (Qt::Key k : {Qt::Key_X, Qt::Key_Z, Qt::Key_Y, Qt::Key_K, Qt::Key_U})
            QTest::keyClick(c, k, Qt::ControlModifier);
        QTest::keyClick(c, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(c, Qt::Key_Tab);
        QCOMPARE(c->text(), QStringLiteral("12"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("9")); // nothing cut
        const int silencio = p.pitidos;
        // The handler clears each of these character codes to 0, so nothing reaches the field, and
        // it does so without beeping.
        for (int codigo : {1, 2, 3, 6, 9, 20, 23, 24}) {
            int k = codigo;
            f.TxtCampo_KeyPress(campo, k);
            QCOMPARE(k, 0);
        }
        QCOMPARE(p.pitidos, silencio);

        // A paste goes through the same filter as typing.
        c->clear();
        p.pitidos = 0;
        // The number field keeps only the digits, "42". Other fields uppercase letters and drop
        // the tab and newline, "4A2". Rejected characters still beep.
        QApplication::clipboard()->setText(QStringLiteral("4a\t2\n"));
        QTest::keyClick(c, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(c->text(), campo == 0 ? QStringLiteral("42") : QStringLiteral("4A2"));
        QVERIFY(p.pitidos > 0);
    }

    // `foto1` writes a detail photo numbered 1 instead of 0, and `indicador` shows indicator 3.
    // `borrada` expects the detail folder removed, which happens only when both hold.
    void limpiarCampos_data()
    {
        QTest::addColumn<bool>("foto1");
        QTest::addColumn<bool>("indicador");
        QTest::addColumn<bool>("borrada");
        QTest::newRow("detail photos of an unsaved entry") << true << true << true;
        QTest::newRow("no photo 1") << false << true << false;
        QTest::newRow("indicator off (entry saved)") << true << false << false;
    }
    void limpiarCampos()
    {
        QFETCH(bool, foto1);
        QFETCH(bool, indicador);
        QFETCH(bool, borrada);
        Garita p;
        Form1& f = p.abrir();
        teclear(f.TxtCampo[0], QStringLiteral("42"));
        enter(f.TxtCampo[0]);
        teclear(f.TxtCampo[1], QStringLiteral("abc"));
        enter(f.TxtCampo[1]);
        // The detail folder is named after the key "ABC" and the padded number "0042".
        const QString carpeta = p.compartida() + QStringLiteral("/Imágenes DTL/ABC0042");
        QVERIFY(QDir().mkpath(carpeta));
        QVERIFY(EscribirArchivo(
            carpeta + (foto1 ? QStringLiteral("/0042-1.jpg") : QStringLiteral("/0042-0.jpg")), "x"));
        f.ImgIndicador[3]->setVisible(indicador);
        f.CboTarifa[1]->setCurrentIndex(2);
        f.TxtEfectivo->setText(QStringLiteral("123"));
        // A burst counter left non-zero, to check that Escape resets it.
        f.ContadorRafaga = 4;

        // Escape in any data field clears the whole form.
        QTest::keyClick(f.TxtCampo[2], Qt::Key_Escape);

        QCOMPARE(QFileInfo::exists(carpeta), !borrada);
        QCOMPARE(f.ContadorRafaga, qint16(0));
        QVERIFY(f.ImgIndicador[3]->isHidden());
        QVERIFY(f.PctBoton[5]->isHidden());
        QVERIFY(f.PctFotoDetalle[0]->isHidden());
        // Only the number field reappears, editable, and every label returns to the editable
        // colour.
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(f.TxtCampo[i]->text(), QString());
            QCOMPARE(f.TxtCampo[i]->isHidden(), i > 0);
            QCOMPARE(f.TxtCampo[i]->isReadOnly(), i > 0);
            QCOMPARE(fondo(f.LblCampo[i]), kEditable);
        }
        QCOMPARE(f.CboTarifa[1]->currentIndex(), 0);
        // The cash field goes back to its "0" starting value, and the change is blanked.
        QCOMPARE(f.TxtEfectivo->text(), QStringLiteral("0"));
        QCOMPARE(f.LblCambio->text(), QString());
        QCOMPARE(f.focusWidget(), f.TxtCampo[0]);
        QVERIFY(!f.Picture1->isHidden());
        QVERIFY(f.Picture2->isHidden());
    }

    void relojEnReposo()
    {
        Garita p;
        Form1& f = p.abrir();
        // A leftover stay text, which the at-rest tick must clear.
        f.LblInfo[1]->setText(QStringLiteral("05M "));
        f.TmrHoraFecha_Timer();
        // At rest, the tick writes the current time into the entry label and starts the monitor
        // timer.
        QCOMPARE(f.LblFechaEnt->text(), QStringLiteral("08:15  (13/12/2026)"));
        QCOMPARE(f.LblInfo[1]->text(), QString());
        QVERIFY(f.TmrMonitor->isActive());
        f.EstadoBoton[4] = 1; // search on
        f.TmrHoraFecha_Timer();
        // With search on, the same tick stops the monitor instead.
        QVERIFY(!f.TmrMonitor->isActive());
    }

    void generadores()
    {
        Garita p;
        Form1& f = p.abrir();
        p.pitidos = 0;
        f.CmdNumeroFicha_Click(); // automatic tokens off
        QCOMPARE(p.pitidos, 1);
        QCOMPARE(f.focusWidget(), f.PctBoton[0]);

        // Barcode mode and back, with ticket printing on.
        f.EstadoBoton[10] = 1;
        // Barcode mode relabels the number field, disables it, shows the barcode button, starts
        // its timer and focuses the barcode input. The second call undoes each of these.
        f.CambiarModoCodigo();
        QVERIFY(f.ModoCodigoBarras());
        QCOMPARE(f.TxtEtiqueta[0]->text(), QStringLiteral("CODIGO BARRAS "));
        QVERIFY(!f.TxtCampo[0]->isEnabled());
        QVERIFY(!f.CmdBarCode->isHidden());
        QVERIFY(f.TmrBarCode->isActive());
        QCOMPARE(f.focusWidget(), f.TxtBarCode);
        f.CambiarModoCodigo();
        QVERIFY(!f.ModoCodigoBarras());
        QCOMPARE(f.TxtEtiqueta[0]->text(), QStringLiteral("NUMERO FICHA "));
        QVERIFY(f.TxtCampo[0]->isEnabled());
        QVERIFY(f.CmdBarCode->isHidden());
        QVERIFY(!f.TmrBarCode->isActive());
        QCOMPARE(f.focusWidget(), f.TxtCampo[0]);

        // Each call steps the entry-mode list to its next row, going from 0 to 1 and then back to
        // 0 here.
        f.LstModEntrada_Scroll();
        QCOMPARE(f.LstModEntrada->currentRow(), 1);
        f.LstModEntrada_Scroll();
        QCOMPARE(f.LstModEntrada->currentRow(), 0);
    }
};

// Builds the `QApplication` that the widgets, the clipboard and the key events need. The moc
// include that follows is required because `Q_OBJECT` sits in this .cpp.
QTEST_MAIN(TstForm1Entrada)
#include "tst_form1_entrada.moc"
