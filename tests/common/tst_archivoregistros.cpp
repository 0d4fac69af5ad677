#include "archivoregistros.h"
#include "registros.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray registro(char c, int n = 10)
{
    return QByteArray(n, c);
}

QByteArray contenido(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TstArchivoRegistros : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString ruta(const char* n) const { return dir_.filePath(QLatin1String(n)); }

private slots:
    void escribirLeerYContar()
    {
        const QString r = ruta("a.dat");
        QVERIFY(!ArchivoRegistros::leer(r, 10, 1)); // reading never creates
        QVERIFY(!QFile::exists(r));
        QVERIFY(!ArchivoRegistros::escribir(r, 10, 1, registro('a'), false));
        QVERIFY(!QFile::exists(r));

        QVERIFY(ArchivoRegistros::escribir(r, 10, 1, registro('a')));
        QCOMPARE(ArchivoRegistros::agregar(r, 10, registro('b')), std::optional<qint64>(2));
        QVERIFY(ArchivoRegistros::escribir(r, 10, 4, registro('d')));
        QCOMPARE(ArchivoRegistros::contar(r, 10), std::optional<qint64>(4));
        QCOMPARE(*ArchivoRegistros::leer(r, 10, 2), registro('b'));
        QCOMPARE(*ArchivoRegistros::leer(r, 10, 3), QByteArray(10, '\0')); // the gap
        QCOMPARE(*ArchivoRegistros::leer(r, 10, 9), QByteArray(10, '\0')); // past the end
        QVERIFY(!ArchivoRegistros::escribir(r, 10, 1, registro('x', 9))); // wrong length
        QVERIFY(!ArchivoRegistros::leer(r, 10, 0));
    }

    void archivoTruncadoYLongitudAjena()
    {
        const QString r = ruta("corto.dat");
        QFile f(r);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(25, 'z'));
        f.close();
        QCOMPARE(ArchivoRegistros::contar(r, 10), std::optional<qint64>(2));
        // The partial third record reads with zeros after its bytes.
        QCOMPARE(*ArchivoRegistros::leer(r, 10, 3), QByteArray(5, 'z') + QByteArray(5, '\0'));
        const auto todos = ArchivoRegistros::leerTodos(r, 10);
        QVERIFY(todos);
        QCOMPARE(todos->size(), 2);
        QCOMPARE(ArchivoRegistros::agregar(r, 10, registro('n')), std::optional<qint64>(3));
        QCOMPARE(contenido(r).size(), 30);
    }

    void carpetaEnLugarDeArchivo()
    {
        const QString r = ruta("carpeta.dat");
        QVERIFY(QDir().mkpath(r));
        QVERIFY(!ArchivoRegistros::contar(r, 10));
        QVERIFY(!ArchivoRegistros::leer(r, 10, 1));
        QVERIFY(!ArchivoRegistros::leerTodos(r, 10));
        QVERIFY(!ArchivoRegistros::escribir(r, 10, 1, registro('a')));
        QVERIFY(!ArchivoRegistros::agregar(r, 10, registro('a')));
        QVERIFY(!ArchivoRegistros::reemplazar(r, 10, {registro('a')}));
        QVERIFY(QFileInfo(r).isDir());
    }

    void carpetaInexistente()
    {
        const QString r = ruta("no/esta/a.dat");
        QVERIFY(!ArchivoRegistros::escribir(r, 10, 1, registro('a')));
        QVERIFY(!ArchivoRegistros::reemplazar(r, 10, {registro('a')}));
    }

    void reemplazarEsTodoONada()
    {
        const QString r = ruta("log.dat");
        QVERIFY(ArchivoRegistros::reemplazar(r, 10, {registro('a'), registro('b')}));
        QCOMPARE(contenido(r), registro('a') + registro('b'));
        // A bad record refuses the whole write and keeps the old file.
        QVERIFY(!ArchivoRegistros::reemplazar(r, 10, {registro('c'), registro('d', 3)}));
        QCOMPARE(contenido(r), registro('a') + registro('b'));
    }

    void soloLecturaSeVuelveNormal()
    {
        const QString r = ruta("ro.dat");
        QVERIFY(ArchivoRegistros::escribir(r, 10, 1, registro('a')));
        QFile::setPermissions(r, QFile::ReadOwner);
        QVERIFY(ArchivoRegistros::escribir(r, 10, 1, registro('b')));
        QCOMPARE(contenido(r), registro('b'));
    }

    void tipado()
    {
        const QString r = ruta("usr.dat");
        RegistroUSR u;
        u.Campo1 = QStringLiteral("ABC");
        u.Puntos = 7;
        QCOMPARE(AgregarRegistro(r, u), std::optional<qint64>(1));
        const auto leido = LeerRegistro<RegistroUSR>(r, 1);
        QVERIFY(leido);
        QCOMPARE(leido->Puntos, 7);
        QCOMPARE(ContarRegistros<RegistroUSR>(r), std::optional<qint64>(1));
    }
};

QTEST_GUILESS_MAIN(TstArchivoRegistros)
#include "tst_archivoregistros.moc"
