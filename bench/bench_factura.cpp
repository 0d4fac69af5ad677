// The invoice log's append: one invoice issued on a log that already holds
// 1,000 and 100,000 entries, as an exit or a sale issues it
// (`Factura::Emitir`: the Recursos lock taken, the next number and the
// entry appended in place written as one journalled operation, synced). The time per
// append must not grow with the log: goal, the median at 100,000 at most
// 1.5 times the median at 1,000. The logs are made in a folder under TMPDIR.
//
//   bench_factura [-r RUNS] [ENTRIES...]   (RUNS per log, default 300;
//                                           ENTRIES default 1000 100000)
#include "comun.h"
#include "cp1252.h"
#include "factura.h"
#include "formatos_impresion.h"
#include "guion.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

void uso(FILE* salida)
{
    std::fputs("use: bench_factura [-r RUNS] [ENTRIES...]\n"
               "  Times one invoice issued (lock, number and entry appended in place through\n"
               "  the journal, synced) on logs that\n"
               "  already hold ENTRIES entries (default 1000 100000), RUNS appends each\n"
               "  (default 300); prints the median and range per log and the ratio of the\n"
               "  largest log's median to the smallest's (goal: at most 1.5). The logs are\n"
               "  written under TMPDIR and removed at the end.\n",
               salida);
}

// A whole number of at least 1, or nothing.
bool leerEntero(const char* texto, long long& valor)
{
    char* fin = nullptr;
    valor = std::strtoll(texto, &fin, 10);
    return fin && *fin == '\0' && fin != texto && valor >= 1;
}

DatosFactura factura(qint32 numero)
{
    DatosFactura d;
    d.formato.Encabezado = QStringLiteral("        Q u i v e r a l\r\n    EXIJA SIEMPRE SU FACTURA\r\n");
    d.formato.Prefijo = QStringLiteral("No.FACTURA") + QChar(27);
    d.formato.Numero = numero;
    d.formato.Pie = QStringLiteral("\r\n    GRACIAS POR PREFERIRNOS\r\n");
    d.porteria = QStringLiteral("01");
    d.total = Importe::DesdeEntero(12000);
    d.cuerpo = QStringLiteral("PLACA/DOC : ABC123\r\n   NOMBRE : JUAN\r\n-------------------------------\r\n"
                              "ENTRADA  08:15  (13/12/2026)\r\n  SALIDA  10:15  (13/12/2026)\r\n") +
               QChar(27) + QStringLiteral("CATEGORIA : AUTOMOVIL\r\n   TIEMPO : 02H 00M");
    d.tasa = 19;
    d.moneda = QStringLiteral("$");
    d.fecha = QStringLiteral("13/12/2026");
    d.hora = QStringLiteral("10:15");
    return d;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<long long> tamanos;
    long long veces = 300;
    for (int i = 1; i < argc; ++i) {
        long long v = 0;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            uso(stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "-r") == 0 && i + 1 < argc && leerEntero(argv[i + 1], v)) {
            veces = v;
            ++i;
        } else if (leerEntero(argv[i], v)) {
            tamanos.push_back(v);
        } else {
            std::fprintf(stderr, "bench_factura: unknown argument \"%s\"\n", argv[i]);
            uso(stderr);
            return 2;
        }
    }
    if (tamanos.empty())
        tamanos = {1000, 100000};

    CarpetaPrueba carpeta;
    if (!carpeta.valida()) {
        std::fputs("bench_factura: no folder under TMPDIR\n", stderr);
        return 1;
    }
    const QString recursos = carpeta.en(QStringLiteral("Recursos"));
    QDir().mkpath(recursos);
    const QString ruta = FormatosImpresion::RutaHFC(carpeta.ruta());
    const QString fta = FormatosImpresion::RutaFTA(carpeta.ruta());
    const QByteArray una = Cp1252::codificar(Factura::EntradaHFC(factura(1)));
    std::printf("invoice-log append, entry of %lld bytes, %lld runs per log, folder %s\n",
                static_cast<long long>(una.size()), veces, qPrintable(carpeta.ruta()));

    std::vector<double> medianas;
    for (long long n : tamanos) {
        // The log as years of invoices leave it, written in big blocks.
        QFile::remove(ruta);
        {
            QFile f(ruta);
            if (!f.open(QIODevice::WriteOnly)) {
                std::fputs("bench_factura: cannot write the log\n", stderr);
                return 1;
            }
            const QByteArray bloque = una.repeated(1000);
            for (long long hechas = 0; hechas < n; hechas += 1000)
                f.write(hechas + 1000 <= n ? bloque : una.repeated(n - hechas));
        }
        if (!FormatosImpresion::GuardarFTA(fta, factura(static_cast<qint32>(n)).formato)) {
            std::fputs("bench_factura: cannot write the invoice format\n", stderr);
            return 1;
        }
        bool bien = true;
        const std::vector<double> ms = Medir(static_cast<int>(veces), [&] {
            const auto r = Factura::Emitir(carpeta.ruta(), RegistroFTA{}, [](const RegistroFTA& f) {
                return Factura::EntradaHFC(factura(f.Numero));
            });
            bien = bien && r.estado == FormatosImpresion::ResultadoFTA::Estado::Hecho;
        });
        if (!bien) {
            std::fputs("bench_factura: an append failed\n", stderr);
            return 1;
        }
        const std::string que = "append to a log of " + std::to_string(n) + " entries";
        ImprimirRango(que.c_str(), ms);
        medianas.push_back(Mediana(ms));
    }
    if (medianas.size() > 1)
        std::printf("ratio, largest log / smallest log: %.2f (goal at most 1.5)\n",
                    medianas.back() / medianas.front());
    QFile::remove(ruta);
    return 0;
}
