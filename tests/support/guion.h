#pragma once

#include "dialogos.h"
#include "diario.h"
#include "reloj.h"
#include "sincerrojo.h"
#include "sonido.h"

#include <QDir>
#include <QList>
#include <QMap>
#include <QQueue>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

// Scripted boxes: every box is recorded; answers come from a queue. A box
// with no answer queued takes its default button and is counted as
// unexpected, so a test can insist that nothing unplanned was shown. A box
// asked for while a folder's lock is held stops the test.
class DialogosGuionados final : public Dialogos {
public:
    QList<Caja> cajas;
    QQueue<Respuesta> respuestas;
    QQueue<std::optional<QString>> textos;
    QStringList entradas; // titles of the input boxes asked
    int inesperadas = 0;
    // Runs while a box is open, as the event loop of a real box would let it.
    std::function<void(const Caja&)> alMostrar;

    Respuesta mostrar(const Caja& caja) override
    {
        ComprobarSinCerrojo("a box");
        cajas.append(caja);
        if (alMostrar)
            alMostrar(caja);
        if (respuestas.isEmpty()) {
            ++inesperadas;
            return caja.porDefecto;
        }
        return respuestas.dequeue();
    }

    std::optional<QString> pedirTexto(const QString& titulo, const QString&, const QString&) override
    {
        ComprobarSinCerrojo("an input box");
        entradas.append(titulo);
        if (textos.isEmpty()) {
            ++inesperadas;
            return std::nullopt;
        }
        return textos.dequeue();
    }

    void responder(std::initializer_list<Respuesta> r)
    {
        for (Respuesta x : r)
            respuestas.enqueue(x);
    }
};

class RelojFijo final : public Reloj {
public:
    QDateTime momento = QDateTime(QDate(2026, 12, 13), QTime(8, 15, 0));
    QDateTime ahora() const override { return momento; }
    void avanzar(qint64 segundos) { momento = momento.addSecs(segundos); }
};

class ReproductorGrabador final : public Reproductor {
public:
    QStringList sonidos;
    void reproducirWav(const QString& ruta) override
    {
        ComprobarSinCerrojo("a sound");
        sonidos.append(ruta);
    }
    void reproducirMidi(const QString& ruta) override
    {
        ComprobarSinCerrojo("a sound");
        sonidos.append(ruta);
    }
};

// A fresh program folder in a temporary place.
class CarpetaPrueba {
public:
    CarpetaPrueba() : dir_(QDir::tempPath() + QStringLiteral("/quiveral-XXXXXX")) {}
    bool valida() const { return dir_.isValid(); }
    QString ruta() const { return dir_.path(); }
    QString en(const QString& relativa) const { return dir_.path() + u'/' + relativa; }

private:
    QTemporaryDir dir_;
};

// Byte helpers for golden-record checks.
QByteArray LeerArchivo(const QString& ruta);
// Every file under `carpeta` (hidden ones too), by its relative path; the
// folder locks' files left out.
QMap<QString, QByteArray> Fotografia(const QString& carpeta);
// How many descriptors of this process stand open on the file `ruta`.
int DescriptoresAbiertos(const QString& ruta);

// Another process of this machine that runs for as long as the object
// lives (a gate between two writes of an operation), and the writer's
// block its journal would carry.
class OtroProcesoVivo {
public:
    OtroProcesoVivo();
    ~OtroProcesoVivo();
    OtroProcesoVivo(const OtroProcesoVivo&) = delete;
    OtroProcesoVivo& operator=(const OtroProcesoVivo&) = delete;
    Diario::Dueno dueno() const { return dueno_; }

private:
    qint64 pid_ = 0;
    Diario::Dueno dueno_;
};
bool EscribirArchivo(const QString& ruta, const QByteArray& bytes);
// A fixed text field written by hand: its Windows-1252 bytes padded with blanks.
QByteArray BytesTexto(const char* cp1252, int ancho);
// A little-endian number of `ancho` bytes.
QByteArray BytesNumero(quint64 v, int ancho);
// A variable text field of the 46-byte general record: tag 8, length, bytes.
QByteArray BytesCampoTexto(const QByteArray& s);
// Bytes of a general record, filled with zeros to its 46 bytes.
QByteArray BytesRegistroEXT(QByteArray b);
