// A gate in a container whose system-call filter answers statx with EPERM
// (older container profiles do): the crash tests' gate program makes
// entries and exits there, and the window starts there, each exactly as it
// does without the filter. The filter is a real one (seccomp), set by
// tests/support/sin_statx.cpp before the program starts.
#include "ajustes.h"
#include "almacen.h"
#include "archivoregistros.h"
#include "bloqueo.h"
#include "puerta.h"
#include "registroextras.h"
#include "registros.h"

#include <QProcess>
#include <QTest>
#include <cstdio>

namespace {

const QString kSinStatx = QStringLiteral(QUIVERAL_SIN_STATX);

struct Fin {
    int codigo = -1; // -1: ended by a signal
    QByteArray salida, error;
};

// Runs `programa` with `argumentos` (under the filter with `filtro`), with
// `entorno` added, and waits for its end, however long it takes.
Fin Correr(const QString& programa, const QStringList& argumentos, bool filtro,
           const QList<std::pair<QString, QString>>& entorno = {})
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const auto& [nombre, valor] : entorno)
        e.insert(nombre, valor);
    p.setProcessEnvironment(e);
    if (filtro)
        p.start(kSinStatx, QStringList{programa} + argumentos);
    else
        p.start(programa, argumentos);
    p.waitForFinished(-1);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// The shared folder of the gate program: the token, history and code
// files, and member 1 with the key "VIEJO".
void PrepararCompartida(const QString& ruta)
{
    QVERIFY(QDir().mkpath(ruta));
    QVERIFY(Almacen::CrearArchivoACT(ruta) && Almacen::CrearArchivoHST(ruta) &&
            Almacen::CrearArchivoCDB(ruta));
    RegistroUSR u;
    u.Campo1 = QStringLiteral("VIEJO");
    u.Puntos = 40;
    QVERIFY(EscribirRegistro(Almacen::En(ruta, Almacen::USR), 1, u));
}

// A program folder as a gate that ran before leaves it: its settings (none
// of them the default), a token inside, and the extras log with the
// function lock's mask.
void PrepararPrograma(const QString& ruta)
{
    QVERIFY(QDir().mkpath(ruta + QStringLiteral("/Objetos")));
    AjustesPorteria a;
    a.PrimeraFicha = 5;
    a.UltimaFicha = 300;
    a.LimiteReporte = 77;
    QVERIFY(a.guardar(ruta + QStringLiteral("/Objetos/") + AjustesPorteria::nombreArchivo()));
    const QString multimedia = ruta + QStringLiteral("/Multimedia");
    PrepararCompartida(multimedia);
    RegistroACT r;
    r.Ocupada = -1;
    r.HoraEntrada = QStringLiteral("07:15  (13/12/2026)");
    r.HoraSalida = QStringLiteral("??");
    r.Ficha = QStringLiteral("0007");
    r.Campo1 = QStringLiteral("XYZ789");
    r.Registro = 7;
    QVERIFY(EscribirRegistro(Almacen::En(multimedia, Almacen::ACT), 7, r));
    QVERIFY(QDir().mkpath(ruta + QStringLiteral("/Recursos")));
    QVERIFY(RegistroExtras::CrearSiVacio(
        RegistroExtras::Ruta(ruta), Bloqueo::RegistroBloqueo(false, QStringLiteral("100100100100100100"))));
}

} // namespace

class TstSinStatx : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsSet("QUIVERAL_ARRANQUE"))
            return; // the window's start, in a process of its own
        if (Correr(QStringLiteral("/bin/true"), {}, true).codigo == 125)
            QSKIP("this machine cannot filter a process's system calls (seccomp)");
    }

    // Entries and exits: a new member's, with a code issued, and a known
    // member's. Each is registered, and the shared folder ends byte for
    // byte as the same operations leave it without the filter.
    void entradasYSalidas()
    {
        const QList<QStringList> operaciones{
            {"entrada", "--ficha", "1", "--clave", "AAA1", "--codigo", "CODIGO1"},
            {"salida", "--ficha", "1"},
            {"entrada", "--ficha", "2", "--clave", "VIEJO"},
            {"salida", "--ficha", "2"},
        };
        CarpetaPrueba sin, con;
        QMap<QString, QByteArray> carpetas[2];
        for (const bool filtro : {false, true}) {
            const QString ruta = (filtro ? con : sin).en(QStringLiteral("Multimedia"));
            PrepararCompartida(ruta);
            for (QStringList o : operaciones) {
                o.insert(1, ruta);
                const Fin f = Correr(QStringLiteral(QUIVERAL_PUERTA_CAIDA), o, filtro);
                QVERIFY2(f.codigo == 0, qPrintable(QStringLiteral("puerta_caida %1%2: %3, %4")
                                                       .arg(o.join(u' '), filtro ? " (statx refused)" : "")
                                                       .arg(f.codigo)
                                                       .arg(QString::fromUtf8(f.error))));
            }
            carpetas[filtro] = Fotografia(ruta);
        }
        QCOMPARE(carpetas[1], carpetas[0]);
        QVERIFY(LeerArchivo(sin.en(QStringLiteral("Multimedia/") + Almacen::HST)).size() == 3 * 188);
    }

    // The window's start in a program folder a gate left: it reads the
    // settings, and leaves every file of the folder as the same start does
    // without the filter (the records of the token inside, the extras log
    // with the lock's mask, the usage log).
    void arranque()
    {
        if (const QString carpeta = qEnvironmentVariable("QUIVERAL_ARRANQUE"); !carpeta.isEmpty()) {
            Puerta p;
            p.ajustarServicios = [&](Servicios& s) {
                s.carpetaPrograma = carpeta;
            };
            Form1& f = p.crear();
            const bool iniciada = f.Form_Load();
            QStringList titulos;
            for (const Caja& c : p.dialogos.cajas)
                titulos << c.titulo;
            std::printf("arranque: %d %d %d %d %s\n", int(iniciada), f.PrimeraFicha, f.UltimaFicha,
                        f.LimiteReporte, qPrintable(titulos.join(u',')));
            std::fflush(stdout);
            return;
        }
        CarpetaPrueba sin, con;
        QByteArray dichos[2];
        QMap<QString, QByteArray> carpetas[2];
        for (const bool filtro : {false, true}) {
            const QString ruta = (filtro ? con : sin).ruta();
            PrepararPrograma(ruta);
            const Fin f = Correr(QCoreApplication::applicationFilePath(), {QStringLiteral("arranque")},
                                 filtro, {{QStringLiteral("QUIVERAL_ARRANQUE"), ruta}});
            QVERIFY2(f.codigo == 0,
                     qPrintable(QStringLiteral("the start%1: %2, %3 %4")
                                    .arg(filtro ? " (statx refused)" : "")
                                    .arg(f.codigo)
                                    .arg(QString::fromUtf8(f.salida), QString::fromUtf8(f.error))));
            for (const QByteArray& l : f.salida.split('\n'))
                if (l.startsWith("arranque: "))
                    dichos[filtro] = l;
            carpetas[filtro] = Fotografia(ruta);
        }
        QCOMPARE(dichos[0], QByteArray("arranque: 1 5 300 77 Quiveral - BIENVENIDO"));
        QCOMPARE(dichos[1], dichos[0]);
        QCOMPARE(carpetas[1].keys(), carpetas[0].keys());
        QCOMPARE(carpetas[1], carpetas[0]);
    }
};

QTEST_MAIN(TstSinStatx)
#include "tst_sinstatx.moc"
