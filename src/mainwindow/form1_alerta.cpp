// The panic alert: its texts, the alert window and the alert e-mail.
#include "ajustescorreo.h"
#include "archivoregistros.h"
#include "ayudantes.h"
#include "dialogos.h"
#include "estadopantalla.h"
#include "form1.h"
#include "form9.h"
#include "reloj.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

const QString kTitulo = QStringLiteral("Quiveral - Botón del Pánico");

// The password store in use: the one given, or the desktop's secret store.
std::shared_ptr<AlmacenClave> Claves(const ServiciosCorreo& correo)
{
    return correo.claves ? correo.claves : std::make_shared<AlmacenClaveSistema>();
}

// The stored password of an account, when the store gives one it can use.
std::optional<QString> ClaveGuardada(AlmacenClave& claves, const QString& cuenta)
{
    std::optional<QString> clave = claves.leer(cuenta);
    if (clave && clave->isEmpty())
        return std::nullopt;
    return clave;
}

// Click and pointer movement of the panic picture.
class EventosPanico final : public QObject {
public:
    EventosPanico(QLabel* imagen, std::function<void()> alClic, std::function<void()> alMover)
        : QObject(imagen), alClic_(std::move(alClic)), alMover_(std::move(alMover))
    {
        imagen->setMouseTracking(true);
        imagen->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* objeto, QEvent* e) override
    {
        if (e->type() == QEvent::MouseMove)
            alMover_();
        else if (e->type() == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(e);
            auto* w = static_cast<QWidget*>(objeto);
            if (m->button() == Qt::LeftButton && w->rect().contains(m->position().toPoint()))
                alClic_();
        }
        return false;
    }

private:
    std::function<void()> alClic_;
    std::function<void()> alMover_;
};

} // namespace

void Form1::crearControlesAlerta()
{
    new EventosPanico(
        ImgPanico, [this] { ImgPanico_Click(); }, [this] { ImgPanico_MouseMove(); });
}

void Form1::CargarDatosCall()
{
    const QString ruta = EstadoPantalla::Ruta(s_.carpetaPrograma);
    if (!Existe(ruta))
        return;
    QList<std::optional<RegistroEXT>> registros;
    for (qint64 n = 2; n <= 15; ++n) {
        const auto r = EstadoPantalla::Leer(ruta, n);
        DatosEXT = r.value_or(RegistroEXT());
        registros.append(r);
    }
    TextosAlerta = Alerta::Textos::deLista(EstadoPantalla::LeerTextosAlerta(registros));
}

void Form1::GuardarDatosCall()
{
    if (!VentanaAlerta)
        return;
    QStringList textos;
    for (QLineEdit* caja : VentanaAlerta->TxtCall)
        textos.append(caja->text());

    // Each write stands alone: a failure leaves the next one to run.
    const QString ruta = EstadoPantalla::Ruta(s_.carpetaPrograma);
    ArchivoRegistros::atributosNormales(ruta);
    const QList<RegistroEXT> registros = EstadoPantalla::RegistrosAlerta(textos);
    for (qsizetype i = 0; i < registros.size(); ++i) {
        // The other fields keep what the working record holds.
        DatosEXT.Fecha = registros[i].Fecha;
        DatosEXT.Descripcion = registros[i].Descripcion;
        EscribirRegistro(ruta, 2 + i, DatosEXT);
    }

    TextosAlerta = Alerta::Textos::deLista(textos);
    if (!TextosAlerta.hayDireccion())
        return;
    // The alert is armed only with a password the send can use: the one
    // typed, once the secret store has taken it, or (an empty answer) the
    // one it holds already. Otherwise a box says why and it stays disarmed.
    const AjustesCorreo ajustes =
        AjustesCorreo::cargar(Ruta(QStringLiteral("Objetos/") + AjustesPorteria::nombreArchivo()));
    if (ajustes.Autenticacion) {
        const QString cuenta = CuentaCorreo(ajustes.Usuario, ajustes.Servidor);
        const auto pedir = s_.correo.pedirClave ? s_.correo.pedirClave : &PedirClaveOculta;
        const std::optional<QString> clave =
            pedir(kTitulo, QStringLiteral("Contraseña de la cuenta de correo \"%1\" en el servidor \"%2\" "
                                          "(vacía: se conserva la guardada):")
                               .arg(ajustes.Usuario, ajustes.Servidor));
        const auto claves = Claves(s_.correo);
        if (clave && !clave->isEmpty()) {
            if (!claves->guardar(cuenta, *clave)) {
                s_.dialogos->mostrar(
                    {QStringLiteral("Quiveral - Imposible Guardar"),
                     QStringLiteral("No se pudo guardar la contraseña de la cuenta de correo \"%1\" en el "
                                    "almacén de claves del escritorio (no disponible o bloqueado). La alerta "
                                    "no se activó.")
                         .arg(ajustes.Usuario),
                     Icono::Critico, Botones::Aceptar, Respuesta::Aceptar});
                return;
            }
        } else if (!ClaveGuardada(*claves, cuenta)) {
            s_.dialogos->mostrar(
                {kTitulo,
                 QStringLiteral(
                     "No hay una contraseña guardada para la cuenta de correo \"%1\" en el servidor "
                     "\"%2\", o el almacén de claves del escritorio no la entrega (no disponible o "
                     "bloqueado). La alerta no se activó.")
                     .arg(ajustes.Usuario, ajustes.Servidor),
                 Icono::Exclamacion, Botones::Aceptar, Respuesta::Aceptar});
            return;
        }
    }
    MidiWav(*s_.sonido, Ruta(QStringLiteral("ELMiR/ELMiR-10.wav")));
    ImgPanico->show();
}

void Form1::MostrarForm9()
{
    Form9 ventana(this);
    const QStringList textos = TextosAlerta.lista();
    for (int k = 0; k < 7; ++k)
        ventana.TxtCall[k]->setText(SinBlancos(textos.value(k)));
    ventana.alActivar = [this] {
        GuardarDatosCall();
    };
    VentanaAlerta = &ventana;
    ventana.exec();
    VentanaAlerta = nullptr;
}

void Form1::ImgPanico_Click()
{
    // Disabled while an alert is being sent or its failure is shown: one
    // press, one alert.
    if (ImgPanico->isHidden() || !ImgPanico->isEnabled())
        return;
    RegistrarHoraTrabajo(QStringLiteral("17"));
    ImgPanico->setEnabled(false);
    LblInfo[3]->setText(QStringLiteral("ENVIANDO E-MAIL"));
    EnviarMensajeAlerta();
    LblInfo[3]->setText(QString());
    ImgPanico->setEnabled(true);
}

void Form1::ImgPanico_MouseMove()
{
    LblAyuda->setText(QStringLiteral("<F12> Enviar Mensaje de Alerta (Botón del Pánico)"));
}

void Form1::EnviarMensajeAlerta()
{
    const AjustesCorreo ajustes =
        AjustesCorreo::cargar(Ruta(QStringLiteral("Objetos/") + AjustesPorteria::nombreArchivo()));
    clsCDOmail::Entorno entorno;
    entorno.envio = s_.correo.envio ? s_.correo.envio : std::make_shared<Correo::EnvioCurl>();
    entorno.red = s_.correo.red ? s_.correo.red : &EstadoRedSistema;
    entorno.pitar = [this] {
        Pitar();
    };
    entorno.abandonar = [this] {
        return descargado_;
    };
    entorno.ahora = [this] {
        return s_.reloj->ahora();
    };

    oMail = std::make_unique<clsCDOmail>(entorno);
    oMail->setServidor(ajustes.Servidor);
    oMail->setPuerto(ajustes.Puerto);
    oMail->setUseAutentificacion(ajustes.Autenticacion);
    oMail->setSSL(ajustes.SSL);
    oMail->setUsuario(ajustes.Usuario);
    // A password the store does not give means no login is tried at all.
    if (ajustes.Autenticacion) {
        const std::optional<QString> clave =
            ClaveGuardada(*Claves(s_.correo), CuentaCorreo(ajustes.Usuario, ajustes.Servidor));
        if (clave)
            oMail->setPassWord(*clave);
        oMail->setClaveDisponible(clave.has_value());
    }
    oMail->setAsunto(Alerta::Asunto(TextosAlerta));
    oMail->setDe(ajustes.remitente());
    oMail->setPara(Alerta::Para(TextosAlerta));
    oMail->setMensaje(Alerta::Mensaje(TextosAlerta));
    oMail->setCertificadosCA(ajustes.CertificadosCA);

    const bool enviado = oMail->Enviar_Backup();
    MotivoAlerta = oMail->motivo();
    if (enviado) {
        ImgPanico->hide();
    } else {
        LblInfo[3]->setText(QStringLiteral("IMPOSIBLE ENVIAR"));
        // A program closing during the send does not wait to show it.
        if (!descargado_)
            Esperar(3);
    }
    oMail.reset();
}
