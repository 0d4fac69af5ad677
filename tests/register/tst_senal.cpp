// The sign that a folder's lock does not keep every gate out ends with its
// cause, whatever the gates' clocks say. Two gates race on one folder by
// two paths (the folder and a bindfs view of it, whose locks do not meet)
// until both are told; then both end and the view goes. Gates started
// alone on the folder afterwards, one after the other, are told nothing:
// an entry and an exit done, no line about the lock on standard error, no
// notice for a box; and the lock file is still the one the gates locked,
// holding the last gate's mark, with no file deleted by hand. A gate of another machine, its clock off by a
// quarter of an hour or an hour, meets the fault on a view: a gate alone on
// the folder is told; once the view is gone and the sign's time has passed
// while the writer goes on on the folder itself, none is.
#include "almacen.h"
#include "archivoregistros.h"
#include "cerrojo.h"
#include "cerrojoajeno.h"
#include "diario.h"
#include "dospuertas.h"
#include "formatos.h"
#include "formatos_impresion.h"
#include "guion.h"
#include "puertacaida.h"
#include "registros.h"
#include "sanitizador.h"
#include "vistabindfs.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <csignal>
#include <memory>
#include <sys/stat.h>

using namespace PuertaCaida;

namespace {

constexpr int kRondas = 60;

// The race's shared folder (tokens 1 to kRondas inside) and each gate's
// program folder with its invoice format.
bool prepararCarrera(const QString& base)
{
    const QString compartida = base + QStringLiteral("/Multimedia");
    bool ok = QDir().mkpath(compartida) && Almacen::CrearArchivoACT(compartida) &&
              Almacen::CrearArchivoHST(compartida) && Almacen::CrearArchivoNSR(compartida) &&
              Almacen::CrearArchivoCDB(compartida) && Almacen::CrearArchivoCRD(compartida) &&
              QDir().mkpath(base + QStringLiteral("/Encuentro"));
    for (int f = 1; ok && f <= kRondas; ++f) {
        RegistroACT r;
        r.Ocupada = -1;
        r.HoraEntrada = QStringLiteral("08:15  (13/12/2026)");
        r.Ficha = TextoFicha(f);
        r.Registro = f;
        ok = EscribirRegistro(Almacen::En(compartida, Almacen::ACT), f, r);
    }
    for (const char* p : {"/Programa1", "/Programa2"}) {
        const QString fta = FormatosImpresion::RutaFTA(base + QLatin1StringView(p));
        ok = ok && QDir().mkpath(QFileInfo(fta).absolutePath()) &&
             FormatosImpresion::GuardarFormatoFTA(fta, RegistroFTA{}, true);
    }
    return ok;
}

bool avisada(const SalidaPuerta& s)
{
    return s.salida.startsWith("aviso ") || s.salida.contains("\naviso ");
}

// An entry of token `ficha` by a gate alone on `carpeta`: what it said of
// the notices it would show, and on standard error.
SalidaPuerta entradaSola(const QString& carpeta, int ficha)
{
    const auto p = Lanzar({"entrada", carpeta, "--ficha", QString::number(ficha), "--clave",
                           QStringLiteral("SOLA%1").arg(ficha), "--avisos"});
    if (Codigo(*p) != kHecha)
        return {"no hecha", p->readAllStandardError()};
    return {p->readAllStandardOutput(), p->readAllStandardError()};
}

// The command that runs a program with its clock moved by `desfase`
// (faketime preloads its library, which AddressSanitizer lets come first
// only when told).
QStringList Desfasada(const QString& desfase)
{
    QStringList r{QStringLiteral("faketime"), QStringLiteral("-f"), desfase};
    if (kSanitizado)
        r = QStringList{QStringLiteral("env"), QStringLiteral("ASAN_OPTIONS=%1:verify_asan_link_order=0")
                                                   .arg(qEnvironmentVariable("ASAN_OPTIONS"))} +
            r;
    return r;
}

} // namespace

class TstSenal : public QObject {
    Q_OBJECT

private slots:
    void senalTerminaConSuCausa()
    {
        if (const QString por = VistaBindfs::SinVistas(); !por.isEmpty())
            QSKIP(qPrintable(por));
        CarpetaPrueba c;
        const QString base = QFileInfo(c.ruta()).canonicalFilePath();
        const QString carpeta = base + QStringLiteral("/Multimedia");
        const QString lck = carpeta + u'/' + Cerrojo::kArchivo;
        struct stat enLaCarrera {};
        {
            // Races until both gates were told, each race from the start
            // (the tokens inside again).
            bool ambas = false;
            for (int carrera = 0; carrera < 10 && !ambas; ++carrera) {
                QVERIFY(QDir(base).removeRecursively() && QDir().mkpath(base));
                QVERIFY(prepararCarrera(base));
                const VistaBindfs vista(carpeta, base + QStringLiteral("/Vista"));
                QVERIFY2(vista.montada(), "bindfs could not mount a view of the folder");
                const QString rutas[2] = {carpeta, base + QStringLiteral("/Vista")};
                std::array<QStringList, 2> argumentos;
                for (int i = 0; i < 2; ++i)
                    argumentos[i] = {QStringLiteral("carrera"),
                                     rutas[i],
                                     base + QStringLiteral("/Programa%1").arg(i + 1),
                                     QString::number(i + 1),
                                     QString::number(kRondas),
                                     base + QStringLiteral("/Encuentro")};
                const auto salidas = CorrerDosPuertas(argumentos, true);
                ambas = avisada(salidas[0]) && avisada(salidas[1]);
            }
            QVERIFY2(ambas, "the two gates were not both told in 10 races");
            QCOMPARE(::lstat(QFile::encodeName(lck).constData(), &enLaCarrera), 0);
            QCOMPARE(LeerArchivo(lck).mid(64, 8), QByteArray("QVRLSEN1"));
        } // every gate ended, the view unmounted

        // Each gate alone on the folder, one after the other.
        const QList<QStringList> solas{{"entrada", carpeta, "--ficha", "900", "--clave", "SOLA9", "--avisos"},
                                       {"salida", carpeta, "--ficha", "900", "--avisos"}};
        qint64 ultima = 0;
        for (const QStringList& a : solas) {
            const auto p = Lanzar(a);
            QVERIFY(p->waitForStarted(Plazo::Ms()));
            ultima = p->processId();
            QCOMPARE(Codigo(*p), kHecha);
            const QByteArray error = p->readAllStandardError();
            QVERIFY2(!error.contains("Quiveral:"), error.constData()); // nothing about the lock
            QCOMPARE(p->readAllStandardOutput(), QByteArray());
        }
        QCOMPARE(LeerRegistro<RegistroACT>(Almacen::En(carpeta, Almacen::ACT), 900)->Ocupada, qint16(0));

        // The lock file the gates locked, a file still, with the last
        // gate's mark: its process id, and no sign of a kind that tells
        // every gate after it.
        struct stat ahora {};
        QCOMPARE(::lstat(QFile::encodeName(lck).constData(), &ahora), 0);
        QVERIFY(S_ISREG(ahora.st_mode));
        QCOMPARE(ahora.st_ino, enLaCarrera.st_ino);
        QCOMPARE(ahora.st_mode & 0600, mode_t(0600));
        const QByteArray marca = LeerArchivo(lck).left(64);
        QCOMPARE(marca.size(), 64);
        QCOMPARE(marca.mid(17, 10).trimmed().toLongLong(), ultima);
        QCOMPARE(marca.right(2), QByteArray(" \n"));
    }

    void senalDeOtroReloj_data()
    {
        QTest::addColumn<QString>("desfase");
        QTest::newRow("15 min behind") << QStringLiteral("-15m");
        QTest::newRow("15 min ahead") << QStringLiteral("+15m");
        QTest::newRow("1 h ahead") << QStringLiteral("+1h");
    }
    void senalDeOtroReloj()
    {
        QFETCH(QString, desfase);
        if (const QString por = VistaBindfs::SinVistas(); !por.isEmpty())
            QSKIP(qPrintable(por));
        if (QStandardPaths::findExecutable(QStringLiteral("faketime")).isEmpty())
            QSKIP("faketime is not installed (scripts/setup-debian.sh installs it)");
        CarpetaPrueba c;
        const QString base = QFileInfo(c.ruta()).canonicalFilePath();
        const QString carpeta = base + QStringLiteral("/Multimedia"), vista = base + QStringLiteral("/Vista");
        const QString lck = carpeta + u'/' + Cerrojo::kArchivo;
        QVERIFY(CrearCompartida(carpeta));
        auto montada = std::make_unique<VistaBindfs>(carpeta, vista);
        QVERIFY2(montada->montada(), "bindfs could not mount a view of the folder");

        // The writer stops holding the view's lock, its journal written,
        // while another gate takes the lock by the folder itself: that
        // gate's mark lands under the writer's lock (the writer's journal
        // keeps it busy).
        PuertaViva escritora(QStringLiteral(QUIVERAL_PUERTA_CAIDA),
                             {"entrada", vista, "--ficha", "7", "--clave", "LEJOS7", "--otra-maquina",
                              "--paso", "entrada: " + Caida::kDiario, "--detener", "--vigencia", "300",
                              "--quedarse"},
                             Desfasada(desfase));
        // Should the test stop half way, the writer does not stay stopped.
        const auto matar = qScopeGuard([&escritora] {
            if (Detenido(escritora.pid()))
                escritora.senal(SIGKILL);
        });
        QVERIFY(escritora.esperarDetenida(Plazo::Ms()));
        QVERIFY(!CerrojoAjeno(carpeta, 0).tomado());
        QVERIFY(escritora.senal(SIGCONT));
        const auto fin = escritora.linea(Plazo::Ms());
        QVERIFY2(fin && fin->startsWith("fin "), escritora.error().constData());
        QCOMPARE(LeerArchivo(lck).mid(64, 8), QByteArray("QVRLSEN1"));
        const SalidaPuerta avisada = entradaSola(carpeta, 9);
        QCOMPARE(avisada.salida, "aviso " + carpeta.toUtf8() + '\n');

        // The fault over: the view's path leads to the folder itself (as a
        // share mounted again the right way at the same place), and the
        // writer goes on there until its sign's time has passed.
        montada.reset();
        QVERIFY(QDir().rmdir(vista) && QFile::link(carpeta, vista));
        const auto tomar = [&] {
            escritora.escribir(vista.toUtf8() + '\n');
            return escritora.linea(Plazo::Ms()) == QByteArray("tomado");
        };
        QTRY_VERIFY_WITH_TIMEOUT(tomar() && LeerArchivo(lck).mid(64) == QByteArray(64, '\0'), Plazo::Ms());
        const SalidaPuerta sola = entradaSola(carpeta, 11);
        QCOMPARE(sola.salida, QByteArray());
        QVERIFY2(!sola.error.contains("Quiveral:"), sola.error.constData());
        escritora.cerrarEntrada();
        QVERIFY(escritora.esperarFin(Plazo::Ms()).codigo >= 0);
    }
};

QTEST_GUILESS_MAIN(TstSenal)
#include "tst_senal.moc"
