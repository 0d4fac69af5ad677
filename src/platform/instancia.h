#pragma once

#include <QString>
#include <memory>

class QLockFile;

// The single-instance lock: held for as long as the program runs. A second
// copy that cannot take it knows another copy is running.
class BloqueoInstancia {
public:
    // `carpeta`: where the lock lives (the user's runtime folder in production).
    explicit BloqueoInstancia(const QString& carpeta);
    ~BloqueoInstancia();

    // True when this process now holds the lock (or already held it).
    bool tomar();
    bool tomado() const;

    static QString carpetaPredeterminada();

private:
    std::unique_ptr<QLockFile> lock_;
};
