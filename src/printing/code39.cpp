/*
 * Turns a string into Code 39 bar and space widths in narrow units, and sizes the narrow module to
 * fit a number of dots. Elementos wraps the data in the start/stop symbol, looks each character up
 * in the table and joins the symbols with one narrow space. Unidades sums those widths, and Modulo
 * divides the available dots by that sum plus both quiet zones.
 */
#include "code39.h"

#include <algorithm>

namespace Code39 {

namespace {

// Nine elements per symbol (bar, space, ... bar); '1' marks a wide one.
struct Simbolo {
    char c;
    const char* patron;
};

constexpr Simbolo kTabla[] = {
    {'0', "000110100"}, {'1', "100100001"}, {'2', "001100001"}, {'3', "101100000"}, {'4', "000110001"},
    {'5', "100110000"}, {'6', "001110000"}, {'7', "000100101"}, {'8', "100100100"}, {'9', "001100100"},
    {'A', "100001001"}, {'B', "001001001"}, {'C', "101001000"}, {'D', "000011001"}, {'E', "100011000"},
    {'F', "001011000"}, {'G', "000001101"}, {'H', "100001100"}, {'I', "001001100"}, {'J', "000011100"},
    {'K', "100000011"}, {'L', "001000011"}, {'M', "101000010"}, {'N', "000010011"}, {'O', "100010010"},
    {'P', "001010010"}, {'Q', "000000111"}, {'R', "100000110"}, {'S', "001000110"}, {'T', "000010110"},
    {'U', "110000001"}, {'V', "011000001"}, {'W', "111000000"}, {'X', "010010001"}, {'Y', "110010000"},
    {'Z', "011010000"}, {'-', "010000101"}, {'.', "110000100"}, {' ', "011000100"}, {'$', "010101000"},
    {'/', "010100010"}, {'+', "010001010"}, {'%', "000101010"}, {'*', "010010100"},
};

const char* patron(QChar c)
{
    // Linear, case-sensitive search: a lowercase letter is not found, so Elementos skips it.
    for (const Simbolo& s : kTabla)
        if (QChar(s.c) == c)
            return s.patron;
    return nullptr;
}

} // namespace

QList<int> Elementos(const QString& datos)
{
    QList<int> e;
    const QString texto = u'*' + datos + u'*';
    for (QChar c : texto) {
        const char* p = patron(c);
        if (!p)
            continue;
        // The gap goes before every symbol except the first, so the list starts and ends with a
        // bar.
        if (!e.isEmpty())
            e.append(1);
        for (int i = 0; i < 9; ++i)
            e.append(p[i] == '1' ? kAncho : 1);
    }
    return e;
}

int Unidades(const QList<int>& elementos)
{
    int total = 0;
    for (int w : elementos)
        total += w;
    return total;
}

int Modulo(int unidades, int puntosDisponibles)
{
    const int necesarias = unidades + 2 * kZonaSilencio;
    if (necesarias <= 0)
        return 1;
    // For example, one table character gives three symbols of 6 narrow and 3 wide elements, 3 × 15
    // = 45, plus 2 gaps, 47 units. With 1000 dots this gives 1000 / (47 + 20) = 14.
    return std::max(1, puntosDisponibles / necesarias);
}

} // namespace Code39
