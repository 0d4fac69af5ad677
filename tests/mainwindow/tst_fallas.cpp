// Every writer of the gate against a write that fails: the disk fills up
// after some bytes, the flush fails, or the final rename fails. Whatever the
// writer, every file stays byte-identical and the failure is reported.
#include "ajustes.h"
#include "almacen.h"
#include "archivoregistros.h"
#include "archivos.h"
#include "bloqueo.h"
#include "conexion.h"
#include "documentos.h"
#include "guion.h"
#include "lanzador.h"
#include "movimientos.h"
#include "puerta.h"
#include "registroextras.h"
#include "registrouso.h"
#include "tarifas.h"
#include "ventanatexto.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using Tipo = Archivos::Falla::Tipo;
Q_DECLARE_METATYPE(Archivos::Falla::Tipo)

namespace {

const QDateTime kAhora(QDate(2026, 12, 13), QTime(8, 15));

// The visit of member 2 inside on token 4, for the exit.
RegistroACT visita()
{
    RegistroACT r;
    r.Ocupada = -1;
    r.HoraEntrada = QStringLiteral("07:15  (13/12/2026)");
    r.Ficha = QStringLiteral("0004");
    r.Campo1 = QStringLiteral("DENTRO");
    r.Registro = 4;
    r.Usuario = 2;
    return r;
}

// An entry on token 3 with key `clave`, the look-up having given member `usuario`.
bool entrar(const QString& mm, const QString& clave, qint32 usuario, const QString& campo2 = {})
{
    Movimientos::DatosEntrada d;
    d.ficha = 3;
    d.campos[0] = clave;
    d.campos[1] = campo2;
    d.usuario = usuario;
    return Movimientos::RegistrarEntrada(mm, d, QStringLiteral("08:15  (13/12/2026)")).estado ==
           Movimientos::Estado::Hecho;
}

// Every file under the folder with its bytes.
// A gate folder with every file the writers below touch.
struct Fixture {
    CarpetaPrueba c;
    QString en(const QString& r) const { return c.en(r); }
    QString mm() const { return en(QStringLiteral("Multimedia")); }
    QString ext() const { return en(QStringLiteral("Recursos/Quiveral.EXT")); }
    QString pwd() const { return en(QStringLiteral("Recursos/Quiveral.PWD")); }

    bool preparar()
    {
        for (const char* d : {"Recursos", "Objetos", "Multimedia/Imágenes USR", "Multimedia/Imágenes INI"})
            if (!QDir().mkpath(en(QString::fromUtf8(d))))
                return false;
        RegistroUSR u;
        u.Campo1 = QStringLiteral("VIEJO");
        RegistroUSR dentro;
        dentro.Campo1 = QStringLiteral("DENTRO");
        RegistroEXT bloqueo = Bloqueo::RegistroBloqueo(false, Bloqueo::kMascaraVacia);
        bloqueo.Fecha = CampoEXT::deTexto(QStringLiteral("1234")); // kept in the clear by an older gate
        return Tarifas::CrearArchivosTarifas(en(QStringLiteral("Recursos"))) &&
               Tarifas::EscribirMoneda(en(QStringLiteral("Recursos/Quiveral.DVS")), QStringLiteral("$")) &&
               RegistroUso::RegistrarHoraTrabajo(en(QStringLiteral("Recursos/Quiveral.FDR")),
                                                 QStringLiteral("01"), QStringLiteral("0"), kAhora) &&
               RegistroExtras::CrearSiVacio(ext(), bloqueo) && Almacen::CrearArchivoACT(mm()) &&
               Almacen::CrearArchivoHST(mm()) && Almacen::CrearArchivoNSR(mm()) &&
               Almacen::CrearArchivoCRD(mm()) && EscribirRegistro(Almacen::En(mm(), Almacen::USR), 1, u) &&
               EscribirRegistro(Almacen::En(mm(), Almacen::USR), 2, dentro) &&
               EscribirRegistro(Almacen::En(mm(), Almacen::ACT), 4, visita()) &&
               Documentos::Escribir(en(QStringLiteral("Quiveral Licencia.TXT")),
                                    {QStringLiteral("licencia")}) &&
               escribirLanzador(
                   en(QStringLiteral("quiveral.desktop")),
                   {QStringLiteral("Quiveral"), QStringLiteral("/usr/bin/quiveral"), c.ruta(), {}}) &&
               AjustesPorteria().guardar(en(QStringLiteral("Objetos/Porteria.INI")));
    }
};

using Escritor = std::function<bool(const Fixture&)>; // true: the writer reported success

const QMap<QString, Escritor>& escritores()
{
    static const QMap<QString, Escritor> m{
        {QStringLiteral("tariff page"),
         [](const Fixture& f) {
             return Tarifas::EscribirTabla(f.en(QStringLiteral("Recursos/Quiveral.EMP")),
                                           {QStringLiteral("X")});
         }},
        {QStringLiteral("currency"),
         [](const Fixture& f) {
             return Tarifas::EscribirMoneda(f.en(QStringLiteral("Recursos/Quiveral.DVS")),
                                            QStringLiteral("€"));
         }},
        {QStringLiteral("usage log, new event"),
         [](const Fixture& f) {
             return RegistroUso::RegistrarHoraTrabajo(f.en(QStringLiteral("Recursos/Quiveral.FDR")),
                                                      QStringLiteral("01"), QStringLiteral("13"), kAhora);
         }},
        {QStringLiteral("usage log, running time"),
         [](const Fixture& f) {
             return RegistroUso::RegistrarHoraTrabajo(f.en(QStringLiteral("Recursos/Quiveral.FDR")),
                                                      QStringLiteral("01"), QStringLiteral("0"), kAhora, 5);
         }},
        {QStringLiteral("extras log"),
         [](const Fixture& f) {
             RegistroEXT venta = RegistroExtras::MarcaFin();
             venta.Hora = 815;
             return RegistroExtras::Insertar(f.ext(), {venta});
         }},
        {QStringLiteral("lock record"),
         [](const Fixture& f) {
             return RegistroExtras::EscribirBloqueo(f.ext(),
                                                    Bloqueo::RegistroBloqueo(false, Bloqueo::kMascaraVacia));
         }},
        {QStringLiteral("password file"),
         [](const Fixture& f) {
             return ClaveAdministrador::crear(QStringLiteral("99"), 1000).guardar(f.pwd());
         }},
        {QStringLiteral("password conversion"),
         [](const Fixture& f) {
             const Bloqueo::Estado e = Bloqueo::CargarContraseña(f.ext(), f.pwd(), 1000);
             // Still locked with the old password while it could not be moved.
             return !e.ClaveNoGuardada || !e.Contraseña.comprobar(QStringLiteral("1234"));
         }},
        {QStringLiteral("document"),
         [](const Fixture& f) {
             return Documentos::Escribir(f.en(QStringLiteral("Quiveral Licencia.TXT")),
                                         {QStringLiteral("otra")});
         }},
        {QStringLiteral("launcher"),
         [](const Fixture& f) {
             return escribirLanzador(
                 f.en(QStringLiteral("quiveral.desktop")),
                 {QStringLiteral("Otro"), QStringLiteral("/x"), QStringLiteral("/y"), {}});
         }},
        {QStringLiteral("server settings"),
         [](const Fixture& f) {
             return Conexion::CrearServidorINI(f.en(QStringLiteral("Objetos/Servidor.INI")));
         }},
        {QStringLiteral("gate settings"),
         [](const Fixture& f) {
             AjustesPorteria a;
             a.UltimaFicha = 500;
             return a.guardar(f.en(QStringLiteral("Objetos/Porteria.INI")));
         }},
        {QStringLiteral("text window"),
         [](const Fixture& f) {
             VentanaTexto v(f.en(QStringLiteral("Quiveral Licencia.TXT")),
                            VentanaTexto::Codificacion::Windows1252, true);
             v.setTexto(QStringLiteral("licencia editada"));
             return v.guardar();
         }},
        {QStringLiteral("token entry"),
         [](const Fixture& f) {
             return entrar(f.mm(), QStringLiteral("NUEVO"), 0);
         }},
        // The history record, the member's points and their log record, the token closed.
        {QStringLiteral("token exit"),
         [](const Fixture& f) {
             Movimientos::DatosSalida d;
             d.ficha = 4;
             d.cargada = visita();
             d.estampaSalida = QStringLiteral("08:15  (13/12/2026)");
             d.valor = 10000;
             d.puntosGanados = 2;
             return Movimientos::RegistrarSalida(f.mm(), d).estado == Movimientos::Estado::Hecho;
         }},
        // The look-up's number taken by another key meanwhile: appended.
        {QStringLiteral("new member"),
         [](const Fixture& f) {
             return entrar(f.mm(), QStringLiteral("NUEVO"), 2);
         }},
        {QStringLiteral("returning member"),
         [](const Fixture& f) {
             return entrar(f.mm(), QStringLiteral("VIEJO"), 1, QStringLiteral("ROJO")); // this entry's data
         }},
    };
    return m;
}

// Writers that replace a whole file (a failed rename applies to them).
bool reemplazaTodo(const QString& escritor)
{
    static const QStringList enSuSitio{QStringLiteral("usage log, running time"),
                                       QStringLiteral("lock record"),
                                       QStringLiteral("token entry"),
                                       QStringLiteral("token exit"),
                                       QStringLiteral("new member"),
                                       QStringLiteral("returning member")};
    return !enSuSitio.contains(escritor);
}

} // namespace

class TstFallas : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { Archivos::QuitarFalla(); }

    void escritorFallido_data()
    {
        QTest::addColumn<QString>("escritor");
        QTest::addColumn<Tipo>("tipo");
        QTest::addColumn<qint64>("bytes");
        for (const QString& e : escritores().keys()) {
            QTest::addRow("%s, disk full at once", qPrintable(e)) << e << Tipo::Escritura << qint64(0);
            QTest::addRow("%s, disk full after 1 byte", qPrintable(e)) << e << Tipo::Escritura << qint64(1);
            QTest::addRow("%s, flush fails", qPrintable(e)) << e << Tipo::Vaciado << qint64(0);
            if (reemplazaTodo(e))
                QTest::addRow("%s, rename fails", qPrintable(e)) << e << Tipo::Renombre << qint64(0);
        }
    }
    void escritorFallido()
    {
        QFETCH(QString, escritor);
        QFETCH(Tipo, tipo);
        QFETCH(qint64, bytes);
        Fixture f;
        QVERIFY(f.preparar());
        const auto antes = Fotografia(f.c.ruta());
        Archivos::InyectarFalla({tipo, bytes, {}});
        const bool ok = escritores().value(escritor)(f);
        Archivos::QuitarFalla();
        QVERIFY(!ok);
        const auto despues = Fotografia(f.c.ruta());
        QCOMPARE(despues.keys(), antes.keys());
        for (const QString& k : antes.keys())
            QVERIFY2(despues.value(k) == antes.value(k), qPrintable(k));
    }

    // Without a fault every writer goes through (so the rows above fail
    // for the fault, not for the set-up).
    void escritorSinFalla_data()
    {
        QTest::addColumn<QString>("escritor");
        for (const QString& e : escritores().keys())
            QTest::newRow(qPrintable(e)) << e;
    }
    void escritorSinFalla()
    {
        QFETCH(QString, escritor);
        Fixture f;
        QVERIFY(f.preparar());
        const auto antes = Fotografia(f.c.ruta());
        QVERIFY(escritores().value(escritor)(f));
        QVERIFY(Fotografia(f.c.ruta()) != antes);
    }

    // A FIFO no one writes to, in the place of a file the gate opens at
    // start-up: the start-up neither waits on it nor stops because of it,
    // and the FIFO is left alone.
    void fifoAlArrancar_data()
    {
        QTest::addColumn<QString>("archivo");
        for (const char* a : {"Objetos/Servidor.INI", "Objetos/Porteria.INI", "Recursos/Quiveral.EMP",
                              "Recursos/Quiveral.XTR", "Recursos/Quiveral.RJE", "Recursos/Quiveral.DVS",
                              "Recursos/Quiveral.EXT", "Recursos/Quiveral.FDR", "Recursos/Quiveral.DAT",
                              "Recursos/Quiveral.PWD", "Multimedia/Quiveral.ACT", "Multimedia/Quiveral.HST",
                              "Multimedia/Quiveral.NSR", "Multimedia/Quiveral.CDB", "Multimedia/Quiveral.CRD",
                              "Multimedia/Quiveral.USR", "Multimedia/Quiveral.LBL"})
            QTest::newRow(a) << QString::fromUtf8(a);
    }
    void fifoAlArrancar()
    {
        QFETCH(QString, archivo);
        Puerta p;
        QVERIFY(QDir().mkpath(p.en(QFileInfo(archivo).path())));
        QCOMPARE(::mkfifo(QFile::encodeName(p.en(archivo)).constData(), 0600), 0);
        Form1& f = p.crear();
        QVERIFY(f.Form_Load());
        QVERIFY(!f.terminado());
        QVERIFY(QFileInfo(p.en(archivo)).exists() && !QFileInfo(p.en(archivo)).isFile());
    }

    // The real thing: the gate's folder on a 1 MB memory file system filled
    // to the last page. The exit (whose history append would cross into a
    // new page: 148 of its 188 bytes fit), a sale with its invoice, the
    // tariff save and the usage log's rewrite all fail whole, and every file
    // stays as it was. Needs
    // to mount a file system (root); skipped otherwise.
    void discoRealLleno()
    {
        if (::geteuid() != 0)
            QSKIP("mounting a 1 MB tmpfs needs root");
        QTemporaryDir punto;
        QVERIFY(punto.isValid());
        if (QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               QStringLiteral("size=1m"), QStringLiteral("tmpfs"), punto.path()}) != 0)
            QSKIP("cannot mount a tmpfs here");
        // Lazily: the process keeps the folders' lock files open until it ends.
        const auto desmontar = qScopeGuard([&] {
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("--lazy"), punto.path()});
        });
        const QByteArray tmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(punto.path()));
        const auto restaurar = qScopeGuard([&] {
            if (tmp.isNull())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", tmp);
        });
        {
            Puerta p;
            QVERIFY(p.programa().startsWith(punto.path()));
            Form1& f = p.crear();
            QVERIFY(f.Form_Load());
            for (QTimer* t : {f.TmrConexion, f.TmrHorario, f.TmrHoraFecha, f.TmrMonitor})
                t->stop();
            f.show();
            QApplication::setActiveWindow(&f);
            const QString mm = f.RutaCompartida;
            const QString hst = Almacen::En(mm, Almacen::HST);
            QVERIFY(EscribirArchivo(hst, QByteArray(21 * 188, '\0'))); // 3948 bytes: 148 short of a page

            // Entry of token 7, then the exit is asked for on a full disk.
            QTest::keyClicks(f.TxtCampo[0], QStringLiteral("7"));
            QTest::keyClick(f.TxtCampo[0], Qt::Key_Return);
            QTest::keyClicks(f.TxtCampo[1], QStringLiteral("abc123"));
            QTest::keyClick(f.TxtCampo[1], Qt::Key_Return);
            p.dialogos.responder({Respuesta::Si});
            QTest::keyClick(f.CboTarifa[1], Qt::Key_Insert);
            QCOMPARE(LeerRegistro<RegistroACT>(Almacen::En(mm, Almacen::ACT), 7)->Ocupada, qint16(-1));
            p.reloj.avanzar(3600);
            QTest::keyClicks(f.TxtCampo[0], QStringLiteral("7"));
            QTest::keyClick(f.TxtCampo[0], Qt::Key_Return);

            QFile relleno(punto.filePath(QStringLiteral("relleno")));
            QVERIFY(relleno.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray pagina(4096, 'r');
            while (relleno.write(pagina) == pagina.size()) {
            }
            relleno.close();

            const auto antes = Fotografia(p.programa());
            p.dialogos.cajas.clear();
            p.dialogos.responder({Respuesta::Si, Respuesta::Aceptar});
            QTest::keyClick(f.focusWidget(), Qt::Key_Delete);
            QCOMPARE(p.dialogos.cajas.size(), 2);
            QCOMPARE(p.dialogos.cajas.last().titulo, QStringLiteral("Quiveral - Imposible Guardar"));
            QCOMPARE(LeerRegistro<RegistroACT>(Almacen::En(mm, Almacen::ACT), 7)->Ocupada, qint16(-1));

            // A sale with its invoice: neither the sale nor a number can be
            // stored, so no invoice prints, and the operator is told.
            p.impresora.lista = {{QStringLiteral("Recibos"), QStringLiteral("Termica")}};
            p.impresora.porDefecto = QStringLiteral("Recibos");
            f.EstadoBoton[14] = 1;
            p.dialogos.responder({Respuesta::Aceptar});
            QVERIFY(!f.RegistrarValorExtra({{{QStringLiteral("CAFE"), 1, 10000}}, 10000, true}));
            QCOMPARE(p.dialogos.cajas.size(), 3);
            QVERIFY(p.dialogos.cajas.last().texto.endsWith(
                QStringLiteral("La venta de extras no ha sido registrada.")));
            QVERIFY(p.impresora.documentos.isEmpty());

            QVERIFY(!Tarifas::EscribirTabla(p.en(QStringLiteral("Recursos/Quiveral.EMP")),
                                            QStringList(80, QStringLiteral("X"))));
            QVERIFY(!RegistroUso::RegistrarHoraTrabajo(p.en(QStringLiteral("Recursos/Quiveral.FDR")),
                                                       QStringLiteral("01"), QStringLiteral("13"), kAhora));
            const auto despues = Fotografia(p.programa());
            QCOMPARE(despues.keys(), antes.keys());
            for (const QString& k : antes.keys())
                QVERIFY2(despues.value(k) == antes.value(k), qPrintable(k));
            QFile::remove(relleno.fileName());
        }
    }

    // The password an older gate kept in the clear cannot be moved into its
    // file: it stays in the extras log, still locks, and the operator is told.
    void claveNoConvertida()
    {
        Puerta p;
        QVERIFY(QDir().mkpath(p.en(QStringLiteral("Recursos"))));
        const QString ext = p.en(QStringLiteral("Recursos/Quiveral.EXT"));
        RegistroEXT bloqueo = Bloqueo::RegistroBloqueo(false, QStringLiteral("100000000000000000"));
        bloqueo.Fecha = CampoEXT::deTexto(QStringLiteral("1234"));
        QVERIFY(RegistroExtras::CrearSiVacio(ext, bloqueo));
        const QByteArray antes = LeerArchivo(ext);
        Archivos::InyectarFalla({Tipo::Escritura, 0, QStringLiteral("/Quiveral.PWD")});
        Form1& f = p.crear();
        const bool arranco = f.Form_Load();
        Archivos::QuitarFalla();
        QVERIFY(arranco);
        QCOMPARE(LeerArchivo(ext), antes);
        QVERIFY(!QFile::exists(p.en(QStringLiteral("Recursos/Quiveral.PWD"))));
        QVERIFY(f.Contraseña.comprobar(QStringLiteral("1234")));
        QVERIFY(!f.ImgIndicador[0]->isHidden());
        const Caja aviso{
            QStringLiteral("Quiveral - Imposible Guardar"),
            QStringLiteral("No se pudo guardar la contraseña del administrador en el archivo "
                           "\"Recursos/Quiveral.PWD\". La protección de funciones sigue como estaba."),
            Icono::Critico, Botones::Aceptar, Respuesta::Aceptar};
        QVERIFY(p.dialogos.cajas.contains(aviso));
    }
};

QTEST_MAIN(TstFallas)
#include "tst_fallas.moc"
