#pragma once

// A printer for tests: fake queues, and every document recorded as text
// lines. A bold line reads "N " + text, a normal one "  " + text; the photo
// reads "[FOTO ancho x alto en izquierda]" and the barcode "[CODE39 *datos*
// alto]" (twips). Positions follow a monospaced font of 0.6 em and lines of
// 1.2 em.

#include "impresora.h"
#include "sincerrojo.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

class ImpresoraGrabadora final : public Impresora {
public:
    struct Documento {
        QString cola;
        float dim = 0;
        QStringList lineas;
        bool terminado = false;
        // The text lines only, without the bold marks.
        QStringList texto() const
        {
            QStringList t;
            for (const QString& l : lineas)
                if (!l.startsWith(u'['))
                    t << l.mid(2);
            return t;
        }
    };

    QList<ColaImpresion> lista;
    QString porDefecto;
    QList<Documento> documentos;
    // Queues whose documents the printing system refuses: recorded, not handed over.
    QStringList rechazan;

    QList<ColaImpresion> colas() const override { return lista; }
    QString predeterminada() const override { return porDefecto; }
    std::unique_ptr<Hoja> comenzar(const QString& cola) override
    {
        ComprobarSinCerrojo("a print");
        if (!lista.isEmpty() && !std::any_of(lista.cbegin(), lista.cend(),
                                             [&](const ColaImpresion& c) { return c.nombre == cola; }))
            return nullptr; // no such queue
        documentos.append(Documento{cola, 0, {}, false});
        return std::make_unique<HojaGrabada>(*this, documentos.size() - 1);
    }

private:
    class HojaGrabada final : public Hoja {
    public:
        HojaGrabada(ImpresoraGrabadora& i, qsizetype n) : i_(i), n_(n) {}
        void fuente(float puntos) override
        {
            doc().dim = puntos;
            negrita_ = false;
        }
        float dimFuente() const override { return i_.documentos[n_].dim; }
        void negrita(bool activa) override { negrita_ = activa; }
        void imprimir(const QString& texto) override
        {
            static const QRegularExpression fin(QStringLiteral("\r\n|\n|\r"));
            for (const QString& l : texto.split(fin)) {
                doc().lineas << (negrita_ ? QStringLiteral("N ") : QStringLiteral("  ")) + l;
                y_ += alto();
                x_ = 0;
            }
        }
        int x() const override { return x_; }
        int y() const override { return y_; }
        void moverX(int t) override { x_ = t; }
        void moverY(int t) override { y_ = t; }
        int anchoTexto(const QString& t) const override
        {
            return static_cast<int>(t.size() * dimFuente() * 20 * 0.6);
        }
        void imagen(const QImage& foto, int izquierda, int ancho, int alto) override
        {
            doc().lineas << QStringLiteral("[FOTO %1 x %2 en %3%4]")
                                .arg(ancho)
                                .arg(alto)
                                .arg(izquierda)
                                .arg(foto.isNull() ? QStringLiteral(" vacía") : QString());
            y_ += alto;
            x_ = 0;
        }
        void codigo39(const QString& datos, int alto) override
        {
            doc().lineas << QStringLiteral("[CODE39 *%1* %2 en %3]").arg(datos).arg(alto).arg(x_);
            y_ += alto;
            x_ = 0;
        }
        bool terminar() override
        {
            doc().terminado = !i_.rechazan.contains(doc().cola);
            return doc().terminado;
        }

    private:
        Documento& doc() { return i_.documentos[n_]; }
        int alto() const { return static_cast<int>(dimFuente() * 20 * 1.2); }
        ImpresoraGrabadora& i_;
        qsizetype n_;
        bool negrita_ = false;
        int x_ = 0;
        int y_ = 0;
    };
};
