// An operation another gate left half done that cannot be put back: a file
// it names cannot be written, or its journal cannot be read. The operator's
// entry is refused with the box that names the file in the way (never a
// journal that could be dealt with), a token's load says the folder is
// busy, and nothing is written until the file can be written again.
#include "almacen.h"
#include "archivoregistros.h"
#include "cerrojo.h"
#include "compartida_prueba.h"
#include "diario.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Sets or clears a file's immutable flag (then not even root may write or
// remove it); false where the file system or the process may not.
bool Inmutable(const QString& ruta, bool si)
{
    const int fd = ::open(QFile::encodeName(ruta).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int banderas = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &banderas) == 0;
    banderas = si ? banderas | FS_IMMUTABLE_FL : banderas & ~FS_IMMUTABLE_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &banderas) == 0;
    ::close(fd);
    return ok;
}

// A gate that is gone: the pid of a process that has ended.
Diario::Dueno Muerto()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    Diario::Dueno d = Diario::EsteProceso();
    d.pid = quint32(pid);
    d.inicio = 1;
    return d;
}

// The entry of token 8 as the operator types it, up to the save.
void prepararEntrada(Form1& f)
{
    f.LimpiarCampos();
    teclear(f.TxtCampo[0], QStringLiteral("8"));
    enter(f.TxtCampo[0]);
    teclear(f.TxtCampo[1], QStringLiteral("NUEVA8"));
    enter(f.TxtCampo[1]);
    f.CboTarifa[1]->setCurrentIndex(f.CboTarifa[1]->findText(QStringLiteral("AUTOMOVIL")));
    QVERIFY(!f.PctBoton[5]->isHidden());
}

// The save, confirmed; `caja`: the box that says it was not registered, answered.
void guardar(Garita& p, bool caja)
{
    p.dialogos.responder({Respuesta::Si});
    if (caja)
        p.dialogos.responder({Respuesta::Aceptar});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
}

// A token loaded by its number; `ocupada`: the box that says the folder is busy, answered.
void cargar(Garita& p, Form1& f, int ficha, bool ocupada)
{
    f.LimpiarCampos();
    if (ocupada)
        p.dialogos.responder({Respuesta::Aceptar});
    teclear(f.TxtCampo[0], QString::number(ficha));
    enter(f.TxtCampo[0]);
}

// Runs `hacer` once, while the entry's confirmation is open: after the
// form read the token again, before the entry is registered.
void alConfirmar(Garita& p, std::function<void()> hacer)
{
    p.dialogos.alMostrar = [hacer = std::move(hacer), hecho = false](const Caja& c) mutable {
        if (!hecho && c == kConfirmarEntrada) {
            hecho = true;
            hacer();
        }
    };
}

Caja Imposible(const QString& archivo)
{
    return {
        QStringLiteral("Quiveral - Imposible Guardar"),
        QStringLiteral("No se pudo deshacer una operación interrumpida en la carpeta compartida: no se pudo "
                       "leer o escribir su archivo ") +
            archivo + QStringLiteral(". La entrada de la ficha 0008 no ha sido registrada."),
        Icono::Critico, Botones::Aceptar, Respuesta::Aceptar};
}

// The busy box of a folder kept busy by a journal that cannot be put back:
// it names the file in the way.
Caja Ocupada(int ficha, const QString& archivo)
{
    return {Cerrojo::kTituloOcupada,
            QStringLiteral("Una operación que una portería dejó a medias en la carpeta compartida no se pudo "
                           "deshacer: no se pudo leer o escribir su archivo ") +
                archivo + QStringLiteral(". La ficha ") + TextoFicha(ficha) +
                QStringLiteral(" no ha sido cargada. Vuelva a intentarlo cuando ese archivo pueda leerse y "
                               "escribirse."),
            Icono::Exclamacion, Botones::Aceptar, Respuesta::Aceptar};
}

} // namespace

class TstForm1Pendiente : public QObject {
    Q_OBJECT

private slots:
    // Another gate killed during the exit of token 7, after it appended to
    // the points log and closed the token, while this gate's operator
    // confirms an entry; the points log cannot be written now (immutable) or
    // a folder stands at its name. Nothing of that exit is put back; the
    // entry's box names the points log, and a token's load says the folder
    // is busy. Once the file can be written again, the next load puts all of
    // that exit back and the entry goes through.
    void archivoQueNoSeDevuelve_data()
    {
        QTest::addColumn<bool>("carpeta");
        QTest::newRow("the points log cannot be written") << false;
        QTest::newRow("a folder at the points log's name") << true;
    }
    void archivoQueNoSeDevuelve()
    {
        QFETCH(bool, carpeta);
        Garita p;
        PrepararCompartida(p, 7);
        Form1& f = p.abrir();
        const QString crd = Almacen::En(p.compartida(), Almacen::CRD);
        const QByteArray crdAntes = LeerArchivo(crd);
        prepararEntrada(f);
        bool inmutable = true;
        QMap<QString, QByteArray> antes;
        alConfirmar(p, [&] {
            RegistroACT cerrado = *LeerRegistro<RegistroACT>(p.act(), 7);
            cerrado.Ocupada = 0;
            Diario::Operacion op(p.compartida(), QStringLiteral("salida"));
            QVERIFY(op.Anexar(Almacen::CRD, cerrado.codificar()));
            QVERIFY(op.Registro(Almacen::ACT, 7, cerrado.codificar(), false));
            QVERIFY(
                EscribirArchivo(Almacen::En(p.compartida(), QStringLiteral("Quiveral.00000000DEADBEEF.JRN")),
                                Diario::Codificar(Muerto(), op.Escrituras())));
            QVERIFY(EscribirRegistro(p.act(), 7, cerrado));
            QVERIFY(EscribirArchivo(crd, crdAntes + cerrado.codificar()));
            if (carpeta)
                QVERIFY(QFile::remove(crd) && QDir().mkpath(crd));
            else
                inmutable = Inmutable(crd, true);
            antes = Registros(p);
        });
        struct Quitar {
            QString ruta;
            bool carpeta;
            ~Quitar() { carpeta ? QDir().rmdir(ruta) : Inmutable(ruta, false); }
        } quitar{crd, carpeta};
        guardar(p, true);
        if (!inmutable)
            QSKIP("the file system (or this process) cannot make a file immutable");
        cargar(p, f, 7, true);
        QCOMPARE(p.dialogos.cajas,
                 (QList<Caja>{kConfirmarEntrada, Imposible(Almacen::CRD), Ocupada(7, Almacen::CRD)}));
        QCOMPARE(p.dialogos.inesperadas, 0);
        QVERIFY(p.sonido.sonidos.isEmpty());
        // Nothing of the entry; nothing of the killed exit put back either
        // (its journal, whole or not at all, stays whole).
        const auto despues = Registros(p);
        for (const QString& n : kRegistros)
            QVERIFY2(despues.value(n) == antes.value(n), qPrintable(n));
        QCOMPARE(LeerRegistro<RegistroACT>(p.act(), 7)->Ocupada, qint16(0));
        QCOMPARE(LeerRegistro<RegistroACT>(p.act(), 8)->Ocupada, qint16(0));

        // The file can be written again: the killed exit is put back first.
        carpeta ? QDir().rmdir(crd) : Inmutable(crd, false);
        p.dialogos.cajas.clear();
        prepararEntrada(f);
        guardar(p, false);
        QCOMPARE(p.dialogos.cajas, QList<Caja>{kConfirmarEntrada});
        QCOMPARE(p.dialogos.inesperadas, 0);
        QCOMPARE(LeerRegistro<RegistroACT>(p.act(), 7)->Ocupada, qint16(-1));
        QCOMPARE(LeerRegistro<RegistroACT>(p.act(), 8)->Ocupada, qint16(-1));
        QCOMPARE(LeerArchivo(crd), carpeta ? QByteArray() : crdAntes);
        QVERIFY(Diario::Vacio(p.compartida()));
    }

    // Something at a journal's name that cannot be read (a folder, a link),
    // found while the operator confirms an entry, is never taken for no
    // journal: the entry is refused naming it, a token's load says the
    // folder is busy, and nothing is written; a link's target is not read.
    void diarioIlegible_data()
    {
        QTest::addColumn<bool>("enlace");
        QTest::newRow("a folder at a journal's name") << false;
        QTest::newRow("a link at a journal's name") << true;
    }
    void diarioIlegible()
    {
        QFETCH(bool, enlace);
        Garita p;
        PrepararCompartida(p, 7);
        Form1& f = p.abrir();
        prepararEntrada(f);

        // What the link points to: a whole journal of a gate that is gone,
        // which would take token 7 out if it were put back.
        const QString nombre = QStringLiteral("Quiveral.00000000000000AB.JRN");
        CarpetaPrueba afuera;
        const QString destino = afuera.en(nombre);
        Diario::Operacion op(p.compartida(), QStringLiteral("entrada"));
        QVERIFY(op.Registro(Almacen::ACT, 7, RegistroACT{}.codificar(), false));
        QVERIFY(EscribirArchivo(destino, Diario::Codificar(Muerto(), op.Escrituras())));
        const QByteArray bytesAfuera = LeerArchivo(destino);
        const auto antes = Registros(p);
        alConfirmar(p, [&] {
            const QString ruta = Almacen::En(p.compartida(), nombre);
            QVERIFY(enlace ? QFile::link(destino, ruta) : QDir().mkpath(ruta));
        });

        guardar(p, true);
        cargar(p, f, 7, true);
        QCOMPARE(p.dialogos.cajas, (QList<Caja>{kConfirmarEntrada, Imposible(nombre), Ocupada(7, nombre)}));
        QCOMPARE(p.dialogos.inesperadas, 0);
        QCOMPARE(Registros(p), antes);
        QCOMPARE(LeerArchivo(destino), bytesAfuera);
        QVERIFY(!Diario::Vacio(p.compartida()));
    }
};

QTEST_MAIN(TstForm1Pendiente)
#include "tst_form1_pendiente.moc"
