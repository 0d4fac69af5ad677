#pragma once

// Fixtures shared by the report tests: the expected pages' folder, a visit
// record, and what a report wrote.

#include "cp1252.h"
#include "registros.h"
#include "reporteestado.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>

inline QString golden(const QString& nombre)
{
    return QStringLiteral(QUIVERAL_REPORTE_GOLDEN "/") + nombre;
}

// A visit: stamps "hh:mm  (dd/MM/yyyy)", or "??" for a token still inside
// (its exit gate then "??" too), data field 2 "A&B<C", field 3 blank.
inline RegistroACT Visita(const char* entrada, const char* salida, const char* ficha, const char* categoria,
                          double valor, qint32 numero)
{
    RegistroACT r;
    r.Ocupada = -1;
    r.HoraEntrada = QString::fromUtf8(entrada).leftJustified(20);
    r.HoraSalida = QString::fromUtf8(salida).leftJustified(20);
    r.Ficha = QString::fromUtf8(ficha);
    r.Categoria = QString::fromUtf8(categoria).leftJustified(20);
    r.PE = QStringLiteral("01");
    r.PS = r.HoraSalida.startsWith(u"??") ? QStringLiteral("??") : QStringLiteral("02");
    r.Registro = numero;
    r.Valor = qint64(valor * 10000);
    r.Campo2 = QStringLiteral("A&B<C").leftJustified(20);
    r.Campo3 = QString(20, u' ');
    return r;
}

// A report's page lines and printed lines ("N " bold, "  " regular), and
// the category summary it left.
struct Salida {
    QStringList pagina;
    QStringList impreso;
    QList<ReporteEstado::EntradaResumen> resumen;
};

// The page lines as the page file holds them.
inline QByteArray BytesPagina(const QStringList& lineas)
{
    QByteArray b;
    for (const QString& l : lineas)
        b += Cp1252::codificar(l) + "\r\n";
    return b;
}

// A report of exited records of one date and category AUTOMOVIL, all printed,
// whose charges are `valores`: each row shows its charge as held; the
// subtotal and count rows, the printed subtotal, both printed totals, the
// category line and the category sum show `total`.
inline void ComprobarSumas(const Salida& s, const QList<qint64>& valores, const QString& total)
{
    const QString celda = QStringLiteral("  <td class=xl2525894 style='border-left:none'>");
    for (qint64 v : valores)
        QVERIFY(s.pagina.contains(celda + Importe::DesdeDiezmilesimas(v).TextoPlano(u',') +
                                  QStringLiteral("</td>")));
    QCOMPARE(s.pagina.filter(celda + QStringLiteral("$ ") + total + QStringLiteral("</td>")).size(), 2);
    const QString t = QRegularExpression::escape(total);
    QCOMPARE(s.impreso.filter(QRegularExpression(QStringLiteral("^[ N] +(TOTAL )?\\$ ") + t + u'$')).size(),
             3);
    QCOMPARE(
        s.impreso
            .filter(QRegularExpression(QStringLiteral("^  AUTOMOVIL +%1 *").arg(valores.size()) + t + u'$'))
            .size(),
        1);
    QCOMPARE(s.resumen.value(0).Valor.TextoPlano(u','), total);
}
