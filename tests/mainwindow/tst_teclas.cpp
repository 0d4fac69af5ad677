#include "archivoregistros.h"
#include "puerta.h"
#include "registroext.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>

namespace {

// Valor of the newest event of the usage log (record 2: record 1 is the day's running time).
qint64 ultimoUso(const Puerta& p)
{
    const auto b = ArchivoRegistros::leer(p.en("Recursos/Quiveral.FDR"), RegistroEXT::kLongitud, 2);
    if (!b)
        return -1;
    const auto r = RegistroEXT::decodificar(*b);
    return r ? r->Valor : -1;
}

} // namespace

class TstTeclas : public QObject {
    Q_OBJECT

private slots:
    void ctrlTSinArchivoDeTarifas()
    {
        Puerta p;
        Form1& f = p.crear();
        QVERIFY(f.Form_Load());
        QVERIFY(QFile::remove(p.en("Recursos/Quiveral.RJE")));
        p.dialogos.cajas.clear();
        p.dialogos.inesperadas = 0;

        p.dialogos.responder({Respuesta::Aceptar});
        f.Form_KeyDown('T', 2);
        QCOMPARE(p.dialogos.cajas.size(), 1);
        QCOMPARE(p.dialogos.cajas[0].titulo, QStringLiteral("Quiveral - Imposible Abrir Archivo"));
        QCOMPARE(ultimoUso(p), qint64(110) * 10000); // gate 01, code 10
        // Ctrl+T with another modifier is not this key.
        f.Form_KeyDown('T', 6);
        QCOMPARE(p.dialogos.cajas.size(), 1);
    }

    void ctrlTBloqueadaSeRegistraYSeNiega()
    {
        Puerta p;
        Form1& f = p.crear();
        QVERIFY(f.Form_Load());
        f.Contraseña = ClaveAdministrador::crear(QStringLiteral("12345"), 1000);
        f.MascaraBloqueo = QStringLiteral("100000000000000000");
        f.CopiarContraseña(true);
        p.dialogos.cajas.clear();
        p.dialogos.inesperadas = 0;

        p.dialogos.responder({Respuesta::Aceptar});
        f.Form_KeyDown('T', 2);
        QCOMPARE(p.dialogos.cajas.size(), 1);
        QCOMPARE(p.dialogos.cajas[0].titulo, QStringLiteral("Quiveral - Acceso Denegado"));
        QCOMPARE(ultimoUso(p), qint64(110) * 10000);
    }

    // Keys typed into a field reach the window's key table first.
    void teclasDesdeUnCampo()
    {
        Puerta p;
        Form1& f = p.crear();
        QVERIFY(f.Form_Load());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.TxtCampo[0]->setFocus();
        QTest::keyClick(f.TxtCampo[0], Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(f.CboTarifa[1]->currentIndex(), 2);
        QTest::keyClick(f.TxtCampo[0], Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(f.CboTarifa[1]->currentIndex(), 2); // Ctrl+Shift+1 is no category key
        QVERIFY(f.TxtCampo[0]->text().isEmpty());
    }
};

QTEST_MAIN(TstTeclas)
#include "tst_teclas.moc"
