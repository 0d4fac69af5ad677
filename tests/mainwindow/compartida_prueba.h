#pragma once

// The shared folder of a gate for the tests of crashes and links: its record
// files with their bytes, and the folder made before the gate starts.

#include "almacen.h"
#include "entrada_prueba.h"

#include <QMap>

inline const QStringList kRegistros{Almacen::ACT, Almacen::HST, Almacen::USR,
                                    Almacen::CRD, Almacen::NSR, Almacen::CDB};

inline QMap<QString, QByteArray> Registros(const Garita& p)
{
    QMap<QString, QByteArray> m;
    for (const QString& n : kRegistros)
        m[n] = LeerArchivo(Almacen::En(p.compartida(), n));
    return m;
}

// Before the start: the token, history and code files, member 1 ("ABC123",
// 120 points), and token `ficha` inside with that member for three hours.
inline void PrepararCompartida(Garita& p, int ficha)
{
    QVERIFY(QDir().mkpath(p.compartida()));
    QVERIFY(Almacen::CrearArchivoACT(p.compartida()));
    QVERIFY(Almacen::CrearArchivoHST(p.compartida()));
    QVERIFY(Almacen::CrearArchivoCDB(p.compartida()));
    p.miembro(1, QStringLiteral("ABC123"), 120);
    p.adentro(ficha, 180, QStringLiteral("ABC123"), 1);
    // The code issued with its entry, which its exit blanks.
    RegistroCDB codigo;
    codigo.Codigo = QStringLiteral("AB12CD34EF56");
    codigo.Ficha = TextoFicha(ficha);
    QVERIFY(EscribirRegistro(Almacen::En(p.compartida(), Almacen::CDB), ficha, codigo));
}
