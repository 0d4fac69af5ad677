#include "impresoraqt.h"

#include "code39.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

// Side margins of a PDF page, like the unprintable edges of a receipt roll.
constexpr qreal kMargenPdfMm = 5.0;
// The step by which a size too large for the paper is brought down.
constexpr qreal kPasoPuntos = 0.01;
// The size at which a line's width is measured.
constexpr qreal kPuntosMedida = 1000;

class HojaQt final : public Hoja {
public:
    explicit HojaQt(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer))
    {
        activa_ = pintor_.begin(printer_.get());
        if (activa_)
            area_ = printer_->pageRect(QPrinter::DevicePixel).size();
    }
    ~HojaQt() override { terminar(); }

    // The painter could start on the printer: the job is open.
    bool activa() const { return activa_; }

    void fuente(float puntos) override
    {
        dim_ = cabe(puntos);
        letra_ = courier(dim_, false);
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

    bool terminar() override
    {
        if (!activa_)
            return entregada_;
        activa_ = false;
        const bool hecho = pintor_.end();
        const QPrinter::PrinterState estado = printer_->printerState();
        entregada_ = hecho && estado != QPrinter::Error && estado != QPrinter::Aborted;
        return entregada_;
    }

private:
    static QFont courier(qreal puntos, bool negrita)
    {
        QFont f(QStringLiteral("Courier New"));
        f.setStyleHint(QFont::TypeWriter);
        f.setFixedPitch(true);
        f.setPointSizeF(puntos);
        f.setBold(negrita);
        return f;
    }
    // Width of a full line (31 of the widest letter) at a size, in normal
    // weight or bold, whichever is wider. Measured at a large size and
    // scaled: the metrics at the printer's size round each advance to whole
    // dots, while the page is drawn with the exact advances.
    qreal anchoColumnas(qreal puntos) const
    {
        const QString linea(Impresion::kColumnas, u'W');
        qreal ancho = 0;
        for (bool negrita : {false, true})
            ancho = std::max(
                ancho,
                QFontMetricsF(courier(kPuntosMedida, negrita), printer_.get()).horizontalAdvance(linea));
        return ancho * puntos / kPuntosMedida;
    }
    // The size lines print in: `puntos` when a full line fits the printable
    // width, else the largest size (in hundredths of a point) at which it
    // does, so that no line is cut at the paper's edge.
    float cabe(float puntos) const
    {
        const qreal disponible = area_.width();
        if (!activa_ || disponible <= 0)
            return puntos;
        const qreal ancho = anchoColumnas(puntos);
        if (ancho <= disponible)
            return puntos;
        qreal p = std::floor(puntos * disponible / ancho * 100.0) / 100.0;
        while (p > kPasoPuntos && anchoColumnas(p) > disponible)
            p -= kPasoPuntos;
        return static_cast<float>(p);
    }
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
    bool entregada_ = false;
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
        // A queue that is gone, or stopped (disabled in CUPS, or stopped by
        // an error of its printer), takes no job: nothing would come out.
        const QPrinterInfo info = QPrinterInfo::printerInfo(cola);
        if (info.isNull() || info.state() == QPrinter::Error || info.state() == QPrinter::Aborted)
            return nullptr;
        printer->setPrinterName(cola);
        // The records hold no paper width: the queue's own paper is used.
        const QPageSize papel = info.defaultPageSize();
        if (papel.isValid())
            printer->setPageSize(papel);
    }
    printer->setFullPage(false);
    auto hoja = std::make_unique<HojaQt>(std::move(printer));
    if (!hoja->activa())
        return nullptr;
    return hoja;
}
