// The receipt printer's choice, the entry ticket and the invoice as printed,
// on the recording printer, and the invoice log.
#include "archivos.h"
#include "cerrojo.h"
#include "cerrojoajeno.h"
#include "cp1252.h"
#include "factura.h"
#include "guion.h"
#include "impresoragrabadora.h"
#include "limiteescritura.h"
#include "registro_prueba.h"
#include "tiquete.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <algorithm>
#include <sys/stat.h>

namespace {

const QString kEsc = QString(QChar(27));

QList<ColaImpresion> colas()
{
    return {{QStringLiteral("Oficina"), QStringLiteral("Laser del pasillo")},
            {QStringLiteral("Termica_58mm"), QStringLiteral("Recibos entrada")},
            {QStringLiteral("Termica_80mm"), QStringLiteral("Recibos salida")}};
}

DatosTiquete tiqueteBase()
{
    DatosTiquete d;
    d.formato.Impresora = QStringLiteral("Termica_58mm");
    d.formato.DimFuente = 10.5f;
    d.formato.Encabezado = QStringLiteral("        Q u i v e r a l\r\n      B I E N V E N I D O\r\n   ");
    d.formato.Pie = QStringLiteral("\r\n     CONSERVE ESTE TIQUETE\r\n");
    d.porteria = QStringLiteral("01");
    d.estampa = QStringLiteral("08:15  (13/12/2026)");
    d.ficha = QStringLiteral("12");
    const QString etiquetas[5] = {"PLACA/DOCUMENTO ", "NOMBRE ", "APELLIDO ", "TELEFONO ", "OBSERVACION "};
    const QString valores[5] = {"abc123", " juan ", "pérez", "555", "una observación muy larga de verdad"};
    for (int i = 0; i < 5; ++i) {
        d.etiquetas[i] = etiquetas[i];
        d.valores[i] = valores[i];
    }
    d.imprimir[0] = d.imprimir[1] = true;
    d.categoria = QStringLiteral("AUTOMOVIL");
    d.hoy = QDate(2026, 12, 13);
    return d;
}

// The lines one printout gives on the recording printer.
template <class D> QStringList imprimir(const D& d, bool (*imprimirEn)(Hoja&, const D&))
{
    ImpresoraGrabadora i;
    auto hoja = Impresion::Comenzar(&i, QStringLiteral("A"), d.formato.DimFuente);
    imprimirEn(*hoja, d);
    return i.documentos.value(0).lineas;
}

QStringList imprimirTiquete(const DatosTiquete& d)
{
    return imprimir(d, &Tiquete::Imprimir);
}

ino_t nodoDe(const QString& ruta)
{
    struct stat st {};
    return ::stat(QFile::encodeName(ruta).constData(), &st) == 0 ? st.st_ino : ino_t(0);
}

QStringList imprimirFactura(const DatosFactura& d)
{
    return imprimir(d, &Factura::Imprimir);
}

const QStringList kFinTiquete = {
    "  -------------------------------", "  ", "       CONSERVE ESTE TIQUETE", "  ", "  ", "  ", "  ."};

} // namespace

class TstImpresion : public QObject {
    Q_OBJECT

private slots:
    void eleccion_data()
    {
        QTest::addColumn<QString>("almacenado");
        QTest::addColumn<QString>("cola");
        QTest::newRow("nombre, mayúsculas y blancos") << " termica_58mm "
                                                      << "Termica_58mm";
        QTest::newRow("descripción") << "recibos SALIDA"
                                     << "Termica_80mm";
        QTest::newRow("ninguna") << "Otra"
                                 << "";
        QTest::newRow("vacío") << "   "
                               << "";
    }
    void eleccion()
    {
        QFETCH(QString, almacenado);
        QFETCH(QString, cola);
        QCOMPARE(Impresion::BuscarCola(colas(), almacenado), cola);
    }

    // The current queue starts at the default and moves only on a match.
    void impresoraActual()
    {
        ImpresoraGrabadora i;
        i.lista = colas();
        i.porDefecto = QStringLiteral("Oficina");
        QString actual;
        QCOMPARE(Impresion::ElegirImpresora(i, actual, QStringLiteral("nada")), QStringLiteral("Oficina"));
        QCOMPARE(Impresion::ElegirImpresora(i, actual, QStringLiteral("termica_58MM")),
                 QStringLiteral("Termica_58mm"));
        QCOMPARE(Impresion::ElegirImpresora(i, actual, QStringLiteral("Termica_80mm")),
                 QStringLiteral("Termica_80mm"));
        QCOMPARE(Impresion::ElegirImpresora(i, actual, QString()), QStringLiteral("Termica_80mm"));

        // No queue at all: nothing to print on, no document.
        ImpresoraGrabadora vacia;
        QString ninguna;
        QVERIFY(Impresion::ElegirImpresora(vacia, ninguna, QStringLiteral("Termica_58mm")).isEmpty());
        QVERIFY(!Impresion::Comenzar(&vacia, ninguna, 10.5f));
        QVERIFY(vacia.documentos.isEmpty());
    }

    void lineasComunes()
    {
        QCOMPARE(Impresion::LineaTotal(QStringLiteral("$         "), QStringLiteral("12500.00")),
                 QString(15, u' ') + QStringLiteral("TOTAL $ 12500.00"));
        QCOMPARE(Impresion::LineaTotal(QStringLiteral("$"), QStringLiteral("12500.00")).size(), 31);
        QCOMPARE(Impresion::LineaTotal(QStringLiteral("0123456789"), QStringLiteral("12500.00")),
                 QString(6, u' ') + QStringLiteral("TOTAL 0123456789 12500.00"));
        QCOMPARE(Impresion::EtiquetaCampo(QStringLiteral(" OBSERVACION ")), QStringLiteral("OBSERVACI : "));
        QCOMPARE(Impresion::EtiquetaCampo(QStringLiteral("NOMBRE ")), QStringLiteral("   NOMBRE : "));
    }

    void tiquete()
    {
        const QStringList esperado = QStringList{"          Q u i v e r a l",
                                                 "        B I E N V E N I D O",
                                                 "  ",
                                                 "N   No.FICHA  12              P01",
                                                 "N HORA/FECHA  08:15  (13/12/2026)",
                                                 "  -------------------------------",
                                                 "N PLACA/DOC : ABC123",
                                                 "     NOMBRE : JUAN",
                                                 "N CATEGORIA : AUTOMOVIL"} +
                                     kFinTiquete;
        QCOMPARE(imprimirTiquete(tiqueteBase()), esperado);
    }

    void tiqueteCamposFotoCodigo()
    {
        DatosTiquete d = tiqueteBase();
        for (bool& b : d.imprimir)
            b = false;
        d.imprimir[4] = true;
        d.formato.Foto = -1;
        d.formato.DimFuente = 7;
        d.foto = QImage(32, 24, QImage::Format_RGB32);
        d.codigoBarras = true;
        d.codigo = QStringLiteral("A1B2C3D4E5F6");
        d.maxEntrada = QStringLiteral("10");
        const QStringList l = imprimirTiquete(d);
        const qsizetype i = l.indexOf("  -------------------------------");
        // "--" at 7 points is 168 twips wide on the recording printer.
        QCOMPARE(l.mid(i + 1, 8),
                 (QStringList{"  OBSERVACI : UNA OBSERVACIÓN MUY", "N CATEGORIA : AUTOMOVIL",
                              "  ===============================", "[FOTO 2240 x 1680 en 168]",
                              "  ===============================", "[CODE39 *A1B2C3D4E5F6* 420 en 168]",
                              "  ===============================", "N        VALIDO 10 ENTRADAS"}));
    }

    void validez_data()
    {
        QTest::addColumn<QString>("n");
        QTest::addColumn<int>("modo");
        QTest::addColumn<QDate>("hoy");
        QTest::addColumn<QString>("linea");
        QTest::newRow("10 entradas") << "10" << 0 << QDate(2026, 12, 13) << "       VALIDO 10 ENTRADAS";
        QTest::newRow("2 entradas") << "2" << 0 << QDate(2026, 12, 13) << "       VALIDO 2 ENTRADAS";
        QTest::newRow("1 entrada") << "1" << 0 << QDate(2026, 12, 13) << "";
        QTest::newRow("30 días") << "30" << 1 << QDate(2025, 3, 15) << "VALIDO 30 DIA(S)   (13/04/2025)";
        QTest::newRow("1 día") << "1" << 1 << QDate(2025, 3, 15) << "VALIDO 1 DIA(S)    (15/03/2025)";
        QTest::newRow("0 días") << "0" << 1 << QDate(2025, 3, 15) << "";
    }
    void validez()
    {
        QFETCH(QString, n);
        QFETCH(int, modo);
        QFETCH(QDate, hoy);
        QFETCH(QString, linea);
        QCOMPARE(Tiquete::LineaValidez(n, modo, hoy), linea);
        if (modo == 1 && !linea.isEmpty())
            QCOMPARE(linea.size(), 31);
    }

    // With all flags, photo and barcode off: the rule, then the category; no "=" anywhere.
    void tiqueteSinNada()
    {
        DatosTiquete d = tiqueteBase();
        d.imprimir[0] = d.imprimir[1] = false;
        const QStringList l = imprimirTiquete(d);
        const qsizetype i = l.indexOf("  -------------------------------");
        QCOMPARE(l[i + 1], QStringLiteral("N CATEGORIA : AUTOMOVIL"));
        QVERIFY(!l.join(u'\n').contains(u'='));
    }

    void impuesto_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<float>("tasa");
        QTest::addColumn<QString>("bloque");
        QTest::newRow("19%")
            << qint64(11900) << 19.0f
            << "===============================\r\n     BASE 10000.00\r\n IMPUESTO  1900.00 (19.00%)";
        QTest::newRow("16%")
            << qint64(100) << 16.0f
            << "===============================\r\n     BASE 86.21\r\n IMPUESTO 13.79 (16.00%)";
        QTest::newRow("0") << qint64(100) << 0.0f << "";
        QTest::newRow("negativa") << qint64(100) << -5.0f << "";
    }
    void impuesto()
    {
        QFETCH(qint64, total);
        QFETCH(float, tasa);
        QFETCH(QString, bloque);
        QCOMPARE(Factura::BloqueImpuesto(Importe::DesdeEntero(total), tasa, u'.'), bloque);
    }

    void facturaEstancia()
    {
        DatosFactura d = facturaBase();
        d.tasa = 19;
        d.total = Importe::DesdeEntero(11900);
        d.conCambio = true;
        d.efectivo = Importe::DesdeEntero(20000);
        d.cambio = Importe::DesdeEntero(8100);
        const QStringList esperado = {"          Q u i v e r a l",
                                      "  ",
                                      "N No.FACTURA  15              P01",
                                      "N HORA/FECHA  08:15  (13/12/2026)",
                                      "  -------------------------------",
                                      "N PLACA/DOC : ABC123",
                                      "     NOMBRE : JUAN",
                                      "  -------------------------------",
                                      "    ENTRADA : 07:00  (13/12/2026)",
                                      "     SALIDA : 08:15  (13/12/2026)",
                                      "N CATEGORIA : AUTOMOVIL",
                                      "N    TIEMPO : 1 Hora(s) 15 Minuto(s)",
                                      "  ===============================",
                                      "       BASE 10000.00",
                                      "   IMPUESTO  1900.00 (19.00%)",
                                      "  ===============================",
                                      "N " + QString(15, u' ') + "TOTAL $ 11900.00",
                                      "   EFECTIVO 20000.00",
                                      "     CAMBIO  8100.00",
                                      "  -------------------------------",
                                      "      GRACIAS",
                                      "  ",
                                      "  ",
                                      "  ."};
        QCOMPARE(imprimirFactura(d), esperado);
    }

    void facturaArticulos()
    {
        DatosFactura d = facturaBase();
        d.cuerpo = QStringLiteral("GASEOSA           2        5.00\r\nPAPAS             1     1234.50  ");
        d.total = Importe::DesdeDiezmilesimas(12395000);
        d.marca = u',';
        const QStringList l = imprimirFactura(d);
        QCOMPARE(l.mid(4, 6),
                 (QStringList{"  -------------------------------", "  DESCRIPCION     CANT      VALOR",
                              "  -------------------------------", "  GASEOSA           2        5.00",
                              "  PAPAS             1     1234.50", "  ==============================="}));
        QCOMPARE(l[10], "N " + QString(16, u' ') + "TOTAL $ 1239,50");
        QVERIFY(!l.join(u'\n').contains(QStringLiteral("EFECTIVO")));
    }

    void entradaHFC()
    {
        DatosFactura d = facturaBase();
        d.conCambio = true;
        d.efectivo = Importe::DesdeEntero(20000);
        const QString esperado =
            "\r\n\r\n\r\n"
            "        Q u i v e r a l\r\n\r\n"
            "No.FACTURA  15              P01\r\n"
            "HORA/FECHA  08:15  (13/12/2026)\r\n"
            "-------------------------------\r\n"
            "PLACA/DOC : ABC123\r\n   NOMBRE : JUAN\r\n-------------------------------\r\n"
            "  ENTRADA : 07:00  (13/12/2026)\r\n   SALIDA : 08:15  (13/12/2026)\r\n"
            "CATEGORIA : AUTOMOVIL\r\n   TIEMPO : 1 Hora(s) 15 Minuto(s)\r\n"
            "===============================\r\n"
            "               TOTAL $ 12500.00\r\n"
            "-------------------------------\r\n"
            "    GRACIAS\r\n\r\n\r\n\r\n"
            "\r\n\r\n\r\n";
        QCOMPARE(Factura::EntradaHFC(d), esperado);
        d.tasa = 16;
        QVERIFY(Factura::EntradaHFC(d).contains("(16.00%)\r\n===="));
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
        QCOMPARE(LeerArchivo(ruta), unidas(e));
        QCOMPARE(Factura::LeerHFC(ruta, 1 << 20), alReves(e).join(QString()));
        // Once: a log in order is left alone, and goes on in order.
        const auto nodo = nodoDe(ruta);
        QCOMPARE(Factura::OrdenarHFC(ruta), Factura::OrdenHFC::EnOrden);
        QCOMPARE(nodoDe(ruta), nodo);
        e << entradaNumero(numeros[6] + 1, minutos[6] + 1, encabezado, pie);
        QVERIFY(Anexar(ruta, e[7]));
        QCOMPARE(Factura::OrdenarHFC(ruta), Factura::OrdenHFC::EnOrden);
        QCOMPARE(LeerArchivo(ruta), unidas(e));
        QCOMPARE(Factura::LeerHFC(ruta, 1 << 20), alReves(e).join(QString()));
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
        QVERIFY(LeerArchivo(ruta) == unidas(e));
        const QString vista = *Factura::LeerHFC(ruta, 1 << 20);
        QVERIFY(vista.startsWith(e[100001] + e[100000] + e[99999]));

        const auto turnado = nodoDe(ruta);
        QCOMPARE(Factura::OrdenarHFC(ruta), Factura::OrdenHFC::EnOrden);
        QCOMPARE(nodoDe(ruta), turnado);
        QVERIFY(LeerArchivo(ruta) == unidas(e));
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
        QVERIFY(LeerArchivo(ruta) == unidas(e));
    }
};

QTEST_GUILESS_MAIN(TstImpresion)
#include "tst_impresion.moc"
