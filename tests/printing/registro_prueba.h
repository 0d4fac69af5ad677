// Invoices and invoice logs for the tests of the log: entries as this
// program writes them, and logs as an earlier program left them.
#pragma once

#include "cp1252.h"
#include "factura.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <algorithm>

inline DatosFactura facturaBase()
{
    DatosFactura d;
    d.formato.DimFuente = 10.5f;
    d.formato.Encabezado = QStringLiteral("        Q u i v e r a l\r\n");
    d.formato.Prefijo = QStringLiteral("No.FACTURA") + QString(QChar(27));
    d.formato.Numero = 15;
    d.formato.Pie = QStringLiteral("    GRACIAS");
    d.porteria = QStringLiteral("01");
    d.total = Importe::DesdeEntero(12500);
    d.moneda = QStringLiteral("$         ");
    d.fecha = QStringLiteral("13/12/2026");
    d.hora = QStringLiteral("08:15");
    d.cuerpo = QStringLiteral("PLACA/DOC : ABC123\r\n   NOMBRE : JUAN\r\n-------------------------------\r\n"
                              "  ENTRADA : 07:00  (13/12/2026)\r\n   SALIDA : 08:15  (13/12/2026)\r\n") +
               QString(QChar(27)) +
               QStringLiteral("CATEGORIA : AUTOMOVIL\r\n   TIEMPO : 1 Hora(s) 15 Minuto(s)");
    return d;
}

// The log's entry of invoice `numero`, stamped `minuto` minutes after
// 08:00 of 13/12/2026.
inline QString entradaNumero(int numero, int minuto,
                             const QString& encabezado = QStringLiteral("    Q u i v e r a l"),
                             const QString& pie = QStringLiteral("    GRACIAS"))
{
    DatosFactura d = facturaBase();
    d.formato.Encabezado = encabezado;
    d.formato.Pie = pie;
    d.formato.Numero = numero;
    const QDateTime t = QDateTime(QDate(2026, 12, 13), QTime(8, 0)).addSecs(60LL * minuto);
    d.fecha = t.toString(QStringLiteral("dd/MM/yyyy"));
    d.hora = t.toString(QStringLiteral("hh:mm"));
    return Factura::EntradaHFC(d);
}

// A log as the earlier program left it: each invoice put at its head,
// followed by what the log held and one more line end.
inline QByteArray escritoAntes(const QStringList& entradas)
{
    QByteArray log;
    for (qsizetype i = entradas.size() - 1; i >= 0; --i)
        log += Cp1252::codificar(entradas[i]);
    return log + QByteArray("\r\n").repeated(entradas.size());
}

inline QByteArray unidas(const QStringList& entradas)
{
    return Cp1252::codificar(entradas.join(QString()));
}

inline QStringList alReves(QStringList l)
{
    std::reverse(l.begin(), l.end());
    return l;
}

// Appends an entry at the log's end as this program does, without the
// journal (the tests build logs with it).
inline bool Anexar(const QString& ruta, const QString& entrada)
{
    QFile f(ruta);
    const QByteArray b = Cp1252::codificar(entrada);
    return f.open(QIODevice::Append) && f.write(b) == b.size();
}
