#pragma once

#include <QString>
#include <optional>

// Every message, question and input box of the program goes through Dialogos.
// The window implementation is QtDialogos; tests script the answers.

enum class Icono { Ninguno, Critico, Pregunta, Exclamacion, Informacion };
enum class Botones { Aceptar, AceptarCancelar, SiNo, SiNoCancelar };
enum class Respuesta { Aceptar, Cancelar, Si, No };

struct Caja {
    QString titulo;
    QString texto;
    Icono icono = Icono::Ninguno;
    Botones botones = Botones::Aceptar;
    Respuesta porDefecto = Respuesta::Aceptar;

    bool operator==(const Caja&) const = default;
};

class Dialogos {
public:
    virtual ~Dialogos() = default;
    virtual Respuesta mostrar(const Caja& caja) = 0;
    // An input box: nothing when the operator cancels.
    virtual std::optional<QString> pedirTexto(const QString& titulo, const QString& texto,
                                              const QString& inicial) = 0;

    // Shorthands for the usual shapes.
    void informar(const QString& titulo, const QString& texto, Icono icono = Icono::Informacion)
    {
        mostrar({titulo, texto, icono, Botones::Aceptar, Respuesta::Aceptar});
    }
    bool preguntar(const QString& titulo, const QString& texto, Icono icono, Respuesta porDefecto)
    {
        return mostrar({titulo, texto, icono, Botones::SiNo, porDefecto}) == Respuesta::Si;
    }
};
