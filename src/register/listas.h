#pragma once

#include "registros.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The record list of the main window and the scans that fill it: the
// monitors over the token file and the history, and the record search.
// Scans test their criteria on the record bytes and keep the bytes of the
// records that pass; a record is decoded only where it is used.
namespace Listas {

// The record list: entries 1..cuenta(), each the 188 bytes of a token-file
// or history record as they were read (a copy, whatever the file does
// next). Filled only as a whole: emptied, then appended to.
//
// The entries are kept in blocks of a fixed number of records, each block
// taken when the first entry that needs it comes: the memory follows what
// the list holds, never the size a file claims, and an entry never moves
// once written, so a long list is not copied while it grows.
class ListaRegistros {
public:
    static constexpr qint64 kPorBloque = 2048; // entries of a block (385,024 bytes)

    qint32 cuenta() const { return qint32(cuenta_); }
    // Entry n decoded; nothing outside 1..cuenta().
    std::optional<RegistroACT> registro(qint64 n) const;
    // The bytes of entry n (1..cuenta()).
    QByteArrayView bytes(qint64 n) const;
    // Appends one record's 188 bytes.
    void agregar(QByteArrayView registro);
    void agregar(const RegistroACT& r) { agregar(QByteArrayView(r.codificar())); }
    // Entries the list has room for without taking more memory: no more than
    // one block past cuenta().
    qint64 capacidad() const;
    // Gives back the room left over in the last block once a scan has ended.
    void ajustar();
    // Empty, with no storage held.
    void vaciar();

private:
    QList<QByteArray> bloques_; // full but the last
    qint64 cuenta_ = 0;
};

// The history read from its newest record backwards, in record-aligned
// blocks of at least 64 KiB. Only a regular file is opened, never through
// a symbolic link at its name.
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

// True when a shared record file is there to be read: a regular file at
// its name, not a link to one (a link counts as missing, as a folder or a
// FIFO does).
bool Legible(const QString& ruta);

// Records 1..ultimaFicha of the token file in one read (a shorter file gives
// what it holds); nothing when the file is not a readable regular file.
std::optional<QByteArray> LeerFichas(const QString& ruta, qint32 ultimaFicha);

// The monitor on: none, or the monitor of button 7, 8 or 9.
enum class Monitor { Ninguno, Ingreso, Permanencia, Salida };

// N of the minutes box: the leading number of its text, to the nearest whole.
qint64 MinutosMonitor(const QString& textoMinutos);

// The scans below empty `lista` and fill it; when their file is missing they
// answer false and leave the list as it was.

// The token file by the monitor (none, 7, 8). Monitor 9 leaves the list empty.
bool CargarArchivoACT(const QString& compartida, qint32 ultimaFicha, Monitor monitor, qint64 minutos,
                      const QDateTime& ahora, ListaRegistros& lista);

// The history read from its newest record back in steps, so that no
// history, however large or damaged, holds the window: each step reads at
// least one block (or passes one run) and then goes on until its time is
// spent; the list is whole when the scan ends. "ULTIMOS EN SALIR" and the
// record search are two such scans (below).
//
// A record whose exit stamp cannot be read is skipped, as the scans always
// skip it. A run of such records (zero bytes, garbage, the hole of a sparse
// file) is passed as a whole: a hole without being read, and a run read
// once is remembered, so that later scans (also one started again before
// the last one ended) pass it without reading it again. A remembered run
// stands only while nothing has written the history since the scan that
// read it began: the same file (device and node), of the same length, with
// the same modification and change times, the change time already past
// the clock's coarse tick when it was taken (a write within that tick may
// leave it as it was). Any write in between, wherever it lands, has every
// run read again.
class RecorridoHistorial {
public:
    RecorridoHistorial(const RecorridoHistorial&) = delete;
    RecorridoHistorial& operator=(const RecorridoHistorial&) = delete;

    // Reads on for about `presupuesto` (never less than one block read or
    // one run passed); true when the scan has ended. A read that fails ends
    // it with what it found.
    bool avanzar(std::chrono::nanoseconds presupuesto);
    bool enCurso() const { return escaneo_ != nullptr; }
    // The list of the scan that has ended; the scan is over.
    ListaRegistros tomar();
    void cancelar();
    // Records read from the history by this scanner so far.
    qint64 leidos() const { return leidos_; }

protected:
    RecorridoHistorial();
    ~RecorridoHistorial();
    // A record whose exit stamp was read (its date as yyyymmdd, its time in
    // minutes of the day): the test appends it to `lista` when it passes,
    // and answers false when the scan ends there.
    using Prueba = std::function<bool(const char* registro, int fecha, int minutos, ListaRegistros& lista)>;
    // Starts a scan (a scan still going is dropped) of the history `ruta`,
    // from its last record down to record `piso`, the list begun with
    // `lista`. A history that cannot be read gives just that list.
    void empezarEn(const QString& ruta, qint64 piso, Prueba prueba, ListaRegistros lista);

private:
    struct Escaneo;
    struct Memoria;
    // The remembered run holding record n; every run is dropped when the
    // history may have been written.
    std::optional<std::pair<qint64, qint64>> tramoEn(qint64 n);
    void recordar(qint64 desde, qint64 hasta);
    void cerrarCorrida(qint64 desde);

    std::unique_ptr<Escaneo> escaneo_;
    std::unique_ptr<Memoria> memoria_;
    qint64 leidos_ = 0;
};

// "ULTIMOS EN SALIR": today's exits at least `minutos` old, newest first.
class MonitorSalidas final : public RecorridoHistorial {
public:
    // Every read of the history for this monitor starts here. False when
    // the history is missing: nothing is started.
    bool empezar(const QString& compartida, qint64 minutos, const QDateTime& ahora);
};

// Today's exits at least `minutos` old, newest first, read at once.
bool CargarMonitorHST(const QString& compartida, qint64 minutos, const QDateTime& ahora,
                      ListaRegistros& lista);

// The criteria of the record search as typed.
struct Criterios {
    QString horaInicial, fechaInicial, horaFinal, fechaFinal; // boxes 0..3
    QString ficha;                                            // box 4
    QString campos[5];                                        // boxes 5..9
    QString categoria;                                        // empty: any
    bool incluirActivas = false;
};

// A date as the operator types it: day, month and year in this order,
// separated by "/", "-" or "." (the same one twice); day and month of one or
// two digits; a year of four digits, or of two read as 20yy. Blanks around
// it are ignored. Nothing when it is not a date of the calendar.
std::optional<QDate> LeerFechaEscrita(const QString& texto);
// A time of day typed as hours ":" minutes, one or two digits each; blanks
// around it are ignored. Nothing when it is not a time of day.
std::optional<QTime> LeerHoraEscrita(const QString& texto);

// The record search: the tokens inside (when asked) in token order, read
// when it starts (at most `ultimaFicha` records), then the ended visits
// from the newest history record back to the first exit earlier than the
// earliest date (record 1 never), read in steps.
class BusquedaRegistros final : public RecorridoHistorial {
public:
    // False when the token file is missing: nothing is started.
    bool empezar(const QString& compartida, qint32 ultimaFicha, const Criterios& c);
};

// The search read at once. False when the token file is missing.
bool CargarArchivoHST(const QString& compartida, qint32 ultimaFicha, const Criterios& c,
                      ListaRegistros& lista);

// Entries whose trimmed category equals `categoria`, letter case ignored.
qint32 ContarCategoria(const ListaRegistros& lista, const QString& categoria);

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
