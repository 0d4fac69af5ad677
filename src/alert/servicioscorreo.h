#pragma once

#include "almacenclave.h"
#include "clscdomail.h"
#include "envio.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

// What the alert e-mail needs of the world outside the program. Empty
// members stand for the production ones (libcurl, the system's network
// information, the Secret Service, a masked input box); tests put fakes in.
struct ServiciosCorreo {
    std::shared_ptr<Correo::EnvioCorreo> envio;
    std::function<EstadoRed()> red;
    std::shared_ptr<AlmacenClave> claves;
    // A masked input box (title, text); nothing when cancelled.
    std::function<std::optional<QString>(const QString& titulo, const QString& texto)> pedirClave;
};

// The system's own answer: QNetworkInformation's reachability where a
// backend loads (only Disconnected is offline), else Desconocido.
EstadoRed EstadoRedSistema();
