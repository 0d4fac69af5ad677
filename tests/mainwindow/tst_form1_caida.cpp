// A gate killed half way through an exit, then this gate started on the
// same shared folder: the start puts the dead gate's operation back, and
// the operator's exit of that token goes through at the first try, as if
// the killed one had never run.
#include "almacen.h"
#include "archivoregistros.h"
#include "compartida_prueba.h"
#include "diario.h"
#include "plazo.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

namespace {

// Runs the crash tests' gate program: its exit code, -1 when it did not end.
int puertaCaida(const QStringList& argumentos)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(QUIVERAL_PUERTA_CAIDA), argumentos);
    if (!p.waitForFinished(Plazo::Ms()) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    return p.exitCode();
}

// The exit as the operator makes it: the token's number, Enter, Delete,
// and "Sí".
void salir(Garita& p, Form1& f)
{
    teclear(f.TxtCampo[0], QStringLiteral("42"));
    enter(f.TxtCampo[0]);
    QVERIFY(!f.PctBoton[6]->isHidden());
    p.dialogos.responder({Respuesta::Si});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
}

// Starts the gate `p` on the shared folder of `servidor`, as its
// Objetos/Servidor.INI names it.
Form1& arrancar(Garita& p, const Garita& servidor)
{
    if (!QDir().mkpath(p.en(QStringLiteral("Objetos"))) ||
        !EscribirArchivo(p.en(QStringLiteral("Objetos/Servidor.INI")),
                         servidor.compartida().toUtf8() + "\r\n"))
        qFatal("the gate could not be set up");
    Form1& f = p.abrir();
    if (f.RutaCompartida != servidor.compartida())
        qFatal("the gate does not use the shared folder");
    return f;
}

} // namespace

class TstForm1Caida : public QObject {
    Q_OBJECT

private slots:
    void salidaMatada_data()
    {
        QTest::addColumn<QString>("archivo"); // killed after its journal, or after this file's write
        for (const QString& a :
             {Caida::kDiario, Almacen::HST, Almacen::USR, Almacen::CRD, Almacen::ACT, Almacen::CDB})
            QTest::newRow(qPrintable(a)) << a;
    }
    void salidaMatada()
    {
        QFETCH(QString, archivo);
        // The same exit at a gate where nothing was killed. Each gate's
        // shared folder is on another machine (a folder of its own here).
        Garita servidorUna, una;
        PrepararCompartida(servidorUna, 42);
        salir(una, arrancar(una, servidorUna));
        const auto esperado = Registros(servidorUna);
        QCOMPARE(LeerRegistro<RegistroACT>(servidorUna.act(), 42)->Ocupada, qint16(0));

        Garita servidor, p;
        PrepararCompartida(servidor, 42);
        const auto antes = Registros(servidor);
        QCOMPARE(puertaCaida({"salida", servidor.compartida(), "--ficha", "42", "--paso",
                              QStringLiteral("salida: ") + archivo}),
                 Caida::kCodigo);
        QVERIFY(!Diario::Vacio(servidor.compartida()));
        if (archivo != Caida::kDiario)
            QVERIFY(Registros(servidor) != antes);

        Form1& f = arrancar(p, servidor);
        // Put back by the start, which makes only the missing new-member register.
        QVERIFY(Diario::Vacio(servidor.compartida()));
        const auto arrancado = Registros(servidor);
        for (const QString& n : kRegistros)
            if (n != Almacen::NSR)
                QVERIFY2(arrancado.value(n) == antes.value(n), qPrintable(n));
        salir(p, f);
        QCOMPARE(p.dialogos.cajas, QList<Caja>{kConfirmarSalida});
        QCOMPARE(p.dialogos.inesperadas, 0);
        // One history record, the points once, the token free: as at the
        // gate where nothing was killed.
        const auto despues = Registros(servidor);
        for (const QString& n : kRegistros)
            QVERIFY2(despues.value(n) == esperado.value(n), qPrintable(n));
        QCOMPARE(*ContarRegistros<RegistroACT>(Almacen::En(servidor.compartida(), Almacen::HST)), qint64(2));
        QCOMPARE(LeerRegistro<RegistroUSR>(Almacen::En(servidor.compartida(), Almacen::USR), 1)->Puntos, 132);
    }
};

QTEST_MAIN(TstForm1Caida)
#include "tst_form1_caida.moc"
