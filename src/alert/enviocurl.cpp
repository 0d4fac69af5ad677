/*
 * Sends one prepared message over SMTP with libcurl's easy interface, and tests a bare TCP
 * connection. enviar turns the Peticion into curl options, streams the body through leer, polls
 * the cancel flag through progreso and maps the curl result to a Motivo. The curl library is set
 * up once per process, when the first EnvioCurl is built.
 */
#include "envio.h"

#include <QTcpSocket>
#include <cstring>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace Correo {

namespace {

struct Lectura {
    const QByteArray* datos;
    qsizetype posicion = 0;
};

// Upload callback: it copies at most tam*n bytes from the current position and advances it, and
// returning 0 tells curl the body is complete. A 10-byte message with a 16-byte buffer is copied
// whole on the first call, and the second call returns 0.
size_t leer(char* destino, size_t tam, size_t n, void* usuario)
{
    auto* l = static_cast<Lectura*>(usuario);
    const qsizetype resto = l->datos->size() - l->posicion;
    const qsizetype cuanto = std::min<qsizetype>(resto, static_cast<qsizetype>(tam * n));
    std::memcpy(destino, l->datos->constData() + l->posicion, static_cast<size_t>(cuanto));
    l->posicion += cuanto;
    return static_cast<size_t>(cuanto);
}

int progreso(void* usuario, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A nonzero return makes curl abort with CURLE_ABORTED_BY_CALLBACK, which motivo reports as
    // Cancelado.
    return static_cast<const std::atomic<bool>*>(usuario)->load() ? 1 : 0;
}

Motivo motivo(CURLcode c)
{
    switch (c) {
    case CURLE_OK:
        return Motivo::Enviado;
    case CURLE_OPERATION_TIMEDOUT:
        return Motivo::TiempoAgotado;
    case CURLE_LOGIN_DENIED:
        return Motivo::Acceso;
    case CURLE_USE_SSL_FAILED:
        return Motivo::SinStartTLS;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
        return Motivo::Cifrado;
    case CURLE_ABORTED_BY_CALLBACK:
        return Motivo::Cancelado;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return Motivo::Conexion;
    // Every code not listed above, whatever its cause, is reported as Rechazado.
    default:
        return Motivo::Rechazado;
    }
}

// Overwrites a copy of the password before its memory is given back.
void borrar(QByteArray& b)
{
    if (!b.isEmpty())
        std::memset(b.data(), 0, static_cast<size_t>(b.size()));
}

} // namespace

EnvioCurl::EnvioCurl()
{
    static std::once_flag iniciado;
    // curl_global_init is not thread-safe and must precede any easy handle, so it runs once
    // however many senders are built.
    std::call_once(iniciado, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool EnvioCurl::probarConexion(const QString& servidor, int puerto, int limiteMs)
{
    QTcpSocket s;
    s.connectToHost(servidor, static_cast<quint16>(puerto));
    // waitForConnected blocks this thread for at most limiteMs and needs no running event loop;
    // abort then drops the socket at once.
    const bool ok = s.waitForConnected(limiteMs);
    s.abort();
    return ok;
}

Motivo EnvioCurl::enviar(const Peticion& p, const std::atomic<bool>& cancelar)
{
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> c(curl_easy_init(), &curl_easy_cleanup);
    if (!c)
        return Motivo::Conexion;
    CURL* h = c.get();

    const QString anfitrion = p.servidor.contains(u':') ? u'[' + p.servidor + u']' : p.servidor;
    QByteArray url = (p.tlsImplicito ? "smtps://" : "smtp://") + anfitrion.toUtf8();
    if (p.puerto > 0)
        url += ':' + QByteArray::number(p.puerto);
    const QByteArray remitente = '<' + p.remitente.toUtf8() + '>';
    QByteArray usuario = p.usuario.toUtf8();
    QByteArray clave = p.clave.toUtf8();
    const QByteArray ca = p.certificadosCA.toLocal8Bit();

    curl_slist* rcpt = nullptr;
    for (const QString& d : p.destinatarios)
        rcpt = curl_slist_append(rcpt, ('<' + d.toUtf8() + '>').constData());
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> lista(rcpt, &curl_slist_free_all);

    Lectura lectura{&p.mensaje};
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(p.limiteConexionMs));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(p.limiteTotalMs));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // With implicit TLS the connection is encrypted from the start; otherwise STARTTLS is demanded
    // when a password will be sent and only attempted when not.
    if (!p.tlsImplicito)
        curl_easy_setopt(h, CURLOPT_USE_SSL,
                         static_cast<long>(p.autenticacion ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    if (!ca.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, ca.constData());
    if (p.autenticacion) {
        curl_easy_setopt(h, CURLOPT_USERNAME, usuario.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, clave.constData());
    }
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, remitente.constData());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &leer);
    curl_easy_setopt(h, CURLOPT_READDATA, &lectura);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(p.mensaje.size()));
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &progreso);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&cancelar));

    // Blocks until the message is sent, fails, times out or is cancelled; the recipient list and
    // the body read through lectura must stay alive until it returns.
    const CURLcode r = curl_easy_perform(h);
    borrar(clave);
    borrar(usuario);
    return motivo(r);
}

} // namespace Correo
