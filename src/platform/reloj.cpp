/*
 * Reads the system's local time and drops its milliseconds.
 */
#include "reloj.h"

QDateTime RelojSistema::ahora() const
{
    QDateTime t = QDateTime::currentDateTime();
    const QTime hms = t.time();
    t.setTime(QTime(hms.hour(), hms.minute(), hms.second()));
    return t;
}
