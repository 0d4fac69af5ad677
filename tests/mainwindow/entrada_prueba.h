#pragma once

// A gate for the entry form's tests: started in a temporary folder with its
// timers held still, tokens and members put in its files, keys typed as a
// person types them.

#include "almacen.h"
#include "archivoregistros.h"
#include "formatos.h"
#include "puerta.h"
#include "usuarios.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <QTimer>

// A gate started in a temporary folder, timers held still, ready for typing.
struct Garita : Puerta {
    Form1& abrir(qint32 ultimaFicha = 1000)
    {
        Form1& f = crear();
        if (!f.Form_Load())
            qFatal("start-up failed");
        for (QTimer* t : {f.TmrConexion, f.TmrHorario, f.TmrHoraFecha, f.TmrMonitor})
            t->stop();
        f.UltimaFicha = ultimaFicha;
        dialogos.cajas.clear();
        dialogos.inesperadas = 0;
        f.show();
        QApplication::setActiveWindow(&f);
        return f;
    }
    QString compartida() const { return en(QStringLiteral("Multimedia")); }
    QString act() const { return Almacen::En(compartida(), Almacen::ACT); }

    // Token `n` inside since `minutos` ago, with member `usuario`.
    void adentro(int n, int minutos, const QString& clave, qint32 usuario = 0,
                 const QString& categoria = QStringLiteral("AUTOMOVIL"))
    {
        RegistroACT r;
        r.Ocupada = -1;
        r.HoraEntrada = EstampaTiempo(reloj.momento.addSecs(-60 * minutos));
        r.HoraSalida = QStringLiteral("??");
        r.Ficha = TextoFicha(n);
        r.Campo1 = clave;
        r.Campo2 = QStringLiteral("ROJO");
        r.Categoria = categoria;
        r.PE = QStringLiteral("01");
        r.PS = QStringLiteral("??");
        r.Registro = n;
        r.Usuario = usuario;
        QVERIFY(EscribirRegistro(act(), n, r));
    }
    void miembro(int n, const QString& clave, qint32 puntos)
    {
        RegistroUSR u;
        u.Campo1 = clave;
        u.Campo2 = QStringLiteral("AZUL");
        u.Campo5 = QStringLiteral("CALLE 5");
        u.Categoria = QStringLiteral("motocicleta");
        u.Puntos = puntos;
        QVERIFY(EscribirRegistro(Almacen::En(compartida(), Almacen::USR), n, u));
    }
    void foto(const QString& ruta)
    {
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(QDir().mkpath(QFileInfo(ruta).path()));
        QVERIFY(img.save(ruta, "PNG"));
    }
};

// Types as a person would, one key per character.
inline void teclear(QWidget* w, const QString& texto)
{
    for (const QChar c : texto) {
        if (c.unicode() < 128)
            QTest::keyClick(w, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    }
}

inline void enter(QWidget* w)
{
    QTest::keyClick(w, Qt::Key_Return);
}
