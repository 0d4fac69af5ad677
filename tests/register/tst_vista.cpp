// One gate on the shared folder, another on a bindfs view of the same
// folder: two real processes, each through its own path, whose locks do not
// keep each other out (a lock taken through the view is the view's own, and
// even with lock forwarding it was seen to keep nobody out). They meet
// before every round, so that their operations overlap whatever the load
// of the machine, then run free: an entry of a new member each, and both
// the exit of the same token. Every fault is counted with its operation (a
// token exited twice, a visit missing, a member lost, a token naming
// another gate's member, an invoice number given twice): none may come
// before both gates were told that the folder is used without a lock that
// keeps them apart, and both are told in every run.
#include "almacen.h"
#include "archivoregistros.h"
#include "dospuertas.h"
#include "formatos.h"
#include "formatos_impresion.h"
#include "guion.h"
#include "registros.h"
#include "sanitizador.h"
#include "vistabindfs.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QTest>

namespace {

// Rounds of the race (fewer under the sanitizer).
constexpr int kRondas = Repeticiones(200);

// What a gate said.
struct Informe {
    QMap<int, std::pair<qint64, qint32>> entradas; // round: token, member
    QSet<int> salidas;                             // the tokens it exited (token i in round i)
    QList<std::pair<int, qint32>> facturas;        // round, invoice number
    int avisada = -1; // the operation after which it was first told (0: before the start)
    int avisos = 0;
    QString carpetaAvisada;
    QByteArray error;
};

Informe leerInforme(const SalidaPuerta& s)
{
    Informe r;
    for (const QByteArray& l : s.salida.split('\n')) {
        const QList<QByteArray> p = l.split(' ');
        if (p.size() >= 3 && p[0] == "aviso") {
            if (r.avisos++ == 0)
                r.avisada = p[1].toInt();
            r.carpetaAvisada = QString::fromUtf8(l.mid(p[0].size() + p[1].size() + 2));
        } else if (p.size() == 5 && p[0] == "ronda" && p[2] == "entrada") {
            r.entradas.insert(p[1].toInt(), {p[3].toLongLong(), p[4].toInt()});
        } else if (p.size() == 4 && p[0] == "ronda" && p[2] == "salida") {
            r.salidas.insert(p[3].toInt());
        } else if (p.size() == 4 && p[0] == "ronda" && p[2] == "factura") {
            r.facturas.append({p[1].toInt(), p[3].toInt()});
        }
    }
    r.error = s.error;
    return r;
}

QList<RegistroACT> registrosDe(const QString& ruta)
{
    QList<RegistroACT> r;
    const QByteArray b = LeerArchivo(ruta);
    for (qsizetype p = 0; p + RegistroACT::kLongitud <= b.size(); p += RegistroACT::kLongitud)
        r.append(RegistroACT::decodificar(QByteArrayView(b).sliced(p, RegistroACT::kLongitud)));
    return r;
}

// The faults the files and the gates' reports show, by the operation in
// which they came (the entry of round i is operation 2i - 1, its exit 2i:
// the window shows a notice after each operation). `deshechas`:
// entries said done whose token is found free. Only the gate that entered
// it writes a token of its own, so only a put-back of its journal while
// its operation ran can free it: never, whether the lock excludes or not.
QMultiMap<int, QString> faltas(const QString& compartida, const Informe (&informes)[2], bool unPrograma,
                               QStringList& deshechas)
{
    QMultiMap<int, QString> f;
    const QList<RegistroACT> fichas = registrosDe(Almacen::En(compartida, Almacen::ACT));
    const QList<RegistroACT> historial = registrosDe(Almacen::En(compartida, Almacen::HST));
    const auto ficha = [&](qint64 n) {
        return n <= fichas.size() ? fichas[n - 1] : RegistroACT{};
    };
    for (int i = 1; i <= kRondas; ++i) {
        const int dichas = informes[0].salidas.contains(i) + informes[1].salidas.contains(i);
        const auto visitas = std::count_if(historial.cbegin(), historial.cend(), [&](const RegistroACT& h) {
            return SinBlancos(h.Ficha) == TextoFicha(i);
        });
        const bool dentro = ficha(i).Ocupada != 0;
        if (dichas > 1)
            f.insert(2 * i, QStringLiteral("token %1 exited at both gates").arg(i));
        if (visitas > 1)
            f.insert(2 * i, QStringLiteral("token %1 has %2 visits in the history").arg(i).arg(visitas));
        if (!dentro && visitas == 0)
            f.insert(2 * i, QStringLiteral("token %1 closed with no visit in the history").arg(i));
        if (dentro && (visitas > 0 || dichas > 0))
            f.insert(2 * i, QStringLiteral("token %1 exited, but still inside").arg(i));
        if (!dentro && dichas == 0)
            f.insert(2 * i, QStringLiteral("token %1 closed, but no gate said it exited it").arg(i));
    }
    QMap<QString, int> claves; // key: member
    for (int g = 0; g < 2; ++g)
        for (int i = 1; i <= kRondas; ++i) {
            const QString clave = QStringLiteral("G%1K%2").arg(g + 1).arg(i);
            const qint64 suya = 200 + 2 * i - (g == 0 ? 1 : 0);
            const RegistroACT t = ficha(suya);
            if (!informes[g].entradas.contains(i)) {
                if (t.Ocupada != 0)
                    f.insert(2 * i - 1,
                             QStringLiteral("token %1 inside, but no gate said it entered it").arg(suya));
                continue;
            }
            const auto [n, miembro] = informes[g].entradas.value(i);
            const auto u = LeerRegistro<RegistroUSR>(Almacen::En(compartida, Almacen::USR), miembro);
            if (n == suya && t.Ocupada == 0)
                deshechas.append(QStringLiteral("round %1: the entry of %2 on token %3 was put back")
                                     .arg(i)
                                     .arg(clave)
                                     .arg(suya));
            if (n != suya || t.Ocupada == 0 || SinBlancos(t.Campo1) != clave)
                f.insert(2 * i - 1,
                         QStringLiteral("the entry of %1 on token %2 is not there").arg(clave).arg(suya));
            else if (t.Usuario != miembro || miembro <= 0)
                f.insert(
                    2 * i - 1,
                    QStringLiteral("token %1 names member %2, not %3").arg(suya).arg(t.Usuario).arg(miembro));
            else if (!u || SinBlancos(u->Campo1) != clave)
                f.insert(2 * i - 1, QStringLiteral("member %1 of %2 lost (it holds %3)")
                                        .arg(miembro)
                                        .arg(clave, u ? SinBlancos(u->Campo1) : QString()));
        }
    // Invoice numbers: one count per program folder.
    QMap<qint32, int> dadas;
    for (int g = 0; g < 2; ++g) {
        if (!unPrograma)
            dadas.clear();
        if (informes[g].facturas.size() != informes[g].salidas.size())
            f.insert(2 * kRondas, QStringLiteral("gate %1: %2 exits, %3 invoices")
                                      .arg(g + 1)
                                      .arg(informes[g].salidas.size())
                                      .arg(informes[g].facturas.size()));
        for (const auto& [ronda, numero] : informes[g].facturas)
            if (dadas.contains(numero))
                f.insert(2 * std::max(ronda, dadas.value(numero)),
                         QStringLiteral("invoice %1 given twice").arg(numero));
            else
                dadas.insert(numero, ronda);
    }
    return f;
}

} // namespace

class TstVista : public QObject {
    Q_OBJECT

private slots:
    void carreraLibre_data()
    {
        QTest::addColumn<bool>("reenviar");   // bindfs forwards the view's locks
        QTest::addColumn<bool>("unPrograma"); // both gates run from one program folder
        QTest::newRow("no lock forwarding, one program folder") << false << true;
        QTest::newRow("no lock forwarding, two program folders") << false << false;
        QTest::newRow("lock forwarding, one program folder") << true << true;
        QTest::newRow("lock forwarding, two program folders") << true << false;
    }
    void carreraLibre()
    {
        QFETCH(bool, reenviar);
        QFETCH(bool, unPrograma);
        if (const QString por = VistaBindfs::SinVistas(); !por.isEmpty())
            QSKIP(qPrintable(por));
        CarpetaPrueba c;
        const QString base = QFileInfo(c.ruta()).canonicalFilePath();
        const QString compartida = base + QStringLiteral("/Multimedia");
        QVERIFY(QDir().mkpath(compartida));
        QVERIFY(Almacen::CrearArchivoACT(compartida));
        QVERIFY(Almacen::CrearArchivoHST(compartida));
        QVERIFY(Almacen::CrearArchivoNSR(compartida));
        QVERIFY(Almacen::CrearArchivoCDB(compartida));
        QVERIFY(Almacen::CrearArchivoCRD(compartida));
        for (int f = 1; f <= kRondas; ++f) {
            RegistroACT r;
            r.Ocupada = -1;
            r.HoraEntrada = QStringLiteral("08:15  (13/12/2026)");
            r.Ficha = TextoFicha(f);
            r.Registro = f;
            QVERIFY(EscribirRegistro(Almacen::En(compartida, Almacen::ACT), f, r));
        }
        const QString programas[2] = {
            base + QStringLiteral("/Programa1"),
            base + (unPrograma ? QStringLiteral("/Programa1") : QStringLiteral("/Programa2"))};
        for (const QString& p : programas) {
            const QString fta = FormatosImpresion::RutaFTA(p);
            QVERIFY(QDir().mkpath(QFileInfo(fta).absolutePath()));
            QVERIFY(FormatosImpresion::GuardarFormatoFTA(fta, RegistroFTA{}, true));
        }
        const QString encuentro = base + QStringLiteral("/Encuentro");
        QVERIFY(QDir().mkpath(encuentro));
        const QString rutas[2] = {compartida, base + QStringLiteral("/Vista")};
        const VistaBindfs vista(compartida, rutas[1], reenviar); // unmounted before the folder goes
        QVERIFY2(vista.montada(), "bindfs could not mount a view of the folder");
        QVERIFY(QFileInfo::exists(Almacen::En(rutas[1], Almacen::ACT)));

        std::array<QStringList, 2> argumentos;
        for (int i = 0; i < 2; ++i)
            argumentos[i] = {QStringLiteral("carrera"), rutas[i], programas[i], QString::number(i + 1),
                             QString::number(kRondas),  encuentro};
        const auto salidas = CorrerDosPuertas(argumentos, true);
        const Informe informes[2] = {leerInforme(salidas[0]), leerInforme(salidas[1])};
        for (int i = 0; i < 2; ++i) {
            const Informe& r = informes[i];
            // Once per run, naming the folder as this gate reaches it, and
            // said on standard error too.
            QVERIFY2(r.avisada >= 0, qPrintable(QStringLiteral("gate %1 was never told").arg(i + 1)));
            QCOMPARE(r.avisos, 1);
            QCOMPARE(r.carpetaAvisada, rutas[i]);
            const QByteArray linea =
                "Quiveral: el bloqueo de la carpeta \"" + QFile::encodeName(rutas[i]) + "\" no excluye";
            QCOMPARE(r.error.count(linea), 1);
        }
        const int avisadas = std::max(informes[0].avisada, informes[1].avisada);
        QStringList deshechas;
        const auto f = faltas(compartida, informes, unPrograma, deshechas);
        qInfo("told after operation %d (folder) and %d (view); %d entries and %d exits done; %d faults, "
              "the first in operation %d",
              informes[0].avisada, informes[1].avisada,
              int(informes[0].entradas.size() + informes[1].entradas.size()),
              int(informes[0].salidas.size() + informes[1].salidas.size()), int(f.size()),
              f.isEmpty() ? 0 : f.firstKey());
        // Faults after both were told are the folder's risk the operator was told of.
        int dichas = 0;
        for (auto it = f.cbegin(); it != f.cend() && dichas++ < 5; ++it)
            qInfo("operation %d: %s", it.key(), qPrintable(*it));
        for (auto it = f.cbegin(); it != f.cend(); ++it)
            QVERIFY2(
                it.key() > avisadas,
                qPrintable(
                    QStringLiteral("operation %1, before both gates were told: %2").arg(it.key()).arg(*it)));
        QVERIFY2(deshechas.isEmpty(), qPrintable(deshechas.join(u'\n')));
        // The gates did work.
        QVERIFY(informes[0].salidas.size() + informes[1].salidas.size() > 0);
    }
};

QTEST_GUILESS_MAIN(TstVista)
#include "tst_vista.moc"
