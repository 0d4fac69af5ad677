// Nothing is told as done that was not stored: operations of the gate with
// one file refusing its write (the file layer's fault seam). Each row runs
// the operation as the operator does, then checks that the file refused is
// as it was, that nothing went out (a ticket, an invoice) that depends on
// it, and that a box said what was not done.
#include "almacen.h"
#include "archivoregistros.h"
#include "archivos.h"
#include "formatos.h"
#include "formatos_impresion.h"
#include "puerta.h"
#include "registroextras.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

namespace {

// A gate with a receipt printer, its timers held still; with `barras`, its
// screen-state file has ticket printing and barcode mode on.
struct Garita : Puerta {
    Form1& abrir(bool barras = false)
    {
        QDir().mkpath(en(QStringLiteral("Recursos")));
        if (barras)
            conCodigoDeBarras();
        impresora.lista = {{QStringLiteral("Recibos"), QStringLiteral("Termica")}};
        impresora.porDefecto = QStringLiteral("Recibos");
        Form1& f = arrancarQuieta();
        f.TmrBarCode->stop();
        return f;
    }
    QString archivo(const QString& nombre) const
    {
        return Almacen::En(en(QStringLiteral("Multimedia")), nombre);
    }
    // The invoice numbers printed so far, in order.
    QList<int> facturas() const
    {
        static const QRegularExpression numero(QStringLiteral("^\\s*(\\d+)\\s+P01$"));
        QList<int> n;
        for (const auto& d : impresora.documentos)
            for (const QString& l : d.texto())
                if (const auto m = numero.match(l); m.hasMatch())
                    n << m.captured(1).toInt();
        return n;
    }
    bool tiqueteImpreso() const
    {
        for (const auto& d : impresora.documentos)
            for (const QString& l : d.lineas)
                if (l.startsWith(QStringLiteral("[CODE39")))
                    return true;
        return false;
    }
};

QWidget* foco()
{
    return QApplication::focusWidget();
}

void entrar(Garita& p, Form1& f, const QString& ficha, const QString& clave)
{
    QTest::keyClicks(f.TxtCampo[0], ficha);
    QTest::keyClick(f.TxtCampo[0], Qt::Key_Return);
    QTest::keyClicks(f.TxtCampo[1], clave);
    QTest::keyClick(f.TxtCampo[1], Qt::Key_Return);
    f.CboTarifa[1]->setCurrentIndex(f.CboTarifa[1]->findText(QStringLiteral("AUTOMOVIL")));
    p.dialogos.responder({Respuesta::Si, Respuesta::Aceptar});
    QTest::keyClick(f.CboTarifa[1], Qt::Key_Insert);
}

void salir(Garita& p, Form1& f, const QString& ficha)
{
    QTest::keyClicks(f.TxtCampo[0], ficha);
    QTest::keyClick(f.TxtCampo[0], Qt::Key_Return);
    p.dialogos.responder({Respuesta::Si, Respuesta::Aceptar});
    QTest::keyClick(foco(), Qt::Key_Delete);
}

// Home in barcode mode, the key field, the count typed, Insert answered Yes.
void entrarConCodigoNuevo(Garita& p, Form1& f, const QString& cuenta)
{
    f.GenerarFichaAutomatica();
    QTest::keyClicks(foco(), QStringLiteral("abc123"));
    QTest::keyClick(foco(), Qt::Key_Return);
    f.TxtMaxEntrada->setFocus();
    QTest::keyClick(foco(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(foco(), cuenta);
    p.dialogos.responder({Respuesta::Si, Respuesta::Aceptar});
    QTest::keyClick(foco(), Qt::Key_Insert);
}

VentaExtras venta()
{
    return {{{QStringLiteral("CAFE"), 2, 15000}}, 30000, true};
}

} // namespace

class TstForm1Guardado : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { Archivos::QuitarFalla(); }

    void sinDisco_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("archivo"); // the one that refuses its writes
        QTest::addColumn<QString>("titulo");  // of the box
        QTest::addColumn<QString>("texto");   // a part of its text
        QTest::newRow("sale with an invoice, then a restart") << "venta"
                                                              << "Recursos/Quiveral.FTA"
                                                              << "Quiveral - Imposible Imprimir"
                                                              << "La factura no ha sido impresa.";
        QTest::newRow("exit with an invoice") << "salida"
                                              << "Recursos/Quiveral.FTA"
                                              << "Quiveral - Imposible Imprimir"
                                              << "La factura no ha sido impresa.";
        QTest::newRow("invoice log") << "registro"
                                     << "Recursos/Quiveral.HFC"
                                     << "Quiveral - Imposible Imprimir"
                                     << "La factura no ha sido impresa.";
        QTest::newRow("extras log") << "extras"
                                    << "Recursos/Quiveral.EXT"
                                    << "Quiveral - Imposible Guardar"
                                    << "La venta de extras no ha sido registrada.";
        QTest::newRow("entry with a new code") << "codigo"
                                               << "Multimedia/Quiveral.CDB"
                                               << "Quiveral - Imposible Guardar"
                                               << "No se pudo escribir en el archivo de códigos. La entrada "
                                                  "de la ficha 0001 no ha sido registrada.";
        QTest::newRow("entry with a new code for three entries")
            << "multiuso"
            << "Multimedia/Quiveral.CFR"
            << "Quiveral - Imposible Guardar"
            << "códigos de varias entradas. La entrada de la ficha 0001 no ha sido registrada.";
        QTest::newRow("exit crediting a member's points")
            << "puntos"
            << "Multimedia/Quiveral.CRD"
            << "Quiveral - Imposible Guardar"
            << "archivo de puntos. La salida de la ficha 0007 no "
               "ha sido registrada.";
        QTest::newRow("entry of a new member") << "miembro"
                                               << "Multimedia/Quiveral.NSR"
                                               << "Quiveral - Imposible Guardar"
                                               << "No se pudo escribir en el registro de usuarios nuevos. "
                                                  "La entrada de la ficha 0008 no ha sido registrada.";
        QTest::newRow("shift start") << "turno"
                                     << "Recursos/Quiveral.FDR"
                                     << "Quiveral - Imposible Guardar"
                                     << "El turno comenzó, pero su inicio no ha sido anotado en él.";
    }

    void sinDisco()
    {
        QFETCH(QString, caso);
        QFETCH(QString, archivo);
        QFETCH(QString, titulo);
        QFETCH(QString, texto);
        Garita p;
        Form1& f = p.abrir(caso == u"codigo" || caso == u"multiuso");
        f.EstadoBoton[14] = 1;
        const QString ruta = p.en(archivo);

        // What the row starts from.
        if (caso == u"venta")
            QVERIFY(f.RegistrarValorExtra(venta())); // invoice 1, stored
        if (caso == u"salida" || caso == u"puntos") {
            RegistroUSR u;
            u.Campo1 = QStringLiteral("ABC123");
            u.Puntos = 40;
            QVERIFY(EscribirRegistro(p.archivo(Almacen::USR), 1, u));
            entrar(p, f, QStringLiteral("7"), QStringLiteral("abc123"));
            p.dialogos.respuestas.clear();
            p.reloj.avanzar(2 * 3600);
        }
        const QByteArray antes = LeerArchivo(ruta);
        const bool existia = QFile::exists(ruta);
        const qsizetype impresos = p.impresora.documentos.size();
        p.dialogos.cajas.clear();
        p.dialogos.inesperadas = 0;

        Archivos::InyectarFalla({Archivos::Falla::Tipo::Escritura, 0, QFileInfo(ruta).fileName()});
        const bool conPregunta =
            caso != u"venta" && caso != u"registro" && caso != u"extras" && caso != u"turno";
        if (!conPregunta)
            p.dialogos.responder({Respuesta::Aceptar});
        if (caso == u"venta" || caso == u"registro")
            QCOMPARE(f.RegistrarValorExtra(venta()), true); // the sale itself is stored
        else if (caso == u"extras")
            QCOMPARE(f.RegistrarValorExtra(venta()), false);
        else if (caso == u"salida" || caso == u"puntos")
            salir(p, f, QStringLiteral("7"));
        else if (caso == u"codigo")
            entrarConCodigoNuevo(p, f, QStringLiteral("1"));
        else if (caso == u"multiuso")
            entrarConCodigoNuevo(p, f, QStringLiteral("3"));
        else if (caso == u"miembro")
            entrar(p, f, QStringLiteral("8"), QStringLiteral("nuevo1"));
        else if (caso == u"turno")
            f.ComenzarTurno();
        Archivos::QuitarFalla();

        // The file refused is as it was, and a box said so.
        QCOMPARE(QFile::exists(ruta), existia);
        QCOMPARE(LeerArchivo(ruta), antes);
        QVERIFY(!p.dialogos.cajas.isEmpty());
        const Caja& caja = p.dialogos.cajas.last();
        QCOMPARE(caja.titulo, titulo);
        QVERIFY2(caja.texto.contains(texto), qPrintable(caja.texto));
        QCOMPARE(p.dialogos.inesperadas, 0);

        // Nothing went out that rests on it; the rest of the operation stands.
        if (caso == u"venta") {
            QCOMPARE(p.facturas(), QList<int>{1});
            // A restart issues the next number, never one printed already.
            p.crear();
            QVERIFY(p.ventana->Form_Load());
            p.ventana->EstadoBoton[14] = 1;
            QVERIFY(p.ventana->RegistrarValorExtra(venta()));
            QCOMPARE(p.facturas(), (QList<int>{1, 2}));
        } else if (caso == u"salida") {
            QCOMPARE(p.impresora.documentos.size(), impresos);
            QCOMPARE(LeerRegistro<RegistroACT>(p.archivo(Almacen::ACT), 7)->Ocupada, qint16(0));
            QCOMPARE(LeerArchivo(p.archivo(Almacen::HST)).size(), 2 * 188);
        } else if (caso == u"registro") {
            // The number and the entry go together, before the paper: none.
            QVERIFY(p.facturas().isEmpty());
            const auto fta = FormatosImpresion::CargarFTA(p.en(QStringLiteral("Recursos/Quiveral.FTA")));
            QVERIFY(!fta || fta->Numero == 0);
        } else if (caso == u"extras") {
            QCOMPARE(p.impresora.documentos.size(), impresos);
            QCOMPARE(f.FormatoFTA.Numero, 0);
        } else if (caso == u"codigo" || caso == u"multiuso") {
            // Nothing of the entry stays: no token inside, no ticket.
            QVERIFY(!p.tiqueteImpreso());
            QCOMPARE(LeerRegistro<RegistroACT>(p.archivo(Almacen::ACT), 1)->Ocupada, qint16(0));
        } else if (caso == u"puntos") {
            // Nothing of the exit stays: the token inside, no history, no invoice.
            QCOMPARE(LeerRegistro<RegistroUSR>(p.archivo(Almacen::USR), 1)->Puntos, 40);
            QCOMPARE(LeerRegistro<RegistroACT>(p.archivo(Almacen::ACT), 7)->Ocupada, qint16(-1));
            QCOMPARE(LeerArchivo(p.archivo(Almacen::HST)).size(), 188);
            QCOMPARE(p.impresora.documentos.size(), impresos);
        } else if (caso == u"miembro") {
            QCOMPARE(LeerRegistro<RegistroACT>(p.archivo(Almacen::ACT), 8)->Ocupada, qint16(0));
            QVERIFY(!QFile::exists(p.archivo(Almacen::USR)) ||
                    LeerArchivo(p.archivo(Almacen::USR)).isEmpty());
        } else if (caso == u"turno") {
            QVERIFY(f.TurnoAbierto);
        }
    }

    // The second copy of an invoice is part of it: closing the program
    // within its 5 seconds prints it at once.
    void copiaAlCerrar()
    {
        Garita p;
        Form1& f = p.abrir();
        f.FormatoFTA.Copia = -1;
        f.EstadoBoton[14] = 1;
        QVERIFY(f.RegistrarValorExtra(venta()));
        QCOMPARE(p.facturas(), QList<int>{1});
        p.dialogos.responder({Respuesta::Si});
        QVERIFY(f.close());
        QCOMPARE(p.facturas(), (QList<int>{1, 1}));
        QVERIFY(f.findChildren<QTimer*>(QStringLiteral("TmrCopiaFactura")).isEmpty() ||
                !f.findChildren<QTimer*>(QStringLiteral("TmrCopiaFactura")).first()->isActive());
    }
};

QTEST_MAIN(TstForm1Guardado)
#include "tst_form1_guardado.moc"
