/*
 * Prints a capture format for lists and turns the chosen format of one device into the CFG text
 * and back. Decodificar accepts only the shape Codificar writes: a version line, then the five
 * keys in that order, one per line.
 */
#include "camara.h"

#include <QList>

QString FormatoCamara::Texto() const
{
    return QStringLiteral("%1x%2 %3 %4").arg(ancho).arg(alto).arg(pixeles).arg(cuadros);
}

QByteArray ArchivoCFG::Codificar() const
{
    QByteArray t("QUIVERAL-CFG 1\n");
    t += "id=" + id.toHex() + '\n';
    t += "ancho=" + QByteArray::number(formato.ancho) + '\n';
    t += "alto=" + QByteArray::number(formato.alto) + '\n';
    t += "pixeles=" + formato.pixeles.toUtf8() + '\n';
    t += "cuadros=" + QByteArray::number(formato.cuadros) + '\n';
    return t;
}

std::optional<ArchivoCFG> ArchivoCFG::Decodificar(const QByteArray& texto)
{
    if (texto.size() > 4096)
        return std::nullopt;
    QList<QByteArray> lineas = texto.split('\n');
    for (QByteArray& l : lineas)
        if (l.endsWith('\r'))
            l.chop(1);
    while (!lineas.isEmpty() && lineas.last().isEmpty())
        lineas.removeLast();
    if (lineas.size() != 6 || lineas[0] != "QUIVERAL-CFG 1")
        return std::nullopt;
    const char* claves[] = {"id=", "ancho=", "alto=", "pixeles=", "cuadros="};
    QByteArray valores[5];
    for (int i = 0; i < 5; ++i) {
        if (!lineas[i + 1].startsWith(claves[i]))
            return std::nullopt;
        valores[i] = lineas[i + 1].mid(qstrlen(claves[i]));
    }
    ArchivoCFG a;
    a.id = QByteArray::fromHex(valores[0]);
    bool ok[3] = {};
    a.formato.ancho = valores[1].toInt(&ok[0]);
    a.formato.alto = valores[2].toInt(&ok[1]);
    a.formato.cuadros = valores[4].toInt(&ok[2]);
    a.formato.pixeles = QString::fromUtf8(valores[3]);
    // Re-encoding the id must give back the text, lower-cased: odd lengths and non-hex characters,
    // which fromHex passes over, are refused, and so are widths or heights below 1 and negative
    // rates.
    if (a.id.isEmpty() || a.id.toHex() != valores[0].toLower() || !ok[0] || !ok[1] || !ok[2] ||
        a.formato.ancho < 1 || a.formato.alto < 1 || a.formato.cuadros < 0 || a.formato.pixeles.isEmpty())
        return std::nullopt;
    return a;
}
