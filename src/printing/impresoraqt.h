#pragma once

#include "impresora.h"

#include <QPageSize>
#include <optional>

// The receipt printer on the system's print queues (CUPS) through Qt
// PrintSupport. Each document is one job: the page is the queue's default
// paper (a 58 or 80 mm roll on a receipt queue), text at the current
// position, a new page when a line, the photo or the barcode passes the
// printable bottom. For tests it can write PDF files instead.
class ImpresoraQt final : public Impresora {
public:
    ImpresoraQt() = default;
    // Every document goes to `archivo` as PDF on a page of this size (the
    // file is overwritten by each document); one queue named `cola`.
    ImpresoraQt(const QString& archivo, const QPageSize& pagina, const QString& cola = QStringLiteral("PDF"));

    QList<ColaImpresion> colas() const override;
    QString predeterminada() const override;
    std::unique_ptr<Hoja> comenzar(const QString& cola) override;

private:
    QString archivoPdf_;
    std::optional<QPageSize> paginaPdf_;
    QString colaPdf_;
};
