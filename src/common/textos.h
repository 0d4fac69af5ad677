#pragma once

#include <QString>

// Texts fixed at build time.
namespace Textos {

inline const QString Programa = QStringLiteral("Quiveral");
inline const QString Version = QStringLiteral("10.25");
inline const QString TituloVentana = QStringLiteral("Quiveral 10.25 - Control de Porterías");
inline const QString TextoCreditoAutor = QStringLiteral("Escrito por el equipo de desarrollo de Quiveral.");
inline const QString TextoLugar = QStringLiteral("Hecho en Colombia.");
// The help line's resting text: the web address with a blank after every character.
inline const QString PaginaProducto = QStringLiteral("https://www.quiveral.org");
inline const QString TextoLineaAyuda = QStringLiteral("w w w . q u i v e r a l . o r g ");
// The camera's video help and the donations page.
inline const QString PaginaVideoAyuda = QStringLiteral("https://www.quiveral.org/ayuda/camara");
inline const QString PaginaDonaciones = QStringLiteral("https://www.quiveral.org/donaciones");
inline const QString DireccionDescargas = QStringLiteral("https://www.quiveral.org/descargas");

} // namespace Textos
