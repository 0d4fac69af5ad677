// The gate and its folder locks: an operation the operator started that
// finds a folder held by another process says so in a box and writes
// nothing; a folder that cannot be locked is told once, in a box shown once
// the operation is over, and the gate goes on working in it.
#include "almacen.h"
#include "archivos.h"
#include "cerrojo.h"
#include "cerrojoajeno.h"
#include "diario.h"
#include "formatos.h"
#include "plazo.h"
#include "puerta.h"
#include "registroextras.h"
#include "registros.h"
#include "ventana.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The files of both folders a gate writes, its lock files left out.
QMap<QString, QByteArray> archivos(const Puerta& p)
{
    QMap<QString, QByteArray> m;
    for (const char* carpeta : {"Multimedia", "Recursos"}) {
        const QMap<QString, QByteArray> f = Fotografia(p.en(QLatin1String(carpeta)));
        for (auto it = f.cbegin(); it != f.cend(); ++it)
            if (!it.key().endsWith(Cerrojo::kArchivo))
                m.insert(QLatin1String(carpeta) + u'/' + it.key(), it.value());
    }
    return m;
}

Form1& arrancar(Puerta& p)
{
    Form1& f = p.arrancarQuieta();
    for (const char* s : {"ELMiR/ELMiR-11.wav", "Sonidos/Quiveral-8.wav"})
        EscribirArchivo(p.en(QLatin1String(s)), "RIFF");
    return f;
}

} // namespace

class TstForm1Cerrojo : public QObject {
    Q_OBJECT

private slots:
    void init() { Cerrojo::FijarEspera(std::chrono::milliseconds(100)); }
    void cleanup()
    {
        Cerrojo::FijarEspera(Cerrojo::kEspera);
        Cerrojo::InyectarError(0);
        Cerrojo::InyectarErrorApertura(0);
        Cerrojo::SinExclusion(false);
    }

    // Another process holds the folder past the wait: the box, every file
    // as it was, no sound, and the shift (when that was the operation) not
    // started.
    void carpetaOcupada_data()
    {
        QTest::addColumn<QString>("operacion");
        QTest::addColumn<QString>("carpeta"); // the one held elsewhere
        QTest::addColumn<QString>("consecuencia");
        const QString turno = QStringLiteral(
            "El turno no ha comenzado: su inicio no ha sido marcado en el registro de uso "
            "(Recursos/Quiveral.FDR), el registro de extras (Recursos/Quiveral.EXT), el historial "
            "(Quiveral.HST), los nuevos miembros (Quiveral.NSR) ni los puntos (Quiveral.CRD).");
        QTest::newRow("shift start, shared folder busy") << "turno"
                                                         << "Multimedia" << turno;
        QTest::newRow("shift start, Recursos busy") << "turno"
                                                    << "Recursos" << turno;
        QTest::newRow("extras counter reset, Recursos busy")
            << "extras"
            << "Recursos"
            << "El contador de extras no ha sido reiniciado.";
        QTest::newRow("function-lock password, Recursos busy")
            << "contraseña"
            << "Recursos"
            << "La protección de funciones sigue como estaba.";
        QTest::newRow("captions at closing, shared folder busy")
            << "etiquetas"
            << "Multimedia"
            << "Los nombres de los campos cambiados en esta portería no han sido guardados.";
    }
    void carpetaOcupada()
    {
        QFETCH(QString, operacion);
        QFETCH(QString, carpeta);
        QFETCH(QString, consecuencia);
        Puerta p;
        Form1& f = arrancar(p);
        QVERIFY(f.RegistrarValorExtra({{{"CAFE", 2, 15000}}, 30000, false}));
        if (operacion == u"etiquetas") {
            f.PctEtiqueta_Click(2);
            f.TxtEtiqueta[2]->setText(QStringLiteral("EMPRESA"));
            f.PctEtiqueta_Click(2);
        }
        const auto antes = archivos(p);
        const bool compartida = carpeta == u"Multimedia";

        CerrojoAjeno otra(p.en(carpeta));
        QVERIFY(otra.tomado());
        if (operacion == u"turno") {
            QVERIFY(!f.ComenzarTurno());
        } else if (operacion == u"extras") {
            p.dialogos.responder({Respuesta::Si, Respuesta::Si});
            f.ReiniciarContadorExtras();
        } else if (operacion == u"contraseña") {
            f.Contraseña = ClaveAdministrador::crear(QStringLiteral("12345"), 1000);
            f.MascaraBloqueo[0] = u'1';
            QVERIFY(!f.CopiarContraseña(true));
        } else {
            p.dialogos.responder({Respuesta::Si});
            QVERIFY(f.close());
        }
        const Caja ocupada{Cerrojo::kTituloOcupada, Cerrojo::TextoOcupada(compartida, consecuencia),
                           Icono::Exclamacion, Botones::Aceptar, Respuesta::Aceptar};
        QCOMPARE(p.dialogos.cajas.count(ocupada), 1);
        if (operacion == u"etiquetas") {
            // The rest of the closing (usage log, screen state) is Recursos'.
            const auto despues = archivos(p);
            QCOMPARE(despues.value("Multimedia/Quiveral.LBL"), antes.value("Multimedia/Quiveral.LBL"));
            return;
        }
        // Beside it only the reset's two confirmations.
        QCOMPARE(p.dialogos.cajas.size(), operacion == u"extras" ? 3 : 1);
        QCOMPARE(archivos(p), antes);
        QVERIFY(p.sonido.sonidos.isEmpty());
        QVERIFY(!f.TurnoAbierto);
        QVERIFY(f.ImgIndicador[1]->isHidden());
    }

    // An operation another gate left half done in the shared folder: the
    // token loaded for an exit and the key's look-up read nothing from it
    // while its gate may still be running it (the busy box), and once that
    // gate is gone, the operation is put
    // back first and the token shows as it was before it.
    void diarioDeOtraPuerta_data()
    {
        QTest::addColumn<bool>("vive");
        QTest::newRow("its gate still running") << true;
        QTest::newRow("its gate gone") << false;
    }
    void diarioDeOtraPuerta()
    {
        QFETCH(bool, vive);
        Puerta p;
        Form1& f = abrirVentana(p);
        const QString compartida = p.en(QStringLiteral("Multimedia"));
        RegistroACT dentro;
        dentro.Ocupada = -1;
        dentro.HoraEntrada = QStringLiteral("08:15  (13/12/2026)");
        dentro.Ficha = TextoFicha(42);
        dentro.Campo1 = QStringLiteral("ABC123");
        dentro.Registro = 42;
        QVERIFY(EscribirRegistro(compartida + QStringLiteral("/Quiveral.ACT"), 42, dentro));
        // A new entry on token 7 prepared before.
        QTest::keyClicks(f.TxtCampo[0], QStringLiteral("7"));
        QTest::keyClick(f.TxtCampo[0], Qt::Key_Return);
        QVERIFY(!f.TxtCampo[1]->isReadOnly());
        // Another gate's exit of token 42, stopped after its token write.
        Diario::Operacion op(compartida, QStringLiteral("salida"));
        RegistroACT cerrado = dentro;
        cerrado.Ocupada = 0;
        QVERIFY(op.Registro(QStringLiteral("Quiveral.ACT"), 42, cerrado.codificar(), false));
        const OtroProcesoVivo otra; // a gate that runs
        Diario::Dueno d = otra.dueno();
        if (!vive) {
            QProcess ido;
            ido.start(QStringLiteral("true"), {});
            QVERIFY(ido.waitForFinished(Plazo::Ms()));
            d.pid = quint32(ido.processId());
        }
        QVERIFY(EscribirArchivo(compartida + QStringLiteral("/Quiveral.00000000000000AB.JRN"),
                                Diario::Codificar(d, op.Escrituras())));
        QVERIFY(EscribirRegistro(compartida + QStringLiteral("/Quiveral.ACT"), 42, cerrado));

        // The key's look-up says the folder is busy and keeps the key typed.
        QTest::keyClicks(f.TxtCampo[1], QStringLiteral("XYZ9"));
        QTest::keyClick(f.TxtCampo[1], Qt::Key_Return);
        const Caja busqueda{
            Cerrojo::kTituloOcupada,
            Cerrojo::TextoOcupada(true, QStringLiteral("La búsqueda de la clave no ha sido hecha.")),
            Icono::Exclamacion, Botones::Aceptar, Respuesta::Aceptar};
        QCOMPARE(p.dialogos.cajas.count(busqueda), vive ? 1 : 0);
        QCOMPARE(f.TxtCampo[1]->text(), QStringLiteral("XYZ9"));
        QCOMPARE(f.TxtCampo[1]->isReadOnly(), !vive);
        f.LimpiarCampos();
        QTest::keyClicks(f.TxtCampo[0], QStringLiteral("42"));
        QTest::keyClick(f.TxtCampo[0], Qt::Key_Return);
        const Caja ocupada{Cerrojo::kTituloOcupada,
                           Cerrojo::TextoOcupada(true, QStringLiteral("La ficha 0042 no ha sido cargada.")),
                           Icono::Exclamacion, Botones::Aceptar, Respuesta::Aceptar};
        QCOMPARE(p.dialogos.cajas.count(ocupada), vive ? 1 : 0);
        // Gone: token 42 shows inside, for its exit, as before that exit.
        QCOMPARE(f.PctBoton[6]->isHidden(), vive);
        QCOMPARE(LeerRegistro<RegistroACT>(compartida + QStringLiteral("/Quiveral.ACT"), 42)->Ocupada,
                 qint16(vive ? 0 : -1));
    }

    // The gate moved to another shared folder keeps no lock file of the old
    // one open.
    void carpetaCompartidaCambia()
    {
        Puerta p;
        Form1& f = arrancar(p);
        const QString viejo = p.en("Multimedia/") + Cerrojo::kArchivo;
        QCOMPARE(DescriptoresAbiertos(viejo), 1);
        CarpetaPrueba red;
        QVERIFY(QDir().mkpath(red.en("Multimedia")));
        QVERIFY(EscribirArchivo(p.en("Objetos/Servidor.INI"), red.en("Multimedia").toUtf8() + "\r\n"));
        f.ConexionProbada(false);
        QCOMPARE(f.RutaCompartida, red.en("Multimedia"));
        QCOMPARE(DescriptoresAbiertos(viejo), 0);
    }

    // Something at Quiveral.LCK that is no lock, or a mount that refuses
    // locks or takes them without excluding: one box per folder, shown once
    // the operation is over (never under a lock: the scripted boxes stop
    // the test then), and the gate goes on working there.
    void carpetaSinBloqueo_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<bool>("soloCompartida"); // else every folder is affected
        QTest::newRow("directory") << "directorio" << true;
        QTest::newRow("FIFO") << "fifo" << true;
        QTest::newRow("unreadable lock file") << "ilegible" << (::geteuid() != 0);
        QTest::newRow("ENOLCK") << "ENOLCK" << false;
        QTest::newRow("EOPNOTSUPP") << "EOPNOTSUPP" << false;
        QTest::newRow("EINVAL") << "EINVAL" << false;
        QTest::newRow("lock that does not exclude") << "noexcluye" << false;
    }
    void carpetaSinBloqueo()
    {
        QFETCH(QString, caso);
        QFETCH(bool, soloCompartida);
        Puerta p;
        const QString multimedia = p.en("Multimedia");
        const QByteArray lck = QFile::encodeName(multimedia + u'/' + Cerrojo::kArchivo);
        QVERIFY(QDir().mkpath(multimedia));
        if (caso == u"directorio") {
            QVERIFY(QDir().mkpath(QFile::decodeName(lck)));
        } else if (caso == u"fifo") {
            QVERIFY(::mkfifo(lck.constData(), 0600) == 0);
        } else if (caso == u"ilegible") {
            QVERIFY(EscribirArchivo(QFile::decodeName(lck), {}));
            QVERIFY(::chmod(lck.constData(), 0) == 0);
            if (::geteuid() == 0) // the owner's bits do not stop root: the open is refused as it would be
                Cerrojo::InyectarErrorApertura(EACCES);
        } else if (caso == u"noexcluye") {
            Cerrojo::SinExclusion(true);
        } else {
            Cerrojo::InyectarError(caso == u"ENOLCK" ? ENOLCK : caso == u"EINVAL" ? EINVAL : EOPNOTSUPP);
        }

        Form1& f = p.crear();
        QVERIFY(f.Form_Load());
        QVERIFY(p.avisosSinBloqueo().isEmpty()); // nothing told inside the start-up
        QCoreApplication::processEvents();
        QStringList esperados{Cerrojo::TextoSinBloqueo(multimedia)};
        if (!soloCompartida)
            esperados << Cerrojo::TextoSinBloqueo(p.en("Recursos"));
        QStringList vistos = p.avisosSinBloqueo();
        vistos.sort();
        esperados.sort();
        QCOMPARE(vistos, esperados);
        for (const Caja& c : p.dialogos.cajas)
            if (c.titulo == Cerrojo::kTituloSinBloqueo)
                QCOMPARE(c.icono, Icono::Exclamacion);

        // The gate works in the folder all the same, and says nothing more.
        EscribirArchivo(p.en("ELMiR/ELMiR-11.wav"), "RIFF");
        QVERIFY(f.ComenzarTurno());
        QVERIFY(f.TurnoAbierto);
        QCOMPARE(LeerArchivo(multimedia + QStringLiteral("/Quiveral.HST")).mid(182, 2),
                 QByteArray(2, '\xFF'));
        QVERIFY(f.RegistrarValorExtra({{{"CAFE", 2, 15000}}, 30000, false}));
        QCOMPARE(RegistroExtras::LeerVentas(RegistroExtras::Ruta(p.programa()), true).size(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(p.avisosSinBloqueo().size(), esperados.size());
        if (caso == u"ilegible")
            ::chmod(lck.constData(), 0600);
    }

    // The gate's user is not in the group of the shared folder's records,
    // its own and writable for the group only (this thread acts as such a
    // user): the lock file the start makes there keeps the user's own group,
    // which the group's other users cannot write, and one box says so,
    // naming the file and the group, once the start is over (never under a
    // lock: the scripted boxes stop the test then). The gate works on, and
    // says nothing more.
    void grupoSinPermiso()
    {
        if (::geteuid() != 0)
            QSKIP("only root can act as a user outside the records' group");
        constexpr uid_t kUsuario = 54320;
        constexpr gid_t kSuGrupo = 54320, kGrupo = 54321;
        Puerta p;
        const QString multimedia = p.en("Multimedia");
        QVERIFY(QDir().mkpath(multimedia));
        QVERIFY(Almacen::CrearArchivoACT(multimedia) && Almacen::CrearArchivoHST(multimedia) &&
                Almacen::CrearArchivoCDB(multimedia));
        QVERIFY(QFile::remove(multimedia + u'/' + Cerrojo::kArchivo));
        for (const QString& r : QDir(multimedia).entryList(QDir::Files))
            QVERIFY(::chown(QFile::encodeName(multimedia + u'/' + r).constData(), kUsuario, kGrupo) == 0 &&
                    ::chmod(QFile::encodeName(multimedia + u'/' + r).constData(), 0660) == 0);
        for (const QString& c : {p.programa(), multimedia, p.escritorio.ruta()})
            QVERIFY(::chmod(QFile::encodeName(c).constData(), 0777) == 0);

        {
            // The file-system identity of this thread only, given back at the end.
            ::setfsgid(kSuGrupo);
            ::setfsuid(kUsuario);
            const auto devolver = qScopeGuard([] {
                ::setfsuid(0);
                ::setfsgid(0);
            });
            QCOMPARE(::setfsuid(uid_t(-1)), int(kUsuario));
            Form1& f = p.crear();
            QVERIFY(f.Form_Load());
            QCoreApplication::processEvents();
            const Archivos::AvisoGrupo aviso{multimedia + u'/' + Cerrojo::kArchivo, QStringLiteral("54321")};
            QList<Caja> avisos;
            for (const Caja& c : p.dialogos.cajas)
                if (c.titulo == Archivos::kTituloGrupo)
                    avisos << c;
            QCOMPARE(avisos.size(), 1);
            QCOMPARE(avisos[0].texto, Archivos::TextoGrupo(aviso));
            QCOMPARE(avisos[0].icono, Icono::Exclamacion);

            EscribirArchivo(p.en("ELMiR/ELMiR-11.wav"), "RIFF");
            QVERIFY(f.ComenzarTurno());
            QCoreApplication::processEvents();
            QCOMPARE(std::count_if(p.dialogos.cajas.cbegin(), p.dialogos.cajas.cend(),
                                   [](const Caja& c) { return c.titulo == Archivos::kTituloGrupo; }),
                     1);
            QVERIFY(p.avisosSinBloqueo().isEmpty());
        }
        struct stat st;
        QVERIFY(::lstat(QFile::encodeName(multimedia + u'/' + Cerrojo::kArchivo).constData(), &st) == 0);
        QCOMPARE(st.st_gid, kSuGrupo);
        QCOMPARE(st.st_mode & 07777, 0660u);
    }
};

QTEST_MAIN(TstForm1Cerrojo)
#include "tst_form1_cerrojo.moc"
