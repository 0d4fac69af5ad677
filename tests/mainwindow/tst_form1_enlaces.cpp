// Symbolic links put in the shared folder by anyone who may write it: at a
// record file's name, at this gate's journal name, or named in a journal
// another gate left. The gate never writes through one: the file outside
// keeps every byte, nothing is registered, and the box names the file.
#include "almacen.h"
#include "archivoregistros.h"
#include "cerrojo.h"
#include "compartida_prueba.h"
#include "diario.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool esEnlace(const QString& ruta)
{
    struct stat st;
    return ::lstat(QFile::encodeName(ruta).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Puts a link at `nombre` in the shared folder to a file outside, which
// holds `contenido`, or else what the folder's file held (some bytes when
// there was none).
QString enlazarAfuera(const Garita& p, const CarpetaPrueba& afuera, const QString& nombre,
                      QByteArray contenido = {})
{
    const QString ruta = Almacen::En(p.compartida(), nombre);
    const QString destino = afuera.en(nombre + QStringLiteral(".afuera"));
    if (contenido.isEmpty() && QFile::exists(ruta))
        contenido = LeerArchivo(ruta);
    if (!EscribirArchivo(destino, contenido.isEmpty() ? QByteArray(300, 'o') : contenido) ||
        (QFile::exists(ruta) && !QFile::remove(ruta)) || !QFile::link(destino, ruta))
        qFatal("the link could not be made");
    return destino;
}

// The pid of a process that has ended.
quint32 procesoTerminado()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return quint32(pid);
}

} // namespace

class TstForm1Enlaces : public QObject {
    Q_OBJECT

private slots:
    // A link at the name of a file the operation writes: the entry or exit
    // is refused with the box that names that file.
    void enlaceEnElNombre_data()
    {
        QTest::addColumn<bool>("salida");
        QTest::addColumn<QString>("archivo"); // empty: this gate's journal
        QTest::addColumn<QString>("motivo");  // the box's first sentence
        QTest::addColumn<bool>("sinUsuario"); // the entry stays, without its new member
        QTest::newRow("entry, member file")
            << false << Almacen::USR << "No se pudo escribir en el archivo de usuarios." << true;
        QTest::newRow("entry, new-member register")
            << false << Almacen::NSR << "No se pudo escribir en el registro de usuarios nuevos." << true;
        QTest::newRow("entry, journal") << false << QString() << QString() << false;
        QTest::newRow("exit, history")
            << true << Almacen::HST << "No se pudo escribir en el archivo de historial." << false;
        QTest::newRow("exit, member file")
            << true << Almacen::USR << "No se pudo leer o escribir el archivo de usuarios." << false;
        QTest::newRow("exit, points log")
            << true << Almacen::CRD << "No se pudo leer o escribir el archivo de puntos." << false;
        QTest::newRow("exit, journal") << true << QString() << QString() << false;
    }
    void enlaceEnElNombre()
    {
        QFETCH(bool, salida);
        QFETCH(QString, archivo);
        QFETCH(QString, motivo);
        QFETCH(bool, sinUsuario);
        Garita p;
        Form1& f = p.abrir();
        p.miembro(1, QStringLiteral("ABC123"), 120);
        p.adentro(7, 180, QStringLiteral("ABC123"), 1);
        const QString nombre = archivo.isEmpty() ? Diario::NombrePropio() : archivo;
        if (archivo.isEmpty())
            motivo = QStringLiteral("No se pudo escribir en la carpeta compartida el archivo ") + nombre +
                     QStringLiteral(", que permite deshacer una operación interrumpida.");
        CarpetaPrueba afuera;
        const QString destino = enlazarAfuera(p, afuera, nombre);
        const QByteArray bytesAfuera = LeerArchivo(destino);
        const auto antes = Registros(p);

        const int ficha = salida ? 7 : 8;
        teclear(f.TxtCampo[0], QString::number(ficha));
        enter(f.TxtCampo[0]);
        if (!salida) {
            teclear(f.TxtCampo[1], QStringLiteral("NUEVA8"));
            enter(f.TxtCampo[1]);
            f.CboTarifa[1]->setCurrentIndex(f.CboTarifa[1]->findText(QStringLiteral("AUTOMOVIL")));
        }
        QVERIFY(!f.PctBoton[salida ? 6 : 5]->isHidden());
        p.dialogos.responder({Respuesta::Si, Respuesta::Aceptar});
        QTest::keyClick(QApplication::focusWidget(), salida ? Qt::Key_Delete : Qt::Key_Insert);

        QCOMPARE(LeerArchivo(destino), bytesAfuera);
        QVERIFY(esEnlace(Almacen::En(p.compartida(), nombre)));
        const auto despues = Registros(p);
        for (const QString& n : kRegistros)
            if (!(sinUsuario && n == Almacen::ACT))
                QVERIFY2(despues.value(n) == antes.value(n), qPrintable(n));
        if (sinUsuario) {
            // As for a member file that cannot be written: the token is let in, naming no member.
            const auto token = LeerRegistro<RegistroACT>(p.act(), ficha);
            QCOMPARE(token->Ocupada, qint16(-1));
            QCOMPARE(token->Usuario, 0);
        } else {
            QCOMPARE(despues.value(Almacen::ACT), antes.value(Almacen::ACT));
            QVERIFY(p.sonido.sonidos.isEmpty());
        }
        const QString consecuencia =
            sinUsuario
                ? QStringLiteral(" La entrada de la ficha 0008 quedó registrada sin usuario.")
                : QStringLiteral(" La ") + (salida ? QStringLiteral("salida") : QStringLiteral("entrada")) +
                      QStringLiteral(" de la ficha ") + TextoFicha(ficha) +
                      QStringLiteral(" no ha sido registrada.");
        QCOMPARE(p.dialogos.cajas,
                 (QList<Caja>{salida ? kConfirmarSalida : kConfirmarEntrada,
                              Caja{QStringLiteral("Quiveral - Imposible Guardar"), motivo + consecuencia,
                                   Icono::Critico, Botones::Aceptar, Respuesta::Aceptar}}));
        QCOMPARE(p.dialogos.inesperadas, 0);
    }

    // A link at the lock file's name: the lock is never taken through it
    // (nor its mark written there); the folder is used without the lock,
    // told in the box that names it, and the exit goes through.
    void enlaceEnElCerrojo()
    {
        Garita p;
        PrepararCompartida(p, 7);
        CarpetaPrueba afuera;
        const QString destino = enlazarAfuera(p, afuera, Cerrojo::kArchivo, QByteArray(300, 'o'));
        const QByteArray bytesAfuera = LeerArchivo(destino);
        Form1& f = p.abrir();
        p.dialogos.responder({Respuesta::Aceptar});
        QCoreApplication::processEvents();
        teclear(f.TxtCampo[0], QStringLiteral("7"));
        enter(f.TxtCampo[0]);
        p.dialogos.responder({Respuesta::Si});
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QCoreApplication::processEvents();

        QCOMPARE(LeerArchivo(destino), bytesAfuera);
        QVERIFY(esEnlace(Almacen::En(p.compartida(), Cerrojo::kArchivo)));
        QCOMPARE(LeerRegistro<RegistroACT>(p.act(), 7)->Ocupada, qint16(0));
        QStringList avisos;
        for (const Caja& c : p.dialogos.cajas)
            if (c.titulo == Cerrojo::kTituloSinBloqueo)
                avisos << c.texto;
        QCOMPARE(avisos, QStringList{Cerrojo::TextoSinBloqueo(p.compartida())});
        QCOMPARE(p.dialogos.inesperadas, 0);
    }

    // A journal left by a gate that is gone, naming a link in the folder:
    // one with a name no journal may write ("evil"), one at a record
    // file's name. The gate's start and its next exit take the lock (which
    // deals with the journal) and touch nothing outside.
    void enlaceEnUnDiario_data()
    {
        QTest::addColumn<QString>("archivo");
        QTest::newRow("a name no journal may write") << "evil";
        QTest::newRow("a record file's name") << Almacen::CRD;
    }
    void enlaceEnUnDiario()
    {
        QFETCH(QString, archivo);
        Garita p;
        PrepararCompartida(p, 7);
        // The file outside holds what the journal's write left there:
        // putting the journal back through the link would write other bytes
        // at its start and cut it short.
        CarpetaPrueba afuera;
        const QString destino = enlazarAfuera(p, afuera, archivo, QByteArray(188, 'n'));
        const QByteArray bytesAfuera = LeerArchivo(destino);
        Diario::Escritura e;
        e.nombre = archivo;
        e.posicion = 0;
        e.nuevos = QByteArray(188, 'n');
        e.crear = false;
        e.tamano = 100;
        e.viejos = QByteArray(188, 'v');
        Diario::Dueno muerto = Diario::EsteProceso();
        muerto.pid = procesoTerminado();
        QVERIFY(EscribirArchivo(Almacen::En(p.compartida(), QStringLiteral("Quiveral.00000000DEADBEEF.JRN")),
                                Diario::Codificar(muerto, {e})));

        Form1& f = p.abrir();
        QCOMPARE(LeerArchivo(destino), bytesAfuera);
        teclear(f.TxtCampo[0], QStringLiteral("7"));
        enter(f.TxtCampo[0]);
        p.dialogos.responder({Respuesta::Si, Respuesta::Aceptar});
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QCOMPARE(LeerArchivo(destino), bytesAfuera);
        QVERIFY(esEnlace(Almacen::En(p.compartida(), archivo)));
        // "evil" is not one of ours: nothing is done from that journal, and
        // the exit goes through. A link at the points log's name is never
        // written through: neither by the put-back nor by the exit, whose
        // box names the file.
        const bool evil = archivo == u"evil";
        QList<Caja> cajas{kConfirmarSalida};
        if (!evil)
            cajas << Caja{QStringLiteral("Quiveral - Imposible Guardar"),
                          QStringLiteral("No se pudo leer o escribir el archivo de puntos. La salida de la "
                                         "ficha 0007 no ha sido registrada."),
                          Icono::Critico, Botones::Aceptar, Respuesta::Aceptar};
        QCOMPARE(p.dialogos.cajas, cajas);
        QCOMPARE(p.dialogos.inesperadas, 0);
        QCOMPARE(LeerRegistro<RegistroACT>(p.act(), 7)->Ocupada, qint16(evil ? 0 : -1));
    }
};

QTEST_MAIN(TstForm1Enlaces)
#include "tst_form1_enlaces.moc"
