#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// Where the gate finds the shared record files. Objetos/Servidor.INI names
// the main gate's shared Multimedia folder; empty on the main gate.
namespace Conexion {

inline const QString ArchivoServidor = QStringLiteral("Objetos/Servidor.INI");

// The path written in the settings file: the first field of its first line
// (up to the first comma, or between double quotes), without the blanks
// around it. A leading UTF-8 byte-order mark is not part of it. The file may
// be UTF-8 or plain ASCII.
QString RutaDeServidorINI(const QByteArray& contenido);

// The whole file read, or nothing when it cannot be read.
std::optional<QByteArray> LeerServidorINI(const QString& ruta);
// Creates the file holding one empty line. False when it cannot be written.
bool CrearServidorINI(const QString& ruta);

struct Porteria {
    QString CodigoPorteria; // "01" main gate, "02" client gate
    bool EsCliente = false;
    QString RutaCompartida;
};

// The gate named by the path read: an empty path is the main gate, whose
// shared folder is its own Multimedia folder.
Porteria PorteriaSegun(const QString& rutaLeida, const QString& carpetaPrograma);

} // namespace Conexion

// Tests whether a file exists on a worker thread, so that a share that has
// gone away cannot freeze the window. The answer comes back as `terminada`
// on the owner's thread; no answer within the bound counts as "not found".
// While a test is pending, another request waits for that answer; while a
// worker given up on is still stuck, a request is answered "not found" at
// once and starts no further worker.
class PruebaExistencia : public QObject {
    Q_OBJECT

public:
    using Comprobador = std::function<bool(const QString&)>;

    explicit PruebaExistencia(QObject* parent = nullptr, int limiteMs = 5000, Comprobador comprobador = {});
    ~PruebaExistencia() override;

    void iniciar(const QString& ruta);
    bool pendiente() const { return pendiente_; }

signals:
    void terminada(bool encontrado);

private:
    struct Compartido;
    void responder(quint64 turno, bool encontrado);

    std::shared_ptr<Compartido> compartido_;
    Comprobador comprobador_;
    int limiteMs_;
    quint64 turno_ = 0;
    bool pendiente_ = false;
};
