/*
 * Exercises the file, folder, name, sound and text helpers of ayudantes.h against real files. One
 * QTemporaryDir lives as long as the test object, so every slot writes into the same directory and
 * later slots see the files made by earlier ones; names are chosen so they do not clash. Grabador
 * takes the place of a Reproductor and only records the paths it is asked to play, so MidiWav's
 * choices can be checked without sound. tocar supplies the empty files the checks look for.
 */
#include "ayudantes.h"
#include "sincerrojo.h"
#include "sonido.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Keeps each wav or midi path in call order; every call first goes through ComprobarSinCerrojo
// with the label "a sound".
class Grabador final : public Reproductor {
public:
    QStringList wav, mid;
    void reproducirWav(const QString& r) override
    {
        ComprobarSinCerrojo("a sound");
        wav << r;
    }
    void reproducirMidi(const QString& r) override
    {
        ComprobarSinCerrojo("a sound");
        mid << r;
    }
};

// Opening write-only creates the file empty, or truncates it; the QFile closes it when it goes out
// of scope.
void tocar(const QString& ruta)
{
    QFile f(ruta);
    f.open(QIODevice::WriteOnly);
}

} // namespace

class TstAyudantes : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Path of r inside the shared temporary directory.
    QString en(const QString& r) const { return dir_.filePath(r); }

private slots:
    // Existe is true only for a visible regular file: hidden dot files, folders, the empty path
    // and a missing drive give false, while a wildcard counts when some file matches, here a.txt.
    void existe()
    {
        tocar(en("a.txt"));
        tocar(en(".oculto"));
        QDir().mkpath(en("carpeta"));
        QVERIFY(Existe(en("a.txt")));
        QVERIFY(!Existe(en(".oculto")));
        QVERIFY(!Existe(en("carpeta")));
        QVERIFY(!Existe(en("falta.txt")));
        QVERIFY(!Existe(QString()));
        QVERIFY(!Existe(QStringLiteral("/no/existe/unidad/x")));
        QVERIFY(Existe(en("*.txt")));
        QVERIFY(!Existe(en("*.bin")));
    }

    void carpetas()
    {
        const QString base = en("c");
        QVERIFY(!CrearCarpeta(en("c/sin/padre"))); // one level only
        QVERIFY(!ExisteCarpeta(en("c")));
        QVERIFY(CrearCarpeta(base));
        QVERIFY(!CrearCarpeta(base)); // already there: nothing to do
        // A folder name with an accented letter must survive creation, copying and moving.
        QVERIFY(CrearCarpeta(base + QStringLiteral("/Imágenes DTL")));
        tocar(base + QStringLiteral("/Imágenes DTL/0001-1.jpg"));

        // The copy is recursive: the file two levels down appears in it.
        QVERIFY(CopiarCarpeta(base, en("copia")));
        QVERIFY(Existe(en("copia/Imágenes DTL/0001-1.jpg")));

        QVERIFY(CrearCarpeta(en("destino")));
        QVERIFY(!MoverCarpeta(base, en("destino"))); // destination exists: nothing happens
        QVERIFY(ExisteCarpeta(base));
        QVERIFY(MoverCarpeta(base, en("movida")));
        QVERIFY(!ExisteCarpeta(base));
        QVERIFY(Existe(en("movida/Imágenes DTL/0001-1.jpg")));
        QVERIFY(!MoverCarpeta(en("no-esta"), en("otra")));

        QVERIFY(BorrarCarpeta(en("movida")));
        QVERIFY(!ExisteCarpeta(en("movida")));
        // Deleting a folder that is already gone reports false.
        QVERIFY(!BorrarCarpeta(en("movida")));
    }

    // Names may hold spaces and accented letters; dot names, either path separator, wildcards,
    // control characters and a colon are all refused.
    void nombresDeCarpeta_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<bool>("valido");
        QTest::newRow("placa") << QStringLiteral("ABC123 0042") << true;
        QTest::newRow("acentos") << QStringLiteral("PEÑA 0001") << true;
        QTest::newRow("vacio") << QString() << false;
        QTest::newRow("punto") << QStringLiteral(".") << false;
        QTest::newRow("dos puntos") << QStringLiteral("..") << false;
        QTest::newRow("barra") << QStringLiteral("../x") << false;
        QTest::newRow("barra invertida") << QStringLiteral("a\\b") << false;
        QTest::newRow("comodin") << QStringLiteral("a*") << false;
        QTest::newRow("control") << QStringLiteral("a\tb") << false;
        QTest::newRow("dos puntos en medio") << QStringLiteral("C:x") << false;
    }
    void nombresDeCarpeta()
    {
        QFETCH(QString, nombre);
        QFETCH(bool, valido);
        QCOMPARE(NombreCarpetaValido(nombre), valido);
    }

    // A shared prefix is not enough: DTLx starts like DTL but lies outside it, base is not inside
    // itself, and a path through ".." or through a link that leads back out of base is refused.
    void dentroDeCarpeta()
    {
        const QString base = en("DTL");
        QDir().mkpath(base);
        QVERIFY(DentroDeCarpeta(base + QStringLiteral("/ABC 0001"), base));
        QVERIFY(!DentroDeCarpeta(base, base));
        QVERIFY(!DentroDeCarpeta(base + QStringLiteral("/../fuera"), base));
        QVERIFY(!DentroDeCarpeta(en("DTLx/a"), base));
        // Link inside base pointing at the temporary directory, which is the parent of base.
        QVERIFY(QFile::link(dir_.path(), base + QStringLiteral("/enlace")));
        QVERIFY(!DentroDeCarpeta(base + QStringLiteral("/enlace/x"), base));
    }

    // Only existing files reach the player, routed by extension whatever its case: .WAV goes to
    // reproducirWav, .mid to reproducirMidi, and the .txt and the missing files are dropped.
    void midiWav()
    {
        Grabador g;
        tocar(en("Quiveral-1.WAV"));
        tocar(en("tema.mid"));
        tocar(en("nota.txt"));
        MidiWav(g, en("Quiveral-1.WAV"));
        MidiWav(g, en("quiveral-1.wav")); // names are case-sensitive here: missing, silent
        MidiWav(g, en("tema.mid"));
        MidiWav(g, en("nota.txt"));
        MidiWav(g, en("falta.wav"));
        QCOMPARE(g.wav, QStringList{en("Quiveral-1.WAV")});
        QCOMPARE(g.mid, QStringList{en("tema.mid")});
    }

    // Esperar(1) must last about a second, with 990 ms leaving room for timer slack, and must keep
    // events flowing, so the 10 ms single shot has already fired when it returns.
    void esperarProcesaEventos()
    {
        bool corrio = false;
        QTimer::singleShot(10, [&] { corrio = true; });
        QElapsedTimer t;
        t.start();
        Esperar(1);
        QVERIFY(corrio);
        QVERIFY(t.elapsed() >= 990);
    }

    // UTF8toANSI takes each character as one byte and decodes the bytes as UTF-8; whatever cannot
    // be represented comes out as "?".
    void utf8aAnsi_data()
    {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("salida");
        QTest::newRow("vacio") << QString() << QString();
        QTest::newRow("ascii") << QStringLiteral("C:/Multimedia") << QStringLiteral("C:/Multimedia");
        // The UTF-8 bytes of "Imágenes" read one byte per character.
        QTest::newRow("utf8") << QString::fromLatin1("Im\xC3\xA1genes") << QStringLiteral("Imágenes");
        // Text that is already decoded does not pass through unchanged: á on its own is not valid
        // UTF-8 and becomes "?".
        QTest::newRow("ansi no vuelve igual") << QStringLiteral("Imágenes") << QStringLiteral("Im?genes");
        // The three bytes become a single "?", not one per byte.
        QTest::newRow("fuera de la pagina") << QString::fromLatin1("\xE4\xB8\xAD") << QStringLiteral("?");
    }
    void utf8aAnsi()
    {
        QFETCH(QString, entrada);
        QFETCH(QString, salida);
        QCOMPARE(UTF8toANSI(entrada), salida);
    }
};

// Creates a core application without a GUI, so the timer and the event processing in Esperar have
// an event loop.
QTEST_GUILESS_MAIN(TstAyudantes)
#include "tst_ayudantes.moc"
