// The file layer and links: a record swapped, again and again, for a link
// to a file outside the folder while a gate makes it writable or replaces
// it; the readers, which never open a file through a link at its name,
// with statx or without it; and the calls on a path inside a shared folder,
// which never pass through a link at any folder's name.
#include "archivos.h"
#include "cambiador.h"
#include "carpetaprivada.h"
#include "guion.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const QString kRegistro = QStringLiteral("Quiveral.ACT");

} // namespace

class TstArchivos : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { Archivos::RehusarStatx(false); }

    // 2,000 swaps of the record for a link to a file outside while a gate
    // makes the record writable or replaces it (as a start makes a missing
    // record file): the file outside keeps its bytes, its mode and its
    // inode, and no temporary file is left behind.
    void cambiadoPorEnlace_data()
    {
        QTest::addColumn<bool>("reemplazar");
        QTest::newRow("made writable") << false;
        QTest::newRow("replaced") << true;
    }
    void cambiadoPorEnlace()
    {
        QFETCH(bool, reemplazar);
        CarpetaPrueba carpeta, fuera;
        const QString destino = fuera.en(QStringLiteral("ajeno"));
        QVERIFY(EscribirArchivo(destino, "del usuario de la portería, fuera de la carpeta"));
        QVERIFY(::chmod(Ruta(destino).constData(), 0444) == 0);
        const Huella antes = HuellaDe(destino);
        const QString registro = carpeta.en(kRegistro);
        QVERIFY(EscribirArchivo(registro, "registro"));
        QVERIFY(::chmod(Ruta(registro).constData(), 0444) == 0);
        {
            // The calls too at random moments, so that the swap to the link
            // falls at any point of the first call that finds the file.
            QRandomGenerator azar(QRandomGenerator::global()->generate());
            Cambiador otro(carpeta.ruta(), kRegistro, destino, 2000, reemplazar);
            while (!otro.terminado()) {
                Pausa(azar, 8000);
                if (reemplazar)
                    Archivos::Reemplazar(registro, QByteArrayView("nuevo contenido del registro"));
                else
                    Archivos::HacerEscribible(registro);
                otro.llamado();
            }
        }
        QCOMPARE(HuellaDe(destino), antes);
        const QStringList quedan =
            QDir(carpeta.ruta())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QVERIFY2(quedan.size() <= 1 && (quedan.isEmpty() || quedan.first() == kRegistro),
                 qPrintable(quedan.join(u' ')));
    }

    // Every reader refuses a link at the file's name (its target is never
    // read or measured) and reads a regular file right, with statx or, where
    // it is refused, without it.
    void lectoresSinEnlace_data()
    {
        QTest::addColumn<QString>("lector");
        QTest::addColumn<bool>("sinStatx");
        for (const char* lector : {"LeerEn", "LeerInicio", "Tamano", "EstadoFresco", "AbrirDescriptor"})
            for (const bool sin : {false, true})
                QTest::addRow("%s, %s", lector, sin ? "statx refused" : "statx")
                    << QString::fromLatin1(lector) << sin;
    }
    void lectoresSinEnlace()
    {
        QFETCH(QString, lector);
        QFETCH(bool, sinStatx);
        CarpetaPrueba carpeta, fuera;
        const QByteArray propio(376, 'r');
        QVERIFY(EscribirArchivo(carpeta.en(kRegistro), propio));
        const QString ajeno = fuera.en(QStringLiteral("ajeno"));
        QVERIFY(EscribirArchivo(ajeno, QByteArray(1000, 'x')));
        const QString enlace = carpeta.en(QStringLiteral("Quiveral.HST"));
        QVERIFY(QFile::link(ajeno, enlace));
        Archivos::RehusarStatx(sinStatx);
        // What the reader gives of a file: its bytes, its size or its type
        // and size; nothing when it refuses it.
        const auto leer = [&](const QString& ruta) -> std::optional<QByteArray> {
            if (lector == u"LeerEn")
                return Archivos::LeerEn(ruta, 100, 1000);
            if (lector == u"LeerInicio")
                return Archivos::LeerInicio(ruta, 1000);
            if (lector == u"Tamano") {
                const auto t = Archivos::Tamano(ruta);
                return t ? std::optional(QByteArray::number(*t)) : std::nullopt;
            }
            if (lector == u"EstadoFresco") {
                const auto st = Archivos::EstadoFresco(ruta);
                if (!st || !S_ISREG(st->st_mode))
                    return std::nullopt;
                return QByteArray::number(qint64(st->st_size));
            }
            const int fd = Archivos::AbrirDescriptor(ruta, false, false);
            if (fd < 0)
                return std::nullopt;
            const auto st = Archivos::EstadoFresco(fd);
            ::close(fd);
            return st ? std::optional(QByteArray::number(qint64(st->st_size))) : std::nullopt;
        };
        const bool bytes = lector.startsWith(u"Leer");
        QCOMPARE(leer(carpeta.en(kRegistro)),
                 std::optional(bytes ? propio.mid(lector == u"LeerEn" ? 100 : 0) : QByteArray("376")));
        QCOMPARE(leer(enlace), std::nullopt);
        if (lector == u"EstadoFresco") {
            // What stands at the name is the link itself, not what it points to.
            const auto st = Archivos::EstadoFresco(enlace);
            QVERIFY(st && S_ISLNK(st->st_mode));
        }
    }

    // A replacement that a kill cut short leaves its temporary file beside
    // the record; the next replacement of that file removes it once it is
    // old enough that no replacement can still be writing it.
    void restosDeReemplazos()
    {
        CarpetaPrueba c;
        const QString ruta = c.en(QStringLiteral("Quiveral.EXT"));
        QVERIFY(EscribirArchivo(ruta, "viejo"));
        const QString viejo = c.en(QStringLiteral(".Quiveral.EXT.00000000000000AA.tmp"));
        const QString reciente = c.en(QStringLiteral(".Quiveral.EXT.00000000000000BB.tmp"));
        const QString otro = c.en(QStringLiteral(".Quiveral.FDR.00000000000000CC.tmp"));
        for (const QString& r : {viejo, reciente, otro})
            QVERIFY(EscribirArchivo(r, "resto"));
        for (const QString& r : {viejo, otro}) {
            QFile f(r);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                  QFileDevice::FileModificationTime));
        }
        QVERIFY(Archivos::Reemplazar(ruta, "nuevo"));
        QCOMPARE(LeerArchivo(ruta), QByteArray("nuevo"));
        QVERIFY(!QFile::exists(viejo));
        QVERIFY(QFile::exists(reciente)); // may be another gate's, being written
        QVERIFY(QFile::exists(otro));     // another file's
        // A caller that holds what every replacement of the file holds
        // removes the recent one too; another file's stays.
        Archivos::QuitarTemporales(ruta);
        QVERIFY(!QFile::exists(reciente));
        QVERIFY(QFile::exists(otro));
        QCOMPARE(LeerArchivo(ruta), QByteArray("nuevo"));
    }

    // A replacement leaves holes where it is told to, in the middle and at
    // the end: the file reads zeros there, holds its whole size, and takes
    // no room for them on a file system that keeps holes.
    void reemplazoConHuecos()
    {
        CarpetaPrueba c;
        const QString ruta = c.en(QStringLiteral("Quiveral.HFC"));
        constexpr qint64 kHueco = qint64(64) << 20;
        Archivos::Reemplazo r;
        QVERIFY(r.abrir(ruta));
        QVERIFY(r.escribir("a") && r.hueco(kHueco) && r.escribir("b") && r.hueco(kHueco));
        QVERIFY(r.confirmar());
        QCOMPARE(QFileInfo(ruta).size(), 2 * kHueco + 2);
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.read(2), QByteArray("a\0", 2));
        QVERIFY(f.seek(kHueco));
        QCOMPARE(f.read(2), QByteArray("\0b", 2));
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(ruta).constData(), &st) == 0);
        QVERIFY2(qint64(st.st_blocks) * 512 < kHueco, qPrintable(QString::number(st.st_blocks)));
    }

    // A replacement takes the read and write bits (and the group) of the
    // folder's records, or in a folder without records those of the file it
    // replaces, plus reading and writing for its maker: never the execute,
    // set-id or sticky bits of whatever another user left at the name.
    void modoDelReemplazo_data()
    {
        QTest::addColumn<int>("registros"); // the records' mode; -1: no record in the folder
        QTest::addColumn<int>("viejo");     // the replaced file's mode; -1: no file
        QTest::addColumn<int>("nuevo");
        QTest::newRow("another's 06777 file, records 0660") << 0660 << 06777 << 0660;
        QTest::newRow("another's 01777 file, records 0640") << 0640 << 01777 << 0640;
        QTest::newRow("a 0600 file, records 0664") << 0664 << 0600 << 0664;
        QTest::newRow("a new file, records 0440") << 0440 << -1 << 0640;
        QTest::newRow("another's 06777 file, no records") << -1 << 06777 << 0666;
        QTest::newRow("a 0755 file, no records") << -1 << 0755 << 0644;
        QTest::newRow("a 0444 file, no records") << -1 << 0444 << 0644;
        QTest::newRow("a new file, no records") << -1 << -1 << 0600;
    }
    void modoDelReemplazo()
    {
        QFETCH(int, registros);
        QFETCH(int, viejo);
        QFETCH(int, nuevo);
        constexpr gid_t kGrupo = 54321; // a group root may give; another user's file stays in its own
        const bool root = ::geteuid() == 0;
        CarpetaPrueba c;
        if (registros >= 0) {
            QVERIFY(EscribirArchivo(c.en(kRegistro), "registros"));
            QVERIFY(::chmod(Ruta(c.en(kRegistro)).constData(), mode_t(registros)) == 0);
            if (root)
                QVERIFY(::chown(Ruta(c.en(kRegistro)).constData(), uid_t(-1), kGrupo) == 0);
        }
        const QString ruta = c.en(QStringLiteral("Quiveral.TQE"));
        if (viejo >= 0) {
            QVERIFY(EscribirArchivo(ruta, "viejo"));
            QVERIFY(::chmod(Ruta(ruta).constData(), mode_t(viejo)) == 0);
        }
        QVERIFY(Archivos::Reemplazar(ruta, "nuevo"));
        QCOMPARE(LeerArchivo(ruta), QByteArray("nuevo"));
        struct stat st;
        QVERIFY(::lstat(Ruta(ruta).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 07777), nuevo);
        if (root && registros >= 0)
            QCOMPARE(st.st_gid, kGrupo);
    }

    // Every call on a path inside the shared folder works on a folder there
    // and refuses one whose name, or the name of a folder above it inside
    // the shared folder, holds a link to a private folder of the gate's
    // user: it reads, makes, replaces, removes and moves nothing there.
    void carpetaPorEnlace_data()
    {
        FilasDeEnlaces({"AbrirDescriptor", "AbrirDescriptor, made", "Abrir", "Reemplazo", "Copiar from",
                        "Copiar into", "Quitar", "AbrirCarpeta", "CrearCarpeta", "BorrarCarpeta",
                        "MoverCarpeta"});
    }
    void carpetaPorEnlace()
    {
        QFETCH(QString, enlace);
        QFETCH(QString, carpeta);
        QFETCH(QString, llamada);
        // The call on the folder `carpeta` of the shared folder `base`; true
        // when it did what it was asked.
        const auto llamar = [&](const QString& base) {
            const QString dir = base + u'/' + carpeta;
            const QString foto = dir + QStringLiteral("/000004.jpg");
            const QString otra = base + QStringLiteral("/Imágenes USR/000001.jpg");
            const auto abierto = [](int fd) {
                return fd >= 0 && ::close(fd) == 0;
            };
            if (llamada == u"AbrirDescriptor")
                return abierto(Archivos::AbrirDescriptor(foto, false, false, base));
            if (llamada == u"AbrirDescriptor, made")
                return abierto(
                    Archivos::AbrirDescriptor(dir + QStringLiteral("/000009.jpg"), true, true, base));
            if (llamada == u"Abrir") {
                QFile f;
                return Archivos::Abrir(f, foto, QIODevice::ReadWrite, false, base);
            }
            if (llamada == u"Reemplazo") {
                Archivos::Reemplazo r;
                return r.abrir(foto, std::nullopt, base, base) && r.escribir("nueva") && r.confirmar();
            }
            if (llamada == u"Copiar from")
                return Archivos::Copiar(foto, otra, base, base);
            if (llamada == u"Copiar into")
                return Archivos::Copiar(otra, foto, base, base);
            if (llamada == u"Quitar")
                return Archivos::Quitar(foto, base);
            if (llamada == u"AbrirCarpeta")
                return abierto(Archivos::AbrirCarpeta(dir, base));
            if (llamada == u"CrearCarpeta")
                return Archivos::CrearCarpeta(dir + QStringLiteral("/nueva"), base);
            if (llamada == u"BorrarCarpeta")
                return Archivos::BorrarCarpeta(dir, base);
            return Archivos::MoverCarpeta(dir, base + QStringLiteral("/Imágenes DTL/ABC0004 P1"), base);
        };
        const auto compartida = [&](const CarpetaPrueba& c) {
            return QDir().mkpath(c.en(carpeta)) && QDir().mkpath(c.en(QStringLiteral("Imágenes USR"))) &&
                   QDir().mkpath(c.en(QStringLiteral("Imágenes DTL"))) &&
                   EscribirArchivo(c.en(carpeta + QStringLiteral("/000004.jpg")), "propia") &&
                   EscribirArchivo(c.en(QStringLiteral("Imágenes USR/000001.jpg")), "miembro");
        };
        // On the folders themselves, the call works.
        CarpetaPrueba propia;
        QVERIFY(compartida(propia));
        QVERIFY(llamar(propia.ruta()));

        // The private folder holds what the call would read, replace or
        // remove, under the same names (and no folder "nueva", which a call
        // through the link would make).
        const QString prefijo = DentroDelEnlace(enlace, carpeta);
        CarpetaPrivada privada({{prefijo + QStringLiteral("000004.jpg"), "privada 4"},
                                {prefijo + QStringLiteral("000009.jpg"), "privada 9"}});
        QVERIFY(privada.valida());
        CarpetaPrueba c;
        QVERIFY(compartida(c));
        QVERIFY(privada.enlazarEn(c.en(enlace)));
        QVERIFY(!llamar(c.ruta()));
        QVERIFY(privada.intacta());
        QVERIFY(!privada.copiadaEn(c.ruta()));
        QVERIFY(QFileInfo(c.en(enlace)).isSymLink());
        QCOMPARE(LeerArchivo(c.en(QStringLiteral("Imágenes USR/000001.jpg"))), QByteArray("miembro"));
    }
};

QTEST_GUILESS_MAIN(TstArchivos)
#include "tst_archivos.moc"
