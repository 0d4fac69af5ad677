// One of two gates typing the same new key at once, for the test of the
// key's refusal: in round i both gates type key K<i>, gate 1 on token
// 2i-1 and gate 2 on token 2i. The gates meet before every round's look-up
// (`busqueda`: free from there on, as two operators pressing Enter at the
// same moment) or between the look-up and the save (`guardado`: both
// looked the key up before either saves it). The meeting is a mark file of
// each gate per round in BARRIER_FOLDER; a gate goes on once it sees the
// other's. Says per round what it got (FICHA: 4 digits):
//   ronda I hecho FICHA      the entry was registered on this gate's token
//   ronda I enuso FICHA      the entry was refused under the lock: FICHA carries the key
//   ronda I busqueda FICHA   the look-up refused the key (FICHA carries it): nothing saved
//   ronda I otro DETAIL      anything else
//
//   puerta_clave SHARED_FOLDER BARRIER_FOLDER ID ROUNDS busqueda|guardado
//
// Exit code 0 after all rounds, 3 when the other gate did not come.
#include "formatos.h"
#include "movimientos.h"
#include "plazo.h"
#include "usuarios.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <cstdio>
#include <thread>

namespace {

void decir(const QByteArray& linea)
{
    std::fputs(linea.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 6 || (a[3] != u"1" && a[3] != u"2") || (a[5] != u"busqueda" && a[5] != u"guardado"))
        return 2;
    const QString compartida = a[1], barrera = a[2], id = a[3];
    const int rondas = a[4].toInt();
    const bool antesDeBuscar = a[5] == u"busqueda";
    const QString otra = id == u"1" ? QStringLiteral("2") : QStringLiteral("1");

    // Leaves this gate's mark of round i and waits for the other's.
    const auto encontrarse = [&](int i) {
        const QString ronda = u'-' + QString::number(i);
        QFile marca(barrera + u'/' + id + ronda);
        if (!marca.open(QIODevice::WriteOnly))
            return false;
        marca.close();
        const QString suya = barrera + u'/' + otra + ronda;
        // As long as the test may run: only a gate that failed keeps the other away.
        const QDeadlineTimer& plazo = Plazo::Fin();
        while (!QFile::exists(suya)) {
            if (plazo.hasExpired())
                return false;
            // A short nap, not a spin: on a busy machine a spinning gate
            // takes the processor from the one it waits for.
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        return true;
    };

    for (int i = 1; i <= rondas; ++i) {
        const QString clave = QStringLiteral("K%1").arg(i);
        const qint64 ficha = 2 * i - (id == u"1" ? 1 : 0);
        const QByteArray ronda = "ronda " + QByteArray::number(i) + ' ';
        if (antesDeBuscar && !encontrarse(i))
            return 3;
        // As the operator's Enter on the key field.
        const Usuarios::Busqueda b = Usuarios::BuscarUsuarioUSR(compartida, clave, 1000);
        if (!antesDeBuscar && !encontrarse(i))
            return 3;
        if (b.resultado == Usuarios::Busqueda::Resultado::EnUso) {
            decir(ronda + "busqueda " + b.ficha.toUtf8());
            continue;
        }
        // A member already there is the other gate's entry half written:
        // the operator saves on with the member's data, as for a new key.
        if (b.resultado != Usuarios::Busqueda::Resultado::Nuevo &&
            b.resultado != Usuarios::Busqueda::Resultado::Encontrado) {
            decir(ronda + "otro busqueda " + QByteArray::number(static_cast<int>(b.resultado)));
            continue;
        }
        Movimientos::DatosEntrada d;
        d.ficha = ficha;
        d.campos[0] = clave;
        d.categoria = QStringLiteral("CARRO");
        d.porteria = QStringLiteral("0") + id;
        d.usuario = b.usuario;
        d.ultimaFicha = 1000;
        const auto r = Movimientos::RegistrarEntrada(compartida, d, QStringLiteral("08:15  (13/12/2026)"));
        if (r.estado == Movimientos::Estado::Hecho)
            decir(ronda + "hecho " + TextoFicha(ficha).toUtf8());
        else if (r.estado == Movimientos::Estado::ClaveEnUso)
            decir(ronda + "enuso " + r.fichaEnUso.toUtf8());
        else
            decir(ronda + "otro entrada " + QByteArray::number(static_cast<int>(r.estado)));
    }
    return 0;
}
