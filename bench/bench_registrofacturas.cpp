// The invoice log's turn and view under size and damage.
//
// 1. The turn of a log begun newest first (a head of three invoices)
//    followed by a run of zero bytes with no line end, of each size given
//    in MB: its time and how far the process's peak memory rose. Goal: time
//    that grows with the bytes no faster than a copy of them, and a peak
//    that rises by at most 64 MB at any size.
//    Then the same head before 6 GB of zeros left sparse: the turn (left as
//    it is: too much to copy at a start) and the view's read, in seconds.
//    Then a 16 MB newest-first log with 4,096 zero bytes between two of its
//    invoices in the middle: the whole turn, and the view's read before it.
//    And the view's read of 2,000 invoices followed by 64 MB of random
//    bytes (one damaged stretch, passed over once).
// 2. The Ctrl+F view's read (Factura::LeerHFC) of a 16 MB log of 36,000
//    invoices, in this program's order and with its turn failed (still
//    newest first), against a plain text widget (QPlainTextEdit) loading
//    the same text. Goal: the read takes no longer than the widget. Also
//    the look a start takes at the log in order (left alone).
//
//   bench_registrofacturas [MB...] [-r RUNS]   (RUNS for the view, default 5;
//                                               MB default 32 128 256)
#include "comun.h"
#include "cp1252.h"
#include "factura.h"
#include "guion.h"
#include "registro_prueba.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* const kUso = "use: bench_registrofacturas [MB...] [-r RUNS]\n"
                         "  Times the turn of a newest-first invoice log of three invoices followed by MB\n"
                         "  megabytes of zero bytes (default 32 128 256) and the rise of the peak memory\n"
                         "  (goal: at most 64 MB); then the Ctrl+F view's read of a 16 MB log, turned\n"
                         "  and not, against a QPlainTextEdit loading the same text, RUNS times each\n"
                         "  (default 5; goal: the read no slower than the widget). Files go under TMPDIR.\n";

// The process's peak resident size since the last reset, in MB.
double picoMB()
{
    return MemoriaKiB("VmHWM:") / 1024.0;
}

QByteArray entrada(qint32 numero)
{
    return Cp1252::codificar(entradaNumero(numero, numero % 1440));
}

bool escribir(const QString& ruta, const QByteArray& cabeza, long long ceros)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly) || f.write(cabeza) != cabeza.size())
        return false;
    const QByteArray bloque(1 << 20, '\0');
    for (long long escritos = 0; escritos < ceros; escritos += bloque.size())
        if (f.write(bloque.constData(), qMin<long long>(bloque.size(), ceros - escritos)) < 0)
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const Opciones o = LeerOpciones(argc, argv, kUso, {32, 128, 256}, 5);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CarpetaPrueba carpeta;
    if (!carpeta.valida()) {
        std::fputs("bench_registrofacturas: no folder under TMPDIR\n", stderr);
        return 1;
    }
    const QString ruta = carpeta.en(QStringLiteral("Quiveral.HFC"));

    // 1. The turn of a damaged log.
    const QByteArray cabeza = entrada(3) + entrada(2) + entrada(1);
    const double base = MemoriaKiB("VmRSS:") / 1024.0;
    std::printf("turn of a 3-invoice newest-first head and a run of zeros (resident before: %.0f MB)\n",
                base);
    for (long long mb : o.tamanos) {
        ReiniciarPico();
        if (!escribir(ruta, cabeza, mb << 20)) {
            std::fputs("bench_registrofacturas: cannot write the log\n", stderr);
            return 1;
        }
        bool bien = true;
        const auto ms = Medir(1, [&] { bien = Factura::OrdenarHFC(ruta) == Factura::OrdenHFC::Ordenado; });
        if (!bien) {
            std::fputs("bench_registrofacturas: the turn failed\n", stderr);
            return 1;
        }
        const std::string que = "turn, " + std::to_string(mb) + " MB of zeros";
        ImprimirRango(que.c_str(), ms);
        std::printf("  peak memory risen by %.1f MB (goal at most 64)\n", picoMB() - base);
    }

    // The same head before 6 GB of zeros left sparse: too much to copy at
    // a start, so it is left as it is; the view still finds the head.
    {
        QFile f(ruta);
        if (!f.open(QIODevice::WriteOnly) || f.write(cabeza) != cabeza.size() ||
            !f.resize(cabeza.size() + (6LL << 30)))
            return 1;
    }
    ImprimirRango("turn, 6 GB of zeros (sparse): left as it is",
                  Medir(1, [&] { Factura::OrdenarHFC(ruta); }));
    ImprimirRango("view read, 6 GB of zeros (sparse)", Medir(1, [&] { Factura::LeerHFC(ruta, 16 << 20); }));

    constexpr qint64 kVista = 16 * 1024 * 1024;

    // 2,000 invoices followed by 64 MB of random bytes: the view passes
    // over them once, one damaged stretch.
    {
        QByteArray basura(64 << 20, Qt::Uninitialized);
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(basura.data()), basura.size() / 4);
        QFile f(ruta);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        for (int i = 1; i <= 2000; ++i)
            if (f.write(entrada(i)) < 0)
                return 1;
        if (f.write(basura) != basura.size())
            return 1;
    }
    ImprimirRango("view read, 2,000 invoices and 64 MB of random bytes",
                  Medir(o.veces, [&] { Factura::LeerHFC(ruta, kVista); }));
    const int n = int(kVista / entrada(1).size());
    QByteArray log;
    for (int i = 1; i <= n; ++i)
        log += entrada(i);
    QByteArray alReves;
    for (int i = n; i >= 1; --i)
        alReves += entrada(i);

    // The whole turn of a log with damage in its middle, and its view first.
    {
        QFile f(ruta);
        const qsizetype medio = alReves.size() / 2 / entrada(1).size() * entrada(1).size();
        if (!f.open(QIODevice::WriteOnly) || f.write(alReves.left(medio)) != medio ||
            f.write(QByteArray(4096, '\0')) != 4096 || f.write(alReves.mid(medio)) != alReves.size() - medio)
            return 1;
    }
    std::printf("a newest-first log of %d invoices, 4,096 zero bytes in its middle\n", n);
    ImprimirRango("view read, before the turn", Medir(1, [&] { Factura::LeerHFC(ruta, kVista); }));
    ImprimirRango("turn, whole", Medir(1, [&] { Factura::OrdenarHFC(ruta); }));

    // 2. The view of a 16 MB log.
    std::printf("view of %d invoices (%lld bytes)\n", n, static_cast<long long>(log.size()));
    QPlainTextEdit editor;
    QString texto;
    for (const auto& [que, bytes] : {std::pair{"view read, oldest first (turned)", log},
                                     std::pair{"view read, newest first (turn failed)", alReves}}) {
        QFile f(ruta);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return 1;
        f.close();
        ImprimirRango(que,
                      Medir(o.veces, [&] { texto = Factura::LeerHFC(ruta, kVista).value_or(QString()); }));
        // The look every start takes at a log already in order.
        if (bytes.constData() == log.constData())
            ImprimirRango("start's look at it (in order, left alone)",
                          Medir(o.veces, [&] { Factura::OrdenarHFC(ruta); }));
    }
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ImprimirRango("QPlainTextEdit::setPlainText, the same text",
                  Medir(o.veces, [&] { editor.setPlainText(texto); }));
    QFile::remove(ruta);
    return 0;
}
