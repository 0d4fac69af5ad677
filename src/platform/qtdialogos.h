/*
 * Implements Dialogos with boxes and text prompts shown over a parent widget; the parent may be
 * null and can be swapped later through setPadre.
 */
#pragma once

#include "dialogos.h"

class QWidget;

// Message boxes shown with QMessageBox over a parent window.
class QtDialogos final : public Dialogos {
public:
    explicit QtDialogos(QWidget* padre = nullptr) : padre_(padre) {}
    void setPadre(QWidget* padre) { padre_ = padre; }

    Respuesta mostrar(const Caja& caja) override;
    std::optional<QString> pedirTexto(const QString& titulo, const QString& texto,
                                      const QString& inicial) override;

private:
    QWidget* padre_;
};
