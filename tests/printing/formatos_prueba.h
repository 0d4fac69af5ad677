/*
 * Builds Garita on Puerta: a gate whose main window is created and loaded with a Colombian Spanish
 * locale, two listed printers, its timers stopped and its sound files present. conVentana queues a
 * zero-delay callback and then calls the Form1 method that shows a format window. The callback
 * therefore runs while that method is still showing the window. It fetches the window through a
 * Form1 getter, runs the test's action on it and closes it with Escape if it is still open.
 * teclear and enfocar type and focus through the real event path.
 */
#pragma once

// A gate whose format windows are opened through the real main window and
// worked while they are open.

#include "form3.h"
#include "form8.h"
#include "puerta.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>

struct Garita : Puerta {
    Form1& abrir()
    {
        // The Colombian locale makes the comma the decimal mark, as the expected "10,5" texts
        // assume. Tests that need another mark set it after abrir returns.
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Colombia));
        impresora.lista = {{QStringLiteral("Oficina"), QStringLiteral("Laser del pasillo")},
                           {QStringLiteral("Termica_58mm"), QStringLiteral("Recibos")}};
        impresora.porDefecto = QStringLiteral("Oficina");
        Form1& f = crear();
        if (!f.Form_Load())
            qFatal("start-up failed");
        // The timers are stopped so that no periodic work changes the window or the files while a
        // test runs.
        for (QTimer* t : {f.TmrConexion, f.TmrHorario, f.TmrHoraFecha, f.TmrMonitor})
            t->stop();
        // Files are written at the three sound paths that the tests later expect to find in the
        // list of sounds played.
        for (const char* s : {"ELMiR/ELMiR-3.wav", "ELMiR/ELMiR-4.wav", "Sonidos/Quiveral-5.wav"})
            EscribirArchivo(en(QString::fromLatin1(s)), "RIFF");
        // Boxes, unexpected boxes and sounds left over from start-up are cleared, so each test
        // counts only its own.
        dialogos.cajas.clear();
        dialogos.inesperadas = 0;
        sonido.sonidos.clear();
        f.show();
        QApplication::setActiveWindow(&f);
        return f;
    }
    QString tqe() const { return en(QStringLiteral("Recursos/Quiveral.TQE")); }
    QString fta() const { return en(QStringLiteral("Recursos/Quiveral.FTA")); }
    QString hfc() const { return en(QStringLiteral("Recursos/Quiveral.HFC")); }

    // Shows the window and runs `accion` in it while it is open; the window
    // is closed with Esc afterwards if the action left it open.
    template <class V>
    bool conVentana(void (Form1::*mostrar)(), V* (Form1::*ventana)() const,
                    const std::function<void(V&)>& accion)
    {
        bool abierta = false;
        QTimer::singleShot(0, ventana_(), [&] {
            V* v = (ventana_()->*ventana)();
            // When the getter gives no window, any open modal widget is closed so that the show
            // method can return. conVentana then reports false.
            if (!v) {
                if (QWidget* w = QApplication::activeModalWidget())
                    w->close();
                return;
            }
            abierta = true;
            QApplication::setActiveWindow(v);
            accion(*v);
            // Escape closes a window the action left open, so the show method returns and the test
            // goes on.
            if (v->isVisible())
                QTest::keyClick(v, Qt::Key_Escape);
        });
        (ventana_()->*mostrar)();
        // abierta is set inside the callback and read only after the show method has returned, so
        // it tells whether the action actually ran.
        return abierta;
    }
    bool conForm3(const std::function<void(Form3&)>& a)
    {
        return conVentana<Form3>(&Form1::MostrarForm3, &Form1::formatoTiquete, a);
    }
    bool conForm8(const std::function<void(Form8&)>& a)
    {
        return conVentana<Form8>(&Form1::MostrarForm8, &Form1::formatoFactura, a);
    }

private:
    Form1* ventana_() { return ventana.get(); }
};

inline void teclear(QWidget* w, const QString& texto)
{
    // Each character is sent as its Latin-1 key code, so only characters that fit in Latin-1
    // arrive as typed.
    for (const QChar c : texto)
        QTest::keyClick(w, c.toLatin1());
}

inline void enfocar(QWidget* w)
{
    w->setFocus();
    QApplication::processEvents();
}
