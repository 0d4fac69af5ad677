#pragma once

#include <QString>

// The single-instance lock: held for as long as the program runs. A second
// copy that cannot take it knows another copy is running.
//
// The proof of a live copy is a kernel lock (flock) on the lock file, held
// on a descriptor kept open for the process's life: the kernel lets go of
// it however the process ends (a kill, a signal, a crash). The file itself
// (the holder's pid, program and host name, for people) proves nothing: a
// file left by a copy that ended is taken over, whatever pid it names, as
// a copy restarted in a pid namespace of its own gets the same pid again.
class BloqueoInstancia {
public:
    // `carpeta`: where the lock lives (the user's runtime folder in production).
    explicit BloqueoInstancia(const QString& carpeta);
    ~BloqueoInstancia();
    BloqueoInstancia(const BloqueoInstancia&) = delete;
    BloqueoInstancia& operator=(const BloqueoInstancia&) = delete;

    // True when this process now holds the lock (or already held it).
    bool tomar();
    bool tomado() const;

    static QString carpetaPredeterminada();

private:
    QString ruta_;
    int fd_ = -1;
};
