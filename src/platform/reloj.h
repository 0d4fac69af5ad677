#pragma once

#include <QDateTime>

// Every "current moment" of the program comes from one Reloj, read once per
// operation. Tests substitute a fixed clock to reach midnight, date changes
// and clock jumps.
class Reloj {
public:
    virtual ~Reloj() = default;
    // Local wall-clock time, whole seconds.
    virtual QDateTime ahora() const = 0;
};

class RelojSistema final : public Reloj {
public:
    QDateTime ahora() const override;
};
