// The invoice log under damage, order and crashes: the turn of a log begun
// newest first is bounded and exact, the view shows the newest invoice
// first whatever the order on disk, and every invoice number issued has
// its entry in the log, whatever point a gate is killed at.
#include "archivos.h"
#include "cerrojo.h"
#include "cerrojoajeno.h"
#include "diario.h"
#include "guion.h"
#include "registro_prueba.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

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

// Runs the gate that issues one invoice: its exit code, -1 when it did not end.
int facturaCaida(const QString& programa, const QString& paso = {})
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.setWorkingDirectory(programa);
    p.start(QStringLiteral(QUIVERAL_FACTURA_CAIDA),
            paso.isEmpty() ? QStringList{programa} : QStringList{programa, QStringLiteral("--paso"), paso});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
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
        // The view passes over the damaged end: the newest invoice first.
        const QList<int> vistos = numerosEn(*Factura::LeerHFC(ruta, 1 << 20));
        const QList<int> recientes = danado.contains("No.FACTURA") ? QList<int>{4} : QList<int>{3, 2, 1};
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
        QCOMPARE(numerosEn(*Factura::LeerHFC(ruta, 1 << 20)), (QList<int>{3, 2, 1}));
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
        QVERIFY(LeerArchivo(ruta) == unidas(e));
        QCOMPARE(*Factura::LeerHFC(ruta, 1 << 20), alReves(e).join(QString()));
    }

    // The turn gives back each invoice whole, its own empty lines included,
    // whatever its footer ends with and however many line ends the earlier
    // program left after the last.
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
        QVERIFY(LeerArchivo(ruta) == unidas(e + QStringList{sigue}));
        // The view gives each back whole, the newest first.
        QCOMPARE(*Factura::LeerHFC(ruta, 1 << 20), alReves(e + QStringList{sigue}).join(QString()));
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
