#include "controlescamara.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <optional>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A driver that never ends its list, or a menu of absurd length, stops here.
constexpr int kMaximoControles = 1024;
constexpr qint64 kMaximoOpciones = 256;

int pedir(int fd, unsigned long pedido, void* arg)
{
    int r;
    do
        r = ::ioctl(fd, pedido, arg);
    while (r == -1 && errno == EINTR);
    return r;
}

// A driver's name field: up to its first zero byte, at most `n` bytes.
QString texto(const __u8* s, size_t n)
{
    const char* c = reinterpret_cast<const char*>(s);
    return QString::fromUtf8(c, static_cast<qsizetype>(::strnlen(c, n)));
}

std::optional<ControlCamara::Tipo> tipo(__u32 t)
{
    switch (t) {
    case V4L2_CTRL_TYPE_INTEGER:
        return ControlCamara::Tipo::Entero;
    case V4L2_CTRL_TYPE_BOOLEAN:
        return ControlCamara::Tipo::Booleano;
    case V4L2_CTRL_TYPE_MENU:
        return ControlCamara::Tipo::Menu;
    case V4L2_CTRL_TYPE_INTEGER_MENU:
        return ControlCamara::Tipo::MenuEntero;
    case V4L2_CTRL_TYPE_BUTTON:
        return ControlCamara::Tipo::Boton;
    default: // class headings, 64-bit, strings, bit masks, compound controls
        return std::nullopt;
    }
}

// One reported control as the page shows it; nothing for a control it
// cannot show (disabled, of another type, a menu without items, a value
// that cannot be read).
std::optional<ControlCamara> control(int fd, const v4l2_queryctrl& q)
{
    const auto t = tipo(q.type);
    if (!t || (q.flags & V4L2_CTRL_FLAG_DISABLED))
        return std::nullopt;
    ControlCamara c;
    c.id = q.id;
    c.nombre = texto(q.name, sizeof q.name);
    c.tipo = *t;
    c.minimo = q.minimum;
    c.maximo = q.maximum;
    c.paso = q.step;
    c.porDefecto = q.default_value;
    c.inactivo = q.flags & V4L2_CTRL_FLAG_INACTIVE;
    c.soloLectura = q.flags & (V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_GRABBED);
    if (c.tipo == ControlCamara::Tipo::Menu || c.tipo == ControlCamara::Tipo::MenuEntero) {
        const qint64 ultimo = std::min<qint64>(q.maximum, std::max(0, q.minimum) + kMaximoOpciones - 1);
        for (qint64 i = std::max(0, q.minimum); i <= ultimo; ++i) {
            v4l2_querymenu m{};
            m.id = q.id;
            m.index = static_cast<__u32>(i);
            if (pedir(fd, VIDIOC_QUERYMENU, &m) != 0)
                continue; // a gap in the menu
            c.opciones.append({static_cast<qint32>(i), c.tipo == ControlCamara::Tipo::Menu
                                                           ? texto(m.name, sizeof m.name)
                                                           : QString::number(static_cast<qint64>(m.value))});
        }
        if (c.opciones.isEmpty())
            return std::nullopt;
    }
    if (c.tipo == ControlCamara::Tipo::Boton || (q.flags & V4L2_CTRL_FLAG_WRITE_ONLY)) {
        c.valor = c.porDefecto;
        return c;
    }
    v4l2_control v{};
    v.id = q.id;
    if (pedir(fd, VIDIOC_G_CTRL, &v) != 0)
        return std::nullopt;
    c.valor = v.value;
    return c;
}

} // namespace

std::unique_ptr<ControlesV4L2> ControlesV4L2::Abrir(const QString& ruta)
{
    if (!ruta.startsWith(u'/'))
        return nullptr;
    const int fd = ::open(QFile::encodeName(ruta).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<ControlesV4L2>(new ControlesV4L2(fd));
}

ControlesV4L2::~ControlesV4L2()
{
    ::close(fd_);
}

QList<ControlCamara> ControlesV4L2::Controles()
{
    QList<ControlCamara> lista;
    v4l2_queryctrl q{};
    q.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    quint32 anterior = 0;
    for (int n = 0; n < kMaximoControles; ++n) {
        if (pedir(fd_, VIDIOC_QUERYCTRL, &q) != 0)
            // EINVAL ends the list; anything else is a device that went away
            // or is no V4L2 device: no controls rather than half of them.
            return errno == EINVAL ? lista : QList<ControlCamara>();
        if (q.id <= anterior)
            break; // the list does not move on
        anterior = q.id;
        if (const auto c = control(fd_, q))
            lista.append(*c);
        const quint32 siguiente = q.id | V4L2_CTRL_FLAG_NEXT_CTRL;
        q = {};
        q.id = siguiente;
    }
    return lista;
}

bool ControlesV4L2::Fijar(quint32 id, qint32 valor)
{
    v4l2_control c{};
    c.id = id;
    c.value = valor;
    return pedir(fd_, VIDIOC_S_CTRL, &c) == 0;
}
