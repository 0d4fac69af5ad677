#include "archivos.h"
#include "guion.h"
#include "reportepagina.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <unistd.h>

using namespace ReportePagina;

namespace {

QString golden(const QString& nombre)
{
    return QStringLiteral(QUIVERAL_REPORTE_GOLDEN "/") + nombre;
}

// A 14-column page with every row form the status and history pages use.
void paginaMuestra(const Sumidero& s, const QString& compartida)
{
    Cabeza(s, QStringLiteral("BÚSQUEDA"), QStringLiteral("01"));
    Columnas(s, Catorce::Columnas(),
             Catorce::Encabezados({QStringLiteral(" PLACA "), QStringLiteral("A&B<C"),
                                   QStringLiteral("COLOR"), QStringLiteral("NOTA"), QStringLiteral("ZONA")}));
    Fila(s,
         Catorce::FilaMarca(QStringLiteral("FECHA"), QStringLiteral("08:05"), QStringLiteral("14/12/2026")));
    const auto existe = [](const QString& ruta) {
        return ruta.endsWith(u"000042.jpg");
    };
    QStringList fila = Catorce::FilaBlanca();
    fila[0] = CeldaTexto(Celda::Primera, QStringLiteral("08:05"));
    fila[1] = CeldaTexto(Celda::Angosta, QStringLiteral("01"));
    fila[2] = CeldaTexto(Celda::Hora, QStringLiteral("??"));
    fila[4] = CeldaTexto(Celda::Centrada, QStringLiteral("0007"));
    fila[5] = CeldaTexto(Celda::Centrada, Escapar(QStringLiteral("AUTOMOVIL      ")));
    fila[6] = CeldaFoto(compartida, QStringLiteral("Imágenes HST"), 42, existe);
    fila[7] = CeldaTexto(Celda::Valor, QStringLiteral("02H15M"));
    fila[8] = CeldaTexto(Celda::Valor, QStringLiteral("25000"));
    fila[9] = CeldaTexto(Celda::Centrada, Escapar(QStringLiteral("A&B<C     ")));
    Fila(s, fila);
    fila[6] = CeldaFoto(compartida, QStringLiteral("Imágenes HST"), 43, existe);
    Fila(s, fila);
    Fila(s, Catorce::FilaSubtotal(QStringLiteral(" $ "), QStringLiteral("45000")));
    Fila(s, Catorce::FilaBlanca());
    Fila(s, Catorce::FilaConteo(2, QStringLiteral("$"), QStringLiteral("2500,5")));
    Cierre(s, Catorce::Columnas());
}

} // namespace

class TstReportePagina : public QObject {
    Q_OBJECT

    CarpetaPrueba carpeta;

    QByteArray escribir(const QString& ruta, bool* ok = nullptr)
    {
        Archivo a(ruta);
        bool abierto = a.Abrir();
        if (abierto)
            paginaMuestra(a.sumidero(), QStringLiteral("/srv/compartida"));
        const bool terminado = abierto && a.Terminar();
        if (ok)
            *ok = terminado;
        return LeerArchivo(ruta);
    }

private slots:
    void paginaIgualAlModelo()
    {
        const QByteArray pagina = escribir(carpeta.en(QStringLiteral("Quiveral.HTML")));
        const QByteArray esperado = LeerArchivo(golden(QStringLiteral("pagina14.html")));
        QVERIFY(!esperado.isEmpty());
        QCOMPARE(pagina, esperado);
    }

    void bytesDeLaPagina()
    {
        const QByteArray p = escribir(carpeta.en(QStringLiteral("Quiveral.HTML")));
        QVERIFY(p.contains("<head><TITLE>Quiveral - B\xDASQUEDA P01</TITLE>\r\n"));
        QVERIFY(p.contains("\r\nxmlns=\"http://www.w3.org/TR/REC-html40\">\r\n"));
        QVERIFY(p.endsWith("</html>\r\n"));
        QVERIFY(p.contains("P\xE1gina_archivos"));
        // Every line ends with CR LF: no bare LF anywhere.
        QCOMPARE(p.count("\n"), p.count("\r\n"));
        QVERIFY(p.contains(">A&amp;B&lt;C     </td>"));
        QVERIFY(p.contains(">SIN IMAGEN</td>"));
        QVERIFY(p.contains("<a href=\"file:///srv/compartida/Im%C3%A1genes%20HST/000042.jpg\""
                           "  target=_blank>VER FOTO</a></td>"));
    }

    void escapes_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("atributo");
        QTest::newRow("llano") << "AUTOMOVIL  "
                               << "AUTOMOVIL  "
                               << "AUTOMOVIL  ";
        QTest::newRow("amp primero") << "&lt;"
                                     << "&amp;lt;"
                                     << "&amp;lt;";
        QTest::newRow("etiqueta") << "<script>x</script>"
                                  << "&lt;script&gt;x&lt;/script&gt;"
                                  << "&lt;script&gt;x&lt;/script&gt;";
        QTest::newRow("comillas") << "\"'>"
                                  << "\"'&gt;"
                                  << "&quot;&#39;&gt;";
    }
    void escapes()
    {
        QFETCH(QString, texto);
        QFETCH(QString, html);
        QFETCH(QString, atributo);
        QCOMPARE(Escapar(texto), html);
        QCOMPARE(EscaparAtributo(texto), atributo);
    }

    void fotoEnCarpetaHostil()
    {
        const QString celda =
            CeldaFoto(QStringLiteral("/srv/a&b'c\"d"), QStringLiteral("Imágenes ACT"), 7,
                      [](const QString& r) { return r == u"/srv/a&b'c\"d/Imágenes ACT/000007.jpg"; });
        QVERIFY2(celda.contains(u"VER FOTO"), qPrintable(celda));
        const QString href = celda.section(u'"', 1, 1);
        QVERIFY(!href.contains(u'\''));
        QVERIFY(!href.contains(u'<'));
        QVERIFY(!href.contains(QStringLiteral("&b")));
        QCOMPARE(celda.count(u'"'), 2);
    }

    void escrituraFallidaConservaLaPaginaVieja_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("disco lleno al empezar") << int(Archivos::Falla::Tipo::Escritura) << qint64(0);
        QTest::newRow("disco lleno a medias") << int(Archivos::Falla::Tipo::Escritura) << qint64(5000);
        QTest::newRow("vaciado") << int(Archivos::Falla::Tipo::Vaciado) << qint64(0);
    }
    void escrituraFallidaConservaLaPaginaVieja()
    {
        QFETCH(int, tipo);
        QFETCH(qint64, bytes);
        const QString ruta = carpeta.en(QStringLiteral("Vieja.HTML"));
        QVERIFY(EscribirArchivo(ruta, "vieja\r\n"));
        Archivos::InyectarFalla({Archivos::Falla::Tipo(tipo), bytes, QStringLiteral("Vieja.HTML")});
        bool ok = true;
        const QByteArray queda = escribir(ruta, &ok);
        Archivos::QuitarFalla();
        QVERIFY(!ok);
        QCOMPARE(queda, QByteArray("vieja\r\n"));
        QCOMPARE(QDir(carpeta.ruta()).entryList(QDir::Files).filter(u"Vieja").size(), 1);
    }

    void paginaDeSoloLecturaSeReemplaza()
    {
        const QString ruta = carpeta.en(QStringLiteral("SoloLectura.HTML"));
        QVERIFY(EscribirArchivo(ruta, "vieja"));
        QFile::setPermissions(ruta, QFileDevice::ReadOwner);
        bool ok = false;
        const QByteArray p = escribir(ruta, &ok);
        QVERIFY(ok);
        QVERIFY(p.endsWith("</html>\r\n"));
    }

    void carpetaProtegidaNoAbre()
    {
        const QString dir = carpeta.en(QStringLiteral("Protegida"));
        QVERIFY(QDir().mkpath(dir));
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        Archivo a(dir + QStringLiteral("/Quiveral.HTML"));
        const bool abierto = a.Abrir();
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (QFileInfo(dir).isWritable() && abierto && ::geteuid() == 0)
            QSKIP("root writes into protected folders");
        QVERIFY(!abierto);
        QVERIFY(!QFile::exists(dir + QStringLiteral("/Quiveral.HTML")));
    }
};

QTEST_GUILESS_MAIN(TstReportePagina)
#include "tst_reportepagina.moc"
