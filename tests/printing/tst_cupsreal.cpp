// Printing on a real print system. Run by cups_real.sh twice: with a
// private CUPS server holding a cups-pdf queue "Termica_58mm" (whose PDF the
// script checks) and a stopped queue "Detenida" (QUIVERAL_CUPS_PRIVADO=1),
// and with the server's socket gone, as on a machine where CUPS is not
// running (QUIVERAL_CUPS_PRIVADO=apagado). Skipped when run on its own.
#include "almacen.h"
#include "impresoraqt.h"
#include "puerta.h"
#include "tiquete.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace {

QString servidor()
{
    return qEnvironmentVariable("QUIVERAL_CUPS_PRIVADO");
}

// A gate printing on the real print system, ticket and invoice printing on
// with both formats naming `cola`.
struct GaritaCups : Puerta {
    ImpresoraQt cups;
    Form1& abrir(const QString& cola)
    {
        ajustarServicios = [this](Servicios& s) {
            s.impresora = &cups;
        };
        QDir().mkpath(en(QStringLiteral("Recursos")));
        RegistroTQE tqe;
        tqe.Impresora = cola;
        RegistroFTA fta;
        fta.Impresora = cola;
        fta.Prefijo = QStringLiteral("FAC") + QChar(27);
        fta.Numero = 7;
        FormatosImpresion::GuardarTQE(en(QStringLiteral("Recursos/Quiveral.TQE")), tqe);
        FormatosImpresion::GuardarFTA(en(QStringLiteral("Recursos/Quiveral.FTA")), fta);
        Form1& f = arrancarQuieta();
        f.EstadoBoton[10] = 1;
        f.EstadoBoton[14] = 1;
        return f;
    }
};

} // namespace

class TstCupsReal : public QObject {
    Q_OBJECT

private slots:
    void tiqueteEnLaCola()
    {
        if (servidor() != u"1")
            QSKIP("needs the private print server of cups_real.sh");
        ImpresoraQt impresora;
        QString actual;
        const QString cola = Impresion::ElegirImpresora(impresora, actual, QStringLiteral(" termica_58mm "));
        QCOMPARE(cola, QStringLiteral("Termica_58mm"));

        DatosTiquete d;
        d.formato.Impresora = QStringLiteral(" termica_58mm ");
        d.formato.DimFuente = 7;
        d.formato.Encabezado = QStringLiteral("        Q u i v e r a l");
        d.formato.Pie = QStringLiteral("     CONSERVE ESTE TIQUETE");
        d.porteria = QStringLiteral("01");
        d.estampa = QStringLiteral("08:15  (13/12/2026)");
        d.ficha = QStringLiteral("12");
        d.categoria = QStringLiteral("AUTOMOVIL");
        d.codigoBarras = true;
        d.codigo = QStringLiteral("A1B2C3D4E5F6");
        auto hoja = Impresion::Comenzar(&impresora, cola, d.formato.DimFuente);
        QVERIFY(hoja);
        QVERIFY(Tiquete::Imprimir(*hoja, d));
    }

    // A stopped queue and a queue that is not there take no document.
    void colaQueNoRecibe()
    {
        if (servidor() != u"1")
            QSKIP("needs the private print server of cups_real.sh");
        ImpresoraQt impresora;
        const QList<ColaImpresion> colas = impresora.colas();
        QVERIFY(std::any_of(colas.cbegin(), colas.cend(),
                            [](const ColaImpresion& c) { return c.nombre == u"Detenida"; }));
        QVERIFY(!impresora.comenzar(QStringLiteral("Detenida")));
        QVERIFY(!impresora.comenzar(QStringLiteral("No_Existe")));
    }

    // An entry and a sale printing on a stopped queue, or with no print
    // system: the box naming the printer after each operation, the token
    // inside, the sale's invoice number issued and logged.
    void operacionesSinPapel()
    {
        if (servidor().isEmpty())
            QSKIP("needs cups_real.sh");
        const bool apagado = servidor() == u"apagado";
        GaritaCups p;
        Form1& f = p.abrir(QStringLiteral("Detenida"));
        QCOMPARE(ImpresoraQt().colas().isEmpty(), apagado);
        const QString causa =
            apagado
                ? QStringLiteral("No hay ninguna impresora instalada, o el servicio de impresión (CUPS) no "
                                 "está en marcha: ")
                : QStringLiteral("La impresora \"Detenida\" no recibió el trabajo (no está instalada, está "
                                 "detenida o lo rechazó): ");

        QTest::keyClicks(f.TxtCampo[0], QStringLiteral("12"));
        QTest::keyClick(f.TxtCampo[0], Qt::Key_Return);
        QTest::keyClicks(f.TxtCampo[1], QStringLiteral("abc123"));
        QTest::keyClick(f.TxtCampo[1], Qt::Key_Return);
        p.dialogos.responder({Respuesta::Si, Respuesta::Aceptar});
        QTest::keyClick(f.CboTarifa[1], Qt::Key_Insert);
        QTest::qWait(0);
        QCOMPARE(p.dialogos.cajas.size(), 2);
        QVERIFY(p.dialogos.cajas[1].texto.startsWith(causa + QStringLiteral("El tiquete de la ficha 12 no ha "
                                                                            "sido impreso.")));
        const auto ficha = LeerRegistro<RegistroACT>(Almacen::En(f.RutaCompartida, Almacen::ACT), 12);
        QVERIFY(ficha && ficha->Ocupada != 0);

        p.dialogos.responder({Respuesta::Aceptar});
        f.ImprimirFacturaExtras({1000000, QStringLiteral("GASEOSA           1      100.00")});
        QTest::qWait(0);
        QCOMPARE(p.dialogos.cajas.size(), 3);
        QVERIFY(p.dialogos.cajas[2].texto.startsWith(causa + QStringLiteral("La factura FAC 8 no ha sido "
                                                                            "impresa.")));
        QCOMPARE(FormatosImpresion::CargarFTA(p.en(QStringLiteral("Recursos/Quiveral.FTA")))->Numero, 8);
        QVERIFY(LeerArchivo(p.en(QStringLiteral("Recursos/Quiveral.HFC"))).contains("FAC  8 "));
        QCOMPARE(p.dialogos.inesperadas, 0);
    }
};

QTEST_MAIN(TstCupsReal)
#include "tst_cupsreal.moc"
