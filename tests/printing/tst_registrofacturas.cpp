// The invoice log under damage, order and crashes: the turn of a log begun
// newest first is whole or none and keeps every line, the view shows every
// invoice newest first whatever the order on disk and wherever the damage
// lies, each damaged stretch in its place, and every invoice number issued
// has its entry in the log, whatever point a gate is killed at.
#include "archivos.h"
#include "cerrojo.h"
#include "cerrojoajeno.h"
#include "diario.h"
#include "guion.h"
#include "limiteescritura.h"
#include "plazo.h"
#include "registro_prueba.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <sys/stat.h>

Q_DECLARE_METATYPE(Factura::OrdenHFC)

namespace {

// The invoice numbers in a text, in the order their number lines stand.
QList<int> numerosEn(const QString& texto, const QString& prefijo = QStringLiteral("No.FACTURA"))
{
    QList<int> n;
    const QRegularExpression re(QRegularExpression::escape(prefijo) + QStringLiteral("  (\\d+) +P01"));
    for (auto it = re.globalMatch(texto); it.hasNext();)
        n << it.next().captured(1).toInt();
    return n;
}

QList<int> desde(int primero, int ultimo)
{
    QList<int> l;
    for (int i = primero; primero <= ultimo ? i <= ultimo : i >= ultimo; i += primero <= ultimo ? 1 : -1)
        l << i;
    return l;
}

// The invoice numbers of a log of `total` invoices in file order: the
// earlier program's `heredadas` newest first, then this program's.
QList<int> ordenEnDisco(int heredadas, int total)
{
    QList<int> l;
    if (heredadas > 0)
        l = desde(heredadas, 1);
    if (heredadas < total)
        l += desde(heredadas + 1, total);
    return l;
}

// How many of `total` invoices a random log holds of the earlier program:
// none, all or some.
int heredadasAlAzar(QRandomGenerator& azar, int total)
{
    const int eleccion = int(azar.bounded(3u));
    return eleccion == 0 ? 0 : eleccion == 1 ? total : int(azar.bounded(quint32(total + 1)));
}

// The invoice numbers and the damaged stretches ("D") of a view, in the
// order they stand.
QStringList secuencia(const QString& texto)
{
    QStringList s;
    const QRegularExpression re(QStringLiteral("No\\.FACTURA  (\\d+) +P01|<<< \\d+ bytes ilegibles >>>"));
    for (auto it = re.globalMatch(texto); it.hasNext();) {
        const auto m = it.next();
        s << (m.captured(1).isEmpty() ? QStringLiteral("D") : m.captured(1));
    }
    return s;
}

// The lines of a file, each with its line end (CR LF, LF or CR), in order.
QList<QByteArray> lineasDe(const QByteArray& b)
{
    QList<QByteArray> l;
    qsizetype desde = 0;
    for (qsizetype i = 0; i < b.size(); ++i) {
        if (b[i] != '\r' && b[i] != '\n')
            continue;
        if (b[i] == '\r' && i + 1 < b.size() && b[i + 1] == '\n')
            ++i;
        l << b.mid(desde, i + 1 - desde);
        desde = i + 1;
    }
    if (desde < b.size())
        l << b.mid(desde);
    return l;
}

// Whether `despues` holds exactly the lines of `antes`, in any order.
bool mismasLineas(const QByteArray& antes, const QByteArray& despues)
{
    QList<QByteArray> a = lineasDe(antes), d = lineasDe(despues);
    std::sort(a.begin(), a.end());
    std::sort(d.begin(), d.end());
    return a == d;
}

// A log turned: the earlier program's invoices oldest first, the line ends
// it added after them, and this program's invoices.
QByteArray girado(const QStringList& heredadas, qsizetype agregadas, const QStringList& propias = {})
{
    return unidas(heredadas) + QByteArray("\r\n").repeated(agregadas) + unidas(propias);
}

// Its view: this program's invoices newest first, then the earlier
// program's, the newest of them with the line ends added after it.
QString vistaGirado(const QStringList& heredadas, qsizetype agregadas, const QStringList& propias = {})
{
    QStringList h = alReves(heredadas);
    if (!h.isEmpty())
        h.first() += QString(QStringLiteral("\r\n")).repeated(agregadas);
    return (alReves(propias) + h).join(QString());
}

// A text without its empty lines: every invoice's lines as they stand,
// whatever empty lines stand between them.
QString sinVacias(QString t)
{
    static const QRegularExpression vacias(QStringLiteral("(\r\n)+"));
    t.replace(vacias, QStringLiteral("\r\n"));
    if (t.startsWith(QStringLiteral("\r\n")))
        t.remove(0, 2);
    if (t.endsWith(QStringLiteral("\r\n")))
        t.chop(2);
    return t;
}

// The numbers from `primero` to `ultimo`, either way, as a view's sequence.
QStringList numeros(int primero, int ultimo)
{
    QStringList l;
    for (int n : desde(primero, ultimo))
        l << QString::number(n);
    return l;
}

// The temporary files a rewrite of the log left in `carpeta`.
QStringList temporales(const QString& carpeta)
{
    return QDir(carpeta).entryList({QStringLiteral(".Quiveral.HFC.*.tmp")}, QDir::Files | QDir::Hidden);
}

// The bytes a file takes on disk.
qint64 ocupado(const QString& ruta)
{
    struct stat st {};
    return ::stat(QFile::encodeName(ruta).constData(), &st) == 0 ? qint64(st.st_blocks) * 512 : -1;
}

ino_t nodoDe(const QString& ruta)
{
    struct stat st {};
    return ::stat(QFile::encodeName(ruta).constData(), &st) == 0 ? st.st_ino : ino_t(0);
}

// A program folder with its Recursos and an invoice format of the prefix
// and the last number given.
struct Programa {
    Programa(const CarpetaPrueba& c, const QString& prefijo, qint32 numero)
        : recursos(c.en(QStringLiteral("Recursos"))), fta(FormatosImpresion::RutaFTA(c.ruta())),
          hfc(FormatosImpresion::RutaHFC(c.ruta()))
    {
        RegistroFTA r;
        r.Prefijo = prefijo + QChar(27);
        r.Numero = numero;
        valido = QDir().mkpath(recursos) && FormatosImpresion::GuardarFTA(fta, r);
    }
    QString recursos, fta, hfc;
    bool valido = false;
};

// Runs the gate that issues one invoice (or, with `girar`, turns the log):
// its exit code, -1 when it did not end.
int facturaCaida(const QString& programa, const QString& paso = {}, bool girar = false)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.setWorkingDirectory(programa);
    QStringList argumentos{programa};
    if (!paso.isEmpty())
        argumentos << QStringLiteral("--paso") << paso;
    if (girar)
        argumentos << QStringLiteral("--girar");
    p.start(QStringLiteral(QUIVERAL_FACTURA_CAIDA), argumentos);
    if (!p.waitForFinished(Plazo::Ms()) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    return p.exitCode();
}

} // namespace

class TstRegistroFacturas : public QObject {
    Q_OBJECT

private slots:
    // A head written newest first followed by a damaged stretch (a run of
    // zero bytes or a line longer than any entry, with or without a line
    // end): the head is turned, everything after it stays byte for byte,
    // the earlier program's line ends before the damage too.
    void giroDanado_data()
    {
        QTest::addColumn<QByteArray>("antes");  // between the head and the damage
        QTest::addColumn<QByteArray>("danado"); // the damaged stretch and what follows it
        const QByteArray ceros(3 << 20, '\0');
        const QByteArray larga(3 << 20, 'x');
        QTest::newRow("zeros without a line end") << QByteArray() << ceros;
        QTest::newRow("zeros after the earlier line ends") << QByteArray("\r\n\r\n\r\n") << ceros;
        QTest::newRow("a short run of zeros, then more text")
            << QByteArray() << QByteArray(100, '\0') + "\r\nresto\r\n";
        QTest::newRow("a line longer than any entry, then an entry")
            << QByteArray() << larga + "\r\n" + unidas({entradaNumero(4, 4)});
        QTest::newRow("zeros then a CR") << QByteArray() << ceros + "\r";
    }
    void giroDanado()
    {
        QFETCH(QByteArray, antes);
        QFETCH(QByteArray, danado);
        CarpetaPrueba c;
        const QString ruta = c.en("Quiveral.HFC");
        const QStringList e = {entradaNumero(1, 1), entradaNumero(2, 2), entradaNumero(3, 3)};
        QVERIFY(EscribirArchivo(ruta, unidas(alReves(e)) + antes + danado));
        QCOMPARE(Factura::OrdenarHFC(ruta), Factura::OrdenHFC::Ordenado);
        QVERIFY(LeerArchivo(ruta) == unidas(e) + antes + danado);
        QCOMPARE(Factura::OrdenarHFC(ruta), Factura::OrdenHFC::EnOrden);
        // The view passes over the damage, shown where it stands: every
        // invoice, the newest first. Text after the damage at the end reads
        // as no invoice and is part of the damaged stretch.
        const QStringList vistos = secuencia(*Factura::LeerHFC(ruta, 1 << 20));
        const QStringList recientes = danado.contains("No.FACTURA") ? QStringList{"4", "D", "3", "2", "1"}
                                                                    : QStringList{"D", "3", "2", "1"};
        QCOMPARE(vistos, recientes);
    }

    // A head followed by more than a copy may take at start-up (a sparse
    // run of zeros): left as it is, read without the stretch, and the view
    // passes over the stretch once to show the newest invoice first.
    void giroDejado()
    {
        CarpetaPrueba c;
        const QString ruta = c.en("Quiveral.HFC");
        const QStringList e = {entradaNumero(1, 1), entradaNumero(2, 2), entradaNumero(3, 3)};
        const QByteArray cabeza = unidas(alReves(e));
        QVERIFY(EscribirArchivo(ruta, cabeza));
        const qint64 tamano = cabeza.size() + Factura::kRestoMaximo + 1;
        QVERIFY(QFile::resize(ruta, tamano));
        QCOMPARE(Factura::OrdenarHFC(ruta), Factura::OrdenHFC::Dejado);
        QCOMPARE(QFileInfo(ruta).size(), tamano);
        QVERIFY(Archivos::LeerInicio(ruta, cabeza.size()) == cabeza);
        QCOMPARE(secuencia(*Factura::LeerHFC(ruta, 1 << 20)), (QStringList{"D", "3", "2", "1"}));
    }

    // Whether a log is turned is told by its invoice numbers (counted round
    // past 999999), never by the stamps: the clock may go back.
    void porNumeros_data()
    {
        QTest::addColumn<QList<int>>("numeros"); // oldest first
        QTest::addColumn<QList<int>>("minutos");
        QTest::addColumn<bool>("recienteArriba"); // written newest first
        QTest::newRow("oldest first, the clock back between the first two")
            << QList<int>{101, 102, 103} << QList<int>{5, 0, 6} << false;
        QTest::newRow("oldest first, the clock back everywhere")
            << QList<int>{101, 102, 103} << QList<int>{9, 5, 1} << false;
        QTest::newRow("newest first, the clock back")
            << QList<int>{101, 102, 103} << QList<int>{9, 5, 1} << true;
        QTest::newRow("oldest first past 999999")
            << QList<int>{999998, 999999, 1, 2} << QList<int>{1, 2, 3, 4} << false;
        QTest::newRow("newest first past 999999")
            << QList<int>{999998, 999999, 1, 2} << QList<int>{1, 2, 3, 4} << true;
    }
    void porNumeros()
    {
        QFETCH(QList<int>, numeros);
        QFETCH(QList<int>, minutos);
        QFETCH(bool, recienteArriba);
        CarpetaPrueba c;
        const QString ruta = c.en("Quiveral.HFC");
        QStringList e;
        for (qsizetype i = 0; i < numeros.size(); ++i)
            e << entradaNumero(numeros[i], minutos[i]);
        QVERIFY(EscribirArchivo(ruta, recienteArriba ? escritoAntes(e) : unidas(e)));
        QCOMPARE(Factura::OrdenarHFC(ruta),
                 recienteArriba ? Factura::OrdenHFC::Ordenado : Factura::OrdenHFC::EnOrden);
        const qsizetype agregadas = recienteArriba ? e.size() : 0;
        QVERIFY(LeerArchivo(ruta) == girado(e, agregadas));
        QCOMPARE(*Factura::LeerHFC(ruta, 1 << 20), vistaGirado(e, agregadas));
    }

    // The turn gives back each invoice whole, its own empty lines included,
    // whatever its footer ends with, and the line ends the earlier program
    // left after the last where they stood.
    void giroExacto_data()
    {
        QTest::addColumn<QString>("encabezado");
        QTest::addColumn<QString>("pie");
        QTest::addColumn<int>("agregadas"); // line ends after the invoices
        QTest::newRow("blank footer, one fewer line end than invoices") << "Q"
                                                                        << "" << 4;
        QTest::newRow("blank footer, one per invoice") << "Q"
                                                       << "" << 5;
        QTest::newRow("blank footer, none") << "Q"
                                            << "" << 0;
        QTest::newRow("footer of empty lines, one fewer") << "Q"
                                                          << "\r\n\r\n"
                                                          << 4;
        QTest::newRow("footer, one fewer") << "Q"
                                           << "    GRACIAS" << 4;
        QTest::newRow("no format saved: blank header and footer") << ""
                                                                  << "" << 5;
        QTest::newRow("header beginning with empty lines") << "\r\n\r\nQ"
                                                           << "PIE" << 5;
    }
    void giroExacto()
    {
        QFETCH(QString, encabezado);
        QFETCH(QString, pie);
        QFETCH(int, agregadas);
        CarpetaPrueba c;
        const QString ruta = c.en("Quiveral.HFC");
        QStringList e;
        for (int i = 1; i <= 5; ++i)
            e << entradaNumero(i, i, encabezado, pie);
        const QString sigue = entradaNumero(6, 6, encabezado, pie);
        QVERIFY(EscribirArchivo(ruta, unidas(alReves(e)) + QByteArray("\r\n").repeated(agregadas) +
                                          unidas({sigue})));
        QCOMPARE(Factura::OrdenarHFC(ruta), Factura::OrdenHFC::Ordenado);
        QVERIFY(LeerArchivo(ruta) == girado(e, agregadas, {sigue}));
        // The view gives each back whole, the newest first.
        QCOMPARE(*Factura::LeerHFC(ruta, 1 << 20), vistaGirado(e, agregadas, {sigue}));
    }

    // A log whose turn failed (it is still newest first at its head) shows
    // the newest invoice first: this program's newest first, then the head
    // from its start, as far as the read goes; never an old one first.
    void vistaSinGirar_data()
    {
        QTest::addColumn<int>("heredadas");
        QTest::addColumn<int>("maximo");
        QTest::newRow("small, all of it") << 5 << (1 << 20);
        QTest::newRow("20,000 earlier invoices, 1 MiB read") << 20000 << (1 << 20);
        QTest::newRow("read shorter than this program's part") << 20000 << 600;
    }
    void vistaSinGirar()
    {
        QFETCH(int, heredadas);
        QFETCH(int, maximo);
        CarpetaPrueba c;
        const QString ruta = c.en("Quiveral.HFC");
        QStringList e;
        for (int i = 1; i <= heredadas + 2; ++i)
            e << entradaNumero(i, i);
        QVERIFY(EscribirArchivo(ruta, escritoAntes(e.mid(0, heredadas)) + unidas(e.mid(heredadas))));
        const QList<int> vistos = numerosEn(*Factura::LeerHFC(ruta, maximo));
        QVERIFY(!vistos.isEmpty());
        QCOMPARE(vistos, desde(heredadas + 2, heredadas + 3 - int(vistos.size())));
        if (maximo >= (1 << 20))
            QVERIFY(vistos.size() > 1000 || vistos.size() == heredadas + 2);
    }

    // The log is made empty, and never emptied.
    void registroHFC()
    {
        CarpetaPrueba c;
        const QString ruta = c.en("Quiveral.HFC");
        QVERIFY(Factura::CrearHFC(ruta));
        QCOMPARE(LeerArchivo(ruta), QByteArray());
        QVERIFY(EscribirArchivo(ruta, "viejo\r\n"));
        QVERIFY(!Factura::CrearHFC(ruta));
        QCOMPARE(LeerArchivo(ruta), QByteArray("viejo\r\n"));
    }

    // With Recursos held by another copy the log is not made.
    void registroHFCOcupado()
    {
        CarpetaPrueba c;
        const QString ruta = c.en("Quiveral.HFC");
        Cerrojo::FijarEspera(std::chrono::milliseconds(100));
        {
            CerrojoAjeno otra(c.ruta());
            QVERIFY(otra.tomado());
            QVERIFY(!Factura::CrearHFC(ruta));
        }
        Cerrojo::FijarEspera(Cerrojo::kEspera);
        QVERIFY(!QFileInfo::exists(ruta));
    }

    // The operator reads the newest invoice first, as when each entry was
    // put at the head of the log: headers and footers with empty lines of
    // their own, and a read limited to the newest bytes.
    void registroHFCRecientePrimero_data()
    {
        QTest::addColumn<QString>("encabezado");
        QTest::addColumn<QString>("pie");
        QTest::newRow("default texts") << "        Q u i v e r a l\r\n    EXIJA SIEMPRE SU FACTURA\r\n"
                                       << "\r\n    GRACIAS POR PREFERIRNOS\r\n";
        QTest::newRow("empty lines inside") << "GARITA\r\n\r\n\r\nNORTE"
                                            << "\r\n\r\nPIE\r\n\r\n\r\n";
        QTest::newRow("no footer") << "Q"
                                   << "";
    }
    void registroHFCRecientePrimero()
    {
        QFETCH(QString, encabezado);
        QFETCH(QString, pie);
        CarpetaPrueba c;
        const QString ruta = c.en("Quiveral.HFC");
        QVERIFY(Factura::CrearHFC(ruta));
        QCOMPARE(Factura::LeerHFC(ruta, 1 << 20), QString());
        QStringList entradas;
        for (int i = 1; i <= 3; ++i) {
            DatosFactura d = facturaBase();
            d.formato.Encabezado = encabezado;
            d.formato.Pie = pie;
            d.formato.Numero = 14 + i;
            d.cuerpo = i == 2 ? QStringLiteral("GASEOSA           2        5.00") : d.cuerpo;
            entradas.prepend(Factura::EntradaHFC(d));
            QVERIFY(Anexar(ruta, entradas.first()));
            QCOMPARE(Factura::LeerHFC(ruta, 1 << 20), entradas.join(QString()));
        }
        // The newest bytes only: the entry cut by the start of the read is left out.
        const qint64 parte = Cp1252::codificar(entradas[0]).size() + 40;
        QCOMPARE(Factura::LeerHFC(ruta, parte), entradas[0]);
        QVERIFY(!Factura::LeerHFC(c.en("no.HFC"), 100));
    }

    // The view reads the newest bytes only: every entry whole in them is
    // shown, newest first, wherever the read begins - on an entry's first
    // byte, inside its line ends, or inside the empty lines before it.
    void registroHFCVentana_data()
    {
        QTest::addColumn<int>("quitados");  // bytes left out at the log's head
        QTest::addColumn<int>("mostradas"); // newest entries shown
        const QStringList e = {entradaNumero(15, 0), entradaNumero(16, 1), entradaNumero(17, 2)};
        const int a = int(Cp1252::codificar(e[0]).size());
        const int b = a + int(Cp1252::codificar(e[1]).size());
        QTest::newRow("the whole log") << 0 << 3;
        QTest::newRow("on the second entry's first byte") << a << 2;
        QTest::newRow("on the third entry's first byte") << b << 1;
        QTest::newRow("between CR and LF before the second") << a - 1 << 2;
        QTest::newRow("on the CR before the second") << a - 2 << 2;
        QTest::newRow("four empty lines before the second") << a - 8 << 2;
        QTest::newRow("between CR and LF of the second's first line") << a + 1 << 1;
        QTest::newRow("on the second's second empty line") << a + 2 << 1;
        QTest::newRow("inside the second's number line") << a + 12 << 1;
        QTest::newRow("one byte into the first") << 1 << 2;
        QTest::newRow("on the third's last byte") << int(unidas(e).size()) - 1 << 0;
    }
    void registroHFCVentana()
    {
        QFETCH(int, quitados);
        QFETCH(int, mostradas);
        CarpetaPrueba c;
        const QString ruta = c.en("Quiveral.HFC");
        const QStringList e = {entradaNumero(15, 0), entradaNumero(16, 1), entradaNumero(17, 2)};
        QVERIFY(EscribirArchivo(ruta, unidas(e)));
        const qint64 ventana = unidas(e).size() - quitados;
        QCOMPARE(Factura::LeerHFC(ruta, ventana), alReves(e).mid(0, mostradas).join(QString()));
    }
    // Every size of the read, against the entries that lie whole inside it.
    void registroHFCTodaVentana()
    {
        CarpetaPrueba c;
        const QString ruta = c.en("Quiveral.HFC");
        const QStringList e = {entradaNumero(15, 0),
                               entradaNumero(16, 1, QStringLiteral("GARITA\r\n\r\nNORTE")),
                               entradaNumero(17, 2, QStringLiteral("Q"), QString()), entradaNumero(18, 3)};
        const QByteArray log = unidas(e);
        QVERIFY(EscribirArchivo(ruta, log));
        for (qint64 ventana = 0; ventana <= log.size() + 1; ++ventana) {
            const qint64 desde = qMax<qint64>(0, log.size() - ventana);
            QStringList enteras;
            qint64 inicio = 0;
            for (const QString& entrada : e) {
                if (inicio >= desde)
                    enteras.prepend(entrada);
                inicio += Cp1252::codificar(entrada).size();
            }
            QVERIFY2(Factura::LeerHFC(ruta, ventana) == enteras.join(QString()),
                     qPrintable(QStringLiteral("the newest %1 bytes").arg(ventana)));
        }
    }

    // A log the earlier program began (each invoice at its head) and this
    // one went on (each at its end) is turned once into the order this
    // program keeps; the view then lists the same invoices newest first.
    void registroHFCHeredado_data()
    {
        QTest::addColumn<QString>("encabezado");
        QTest::addColumn<QString>("pie");
        QTest::addColumn<QList<int>>("numeros");
        QTest::addColumn<QList<int>>("minutos");
        const QList<int> seguidos{1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("default texts") << "    Q u i v e r a l"
                                       << "    GRACIAS" << seguidos << QList<int>{1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("empty lines inside") << "GARITA\r\n\r\n\r\nNORTE"
                                            << "\r\n\r\nPIE\r\n\r\n\r\n"
                                            << seguidos << QList<int>{1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("no footer") << "Q"
                                   << "" << seguidos << QList<int>{1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("one minute: the numbers tell") << "Q"
                                                      << "PIE" << seguidos << QList<int>{5, 5, 5, 5, 5, 5, 5};
        QTest::newRow("numbers going round past 999999")
            << "Q"
            << "PIE" << QList<int>{999997, 999998, 999999, 1, 2, 3, 4}
            << QList<int>{1, 2, 3, 60, 61, 1440, 1500};
        QTest::newRow("the clock gone back: the numbers tell")
            << "Q"
            << "PIE" << seguidos << QList<int>{50, 40, 30, 20, 10, 5, 1};
    }
    void registroHFCHeredado()
    {
        QFETCH(QString, encabezado);
        QFETCH(QString, pie);
        QFETCH(QList<int>, numeros);
        QFETCH(QList<int>, minutos);
        CarpetaPrueba c;
        const QString ruta = c.en("Quiveral.HFC");
        QStringList e;
        for (int i = 0; i < 7; ++i)
            e << entradaNumero(numeros[i], minutos[i], encabezado, pie);
        QVERIFY(EscribirArchivo(ruta, escritoAntes(e.mid(0, 5))));
        QVERIFY(Anexar(ruta, e[5]));
        QVERIFY(Anexar(ruta, e[6]));
        QVERIFY(Factura::LeerHFC(ruta, 1 << 20) != alReves(e).join(QString()));

        QCOMPARE(Factura::OrdenarHFC(ruta), Factura::OrdenHFC::Ordenado);
        QCOMPARE(LeerArchivo(ruta), girado(e.mid(0, 5), 5, e.mid(5)));
        QCOMPARE(Factura::LeerHFC(ruta, 1 << 20), vistaGirado(e.mid(0, 5), 5, e.mid(5)));
        // Once: a log in order is left alone, and goes on in order.
        const auto nodo = nodoDe(ruta);
        QCOMPARE(Factura::OrdenarHFC(ruta), Factura::OrdenHFC::EnOrden);
        QCOMPARE(nodoDe(ruta), nodo);
        e << entradaNumero(numeros[6] + 1, minutos[6] + 1, encabezado, pie);
        QVERIFY(Anexar(ruta, e[7]));
        QCOMPARE(Factura::OrdenarHFC(ruta), Factura::OrdenHFC::EnOrden);
        QCOMPARE(LeerArchivo(ruta), girado(e.mid(0, 5), 5, e.mid(5)));
        QCOMPARE(Factura::LeerHFC(ruta, 1 << 20), vistaGirado(e.mid(0, 5), 5, e.mid(5)));
    }

    // A log of 100,000 earlier invoices (45 MB) and 2 of this program is
    // turned in pieces, once; the view then shows the newest.
    void registroHFCHeredadoGrande()
    {
        CarpetaPrueba c;
        const QString ruta = c.en("Quiveral.HFC");
        QStringList e;
        for (int i = 1; i <= 100002; ++i)
            e << entradaNumero(i, i);
        QVERIFY(EscribirArchivo(ruta, escritoAntes(e.mid(0, 100000)) + unidas(e.mid(100000))));
        const auto nodo = nodoDe(ruta);
        QCOMPARE(Factura::OrdenarHFC(ruta), Factura::OrdenHFC::Ordenado);
        QVERIFY(nodoDe(ruta) != nodo);
        QVERIFY(LeerArchivo(ruta) == girado(e.mid(0, 100000), 100000, e.mid(100000)));
        const QString vista = *Factura::LeerHFC(ruta, 1 << 20);
        QVERIFY(vista.startsWith(e[100001] + e[100000] + e[99999]));

        const auto turnado = nodoDe(ruta);
        QCOMPARE(Factura::OrdenarHFC(ruta), Factura::OrdenHFC::EnOrden);
        QCOMPARE(nodoDe(ruta), turnado);
    }

    // A turn that cannot be written (a full disk, a failing flush or
    // rename) or whose folder another copy holds leaves the old log
    // byte-identical, and nothing beside it.
    void registroHFCHeredadoFallido_data()
    {
        QTest::addColumn<int>("caso");
        QTest::newRow("disk full (file size limit)") << 0;
        QTest::newRow("write cut short half way") << 1;
        QTest::newRow("flush fails") << 2;
        QTest::newRow("rename fails") << 3;
        QTest::newRow("Recursos held by another copy") << 4;
    }
    void registroHFCHeredadoFallido()
    {
        QFETCH(int, caso);
        CarpetaPrueba c;
        const QString ruta = c.en("Quiveral.HFC");
        QStringList e;
        for (int i = 1; i <= 5000; ++i)
            e << entradaNumero(i, i);
        const QByteArray viejo = escritoAntes(e);
        QVERIFY(EscribirArchivo(ruta, viejo));
        Factura::OrdenHFC orden;
        if (caso == 0) {
            LimiteEscritura limite(viejo.size() / 2);
            orden = Factura::OrdenarHFC(ruta);
        } else if (caso < 4) {
            const Archivos::Falla::Tipo tipos[] = {Archivos::Falla::Tipo::Escritura,
                                                   Archivos::Falla::Tipo::Vaciado,
                                                   Archivos::Falla::Tipo::Renombre};
            Archivos::InyectarFalla({tipos[caso - 1], viejo.size() / 2, QStringLiteral("Quiveral.HFC")});
            orden = Factura::OrdenarHFC(ruta);
            Archivos::QuitarFalla();
        } else {
            Cerrojo::FijarEspera(std::chrono::milliseconds(100));
            CerrojoAjeno otra(c.ruta());
            QVERIFY(otra.tomado());
            orden = Factura::OrdenarHFC(ruta);
            Cerrojo::FijarEspera(Cerrojo::kEspera);
        }
        QCOMPARE(orden, caso == 4 ? Factura::OrdenHFC::Ocupado : Factura::OrdenHFC::Fallido);
        QVERIFY(LeerArchivo(ruta) == viejo);
        QStringList quedan = QDir(c.ruta()).entryList(QDir::Files | QDir::Hidden);
        quedan.removeAll(QStringLiteral("Quiveral.LCK"));
        QCOMPARE(quedan, QStringList{QStringLiteral("Quiveral.HFC")});
        // The next try turns it.
        QCOMPARE(Factura::OrdenarHFC(ruta), Factura::OrdenHFC::Ordenado);
        QVERIFY(LeerArchivo(ruta) == girado(e, e.size()));
    }

    // The case of the earlier program's log with damage between two of its
    // invoices: ten inherited invoices (11 down to 2, newest first), 4,096
    // zero bytes written between 9 and 8 (the zeros take the line end that
    // began 8). The view lists them all, newest first, the damage between 9
    // and 8, before the turn and after it; the turn takes every invoice, on
    // both sides of the damage, and keeps every line and every zero byte.
    void diezHeredadasConDanoEnMedio()
    {
        CarpetaPrueba c;
        const QString ruta = c.en("Quiveral.HFC");
        QStringList e; // oldest first
        for (int n = 2; n <= 11; ++n)
            e << entradaNumero(n, n);
        const QByteArray ceros(4096, '\0');
        const QByteArray viejo = unidas(alReves(e.mid(7))) + ceros + unidas(alReves(e.mid(0, 7))) +
                                 QByteArray("\r\n").repeated(e.size());
        QVERIFY(EscribirArchivo(ruta, viejo));
        const QStringList esperada = {"11", "10", "9", "D", "8", "7", "6", "5", "4", "3", "2"};
        QCOMPARE(secuencia(*Factura::LeerHFC(ruta, 1 << 24)), esperada);

        QCOMPARE(Factura::OrdenarHFC(ruta), Factura::OrdenHFC::Ordenado);
        const QByteArray nuevo = LeerArchivo(ruta);
        QVERIFY(mismasLineas(viejo, nuevo));
        QCOMPARE(nuevo.count(ceros), 1);
        QCOMPARE(numerosEn(Cp1252::decodificar(nuevo)), desde(2, 11));
        QCOMPARE(secuencia(*Factura::LeerHFC(ruta, 1 << 24)), esperada);
        QCOMPARE(Factura::OrdenarHFC(ruta), Factura::OrdenHFC::EnOrden);
        QVERIFY(LeerArchivo(ruta) == nuevo);
    }

    // 20,000 invoices and damage at three places: 4,096 zero bytes between
    // two invoices, a line longer than any invoice's between two others,
    // and a hole of 1 MiB inside a third. Whatever the order on disk (the
    // earlier program's, this program's, or both), the view lists every
    // invoice once, newest first, and each damaged stretch in its place;
    // the log is turned whole (the same lines, the damaged bytes kept) or,
    // already in order, left byte for byte.
    void veinteMilConDanos_data()
    {
        QTest::addColumn<int>("heredadas");    // the first ones, newest first; the rest this program's
        QTest::addColumn<QList<int>>("danos"); // before invoice a, before b, inside c
        QTest::newRow("all the earlier program's") << 20000 << QList<int>{15000, 9000, 3000};
        QTest::newRow("all this program's") << 0 << QList<int>{5000, 11000, 17000};
        QTest::newRow("the earlier program's, then this one's") << 10000 << QList<int>{7000, 15001, 2000};
    }
    void veinteMilConDanos()
    {
        QFETCH(int, heredadas);
        QFETCH(QList<int>, danos);
        CarpetaPrueba c;
        const QString ruta = c.en("Quiveral.HFC");
        constexpr int kTotal = 20000;
        const QByteArray ceros(4096, '\0'), larga(100 * 1024, 'x');
        constexpr qint64 kHueco = 1 << 20;
        const QList<int> enDisco = ordenEnDisco(heredadas, kTotal);
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        for (int n : std::as_const(enDisco)) {
            const QByteArray b = Cp1252::codificar(entradaNumero(n, n % 1440));
            if (n == danos[0] || n == danos[1])
                QVERIFY(f.write(n == danos[0] ? ceros : larga) > 0);
            if (n == danos[2]) {
                QVERIFY(f.write(b.left(b.size() / 2)) > 0);
                QVERIFY(f.seek(f.pos() + kHueco));
                QVERIFY(f.write(b.mid(b.size() / 2)) > 0);
            } else {
                QVERIFY(f.write(b) == b.size());
            }
            if (heredadas > 0 && n == 1) // the line ends the earlier program added
                QVERIFY(f.write(QByteArray("\r\n").repeated(heredadas)) > 0);
        }
        f.close();
        // The view: newest first. Damage inside an invoice follows its
        // number; damage before one on disk stands between it and the
        // invoice on its other side.
        QStringList esperada;
        for (int n = kTotal; n >= 1; --n) {
            esperada << QString::number(n);
            const bool antesDeEsta = (n == danos[0] || n == danos[1]) && n > heredadas;
            const bool antesDeLaSiguiente = (n - 1 == danos[0] || n - 1 == danos[1]) && n - 1 <= heredadas;
            if (n == danos[2] || antesDeEsta || antesDeLaSiguiente)
                esperada << QStringLiteral("D");
        }
        const QByteArray viejo = LeerArchivo(ruta);
        QCOMPARE(secuencia(*Factura::LeerHFC(ruta, 1 << 24)), esperada);

        const Factura::OrdenHFC orden = Factura::OrdenarHFC(ruta);
        QCOMPARE(orden, heredadas > 1 ? Factura::OrdenHFC::Ordenado : Factura::OrdenHFC::EnOrden);
        const QByteArray nuevo = LeerArchivo(ruta);
        if (orden == Factura::OrdenHFC::EnOrden) {
            QVERIFY(nuevo == viejo);
        } else {
            QVERIFY(mismasLineas(viejo, nuevo));
            QCOMPARE(numerosEn(Cp1252::decodificar(nuevo)), desde(1, kTotal));
        }
        QCOMPARE(secuencia(*Factura::LeerHFC(ruta, 1 << 24)), esperada);
        QCOMPARE(Factura::OrdenarHFC(ruta), Factura::OrdenHFC::EnOrden);
    }

    // Logs of up to 1,500 invoices, the earlier program's, this one's or
    // both, with damage put in at random places (zero bytes, a line longer than
    // any invoice's or a hole, between two invoices or inside one, at the
    // log's start or end), with a fixed seed: the view lists every invoice
    // newest first and each damaged stretch in its place, before the turn
    // and after it; the turn keeps every line.
    void danosAlAzar()
    {
        QRandomGenerator azar(2);
        for (int ronda = 0; ronda < 30; ++ronda) {
            CarpetaPrueba c;
            const QString ruta = c.en("Quiveral.HFC");
            const int total = 3 + int(azar.bounded(1500u));
            const int heredadas = heredadasAlAzar(azar, total);
            // What stands before an invoice (0 none, 1 zeros, 2 a long line,
            // 3 a hole) and inside it (0 none, 1 zeros, 3 a hole).
            QList<int> antes(total + 2, 0), adentro(total + 1, 0);
            for (int k = int(azar.bounded(7u)); k > 0; --k) {
                const int n = 1 + int(azar.bounded(quint32(total)));
                if (azar.bounded(2u) == 0)
                    antes[n] = 1 + int(azar.bounded(3u));
                else
                    adentro[n] = azar.bounded(2u) == 0 ? 1 : 3;
            }
            // Damage both before an invoice and inside it, now and then.
            if (azar.bounded(2u) == 0) {
                const int n = 1 + int(azar.bounded(quint32(total)));
                antes[n] = 1 + int(azar.bounded(3u));
                adentro[n] = azar.bounded(2u) == 0 ? 1 : 3;
            }
            const int alFinal = azar.bounded(4u) == 0 ? 1 + int(azar.bounded(3u)) : 0;
            const auto escribirDano = [&](QFile& f, int tipo) {
                if (tipo == 3)
                    return f.seek(f.pos() + 4096 + azar.bounded(2u << 20));
                const QByteArray b =
                    tipo == 1 ? QByteArray(1 + int(azar.bounded(8000u)), '\0') : QByteArray(70 * 1024, 'x');
                return f.write(b) == b.size();
            };
            const QList<int> enDisco = ordenEnDisco(heredadas, total);
            QFile f(ruta);
            QVERIFY(f.open(QIODevice::WriteOnly));
            for (int n : std::as_const(enDisco)) {
                const QByteArray b = Cp1252::codificar(entradaNumero(n, n % 1440));
                if (antes[n])
                    QVERIFY(escribirDano(f, antes[n]));
                if (adentro[n]) {
                    QVERIFY(f.write(b.left(b.size() / 2)) > 0);
                    QVERIFY(escribirDano(f, adentro[n]));
                    QVERIFY(f.write(b.mid(b.size() / 2)) > 0);
                } else {
                    QVERIFY(f.write(b) == b.size());
                }
                if (heredadas > 0 && n == 1)
                    QVERIFY(f.write(QByteArray("\r\n").repeated(heredadas)) > 0);
            }
            if (alFinal)
                QVERIFY(escribirDano(f, alFinal) && (alFinal != 3 || f.resize(f.pos())));
            f.close();
            // Damage at the end shows first; damage inside an invoice after
            // its number. Damage before an invoice of this program's stands
            // after it; before one of the earlier program's, before it (after
            // the one above it on disk).
            QStringList esperada;
            const auto dano = [&](bool hay) {
                if (hay)
                    esperada << QStringLiteral("D");
            };
            dano(alFinal);
            dano(heredadas == total && antes[total]);
            for (int n = total; n >= 1; --n) {
                esperada << QString::number(n);
                dano(adentro[n]);
                dano(n > heredadas && antes[n]);
                dano(n - 1 >= 1 && n - 1 <= heredadas && antes[n - 1]);
            }
            const QString donde =
                QStringLiteral("round %1: %2 invoices, %3 earlier").arg(ronda).arg(total).arg(heredadas);
            const QByteArray viejo = LeerArchivo(ruta);
            QVERIFY2(secuencia(*Factura::LeerHFC(ruta, 1 << 24)) == esperada, qPrintable(donde));
            const Factura::OrdenHFC orden = Factura::OrdenarHFC(ruta);
            QVERIFY2(orden == (heredadas >= 2 ? Factura::OrdenHFC::Ordenado : Factura::OrdenHFC::EnOrden) ||
                         (orden == Factura::OrdenHFC::Dejado && antes[heredadas]),
                     qPrintable(donde));
            const QByteArray nuevo = LeerArchivo(ruta);
            QVERIFY2(orden == Factura::OrdenHFC::Ordenado ? mismasLineas(viejo, nuevo) : nuevo == viejo,
                     qPrintable(donde));
            QVERIFY2(secuencia(*Factura::LeerHFC(ruta, 1 << 24)) == esperada, qPrintable(donde));
            QVERIFY2(Factura::OrdenarHFC(ruta) ==
                         (orden == Factura::OrdenHFC::Dejado ? orden : Factura::OrdenHFC::EnOrden),
                     qPrintable(donde));
        }
    }

    // Logs of up to 800 invoices, the earlier program's, this one's or
    // both, with stretches of up to 5,000 bytes written over with zeros at
    // random places (entries cut short, their time or number lines lost,
    // the lines between entries gone), with a fixed seed: the view lists
    // the invoices it can read newest first, each once, before a turn and
    // after it, the damage where it stood; the turn keeps every line, or
    // leaves the log as it is where damage took what told two entries apart.
    void sobrescritoAlAzar()
    {
        QRandomGenerator azar(3);
        int giradas = 0;
        for (int ronda = 0; ronda < 80; ++ronda) {
            CarpetaPrueba c;
            const QString ruta = c.en("Quiveral.HFC");
            const int total = 3 + int(azar.bounded(800u));
            const int heredadas = heredadasAlAzar(azar, total);
            QByteArray b;
            for (int n = heredadas; n >= 1; --n)
                b += Cp1252::codificar(entradaNumero(n, n % 1440));
            b += QByteArray("\r\n").repeated(heredadas);
            for (int n = heredadas + 1; n <= total; ++n)
                b += Cp1252::codificar(entradaNumero(n, n % 1440));
            for (int k = int(azar.bounded(5u)); k > 0; --k) {
                const qsizetype en = azar.bounded(quint32(b.size()));
                const qsizetype largo = qMin<qsizetype>(1 + azar.bounded(5000u), b.size() - en);
                b.replace(en, largo, QByteArray(largo, '\0'));
            }
            QVERIFY(EscribirArchivo(ruta, b));
            const QString donde =
                QStringLiteral("round %1: %2 invoices, %3 earlier").arg(ronda).arg(total).arg(heredadas);
            const auto numeros = [&ruta] {
                QList<int> l;
                for (const QString& x : secuencia(*Factura::LeerHFC(ruta, 1 << 24)))
                    if (x != QStringLiteral("D"))
                        l << x.toInt();
                return l;
            };
            const QList<int> vistos = numeros();
            QVERIFY2(std::adjacent_find(vistos.begin(), vistos.end(), std::less_equal<int>()) == vistos.end(),
                     qPrintable(donde));
            const Factura::OrdenHFC orden = Factura::OrdenarHFC(ruta);
            const QByteArray nuevo = LeerArchivo(ruta);
            QVERIFY2(orden == Factura::OrdenHFC::Ordenado ? mismasLineas(b, nuevo) : nuevo == b,
                     qPrintable(donde));
            QVERIFY2(numeros() == vistos, qPrintable(donde));
            giradas += orden == Factura::OrdenHFC::Ordenado ? 1 : 0;
        }
        // Most logs begun by the earlier program were turned.
        QVERIFY2(giradas > 25, qPrintable(QString::number(giradas)));
    }

    // A damaged stretch between two inherited invoices that ends with a LF
    // alone (its CR lost), in a log of CR LF: turned, it would end its line
    // with the CR LF of the invoice after it, and a line would change. The
    // log is left as it is, and the view lists it newest first.
    void finalDistinto()
    {
        CarpetaPrueba c;
        const QString ruta = c.en("Quiveral.HFC");
        const QStringList e = {entradaNumero(1, 1), entradaNumero(2, 2), entradaNumero(3, 3)};
        const QByteArray viejo = unidas({e[2]}) + QByteArray(100, '\0') + "\n" + unidas({e[1]}).mid(2) +
                                 unidas({e[0]}) + QByteArray("\r\n").repeated(3);
        QVERIFY(EscribirArchivo(ruta, viejo));
        QCOMPARE(Factura::OrdenarHFC(ruta), Factura::OrdenHFC::Dejado);
        QVERIFY(LeerArchivo(ruta) == viejo);
        QCOMPARE(secuencia(*Factura::LeerHFC(ruta, 1 << 20)), (QStringList{"3", "D", "2", "1"}));
    }

    // This program's log ending in damage of any size (a hole of 600 MiB,
    // past the bound of a turn's copy; 3 MiB of zero bytes written): the
    // view passes over it once and lists every invoice, newest first.
    void finDanado_data()
    {
        QTest::addColumn<qint64>("hueco"); // a hole; 0: zero bytes written
        QTest::newRow("a hole of 600 MiB") << (qint64(600) << 20);
        QTest::newRow("3 MiB of zero bytes") << qint64(0);
    }
    void finDanado()
    {
        QFETCH(qint64, hueco);
        CarpetaPrueba c;
        const QString ruta = c.en("Quiveral.HFC");
        const QStringList e = {entradaNumero(1, 1), entradaNumero(2, 2), entradaNumero(3, 3)};
        QVERIFY(EscribirArchivo(ruta, unidas(e) + (hueco > 0 ? QByteArray() : QByteArray(3 << 20, '\0'))));
        if (hueco > 0)
            QVERIFY(QFile::resize(ruta, unidas(e).size() + hueco));
        QCOMPARE(Factura::OrdenarHFC(ruta), Factura::OrdenHFC::EnOrden);
        const QString vista = *Factura::LeerHFC(ruta, 1 << 24);
        QCOMPARE(secuencia(vista), (QStringList{"D", "3", "2", "1"}));
        QVERIFY(vista.endsWith(alReves(e).join(QString())));
    }

    // Invoices whose header or footer the operator changed from one to the
    // next in the format window (empty lines added at the top of the header
    // or the end of the footer, empty lines inside them, other texts): the
    // view lists every invoice once, newest first, each with all its lines,
    // and no damage; each with its own empty lines where the log's first
    // header and the footers tell them.
    void encabezadosCambiados_data()
    {
        QTest::addColumn<int>("ultima");     // invoices 2 to this one, oldest first
        QTest::addColumn<int>("otrasDesde"); // these have the other texts,
        QTest::addColumn<int>("otrasHasta"); // every `cada` of them
        QTest::addColumn<int>("cada");
        QTest::addColumn<QString>("encabezado"); // the other texts
        QTest::addColumn<QString>("pie");
        QTest::addColumn<bool>("exacto"); // the view gives each invoice back byte for byte
        const QString q = QStringLiteral("    Q u i v e r a l"), gracias = QStringLiteral("    GRACIAS");
        const QString mas = QStringLiteral("\r\n\r\n") + q;
        QTest::newRow("2-11, 2-6 with two more empty lines at the header's top")
            << 11 << 2 << 6 << 1 << mas << gracias << true;
        QTest::newRow("2-11, 7-11 with two more empty lines at the header's top")
            << 11 << 7 << 11 << 1 << mas << gracias << false;
        QTest::newRow("2-11, 2-6 with two more empty lines at the footer's end")
            << 11 << 2 << 6 << 1 << q << gracias + QStringLiteral("\r\n\r\n") << true;
        QTest::newRow("2-11, every other one with three and six empty lines inside its header and footer")
            << 11 << 2 << 11 << 2 << QStringLiteral("GARITA\r\n\r\n\r\n\r\nNORTE")
            << QStringLiteral("\r\n    GRACIAS\r\n\r\n\r\n\r\n\r\n\r\n\r\n    VUELVA PRONTO\r\n") << false;
        QTest::newRow("2-16,001, 2-8,001 with two more empty lines at the header's top")
            << 16001 << 2 << 8001 << 1 << mas << gracias << true;
    }
    void encabezadosCambiados()
    {
        QFETCH(int, ultima);
        QFETCH(int, otrasDesde);
        QFETCH(int, otrasHasta);
        QFETCH(int, cada);
        QFETCH(QString, encabezado);
        QFETCH(QString, pie);
        QFETCH(bool, exacto);
        CarpetaPrueba c;
        const QString ruta = c.en("Quiveral.HFC");
        QStringList e;
        for (int n = 2; n <= ultima; ++n) {
            const bool otra = n >= otrasDesde && n <= otrasHasta && (n - otrasDesde) % cada == 0;
            e << (otra ? entradaNumero(n, n % 1440, encabezado, pie) : entradaNumero(n, n % 1440));
        }
        const QByteArray log = unidas(e);
        QVERIFY(EscribirArchivo(ruta, log));
        const QString vista = *Factura::LeerHFC(ruta, 1 << 24);
        QCOMPARE(secuencia(vista), numeros(ultima, 2));
        if (exacto)
            QCOMPARE(vista, alReves(e).join(QString()));
        else
            QCOMPARE(sinVacias(vista), sinVacias(alReves(e).join(QString())));
        // In this program's order already: left as it is.
        QCOMPARE(Factura::OrdenarHFC(ruta), Factura::OrdenHFC::EnOrden);
        QVERIFY(LeerArchivo(ruta) == log);
    }

    // An earlier program's log of 50 invoices (newest first) whose newest 3
    // or 47 have another header, with two more empty lines at its top or two
    // fewer: turned whole (every invoice with all its lines, in issue
    // order, exactly the lines it held; each invoice byte for byte where the
    // newest one's header tells its empty lines), then shown 50 ... 1.
    void giroEncabezadosCambiados_data()
    {
        QTest::addColumn<int>("nuevas"); // the newest ones with the other header
        QTest::addColumn<bool>("mas");   // it has two more empty lines at its top (else the older ones)
        QTest::newRow("newest 3 with two more empty lines") << 3 << true;
        QTest::newRow("newest 47 with two more empty lines") << 47 << true;
        QTest::newRow("newest 3 with two fewer empty lines") << 3 << false;
        QTest::newRow("newest 47 with two fewer empty lines") << 47 << false;
    }
    void giroEncabezadosCambiados()
    {
        QFETCH(int, nuevas);
        QFETCH(bool, mas);
        CarpetaPrueba c;
        const QString ruta = c.en("Quiveral.HFC");
        const QString q = QStringLiteral("    Q u i v e r a l");
        QStringList e;
        for (int n = 1; n <= 50; ++n)
            e << entradaNumero(n, n, (n > 50 - nuevas) == mas ? QStringLiteral("\r\n\r\n") + q : q);
        const QByteArray viejo = escritoAntes(e);
        QVERIFY(EscribirArchivo(ruta, viejo));
        QCOMPARE(secuencia(*Factura::LeerHFC(ruta, 1 << 20)), numeros(50, 1));

        QCOMPARE(Factura::OrdenarHFC(ruta), Factura::OrdenHFC::Ordenado);
        const QByteArray nuevo = LeerArchivo(ruta);
        QVERIFY(mismasLineas(viejo, nuevo));
        QCOMPARE(numerosEn(Cp1252::decodificar(nuevo)), desde(1, 50));
        if (mas)
            QVERIFY(nuevo == girado(e, e.size()));
        const QString vista = *Factura::LeerHFC(ruta, 1 << 20);
        QCOMPARE(secuencia(vista), numeros(50, 1));
        QCOMPARE(sinVacias(vista), sinVacias(alReves(e).join(QString())));
        QCOMPARE(Factura::OrdenarHFC(ruta), Factura::OrdenHFC::EnOrden);
    }

    // Logs in neither order, as earlier builds (a turn made in part) and
    // numbers typed in the format window left them: shown newest first as
    // far as the numbers tell, damage in its place, and turned into that
    // order; a log whose numbers contradict the order it would take is
    // shown as it stands under a line that says so, and left as it is.
    void ordenPorNumeros_data()
    {
        QTest::addColumn<QStringList>(
            "disco"); // numbers; "D" 4,096 zero bytes; "L" the earlier program's line ends
        QTest::addColumn<QStringList>("vista"); // numbers and damage, newest first
        QTest::addColumn<Factura::OrdenHFC>("orden");
        QTest::addColumn<QList<int>>("girado"); // the numbers on disk after the turn
        const QStringList D{QStringLiteral("D")}, L{QStringLiteral("L")};
        QTest::newRow("turned in part, damage between the parts")
            << numeros(9, 11) + D + numeros(8, 2) + L << numeros(11, 9) + D + numeros(8, 2)
            << Factura::OrdenHFC::Ordenado << desde(2, 11);
        QTest::newRow("the newest three turned by an earlier build")
            << numeros(48, 50) + numeros(47, 1) + L << numeros(50, 1) << Factura::OrdenHFC::Ordenado
            << desde(1, 50);
        QTest::newRow("turned in part, then this program's")
            << numeros(48, 50) + numeros(47, 1) + L + numeros(51, 52) << numeros(52, 1)
            << Factura::OrdenHFC::Ordenado << desde(1, 52);
        QTest::newRow("this program's, a lower number typed")
            << numeros(1, 5) + numeros(3, 6) << numeros(6, 3) + numeros(5, 1) << Factura::OrdenHFC::EnOrden
            << desde(1, 5) + desde(3, 6);
        QTest::newRow("the earlier program's, a lower number typed")
            << numeros(5, 1) + numeros(10, 6) + L << numeros(5, 1) + numeros(10, 6)
            << Factura::OrdenHFC::Ordenado << desde(6, 10) + desde(1, 5);
        QTest::newRow("numbers that contradict the order on disk")
            << numeros(100, 51) + L + numeros(1, 50) << numeros(100, 51) + numeros(1, 50)
            << Factura::OrdenHFC::Dejado << desde(100, 51) + desde(1, 50);
    }
    void ordenPorNumeros()
    {
        QFETCH(QStringList, disco);
        QFETCH(QStringList, vista);
        QFETCH(Factura::OrdenHFC, orden);
        QFETCH(QList<int>, girado);
        CarpetaPrueba c;
        const QString ruta = c.en("Quiveral.HFC");
        QByteArray viejo;
        int facturas = 0;
        for (const QString& x : std::as_const(disco)) {
            if (x == u"D") {
                viejo += QByteArray(4096, '\0');
            } else if (x == u"L") {
                viejo += QByteArray("\r\n").repeated(facturas);
            } else {
                viejo += Cp1252::codificar(entradaNumero(x.toInt(), x.toInt() % 1440));
                ++facturas;
            }
        }
        QVERIFY(EscribirArchivo(ruta, viejo));
        const auto comprobar = [&] {
            const QString v = *Factura::LeerHFC(ruta, 1 << 20);
            QCOMPARE(secuencia(v), vista);
            QCOMPARE(v.startsWith(QStringLiteral("<<< El orden de emisión")),
                     orden == Factura::OrdenHFC::Dejado);
        };
        comprobar();
        QCOMPARE(Factura::OrdenarHFC(ruta), orden);
        const QByteArray nuevo = LeerArchivo(ruta);
        QVERIFY(orden == Factura::OrdenHFC::Ordenado ? mismasLineas(viejo, nuevo) : nuevo == viejo);
        QCOMPARE(numerosEn(Cp1252::decodificar(nuevo)), girado);
        comprobar();
        if (orden == Factura::OrdenHFC::Ordenado)
            QCOMPARE(Factura::OrdenarHFC(ruta), Factura::OrdenHFC::EnOrden);
    }

    // Bytes that are no invoice's, of any kind (random bytes; random bytes
    // with no zero byte, in short lines; plain text longer than a footer),
    // after 2,000 invoices or among them: one damaged stretch, shown as one
    // line with its size in its place, and every invoice newest first,
    // before a turn and after it.
    void basura_data()
    {
        QTest::addColumn<int>("tipo"); // 0 random bytes, 1 with no zero byte in short lines, 2 text
        QTest::addColumn<int>("largo");
        QTest::addColumn<int>("despues");   // the invoice it follows on disk (2,000: the log's end)
        QTest::addColumn<bool>("heredado"); // the earlier program's log (newest first)
        QTest::newRow("64 MiB of random bytes at the end") << 0 << (64 << 20) << 2000 << false;
        QTest::newRow("24 MiB of random bytes with no zero byte, in short lines, at the end")
            << 1 << (24 << 20) << 2000 << false;
        QTest::newRow("1 MiB of random bytes among the earlier program's") << 0 << (1 << 20) << 1001 << true;
        QTest::newRow("20,000 bytes of text among this program's") << 2 << 20000 << 1000 << false;
    }
    void basura()
    {
        QFETCH(int, tipo);
        QFETCH(int, largo);
        QFETCH(int, despues);
        QFETCH(bool, heredado);
        CarpetaPrueba c;
        const QString ruta = c.en("Quiveral.HFC");
        QRandomGenerator azar(7);
        QByteArray basura(largo, Qt::Uninitialized);
        azar.fillRange(reinterpret_cast<quint32*>(basura.data()), largo / 4);
        for (qsizetype i = 0; tipo != 0 && i < basura.size(); ++i) {
            if (tipo == 1)
                basura[i] = i % 40 == 39 ? '\n' : basura[i] == 0 ? 'x' : basura[i];
            else
                basura[i] = i % 60 >= 58 ? "\r\n"[i % 60 - 58] : char('A' + (i * 7 + i / 60) % 26);
        }
        // It begins and ends inside a line of its own.
        basura[0] = basura[basura.size() - 1] = 'x';
        const QList<int> enDisco = heredado ? desde(2000, 1) : desde(1, 2000);
        QByteArray viejo;
        for (int n : enDisco) {
            viejo += Cp1252::codificar(entradaNumero(n, n % 1440));
            if (n == despues)
                viejo += basura;
        }
        if (heredado)
            viejo += QByteArray("\r\n").repeated(2000);
        QVERIFY(EscribirArchivo(ruta, viejo));
        const QStringList esperada = despues == 2000
                                         ? QStringList{"D"} + numeros(2000, 1)
                                         : numeros(2000, 1001) + QStringList{"D"} + numeros(1000, 1);
        const QString marcador = QStringLiteral("<<< %1 bytes ilegibles >>>").arg(largo);
        const auto comprobar = [&] {
            const QString v = *Factura::LeerHFC(ruta, 1 << 24);
            QCOMPARE(secuencia(v), esperada);
            QCOMPARE(v.count(QStringLiteral("ilegibles")), 1);
            QVERIFY(v.contains(marcador));
        };
        comprobar();
        QCOMPARE(Factura::OrdenarHFC(ruta),
                 heredado ? Factura::OrdenHFC::Ordenado : Factura::OrdenHFC::EnOrden);
        QVERIFY(heredado ? mismasLineas(viejo, LeerArchivo(ruta)) : LeerArchivo(ruta) == viejo);
        if (heredado)
            comprobar();
    }

    // A turn keeps a hole as a hole: the turned log takes no more room on
    // disk than the old one, and reads the same.
    void giroConHuecos()
    {
        CarpetaPrueba c;
        const QString ruta = c.en("Quiveral.HFC");
        constexpr qint64 kHueco = qint64(256) << 20;
        {
            QFile f(ruta);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write(unidas({entradaNumero(3, 3), entradaNumero(2, 2)})) > 0);
            QVERIFY(f.seek(f.pos() + kHueco));
            QVERIFY(f.write(unidas({entradaNumero(1, 1)}) + QByteArray("\r\n").repeated(3)) > 0);
        }
        const qint64 tamano = QFileInfo(ruta).size();
        if (ocupado(ruta) >= kHueco)
            QSKIP("the file system keeps no holes");
        const QStringList esperada = {"3", "2", "D", "1"};
        QCOMPARE(secuencia(*Factura::LeerHFC(ruta, 1 << 20)), esperada);
        QCOMPARE(Factura::OrdenarHFC(ruta), Factura::OrdenHFC::Ordenado);
        QCOMPARE(QFileInfo(ruta).size(), tamano);
        QVERIFY2(ocupado(ruta) < (1 << 20), qPrintable(QString::number(ocupado(ruta))));
        QCOMPARE(numerosEn(Cp1252::decodificar(Archivos::LeerInicio(ruta, 4096).value_or(QByteArray()))),
                 desde(1, 1));
        QCOMPARE(secuencia(*Factura::LeerHFC(ruta, 1 << 20)), esperada);
    }

    // A turn killed at each of its steps (its temporary file made, a block
    // of it written, all of it written), then a start: the log stays as it
    // was until the start turns it, and no temporary file is left in
    // Recursos.
    void giroInterrumpido()
    {
        QStringList e;
        for (int n = 1; n <= 3000; ++n)
            e << entradaNumero(n, n % 1440);
        const QByteArray viejo = escritoAntes(e);
        QVERIFY(viejo.size() > (1 << 20)); // more than a block
        const QString op = Factura::kOperacionGiro + QStringLiteral(": ");
        for (const QString& paso :
             {QStringLiteral("temporal"), QStringLiteral("bloque"), QStringLiteral("escrito")}) {
            CarpetaPrueba c;
            const Programa g(c, QStringLiteral("No.FACTURA"), 3000);
            QVERIFY(g.valido && EscribirArchivo(g.hfc, viejo));
            QCOMPARE(facturaCaida(c.ruta(), op + paso, true), Caida::kCodigo);
            QVERIFY2(LeerArchivo(g.hfc) == viejo, qPrintable(paso));
            QVERIFY2(temporales(g.recursos).size() == 1, qPrintable(paso));
            // The start: the log made when missing, and turned.
            QVERIFY(!Factura::CrearHFC(g.hfc));
            QCOMPARE(Factura::OrdenarHFC(g.hfc), Factura::OrdenHFC::Ordenado);
            QVERIFY2(temporales(g.recursos).isEmpty(), qPrintable(paso));
            QVERIFY(LeerArchivo(g.hfc) == girado(e, e.size()));
        }
    }

    // Logs of up to 60 invoices, the earlier program's, this one's or both,
    // whose header and footer change now and then among texts with empty
    // lines at the top, inside and at the end (a header with three inside,
    // a footer with six), blank ones too, with a fixed seed: the view lists
    // every invoice once, newest first, each with all its lines, before the
    // turn and after it; the turn takes every one and keeps every line.
    void formatosAlAzar()
    {
        const QStringList encabezados = {
            QStringLiteral("    Q u i v e r a l"),
            QStringLiteral("\r\n\r\n    Q u i v e r a l"),
            QStringLiteral("GARITA\r\n\r\n\r\nNORTE"),
            QString(),
            QStringLiteral("\r\nA\r\n\r\n\r\n\r\nB\r\n"),
            QStringLiteral("        Q u i v e r a l\r\n    EXIJA SIEMPRE SU FACTURA\r\n")};
        const QStringList pies = {QStringLiteral("    GRACIAS"),
                                  QString(),
                                  QStringLiteral("\r\n\r\n"),
                                  QStringLiteral("\r\n    GRACIAS POR PREFERIRNOS\r\n"),
                                  QStringLiteral("PIE\r\n\r\n\r\n\r\n\r\n\r\n\r\nOTRO"),
                                  QStringLiteral("A\r\n\r\n\r\n")};
        QRandomGenerator azar(11);
        for (int ronda = 0; ronda < 80; ++ronda) {
            CarpetaPrueba c;
            const QString ruta = c.en("Quiveral.HFC");
            const int total = 2 + int(azar.bounded(60u));
            const int heredadas = heredadasAlAzar(azar, total);
            QStringList e;
            qsizetype encabezado = 0, pie = 0;
            for (int n = 1; n <= total; ++n) {
                if (azar.bounded(4u) == 0)
                    encabezado = azar.bounded(quint32(encabezados.size()));
                if (azar.bounded(4u) == 0)
                    pie = azar.bounded(quint32(pies.size()));
                e << entradaNumero(n, n % 1440, encabezados[encabezado], pies[pie]);
            }
            const QByteArray viejo =
                (heredadas > 0 ? escritoAntes(e.mid(0, heredadas)) : QByteArray()) + unidas(e.mid(heredadas));
            QVERIFY(EscribirArchivo(ruta, viejo));
            const QString donde =
                QStringLiteral("round %1: %2 invoices, %3 earlier").arg(ronda).arg(total).arg(heredadas);
            const auto comprobar = [&] {
                const QString v = *Factura::LeerHFC(ruta, 1 << 24);
                return secuencia(v) == numeros(total, 1) &&
                       sinVacias(v) == sinVacias(alReves(e).join(QString()));
            };
            QVERIFY2(comprobar(), qPrintable(donde));
            const Factura::OrdenHFC orden = Factura::OrdenarHFC(ruta);
            QVERIFY2(orden == (heredadas >= 2 ? Factura::OrdenHFC::Ordenado : Factura::OrdenHFC::EnOrden),
                     qPrintable(donde));
            const QByteArray nuevo = LeerArchivo(ruta);
            QVERIFY2(orden == Factura::OrdenHFC::Ordenado ? mismasLineas(viejo, nuevo) : nuevo == viejo,
                     qPrintable(donde));
            QVERIFY2(comprobar(), qPrintable(donde));
        }
    }

    // The number and the log entry are written together, or neither: a
    // failing disk at either file, Recursos held by another copy, a format
    // that cannot be read.
    void emitir_data()
    {
        QTest::addColumn<int>("caso");
        QTest::newRow("issued") << 0;
        QTest::newRow("the log's write fails") << 1;
        QTest::newRow("the format's write fails") << 2;
        QTest::newRow("the log's flush fails") << 3;
        QTest::newRow("Recursos held by another copy") << 4;
        QTest::newRow("the format cut short") << 5;
        QTest::newRow("a folder in the log's place") << 6;
        QTest::newRow("the log deleted after start-up: made anew") << 7;
    }
    void emitir()
    {
        QFETCH(int, caso);
        CarpetaPrueba c;
        const Programa g(c, QStringLiteral("No.FACTURA"), 7);
        QVERIFY(g.valido);
        const QString &recursos = g.recursos, &fta = g.fta, &hfc = g.hfc;
        const RegistroFTA r = *FormatosImpresion::CargarFTA(fta);
        if (caso == 5)
            QVERIFY(EscribirArchivo(fta, r.codificar().left(6000)));
        if (caso == 6)
            QVERIFY(QDir().mkpath(hfc));
        else if (caso != 7)
            QVERIFY(EscribirArchivo(hfc, unidas({entradaNumero(7, 1)})));
        const QByteArray ftaAntes = LeerArchivo(fta), hfcAntes = LeerArchivo(hfc);
        const QString archivos[] = {{},
                                    QStringLiteral("Quiveral.HFC"),
                                    QStringLiteral("Quiveral.FTA"),
                                    QStringLiteral("Quiveral.HFC")};
        if (caso >= 1 && caso <= 3)
            Archivos::InyectarFalla(
                {caso == 3 ? Archivos::Falla::Tipo::Vaciado : Archivos::Falla::Tipo::Escritura, 10,
                 archivos[caso]});
        std::unique_ptr<CerrojoAjeno> otra;
        if (caso == 4) {
            Cerrojo::FijarEspera(std::chrono::milliseconds(100));
            otra = std::make_unique<CerrojoAjeno>(recursos);
            QVERIFY(otra->tomado());
        }
        RegistroFTA dado;
        const auto hecho = Factura::Emitir(c.ruta(), RegistroFTA{}, [&](const RegistroFTA& f) {
            dado = f;
            return entradaNumero(f.Numero, 2);
        });
        Archivos::QuitarFalla();
        otra.reset();
        Cerrojo::FijarEspera(Cerrojo::kEspera);
        using Estado = FormatosImpresion::ResultadoFTA::Estado;
        const Estado esperado[] = {Estado::Hecho,      Estado::NoGuardado, Estado::NoGuardado,
                                   Estado::NoGuardado, Estado::Ocupado,    Estado::Ilegible,
                                   Estado::NoGuardado, Estado::Hecho};
        QCOMPARE(hecho.estado, esperado[caso]);
        if (caso == 0 || caso == 7) {
            QCOMPARE(hecho->Numero, 8);
            QCOMPARE(dado, *hecho);
            QCOMPARE(FormatosImpresion::CargarFTA(fta)->Numero, 8);
            QVERIFY(LeerArchivo(hfc) == hfcAntes + unidas({entradaNumero(8, 2)}));
        } else {
            QVERIFY(LeerArchivo(fta) == ftaAntes);
            QVERIFY(caso == 6 ? QFileInfo(hfc).isDir() : LeerArchivo(hfc) == hfcAntes);
        }
        // Nothing left to put back: where the disk would not sync the failed
        // write's undo, the journal stays whole for the next lock, which
        // changes nothing more and empties it.
        {
            const Cerrojo siguiente(recursos);
        }
        if (caso != 0 && caso != 7)
            QVERIFY(LeerArchivo(fta) == ftaAntes);
        QVERIFY(Diario::Vacio(recursos));
    }

    // A gate killed at any point of issuing an invoice, from before the
    // lock to just before the paper, then started again: every number the
    // invoice format holds has its entry in the log, once, with no gap.
    void caidaEnCadaPaso()
    {
        CarpetaPrueba c;
        const Programa g(c, QStringLiteral("FAC"), 0);
        QVERIFY(g.valido && Factura::CrearHFC(g.hfc));
        const QString &recursos = g.recursos, &fta = g.fta, &hfc = g.hfc;
        const QString op = Factura::kOperacionFactura + QStringLiteral(": ");
        const QStringList pasos = {op + QStringLiteral("Recursos"), op + Caida::kDiario,
                                   op + QStringLiteral("Quiveral.FTA"), op + QStringLiteral("Quiveral.HFC"),
                                   op + QStringLiteral("Impresora")};
        const auto cuadra = [&] {
            const qint32 numero = FormatosImpresion::CargarFTA(fta)->Numero;
            return numerosEn(Cp1252::decodificar(LeerArchivo(hfc)), QStringLiteral("FAC")) ==
                   desde(1, numero);
        };
        int emitidas = 0;
        for (const QString& paso : pasos) {
            QCOMPARE(facturaCaida(c.ruta(), paso), Caida::kCodigo);
            // The kill after the writes keeps the invoice; any earlier one
            // leaves none once put back.
            if (paso.endsWith(u"Impresora"))
                ++emitidas;
            QCOMPARE(facturaCaida(c.ruta()), 0);
            ++emitidas;
            QVERIFY2(cuadra(), qPrintable(paso));
            QCOMPARE(FormatosImpresion::CargarFTA(fta)->Numero, emitidas);
            QVERIFY(Diario::Vacio(recursos));
        }
        // Put back by whoever next takes the lock, even with no invoice after.
        QCOMPARE(facturaCaida(c.ruta(), op + QStringLiteral("Quiveral.HFC")), Caida::kCodigo);
        QVERIFY(!Diario::Vacio(recursos));
        {
            const Cerrojo cerrojo(recursos);
        }
        QVERIFY(Diario::Vacio(recursos));
        QVERIFY(cuadra());
        QCOMPARE(FormatosImpresion::CargarFTA(fta)->Numero, emitidas);
    }
};

QTEST_GUILESS_MAIN(TstRegistroFacturas)
#include "tst_registrofacturas.moc"
