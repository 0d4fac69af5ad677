/*
 * Drives the real message-box class QtDialogos by queueing a callback that finds the visible
 * QMessageBox once mostrar has opened it, then reads and answers it from inside that box's own
 * event loop. The first test reads every button text and the default button, then clicks Yes. The
 * second test rejects a Sí/No box and accepts an Aceptar box. initTestCase must install the
 * Spanish translation before either test runs, because every expected button text is Spanish.
 */
#include "qtdialogos.h"
#include "traduccion.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The real boxes: Spanish buttons, the default button, and the answer.
class TstQtDialogos : public QObject {
    Q_OBJECT

    // Acts on the box once it is open.
    template <class F> void alAbrir(F f)
    {
        // A zero-delay timer fires only once an event loop turns, which here is the loop mostrar
        // runs while the box is open. The box therefore exists when the callback runs. It acts on
        // the first visible QMessageBox among the top-level widgets and does nothing if none is
        // shown.
        QTimer::singleShot(0, this, [f] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                    return f(box);
        });
    }

private slots:
    void initTestCase() { QVERIFY(InstalarTraduccionEspanol(qApp)); }

    void botonesEnEspanolYRespuesta()
    {
        QtDialogos d;
        QStringList textos;
        QString porDefecto;
        alAbrir([&](QMessageBox* box) {
            for (QAbstractButton* b : box->buttons())
                textos << b->text().remove(u'&');
            // Mnemonic ampersands are stripped so the texts compare as the user sees them. The
            // default button is the one for the Respuesta::No passed to mostrar.
            porDefecto = box->defaultButton()->text().remove(u'&');
            box->button(QMessageBox::Yes)->click();
        });
        const Respuesta r = d.mostrar({QStringLiteral("Quiveral - Cerrar Aplicación"),
                                       QStringLiteral("¿Desea realmente salir del programa?"),
                                       Icono::Exclamacion, Botones::SiNoCancelar, Respuesta::No});
        QCOMPARE(r, Respuesta::Si);
        // The order of the buttons depends on the platform style, so the texts are sorted before
        // they are compared.
        textos.sort();
        QCOMPARE(textos,
                 (QStringList{QStringLiteral("Cancelar"), QStringLiteral("No"), QStringLiteral("Sí")}));
        QCOMPARE(porDefecto, QStringLiteral("No"));
    }

    void escapeEnSiNoEsNo()
    {
        QtDialogos d;
        QString aceptar;
        // reject() is what Escape does. A Sí/No box has no Cancelar button, so the answer is No,
        // even though Sí was given as the default.
        alAbrir([](QMessageBox* box) { box->reject(); });
        QCOMPARE(d.mostrar({QStringLiteral("t"), QStringLiteral("x"), Icono::Pregunta, Botones::SiNo,
                            Respuesta::Si}),
                 Respuesta::No);
        alAbrir([&](QMessageBox* box) {
            aceptar = box->button(QMessageBox::Ok)->text().remove(u'&');
            box->accept();
        });
        QCOMPARE(d.mostrar({QStringLiteral("t"), QStringLiteral("x"), Icono::Critico, Botones::Aceptar,
                            Respuesta::Aceptar}),
                 Respuesta::Aceptar);
        QCOMPARE(aceptar, QStringLiteral("Aceptar"));
    }
};

QTEST_MAIN(TstQtDialogos)
#include "tst_qtdialogos.moc"
