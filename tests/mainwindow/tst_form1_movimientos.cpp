#include "almacen.h"
#include "archivoregistros.h"
#include "archivos.h"
#include "carpetaprivada.h"
#include "cerrojo.h"
#include "cerrojoajeno.h"
#include "formatos.h"
#include "formatos_impresion.h"
#include "plazo.h"
#include "puerta.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <utility>

namespace {

QByteArray t(const char* cp1252, int ancho)
{
    return BytesTexto(cp1252, ancho);
}

constexpr auto le = &BytesNumero;

// A gate started in a temporary folder with its timers held still.
struct Garita : Puerta {
    Form1& abrir()
    {
        Form1& f = arrancarQuieta();
        f.WebCamConectar(4); // the watchdog's first Alt+W starts the camera
        return f;
    }
    QString compartida() const { return en(QStringLiteral("Multimedia")); }
    QString archivo(const QString& nombre) const { return Almacen::En(compartida(), nombre); }
    QByteArray registro(const QString& nombre, int n, int longitud = 188) const
    {
        return LeerArchivo(archivo(nombre)).mid((n - 1) * longitud, longitud);
    }
};

// A test pattern from the camera: four coloured quarters.
QImage patron()
{
    QImage img(640, 480, QImage::Format_RGB32);
    img.fill(Qt::blue);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            img.setPixel(x, y, qRgb(0, 200, 0));
    return img;
}

// Decoded by Qt's own JPEG reader, not by our encoder.
QImage leerJpeg(const QString& ruta)
{
    QImageReader r(ruta, "jpeg");
    return r.read();
}

void teclear(QWidget* w, const QString& texto)
{
    QTest::keyClicks(w, texto);
}

void tecla(QWidget* w, Qt::Key k)
{
    QTest::keyClick(w, k);
}

void prepararEntrada(Form1& f, const QString& ficha)
{
    teclear(f.TxtCampo[0], ficha);
    tecla(f.TxtCampo[0], Qt::Key_Return);
    teclear(f.TxtCampo[1], QStringLiteral("abc123"));
    tecla(f.TxtCampo[1], Qt::Key_Return);
    f.TxtCampo[2]->insert(QStringLiteral("peña")); // QTest types Latin-1 letters only as keys
    teclear(f.TxtCampo[5], QStringLiteral("calle 5"));
    f.CboTarifa[1]->setCurrentIndex(f.CboTarifa[1]->findText(QStringLiteral("AUTOMOVIL")));
}

// Registers the prepared entry (Insert, "Sí") and calls the token up again,
// as an operator does before its exit.
void entrarYVolver(Garita& p, Form1& f, const QString& ficha)
{
    p.dialogos.responder({Respuesta::Si});
    tecla(f.CboTarifa[1], Qt::Key_Insert);
    teclear(f.TxtCampo[0], ficha);
    tecla(f.TxtCampo[0], Qt::Key_Return);
}

// An entry as the operator types it: the token, Enter, the key, Enter,
// Ctrl+digit for the category, Insert, and "Sí" to the question.
void entrarConTeclas(Garita& p, Form1& f, const QString& ficha, const QString& clave, Qt::Key categoria,
                     const QString& nombreCategoria)
{
    teclear(f.TxtCampo[0], ficha);
    tecla(f.TxtCampo[0], Qt::Key_Return);
    teclear(f.TxtCampo[1], clave);
    tecla(f.TxtCampo[1], Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), categoria, Qt::ControlModifier);
    QCOMPARE(f.CboTarifa[1]->currentText().trimmed(), nombreCategoria);
    p.dialogos.responder({Respuesta::Si});
    tecla(QApplication::focusWidget(), Qt::Key_Insert);
}

// The exit of a token called up by its number: Delete, or a click on
// RETIRAR where it stands in the window, and `respuesta` to the question.
void salirConTeclas(Garita& p, Form1& f, const QString& ficha, bool clic, Respuesta respuesta)
{
    teclear(f.TxtCampo[0], ficha);
    tecla(f.TxtCampo[0], Qt::Key_Return);
    QVERIFY(!f.PctBoton[6]->isHidden());
    p.dialogos.responder({respuesta});
    if (clic)
        QTest::mouseClick(f.windowHandle(), Qt::LeftButton, {},
                          f.PctBoton[6]->mapTo(&f, f.PctBoton[6]->rect().center()));
    else
        tecla(QApplication::focusWidget(), Qt::Key_Delete);
}

// The amount of an invoice's TOTAL line in hundredths, read from its digits.
std::optional<qint64> totalFactura(const ImpresoraGrabadora::Documento& d)
{
    const QStringList total = d.texto().filter(QRegularExpression(QStringLiteral("^\\s*TOTAL ")));
    if (total.size() != 1)
        return std::nullopt;
    QString cifras = total[0].mid(total[0].indexOf(u'$') + 1);
    cifras.remove(QRegularExpression(QStringLiteral("\\D")));
    return cifras.isEmpty() ? std::nullopt : std::optional<qint64>(cifras.toLongLong());
}

} // namespace

class TstForm1Movimientos : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        Archivos::QuitarFalla();
        Cerrojo::FijarEspera(Cerrojo::kEspera);
    }

    void entradaYSalidaDesdeElTeclado_data()
    {
        QTest::addColumn<bool>("sinRegistros");
        QTest::newRow("files in place") << false;
        // The new-member register and the points log are made by their first write.
        QTest::newRow("NSR and CRD deleted") << true;
    }
    void entradaYSalidaDesdeElTeclado()
    {
        QFETCH(bool, sinRegistros);
        Garita p;
        p.camara = patron();
        Form1& f = p.abrir();
        if (sinRegistros) {
            QVERIFY(QFile::remove(p.archivo(Almacen::NSR)));
            QVERIFY(QFile::remove(p.archivo(Almacen::CRD)));
        }

        // Entry of token 42 at 08:15.
        prepararEntrada(f, QStringLiteral("42"));
        p.dialogos.responder({Respuesta::Si});
        tecla(f.CboTarifa[1], Qt::Key_Insert);
        QCOMPARE(p.dialogos.cajas, QList<Caja>{kConfirmarEntrada});

        const QByteArray campos = t("ABC123", 20) +
                                  t("PE\xD1"
                                    "A",
                                    20) +
                                  t("", 20) + t("", 20) + t("CALLE 5", 20) + t("AUTOMOVIL", 20);
        const QByteArray entrada = QByteArray("\xFF\xFF", 2) + t("08:15  (13/12/2026)", 20) + t("??", 20) +
                                   t("0042", 4) + campos + t("01", 2) + t("??", 2) + le(42, 4) + le(0, 8) +
                                   le(0, 2) + le(1, 4);
        QCOMPARE(p.registro(Almacen::ACT, 42), entrada);
        // A new member: member 1, and the entry in the new-member register.
        QCOMPARE(LeerArchivo(p.archivo(Almacen::USR)), campos + le(0, 4));
        QCOMPARE(LeerArchivo(p.archivo(Almacen::NSR)).size(), 2 * 188);
        QCOMPARE(p.registro(Almacen::NSR, 2), entrada);
        const QImage foto = leerJpeg(p.compartida() + QStringLiteral("/Imágenes ACT/000042.jpg"));
        QCOMPARE(foto.size(), QSize(320, 240));
        QVERIFY(qGreen(foto.pixel(40, 40)) > 150 && qBlue(foto.pixel(40, 40)) < 80);
        QVERIFY(qBlue(foto.pixel(280, 200)) > 150);
        QVERIFY(QFile::exists(p.compartida() + QStringLiteral("/Imágenes USR/000001.jpg")));
        // The form is empty again.
        QVERIFY(f.PctBoton[5]->isHidden());
        QCOMPARE(f.TxtCampo[0]->text(), QString());

        // Exit two hours later at gate 01; the token carries an issued code.
        RegistroCDB codigo;
        codigo.Codigo = QStringLiteral("AB12CD34EF56");
        codigo.Ficha = QStringLiteral("0042");
        QVERIFY(EscribirRegistro(p.archivo(Almacen::CDB), 42, codigo));
        QVERIFY(EscribirRegistro(p.archivo(Almacen::CDB), 43, codigo));
        p.reloj.avanzar(2 * 3600);
        teclear(f.TxtCampo[0], QStringLiteral("42"));
        tecla(f.TxtCampo[0], Qt::Key_Return);
        QVERIFY(!f.PctBoton[6]->isHidden());
        QCOMPARE(QFile::exists(p.archivo(Almacen::CRD)), !sinRegistros); // reading makes nothing
        p.dialogos.responder({Respuesta::Si});
        tecla(f.focusWidget(), Qt::Key_Delete);
        QCOMPARE(p.dialogos.cajas, (QList<Caja>{kConfirmarEntrada, kConfirmarSalida}));
        QCOMPARE(p.dialogos.inesperadas, 0);

        const QByteArray salida = t("10:15  (13/12/2026)", 20);
        QCOMPARE(p.registro(Almacen::ACT, 42), le(0, 2) + entrada.mid(2, 20) + salida + t("0042", 4) +
                                                   campos + t("01", 2) + t("01", 2) + le(42, 4) + le(0, 8) +
                                                   le(0, 2) + le(1, 4));
        // History record 2 (after the blank first record): its own number,
        // the charge of two hours (12000) and the member's new total, 8 points.
        const QByteArray historia = QByteArray("\xFF\xFF", 2) + entrada.mid(2, 20) + salida + t("0042", 4) +
                                    campos + t("01", 2) + t("01", 2) + le(2, 4) + le(120000000, 8) +
                                    le(0, 2) + le(8, 4);
        QCOMPARE(LeerArchivo(p.archivo(Almacen::HST)).size(), 2 * 188);
        QCOMPARE(p.registro(Almacen::HST, 2), historia);
        QCOMPARE(LeerArchivo(p.archivo(Almacen::USR)), campos + le(8, 4));
        QCOMPARE(LeerArchivo(p.archivo(Almacen::CRD)), historia);
        QCOMPARE(p.registro(Almacen::NSR, 2), entrada);
        QCOMPARE(p.registro(Almacen::CDB, 42, 54), QByteArray(54, ' '));
        QCOMPARE(p.registro(Almacen::CDB, 43, 54), t("AB12CD34EF56", 50) + "0042");

        QVERIFY(!QFile::exists(p.compartida() + QStringLiteral("/Imágenes ACT/000042.jpg")));
        QCOMPARE(leerJpeg(p.compartida() + QStringLiteral("/Imágenes HST/000002.jpg")).size(),
                 QSize(320, 240));
        QVERIFY(f.PctBoton[6]->isHidden());
        QVERIFY(f.TmrHoraFecha->isActive());
    }

    // A photo folder of the shared folder replaced by a link to a private
    // folder of the gate's user holding photos under the names the visit
    // uses: the entry and exit are recorded, and no photo is read from it or
    // written, replaced or removed in it.
    void carpetaDeFotosPorEnlace_data()
    {
        QTest::addColumn<QString>("carpeta");
        QTest::addColumn<QStringList>("hechas"); // the photos in the share's photo folders afterwards
        // No stored entry photo: the history photo has none to start from.
        QTest::newRow("Imágenes ACT") << QStringLiteral("Imágenes ACT") << QStringList{};
        // A member's photo behind a link counts as one that cannot be read:
        // the camera's is not taken in its place, as for a link at its name.
        QTest::newRow("Imágenes USR") << QStringLiteral("Imágenes USR") << QStringList{};
        QTest::newRow("Imágenes INI") << QStringLiteral("Imágenes INI")
                                      << QStringList{"Imágenes HST/000002.jpg", "Imágenes USR/000001.jpg"};
        QTest::newRow("Imágenes HST") << QStringLiteral("Imágenes HST")
                                      << QStringList{"Imágenes INI/000001.jpg", "Imágenes USR/000001.jpg"};
    }
    void carpetaDeFotosPorEnlace()
    {
        QFETCH(QString, carpeta);
        QFETCH(QStringList, hechas);
        Garita p;
        p.camara = patron();
        Form1& f = p.abrir();
        CarpetaPrivada privada({{QStringLiteral("000042.jpg"), "privada 42"},
                                {QStringLiteral("000001.jpg"), "privada 1"},
                                {QStringLiteral("000002.jpg"), "privada 2"}});
        QVERIFY(privada.valida());
        QVERIFY(privada.enlazarEn(p.compartida() + u'/' + carpeta));

        prepararEntrada(f, QStringLiteral("42"));
        p.dialogos.responder({Respuesta::Si});
        tecla(f.CboTarifa[1], Qt::Key_Insert);
        QCOMPARE(p.registro(Almacen::ACT, 42).left(2), QByteArray("\xFF\xFF", 2));
        p.reloj.avanzar(2 * 3600);
        teclear(f.TxtCampo[0], QStringLiteral("42"));
        tecla(f.TxtCampo[0], Qt::Key_Return);
        p.dialogos.responder({Respuesta::Si});
        tecla(f.focusWidget(), Qt::Key_Delete);
        QCOMPARE(p.dialogos.cajas, (QList<Caja>{kConfirmarEntrada, kConfirmarSalida}));
        QCOMPARE(p.registro(Almacen::ACT, 42).left(2), QByteArray(2, '\0'));
        QCOMPARE(LeerArchivo(p.archivo(Almacen::HST)).size(), 2 * 188);

        QVERIFY(privada.intacta());
        QVERIFY(!privada.copiadaEn(p.compartida()));
        // The photos of the folders that are no link are made as ever.
        QStringList hay;
        for (const char* c : {"Imágenes ACT", "Imágenes HST", "Imágenes INI", "Imágenes USR"}) {
            const QString dir = p.compartida() + u'/' + QString::fromUtf8(c);
            if (!QFileInfo(dir).isSymLink())
                for (const QString& n : QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name))
                    hay << QString::fromUtf8(c) + u'/' + n;
        }
        QCOMPARE(hay, hechas);
    }

    // A car that turns back: its token goes out at once and comes in again
    // in the same minute with the same key, and leaves. Each visit is a visit
    // of its own: its history record and photo, its points credited on top of
    // the other's, and the invoice printed for the charge that the history
    // holds. The question of the second exit answered "No" first leaves
    // everything as it was.
    void vueltaEnElMismoMinuto_data()
    {
        QTest::addColumn<qint64>("segundos");    // from the entries to the second exit
        QTest::addColumn<int>("teclaCategoria"); // Ctrl+digit: the second visit's category
        QTest::addColumn<QString>("categoria");
        QTest::addColumn<qint64>("cobro"); // of the second visit, in pesos
        QTest::addColumn<int>("ganados");  // points of the second visit
        QTest::addColumn<bool>("clic");    // RETIRAR clicked, not Delete
        QTest::addColumn<bool>("negar");   // the second exit's question answered No first
        QTest::newRow("second exit in the same minute")
            << qint64(0) << int(Qt::Key_0) << "LAVADO AUTOMOVIL" << qint64(50000) << 0 << false << false;
        QTest::newRow("second exit hours later")
            << qint64(3 * 3600) << int(Qt::Key_1) << "AUTOMOVIL" << qint64(18000) << 12 << true << false;
        QTest::newRow("second exit refused once, then hours later")
            << qint64(3 * 3600) << int(Qt::Key_1) << "AUTOMOVIL" << qint64(18000) << 12 << false << true;
    }
    void vueltaEnElMismoMinuto()
    {
        QFETCH(qint64, segundos);
        QFETCH(int, teclaCategoria);
        QFETCH(QString, categoria);
        QFETCH(qint64, cobro);
        QFETCH(int, ganados);
        QFETCH(bool, clic);
        QFETCH(bool, negar);
        Garita p;
        p.camara = patron();
        p.conRecibos();
        QVERIFY(QDir().mkpath(p.en(QStringLiteral("Recursos"))));
        RegistroFTA formato;
        formato.Impresora = QStringLiteral("Recibos");
        QVERIFY(FormatosImpresion::GuardarFTA(FormatosImpresion::RutaFTA(p.programa()), formato));
        Form1& f = p.abrir();
        f.EstadoBoton[14] = 1;
        RegistroUSR u;
        u.Campo1 = QStringLiteral("KEY1");
        u.Puntos = 40;
        QVERIFY(EscribirRegistro(p.archivo(Almacen::USR), 1, u));
        const QString hst = p.archivo(Almacen::HST);
        const auto fotoHST = [&](int n) {
            return p.compartida() + QStringLiteral("/Imágenes HST/%1.jpg").arg(n, 6, 10, QLatin1Char('0'));
        };

        // In as a motorcycle by mistake, out at once.
        entrarConTeclas(p, f, QStringLiteral("5"), QStringLiteral("key1"), Qt::Key_2,
                        QStringLiteral("MOTOCICLETA"));
        QCOMPARE(LeerRegistro<RegistroACT>(p.archivo(Almacen::ACT), 5)->Usuario, 1);
        salirConTeclas(p, f, QStringLiteral("5"), false, Respuesta::Si);
        QCOMPARE(*ContarRegistros<RegistroACT>(hst), qint64(2));
        QCOMPARE(LeerRegistro<RegistroUSR>(p.archivo(Almacen::USR), 1)->Puntos, 40);
        const QByteArray primeraFoto = LeerArchivo(fotoHST(2));
        QVERIFY(!leerJpeg(fotoHST(2)).isNull());

        // In again in the same minute, with the same key and token.
        entrarConTeclas(p, f, QStringLiteral("5"), QStringLiteral("key1"), Qt::Key(teclaCategoria),
                        categoria);
        const RegistroACT dentro = *LeerRegistro<RegistroACT>(p.archivo(Almacen::ACT), 5);
        QCOMPARE(dentro.Ocupada, qint16(-1));
        QCOMPARE(dentro.HoraEntrada, LeerRegistro<RegistroACT>(hst, 2)->HoraEntrada);
        QCOMPARE(dentro.Usuario, 1);
        p.reloj.avanzar(segundos);

        if (negar) {
            const auto antes = Fotografia(p.programa());
            salirConTeclas(p, f, QStringLiteral("5"), clic, Respuesta::No);
            QCOMPARE(Fotografia(p.programa()), antes);
            QCOMPARE(p.impresora.documentos.size(), 1);
            QVERIFY(f.PctBoton[6]->isHidden());
        }
        salirConTeclas(p, f, QStringLiteral("5"), clic, Respuesta::Si);
        QList<Caja> cajas{kConfirmarEntrada, kConfirmarSalida, kConfirmarEntrada, kConfirmarSalida};
        if (negar)
            cajas.append(kConfirmarSalida);
        QCOMPARE(p.dialogos.cajas, cajas);
        QCOMPARE(p.dialogos.inesperadas, 0);

        // Two visits in the history, each with its own photo.
        QCOMPARE(*ContarRegistros<RegistroACT>(hst), qint64(3));
        const RegistroACT primera = *LeerRegistro<RegistroACT>(hst, 2);
        const RegistroACT segunda = *LeerRegistro<RegistroACT>(hst, 3);
        QCOMPARE(primera.Categoria.trimmed(), QStringLiteral("MOTOCICLETA"));
        QCOMPARE(segunda.Categoria.trimmed(), categoria);
        QCOMPARE(segunda.Registro, 3);
        QCOMPARE(segunda.HoraEntrada, dentro.HoraEntrada);
        QCOMPARE(segunda.Valor, cobro * 10000);
        QCOMPARE(LeerArchivo(fotoHST(2)), primeraFoto);
        QVERIFY(!leerJpeg(fotoHST(3)).isNull());
        // The token closed with the second visit's exit.
        const RegistroACT fuera = *LeerRegistro<RegistroACT>(p.archivo(Almacen::ACT), 5);
        QCOMPARE(fuera.Ocupada, qint16(0));
        QCOMPARE(fuera.HoraSalida, segunda.HoraSalida);
        // The member holds the points of both visits, as the history says.
        QCOMPARE(primera.Usuario, 40);
        QCOMPARE(segunda.Usuario, 40 + ganados);
        QCOMPARE(LeerRegistro<RegistroUSR>(p.archivo(Almacen::USR), 1)->Puntos, 40 + ganados);
        // One invoice per exit, each for the charge its history record holds.
        QCOMPARE(p.impresora.documentos.size(), 2);
        QCOMPARE(totalFactura(p.impresora.documentos[0]), std::optional<qint64>(primera.Valor / 100));
        QCOMPARE(totalFactura(p.impresora.documentos[1]), std::optional<qint64>(segunda.Valor / 100));
    }

    // What happens while a confirmation box is open: the timers and the other
    // gates go on meanwhile.
    void sucesosBajoLaPregunta_data()
    {
        QTest::addColumn<bool>("salida");
        QTest::addColumn<QString>("suceso");
        QTest::addColumn<int>("cajasExtra"); // boxes after the question
        QTest::newRow("entrada, formulario limpiado") << false << "limpiar" << 1;
        QTest::newRow("entrada, ficha tomada en otra portería") << false << "otra" << 0;
        QTest::newRow("salida, formulario limpiado") << true << "limpiar" << 1;
        QTest::newRow("salida, ficha liberada en otra portería") << true << "otra" << 1;
        QTest::newRow("salida, dos minutos después") << true << "reloj" << 1;
    }

    void sucesosBajoLaPregunta()
    {
        QFETCH(bool, salida);
        QFETCH(QString, suceso);
        QFETCH(int, cajasExtra);
        Garita p;
        p.camara = patron();
        Form1& f = p.abrir();
        QVERIFY(EscribirArchivo(p.en(QStringLiteral("Sonidos/Quiveral-7.wav")), "RIFF"));
        prepararEntrada(f, QStringLiteral("42"));
        if (salida) {
            entrarYVolver(p, f, QStringLiteral("42"));
            p.dialogos.cajas.clear();
            p.sonido.sonidos.clear();
        }
        RegistroACT otra = *LeerRegistro<RegistroACT>(p.archivo(Almacen::ACT), 42);
        otra.Ocupada = salida ? 0 : -1;
        otra.PS = QStringLiteral("02");
        bool hecho = false;
        p.dialogos.alMostrar = [&](const Caja&) {
            if (std::exchange(hecho, true))
                return;
            if (suceso == u"limpiar")
                f.LimpiarCampos();
            else if (suceso == u"otra")
                QVERIFY(EscribirRegistro(p.archivo(Almacen::ACT), 42, otra));
            else
                p.reloj.avanzar(120);
        };
        const QByteArray act = LeerArchivo(p.archivo(Almacen::ACT));
        const QByteArray hst = LeerArchivo(p.archivo(Almacen::HST));
        const QByteArray usr = LeerArchivo(p.archivo(Almacen::USR));
        p.dialogos.responder({Respuesta::Si, Respuesta::Aceptar});
        tecla(f.focusWidget(), salida ? Qt::Key_Delete : Qt::Key_Insert);

        QCOMPARE(p.dialogos.cajas.size(), 1 + cajasExtra);
        QCOMPARE(p.dialogos.cajas.first(), salida ? kConfirmarSalida : kConfirmarEntrada);
        if (suceso == u"limpiar") // never silent at Yes
            QCOMPARE(p.dialogos.cajas.last(),
                     (Caja{QStringLiteral("Quiveral - Imposible Guardar"),
                           QStringLiteral("La ficha en pantalla cambió mientras se confirmaba. La ") +
                               (salida ? QStringLiteral("salida") : QStringLiteral("entrada")) +
                               QStringLiteral(" de la ficha 0042 no ha sido registrada."),
                           Icono::Critico, Botones::Aceptar, Respuesta::Aceptar}));
        QCOMPARE(LeerArchivo(p.archivo(Almacen::ACT)).mid(41 * 188, 188),
                 suceso == u"otra" ? otra.codificar() : act.mid(41 * 188, 188));
        QCOMPARE(LeerArchivo(p.archivo(Almacen::HST)), hst);
        QCOMPARE(LeerArchivo(p.archivo(Almacen::USR)), usr);
        QVERIFY(!QFile::exists(p.archivo(Almacen::CRD)) || LeerArchivo(p.archivo(Almacen::CRD)).isEmpty());
        QCOMPARE(p.sonido.sonidos.contains(p.en(QStringLiteral("Sonidos/Quiveral-7.wav"))),
                 suceso == u"reloj");
        if (suceso == u"reloj") // refused, and said: the token is still inside
            QCOMPARE(
                p.dialogos.cajas.last(),
                (Caja{QStringLiteral("Quiveral - Confirmar Ficha"),
                      QStringLiteral("La hora de salida cambió mientras se confirmaba. La ficha 0042 sigue "
                                     "adentro y su salida no ha sido registrada: retírela de nuevo."),
                      Icono::Exclamacion, Botones::Aceptar, Respuesta::Aceptar}));
        if (suceso != u"limpiar") // the operator sees the token as it now stands
            QVERIFY(f.PctBoton[5]->isHidden() && f.PctBoton[6]->isHidden());
    }

    void salidaSinHistorial()
    {
        Garita p;
        Form1& f = p.abrir();
        prepararEntrada(f, QStringLiteral("7"));
        entrarYVolver(p, f, QStringLiteral("7"));
        QVERIFY(QFile::remove(p.archivo(Almacen::HST)));
        const QByteArray act = LeerArchivo(p.archivo(Almacen::ACT));

        p.dialogos.responder({Respuesta::Si});
        tecla(f.focusWidget(), Qt::Key_Delete);
        QCOMPARE(LeerArchivo(p.archivo(Almacen::ACT)), act); // the visit stays inside
        QVERIFY(!QFile::exists(p.archivo(Almacen::HST)));
        QCOMPARE(f.TmrConexion->interval(), Form1::kProbarYa);
        QCOMPARE(p.dialogos.cajas.size(), 3); // never silent at Yes
        QCOMPARE(p.dialogos.cajas.last().titulo, QStringLiteral("Quiveral - Imposible Guardar"));
        QVERIFY(p.dialogos.cajas.last().texto.endsWith(
            QStringLiteral("La salida de la ficha 0007 no ha sido registrada.")));
    }

    // The disk fills up (or the share goes) while the exit writes its
    // history record: the token goes back inside as it was, no file is left
    // half-written, no point is credited, and the operator is told. Where
    // not even the history's undo can be synced, the box says the operation
    // could not be put back (its journal stays for the next lock).
    void salidaSinEspacio_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("motivo");
        const QString sinHistorial = QStringLiteral("No se pudo escribir en el archivo de historial.");
        QTest::newRow("nothing fits") << int(Archivos::Falla::Tipo::Escritura) << qint64(0) << sinHistorial;
        QTest::newRow("148 of 188 bytes")
            << int(Archivos::Falla::Tipo::Escritura) << qint64(148) << sinHistorial;
        QTest::newRow("flush fails") << int(Archivos::Falla::Tipo::Vaciado) << qint64(0)
                                     << QStringLiteral(
                                            "No se pudo deshacer una operación interrumpida en la "
                                            "carpeta compartida: no se pudo leer o escribir su archivo "
                                            "Quiveral.HST.");
    }
    void salidaSinEspacio()
    {
        QFETCH(int, tipo);
        QFETCH(qint64, bytes);
        QFETCH(QString, motivo);
        Garita p;
        Form1& f = p.abrir();
        RegistroUSR u;
        u.Campo1 = QStringLiteral("ABC123");
        u.Puntos = 40;
        QVERIFY(EscribirRegistro(p.archivo(Almacen::USR), 1, u));
        prepararEntrada(f, QStringLiteral("7"));
        p.dialogos.responder({Respuesta::Si});
        tecla(f.CboTarifa[1], Qt::Key_Insert);
        p.reloj.avanzar(2 * 3600);
        teclear(f.TxtCampo[0], QStringLiteral("7"));
        tecla(f.TxtCampo[0], Qt::Key_Return);
        QCOMPARE(f.FichaActual.Usuario, 1);
        p.dialogos.cajas.clear();
        const QStringList nombres{Almacen::ACT, Almacen::HST, Almacen::USR, Almacen::CRD, Almacen::NSR};
        QList<QByteArray> antes;
        for (const QString& n : nombres)
            antes << LeerArchivo(p.archivo(n));

        Archivos::InyectarFalla({Archivos::Falla::Tipo(tipo), bytes, QStringLiteral("/") + Almacen::HST});
        p.dialogos.responder({Respuesta::Si, Respuesta::Aceptar});
        tecla(f.focusWidget(), Qt::Key_Delete);
        Archivos::QuitarFalla();

        for (int i = 0; i < nombres.size(); ++i)
            QVERIFY2(LeerArchivo(p.archivo(nombres[i])) == antes[i], qPrintable(nombres[i]));
        QCOMPARE(LeerRegistro<RegistroACT>(p.archivo(Almacen::ACT), 7)->Ocupada, qint16(-1));
        QCOMPARE(p.dialogos.cajas.size(), 2);
        QCOMPARE(p.dialogos.cajas.last(),
                 (Caja{QStringLiteral("Quiveral - Imposible Guardar"),
                       motivo + QStringLiteral(" La salida de la ficha 0007 no ha sido registrada."),
                       Icono::Critico, Botones::Aceptar, Respuesta::Aceptar}));
        QCOMPARE(p.dialogos.inesperadas, 0);

        // With room again the same exit goes through whole.
        teclear(f.TxtCampo[0], QStringLiteral("7"));
        tecla(f.TxtCampo[0], Qt::Key_Return);
        p.dialogos.responder({Respuesta::Si});
        tecla(f.focusWidget(), Qt::Key_Delete);
        QCOMPARE(LeerRegistro<RegistroACT>(p.archivo(Almacen::ACT), 7)->Ocupada, qint16(0));
        QCOMPARE(LeerArchivo(p.archivo(Almacen::HST)).size(), 2 * 188);
        QCOMPARE(LeerArchivo(p.archivo(Almacen::CRD)).size(), 188);
    }

    // A member's points through the real exit: the total is taken from the
    // points stored at the exit, and past 999999 the member starts again from
    // this stay's points. The member file, the history record, the points
    // log and the invoice's points line agree.
    void puntosAlSalir_data()
    {
        QTest::addColumn<int>("guardados");
        QTest::addColumn<int>("horas"); // 4 points an hour
        QTest::addColumn<bool>("reiniciar");
        QTest::addColumn<int>("total");
        QTest::newRow("120 + 12") << 120 << 3 << false << 132;
        QTest::newRow("999990 + 12") << 999990 << 3 << false << 12;
        QTest::newRow("999999 + 4") << 999999 << 1 << false << 4;
        QTest::newRow("999987 + 12") << 999987 << 3 << false << 999999;
        QTest::newRow("points reset") << 120 << 3 << true << 0;
    }
    void puntosAlSalir()
    {
        QFETCH(int, guardados);
        QFETCH(int, horas);
        QFETCH(bool, reiniciar);
        QFETCH(int, total);
        Garita p;
        QVERIFY(QDir().mkpath(p.en(QStringLiteral("Recursos"))));
        RegistroFTA formato;
        formato.Impresora = QStringLiteral("Recibos");
        formato.DimFuente = 10.5f;
        formato.Puntos = -1;
        QVERIFY(FormatosImpresion::GuardarFTA(FormatosImpresion::RutaFTA(p.programa()), formato));
        p.impresora.lista = {{QStringLiteral("Recibos"), QStringLiteral("Termica")}};
        p.impresora.porDefecto = QStringLiteral("Recibos");
        Form1& f = p.abrir();
        f.EstadoBoton[14] = 1;
        RegistroUSR u;
        u.Campo1 = QStringLiteral("ABC123");
        u.Puntos = guardados;
        QVERIFY(EscribirRegistro(p.archivo(Almacen::USR), 1, u));
        prepararEntrada(f, QStringLiteral("7"));
        p.dialogos.responder({Respuesta::Si});
        tecla(f.CboTarifa[1], Qt::Key_Insert);
        QCOMPARE(LeerRegistro<RegistroACT>(p.archivo(Almacen::ACT), 7)->Usuario, 1);

        p.reloj.avanzar(horas * 3600);
        teclear(f.TxtCampo[0], QStringLiteral("7"));
        tecla(f.TxtCampo[0], Qt::Key_Return);
        QVERIFY(f.ChkFactura->isChecked());
        if (reiniciar) {
            p.dialogos.responder({Respuesta::Si});
            QTest::keyClick(f.focusWidget(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(f.ImgPuntosTag, QStringLiteral("1"));
        }
        p.dialogos.responder({Respuesta::Si});
        tecla(f.focusWidget(), Qt::Key_Delete);
        QCOMPARE(p.dialogos.inesperadas, 0);

        QCOMPARE(LeerRegistro<RegistroACT>(p.archivo(Almacen::ACT), 7)->Ocupada, qint16(0));
        QCOMPARE(LeerRegistro<RegistroUSR>(p.archivo(Almacen::USR), 1)->Puntos, total);
        QCOMPARE(LeerRegistro<RegistroACT>(p.archivo(Almacen::HST), 2)->Usuario, total);
        QCOMPARE(LeerArchivo(p.archivo(Almacen::CRD)), p.registro(Almacen::HST, 2));
        QCOMPARE(p.impresora.documentos.size(), 1);
        const QStringList puntos = p.impresora.documentos[0].lineas.filter(QStringLiteral("*PUNTOS : "));
        QCOMPARE(puntos.size(), 1);
        QVERIFY2(puntos[0].endsWith(QStringLiteral("*PUNTOS : ") + QString::number(total)),
                 qPrintable(puntos[0]));
    }

    // The multi-use code file cannot count the scanned code down: the entry
    // is undone, with its new member, and the box names the code file.
    void cuentaAtrasSinDisco()
    {
        Garita p;
        QVERIFY(QDir().mkpath(p.en(QStringLiteral("Recursos"))));
        p.conCodigoDeBarras();
        Form1& f = p.abrir();
        f.TmrBarCode->stop();
        const QString codigo = QStringLiteral("A1B2C3D4E5F6");
        QVERIFY(EscribirArchivo(p.archivo(Almacen::CFR),
                                t("A1B2C3D4E5F6", 50) + t("NUEVA", 20) + le(0, 1) + t("", 20) + le(2, 2)));
        const QStringList nombres{Almacen::ACT, Almacen::CDB, Almacen::CFR, Almacen::USR, Almacen::NSR};
        QList<QByteArray> antes;
        for (const QString& n : nombres)
            antes << LeerArchivo(p.archivo(n));

        Archivos::InyectarFalla({Archivos::Falla::Tipo::Escritura, 0, QStringLiteral("/") + Almacen::CFR});
        p.dialogos.responder({Respuesta::Si, Respuesta::Aceptar});
        QTest::keyClicks(QApplication::focusWidget(), codigo);
        Archivos::QuitarFalla();

        for (int i = 0; i < nombres.size(); ++i)
            QVERIFY2(LeerArchivo(p.archivo(nombres[i])) == antes[i], qPrintable(nombres[i]));
        QCOMPARE(p.dialogos.cajas.size(), 2);
        QCOMPARE(
            p.dialogos.cajas.last(),
            (Caja{QStringLiteral("Quiveral - Imposible Guardar"),
                  QStringLiteral("No se pudo leer o escribir el archivo de códigos de varias entradas. La "
                                 "entrada de la ficha 0001 no ha sido registrada."),
                  Icono::Critico, Botones::Aceptar, Respuesta::Aceptar}));
        QCOMPARE(p.dialogos.inesperadas, 0);
    }

    // The member file cannot take the new member: nothing of the entry
    // stays, and the form keeps it for another try.
    void entradaSinEspacioParaUsuario()
    {
        Garita p;
        Form1& f = p.abrir();
        prepararEntrada(f, QStringLiteral("8"));
        QCOMPARE(f.UsuarioActual, 1);
        const QByteArray act = LeerArchivo(p.archivo(Almacen::ACT));
        const QByteArray nsr = LeerArchivo(p.archivo(Almacen::NSR));
        Archivos::InyectarFalla({Archivos::Falla::Tipo::Escritura, 60, QStringLiteral("/") + Almacen::USR});
        p.dialogos.responder({Respuesta::Si, Respuesta::Aceptar});
        tecla(f.CboTarifa[1], Qt::Key_Insert);
        Archivos::QuitarFalla();

        QCOMPARE(LeerArchivo(p.archivo(Almacen::ACT)), act);
        QVERIFY(!QFile::exists(p.archivo(Almacen::USR)) || LeerArchivo(p.archivo(Almacen::USR)).isEmpty());
        QCOMPARE(LeerArchivo(p.archivo(Almacen::NSR)), nsr);
        QCOMPARE(p.dialogos.cajas.size(), 2);
        QCOMPARE(
            p.dialogos.cajas.last(),
            (Caja{QStringLiteral("Quiveral - Imposible Guardar"),
                  QStringLiteral("No se pudo leer o escribir el archivo de usuarios. La entrada de la ficha "
                                 "0008 no ha sido registrada."),
                  Icono::Critico, Botones::Aceptar, Respuesta::Aceptar}));
        QCOMPARE(SinBlancos(f.TxtCampo[0]->text()), QStringLiteral("8"));
    }

    // Two gates on one shared folder prepare new members at the same time and
    // save in either order: no member is written over, each token names its
    // own member, and the new-member register holds each first visit. With
    // one key for both, the second save finds the key inside and is refused
    // with the look-up's box, its form kept.
    void dosPorterias_data()
    {
        QTest::addColumn<bool>("bPrimero"); // gate B saves first
        QTest::addColumn<QString>("claveB");
        QTest::newRow("A saves first") << false << "NEWB";
        QTest::newRow("B saves first") << true << "NEWB";
        QTest::newRow("one key, A first") << false << "NEWA";
        QTest::newRow("one key, B first") << true << "NEWA";
    }
    void dosPorterias()
    {
        QFETCH(bool, bPrimero);
        QFETCH(QString, claveB);
        Garita a, b;
        Form1& fa = a.abrir();
        RegistroUSR viejo;
        viejo.Campo1 = QStringLiteral("VIEJO");
        QVERIFY(EscribirRegistro(a.archivo(Almacen::USR), 1, viejo));
        QVERIFY(QDir().mkpath(b.en(QStringLiteral("Objetos"))));
        QVERIFY(
            EscribirArchivo(b.en(QStringLiteral("Objetos/Servidor.INI")), a.compartida().toUtf8() + "\r\n"));
        Form1& fb = b.abrir();
        QCOMPARE(fb.RutaCompartida, a.compartida());

        const auto preparar = [](Form1& f, const QString& ficha, const QString& clave) {
            teclear(f.TxtCampo[0], ficha);
            tecla(f.TxtCampo[0], Qt::Key_Return);
            teclear(f.TxtCampo[1], clave);
            tecla(f.TxtCampo[1], Qt::Key_Return);
            f.CboTarifa[1]->setCurrentIndex(f.CboTarifa[1]->findText(QStringLiteral("AUTOMOVIL")));
        };
        const bool unaClave = claveB == u"NEWA";
        const auto guardar = [&](Garita& g, Form1& f, bool segunda) {
            g.dialogos.responder({Respuesta::Si});
            if (segunda && unaClave)
                g.dialogos.responder({Respuesta::Aceptar});
            tecla(f.CboTarifa[1], Qt::Key_Insert);
        };
        preparar(fa, QStringLiteral("11"), QStringLiteral("NEWA"));
        preparar(fb, QStringLiteral("12"), claveB);
        QCOMPARE(fa.UsuarioActual, 2); // both looked up before either saved
        QCOMPARE(fb.UsuarioActual, 2);
        if (bPrimero) {
            guardar(b, fb, false);
            guardar(a, fa, true);
        } else {
            guardar(a, fa, false);
            guardar(b, fb, true);
        }
        QCOMPARE(a.dialogos.inesperadas + b.dialogos.inesperadas, 0);

        const QString usr = a.archivo(Almacen::USR);
        QCOMPARE(*ContarRegistros<RegistroUSR>(usr), unaClave ? 2 : 3);
        QCOMPARE(SinBlancos(LeerRegistro<RegistroUSR>(usr, 1)->Campo1), QStringLiteral("VIEJO"));
        if (unaClave) {
            Garita& segunda = bPrimero ? a : b;
            Form1& fs = bPrimero ? fa : fb;
            const int fichaSegunda = bPrimero ? 11 : 12;
            QCOMPARE(segunda.dialogos.cajas.last(),
                     (Caja{QStringLiteral("Quiveral - Ingreso Denegado"),
                           QStringLiteral("La información digitada ya se encuentra en uso por la ficha ") +
                               TextoFicha(bPrimero ? 12 : 11) + u'.',
                           Icono::Critico, Botones::Aceptar, Respuesta::Aceptar}));
            QCOMPARE(LeerRegistro<RegistroACT>(a.archivo(Almacen::ACT), fichaSegunda)->Ocupada, qint16(0));
            QCOMPARE(SinBlancos(fs.TxtCampo[0]->text()), QString::number(fichaSegunda));
            QCOMPARE(SinBlancos(fs.TxtCampo[1]->text()), QStringLiteral("NEWA"));
            return;
        }
        for (const auto& [ficha, clave] : {std::pair{11, QStringLiteral("NEWA")}, std::pair{12, claveB}}) {
            const auto token = LeerRegistro<RegistroACT>(a.archivo(Almacen::ACT), ficha);
            QVERIFY(token->Usuario >= 2);
            QCOMPARE(SinBlancos(LeerRegistro<RegistroUSR>(usr, token->Usuario)->Campo1), clave);
            const auto nsr = LeerRegistro<RegistroACT>(a.archivo(Almacen::NSR), token->Usuario + 1);
            QCOMPARE(SinBlancos(nsr->Campo1), clave);
        }
        QVERIFY(LeerRegistro<RegistroACT>(a.archivo(Almacen::ACT), 11)->Usuario !=
                LeerRegistro<RegistroACT>(a.archivo(Almacen::ACT), 12)->Usuario);
    }

    // Another gate holds the shared folder's lock for longer than the wait
    // when the operator answers Yes: nothing is written, a box says the
    // folder is busy, and the form keeps the token for another try.
    void carpetaOcupada_data()
    {
        QTest::addColumn<bool>("salida");
        QTest::newRow("entry") << false;
        QTest::newRow("exit") << true;
    }
    void carpetaOcupada()
    {
        QFETCH(bool, salida);
        Garita p;
        Form1& f = p.abrir();
        prepararEntrada(f, QStringLiteral("42"));
        if (salida)
            entrarYVolver(p, f, QStringLiteral("42"));
        p.dialogos.cajas.clear();
        const QStringList nombres{Almacen::ACT, Almacen::HST, Almacen::USR,
                                  Almacen::NSR, Almacen::CRD, Almacen::CDB};
        QList<QByteArray> antes;
        for (const QString& n : nombres)
            antes << LeerArchivo(p.archivo(n));
        {
            CerrojoAjeno otra(p.compartida());
            QVERIFY(otra.tomado());
            Cerrojo::FijarEspera(std::chrono::milliseconds(200));
            p.dialogos.responder({Respuesta::Si, Respuesta::Aceptar});
            tecla(f.focusWidget(), salida ? Qt::Key_Delete : Qt::Key_Insert);
        }
        for (int i = 0; i < nombres.size(); ++i)
            QVERIFY2(LeerArchivo(p.archivo(nombres[i])) == antes[i], qPrintable(nombres[i]));
        QCOMPARE(p.dialogos.cajas,
                 (QList<Caja>{salida ? kConfirmarSalida : kConfirmarEntrada,
                              Caja{QStringLiteral("Quiveral - Carpeta Ocupada"),
                                   QStringLiteral("La carpeta compartida está ocupada por otra portería y no "
                                                  "respondió a tiempo. La ") +
                                       (salida ? QStringLiteral("salida") : QStringLiteral("entrada")) +
                                       QStringLiteral(" de la ficha 0042 no ha sido registrada. Vuelva a "
                                                      "intentarlo."),
                                   Icono::Exclamacion, Botones::Aceptar, Respuesta::Aceptar}}));
        QCOMPARE(p.dialogos.inesperadas, 0);

        // The lock free again: the same key does it.
        QVERIFY(!f.PctBoton[salida ? 6 : 5]->isHidden());
        p.dialogos.responder({Respuesta::Si});
        tecla(f.focusWidget(), salida ? Qt::Key_Delete : Qt::Key_Insert);
        QCOMPARE(LeerRegistro<RegistroACT>(p.archivo(Almacen::ACT), 42)->Ocupada, qint16(salida ? 0 : -1));
        QCOMPARE(p.dialogos.inesperadas, 0);
    }

    // The exit question open at this gate, unanswered: another gate's exit
    // on the same shared folder goes through meanwhile.
    void preguntaAbiertaNoDetieneAOtra()
    {
        Garita p;
        Form1& f = p.abrir();
        RegistroACT otra;
        otra.Ocupada = -1;
        otra.HoraEntrada = QStringLiteral("08:15  (13/12/2026)");
        otra.Ficha = QStringLiteral("0001");
        otra.Registro = 1;
        QVERIFY(EscribirRegistro(p.archivo(Almacen::ACT), 1, otra));
        prepararEntrada(f, QStringLiteral("42"));
        entrarYVolver(p, f, QStringLiteral("42"));

        QByteArray dicho;
        p.dialogos.alMostrar = [&](const Caja&) {
            QProcess g;
            g.start(QStringLiteral(QUIVERAL_PUERTA_CARGA),
                    {QStringLiteral("salidas"), p.compartida(), p.programa(), QStringLiteral("2"),
                     QStringLiteral("1")});
            g.waitForStarted(Plazo::Ms());
            g.write("ya\n");
            g.waitForFinished(Plazo::Ms());
            dicho = g.readAllStandardOutput();
        };
        p.dialogos.responder({Respuesta::Si});
        tecla(f.focusWidget(), Qt::Key_Delete);
        QVERIFY2(dicho.contains("hecho 1\ntotal 1"), dicho.constData());
        QCOMPARE(LeerRegistro<RegistroACT>(p.archivo(Almacen::ACT), 1)->PS, QStringLiteral("02"));
        QCOMPARE(LeerRegistro<RegistroACT>(p.archivo(Almacen::ACT), 42)->Ocupada, qint16(0));
        QCOMPARE(LeerArchivo(p.archivo(Almacen::HST)).size(), 3 * 188);
    }

    // Which picture becomes the entry photo of a member with a stored face.
    void fotoDeEntrada_data()
    {
        QTest::addColumn<bool>("memoria"); // face-memory mode
        QTest::addColumn<QRgb>("color");   // of the stored photo away from the stamp
        QTest::addColumn<bool>("sello");
        QTest::addColumn<QString>("sonido");
        QTest::newRow("rostro guardado") << false << qRgb(255, 255, 0) << false << "Sonidos/Quiveral-4.wav";
        QTest::newRow("memoria de rostros") << true << qRgb(0, 200, 0) << true << "Sonidos/Quiveral-2.wav";
    }

    void fotoDeEntrada()
    {
        QFETCH(bool, memoria);
        QFETCH(QRgb, color);
        QFETCH(bool, sello);
        QFETCH(QString, sonido);
        Garita p;
        p.camara = patron();
        Form1& f = p.abrir();
        for (const char* s : {"Sonidos/Quiveral-2.wav", "Sonidos/Quiveral-4.wav"})
            QVERIFY(EscribirArchivo(p.en(QString::fromUtf8(s)), "RIFF"));
        RegistroUSR u;
        u.Campo1 = QStringLiteral("ABC123");
        QVERIFY(EscribirRegistro(p.archivo(Almacen::USR), 1, u));
        QImage rostro(100, 80, QImage::Format_RGB32);
        rostro.fill(qRgb(255, 255, 0));
        QVERIFY(rostro.save(p.compartida() + QStringLiteral("/Imágenes USR/000001.jpg"), "JPEG"));
        f.ImgIndicador[2]->setVisible(memoria);

        prepararEntrada(f, QStringLiteral("5"));
        p.dialogos.responder({Respuesta::Si});
        tecla(f.CboTarifa[1], Qt::Key_Insert);

        const QImage foto = leerJpeg(p.compartida() + QStringLiteral("/Imágenes ACT/000005.jpg"));
        QCOMPARE(foto.size(), QSize(320, 240));
        const QRgb c = foto.pixel(100, 100);
        QVERIFY2(qAbs(qRed(c) - qRed(color)) < 40 && qAbs(qGreen(c) - qGreen(color)) < 40 &&
                     qAbs(qBlue(c) - qBlue(color)) < 40,
                 qPrintable(QColor(c).name()));
        // The stamp "PE05 08:15 13/12/2026" in dark red along the top.
        bool rojo = false;
        for (int y = 0; y < 12 && !rojo; ++y)
            for (int x = 3; x < 160 && !rojo; ++x)
                rojo = qRed(foto.pixel(x, y)) > 120 && qGreen(foto.pixel(x, y)) < 90;
        QCOMPARE(rojo, sello);
        QCOMPARE(p.sonido.sonidos.last(), p.en(sonido));
        QVERIFY(QFile::exists(p.compartida() + QStringLiteral("/Imágenes USR/000001.jpg")));
    }

    void entradaSinFotoNueva()
    {
        Garita p; // no camera
        Form1& f = p.abrir();
        // Insert on an idle form does nothing.
        tecla(f.TxtCampo[0], Qt::Key_Insert);
        QCOMPARE(p.dialogos.cajas.size(), 0);

        prepararEntrada(f, QStringLiteral("9"));
        QImage anterior(320, 240, QImage::Format_RGB32);
        anterior.fill(Qt::red);
        f.Picture2->setPixmap(QPixmap::fromImage(anterior)); // left from an earlier vehicle
        p.dialogos.alMostrar = [&](const Caja&) {
            QVERIFY(f.Picture2->pixmap().isNull());
            QVERIFY(!f.LblWebCamMsg->isHidden());
        };
        p.dialogos.responder({Respuesta::Si});
        tecla(f.CboTarifa[1], Qt::Key_Insert);
        QCOMPARE(LeerRegistro<RegistroACT>(p.archivo(Almacen::ACT), 9)->Ocupada, qint16(-1));
        QVERIFY(!QFile::exists(p.compartida() + QStringLiteral("/Imágenes ACT/000009.jpg")));
        QVERIFY(!QFile::exists(p.compartida() + QStringLiteral("/Imágenes USR/000001.jpg")));
    }
};

QTEST_MAIN(TstForm1Movimientos)
#include "tst_form1_movimientos.moc"
