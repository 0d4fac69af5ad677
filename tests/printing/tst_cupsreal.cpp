// A ticket on a real print queue. Run by cups_real.sh, which starts a
// private CUPS server with a cups-pdf queue "Termica_58mm" and checks the
// PDF that comes out; skipped when run on its own.
#include "impresoraqt.h"
#include "tiquete.h"

#include <QTest>

class TstCupsReal : public QObject {
    Q_OBJECT

private slots:
    void tiqueteEnLaCola()
    {
        if (qEnvironmentVariableIsEmpty("QUIVERAL_CUPS_PRIVADO"))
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
        Tiquete::Imprimir(*hoja, d);
    }
};

QTEST_MAIN(TstCupsReal)
#include "tst_cupsreal.moc"
