#include "almacen.h"
#include "archivoregistros.h"
#include "archivos.h"
#include "cambiador.h"
#include "carpetaprivada.h"
#include "cerrojo.h"
#include "diario.h"
#include "fichas.h"
#include "guion.h"
#include "usuarios.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <limits>
#include <sys/stat.h>

using Resultado = Usuarios::Busqueda::Resultado;
Q_DECLARE_METATYPE(Usuarios::Busqueda::Resultado)

namespace {

RegistroUSR miembro(const QString& clave, qint32 puntos)
{
    RegistroUSR u;
    u.Campo1 = clave;
    u.Campo2 = QStringLiteral("ROJO");
    u.Categoria = QStringLiteral("AUTOMOVIL");
    u.Puntos = puntos;
    return u;
}

// A visit of the member with key `clave`.
RegistroACT visitaDe(const QString& clave)
{
    RegistroACT r;
    r.Ocupada = -1;
    r.HoraEntrada = QStringLiteral("08:15  (13/12/2026)");
    r.Ficha = QStringLiteral("0042");
    r.Campo1 = clave;
    return r;
}

// The member of an entry, settled as the entry settles it: planned into an
// operation under the shared folder's lock, then run.
Usuarios::Guardado guardar(const QString& compartida, qint32 usuario, const RegistroUSR& datos,
                           const RegistroACT& ficha)
{
    const Cerrojo cerrojo(compartida);
    Diario::Operacion op(compartida, QStringLiteral("entrada"));
    Usuarios::Guardado g = Usuarios::PlanearUsuarioUSR(op, compartida, usuario, datos, ficha);
    if (!cerrojo || (g.estado == Usuarios::Guardado::Estado::Escrito && !op.Ejecutar()))
        return Usuarios::Guardado{Usuarios::Guardado::Estado::NoEscrito};
    return g;
}

enum class Credito {
    Nada,       // nobody to credit: no member, or a number past the end of the member file
    Acreditado, // the member and its points-log record written
    NoEscrito,  // neither written
};

// The credit of an exit's points to member `usuario`, made as the exit
// makes it: read and planned under the shared folder's lock, then run. The
// visit's history record `visita` carries the member's new total, and the
// points log gets it.
Credito acreditar(const QString& compartida, qint32 usuario, qint32 ganados, bool reiniciados,
                  RegistroACT& visita)
{
    const Cerrojo cerrojo(compartida);
    const auto a = cerrojo ? Usuarios::LeerAbono(compartida, usuario, ganados, reiniciados) : std::nullopt;
    if (!a)
        return Credito::NoEscrito;
    if (usuario > 0)
        visita.Usuario = a->total;
    Diario::Operacion op(compartida, QStringLiteral("salida"));
    if (!Usuarios::PlanearAbono(op, compartida, usuario, *a, visita))
        return Credito::NoEscrito;
    if (op.Escrituras().isEmpty())
        return Credito::Nada;
    return op.Ejecutar() ? Credito::Acreditado : Credito::NoEscrito;
}

} // namespace

class TstUsuarios : public QObject {
    Q_OBJECT

    CarpetaPrueba c_;
    QString m_;

    QString en(const QString& archivo) const { return Almacen::En(m_, archivo); }
    void miembros(int n)
    {
        for (int i = 1; i <= n; ++i)
            QVERIFY(EscribirRegistro(en(Almacen::USR), i, miembro(QStringLiteral("CLAVE%1").arg(i), i * 10)));
    }

private slots:
    void init()
    {
        m_ = c_.en(QStringLiteral("Multimedia"));
        QDir(m_).removeRecursively();
        for (const char* d : {"", "/Imágenes INI", "/Imágenes USR", "/Imágenes ACT"})
            QVERIFY(QDir().mkpath(m_ + QString::fromUtf8(d)));
        QVERIFY(Almacen::CrearArchivoACT(m_));
        QVERIFY(Almacen::CrearArchivoNSR(m_));
        QVERIFY(Almacen::CrearArchivoCRD(m_));
    }

    void buscar_data()
    {
        QTest::addColumn<int>("miembros"); // -1: no member file
        QTest::addColumn<QString>("clave");
        QTest::addColumn<Resultado>("resultado");
        QTest::addColumn<int>("usuario");
        QTest::newRow("empty key") << 3 << "  " << Resultado::SinClave << 0;
        QTest::newRow("no member file") << -1 << "NUEVA" << Resultado::Nuevo << 1;
        QTest::newRow("empty member file") << 0 << "NUEVA" << Resultado::Nuevo << 1;
        QTest::newRow("ten members, new key") << 10 << "NUEVA" << Resultado::Nuevo << 11;
        QTest::newRow("returning member") << 10 << " clave7" << Resultado::Encontrado << 7;
        QTest::newRow("key inside") << 10 << "dentro" << Resultado::EnUso << 0;
    }
    void buscar()
    {
        QFETCH(int, miembros);
        QFETCH(QString, clave);
        QFETCH(Resultado, resultado);
        QFETCH(int, usuario);
        if (miembros >= 0) {
            QVERIFY(EscribirArchivo(en(Almacen::USR), {}));
            this->miembros(miembros);
        }
        RegistroACT dentro;
        dentro.Ocupada = -1;
        dentro.Ficha = QStringLiteral("0012");
        dentro.Campo1 = QStringLiteral("DENTRO");
        QVERIFY(EscribirRegistro(en(Almacen::ACT), 12, dentro));

        const Usuarios::Busqueda b = Usuarios::BuscarUsuarioUSR(m_, clave, 1000);
        QCOMPARE(b.resultado, resultado);
        QCOMPARE(b.usuario, usuario);
        if (resultado == Resultado::EnUso)
            QCOMPARE(b.ficha, QStringLiteral("0012"));
        if (resultado == Resultado::Encontrado)
            QCOMPARE(b.datos, RegistroUSR::decodificar(miembro(QStringLiteral("CLAVE7"), 70).codificar()));
        QCOMPARE(QFile::exists(en(Almacen::USR)), miembros >= 0); // never created by reading
    }

    // The look-up compares the stored key field as raw bytes: blanks (and
    // zero bytes, which read as blanks) around it do not count, letter case
    // does not count (within the code page), anything else does.
    void claveCruda_data()
    {
        QTest::addColumn<QByteArray>("campo"); // the 20 stored bytes of Campo1
        QTest::addColumn<QString>("clave");
        QTest::addColumn<bool>("hallada");
        QTest::newRow("same") << BytesTexto("ABC123", 20) << "ABC123" << true;
        QTest::newRow("stored in small letters") << BytesTexto("abc123", 20) << "ABC123" << true;
        QTest::newRow("blanks around") << BytesTexto("  ABC123", 20) << " abc123 " << true;
        QTest::newRow("zero bytes") << (QByteArray(2, '\0') + "ABC123" + QByteArray(12, '\0')) << "abc123"
                                    << true;
        QTest::newRow("accented") << BytesTexto("\xF1u-1", 20) << "ÑU-1" << true;
        QTest::newRow("inner blank") << BytesTexto("ABC 123", 20) << "ABC123" << false;
        QTest::newRow("longer stored") << BytesTexto("ABC1234", 20) << "ABC123" << false;
        QTest::newRow("shorter stored") << BytesTexto("ABC12", 20) << "ABC123" << false;
        QTest::newRow("differs inside") << BytesTexto("ABX123", 20) << "ABC123" << false;
        QTest::newRow("one letter") << BytesTexto("a", 20) << "A" << true;
        QTest::newRow("one letter, longer stored") << BytesTexto("AB", 20) << "A" << false;
        QTest::newRow("blanks in front, shorter stored") << BytesTexto(" ABC12", 20) << "ABC123" << false;
        QTest::newRow("full width") << BytesTexto("ABCDEFGHIJKLMNOPQRST", 20) << "abcdefghijklmnopqrst"
                                    << true;
        QTest::newRow("key longer than the field")
            << BytesTexto("ABCDEFGHIJKLMNOPQRST", 20) << "ABCDEFGHIJKLMNOPQRSTU" << false;
    }
    void claveCruda()
    {
        QFETCH(QByteArray, campo);
        QFETCH(QString, clave);
        QFETCH(bool, hallada);
        miembros(2);
        QVERIFY(ArchivoRegistros::escribir(en(Almacen::USR), RegistroUSR::kLongitud, 3,
                                           campo + QByteArray(RegistroUSR::kLongitud - 20, ' ')));
        const Usuarios::Busqueda b = Usuarios::BuscarUsuarioUSR(m_, clave, 1000);
        QCOMPARE(b.resultado, hallada ? Resultado::Encontrado : Resultado::Nuevo);
        QCOMPARE(b.usuario, hallada ? 3 : 4);
    }

    // A member file far larger than memory (sparse): the look-up goes
    // through it in blocks and answers.
    void archivoEnorme()
    {
        const QString usr = en(Almacen::USR);
        const qint64 huecos = (qint64(256) << 20) / RegistroUSR::kLongitud;
        QFile f(usr);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(huecos * RegistroUSR::kLongitud));
        f.close();
        QVERIFY(EscribirRegistro(usr, huecos + 1, miembro(QStringLiteral("ULTIMA"), 5)));
        Usuarios::Busqueda b = Usuarios::BuscarUsuarioUSR(m_, QStringLiteral("ultima"), 1000);
        QCOMPARE(b.resultado, Resultado::Encontrado);
        QCOMPARE(b.usuario, qint32(huecos + 1));
        QCOMPARE(b.datos.Puntos, 5);
        b = Usuarios::BuscarUsuarioUSR(m_, QStringLiteral("OTRA"), 1000);
        QCOMPARE(b.resultado, Resultado::Nuevo);
        QCOMPARE(b.usuario, qint32(huecos + 2));
        QFile::remove(usr);
    }

    void sinLectura()
    {
        // A member file that is there but cannot be read numbers nobody.
        QVERIFY(QDir().mkpath(en(Almacen::USR)));
        QCOMPARE(Usuarios::BuscarUsuarioUSR(m_, QStringLiteral("X"), 1000).resultado, Resultado::SinLectura);
        QCOMPARE(Usuarios::BuscarUsuarioUSR(m_, QStringLiteral("X"), 1000).usuario, 0);
        // Nor does a missing shared folder.
        QCOMPARE(
            Usuarios::BuscarUsuarioUSR(c_.en(QStringLiteral("no hay")), QStringLiteral("X"), 1000).usuario,
            0);
    }

    void guardarNuevo()
    {
        miembros(10);
        const QString foto = en(QStringLiteral("Imágenes ACT/000042.jpg"));
        QVERIFY(EscribirArchivo(foto, "foto de entrada"));
        QVERIFY(EscribirArchivo(Usuarios::RutaFotoINI(m_, 11), "otra"));
        RegistroACT entrada;
        entrada.Ocupada = -1;
        entrada.Ficha = QStringLiteral("0042");
        entrada.Campo1 = QStringLiteral("ÑU-1");
        RegistroUSR datos;
        datos.Campo1 = QStringLiteral("ÑU-1");
        datos.Campo3 = QStringLiteral("X");
        datos.Categoria = QStringLiteral("MOTO");
        datos.Puntos = 0x01020304;

        const Usuarios::Guardado g = guardar(m_, 11, datos, entrada);
        QCOMPARE(g.estado, Usuarios::Guardado::Estado::Escrito);
        QCOMPARE(g.usuario, 11);
        QVERIFY(g.nuevo && g.primeraVisita);
        Usuarios::CopiarFotosUSR(m_, g.usuario, g.primeraVisita, foto);

        // Member record 11, by hand: five 20-byte fields, the category, the points.
        QByteArray esperado = QByteArray("\xD1U-1") + QByteArray(16, ' ');
        esperado += QByteArray(20, ' ') + "X" + QByteArray(19, ' ') + QByteArray(40, ' ');
        esperado += "MOTO" + QByteArray(16, ' ') + QByteArray("\x04\x03\x02\x01", 4);
        const QByteArray usr = LeerArchivo(en(Almacen::USR));
        QCOMPARE(usr.size(), 11 * 124);
        QCOMPARE(usr.mid(10 * 124), esperado);
        const QByteArray nsr = LeerArchivo(en(Almacen::NSR));
        QCOMPARE(nsr.size(), 12 * 188);
        RegistroACT primera = entrada;
        primera.Usuario = 11; // the number the member was written at
        QCOMPARE(nsr.mid(11 * 188), primera.codificar());
        QCOMPARE(LeerArchivo(Usuarios::RutaFotoINI(m_, 11)), QByteArray("foto de entrada"));
        QCOMPARE(LeerArchivo(Usuarios::RutaFotoUSR(m_, 11)), QByteArray("foto de entrada"));
        QCOMPARE(QDir(m_ + QStringLiteral("/Imágenes USR")).entryList(QDir::Files).size(), 1);
    }

    void guardarConocido()
    {
        miembros(10);
        for (int i = 1; i <= 10; ++i) // each member's first visit
            QVERIFY(EscribirRegistro(en(Almacen::NSR), i + 1, visitaDe(QStringLiteral("CLAVE%1").arg(i))));
        const QByteArray nsr = LeerArchivo(en(Almacen::NSR));
        QVERIFY(EscribirArchivo(Usuarios::RutaFotoINI(m_, 7), "primera"));
        QVERIFY(EscribirArchivo(Usuarios::RutaFotoUSR(m_, 7), "anterior"));
        const QString foto = en(QStringLiteral("Imágenes ACT/000005.jpg"));
        QVERIFY(EscribirArchivo(foto, "nueva"));

        // The points stay as stored: only an exit changes them, and another
        // gate may have credited the member since the look-up.
        const Usuarios::Guardado g = guardar(m_, 7, miembro(QStringLiteral("CLAVE7"), 99), RegistroACT{});
        QCOMPARE(g.usuario, 7);
        QVERIFY(!g.nuevo && !g.primeraVisita);
        Usuarios::CopiarFotosUSR(m_, g.usuario, g.primeraVisita, foto);
        QCOMPARE(LeerRegistro<RegistroUSR>(en(Almacen::USR), 7)->Puntos, 70);
        QCOMPARE(*ContarRegistros<RegistroUSR>(en(Almacen::USR)), qint64(10));
        QCOMPARE(LeerArchivo(en(Almacen::NSR)), nsr);
        QCOMPARE(LeerArchivo(Usuarios::RutaFotoINI(m_, 7)), QByteArray("primera"));
        QCOMPARE(LeerArchivo(Usuarios::RutaFotoUSR(m_, 7)), QByteArray("nueva"));

        // No photo taken: the record is written all the same.
        guardar(m_, 7, miembro(QStringLiteral("CLAVE7"), 5), RegistroACT{});
        Usuarios::CopiarFotosUSR(m_, 7, false, QString());
        QCOMPARE(LeerRegistro<RegistroUSR>(en(Almacen::USR), 7)->Puntos, 70);
        QCOMPARE(LeerArchivo(Usuarios::RutaFotoUSR(m_, 7)), QByteArray("nueva"));
    }

    // Another user of the share swaps the entry photo, 2,000 times, for a
    // link to a private file of the gate's user while the member's photos
    // are copied from it: each copy holds the photo's own bytes or is not
    // made, never a byte of the private file; each copy takes the records'
    // mode, whatever the photo's; no temporary file is left behind.
    void fotoCambiadaPorEnlace()
    {
        CarpetaPrueba fuera;
        const QString privado = fuera.en(QStringLiteral("privado.jpg"));
        const QByteArray secreto(3000, 'S');
        QVERIFY(EscribirArchivo(privado, secreto));
        QVERIFY(::chmod(Ruta(privado).constData(), 0600) == 0);
        QVERIFY(::chmod(Ruta(en(Almacen::ACT)).constData(), 0640) == 0);
        const QString fotos = en(QStringLiteral("Imágenes ACT"));
        const QString foto = fotos + QStringLiteral("/000042.jpg");
        const QStringList copias{Usuarios::RutaFotoINI(m_, 7), Usuarios::RutaFotoUSR(m_, 7)};
        const auto comprobar = [&](const QByteArray& propia) {
            for (const QString& copia : copias) {
                const QByteArray b = LeerArchivo(copia);
                QVERIFY2(b.isEmpty() || b == propia,
                         qPrintable(copia + u' ' + QString::fromLatin1(b.left(20))));
                struct stat st;
                if (!b.isEmpty())
                    QVERIFY(::lstat(Ruta(copia).constData(), &st) == 0 && (st.st_mode & 07777) == 0640);
            }
        };
        {
            QRandomGenerator azar(QRandomGenerator::global()->generate());
            Cambiador otro(fotos, QStringLiteral("000042.jpg"), privado, 2000, false);
            while (!otro.terminado()) {
                Pausa(azar, 8000);
                Usuarios::CopiarFotosUSR(m_, 7, true, foto);
                otro.llamado();
                comprobar("registro");
                if (QTest::currentTestFailed())
                    return;
            }
        }
        QCOMPARE(LeerArchivo(privado), secreto);
        // The photo itself again at its name: copied.
        QVERIFY(QFile::remove(foto));
        QVERIFY(EscribirArchivo(foto, "foto de entrada"));
        Usuarios::CopiarFotosUSR(m_, 7, true, foto);
        for (const QString& copia : copias)
            QCOMPARE(LeerArchivo(copia), QByteArray("foto de entrada"));
        comprobar("foto de entrada");
        for (const char* d : {"/Imágenes INI", "/Imágenes USR"})
            QCOMPARE(QDir(m_ + QString::fromUtf8(d))
                         .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                     QStringList{QStringLiteral("000007.jpg")});
    }

    // A photo folder of the shared folder replaced by a link to a private
    // folder of the gate's user holding photos under the same names: the
    // member's photos are copied from no photo of it and into none of it.
    // The copy into a folder that is no link is made all the same.
    void carpetaCambiadaPorEnlace_data()
    {
        QTest::addColumn<QString>("carpeta");
        QTest::newRow("entry photos") << QStringLiteral("Imágenes ACT");
        QTest::newRow("member photos") << QStringLiteral("Imágenes USR");
        QTest::newRow("first-visit photos") << QStringLiteral("Imágenes INI");
    }
    void carpetaCambiadaPorEnlace()
    {
        QFETCH(QString, carpeta);
        const QString foto = Fichas::RutaFotoACT(m_, 4);
        QVERIFY(EscribirArchivo(foto, "foto de entrada"));
        CarpetaPrivada privada(
            {{QStringLiteral("000004.jpg"), "privada 4"}, {QStringLiteral("000008.jpg"), "privada 8"}});
        QVERIFY(privada.valida());
        QVERIFY(privada.enlazarEn(en(carpeta)));

        Usuarios::CopiarFotosUSR(m_, 8, true, foto);
        QVERIFY(privada.intacta());
        QVERIFY(!privada.copiadaEn(m_));
        // Into a photo folder that is no link: the entry photo's bytes, or
        // nothing when the entry photo is behind the link.
        for (const QString& copia : {Usuarios::RutaFotoINI(m_, 8), Usuarios::RutaFotoUSR(m_, 8)})
            if (!copia.contains(carpeta))
                QCOMPARE(LeerArchivo(copia),
                         carpeta == u"Imágenes ACT" ? QByteArray() : QByteArray("foto de entrada"));
    }

    // A member whose first-visit record is missing (a crash came between
    // the member and that record, or a later member's record left a zero
    // gap before it) gets this visit there; one that has it keeps it.
    void primeraVisitaQueFalta_data()
    {
        QTest::addColumn<int>("registrosNSR"); // records of the new-member register before
        QTest::addColumn<bool>("escrita");
        QTest::newRow("past the end") << 3 << true;
        QTest::newRow("zero gap") << 6 << true;
        QTest::newRow("there") << 4 << false;
    }
    void primeraVisitaQueFalta()
    {
        QFETCH(int, registrosNSR);
        QFETCH(bool, escrita);
        miembros(5);
        const QString nsr = en(Almacen::NSR);
        for (int n = 2; n <= registrosNSR; ++n)
            if (n != 4 || !escrita)
                QVERIFY(EscribirRegistro(nsr, n, visitaDe(QStringLiteral("CLAVE%1").arg(n - 1))));
        QCOMPARE(*ContarRegistros<RegistroACT>(nsr), qint64(registrosNSR));
        const QByteArray antes = LeerArchivo(nsr);
        RegistroACT visita = visitaDe(QStringLiteral("CLAVE3"));
        visita.HoraEntrada = QStringLiteral("09:00  (14/12/2026)");

        const Usuarios::Guardado g = guardar(m_, 3, miembro(QStringLiteral("CLAVE3"), 0), visita);
        QCOMPARE(g.usuario, 3);
        QVERIFY(!g.nuevo);
        QCOMPARE(g.primeraVisita, escrita);
        QCOMPARE(*ContarRegistros<RegistroUSR>(en(Almacen::USR)), qint64(5));
        if (!escrita) {
            QCOMPARE(LeerArchivo(nsr), antes);
            return;
        }
        visita.Usuario = 3;
        QCOMPARE(LeerRegistro<RegistroACT>(nsr, 4)->codificar(), visita.codificar());
        QCOMPARE(*ContarRegistros<RegistroACT>(nsr), qint64(std::max(registrosNSR, 4)));
    }

    void guardarNadaSinClave()
    {
        miembros(2);
        const QByteArray usr = LeerArchivo(en(Almacen::USR));
        const Usuarios::Guardado g = guardar(m_, 3, miembro(QStringLiteral("  "), 1), RegistroACT{});
        QCOMPARE(g.estado, Usuarios::Guardado::Estado::Nada);
        QCOMPARE(LeerArchivo(en(Almacen::USR)), usr);
        QCOMPARE(LeerArchivo(en(Almacen::NSR)).size(), 188);
    }

    void primerMiembro()
    {
        // Missing member file: the key becomes member 1, NSR record 2.
        guardar(m_, 1, miembro(QStringLiteral("A"), 0), visitaDe(QStringLiteral("A")));
        QCOMPARE(*ContarRegistros<RegistroUSR>(en(Almacen::USR)), qint64(1));
        QCOMPARE(LeerArchivo(en(Almacen::NSR)).size(), 2 * 188);
    }

    // A start-up that could not make the new-member register or the points
    // log: the first write makes them; reading never does.
    void registrosHechosAlEscribir()
    {
        miembros(2);
        QVERIFY(QFile::remove(en(Almacen::NSR)));
        QVERIFY(QFile::remove(en(Almacen::CRD)));
        QCOMPARE(Usuarios::BuscarUsuarioUSR(m_, QStringLiteral("NUEVA"), 1000).usuario, 3);
        QCOMPARE(Usuarios::CargarPuntosUSR(m_, 2), 20);
        QVERIFY(!QFile::exists(en(Almacen::NSR)));
        QVERIFY(!QFile::exists(en(Almacen::CRD)));

        RegistroACT entrada;
        entrada.Ocupada = -1;
        entrada.Ficha = QStringLiteral("0009");
        entrada.Campo1 = QStringLiteral("NUEVA");
        entrada.Usuario = 3;
        guardar(m_, 3, miembro(QStringLiteral("NUEVA"), 0), entrada);
        QCOMPARE(LeerArchivo(en(Almacen::NSR)), QByteArray(3 * 188, '\0') + entrada.codificar());
        QVERIFY(!QFile::exists(en(Almacen::CRD)));

        RegistroACT visita = entrada;
        visita.Registro = 5;
        QCOMPARE(acreditar(m_, 2, 5, false, visita), Credito::Acreditado);
        QCOMPARE(LeerArchivo(en(Almacen::CRD)), visita.codificar());
        QCOMPARE(Usuarios::CargarPuntosUSR(m_, 2), 25);
    }

    void puntos_data()
    {
        QTest::addColumn<int>("usuario");
        QTest::addColumn<int>("cargados");
        QTest::addColumn<int>("ganados");
        QTest::addColumn<bool>("reiniciados");
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("acreditado");
        QTest::addColumn<bool>("registrado");
        QTest::newRow("member") << 3 << 30 << 102 << false << 132 << true << true;
        QTest::newRow("points reset") << 3 << 30 << 0 << true << 0 << true << true;
        QTest::newRow("no member") << 0 << 0 << 102 << false << 0 << false << false;
        QTest::newRow("past the end: nobody credited, nothing logged")
            << 11 << 0 << 102 << false << 102 << false << false;
        QTest::newRow("held to the field") << 4 << 40 << std::numeric_limits<qint32>::max() << false
                                           << std::numeric_limits<qint32>::max() << true << true;
    }
    void puntos()
    {
        QFETCH(int, usuario);
        QFETCH(int, cargados);
        QFETCH(int, ganados);
        QFETCH(bool, reiniciados);
        QFETCH(int, total);
        QFETCH(bool, acreditado);
        QFETCH(bool, registrado);
        miembros(10);
        const QByteArray usr = LeerArchivo(en(Almacen::USR));
        QCOMPARE(Usuarios::CargarPuntosUSR(m_, usuario), cargados);

        RegistroACT visita;
        visita.Ocupada = -1;
        visita.Registro = 17;
        visita.Usuario = usuario;
        QCOMPARE(acreditar(m_, usuario, ganados, reiniciados, visita),
                 registrado ? Credito::Acreditado : Credito::Nada);

        const QByteArray despues = LeerArchivo(en(Almacen::USR));
        QCOMPARE(despues.size(), usr.size()); // never a blank member
        if (acreditado) {
            QCOMPARE(Usuarios::CargarPuntosUSR(m_, usuario), total);
            QCOMPARE(despues.left((usuario - 1) * 124), usr.left((usuario - 1) * 124));
        } else {
            QCOMPARE(despues, usr);
        }
        const QByteArray crd = LeerArchivo(en(Almacen::CRD));
        QCOMPARE(crd.size(), registrado ? 188 : 0);
        if (registrado) {
            QCOMPARE(visita.Usuario, total);
            QCOMPARE(crd, visita.codificar());
        }
    }

    // The credit and its log record go together: a disk that refuses either
    // leaves both files as they were.
    void puntosSinDisco_data()
    {
        QTest::addColumn<QString>("archivo");
        QTest::newRow("member file") << Almacen::USR;
        QTest::newRow("points log") << Almacen::CRD;
    }
    void puntosSinDisco()
    {
        QFETCH(QString, archivo);
        miembros(10);
        QVERIFY(EscribirRegistro(en(Almacen::CRD), 1, RegistroACT{}));
        const QByteArray usr = LeerArchivo(en(Almacen::USR));
        const QByteArray crd = LeerArchivo(en(Almacen::CRD));
        Archivos::InyectarFalla({Archivos::Falla::Tipo::Escritura, 10, archivo});
        RegistroACT visita;
        const Credito c = acreditar(m_, 3, 14, false, visita);
        Archivos::QuitarFalla();
        QCOMPARE(c, Credito::NoEscrito);
        QCOMPARE(LeerArchivo(en(Almacen::USR)), usr);
        QCOMPARE(LeerArchivo(en(Almacen::CRD)), crd);
    }
};

QTEST_GUILESS_MAIN(TstUsuarios)
#include "tst_usuarios.moc"
