/*
 * Reports the network state from the system: the reachability backend is loaded once, on the first
 * call, and no backend, no instance or no reachability support gives Desconocido.
 */
#include "servicioscorreo.h"

#include <QNetworkInformation>

EstadoRed EstadoRedSistema()
{
    static const bool cargado =
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    const QNetworkInformation* info = QNetworkInformation::instance();
    if (!cargado || !info || !info->supports(QNetworkInformation::Feature::Reachability))
        return EstadoRed::Desconocido;
    return info->reachability() == QNetworkInformation::Reachability::Disconnected ? EstadoRed::Desconectado
                                                                                   : EstadoRed::Conectado;
}
