#pragma once

// Hostile charges a record file may hold, and the total every report must
// show for them: exact while the sum fits Currency's range (even when its
// terms went past it on the way), the overflow mark when it does not, never
// a wrapped number. Totals are written with the decimal mark ",".

#include <QList>
#include <QString>
#include <QTest>
#include <limits>

inline void FilasValoresHostiles()
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    constexpr qint64 eses = 0x5353535353535353; // eight bytes 0x53
    QTest::addColumn<QList<qint64>>("valores");
    QTest::addColumn<QString>("total");
    QTest::newRow("0x53 dos veces") << QList<qint64>{eses, eses} << "DESBORDE";
    QTest::newRow("máximo dos veces") << QList<qint64>{max, max} << "DESBORDE";
    QTest::newRow("mínimo dos veces") << QList<qint64>{min, min} << "DESBORDE";
    QTest::newRow("máximo y un centavo") << QList<qint64>{max, 100} << "DESBORDE";
    QTest::newRow("signos mezclados, fuera") << QList<qint64>{eses, -100, eses} << "DESBORDE";
    QTest::newRow("signos mezclados, dentro") << QList<qint64>{max, min, 10001} << "1";
    QTest::newRow("de vuelta al rango") << QList<qint64>{max, max, min, min, 250000002} << "25000";
}
