/*
 * Helpers that write token records straight into the shared folder's token file and history, then
 * read back the form's list as record numbers. Each writer takes either the shared folder path or
 * a Puerta, whose shared folder is its Multimedia subfolder. A token inside is written at the slot
 * equal to its token number. An exit is appended with the next record number after the history's
 * current count.
 */
#pragma once

// Records of the shared token file and history for the list and search tests.

#include "almacen.h"
#include "archivoregistros.h"
#include "puerta.h"
#include "registros.h"

#include <QList>

inline QString compartida(const Puerta& p)
{
    return p.en(QStringLiteral("Multimedia"));
}

// Token n inside since `entrada` ("hh:mm  (dd/MM/yyyy)").
inline void fichaAdentro(const QString& multimedia, int n, const char* entrada,
                         const char* categoria = "AUTOMOVIL", const char* campo1 = "ABC123")
{
    RegistroACT r;
    r.Ocupada = -1;
    r.HoraEntrada = QLatin1String(entrada);
    r.HoraSalida = QStringLiteral("??");
    // The token number is zero-padded to at least four digits, so 7 becomes "0007"; a number of
    // five or more digits is written in full.
    r.Ficha = QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
    r.Campo1 = QLatin1String(campo1);
    r.Categoria = QLatin1String(categoria);
    r.PE = QStringLiteral("01");
    r.PS = QStringLiteral("??");
    r.Registro = n;
    // The record goes at slot n of the token file, so token n and its record number match; lista
    // reports this number for tokens inside.
    EscribirRegistro(Almacen::En(multimedia, Almacen::ACT), n, r);
}
inline void fichaAdentro(const Puerta& p, int n, const char* entrada, const char* categoria = "AUTOMOVIL",
                         const char* campo1 = "ABC123")
{
    fichaAdentro(compartida(p), n, entrada, categoria, campo1);
}

// An exit appended to the history; its record number.
inline qint32 salidaHST(const QString& multimedia, int ficha, const char* entrada, const char* salida,
                        const char* categoria = "AUTOMOVIL", const char* campo1 = "ABC123")
{
    const QString ruta = Almacen::En(multimedia, Almacen::HST);
    RegistroACT r;
    r.HoraEntrada = QLatin1String(entrada);
    r.HoraSalida = QLatin1String(salida);
    r.Ficha = QStringLiteral("%1").arg(ficha, 4, 10, QLatin1Char('0'));
    r.Campo1 = QLatin1String(campo1);
    r.Categoria = QLatin1String(categoria);
    r.PE = QStringLiteral("01");
    r.PS = QStringLiteral("01");
    // The new number is one past the count of fixed-length records already in the history, and a
    // count that cannot be read is taken as 0, giving 1. For example, a history holding 3 records
    // gives 4.
    r.Registro = qint32(ArchivoRegistros::contar(ruta, RegistroACT::kLongitud).value_or(0) + 1);
    AgregarRegistro(ruta, r);
    return r.Registro;
}
inline qint32 salidaHST(const Puerta& p, int ficha, const char* entrada, const char* salida,
                        const char* categoria = "AUTOMOVIL", const char* campo1 = "ABC123")
{
    return salidaHST(compartida(p), ficha, entrada, salida, categoria, campo1);
}

// The list as record numbers (token numbers for tokens inside).
inline QList<qint32> lista(const Form1& f)
{
    QList<qint32> r;
    // Positions run from 1 to cuenta() inclusive, because the list is indexed from 1.
    for (qint32 n = 1; n <= f.ListaRegistros.cuenta(); ++n)
        r.append(f.ListaRegistros.registro(n)->Registro);
    return r;
}
