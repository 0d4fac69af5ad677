// One gate issuing one invoice of a stay on a program folder, for the tests
// of a crash while it is issued: with a step named, the process ends at that
// step (exit code Caida::kCodigo), as a kill would; without one, it is the
// gate (or the gate started again) issuing the next invoice. With --girar it
// turns the folder's invoice log instead (Factura::OrdenarHFC), ended the
// same way at the turn's step named.
//
//   factura_caida PROGRAM_FOLDER [--paso STEP] [--girar]
//
// Exit code 0 when the invoice was issued (the log turned), 1 when it was not.
#include "diario.h"
#include "factura.h"
#include "facturaprueba.h"

#include <QCommandLineParser>
#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    const QCommandLineOption paso(QStringLiteral("paso"), {}, QStringLiteral("STEP"));
    const QCommandLineOption girar(QStringLiteral("girar"));
    p.addOption(paso);
    p.addOption(girar);
    p.addPositionalArgument(QStringLiteral("programa"), {});
    p.process(app);
    const QStringList a = p.positionalArguments();
    if (a.size() != 1)
        return 2;
    const QString programa = a[0];
    Caida::Fijar(p.value(paso));
    if (p.isSet(girar))
        return Factura::OrdenarHFC(FormatosImpresion::RutaHFC(programa)) == Factura::OrdenHFC::Ordenado ? 0
                                                                                                        : 1;
    return EmitirFacturaDePrueba(programa) ? 0 : 1;
}
