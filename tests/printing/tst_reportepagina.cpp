/*
 * Checks the page writer of ReportePagina against fixed bytes and against its own text-returning
 * forms. A sample 14-column page goes through an Archivo and is compared with a golden file, then
 * searched for its CP1252 bytes, CR LF line ends, escapes and photo links. Rows written cell by
 * cell through a Sumidero must give the same lines as the text forms, both into a line function
 * and into a page file past its first blocks. Photo listings are checked on odd names, links and
 * linked folders. Failed, read-only, protected and swapped-for-a-link pages show what an Archivo
 * keeps or refuses.
 */
#include "archivos.h"
#include "bytes.h"
#include "cambiador.h"
#include "carpetaprivada.h"
#include "cp1252.h"
#include "guion.h"
#include "limiteescritura.h"
#include "reportepagina.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <unistd.h>

using namespace ReportePagina;

namespace {

// The path under the golden folder the build gives as a string literal; the literal is joined to
// "/" at compile time inside QStringLiteral.
QString golden(const QString& nombre)
{
    return QStringLiteral(QUIVERAL_REPORTE_GOLDEN "/") + nombre;
}

// A 14-column page with every row form the status and history pages use.
void paginaMuestra(const Sumidero& s, const QString& compartida)
{
    // The title and the gate number reach the TITLE line as "BÚSQUEDA P01" in CP1252 bytes, which
    // bytesDeLaPagina looks for.
    Cabeza(s, QStringLiteral("BÚSQUEDA"), QStringLiteral("01"));
    Columnas(s, Catorce::Columnas(),
             Catorce::Encabezados({QStringLiteral(" PLACA "), QStringLiteral("A&B<C"),
                                   QStringLiteral("COLOR"), QStringLiteral("NOTA"), QStringLiteral("ZONA")}));
    Fila(s,
         Catorce::FilaMarca(QStringLiteral("FECHA"), QStringLiteral("08:05"), QStringLiteral("14/12/2026")));
    // Only photo 42 exists here, so the first data row links its photo and the second row, with
    // photo 43, shows SIN IMAGEN.
    const auto existe = [](const QString& ruta) {
        return ruta.endsWith(u"000042.jpg");
    };
    QStringList fila = Catorce::FilaBlanca();
    fila[0] = CeldaTexto(Celda::Primera, QStringLiteral("08:05"));
    fila[1] = CeldaTexto(Celda::Angosta, QStringLiteral("01"));
    fila[2] = CeldaTexto(Celda::Hora, QStringLiteral("??"));
    fila[4] = CeldaTexto(Celda::Centrada, QStringLiteral("0007"));
    fila[5] = CeldaTexto(Celda::Centrada, Escapar(QStringLiteral("AUTOMOVIL      ")));
    // The photo path tested is /srv/compartida/Imágenes HST/000042.jpg, which the check above
    // accepts.
    fila[6] = CeldaFoto(compartida, QStringLiteral("Imágenes HST"), 42, existe);
    fila[7] = CeldaTexto(Celda::Valor, QStringLiteral("02H15M"));
    fila[8] = CeldaTexto(Celda::Valor, QStringLiteral("25000"));
    // CeldaTexto takes text that is already escaped; the trailing blanks stay, and bytesDeLaPagina
    // expects ">A&amp;B&lt;C     </td>".
    fila[9] = CeldaTexto(Celda::Centrada, Escapar(QStringLiteral("A&B<C     ")));
    Fila(s, fila);
    // The same row is written again with only its photo cell changed.
    fila[6] = CeldaFoto(compartida, QStringLiteral("Imágenes HST"), 43, existe);
    Fila(s, fila);
    Fila(s, Catorce::FilaSubtotal(QStringLiteral(" $ "), QStringLiteral("45000")));
    Fila(s, Catorce::FilaBlanca());
    Fila(s, Catorce::FilaConteo(2, QStringLiteral("$"), QStringLiteral("2500,5")));
    // Closed with the same column set the page was opened with.
    Cierre(s, Catorce::Columnas());
}

// Texts for the rows written cell by cell: the code page and beyond it, the
// escaped characters, long ASCII runs.
const QStringList kTextos = {
    QStringLiteral("AUTOMOVIL           "),
    QStringLiteral("ÑANDÚ “x” ‘y’ – Š € "),
    QStringLiteral("A&B<C>D&amp;"),
    QStringLiteral("中文 😀 ok ÿ\u0081"),
    QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz"),
    QString(),
};

// `filas` rows of every cell kind over kTextos, with photos 1 to `filas`
// (those of numbers ending in 3 there), and a negative photo number.
void filasCeldaACelda(const Sumidero& s, Fotos& fotos, int filas)
{
    // Texts cycle through kTextos, including the empty one; odd rows use the HST folder and even
    // rows the ACT folder; rows with i % 7 == 6 ask for a negative photo, e.g. row 6 asks for -6
    // and row 13 for -13.
    for (int i = 0; i < filas; ++i) {
        const QString& t = kTextos[i % kTextos.size()];
        InicioFila(s);
        s.CeldaEscapada(Celda::Primera, t);
        // The narrow cell gets only the first two characters of the text.
        s.CeldaEscapada(Celda::Angosta, t.left(2));
        s.CeldaEscapada(Celda::Hora, t);
        // A plain cell: its text goes out without escaping.
        s.CeldaLlana(Celda::Valor, QStringLiteral("25000,5"));
        s.CeldaFoto(fotos, i % 2 ? QStringLiteral("Imágenes HST") : QStringLiteral("Imágenes ACT"),
                    i % 7 == 6 ? -i : i);
        s.CeldaEscapada(Celda::Centrada, t);
        FinFila(s);
    }
}

// The same rows in the cell forms that return texts: what the rows must be.
QStringList filasEsperadas(const QString& compartida, const std::function<bool(const QString&)>& existe,
                           int filas)
{
    QStringList l;
    for (int i = 0; i < filas; ++i) {
        const QString& t = kTextos[i % kTextos.size()];
        // Each row must open with exactly this tr line and close with " </tr>", as InicioFila and
        // FinFila write them.
        l << QStringLiteral(" <tr height=22 style='height:16.5pt'>") << CeldaTexto(Celda::Primera, Escapar(t))
          << CeldaTexto(Celda::Angosta, Escapar(t.left(2))) << CeldaTexto(Celda::Hora, Escapar(t))
          << CeldaTexto(Celda::Valor, QStringLiteral("25000,5"))
          << CeldaFoto(compartida, i % 2 ? QStringLiteral("Imágenes HST") : QStringLiteral("Imágenes ACT"),
                       i % 7 == 6 ? -i : i, existe)
          << CeldaTexto(Celda::Centrada, Escapar(t)) << QStringLiteral(" </tr>");
    }
    return l;
}

} // namespace

class TstReportePagina : public QObject {
    Q_OBJECT

    CarpetaPrueba carpeta;

    // The sample page, and `filas` rows written cell by cell before its end.
    QByteArray escribir(const QString& ruta, bool* ok = nullptr, int filas = 0)
    {
        // Rows and the page are written only when the file opened, and Terminar runs only then, so
        // ok is false for any failure to open or finish.
        Archivo a(ruta);
        bool abierto = a.Abrir();
        // The existence check answers false for every path, and no listing function is given.
        Fotos fotos(QStringLiteral("/srv/compartida"), nullptr, [](const QString&) { return false; });
        if (abierto) {
            filasCeldaACelda(a.sumidero(), fotos, filas);
            paginaMuestra(a.sumidero(), QStringLiteral("/srv/compartida"));
        }
        const bool terminado = abierto && a.Terminar();
        if (ok)
            *ok = terminado;
        // The file is read back even after a failure, so a caller can see what stayed at the path.
        return LeerArchivo(ruta);
    }

private slots:
    void paginaIgualAlModelo()
    {
        const QByteArray pagina = escribir(carpeta.en(QStringLiteral("Quiveral.HTML")));
        const QByteArray esperado = LeerArchivo(golden(QStringLiteral("pagina14.html")));
        // An empty golden file fails here rather than passing as an equal empty page.
        QVERIFY(!esperado.isEmpty());
        QCOMPARE(pagina, esperado);
    }

    void bytesDeLaPagina()
    {
        const QByteArray p = escribir(carpeta.en(QStringLiteral("Quiveral.HTML")));
        // 0xDA is the CP1252 byte of the Ú in the title.
        QVERIFY(p.contains("<head><TITLE>Quiveral - B\xDASQUEDA P01</TITLE>\r\n"));
        QVERIFY(p.contains("\r\nxmlns=\"http://www.w3.org/TR/REC-html40\">\r\n"));
        QVERIFY(p.endsWith("</html>\r\n"));
        // The page's files folder is named in CP1252 bytes as well.
        QVERIFY(p.contains("P\xE1gina_archivos"));
        // Every line ends with CR LF: no bare LF anywhere.
        QCOMPARE(p.count("\n"), p.count("\r\n"));
        QVERIFY(p.contains(">A&amp;B&lt;C     </td>"));
        QVERIFY(p.contains(">SIN IMAGEN</td>"));
        // In the href the á of the folder name is percent-encoded as its UTF-8 bytes (%C3%A1) and
        // the blank as %20, while the page text itself stays in CP1252.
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
        // Ampersands are replaced first, so "&lt;" turns into "&amp;lt;" instead of staying an
        // entity.
        QTest::newRow("amp primero") << "&lt;"
                                     << "&amp;lt;"
                                     << "&amp;lt;";
        QTest::newRow("etiqueta") << "<script>x</script>"
                                  << "&lt;script&gt;x&lt;/script&gt;"
                                  << "&lt;script&gt;x&lt;/script&gt;";
        // Text escaping leaves quotes alone; the attribute form also turns " and ' into &quot; and
        // &#39;.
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
        // The shared folder holds &, ' and " in its name; the check gets the unencoded path, so
        // the photo is found and the cell links it.
        const QString celda =
            CeldaFoto(QStringLiteral("/srv/a&b'c\"d"), QStringLiteral("Imágenes ACT"), 7,
                      [](const QString& r) { return r == u"/srv/a&b'c\"d/Imágenes ACT/000007.jpg"; });
        QVERIFY2(celda.contains(u"VER FOTO"), qPrintable(celda));
        // The href is the text between the first two double quotes; none of the folder's ', < or
        // raw & may appear in it, and the two quotes counted are the href's own.
        const QString href = celda.section(u'"', 1, 1);
        QVERIFY(!href.contains(u'\''));
        QVERIFY(!href.contains(u'<'));
        QVERIFY(!href.contains(QStringLiteral("&b")));
        QCOMPARE(celda.count(u'"'), 2);
    }

    // Rows written cell by cell give the lines of the text forms, to a
    // function and, in blocks past the first MiB, to the page file; a photo
    // folder's listing gives the links one look per photo gives.
    void filasCeldaACeldaComoLasDeTexto_data()
    {
        QTest::addColumn<QString>("compartida");
        QTest::newRow("llana") << QStringLiteral("compartida");
        // Characters that must be percent-encoded in a file URL, and a non-ASCII one.
        QTest::newRow("hostil") << QStringLiteral("a&b'c\"d ñ#?%");
    }
    void filasCeldaACeldaComoLasDeTexto()
    {
        QFETCH(QString, compartida);
        const QString raiz = carpeta.en(compartida);
        // Numbers 3, 13, … 5993, each as a positive and a negative photo, in both folders: 600
        // numbers per sign and folder.
        for (const char* c : {"Imágenes ACT", "Imágenes HST"}) {
            QVERIFY(QDir().mkpath(raiz + u'/' + QString::fromUtf8(c)));
            for (int i = 3; i < 6000; i += 10)
                for (int n : {i, -i})
                    QVERIFY(
                        EscribirArchivo(raiz + u'/' + QString::fromUtf8(c) + u'/' + NombreFoto(n), "jpg"));
        }
        const auto existe = [](const QString& ruta) {
            return QFileInfo(ruta).isFile();
        };
        const int filas = 6000; // over 2 MiB
        const QStringList esperadas = filasEsperadas(raiz, existe, filas);
        // About one row in ten has a photo (a number ending in 3), and about one in seven of those
        // asks for the negative number, so these bounds show that the links, the negative links
        // and the missing photos all occur.
        QVERIFY(esperadas.filter(u"VER FOTO").size() > 500);
        QVERIFY(esperadas.filter(u"/-").size() > 50);
        QVERIFY(esperadas.filter(u"SIN IMAGEN").size() > 5000);

        QStringList lineas;
        // One existence check per photo, with no listing.
        Fotos unaPorUna(raiz, nullptr, existe);
        // The lambda serves as the Sumidero: each written line is collected.
        filasCeldaACelda([&lineas](const QString& l) { lineas << l; }, unaPorUna, filas);
        QCOMPARE(lineas, esperadas);

        const QString ruta = carpeta.en(QStringLiteral("Filas.HTML"));
        Archivo a(ruta);
        QVERIFY(a.Abrir());
        // A listing of the folder, with no check per photo; it must give the same links as the
        // checks above.
        Fotos listadas(raiz, FotosEnCarpeta, nullptr);
        filasCeldaACelda(a.sumidero(), listadas, filas);
        QVERIFY(a.Terminar());
        QByteArray bytes;
        // The file must hold exactly the rows, each encoded in CP1252 and ended by CR LF, with
        // nothing before or after them.
        for (const QString& l : esperadas)
            bytes += Cp1252::codificar(l) + "\r\n";
        QCOMPARE(LeerArchivo(ruta), bytes);
    }

    // A record's field written from its bytes is the line of its decoded
    // text, for every byte value in every place of the field (zero bytes
    // read as blanks, the three escaped characters next to it), through a
    // page file and through a line function.
    void celdaDeRegistroComoLaDelTextoDecodificado()
    {
        QList<QByteArray> campos;
        // For each byte value, a field with the byte at the start, middle and end, beside the
        // escaped characters, a zero byte and blanks, and a field of 20 copies: 512 fields.
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            campos << QByteArray(1, c) + "A" + c + c + "&<>" + c + " " + QByteArray(1, '\0') + c + "  " + c;
            campos << QByteArray(20, c);
        }
        const QString rutaBytes = carpeta.en(QStringLiteral("Bytes.HTML"));
        const QString rutaTexto = carpeta.en(QStringLiteral("Texto.HTML"));
        Archivo bytes(rutaBytes);
        Archivo texto(rutaTexto);
        QVERIFY(bytes.Abrir());
        QVERIFY(texto.Abrir());
        QStringList lineasBytes, lineasTexto;
        const Sumidero aLineasBytes([&](const QString& l) { lineasBytes << l; });
        const Sumidero aLineasTexto([&](const QString& l) { lineasTexto << l; });
        for (const QByteArray& campo : campos) {
            // The text as the record decoder reads it.
            const QString decodificado = LectorBytes(campo).texto(int(campo.size()));
            // The record text function must read a field as the decoder does.
            QCOMPARE(TextoRegistro(campo), decodificado);
            // Every field in three cell kinds, into two files and two line lists, so the files and
            // the lists can be compared pair by pair.
            for (Celda tipo : {Celda::Primera, Celda::Angosta, Celda::Centrada}) {
                bytes.sumidero().CeldaRegistro(tipo, campo);
                texto.sumidero().CeldaEscapada(tipo, decodificado);
                aLineasBytes.CeldaRegistro(tipo, campo);
                aLineasTexto.CeldaEscapada(tipo, decodificado);
            }
        }
        QVERIFY(bytes.Terminar());
        QVERIFY(texto.Terminar());
        QCOMPARE(lineasBytes, lineasTexto);
        const QByteArray todos = LeerArchivo(rutaBytes);
        QCOMPARE(todos, LeerArchivo(rutaTexto));
        // Every byte but the zero and the three escaped goes out as it is.
        for (int b = 1; b < 256; ++b)
            QVERIFY2(todos.contains(QByteArray(20, char(b))) == !QByteArray("&<>").contains(char(b)),
                     qPrintable(QString::number(b, 16)));
    }

    // One listing per folder: regular files and links to them under the
    // photo name of a number, nothing else.
    void fotosDeUnListado()
    {
        // 000043.jpg is made a folder: a name of the right form that is no regular file.
        const QString dir = carpeta.en(QStringLiteral("Listado"));
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/000043.jpg")));
        for (const char* n : {"000042.jpg", "1234567.jpg", "-00005.jpg", "000000.jpg", "42.jpg",
                              "0000044.jpg", "000045.JPG", "000046.jpg.bak", "-000007.jpg", "+00008.jpg",
                              "00009a.jpg", "2147483648.jpg", "-2147483648.jpg", ".jpg", "-.jpg"})
            QVERIFY(EscribirArchivo(dir + u'/' + QString::fromLatin1(n), "jpg"));
        QVERIFY(QFile::link(dir + QStringLiteral("/000042.jpg"), dir + QStringLiteral("/000050.jpg")));
        QVERIFY(QFile::link(dir + QStringLiteral("/nada"), dir + QStringLiteral("/000051.jpg")));
        QVERIFY(QFile::link(dir + QStringLiteral("/000043.jpg"), dir + QStringLiteral("/000052.jpg")));
        // Accepted names are exactly NombreFoto of a qint32, returned in ascending order; "42.jpg"
        // is too short, "0000044.jpg" and "-000007.jpg" have a digit too many, "2147483648.jpg"
        // overflows, and case, suffix, sign and stray letters all count. The links give 50 (to a
        // file), but not 51 (dangling) or 52 (to a folder). The minimum is written as -2147483647
        // - 1 because 2147483648 does not fit an int.
        const std::vector<qint32> esperado = {-2147483647 - 1, -5, 0, 42, 50, 1234567};
        QCOMPARE(FotosEnCarpeta(dir), esperado);
        // A missing folder and a path that names a file both list nothing.
        QVERIFY(FotosEnCarpeta(carpeta.en(QStringLiteral("NoHay"))).empty());
        QVERIFY(FotosEnCarpeta(dir + QStringLiteral("/000042.jpg")).empty());
    }

    // A photo folder of the shared folder, or the folder above it, replaced
    // by a link to a private folder of the gate's user: the report lists
    // and links none of its photos. The same folder that is no link is
    // listed.
    void fotosPorCarpetaEnlazada_data()
    {
        QTest::addColumn<QString>("enlace");
        QTest::newRow("photo folder") << QStringLiteral("Imágenes HST");
        QTest::newRow("folder above") << QStringLiteral("Fotos");
    }
    void fotosPorCarpetaEnlazada()
    {
        QFETCH(QString, enlace);
        const QString base = carpeta.en(QStringLiteral("Compartida ") + enlace);
        const QString dir = base + QStringLiteral("/Fotos/Imágenes HST");
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(EscribirArchivo(dir + QStringLiteral("/000042.jpg"), "jpg"));
        // Before the link, the photo is listed and found through the shared folder.
        QCOMPARE(FotosEnCompartida(dir, base), std::vector<qint32>{42});
        QVERIFY(HayFoto(dir + QStringLiteral("/000042.jpg"), base));

        const bool arriba = enlace == u"Fotos";
        // For the folder above, the private folder holds the photo under the same subfolder, so
        // the photo's path still resolves through the link.
        CarpetaPrivada privada(
            {{(arriba ? QStringLiteral("Imágenes HST/") : QString()) + QStringLiteral("000042.jpg"),
              "privada"}});
        QVERIFY(privada.valida());
        QVERIFY(privada.enlazarEn(arriba ? base + QStringLiteral("/Fotos") : dir));
        QVERIFY(FotosEnCarpeta(dir) == std::vector<qint32>{42}); // a plain listing follows it
        QVERIFY(FotosEnCompartida(dir, base).empty());
        QVERIFY(!HayFoto(dir + QStringLiteral("/000042.jpg"), base));
    }

    void nombreFoto_data()
    {
        QTest::addColumn<qint64>("numero");
        for (qint64 n : {qint64(0), qint64(7), qint64(42), qint64(999999), qint64(1000000), qint64(-1),
                         qint64(-99999), qint64(-100000), qint64(2147483647),
                         std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()})
            QTest::addRow("%lld", n) << n;
    }
    void nombreFoto()
    {
        QFETCH(qint64, numero);
        // The name is the number in base 10, zero-filled to at least six characters; longer
        // numbers and the qint64 extremes keep all their digits.
        QCOMPARE(NombreFoto(numero), QStringLiteral("%1.jpg").arg(numero, 6, 10, QLatin1Char('0')));
    }

    void escrituraFallidaConservaLaPaginaVieja_data()
    {
        QTest::addColumn<int>("tipo"); // -1: the process may not grow a file past `bytes`
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("filas");
        // A fault injected on writes to Vieja.HTML after the given number of bytes, or at its
        // flush.
        const int escritura = int(Archivos::Falla::Tipo::Escritura);
        QTest::newRow("disco lleno al empezar") << escritura << qint64(0) << 0;
        QTest::newRow("disco lleno a medias") << escritura << qint64(5000) << 0;
        QTest::newRow("vaciado") << int(Archivos::Falla::Tipo::Vaciado) << qint64(0) << 0;
        // 6000 rows carry the writing past its first blocks, so the fault falls in a later block.
        QTest::newRow("disco lleno en el segundo bloque") << escritura << qint64(1500000) << 6000;
        QTest::newRow("disco lleno en el último bloque") << escritura << qint64(2300000) << 6000;
        QTest::newRow("vaciado tras bloques") << int(Archivos::Falla::Tipo::Vaciado) << qint64(0) << 6000;
        // Here the process itself may not grow a file past the byte count.
        QTest::newRow("archivo limitado en el segundo bloque") << -1 << qint64(1500000) << 6000;
    }
    void escrituraFallidaConservaLaPaginaVieja()
    {
        QFETCH(int, tipo);
        QFETCH(qint64, bytes);
        QFETCH(int, filas);
        const QString ruta = carpeta.en(QStringLiteral("Vieja.HTML"));
        QVERIFY(EscribirArchivo(ruta, "vieja\r\n"));
        std::optional<LimiteEscritura> limite;
        if (tipo < 0)
            limite.emplace(bytes);
        else
            Archivos::InyectarFalla({Archivos::Falla::Tipo(tipo), bytes, QStringLiteral("Vieja.HTML")});
        bool ok = true;
        const QByteArray queda = escribir(ruta, &ok, filas);
        // Undone before the checks, so that a failing check does not leave the limit or the fault
        // on the tests after it.
        limite.reset();
        Archivos::QuitarFalla();
        QVERIFY(!ok);
        QCOMPARE(queda, QByteArray("vieja\r\n"));
        // Only the old page is left: no other file named after it remains in the folder.
        QCOMPARE(QDir(carpeta.ruta()).entryList(QDir::Files).filter(u"Vieja").size(), 1);
    }

    void paginaDeSoloLecturaSeReemplaza()
    {
        const QString ruta = carpeta.en(QStringLiteral("SoloLectura.HTML"));
        QVERIFY(EscribirArchivo(ruta, "vieja"));
        // The page may only be read by its owner; writing must still succeed and leave a whole
        // page.
        QFile::setPermissions(ruta, QFileDevice::ReadOwner);
        bool ok = false;
        const QByteArray p = escribir(ruta, &ok);
        QVERIFY(ok);
        QVERIFY(p.endsWith("</html>\r\n"));
    }

    // The page swapped, again and again, for a link to a file outside the
    // folder while reports are written: the file outside keeps its bytes,
    // its mode and its inode, and no temporary file is left behind.
    void cambiadaPorEnlace()
    {
        CarpetaPrueba dentro, fuera;
        const QString destino = fuera.en(QStringLiteral("ajeno"));
        QVERIFY(EscribirArchivo(destino, "del usuario de la portería, fuera de la carpeta"));
        const Huella antes = HuellaDe(destino);
        const QString ruta = dentro.en(QStringLiteral("Quiveral.HTML"));
        QVERIFY(EscribirArchivo(ruta, "vieja"));
        {
            QRandomGenerator azar(QRandomGenerator::global()->generate());
            // While the pages are written, another party keeps swapping the page for a link to the
            // outside file; the loop ends once it reports it is done.
            Cambiador otro(dentro.ruta(), QStringLiteral("Quiveral.HTML"), destino, 2000, true);
            while (!otro.terminado()) {
                Pausa(azar, 8000);
                Archivo a(ruta);
                // A one-line page each round, written only when the file opens.
                if (a.Abrir()) {
                    a.Linea(QStringLiteral("<html>"));
                    a.Terminar();
                }
                // Each write is followed by a call to the swapper.
                otro.llamado();
            }
        }
        QCOMPARE(HuellaDe(destino), antes);
        const QStringList quedan =
            QDir(dentro.ruta())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QVERIFY2(quedan.size() <= 1 && (quedan.isEmpty() || quedan.first() == u"Quiveral.HTML"),
                 qPrintable(quedan.join(u' ')));
    }

    void carpetaProtegidaNoAbre()
    {
        const QString dir = carpeta.en(QStringLiteral("Protegida"));
        QVERIFY(QDir().mkpath(dir));
        // A folder the owner may read and enter but not write.
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        Archivo a(dir + QStringLiteral("/Quiveral.HTML"));
        const bool abierto = a.Abrir();
        // Write permission is given back before the checks, so the test folder can still be
        // removed when they fail.
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Root writes into the folder anyway; then nothing is proven and the test is skipped.
        if (QFileInfo(dir).isWritable() && abierto && ::geteuid() == 0)
            QSKIP("root writes into protected folders");
        QVERIFY(!abierto);
        QVERIFY(!QFile::exists(dir + QStringLiteral("/Quiveral.HTML")));
    }
};

// A test main without a GUI application; the moc file is included because the Q_OBJECT class is
// declared in this .cpp.
QTEST_GUILESS_MAIN(TstReportePagina)
#include "tst_reportepagina.moc"
