#include "impresoraqt.h"

#include "code39.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <cmath>

namespace {

// Side margins of a PDF page, like the unprintable edges of a receipt roll.
constexpr qreal kMargenPdfMm = 5.0;

class HojaQt final : public Hoja {
public:
    explicit HojaQt(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer))
    {
        activa_ = pintor_.begin(printer_.get());
        if (activa_)
            area_ = printer_->pageRect(QPrinter::DevicePixel).size();
    }
    ~HojaQt() override { terminar(); }

    void fuente(float puntos) override
    {
        dim_ = puntos;
        letra_ = QFont(QStringLiteral("Courier New"));
        letra_.setStyleHint(QFont::TypeWriter);
        letra_.setFixedPitch(true);
        letra_.setPointSizeF(puntos);
        letra_.setBold(false);
        aplicar();
    }
    float dimFuente() const override { return dim_; }
    void negrita(bool activa) override
    {
        letra_.setBold(activa);
        aplicar();
    }

    void imprimir(const QString& texto) override
    {
        static const QRegularExpression fin(QStringLiteral("\r\n|\n|\r"));
        const QStringList lineas = texto.split(fin);
        const QFontMetricsF m(letra_, printer_.get());
        for (const QString& linea : lineas) {
            espacio(m.lineSpacing());
            if (activa_)
                pintor_.drawText(QPointF(x_, y_ + m.ascent()), linea);
            y_ += m.lineSpacing();
            x_ = 0;
        }
    }

    int x() const override { return aTwips(x_); }
    int y() const override { return aTwips(y_); }
    void moverX(int twips) override { x_ = aPuntos(twips); }
    void moverY(int twips) override { y_ = aPuntos(twips); }
    int anchoTexto(const QString& texto) const override
    {
        return aTwips(QFontMetricsF(letra_, printer_.get()).horizontalAdvance(texto));
    }

    void imagen(const QImage& foto, int izquierda, int ancho, int alto) override
    {
        const qreal h = aPuntos(alto);
        espacio(h);
        if (activa_ && !foto.isNull())
            pintor_.drawImage(QRectF(aPuntos(izquierda), y_, aPuntos(ancho), h), foto);
        y_ += h;
        x_ = 0;
    }

    void codigo39(const QString& datos, int alto) override
    {
        const qreal h = aPuntos(alto);
        espacio(h);
        const QList<int> elementos = Code39::Elementos(datos);
        const int modulo =
            Code39::Modulo(Code39::Unidades(elementos), static_cast<int>(std::floor(area_.width() - x_)));
        qreal x = std::round(x_) + Code39::kZonaSilencio * modulo;
        if (activa_) {
            for (int i = 0; i < elementos.size(); ++i) {
                const qreal ancho = elementos[i] * modulo;
                if (i % 2 == 0)
                    pintor_.fillRect(QRectF(x, y_, ancho, h), Qt::black);
                x += ancho;
            }
        }
        y_ += h;
        x_ = 0;
    }

    void terminar() override
    {
        if (activa_)
            pintor_.end();
        activa_ = false;
    }

private:
    void aplicar()
    {
        if (activa_)
            pintor_.setFont(letra_);
    }
    // A new page when the next `alto` would pass the printable bottom (never
    // for the first thing of a page).
    void espacio(qreal alto)
    {
        if (y_ > 0 && y_ + alto > area_.height()) {
            if (activa_)
                printer_->newPage();
            y_ = 0;
        }
    }
    qreal aPuntos(int twips) const { return twips * resolucion() / 1440.0; }
    int aTwips(qreal puntos) const { return static_cast<int>(std::lround(puntos * 1440.0 / resolucion())); }
    qreal resolucion() const { return printer_->resolution(); }

    std::unique_ptr<QPrinter> printer_;
    QPainter pintor_;
    bool activa_ = false;
    QSizeF area_;
    QFont letra_;
    float dim_ = 0;
    qreal x_ = 0;
    qreal y_ = 0;
};

} // namespace

ImpresoraQt::ImpresoraQt(const QString& archivo, const QPageSize& pagina, const QString& cola)
    : archivoPdf_(archivo), paginaPdf_(pagina), colaPdf_(cola)
{}

QList<ColaImpresion> ImpresoraQt::colas() const
{
    if (paginaPdf_)
        return {{colaPdf_, colaPdf_}};
    QList<ColaImpresion> l;
    for (const QPrinterInfo& p : QPrinterInfo::availablePrinters())
        l.append({p.printerName(), p.description()});
    return l;
}

QString ImpresoraQt::predeterminada() const
{
    if (paginaPdf_)
        return colaPdf_;
    return QPrinterInfo::defaultPrinterName();
}

std::unique_ptr<Hoja> ImpresoraQt::comenzar(const QString& cola)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (paginaPdf_) {
        if (cola != colaPdf_)
            return nullptr;
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(archivoPdf_);
        printer->setPageSize(*paginaPdf_);
        printer->setPageMargins(QMarginsF(kMargenPdfMm, kMargenPdfMm, kMargenPdfMm, kMargenPdfMm),
                                QPageLayout::Millimeter);
    } else {
        const QPrinterInfo info = QPrinterInfo::printerInfo(cola);
        if (info.isNull())
            return nullptr;
        printer->setPrinterName(cola);
        // The records hold no paper width: the queue's own paper is used.
        const QPageSize papel = info.defaultPageSize();
        if (papel.isValid())
            printer->setPageSize(papel);
    }
    printer->setFullPage(false);
    return std::make_unique<HojaQt>(std::move(printer));
}
