// One gate doing one operation over and over, as fast as it can, for the
// test of two gates writing the same folders at once. It says "listo",
// waits for a line on standard input (the start, given to both gates at
// once), then says "hecho DETAIL" for every operation the program reports
// as done, "aviso I FOLDER" when attempt I found a folder whose lock does
// not keep the other gate out (the notice the window shows in a box), and
// "total N" at the end ("aviso 0 FOLDER": found before the start).
//
// With MEETING_FOLDER the two gates meet before each attempt: each leaves
// a mark file of its own for the attempt there and goes on once it finds
// the other's (or the other's end mark, once it has nothing left to do),
// so that their attempts run at the same time whatever the machine's load.
//
//   puerta_carga OPERATION SHARED_FOLDER PROGRAM_FOLDER ID COUNT [MEETING_FOLDER]
#include "almacen.h"
#include "archivoregistros.h"
#include "bloqueo.h"
#include "cerrojo.h"
#include "codigos.h"
#include "etiquetas.h"
#include "factura.h"
#include "fichas.h"
#include "formatos.h"
#include "formatos_impresion.h"
#include "movimientos.h"
#include "plazo.h"
#include "registroextras.h"
#include "registrouso.h"
#include "usuarios.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>

namespace {

const QString kEstampa = QStringLiteral("08:15  (13/12/2026)");
const QString kCodigo = QStringLiteral("CUENTA200XYZ");

void decir(const QByteArray& linea)
{
    std::fputs(linea.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

Movimientos::DatosEntrada entrada(qint64 ficha, const QString& clave, const QString& porteria)
{
    Movimientos::DatosEntrada d;
    d.ficha = ficha;
    d.campos[0] = clave;
    d.categoria = QStringLiteral("CARRO");
    d.porteria = porteria;
    return d;
}

// An entry as the operator makes it: the key looked up, then the entry saved.
Movimientos::ResultadoEntrada entrar(const QString& compartida, qint64 ficha, const QString& clave,
                                     const QString& porteria, const QString& estampa = kEstampa,
                                     const Movimientos::CodigosEntrada* codigos = nullptr)
{
    Movimientos::DatosEntrada d = entrada(ficha, clave, porteria);
    d.usuario = Usuarios::BuscarUsuarioUSR(compartida, clave, 1000).usuario;
    return Movimientos::RegistrarEntrada(compartida, d, estampa, codigos);
}

// The exit of a token as the gate loads it.
Movimientos::DatosSalida salida(const QString& compartida, qint64 ficha, const QString& porteria)
{
    Movimientos::DatosSalida d;
    d.ficha = ficha;
    d.cargada = Fichas::LeerFicha(compartida, static_cast<int>(ficha)).registro;
    d.estampaSalida = QStringLiteral("17:45  (13/12/2026)");
    d.porteria = porteria;
    return d;
}

bool hecha(const Movimientos::Resultado& r)
{
    return r.estado == Movimientos::Estado::Hecho;
}

// An invoice issued as the window issues it: the next format read, then its
// number and its log entry written together.
FormatosImpresion::ResultadoFTA emitirFactura(const QString& programa, const QString& porteria)
{
    const auto siguiente =
        FormatosImpresion::SiguienteFTA(FormatosImpresion::RutaFTA(programa), RegistroFTA{});
    if (!siguiente)
        return siguiente;
    return Factura::Emitir(programa, *siguiente, [&](const RegistroFTA& f) {
        return QStringLiteral("FACTURA %1 PORTERIA %2\r\n\r\n").arg(f.Numero).arg(porteria);
    });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 6 && a.size() != 7)
        return 2;
    const QString encuentro = a.value(6);
    const QString operacion = a[1], compartida = a[2], programa = a[3], id = a[4];
    const int n = a[5].toInt();
    const QString porteria = QStringLiteral("0") + id;
    const QDateTime ahora(QDate(2026, 12, 13), QTime(8, 15));

    // Each call makes one attempt: the detail of what it did, or nothing.
    std::function<std::optional<QString>(int)> paso;
    bool hastaAgotar = false; // go on until the operation has nothing left to do
    bool agotado = false;
    // A token of this gate's own range for step i: the other gate never uses it.
    const auto propia = [&](int i) {
        return qint64(id.toInt() - 1) * 500 + i;
    };
    if (operacion == u"historial") {
        // A visit entered and exited: its history record.
        paso = [&](int i) -> std::optional<QString> {
            const QString clave = QStringLiteral("P%1-%2").arg(id).arg(i);
            if (!hecha(entrar(compartida, propia(i), clave, porteria)))
                return std::nullopt;
            Movimientos::DatosSalida d = salida(compartida, propia(i), porteria);
            d.valor = i;
            if (!hecha(Movimientos::RegistrarSalida(compartida, d)))
                return std::nullopt;
            return clave;
        };
    } else if (operacion == u"codigos") {
        // An entry that issues a new multi-use code.
        paso = [&](int i) -> std::optional<QString> {
            Movimientos::CodigosEntrada c;
            c.codigo = QStringLiteral("P%1%2").arg(id).arg(i, 10, 10, QLatin1Char('0'));
            c.guardarCFR = true;
            c.cuenta = 5;
            const auto r = entrar(compartida, propia(i), QStringLiteral("P%1-%2").arg(id).arg(i), porteria,
                                  kEstampa, &c);
            if (!hecha(r) || !r.codigoCFR)
                return std::nullopt;
            return c.codigo;
        };
    } else if (operacion == u"cuentaatras") {
        hastaAgotar = true;
        paso = [&](int i) -> std::optional<QString> {
            // A scan of the code, then the automatic entry on the next free
            // token, counting the code down.
            const Codigos::Hallazgo h = Codigos::BuscarCodigoCFR(compartida, kCodigo, ahora.date());
            if (h.estado != Codigos::Hallazgo::Estado::Valido) {
                agotado = true;
                return std::nullopt;
            }
            const Codigos::FichaLibre libre = Codigos::PrimeraFichaLibre(compartida, 1, 1000);
            if (libre.estado != Codigos::FichaLibre::Estado::Libre)
                return std::nullopt;
            Movimientos::CodigosEntrada c;
            c.codigo = kCodigo;
            c.numeroCFR = h.numero;
            c.guardarCFR = h.mostrar != 0;
            const auto r = Movimientos::RegistrarEntrada(
                compartida, entrada(libre.ficha, QStringLiteral("P%1-%2").arg(id).arg(i), porteria), kEstampa,
                &c);
            if (r.estado != Movimientos::Estado::Hecho)
                return std::nullopt;
            return QString::number(libre.ficha);
        };
    } else if (operacion == u"automaticas") {
        hastaAgotar = true;
        paso = [&](int i) -> std::optional<QString> {
            const Codigos::FichaLibre libre = Codigos::PrimeraFichaLibre(compartida, 1, n);
            if (libre.estado == Codigos::FichaLibre::Estado::Lleno) {
                agotado = true;
                return std::nullopt;
            }
            const auto r = Movimientos::RegistrarEntrada(
                compartida, entrada(libre.ficha, QStringLiteral("P%1-%2").arg(id).arg(i), porteria),
                kEstampa);
            if (r.estado != Movimientos::Estado::Hecho)
                return std::nullopt;
            return QString::number(libre.ficha);
        };
    } else if (operacion == u"carrera") {
        // Round i: the entry of a new member's key on a token of this gate's
        // own (200 + 2i - 1 at gate 1, 200 + 2i at gate 2), then the exit of
        // token i, which both gates try, with its invoice from the program
        // folder. Says "ronda I entrada TOKEN MEMBER", "ronda I salida
        // TOKEN" and "ronda I factura NUMBER" for what was done, and its
        // notices after each operation, as the window shows them: "aviso
        // 2I-1 FOLDER" after the entry, "aviso 2I FOLDER" after the exit.
        const auto avisar = [](int operacion) {
            for (const QString& carpeta : Cerrojo::TomarAvisos())
                decir("aviso " + QByteArray::number(operacion) + ' ' + carpeta.toUtf8());
        };
        paso = [&, avisar](int i) -> std::optional<QString> {
            const QByteArray ronda = "ronda " + QByteArray::number(i) + ' ';
            const qint64 suya = 200 + 2 * i - (id == u"1" ? 1 : 0);
            const auto e = entrar(compartida, suya, QStringLiteral("G%1K%2").arg(id).arg(i), porteria);
            if (hecha(e))
                decir(ronda + "entrada " + QByteArray::number(suya) + ' ' + QByteArray::number(e.usuario));
            avisar(2 * i - 1);
            struct AlSalir {
                std::function<void()> f;
                ~AlSalir() { f(); }
            } alSalir{[&] {
                avisar(2 * i);
            }};
            const Fichas::Carga c = Fichas::LeerFicha(compartida, i);
            if (c.estado != Fichas::Carga::Estado::Ocupada)
                return std::nullopt;
            Movimientos::DatosSalida d;
            d.ficha = i;
            d.cargada = c.registro;
            d.estampaSalida = QStringLiteral("17:45  (13/12/2026)");
            d.porteria = porteria;
            d.valor = 10000;
            if (!hecha(Movimientos::RegistrarSalida(compartida, d)))
                return std::nullopt;
            decir(ronda + "salida " + QByteArray::number(i));
            if (const auto f = emitirFactura(programa, porteria))
                decir(ronda + "factura " + QByteArray::number(f->Numero));
            return QString::number(i);
        };
    } else if (operacion == u"salidas") {
        // The second gate walks the tokens from the other end: walking the
        // same way, the gate that starts first stays ahead and exits them all.
        paso = [&](int i) -> std::optional<QString> {
            const int ficha = id == u"2" ? n + 1 - i : i;
            Movimientos::DatosSalida d = salida(compartida, ficha, porteria);
            d.valor = 10000;
            if (!hecha(Movimientos::RegistrarSalida(compartida, d)))
                return std::nullopt;
            return QString::number(ficha);
        };
    } else if (operacion == u"miembros") {
        // The entry of a new key: a new member with its first visit.
        paso = [&](int i) -> std::optional<QString> {
            const QString clave = QStringLiteral("P%1K%2").arg(id).arg(i);
            const auto r = entrar(compartida, propia(i), clave, porteria);
            if (!hecha(r) || r.usuario == 0)
                return std::nullopt;
            return clave;
        };
    } else if (operacion == u"miembrosentradas") {
        // A new member's entry on a token of this gate's own range, its exit
        // earning i points, and its entry again as a known member at 09:15.
        // Then the other gate's token of the same step is exited here when
        // it holds that second visit, earning i points for its member.
        const QString segunda = QStringLiteral("09:15  (13/12/2026)");
        const auto salir = [&](qint64 ficha, int puntos, const QString& desde) {
            Movimientos::DatosSalida d = salida(compartida, ficha, porteria);
            if (d.cargada.Ocupada == 0 || SinBlancos(d.cargada.HoraEntrada) != SinBlancos(desde))
                return false;
            d.puntosGanados = puntos;
            return hecha(Movimientos::RegistrarSalida(compartida, d));
        };
        paso = [&, segunda, salir](int i) -> std::optional<QString> {
            const QString clave = QStringLiteral("P%1N%2").arg(id).arg(i);
            const qint64 ficha = propia(i);
            if (!hecha(entrar(compartida, ficha, clave, porteria)) || !salir(ficha, i, kEstampa) ||
                !hecha(entrar(compartida, ficha, clave, porteria, segunda)))
                return std::nullopt;
            salir((2 - id.toInt()) * 500 + i, i, segunda);
            return clave;
        };
    } else if (operacion == u"puntos") {
        // The exit of a visit of member 1 (entered earlier: put inside by
        // hand on a token of this gate's own range), earning 4 points.
        paso = [&](int i) -> std::optional<QString> {
            RegistroACT visita;
            visita.Ocupada = -1;
            visita.HoraEntrada = kEstampa;
            visita.Ficha = TextoFicha(propia(i));
            visita.Campo1 = QStringLiteral("P%1-%2").arg(id).arg(i);
            visita.Registro = static_cast<qint32>(propia(i));
            visita.Usuario = 1;
            if (!EscribirRegistro(Almacen::En(compartida, Almacen::ACT), propia(i), visita))
                return std::nullopt;
            Movimientos::DatosSalida d = salida(compartida, propia(i), porteria);
            d.puntosGanados = 4;
            if (!hecha(Movimientos::RegistrarSalida(compartida, d)))
                return std::nullopt;
            return visita.Campo1;
        };
    } else if (operacion == u"extras") {
        paso = [&](int i) -> std::optional<QString> {
            const QString descripcion = QStringLiteral("P%1-%2").arg(id).arg(i);
            VentaExtras v;
            v.Articulos.append({descripcion, 1, 10000});
            if (!RegistroExtras::RegistrarValorExtra(RegistroExtras::Ruta(programa), v, ahora).registrada)
                return std::nullopt;
            return descripcion;
        };
    } else if (operacion == u"uso") {
        paso = [&](int i) -> std::optional<QString> {
            if (!RegistroUso::RegistrarHoraTrabajo(RegistroUso::Ruta(programa), porteria, QStringLiteral("5"),
                                                   ahora))
                return std::nullopt;
            return porteria + u'-' + QString::number(i);
        };
    } else if (operacion == u"facturas") {
        paso = [&](int) -> std::optional<QString> {
            const auto r = emitirFactura(programa, porteria);
            if (!r)
                return std::nullopt;
            return QString::number(r->Numero);
        };
    } else if (operacion == u"etiquetas") {
        // A gate that read the captions at its start changes its own caption
        // (caption 1 at gate 1, caption 2 at gate 2) and closes.
        const RegistroLBL alCargar = ArchivoEtiquetas::Cargar(compartida).registro;
        paso = [&, alCargar](int) -> std::optional<QString> {
            RegistroLBL actual = alCargar;
            actual.Etiqueta[id.toInt()] = QStringLiteral("PUERTA ") + id;
            if (ArchivoEtiquetas::Guardar(compartida, actual, alCargar) !=
                ArchivoEtiquetas::Guardado::Escrito)
                return std::nullopt;
            return actual.Etiqueta[id.toInt()];
        };
    } else if (operacion == u"contraseña") {
        // Each copy stores its own password ("11111" or "22222") with its own
        // mask (function 1 or 2 locked), then reads under the lock what the
        // folder holds: one copy's password with that copy's mask.
        const QString ext = RegistroExtras::Ruta(programa), clave = Bloqueo::RutaClave(programa);
        constexpr int kPocas = ClaveAdministrador::kIteracionesMinimas;
        paso = [&, ext, clave](int i) -> std::optional<QString> {
            Bloqueo::Estado e;
            e.Contraseña = ClaveAdministrador::crear(QString(5, id[0]), kPocas);
            e.MascaraBloqueo = Bloqueo::kMascaraVacia;
            e.MascaraBloqueo[id.toInt() - 1] = u'1';
            if (Bloqueo::CopiarContraseña(ext, clave, e) != Bloqueo::Guardado::Hecho)
                return std::nullopt;
            const Cerrojo cerrojo = Cerrojo::DeArchivo(ext);
            const Bloqueo::Estado leido = Bloqueo::CargarContraseña(ext, clave, kPocas);
            const int duena = leido.MascaraBloqueo.indexOf(u'1') + 1;
            if (duena < 1 || !leido.Contraseña.comprobar(QString(5, QChar(u'0' + duena))))
                return QStringLiteral("mezcla P%1-%2").arg(id).arg(i);
            return QStringLiteral("P%1-%2").arg(id).arg(i);
        };
    } else if (operacion == u"minutos") {
        // A running minute, counted by each copy of the program.
        paso = [&](int i) -> std::optional<QString> {
            if (!RegistroUso::RegistrarHoraTrabajo(RegistroUso::Ruta(programa), porteria, QStringLiteral("0"),
                                                   ahora, 1))
                return std::nullopt;
            return porteria + u'-' + QString::number(i);
        };
    } else if (operacion == u"formatofactura") {
        // Gate 1 saves the invoice format (its window opened long ago, number
        // box untouched); gate 2 issues invoices in the same program folder.
        paso = [&](int i) -> std::optional<QString> {
            const QString ruta = FormatosImpresion::RutaFTA(programa);
            if (id != u"1") {
                const auto r = emitirFactura(programa, porteria);
                if (!r)
                    return std::nullopt;
                return QString::number(r->Numero);
            }
            RegistroFTA f;
            f.Encabezado = QStringLiteral("FORMATO %1").arg(i);
            f.Numero = 0; // the number the window showed when it opened
            if (!FormatosImpresion::GuardarFormatoFTA(ruta, f, false))
                return std::nullopt;
            return f.Encabezado;
        };
    } else {
        return 2;
    }

    // Every attempt waits for the lock as long as it takes: on a loaded
    // machine the other gate may hold it past the usual two seconds, and
    // such a refusal would tell nothing of two gates writing at once.
    Cerrojo::FijarEspera(std::chrono::minutes(2));
    // A gate has locked its shared folder before (at its start, say), so
    // the lock file's pages may already sit in a cache of its mount.
    {
        const Cerrojo antes(compartida);
    }
    const QStringList antes = Cerrojo::TomarAvisos();
    // Leaves this gate's mark of attempt i and waits for the other's.
    const QString otra = id == u"1" ? QStringLiteral("2") : QStringLiteral("1");
    const auto encontrarse = [&](int i) {
        const QString sufijo = u'-' + QString::number(i);
        QFile marca(encuentro + u'/' + id + sufijo);
        if (!marca.open(QIODevice::WriteOnly))
            return false;
        marca.close();
        const QString suya = encuentro + u'/' + otra + sufijo;
        const QString fin = encuentro + u'/' + otra + QStringLiteral("-fin");
        // As long as the test may run: only a gate that failed keeps the other away.
        const QDeadlineTimer& plazo = Plazo::Fin();
        while (!QFile::exists(suya) && !QFile::exists(fin)) {
            if (plazo.hasExpired())
                return false;
            // A short nap, not a spin: on a busy machine a spinning gate
            // takes the processor from the one it waits for.
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        return true;
    };
    decir("listo");
    char linea[8];
    if (!std::fgets(linea, sizeof linea, stdin))
        return 3;
    for (const QString& carpeta : antes)
        decir("aviso 0 " + carpeta.toUtf8());
    int hechas = 0;
    const int intentos = hastaAgotar ? 20 * n : n;
    for (int i = 1; i <= intentos && !agotado; ++i) {
        if (!encuentro.isEmpty() && !encontrarse(i))
            return 4;
        if (const auto detalle = paso(i)) {
            ++hechas;
            decir("hecho " + detalle->toUtf8());
        }
        for (const QString& carpeta : Cerrojo::TomarAvisos())
            decir("aviso " + QByteArray::number(i) + ' ' + carpeta.toUtf8());
    }
    if (!encuentro.isEmpty()) {
        // The other gate no longer waits for this one's attempts.
        QFile fin(encuentro + u'/' + id + QStringLiteral("-fin"));
        if (!fin.open(QIODevice::WriteOnly))
            return 4;
    }
    decir("total " + QByteArray::number(hechas));
    return 0;
}
