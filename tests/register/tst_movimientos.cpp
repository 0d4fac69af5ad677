#include "almacen.h"
#include "archivoregistros.h"
#include "archivos.h"
#include "ayudantes.h"
#include "carpetaprivada.h"
#include "cerrojo.h"
#include "cerrojoajeno.h"
#include "codigos.h"
#include "diario.h"
#include "fichas.h"
#include "formatos.h"
#include "guion.h"
#include "movimientos.h"
#include "plazo.h"
#include "usuarios.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTest>
#include <QtEndian>
#include <cerrno>

using namespace Movimientos;

namespace {

QByteArray t(const char* cp1252, int ancho)
{
    return BytesTexto(cp1252, ancho);
}

constexpr auto le = &BytesNumero;

const QByteArray kEntrada42 = QByteArray("\xFF\xFF", 2) + t("08:15  (13/12/2026)", 20) + t("??", 20) +
                              t("0042", 4) + t("ABC123", 20) +
                              t("PE\xD1"
                                "A",
                                20) +
                              t("", 20) + t("", 20) + t("ROJO", 20) + t("Carro", 20) + t("01", 2) +
                              t("??", 2) + le(42, 4) + le(0, 8) + le(0, 2) + le(7, 4);

const QByteArray kSalida42 = le(0, 2) + t("08:15  (13/12/2026)", 20) + t("17:45  (13/12/2026)", 20) +
                             t("0042", 4) + t("ABC123", 20) +
                             t("PE\xD1"
                               "A",
                               20) +
                             t("", 20) + t("", 20) + t("ROJO", 20) + t("Carro", 20) + t("01", 2) +
                             t("02", 2) + le(42, 4) + le(0, 8) + le(0, 2) + le(7, 4);

struct Compartida {
    CarpetaPrueba c;
    QString ruta;
    Compartida() : ruta(c.en(QStringLiteral("Multimedia")))
    {
        QDir().mkpath(ruta);
        for (const char* sub : {"Imágenes ACT", "Imágenes HST", "Imágenes DTL"})
            QDir().mkpath(ruta + u'/' + QString::fromUtf8(sub));
        Almacen::CrearArchivoACT(ruta);
        Almacen::CrearArchivoHST(ruta);
        Almacen::CrearArchivoCDB(ruta);
        // Member 7 holds the key of entrada42().
        for (int i = 1; i <= 7; ++i) {
            RegistroUSR u;
            u.Campo1 = i == 7 ? QStringLiteral("ABC123") : QStringLiteral("CLAVE%1").arg(i);
            EscribirRegistro(en(Almacen::USR), i, u);
        }
    }
    QString en(const QString& r) const { return ruta + u'/' + r; }
    QByteArray ficha(qint64 n) const { return LeerArchivo(en(Almacen::ACT)).mid((n - 1) * 188, 188); }
};

DatosEntrada entrada42()
{
    DatosEntrada d;
    d.ficha = 42;
    d.campos[0] = QStringLiteral("  abc123 ");
    d.campos[1] = QStringLiteral("peña");
    d.campos[4] = QStringLiteral(" rojo");
    d.categoria = QStringLiteral(" Carro ");
    d.porteria = QStringLiteral("01");
    d.usuario = 7;
    return d;
}

const QString kEstampaEntrada = QStringLiteral("08:15  (13/12/2026)");
const QString kEstampaSalida = QStringLiteral("17:45  (13/12/2026)");

// The exit of a token loaded as `cargada` (by default token 42 of kEntrada42).
DatosSalida salida(qint64 ficha, const QString& estampa, const QString& porteria,
                   const QByteArray& cargada = kEntrada42)
{
    DatosSalida d;
    d.ficha = ficha;
    d.cargada = RegistroACT::decodificar(cargada);
    d.estampaSalida = estampa;
    d.porteria = porteria;
    return d;
}

// Runs the gate program of the crash tests: its exit code, -1 when it did not end.
int puertaCaida(const QString& operacion, const QString& compartida, const QStringList& opciones = {})
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(QUIVERAL_PUERTA_CAIDA), QStringList{operacion, compartida} + opciones);
    if (!p.waitForFinished(Plazo::Ms()) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    return p.exitCode();
}

// The record files of a shared folder with their bytes.
QMap<QString, QByteArray> registros(const Compartida& s)
{
    QMap<QString, QByteArray> m;
    for (const QString& n :
         {Almacen::ACT, Almacen::HST, Almacen::USR, Almacen::NSR, Almacen::CRD, Almacen::CDB, Almacen::CFR})
        m[n] = LeerArchivo(s.en(n));
    return m;
}

} // namespace

// The journal's rows: the fault seam reaches any journal by its ending,
// and the box names this thread's journal.
QString enFalla(const QString& archivo)
{
    return archivo == Caida::kDiario ? QStringLiteral(".JRN") : archivo;
}
QString nombrado(const QString& archivo)
{
    return archivo == Caida::kDiario ? Diario::NombrePropio() : archivo;
}

class TstMovimientos : public QObject {
    Q_OBJECT

private slots:
    void entradaYSalidaEnElArchivoDeFichas()
    {
        Compartida s;
        const QByteArray antes = LeerArchivo(s.en(Almacen::ACT));

        const Resultado e = RegistrarEntrada(s.ruta, entrada42(), kEstampaEntrada);
        QCOMPARE(e.estado, Estado::Hecho);
        QCOMPARE(kEntrada42.size(), 188);
        QCOMPARE(s.ficha(42), kEntrada42);
        // Only record 42 changed.
        const QByteArray despues = LeerArchivo(s.en(Almacen::ACT));
        QCOMPARE(despues.left(41 * 188), antes.left(41 * 188));
        QCOMPARE(despues.mid(42 * 188), antes.mid(42 * 188));

        // A second entry on the same token finds it taken and writes nothing.
        QCOMPARE(RegistrarEntrada(s.ruta, entrada42(), QStringLiteral("09:00  (13/12/2026)")).estado,
                 Estado::Ocupada);
        QCOMPARE(s.ficha(42), kEntrada42);

        const Resultado x = RegistrarSalida(s.ruta, salida(42, kEstampaSalida, QStringLiteral("02")));
        QCOMPARE(x.estado, Estado::Hecho);
        QCOMPARE(s.ficha(42), kSalida42);

        // Freed by another gate meanwhile: not exited twice.
        QCOMPARE(
            RegistrarSalida(s.ruta, salida(42, QStringLiteral("17:50  (13/12/2026)"), QStringLiteral("01")))
                .estado,
            Estado::Libre);
        QCOMPARE(s.ficha(42), kSalida42);
    }

    void archivosQueFaltan_data()
    {
        QTest::addColumn<QString>("falta");
        QTest::addColumn<bool>("entrada");
        QTest::addColumn<int>("estado");
        QTest::newRow("entrada sin fichas") << Almacen::ACT << true << int(Estado::SinArchivo);
        QTest::newRow("salida sin fichas") << Almacen::ACT << false << int(Estado::SinArchivo);
        QTest::newRow("salida sin historial") << Almacen::HST << false << int(Estado::SinArchivo);
        QTest::newRow("historial es carpeta")
            << QStringLiteral("HST como carpeta") << false << int(Estado::SinArchivo);
    }

    void archivosQueFaltan()
    {
        QFETCH(QString, falta);
        QFETCH(bool, entrada);
        QFETCH(int, estado);
        Compartida s;
        // Token 42 is inside for the exit cases.
        QVERIFY(EscribirRegistro(s.en(Almacen::ACT), 42, RegistroACT::decodificar(kEntrada42)));
        const QByteArray act = LeerArchivo(s.en(Almacen::ACT));
        if (falta == u"HST como carpeta") {
            QFile::remove(s.en(Almacen::HST));
            QDir().mkpath(s.en(Almacen::HST));
        } else {
            QFile::remove(s.en(falta));
        }
        const Resultado r =
            entrada ? Resultado(RegistrarEntrada(s.ruta, entrada42(), kEstampaEntrada))
                    : Resultado(RegistrarSalida(s.ruta, salida(42, kEstampaSalida, QStringLiteral("01"))));
        QCOMPARE(int(r.estado), estado);
        if (falta != Almacen::ACT)
            QCOMPARE(LeerArchivo(s.en(Almacen::ACT)), act); // the visit stays inside
        if (falta == Almacen::HST)
            QVERIFY(!QFile::exists(s.en(Almacen::HST))); // never made by an exit
    }

    void numeroDeFichaInvalido()
    {
        Compartida s;
        DatosEntrada d = entrada42();
        d.ficha = 0;
        QCOMPARE(RegistrarEntrada(s.ruta, d, kEstampaEntrada).estado, Estado::Invalida);
        QCOMPARE(RegistrarSalida(s.ruta, salida(-3, kEstampaSalida, QStringLiteral("01"))).estado,
                 Estado::Invalida);
        QCOMPARE(LeerArchivo(s.en(Almacen::ACT)).size(), 188000);
    }

    // A whole exit: the token closed, the visit in the history with its
    // charge and the member's new total, the member credited with its log
    // record, the issued code blanked and the entry photo gone. The total is
    // taken from the points stored at the exit; past 999999 the member
    // starts again from this stay's points.
    void salidaCompleta_data()
    {
        QTest::addColumn<int>("guardados");
        QTest::addColumn<int>("ganados");
        QTest::addColumn<bool>("reiniciar");
        QTest::addColumn<bool>("borrarFoto");
        QTest::addColumn<int>("total");
        QTest::newRow("120 + 12") << 120 << 12 << false << true << 132;
        QTest::newRow("999990 + 12: starts again") << 999990 << 12 << false << true << 12;
        QTest::newRow("999999 + 4: starts again") << 999999 << 4 << false << true << 4;
        QTest::newRow("999987 + 12: just within") << 999987 << 12 << false << true << 999999;
        QTest::newRow("points reset, camera off") << 120 << 0 << true << false << 0;
    }
    void salidaCompleta()
    {
        QFETCH(int, guardados);
        QFETCH(int, ganados);
        QFETCH(bool, reiniciar);
        QFETCH(bool, borrarFoto);
        QFETCH(int, total);
        Compartida s;
        QVERIFY(EscribirRegistro(s.en(Almacen::ACT), 42, RegistroACT::decodificar(kEntrada42)));
        for (int i = 1; i <= 7; ++i) {
            RegistroUSR u;
            u.Campo1 = QStringLiteral("CLAVE%1").arg(i);
            u.Puntos = i == 7 ? guardados : 1;
            QVERIFY(EscribirRegistro(s.en(Almacen::USR), i, u));
        }
        RegistroCDB c;
        c.Codigo = QStringLiteral("AB12CD34EF56");
        c.Ficha = QStringLiteral("0042");
        QVERIFY(EscribirRegistro(s.en(Almacen::CDB), 42, c));
        const QString foto = Fichas::RutaFotoACT(s.ruta, 42);
        QVERIFY(EscribirArchivo(foto, "jpg"));

        DatosSalida d = salida(42, kEstampaSalida, QStringLiteral("02"));
        d.valor = 86205;
        d.puntosGanados = ganados;
        d.reiniciarPuntos = reiniciar;
        d.borrarFotoACT = borrarFoto;
        const ResultadoSalida r = RegistrarSalida(s.ruta, d);
        QCOMPARE(r.estado, Estado::Hecho);
        QCOMPARE(r.numeroHST, 2);
        QCOMPARE(r.puntos, std::optional<qint32>(total));
        QCOMPARE(s.ficha(42), kSalida42);

        const QByteArray visita = QByteArray("\xFF\xFF", 2) + kSalida42.mid(2, 170 - 2) + le(2, 4) +
                                  le(86205, 8) + le(0, 2) + le(total, 4);
        QCOMPARE(LeerArchivo(s.en(Almacen::HST)).mid(188), visita);
        QCOMPARE(r.registro.codificar(), visita);
        QCOMPARE(LeerArchivo(s.en(Almacen::CRD)), visita);
        QCOMPARE(LeerRegistro<RegistroUSR>(s.en(Almacen::USR), 7)->Puntos, total);
        QCOMPARE(LeerArchivo(s.en(Almacen::CDB)).mid(41 * 54, 54), QByteArray(54, ' '));
        QCOMPARE(QFile::exists(foto), !borrarFoto);
    }

    // The token shown is not the visit loaded any more: it left and came in
    // again meanwhile, at another gate, maybe within the same minute. That
    // visit is another gate's and is not closed.
    void salidaDeOtraVisita_data()
    {
        QTest::addColumn<QString>("horaEntrada");
        QTest::addColumn<QString>("porteria");
        QTest::addColumn<QString>("clave");
        QTest::newRow("another entry stamp") << "09:00  (13/12/2026)"
                                             << "01"
                                             << "ABC123";
        QTest::newRow("same minute, another gate and key") << "08:15  (13/12/2026)"
                                                           << "02"
                                                           << "XYZ789";
        QTest::newRow("same minute, same gate, another key") << "08:15  (13/12/2026)"
                                                             << "01"
                                                             << "XYZ789";
    }
    void salidaDeOtraVisita()
    {
        QFETCH(QString, horaEntrada);
        QFETCH(QString, porteria);
        QFETCH(QString, clave);
        Compartida s;
        RegistroACT otra = RegistroACT::decodificar(kEntrada42);
        otra.HoraEntrada = horaEntrada;
        otra.PE = porteria;
        otra.Campo1 = clave;
        QVERIFY(EscribirRegistro(s.en(Almacen::ACT), 42, otra));
        const QByteArray act = LeerArchivo(s.en(Almacen::ACT));
        const QByteArray hst = LeerArchivo(s.en(Almacen::HST));
        QCOMPARE(RegistrarSalida(s.ruta, salida(42, kEstampaSalida, QStringLiteral("02"))).estado,
                 Estado::Libre);
        QCOMPARE(LeerArchivo(s.en(Almacen::ACT)), act);
        QCOMPARE(LeerArchivo(s.en(Almacen::HST)), hst);
    }

    // A history the disk refuses: the token goes back inside as it was and
    // nothing else of the exit is done.
    void salidaSinHistorial()
    {
        Compartida s;
        QVERIFY(EscribirRegistro(s.en(Almacen::ACT), 42, RegistroACT::decodificar(kEntrada42)));
        RegistroCDB c;
        c.Codigo = QStringLiteral("AB12CD34EF56");
        QVERIFY(EscribirRegistro(s.en(Almacen::CDB), 42, c));
        const QByteArray act = LeerArchivo(s.en(Almacen::ACT));
        const QByteArray hst = LeerArchivo(s.en(Almacen::HST));
        const QByteArray cdb = LeerArchivo(s.en(Almacen::CDB));
        Archivos::InyectarFalla({Archivos::Falla::Tipo::Escritura, 20, Almacen::HST});
        const ResultadoSalida r = RegistrarSalida(s.ruta, salida(42, kEstampaSalida, QStringLiteral("02")));
        Archivos::QuitarFalla();
        QCOMPARE(r.estado, Estado::SinHistorial);
        QCOMPARE(LeerArchivo(s.en(Almacen::ACT)), act);
        QCOMPARE(LeerArchivo(s.en(Almacen::HST)), hst);
        QCOMPARE(LeerArchivo(s.en(Almacen::CDB)), cdb);
        QVERIFY(!QFile::exists(s.en(Almacen::CRD)));
    }

    // The codes an entry writes with its token, and a scanned code that
    // another gate used up or reused meanwhile.
    void entradaConCodigos_data()
    {
        QTest::addColumn<QByteArray>("cfrAntes"); // record 1 of Quiveral.CFR; empty: no file
        QTest::addColumn<qint64>("numeroCFR");
        QTest::addColumn<bool>("guardarCFR");
        QTest::addColumn<int>("modo");
        QTest::addColumn<int>("estado");
        QTest::addColumn<QByteArray>("cfrDespues"); // empty: as before

        const QByteArray codigo = t("AB12CD34EF56", 50);
        const QByteArray campo = t("ABC123", 20);
        const QByteArray sinFecha = t("", 20);
        const QByteArray tres = codigo + campo + le(0, 1) + sinFecha + le(2, 2);
        const QByteArray dos = codigo + campo + le(0, 1) + sinFecha + le(1, 2);
        const QByteArray libre = t("", 50) + campo + le(0, 1) + sinFecha + le(0, 2);
        const QByteArray otro = t("ZZ99ZZ99ZZ99", 50) + campo + le(0, 1) + sinFecha + le(5, 2);
        const QByteArray dias = codigo + campo + le(1, 1) + t("08:15  (13/12/2026)", 20) + le(1, 2);
        const int hecho = int(Estado::Hecho);
        const int cambiado = int(Estado::CodigoCambiado);
        QTest::newRow("issued for one entry")
            << QByteArray() << qint64(0) << false << 0 << hecho << QByteArray();
        QTest::newRow("issued for three entries") << QByteArray() << qint64(0) << true << 0 << hecho << tres;
        QTest::newRow("scanned, counted down") << tres << qint64(1) << true << 0 << hecho << dos;
        QTest::newRow("scanned, used up meanwhile")
            << libre << qint64(1) << true << 0 << cambiado << QByteArray();
        QTest::newRow("scanned, slot reused") << otro << qint64(1) << true << 0 << cambiado << QByteArray();
        QTest::newRow("scanned days code") << dias << qint64(1) << false << 1 << hecho << QByteArray();
        QTest::newRow("days code freed meanwhile")
            << libre << qint64(1) << false << 1 << cambiado << QByteArray();
    }
    void entradaConCodigos()
    {
        QFETCH(QByteArray, cfrAntes);
        QFETCH(qint64, numeroCFR);
        QFETCH(bool, guardarCFR);
        QFETCH(int, modo);
        QFETCH(int, estado);
        QFETCH(QByteArray, cfrDespues);
        Compartida s;
        const QString cfr = s.en(Almacen::CFR);
        if (!cfrAntes.isEmpty())
            QVERIFY(EscribirArchivo(cfr, cfrAntes));
        const QByteArray act = LeerArchivo(s.en(Almacen::ACT));
        const QByteArray cdb = LeerArchivo(s.en(Almacen::CDB));

        CodigosEntrada c;
        c.codigo = QStringLiteral("AB12CD34EF56");
        c.numeroCFR = numeroCFR;
        c.guardarCFR = guardarCFR;
        c.modo = modo;
        c.cuenta = 3;
        const ResultadoEntrada r = RegistrarEntrada(s.ruta, entrada42(), kEstampaEntrada, &c);
        QCOMPARE(int(r.estado), estado);
        if (estado == int(Estado::Hecho)) {
            QCOMPARE(s.ficha(42), kEntrada42);
            QVERIFY(r.codigoCDB);
            QCOMPARE(LeerArchivo(s.en(Almacen::CDB)).mid(41 * 54, 54), t("AB12CD34EF56", 50) + "0042");
            QCOMPARE(r.codigoCFR, guardarCFR);
            QCOMPARE(r.numeroCFR, guardarCFR && numeroCFR == 0 ? 1 : 0);
        } else {
            QCOMPARE(LeerArchivo(s.en(Almacen::ACT)), act);
            QCOMPARE(LeerArchivo(s.en(Almacen::CDB)), cdb);
        }
        if (cfrDespues.isEmpty() && cfrAntes.isEmpty())
            QVERIFY(!QFile::exists(cfr));
        else
            QCOMPARE(LeerArchivo(cfr), cfrDespues.isEmpty() ? cfrAntes : cfrDespues);
    }

    // The entry settles its key's member under its lock, before the token
    // that names it: the number the look-up gave stands only while it still
    // holds the key; a known member keeps its number and stored points; a
    // new one is appended now, with its first visit in the new-member
    // register.
    void entradaConMiembro_data()
    {
        QTest::addColumn<QStringList>("claves"); // the member file before; member i has 10 * i points
        QTest::addColumn<int>("buscado");        // the look-up's number
        QTest::addColumn<QString>("clave");
        QTest::addColumn<int>("usuario");
        QTest::addColumn<bool>("nuevo");
        QTest::newRow("new key, no member file") << QStringList{} << 1 << "nueva" << 1 << true;
        QTest::newRow("number taken meanwhile by another key")
            << QStringList{"A", "OTRA"} << 2 << "nueva" << 3 << true;
        QTest::newRow("known key at its number") << QStringList{"A", "NUEVA"} << 2 << " Nueva" << 2 << false;
        QTest::newRow("key added meanwhile at another number")
            << QStringList{"NUEVA", "B"} << 3 << "nueva" << 1 << false;
        QTest::newRow("empty key") << QStringList{"A"} << 0 << "  " << 0 << false;
    }
    void entradaConMiembro()
    {
        QFETCH(QStringList, claves);
        QFETCH(int, buscado);
        QFETCH(QString, clave);
        QFETCH(int, usuario);
        QFETCH(bool, nuevo);
        Compartida s;
        const QString usr = s.en(Almacen::USR);
        QVERIFY(QFile::remove(usr));
        QVERIFY(Almacen::CrearArchivoNSR(s.ruta));
        for (int i = 0; i < claves.size(); ++i) {
            RegistroUSR u;
            u.Campo1 = claves[i];
            u.Puntos = 10 * (i + 1);
            QVERIFY(EscribirRegistro(usr, i + 1, u));
            QVERIFY(EscribirRegistro(s.en(Almacen::NSR), i + 2, RegistroACT::decodificar(kEntrada42)));
        }
        const QByteArray usrAntes = LeerArchivo(usr);
        const QByteArray nsrAntes = LeerArchivo(s.en(Almacen::NSR));
        DatosEntrada d = entrada42();
        d.campos[0] = clave;
        d.usuario = buscado;

        const ResultadoEntrada r = RegistrarEntrada(s.ruta, d, kEstampaEntrada);
        QCOMPARE(r.estado, Estado::Hecho);
        QCOMPARE(r.usuario, usuario);
        QCOMPARE(r.primeraVisita, nuevo);
        QVERIFY(!r.sinUsuario);
        const RegistroACT ficha = *LeerRegistro<RegistroACT>(s.en(Almacen::ACT), 42);
        QCOMPARE(ficha.Usuario, usuario);
        QCOMPARE(r.registro.codificar(), ficha.codificar());
        if (usuario == 0) {
            QCOMPARE(LeerArchivo(usr), usrAntes);
            QCOMPARE(LeerArchivo(s.en(Almacen::NSR)), nsrAntes);
            return;
        }
        QCOMPARE(*ContarRegistros<RegistroUSR>(usr), qint64(claves.size() + (nuevo ? 1 : 0)));
        // This entry's data, trimmed, and the points stored (none for a new member).
        RegistroUSR esperado;
        for (int i = 1; i <= 5; ++i)
            esperado.campo(i) = SinBlancos(d.campos[i - 1]);
        esperado.Categoria = QStringLiteral("Carro");
        esperado.Puntos = nuevo ? 0 : 10 * usuario;
        QCOMPARE(LeerRegistro<RegistroUSR>(usr, usuario)->codificar(), esperado.codificar());
        if (nuevo)
            QCOMPARE(LeerArchivo(s.en(Almacen::NSR)).mid(usuario * 188), ficha.codificar());
        else
            QCOMPARE(LeerArchivo(s.en(Almacen::NSR)), nsrAntes);
    }

    // A member file that cannot be read: the entry stands and names no member.
    void entradaSinArchivoDeMiembros()
    {
        Compartida s;
        QVERIFY(QFile::remove(s.en(Almacen::USR)));
        QVERIFY(QDir().mkpath(s.en(Almacen::USR)));
        const ResultadoEntrada r = RegistrarEntrada(s.ruta, entrada42(), kEstampaEntrada);
        QCOMPARE(r.estado, Estado::Hecho);
        QVERIFY(r.sinUsuario);
        QCOMPARE(r.usuario, 0);
        QCOMPARE(LeerRegistro<RegistroACT>(s.en(Almacen::ACT), 42)->Usuario, 0);
        QVERIFY(!QFile::exists(s.en(Almacen::NSR)));
    }

    // A disk that refuses any write of an entry (or its journal) leaves every
    // file as it was: the token, the codes, the new member and its first visit.
    void entradaDeshecha_data()
    {
        QTest::addColumn<QString>("archivo");
        QTest::addColumn<bool>("escaneado"); // a scanned multi-use code, else one issued now
        for (const QString& n :
             {Almacen::USR, Almacen::NSR, Almacen::ACT, Almacen::CDB, Almacen::CFR, Caida::kDiario}) {
            QTest::addRow("%s, scanned code", qPrintable(n)) << n << true;
            QTest::addRow("%s, code issued", qPrintable(n)) << n << false;
        }
    }
    void entradaDeshecha()
    {
        QFETCH(QString, archivo);
        QFETCH(bool, escaneado);
        Compartida s;
        QVERIFY(Almacen::CrearArchivoNSR(s.ruta));
        const QString cfr = s.en(Almacen::CFR);
        QVERIFY(
            EscribirArchivo(cfr, t("AB12CD34EF56", 50) + t("ABC123", 20) + le(0, 1) + t("", 20) + le(2, 2)));
        QMap<QString, QByteArray> antes;
        for (const QString& n : {Almacen::ACT, Almacen::CDB, Almacen::CFR, Almacen::USR, Almacen::NSR})
            antes[n] = LeerArchivo(s.en(n));
        CodigosEntrada c;
        c.codigo = escaneado ? QStringLiteral("AB12CD34EF56") : QStringLiteral("ZZ99ZZ99ZZ99");
        c.numeroCFR = escaneado ? 1 : 0;
        c.guardarCFR = true;
        c.cuenta = 3;
        DatosEntrada d = entrada42();
        d.campos[0] = QStringLiteral("NUEVA"); // a new member, number 8
        d.usuario = 8;
        Archivos::InyectarFalla({Archivos::Falla::Tipo::Escritura, 5, enFalla(archivo)});
        const ResultadoEntrada r = RegistrarEntrada(s.ruta, d, kEstampaEntrada, &c);
        Archivos::QuitarFalla();
        QCOMPARE(r.estado, Estado::NoEscrito);
        QCOMPARE(r.archivo, nombrado(archivo));
        QCOMPARE(r.usuario, 0);
        for (auto it = antes.cbegin(); it != antes.cend(); ++it)
            QVERIFY2(LeerArchivo(s.en(it.key())) == it.value(), qPrintable(it.key()));
        QVERIFY(Diario::Vacio(s.ruta)); // nothing left to put back
    }

    // The same for an exit: the history, the member's points, the points
    // log, the token and its issued code, all or none.
    void salidaDeshecha_data()
    {
        QTest::addColumn<QString>("archivo");
        QTest::addColumn<int>("estado");
        QTest::newRow("history") << Almacen::HST << int(Estado::SinHistorial);
        for (const QString& n : {Almacen::USR, Almacen::CRD, Almacen::ACT, Almacen::CDB, Caida::kDiario})
            QTest::newRow(qPrintable(n)) << n << int(Estado::NoEscrito);
    }
    void salidaDeshecha()
    {
        QFETCH(QString, archivo);
        QFETCH(int, estado);
        Compartida s;
        QVERIFY(Almacen::CrearArchivoCRD(s.ruta));
        QVERIFY(EscribirRegistro(s.en(Almacen::ACT), 42, RegistroACT::decodificar(kEntrada42)));
        QVERIFY(EscribirRegistro(s.en(Almacen::CDB), 42, Codigos::RegistroEmitido("AB12CD34EF56", "0042")));
        const QString foto = Fichas::RutaFotoACT(s.ruta, 42);
        QVERIFY(EscribirArchivo(foto, "jpg"));
        const auto antes = registros(s);
        DatosSalida d = salida(42, kEstampaSalida, QStringLiteral("02"));
        d.puntosGanados = 12;
        Archivos::InyectarFalla({Archivos::Falla::Tipo::Escritura, 5, enFalla(archivo)});
        const ResultadoSalida r = RegistrarSalida(s.ruta, d);
        Archivos::QuitarFalla();
        QCOMPARE(int(r.estado), estado);
        QCOMPARE(r.archivo, nombrado(archivo));
        QCOMPARE(registros(s), antes);
        QVERIFY(Diario::Vacio(s.ruta)); // nothing left to put back
        QVERIFY(QFile::exists(foto));   // the entry photo goes only with a registered exit
    }

    // A record the operation would write with the bytes it already holds is
    // neither rewritten nor synced: the blank code record of a token that
    // carried no code, a known member's record with nothing new in it. The
    // same records with something to change are written and synced.
    void registroIgualNoSeToca_data()
    {
        QTest::addColumn<bool>("esSalida");
        QTest::addColumn<bool>("cambia");
        QTest::addColumn<QString>("archivo");
        QTest::newRow("exit of a token without a code") << true << false << Almacen::CDB;
        QTest::newRow("exit of a token with a code") << true << true << Almacen::CDB;
        QTest::newRow("entry of a known member, nothing new") << false << false << Almacen::USR;
        QTest::newRow("entry of a known member, new data") << false << true << Almacen::USR;
    }
    void registroIgualNoSeToca()
    {
        QFETCH(bool, esSalida);
        QFETCH(bool, cambia);
        QFETCH(QString, archivo);
        Compartida s;
        if (esSalida) {
            QVERIFY(EscribirRegistro(s.en(Almacen::ACT), 42, RegistroACT::decodificar(kEntrada42)));
            if (cambia)
                QVERIFY(EscribirRegistro(s.en(Almacen::CDB), 42,
                                         Codigos::RegistroEmitido("AB12CD34EF56", "0042")));
        } else if (!cambia) {
            // Member 7 as the entry writes it: its data trimmed, its category, its points.
            RegistroUSR u;
            for (int i = 1; i <= 5; ++i)
                u.campo(i) = SinBlancos(entrada42().campos[i - 1]);
            u.Categoria = SinBlancos(entrada42().categoria);
            u.Puntos = 70;
            QVERIFY(EscribirRegistro(s.en(Almacen::USR), 7, u));
        }
        const QByteArray antes = LeerArchivo(s.en(archivo));
        QStringList traza;
        Archivos::Trazar([&](Archivos::Suceso x, const QString& ruta) {
            if (QFileInfo(ruta).fileName() == archivo)
                traza << (x == Archivos::Suceso::Escrito ? QStringLiteral("w") : QStringLiteral("s"));
        });
        const Estado estado =
            esSalida ? RegistrarSalida(s.ruta, salida(42, kEstampaSalida, QStringLiteral("02"))).estado
                     : RegistrarEntrada(s.ruta, entrada42(), kEstampaEntrada).estado;
        Archivos::Trazar({});
        QCOMPARE(estado, Estado::Hecho);
        QCOMPARE(traza, cambia ? (QStringList{"w", "s"}) : QStringList());
        QCOMPARE(LeerArchivo(s.en(archivo)) != antes, cambia);
    }

    // Where statx is refused (an old kernel, a container's filter) an entry
    // with its codes and new member, and an exit with its credit, are done
    // and leave the same bytes as with statx: every length read right.
    void sinStatx()
    {
        QMap<QString, QByteArray> hechos[2];
        for (const bool sin : {false, true}) {
            Compartida s;
            QVERIFY(Almacen::CrearArchivoNSR(s.ruta));
            Archivos::RehusarStatx(sin);
            CodigosEntrada c;
            c.codigo = QStringLiteral("AB12CD34EF56");
            c.guardarCFR = true;
            c.cuenta = 3;
            DatosEntrada d = entrada42();
            d.campos[0] = QStringLiteral("NUEVA");
            d.usuario = 8;
            const ResultadoEntrada e = RegistrarEntrada(s.ruta, d, kEstampaEntrada, &c);
            DatosSalida x = salida(42, kEstampaSalida, QStringLiteral("02"), s.ficha(42));
            x.puntosGanados = 12;
            const ResultadoSalida r = RegistrarSalida(s.ruta, x);
            Archivos::RehusarStatx(false);
            QCOMPARE(e.estado, Estado::Hecho);
            QCOMPARE(e.usuario, 8);
            QCOMPARE(r.estado, Estado::Hecho);
            QCOMPARE(r.numeroHST, 2);
            hechos[sin] = registros(s);
            QVERIFY(Diario::Vacio(s.ruta));
        }
        QCOMPARE(hechos[1], hechos[0]);
    }

    // A member number past the end of the member file credits nobody and
    // logs nothing; the history carries the total the window shows.
    void salidaDeMiembroQueNoEsta()
    {
        Compartida s;
        RegistroACT dentro = RegistroACT::decodificar(kEntrada42);
        dentro.Usuario = 99;
        QVERIFY(EscribirRegistro(s.en(Almacen::ACT), 42, dentro));
        const QByteArray usr = LeerArchivo(s.en(Almacen::USR));
        DatosSalida d = salida(42, kEstampaSalida, QStringLiteral("02"), dentro.codificar());
        d.puntosGanados = 12;
        const ResultadoSalida r = RegistrarSalida(s.ruta, d);
        QCOMPARE(r.estado, Estado::Hecho);
        QVERIFY(!r.puntos);
        QCOMPARE(LeerRegistro<RegistroACT>(s.en(Almacen::HST), 2)->Usuario, 12);
        QCOMPARE(LeerArchivo(s.en(Almacen::USR)), usr);
        QVERIFY(!QFile::exists(s.en(Almacen::CRD)));
    }

    // A token that leaves and comes back within the same minute, at the same
    // gate, with the same key (a car that turns back gets the lowest free
    // token again): each visit is its own, recorded and credited once.
    void mismaVisitaRepetida()
    {
        Compartida s;
        QVERIFY(Almacen::CrearArchivoCRD(s.ruta));
        RegistroUSR u = *LeerRegistro<RegistroUSR>(s.en(Almacen::USR), 7);
        u.Puntos = 100;
        QVERIFY(EscribirRegistro(s.en(Almacen::USR), 7, u));
        const auto visita = [&](const QString& salidaEn, qint64 valor, qint32 puntos) {
            if (RegistrarEntrada(s.ruta, entrada42(), kEstampaEntrada).estado != Estado::Hecho)
                return ResultadoSalida{};
            DatosSalida d = salida(42, salidaEn, QStringLiteral("01"), s.ficha(42));
            d.valor = valor;
            d.puntosGanados = puntos;
            return RegistrarSalida(s.ruta, d);
        };
        const ResultadoSalida a = visita(kEstampaEntrada, 0, 0);
        const ResultadoSalida b = visita(QStringLiteral("11:15  (13/12/2026)"), 900000000, 9);
        QCOMPARE(a.estado, Estado::Hecho);
        QCOMPARE(b.estado, Estado::Hecho);
        QCOMPARE(a.numeroHST, 2);
        QCOMPARE(b.numeroHST, 3);
        QCOMPARE(*ContarRegistros<RegistroACT>(s.en(Almacen::HST)), 3);
        const RegistroACT segunda = *LeerRegistro<RegistroACT>(s.en(Almacen::HST), 3);
        QCOMPARE(segunda.Valor, 900000000);
        QCOMPARE(SinBlancos(segunda.HoraSalida), QStringLiteral("11:15  (13/12/2026)"));
        QCOMPARE(segunda.Usuario, 109);
        QCOMPARE(b.registro.codificar(), segunda.codificar());
        QCOMPARE(LeerRegistro<RegistroUSR>(s.en(Almacen::USR), 7)->Puntos, 109);
        QCOMPARE(*ContarRegistros<RegistroACT>(s.en(Almacen::CRD)), 2);
        QCOMPARE(SinBlancos(RegistroACT::decodificar(s.ficha(42)).HoraSalida),
                 QStringLiteral("11:15  (13/12/2026)"));
    }

    // A key let in at another gate between the look-up and the save is
    // refused under the entry's lock, as the look-up refuses it.
    void claveEntradaEnOtraPorteria()
    {
        Compartida s;
        DatosEntrada otra = entrada42();
        otra.ficha = 5;
        otra.campos[0] = QStringLiteral("Nueva");
        otra.usuario = 8;
        QCOMPARE(RegistrarEntrada(s.ruta, otra, kEstampaEntrada).estado, Estado::Hecho);
        const auto antes = registros(s);
        DatosEntrada d = otra;
        d.ficha = 42;
        d.campos[0] = QStringLiteral(" NUEVA ");
        const ResultadoEntrada r = RegistrarEntrada(s.ruta, d, kEstampaEntrada);
        QCOMPARE(r.estado, Estado::ClaveEnUso);
        QCOMPARE(r.fichaEnUso, QStringLiteral("0005"));
        QCOMPARE(registros(s), antes);
        // Only the tokens the gate counts are looked at.
        d.ultimaFicha = 4;
        QCOMPARE(RegistrarEntrada(s.ruta, d, kEstampaEntrada).estado, Estado::Hecho);
    }

    // A gate ended at any step of an entry or an exit (the exit's credit
    // included: the member's points and their log record) by a power
    // cut or a kill; then another gate enters a token and exits another one;
    // then the first gate, started again, does its operation once more. The
    // files end as if the crashed attempt had never begun: byte for byte
    // what the same operations leave without the crash, nothing lost and
    // nothing written twice. The other gate's clock may be days behind.
    void caidaEnCadaPaso_data()
    {
        QTest::addColumn<QString>("operacion");
        QTest::addColumn<QStringList>("opciones");
        QTest::addColumn<QString>("archivo"); // the step: after the journal, or after this file's write
        QTest::addColumn<QString>("fechaOtra");
        const QStringList codigo{QStringLiteral("--codigo"), QStringLiteral("AB12CD34EF56")};
        const QString hoy = QStringLiteral("13/12/2026");
        for (const QString& a :
             {Caida::kDiario, Almacen::USR, Almacen::NSR, Almacen::ACT, Almacen::CDB, Almacen::CFR})
            QTest::addRow("entry, %s", qPrintable(a)) << "entrada" << codigo << a << hoy;
        for (const QString& a :
             {Caida::kDiario, Almacen::HST, Almacen::USR, Almacen::CRD, Almacen::ACT, Almacen::CDB})
            QTest::addRow("exit, %s", qPrintable(a)) << "salida" << QStringList{} << a << hoy;
        QTest::addRow("exit, history; the other gate's clock two days behind")
            << "salida" << QStringList{} << Almacen::HST << QStringLiteral("11/12/2026");
        QTest::addRow("exit, points log; the other gate's clock two days behind")
            << "salida" << QStringList{} << Almacen::CRD << QStringLiteral("11/12/2026");
    }
    void caidaEnCadaPaso()
    {
        QFETCH(QString, operacion);
        QFETCH(QStringList, opciones);
        QFETCH(QString, archivo);
        QFETCH(QString, fechaOtra);
        const auto puerta = [](const QString& op, const Compartida& s, QStringList mas = {}) {
            return puertaCaida(op, s.ruta, mas);
        };
        const QStringList otraFecha{QStringLiteral("--fecha"), fechaOtra};
        // No member yet; token 8 inside, for the other gate to exit; for an
        // exit, token 42 inside with member 2, who has 120 points, and an
        // issued code that the exit blanks.
        const auto preparar = [&](Compartida& s) {
            QVERIFY(QFile::remove(s.en(Almacen::USR)));
            QVERIFY(Almacen::CrearArchivoNSR(s.ruta));
            QVERIFY(Almacen::CrearArchivoCRD(s.ruta));
            QCOMPARE(puerta(QStringLiteral("entrada"), s, {"--ficha", "8", "--clave", "OTRA8"}), 0);
            if (operacion != u"entrada") {
                QCOMPARE(puerta(QStringLiteral("entrada"), s, {"--codigo", "AB12CD34EF56"}), 0);
                RegistroUSR u = *LeerRegistro<RegistroUSR>(s.en(Almacen::USR), 2);
                u.Puntos = 120;
                QVERIFY(EscribirRegistro(s.en(Almacen::USR), 2, u));
            }
        };
        const auto otraPuerta = [&](const Compartida& s) {
            QCOMPARE(puerta(QStringLiteral("entrada"), s,
                            QStringList{"--ficha", "7", "--clave", "NUEVA7"} + otraFecha),
                     0);
            QCOMPARE(puerta(QStringLiteral("salida"), s, QStringList{"--ficha", "8"} + otraFecha), 0);
        };
        Compartida una, s;
        preparar(una);
        preparar(s);
        otraPuerta(una);
        QCOMPARE(puerta(operacion, una, opciones), 0);
        const auto esperado = registros(una);

        const auto antes = registros(s);
        const QString paso = operacion + QStringLiteral(": ") + archivo;
        QCOMPARE(puerta(operacion, s, opciones + QStringList{"--paso", paso}), Caida::kCodigo);
        QVERIFY(!Diario::Vacio(s.ruta)); // ended with its journal whole
        if (archivo != Caida::kDiario)
            QVERIFY(registros(s) != antes); // and after a write
        otraPuerta(s);
        QVERIFY(Diario::Vacio(s.ruta));
        QCOMPARE(puerta(operacion, s, opciones), 0);
        const auto despues = registros(s);
        for (const QString& n : esperado.keys())
            QVERIFY2(despues.value(n) == esperado.value(n), qPrintable(n));
        QCOMPARE(LeerArchivo(s.en(Almacen::CFR)), LeerArchivo(una.en(Almacen::CFR)));
        if (operacion == u"salida")
            QCOMPARE(LeerRegistro<RegistroUSR>(s.en(Almacen::USR), 2)->Puntos, 132);
    }

    // The journal of an exit ended after its last write, cut at every
    // length: a cut journal puts nothing back and is emptied; the whole one
    // puts every file back.
    void diarioCortado()
    {
        Compartida s;
        QVERIFY(Almacen::CrearArchivoCRD(s.ruta));
        QCOMPARE(puertaCaida(QStringLiteral("entrada"), s.ruta, {"--codigo", "AB12CD34EF56"}), 0);
        const auto antes = registros(s);
        QCOMPARE(puertaCaida(QStringLiteral("salida"), s.ruta, {"--paso", "salida: Quiveral.CDB"}),
                 Caida::kCodigo);
        const auto caido = registros(s);
        // The journal is as long as it says; a longer one of the entry may
        // lie behind it. The entry's gate, ended just after its operation,
        // left its own journal emptied.
        QStringList diarios;
        for (const QString& n : QDir(s.ruta).entryList({QStringLiteral("Quiveral.*.JRN")}, QDir::Files))
            if (QFileInfo(s.en(n)).size() > 64 + 12 + 8)
                diarios << n;
        QCOMPARE(diarios.size(), 1);
        const QString ruta = s.en(diarios[0]);
        const QByteArray diario = LeerArchivo(ruta);
        QVERIFY(diario.size() > 64 + 12);
        const qsizetype largo = 64 + qFromLittleEndian<quint32>(diario.constData() + 64 + 8);
        for (qsizetype n = 0; n < largo; ++n) {
            QVERIFY(EscribirArchivo(ruta, diario.left(n)));
            {
                const Cerrojo c(s.ruta);
            }
            QVERIFY2(registros(s) == caido, qPrintable(QString::number(n)));
            QVERIFY(Diario::Vacio(s.ruta));
        }
        QVERIFY(EscribirArchivo(ruta, diario));
        {
            const Cerrojo c(s.ruta);
        }
        QCOMPARE(registros(s), antes);
    }

    // Another gate holds the shared folder's lock for longer than the wait:
    // nothing is written, and the answer says so.
    void carpetaOcupada()
    {
        Compartida s;
        QVERIFY(EscribirRegistro(s.en(Almacen::ACT), 43, RegistroACT::decodificar(kEntrada42)));
        const QByteArray act = LeerArchivo(s.en(Almacen::ACT));
        const QByteArray hst = LeerArchivo(s.en(Almacen::HST));
        CerrojoAjeno otra(s.ruta);
        QVERIFY(otra.tomado());
        Cerrojo::FijarEspera(std::chrono::milliseconds(100));
        QCOMPARE(RegistrarEntrada(s.ruta, entrada42(), kEstampaEntrada).estado, Estado::CarpetaOcupada);
        DatosSalida d = salida(43, kEstampaSalida, QStringLiteral("02"));
        QCOMPARE(RegistrarSalida(s.ruta, d).estado, Estado::CarpetaOcupada);
        Cerrojo::FijarEspera(Cerrojo::kEspera);
        QCOMPARE(LeerArchivo(s.en(Almacen::ACT)), act);
        QCOMPARE(LeerArchivo(s.en(Almacen::HST)), hst);
    }

    // A mount that refuses locks is used as before.
    void montajeSinCerrojos()
    {
        Compartida s;
        Cerrojo::InyectarError(ENOLCK);
        const ResultadoEntrada e = RegistrarEntrada(s.ruta, entrada42(), kEstampaEntrada);
        const ResultadoSalida x = RegistrarSalida(s.ruta, salida(42, kEstampaSalida, QStringLiteral("02")));
        Cerrojo::InyectarError(0);
        QCOMPARE(e.estado, Estado::Hecho);
        QCOMPARE(x.estado, Estado::Hecho);
        QCOMPARE(s.ficha(42), kSalida42);
    }

    // An exit's history record is numbered where it is appended, and
    // carries the charge and the member's new total.
    void historialNumeradoPorSuPosicion()
    {
        Compartida s; // the history holds its blank first record
        QVERIFY(AgregarRegistro(s.en(Almacen::HST), RegistroACT{}).has_value()); // k = 2
        QVERIFY(EscribirRegistro(s.en(Almacen::ACT), 42, RegistroACT::decodificar(kEntrada42)));
        RegistroUSR u = *LeerRegistro<RegistroUSR>(s.en(Almacen::USR), 7);
        u.Puntos = 120;
        QVERIFY(EscribirRegistro(s.en(Almacen::USR), 7, u));
        DatosSalida d = salida(42, kEstampaSalida, QStringLiteral("02"));
        d.valor = 86205;
        d.puntosGanados = 12;
        const ResultadoSalida h = RegistrarSalida(s.ruta, d);
        QCOMPARE(h.estado, Estado::Hecho);
        QCOMPARE(h.numeroHST, 3);
        const QByteArray esperado = QByteArray("\xFF\xFF", 2) + kSalida42.mid(2, 170 - 2) + le(3, 4) +
                                    le(86205, 8) + le(0, 2) + le(132, 4);
        const QByteArray hst = LeerArchivo(s.en(Almacen::HST));
        QCOMPARE(hst.size(), 3 * 188);
        QCOMPARE(hst.mid(2 * 188), esperado);
        QCOMPARE(h.registro.codificar(), esperado);
        QCOMPARE(RutaFotoHST(s.ruta, h.numeroHST), s.en(QStringLiteral("Imágenes HST/000003.jpg")));
    }

    // The exit blanks only its own token's issued code, and never makes the code file.
    void codigoYFotoDeEntrada()
    {
        Compartida s;
        const RegistroCDB c =
            Codigos::RegistroEmitido(QStringLiteral("AB12CD34EF56"), QStringLiteral("0042"));
        QVERIFY(EscribirRegistro(s.en(Almacen::CDB), 42, c));
        QVERIFY(EscribirRegistro(s.en(Almacen::CDB), 43, c));
        QVERIFY(EscribirRegistro(s.en(Almacen::ACT), 42, RegistroACT::decodificar(kEntrada42)));
        QCOMPARE(RegistrarSalida(s.ruta, salida(42, kEstampaSalida, QStringLiteral("02"))).estado,
                 Estado::Hecho);
        const QByteArray cdb = LeerArchivo(s.en(Almacen::CDB));
        QCOMPARE(cdb.size(), 54000);
        QCOMPARE(cdb.mid(41 * 54, 54), QByteArray(54, ' '));
        QCOMPARE(cdb.mid(42 * 54, 54), t("AB12CD34EF56", 50) + "0042");

        QFile::remove(s.en(Almacen::CDB));
        QVERIFY(EscribirRegistro(s.en(Almacen::ACT), 42, RegistroACT::decodificar(kEntrada42)));
        QCOMPARE(RegistrarSalida(s.ruta, salida(42, kEstampaSalida, QStringLiteral("02"))).estado,
                 Estado::Hecho);
        QVERIFY(!QFile::exists(s.en(Almacen::CDB))); // never created

        const QString foto = Fichas::RutaFotoACT(s.ruta, 42);
        QCOMPARE(foto, s.en(QStringLiteral("Imágenes ACT/000042.jpg")));
        QVERIFY(EscribirArchivo(foto, "jpg"));
        QFile(foto).setPermissions(QFileDevice::ReadOwner);
        QVERIFY(BorrarFotoACT(s.ruta, 42));
        QVERIFY(!QFile::exists(foto));
        QVERIFY(!BorrarFotoACT(s.ruta, 42));
    }

    void carpetaDeDetalle_data()
    {
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QStringList>("fotos");
        QTest::addColumn<bool>("destinoOcupado");
        QTest::addColumn<int>("resultado");
        QTest::addColumn<QStringList>("quedan"); // folders left in Imágenes DTL

        const QString movida = QStringLiteral("XYZ789 P01 13-12-2026 174500");
        QTest::newRow("con foto 1") << QStringLiteral(" xyz789 ") << QStringList{"0012-1.jpg", "0012-2.jpg"}
                                    << false << int(Detalle::Movida) << QStringList{movida};
        QTest::newRow("solo foto 0") << QStringLiteral("XYZ789") << QStringList{"0012-0.jpg"} << false
                                     << int(Detalle::Borrada) << QStringList{};
        QTest::newRow("sin fotos") << QStringLiteral("XYZ789") << QStringList{"otra.jpg"} << false
                                   << int(Detalle::Intacta) << QStringList{"XYZ7890012"};
        QTest::newRow("destino existente") << QStringLiteral("XYZ789") << QStringList{"0012-1.jpg"} << true
                                           << int(Detalle::Intacta) << QStringList{movida, "XYZ7890012"};
        QTest::newRow("clave con barra")
            << QStringLiteral("../XYZ") << QStringList{} << false << int(Detalle::Rechazada) << QStringList{};
        QTest::newRow("clave vacía") << QStringLiteral("  ") << QStringList{} << false
                                     << int(Detalle::Rechazada) << QStringList{};
        QTest::newRow("clave con dos puntos")
            << QStringLiteral("A:B") << QStringList{} << false << int(Detalle::Rechazada) << QStringList{};
    }

    void carpetaDeDetalle()
    {
        QFETCH(QString, clave);
        QFETCH(QStringList, fotos);
        QFETCH(bool, destinoOcupado);
        QFETCH(int, resultado);
        QFETCH(QStringList, quedan);
        Compartida s;
        const QString dtl = s.en(QStringLiteral("Imágenes DTL"));
        if (!fotos.isEmpty()) {
            QDir().mkpath(dtl + QStringLiteral("/XYZ7890012"));
            for (const QString& f : fotos)
                QVERIFY(EscribirArchivo(dtl + QStringLiteral("/XYZ7890012/") + f, "jpg"));
        }
        if (destinoOcupado)
            QDir().mkpath(dtl + QStringLiteral("/XYZ789 P01 13-12-2026 174500"));
        // A folder beside the detail folder that a bad key must never reach.
        QDir().mkpath(s.en(QStringLiteral("XYZ0012")));

        const QDateTime momento(QDate(2026, 12, 13), QTime(17, 45, 0));
        QCOMPARE(int(CerrarCarpetaDetalle(s.ruta, clave, 12, QStringLiteral("01"), momento)), resultado);
        QStringList hay = QDir(dtl).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        QCOMPARE(hay, quedan);
        QVERIFY(QDir(s.en(QStringLiteral("XYZ0012"))).exists());
        if (resultado == int(Detalle::Movida))
            QVERIFY(QFile::exists(dtl + u'/' + quedan.first() + QStringLiteral("/0012-2.jpg")));
    }

    // The exit's photo folders replaced by a link to a private folder of
    // the gate's user holding photos under the same names: the detail
    // folder is neither moved nor removed (a link at its own name is
    // refused as a folder outside Imágenes DTL), the entry photo not
    // removed, and nothing in the private folder changes.
    void carpetaDeDetallePorEnlace_data()
    {
        QTest::addColumn<QString>("enlace"); // the folder of the share that is a link
        QTest::addColumn<QString>("foto");   // the photo the exit finds
        QTest::addColumn<int>("resultado");
        for (const char* foto : {"0012-1.jpg", "0012-0.jpg"}) {
            QTest::addRow("Imágenes DTL, %s", foto)
                << QStringLiteral("Imágenes DTL") << QString::fromLatin1(foto) << int(Detalle::Intacta);
            QTest::addRow("detail folder, %s", foto) << QStringLiteral("Imágenes DTL/XYZ7890012")
                                                     << QString::fromLatin1(foto) << int(Detalle::Rechazada);
        }
        QTest::newRow("Imágenes ACT, entry photo")
            << QStringLiteral("Imágenes ACT") << QStringLiteral("000012.jpg") << -1;
    }
    void carpetaDeDetallePorEnlace()
    {
        QFETCH(QString, enlace);
        QFETCH(QString, foto);
        QFETCH(int, resultado);
        Compartida s;
        const bool arriba = enlace == u"Imágenes DTL";
        CarpetaPrivada privada({{(arriba ? QStringLiteral("XYZ7890012/") : QString()) + foto, "privada"}});
        QVERIFY(privada.valida());
        QVERIFY(privada.enlazarEn(s.en(enlace)));
        if (resultado < 0)
            QVERIFY(!BorrarFotoACT(s.ruta, 12));
        else
            QCOMPARE(int(CerrarCarpetaDetalle(s.ruta, QStringLiteral("XYZ789"), 12, QStringLiteral("01"),
                                              QDateTime(QDate(2026, 12, 13), QTime(17, 45, 0)))),
                     resultado);
        QVERIFY(privada.intacta());
        QVERIFY(QFileInfo(s.en(enlace)).isSymLink());
    }

    void salidaVencida_data()
    {
        QTest::addColumn<QString>("salida");
        QTest::addColumn<QDateTime>("ahora");
        QTest::addColumn<bool>("vencida");
        const QDate d(2026, 12, 13);
        QTest::newRow("mismo minuto") << kEstampaSalida << QDateTime(d, QTime(17, 45, 59)) << false;
        QTest::newRow("un minuto después") << kEstampaSalida << QDateTime(d, QTime(17, 46, 59)) << false;
        QTest::newRow("dos minutos") << kEstampaSalida << QDateTime(d, QTime(17, 47, 0)) << true;
        QTest::newRow("al día siguiente")
            << QStringLiteral("23:59  (13/12/2026)") << QDateTime(d.addDays(1), QTime(0, 0, 30)) << false;
        QTest::newRow("reloj atrasado") << kEstampaSalida << QDateTime(d, QTime(17, 0)) << false;
        QTest::newRow("sin salida") << QStringLiteral("??") << QDateTime(d, QTime(17, 45)) << true;
    }

    void salidaVencida()
    {
        QFETCH(QString, salida);
        QFETCH(QDateTime, ahora);
        QFETCH(bool, vencida);
        QCOMPARE(SalidaVencida(salida, ahora), vencida);
    }

    void lineasDeLasFotos()
    {
        QCOMPARE(LineaFotoEntrada(QStringLiteral("01"), QStringLiteral("08:15  (13/12/2026) ")),
                 QStringLiteral("PE01 08:15 13/12/2026"));
        QCOMPARE(LineaHistorial(QStringLiteral("PS"), QStringLiteral("02"), kEstampaSalida),
                 QStringLiteral("PS02 17:45 (13/12/2026)"));
        QCOMPARE(LineaHistorial(QStringLiteral("PE"), QStringLiteral("01"), kEstampaEntrada),
                 QStringLiteral("PE01 08:15 (13/12/2026)"));
    }

    void pasadas()
    {
        const QString a = TextoPasada(kEntrada42.mid(2, 19), kEstampaSalida, QStringLiteral("9 h 30 m"),
                                      QStringLiteral("86.2"));
        QVERIFY(PasadasIguales(a, a.toUpper()));
        QVERIFY(!PasadasIguales(a, TextoPasada(kEntrada42.mid(2, 19), QStringLiteral("17:46  (13/12/2026)"),
                                               QStringLiteral("9 h 31 m"), QStringLiteral("86.2"))));
    }

    void recibo_data()
    {
        QTest::addColumn<bool>("conCampos");
        QTest::addColumn<bool>("conPuntos");
        QTest::addColumn<QString>("esperado");
        const QString pie = QStringLiteral("  ENTRADA : 08:15  (13/12/2026)\r\n"
                                           "   SALIDA : 17:45  (13/12/2026)\r\n\x1B"
                                           "CATEGORIA : CARRO PARTICULAR GR\r\n");
        QTest::newRow("sin campos") << false << false << pie + QStringLiteral("   TIEMPO : 9 h 30 m");
        QTest::newRow("campos y puntos")
            << true << true
            << QStringLiteral("PLACA/DOC : ABC123\r\n"
                              "   NOMBRE : UN NOMBRE MUY LARGO\r\n"
                              "-------------------------------\r\n") +
                   pie + QStringLiteral("  *PUNTOS : 132\r\n   TIEMPO : 9 h 30 m");
    }

    void recibo()
    {
        QFETCH(bool, conCampos);
        QFETCH(bool, conPuntos);
        QFETCH(QString, esperado);
        DatosRecibo d;
        d.etiquetas[0] = QStringLiteral("PLACA/DOCUMENTO");
        d.etiquetas[1] = QStringLiteral(" NOMBRE");
        d.valores[0] = QStringLiteral("ABC123");
        d.valores[1] = QStringLiteral("UN NOMBRE MUY LARGO DE VERAS");
        d.valores[2] = QStringLiteral("NO SE IMPRIME");
        d.imprimir[0] = d.imprimir[1] = conCampos;
        d.entrada = kEstampaEntrada;
        d.salida = kEstampaSalida;
        d.categoria = QStringLiteral(" CARRO PARTICULAR GRANDE");
        if (conPuntos)
            d.puntos = 132;
        d.tiempo = QStringLiteral("9 h 30 m");
        QCOMPARE(TextoRecibo(d), esperado);
    }
};

QTEST_GUILESS_MAIN(TstMovimientos)
#include "tst_movimientos.moc"
