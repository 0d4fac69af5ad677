#pragma once

#include "registros.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The record list of the main window and the scans that fill it: the
// monitors over the token file and the history, and the record search.
// Scans test their criteria on the record bytes and decode only the
// records they keep.
namespace Listas {

// The history read from its newest record backwards, in record-aligned
// blocks of at least 64 KiB. Only a regular file is opened.
class LectorHistorial {
public:
    explicit LectorHistorial(const QString& ruta, int registrosPorBloque = 2048);
    ~LectorHistorial();
    LectorHistorial(const LectorHistorial&) = delete;
    LectorHistorial& operator=(const LectorHistorial&) = delete;

    bool abierto() const { return fd_ >= 0; }
    qint64 cuenta() const { return cuenta_; } // whole records when opened

    // Calls `f`(number, 188 bytes) for records n down to 1 until it returns
    // false. False when a read failed.
    template <class F> bool recorrer(F&& f)
    {
        if (fd_ < 0)
            return false;
        QByteArray bloque(qsizetype(porBloque_) * RegistroACT::kLongitud, Qt::Uninitialized);
        for (qint64 fin = cuenta_; fin > 0;) {
            const qint64 primero = fin - porBloque_ + 1 > 1 ? fin - porBloque_ + 1 : 1;
            if (!leer(bloque.data(), primero, fin))
                return false;
            for (qint64 i = fin; i >= primero; --i)
                if (!f(i, bloque.constData() + (i - primero) * RegistroACT::kLongitud))
                    return true;
            fin = primero - 1;
        }
        return true;
    }

private:
    bool leer(char* destino, qint64 primero, qint64 ultimo);

    int fd_ = -1;
    qint64 cuenta_ = 0;
    int porBloque_;
};

// Records 1..ultimaFicha of the token file in one read (a shorter file gives
// what it holds); nothing when the file is not a readable regular file.
std::optional<QByteArray> LeerFichas(const QString& ruta, qint32 ultimaFicha);

// The monitor on: none, or the monitor of button 7, 8 or 9.
enum class Monitor { Ninguno, Ingreso, Permanencia, Salida };

// N of the minutes box: the leading number of its text, to the nearest whole.
qint64 MinutosMonitor(const QString& textoMinutos);

// The token file by the monitor (none, 7, 8): nothing when the file is
// missing (the list stays as it was). Monitor 9 gives an empty list.
std::optional<QList<RegistroACT>> CargarArchivoACT(const QString& compartida, qint32 ultimaFicha,
                                                   Monitor monitor, qint64 minutos, const QDateTime& ahora);

// Today's exits at least `minutos` old, newest first; nothing when the
// history is missing.
std::optional<QList<RegistroACT>> CargarMonitorHST(const QString& compartida, qint64 minutos,
                                                   const QDateTime& ahora);

// The criteria of the record search as typed.
struct Criterios {
    QString horaInicial, fechaInicial, horaFinal, fechaFinal; // boxes 0..3
    QString ficha;                                            // box 4
    QString campos[5];                                        // boxes 5..9
    QString categoria;                                        // empty: any
    bool incluirActivas = false;
};

// A typed date (d/M/yyyy) or time (h:mm); nothing when unreadable.
std::optional<QDate> LeerFechaEscrita(const QString& texto);
std::optional<int> LeerHoraEscrita(const QString& texto); // minutes of the day

// The search: tokens inside (when asked) in token order, then the ended
// visits from the newest history record back to the first exit earlier than
// the earliest date (record 1 never). Nothing when the token file is missing.
std::optional<QList<RegistroACT>> CargarArchivoHST(const QString& compartida, qint32 ultimaFicha,
                                                   const Criterios& c);

// Entries whose trimmed category equals `categoria`, letter case ignored.
qint32 ContarCategoria(const QList<RegistroACT>& lista, const QString& categoria);

// The page caption: "n ( page/pages )  ".
QString TextoPagina(qint32 numRegistros, qint32 inicioPagina);

// An entry is a token inside when its trimmed PS is "??".
bool Adentro(const RegistroACT& r);
// The photo of a list entry: the token's entry photo or the visit's history photo.
QString RutaFoto(const QString& compartida, const RegistroACT& r);

// Deletes Recursos/Quiveral.HTML and Recursos/Quiveral.RGT of the program
// folder, each made writable first; failures are ignored.
void BorrarReportes(const QString& carpetaPrograma);

} // namespace Listas
