// One gate on the shared folder, another on a FUSE view of the same folder
// (bindfs, which forwards no locks: each side locks a file of its own), two
// real processes exiting the same tokens as fast as they can. Each takes
// "the lock" while the other holds it; the holder's mark finds that within
// the first rounds, and the gate says so as for a folder that cannot be
// locked: the notice the window shows in a box, and the line on standard
// error.
#include "almacen.h"
#include "archivoregistros.h"
#include "dospuertas.h"
#include "formatos.h"
#include "guion.h"
#include "registros.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

namespace {

// A bindfs view of `origen` mounted at `punto` for as long as it lives.
class Vista {
public:
    Vista(const QString& origen, const QString& punto) : punto_(punto)
    {
        montada_ = QDir().mkpath(punto) && QProcess::execute(QStringLiteral("bindfs"), {origen, punto}) == 0;
    }
    ~Vista()
    {
        if (!montada_)
            return;
        // The first that works; a lazy unmount when the view is still busy.
        for (const QStringList& orden : {QStringList{"fusermount", "-u"}, QStringList{"fusermount3", "-u"},
                                         QStringList{"umount"}, QStringList{"umount", "-l"}})
            if (QProcess::execute(orden[0], orden.mid(1) << punto_) == 0)
                return;
        qWarning("could not unmount the view %s", qPrintable(punto_));
    }
    Vista(const Vista&) = delete;
    Vista& operator=(const Vista&) = delete;
    bool montada() const { return montada_; }

private:
    QString punto_;
    bool montada_ = false;
};

struct Informe {
    int total = -1;
    QList<std::pair<int, QString>> avisos; // attempt, folder
    QByteArray error;                      // what it wrote on standard error
};

} // namespace

class TstVista : public QObject {
    Q_OBJECT

    static constexpr int kFichas = 200;

    // Both gates exit tokens 1..kFichas (from opposite ends), one through
    // each path; what each said.
    static std::pair<Informe, Informe> correr(const QString& programa, const QString (&rutas)[2])
    {
        std::array<QStringList, 2> argumentos;
        for (int i = 0; i < 2; ++i)
            argumentos[i] = {QStringLiteral("salidas"), rutas[i], programa, QString::number(i + 1),
                             QString::number(kFichas)};
        const auto salidas = CorrerDosPuertas(argumentos, true);
        Informe r[2];
        for (int i = 0; i < 2; ++i) {
            for (const QByteArray& l : salidas[i].salida.split('\n')) {
                if (l.startsWith("aviso ")) {
                    const qsizetype espacio = l.indexOf(' ', 6);
                    r[i].avisos.append(
                        {l.mid(6, espacio - 6).toInt(), QString::fromUtf8(l.mid(espacio + 1))});
                } else if (l.startsWith("total ")) {
                    r[i].total = l.mid(6).toInt();
                }
            }
            r[i].error = salidas[i].error;
        }
        return {r[0], r[1]};
    }

private slots:
    void vistaSinReenvioDeCerrojos()
    {
        if (!QFileInfo::exists(QStringLiteral("/dev/fuse")))
            QSKIP("no /dev/fuse on this machine: a FUSE view of the folder cannot be mounted");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("bindfs")).isEmpty(),
                 "bindfs is not installed (scripts/setup-debian.sh installs it)");
        // On a busy machine one gate may exit every token before the other
        // one starts: such a run proves nothing, and it runs again.
        for (int vez = 1; vez <= 5; ++vez) {
            CarpetaPrueba c;
            const QString compartida =
                QFileInfo(c.ruta()).canonicalFilePath() + QStringLiteral("/Multimedia");
            QVERIFY(QDir().mkpath(compartida));
            QVERIFY(Almacen::CrearArchivoACT(compartida));
            QVERIFY(Almacen::CrearArchivoHST(compartida));
            QVERIFY(Almacen::CrearArchivoNSR(compartida));
            QVERIFY(Almacen::CrearArchivoCDB(compartida));
            QVERIFY(Almacen::CrearArchivoCRD(compartida));
            for (int f = 1; f <= kFichas; ++f) {
                RegistroACT r;
                r.Ocupada = -1;
                r.HoraEntrada = QStringLiteral("08:15  (13/12/2026)");
                r.Ficha = TextoFicha(f);
                r.Registro = f;
                QVERIFY(EscribirRegistro(Almacen::En(compartida, Almacen::ACT), f, r));
            }
            const QString rutas[2] = {compartida,
                                      QFileInfo(c.ruta()).canonicalFilePath() + QStringLiteral("/Vista")};
            const Vista vista(compartida, rutas[1]); // unmounted before the folder goes
            QVERIFY2(vista.montada(), "bindfs could not mount a view of the folder");
            QVERIFY(QFileInfo::exists(Almacen::En(rutas[1], Almacen::ACT)));

            const auto [a, b] = correr(c.ruta(), rutas);
            QVERIFY(a.total >= 0 && b.total >= 0);
            if (a.total == 0 || b.total == 0)
                continue;
            const Informe informes[2] = {a, b};
            for (int i = 0; i < 2; ++i) {
                const Informe& r = informes[i];
                // Once per run, naming the folder as this gate reaches it.
                QVERIFY(r.avisos.size() <= 1);
                for (const auto& aviso : r.avisos)
                    QCOMPARE(aviso.second, rutas[i]);
                const QByteArray linea =
                    "Quiveral: la carpeta \"" + QFile::encodeName(rutas[i]) + "\" se usa sin bloqueo";
                QCOMPARE(r.error.count(linea), r.avisos.size());
                QCOMPARE(r.error.count("Quiveral: "), r.avisos.size());
            }
            // The gate on the view holds longer (every file operation goes
            // through the FUSE daemon), so the other gate's mark lands inside
            // its hold from the start; the gate on the folder finds the
            // view's mark less often, and may or may not within the run.
            qInfo("the gate on the folder told it at attempt %d, the gate on the view at %d (0: not told)",
                  a.avisos.value(0).first, b.avisos.value(0).first);
            QVERIFY2(!b.avisos.isEmpty(), "the gate on the view never found the other gate's mark");
            QVERIFY2(b.avisos[0].first <= 20, "found, but not within the first rounds");
            return;
        }
        QFAIL("the two gates never worked at the same time");
    }
};

QTEST_GUILESS_MAIN(TstVista)
#include "tst_vista.moc"
