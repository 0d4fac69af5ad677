/*
 * Builds the text of the two program-folder documents as lists of lines and writes a list to disk.
 * LineasLicencia and LineasLeame lay out fixed Spanish text, with blank lines added by vacias and
 * the readme's hot-key rows aligned by LineaTecla. Of the gate settings, the readme takes only the
 * support contact. Escribir turns any such list into one Windows-1252 buffer with CR LF line ends
 * and hands it to Archivos::Reemplazar in a single call, so the lines must be built before the
 * write.
 */
#include "documentos.h"

#include "ajustes.h"
#include "archivos.h"
#include "cp1252.h"
#include "textos.h"

namespace Documentos {

namespace {

// Wraps a key name in straight double quotes, so F1 shows as "F1". The two quotes count toward the
// 14 columns that LineaTecla pads the key part to.
QString comillas(const QString& s)
{
    return u'"' + s + u'"';
}

// Appends n empty strings. Each one becomes a bare CR LF when written. An n of 0 or less appends
// nothing.
void vacias(QStringList& l, int n)
{
    for (int i = 0; i < n; ++i)
        l << QString();
}

} // namespace

QString LineaTecla(const QString& prefijo, const QString& tecla, const QString& descripcion)
{
    // rightJustified pads on the left with spaces up to 14 characters, so the colon of " : " lands
    // in column 16. For example, "Tecla " plus "\"F1\"" is 10 characters and gets 4 leading
    // spaces. A longer key part is not cut; it pushes the colon to the right. The widest key parts
    // used here ("Tecla \"INSERT\"", "Tecla \"INICIO\"", and the Ctrl 0~9 row) are exactly 14.
    return (prefijo + tecla).rightJustified(14, u' ') + QStringLiteral(" : ") + descripcion;
}

QStringList LineasLicencia()
{
    // The trailing numbers give each line's position in the document: 24 lines, the last one
    // blank.
    QStringList l;
    // The heading line is the program name and its version, joined by one space.
    l << Textos::Programa + u' ' + Textos::Version;                                                 // 1
    l << Textos::TextoCreditoAutor;                                                                 // 2
    l << Textos::PaginaProducto;                                                                    // 3
    l << Textos::TextoLugar;                                                                        // 4
    vacias(l, 5);                                                                                   // 5-9
    l << QStringLiteral("ACUERDO DE LICENCIA PARA EL USUARIO FINAL");                               // 10
    vacias(l, 2);                                                                                   // 11-12
    l << QStringLiteral("Este programa se entrega para registrar entradas y salidas en porterías.") // 13
      << QStringLiteral("Puede instalarlo y usarlo en tantas porterías como necesite, y copiarlo")  // 14
      << QStringLiteral("sin cambios junto con este documento.");                                   // 15
    vacias(l, 3);                                                                                   // 16-18
    l << QStringLiteral("ADVERTENCIA: este programa se entrega tal como está, sin garantía de")     // 19
      << QStringLiteral("ninguna clase, expresa o implícita. Los autores no responden por daños,")  // 20
      << QStringLiteral("pérdidas de información ni perjuicios que resulten de su uso o de la")     // 21
      << QStringLiteral("imposibilidad de usarlo. Al instalar el programa usted acepta estos")      // 22
      << QStringLiteral("términos; si no los acepta, elimínelo de su equipo.");                     // 23
    vacias(l, 1);                                                                                   // 24
    return l;
}

QStringList LineasLeame(const AjustesPorteria& ajustes)
{
    // These three prefixes are shared by the hot-key rows below: "CTRL + " is 7 characters and
    // "Tecla " is 6, which leaves 7 or 8 for the quoted key.
    const QString ctrl = QStringLiteral("CTRL + ");
    const QString tecla = QStringLiteral("Tecla ");
    const QString monitor = QStringLiteral("Activar/Desactivar Monitor ");

    // Sections are separated by four blank lines, and each heading is followed by one blank line.
    // Groups of related keys are separated by a single blank line.
    QStringList l;
    l << Textos::Programa + u' ' + Textos::Version << Textos::TextoCreditoAutor << Textos::PaginaProducto;
    vacias(l, 6);

    l << QStringLiteral("ACERCA DE QUIVERAL");
    vacias(l, 1);
    l << QStringLiteral("Quiveral registra por medio de cámaras web la entrada y la salida de personas")
      << QStringLiteral("o vehículos en la portería de un edificio o de un parqueadero, con fichas")
      << QStringLiteral("numeradas o con tiquetes de identificación que se entregan o se imprimen en")
      << QStringLiteral("cualquiera de sus porterías.");

    vacias(l, 4);
    l << QStringLiteral("ACERCA DE LAS TECLAS DE ACCESO DIRECTO");
    vacias(l, 1);
    l << LineaTecla(ctrl, comillas("F1"), QStringLiteral("Abrir Documento de Ayuda"));
    vacias(l, 1);
    l << LineaTecla(tecla, comillas("F1"), monitor + comillas(QStringLiteral("ULTIMOS EN INGRESAR")));
    l << LineaTecla(tecla, comillas("F2"), monitor + comillas(QStringLiteral("TIEMPO DE PERMANENCIA")));
    l << LineaTecla(tecla, comillas("F3"), monitor + comillas(QStringLiteral("ULTIMOS EN SALIR")));
    vacias(l, 1);
    l << LineaTecla(tecla, comillas("F4"), QStringLiteral("Imprimir Estado/Búsqueda/Ficha"));
    l << LineaTecla(tecla, comillas("F5"), QStringLiteral("Activar/Desactivar Búsqueda de Registros"));
    vacias(l, 1);
    l << LineaTecla(tecla, comillas("F7"), QStringLiteral("Registrar Extras"));
    l << LineaTecla(tecla, comillas("F8"), QStringLiteral("Abrir Menú de Funciones"));
    vacias(l, 1);
    l << LineaTecla(tecla, comillas("F9"), QStringLiteral("Bloquear Funciones con Contraseña"));
    l << LineaTecla(tecla, comillas("F12"), QStringLiteral("Enviar Mensaje de Alerta (Botón del Pánico)"));
    vacias(l, 1);
    l << LineaTecla(ctrl, comillas("T"), QStringLiteral("Abrir Generador de Tarifas"));
    l << LineaTecla(ctrl, comillas("F"), QStringLiteral("Imprimir Historial de Facturas"));
    vacias(l, 1);
    // The key part here is "CTRL + " plus "0" and "9" in quotes joined by a tilde: 7 + 3 + 1 + 3 =
    // 14 characters. It fills the width exactly, so the colon still stands in column 16.
    l << LineaTecla(ctrl, comillas("0") + u'~' + comillas("9"), QStringLiteral("Seleccionar Categoría"));
    l << LineaTecla(ctrl, comillas("C"), QStringLiteral("Contador de Categoría"));
    vacias(l, 1);
    l << LineaTecla(ctrl, comillas("W"), QStringLiteral("Conectar/Cambiar Cámara Web"));
    l << LineaTecla(ctrl, comillas("A"), QStringLiteral("Tomar Fotos Adicionales"));
    l << LineaTecla(ctrl, comillas("I"), QStringLiteral("Cambiar Imagen de Fondo"));
    vacias(l, 1);
    l << LineaTecla(tecla, comillas("INICIO"),
                    QStringLiteral("Generador Automático de Fichas/Códigos de Barras Code39"));
    l << LineaTecla(ctrl, comillas("B"),
                    QStringLiteral("Abrir Fuente Code39 (no se necesita para imprimir)"));
    vacias(l, 1);
    l << LineaTecla(tecla, comillas("INSERT"), QStringLiteral("Guardar Ficha"));
    l << LineaTecla(tecla, comillas("SUPR"), QStringLiteral("Retirar Ficha"));
    l << LineaTecla(tecla, comillas("ESC"), QStringLiteral("Cancelar/Limpiar Campos"));

    vacias(l, 4);
    l << QStringLiteral("ACERCA DE LA CONEXIÓN DE PORTERÍAS");
    vacias(l, 1);
    l << QStringLiteral("Las porterías se comunican entre sí por medio de una unidad o carpeta compartida")
      << QStringLiteral("en la red, que todas pueden leer y escribir.");
    vacias(l, 1);
    l << QStringLiteral("1. Vaya al computador de la portería principal (P01).");
    vacias(l, 1);
    l << QStringLiteral("2. Abra allí la carpeta del programa Quiveral.");
    vacias(l, 1);
    l << QStringLiteral(
             "3. Comparta en la red su carpeta \"Multimedia\" con permisos de lectura y escritura.")
      << QStringLiteral("   - Permita que los usuarios de la red cambien el contenido de la carpeta.");
    vacias(l, 1);
    l << QStringLiteral("4. Vaya al computador de la portería que desea conectar (P02).");
    vacias(l, 1);
    l << QStringLiteral("5. Abra allí la carpeta del programa Quiveral.");
    vacias(l, 1);
    l << QStringLiteral(
        "6. Ejecute \"Quiveral\" y presione \"F10\" mientras el programa intenta conectarse.");
    vacias(l, 1);
    l << QStringLiteral("7. Escriba la ruta de la carpeta \"Multimedia\" compartida, guarde el documento y")
      << QStringLiteral("   ejecute de nuevo el programa.");
    vacias(l, 1);

    // Together with the blank line after step 7, this gives five blank lines before the
    // troubleshooting heading.
    vacias(l, 4);
    l << QStringLiteral("SOLUCIÓN DE PROBLEMAS");
    vacias(l, 1);
    l << QStringLiteral("Las barras verticales se muestran de color rojo claro y no hay conexión:")
      << QStringLiteral("- Encienda primero el computador de la carpeta compartida y los demás unos")
      << QStringLiteral("  minutos después.")
      << QStringLiteral("- Revise la ruta de la carpeta compartida con \"F10\".")
      << QStringLiteral("- Revise la configuración del antivirus y de seguridad que impida la comunicación")
      << QStringLiteral("  en la red o la creación de archivos.")
      << QStringLiteral("- Consulte al administrador de la red o del sistema.");
    vacias(l, 1);
    l << QStringLiteral("La opción de código de barras no imprime el código o el lector no lo lee:")
      << QStringLiteral("- No hace falta instalar ninguna fuente: el programa dibuja las barras Code39.")
      << QStringLiteral("- Verifique que la impresora de tiquetes esté instalada en el sistema de")
      << QStringLiteral("  impresión con su controlador y elegida en el formato de tiquetes.");
    vacias(l, 1);
    // Because + binds tighter than <<, the download address is joined to the second string and
    // forms one line with it, not a line of its own.
    l << QStringLiteral("El programa no inicia en algunos computadores por falta de bibliotecas:")
      << QStringLiteral("- Instale las bibliotecas necesarias desde ") + Textos::DireccionDescargas;

    vacias(l, 4);
    l << QStringLiteral("COMENTARIOS");
    vacias(l, 1);
    // The support contact from the gate settings is put into the sentence as it stands, followed
    // by a period. An empty contact leaves the sentence ending in "a .".
    l << QStringLiteral("Envíe sus preguntas o sugerencias a ") + ajustes.ContactoSoporte + u'.';
    l << QStringLiteral("Eso es todo, gracias.");
    vacias(l, 1);
    return l;
}

// Every line, the last one included, gets its CR LF after encoding. An empty list writes an empty
// file. The result is whatever Reemplazar reports; Form1::crearDocumentos treats false as a fatal
// stop.
bool Escribir(const QString& ruta, const QStringList& lineas)
{
    QByteArray b;
    for (const QString& linea : lineas)
        b += Cp1252::codificar(linea) + "\r\n";
    return Archivos::Reemplazar(ruta, b);
}

} // namespace Documentos
