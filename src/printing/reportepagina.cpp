/*
 * Writes Excel-style HTML pages line by line into a Sumidero, which passes each line either to an
 * Archivo or to a function as a QString. The Archivo encodes each line through Cp1252 into a block
 * buffer with CRLF endings. A page needs Cabeza, then Columnas, then rows through Fila, or through
 * InicioFila, the Celda methods and FinFila, then Cierre with the same column list.
 * Archivo::Terminar then writes the last block and commits or cancels the file. Record bytes go
 * into the file buffer with only escaping, while the function path decodes them to the same text,
 * and Fotos caches a sorted photo listing per folder for the photo cells.
 */
#include "reportepagina.h"

#include "archivos.h"
#include "cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <array>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace ReportePagina {

namespace {

// The cell openings and end as ASCII bytes (the rows' fast path) and as texts.
constexpr QLatin1StringView kPrimeraA("  <td height=22 class=xl2825893 style='height:16.5pt'>");
constexpr QLatin1StringView kAngostaA("  <td class=xl2725893>");
constexpr QLatin1StringView kHoraA("  <td class=xl2825893 style='border-left:none'>");
constexpr QLatin1StringView kCentradaA("  <td class=xl2525893 style='border-left:none'>");
constexpr QLatin1StringView kFotoA("  <td class=xl2625893 style='border-left:none'>");
constexpr QLatin1StringView kValorA("  <td class=xl2525894 style='border-left:none'>");
constexpr QLatin1StringView kFinA("</td>");
// The QString copies serve lines built as QString; the Latin1 views go into Parte lists as ASCII
// parts without conversion.
const QString kPrimera = kPrimeraA;
const QString kAngosta = kAngostaA;
const QString kHora = kHoraA;
const QString kCentrada = kCentradaA;
const QString kFoto = kFotoA;
const QString kValor = kValorA;
const QString kFin = kFinA;
constexpr QLatin1StringView kSinImagen("SIN IMAGEN");
constexpr QLatin1StringView kEnlace("<a href=\"");
constexpr QLatin1StringView kVerFoto("\"  target=_blank>VER FOTO</a></td>");

// The page goes out in blocks of this size.
constexpr qsizetype kBloque = 256 * 1024;

// A buffer for a photo file name: a 64-bit number, its sign and ".jpg".
using BufferNombre = std::array<char16_t, 24>;

// The photo file name of `numero` in `b`, as QString::arg(numero, 6, 10,
// '0') writes it (the sign before the zeros), then ".jpg".
QStringView nombreFoto(qint64 numero, BufferNombre& b)
{
    // Twenty places hold the digits of any qint64 magnitude.
    char16_t cifras[20];
    int n = 0;
    // Digits from the least significant, without negating INT64_MIN.
    quint64 resto = numero < 0 ? 0 - quint64(numero) : quint64(numero);
    do {
        cifras[n++] = char16_t(u'0' + resto % 10);
        resto /= 10;
    } while (resto);
    int i = 0;
    if (numero < 0)
        b[i++] = u'-';
    // Zeros pad the sign and digits to six places: 42 gives 000042.jpg, -42 gives -00042.jpg, and
    // 1234567 gives 1234567.jpg with no zeros.
    for (int ceros = 6 - n - (numero < 0 ? 1 : 0); ceros > 0; --ceros)
        b[i++] = u'0';
    while (n)
        b[i++] = cifras[--n];
    // The literal's array ends with a null character, which is skipped.
    for (char16_t c : u".jpg")
        if (c)
            b[i++] = c;
    return QStringView(b.data(), i);
}

QLatin1StringView aperturaAscii(Celda t)
{
    switch (t) {
    case Celda::Primera:
        return kPrimeraA;
    case Celda::Angosta:
        return kAngostaA;
    case Celda::Hora:
        return kHoraA;
    case Celda::Centrada:
        return kCentradaA;
    case Celda::Foto:
        return kFotoA;
    case Celda::Valor:
        return kValorA;
    }
    // A value outside the enumeration falls back to the centred opening, here and in apertura.
    return kCentradaA;
}

const QString& apertura(Celda t)
{
    switch (t) {
    case Celda::Primera:
        return kPrimera;
    case Celda::Angosta:
        return kAngosta;
    case Celda::Hora:
        return kHora;
    case Celda::Centrada:
        return kCentrada;
    case Celda::Foto:
        return kFoto;
    case Celda::Valor:
        return kValor;
    }
    return kCentrada;
}

// The padding, font and per-class lines of the style block.
void estilo(const Sumidero& s, const QString& nombre, bool azul, const QStringList& alineacion,
            const QStringList& bordes, bool encabezado)
{
    s(nombre);
    s(QStringLiteral(" {padding-top:1px;"));
    s(QStringLiteral(" padding-right:1px;"));
    s(QStringLiteral(" padding-left:1px;"));
    s(QStringLiteral(" mso-ignore:padding;"));
    // The link class gets the blue underlined font; every other class gets the bold monospace one.
    if (azul) {
        s(QStringLiteral(" color:blue;"));
        s(QStringLiteral(" font-size:10.0pt;"));
        s(QStringLiteral(" font-weight:400;"));
        s(QStringLiteral(" font-style:normal;"));
        s(QStringLiteral(" text-decoration:underline;"));
        s(QStringLiteral(" text-underline-style:single;"));
        s(QStringLiteral(" font-family:Arial;"));
        s(QStringLiteral(" mso-generic-font-family:auto;"));
    } else {
        s(QStringLiteral(" color:windowtext;"));
        s(QStringLiteral(" font-size:12.0pt;"));
        s(QStringLiteral(" font-weight:700;"));
        s(QStringLiteral(" font-style:normal;"));
        s(QStringLiteral(" text-decoration:none;"));
        s(QStringLiteral(" font-family:\"Courier New\", monospace;"));
    }
    s(QStringLiteral(" mso-font-charset:0;"));
    s(QStringLiteral(" mso-number-format:General;"));
    for (const QString& l : alineacion)
        s(l);
    for (const QString& l : bordes)
        s(l);
    // Heading classes get the fill colour; data classes take theirs from the source.
    if (encabezado) {
        s(QStringLiteral(" background:#FFCC99;"));
        s(QStringLiteral(" mso-pattern:auto none;"));
    } else {
        s(QStringLiteral(" mso-background-source:auto;"));
        s(QStringLiteral(" mso-pattern:auto;"));
    }
    s(QStringLiteral(" white-space:nowrap;}"));
}

QStringList alinear(const char* h, const char* v)
{
    return {QStringLiteral(" text-align:%1;").arg(QLatin1String(h)),
            QStringLiteral(" vertical-align:%1;").arg(QLatin1String(v))};
}

QStringList bordes(const char* top, const char* right, const char* bottom, const char* left)
{
    auto b = [](const char* lado, const char* v) {
        return QStringLiteral(" border-%1:%2;").arg(QLatin1String(lado), QLatin1String(v));
    };
    return {b("top", top), b("right", right), b("bottom", bottom), b("left", left)};
}

constexpr const char* kLinea = "1.0pt solid windowtext";

QString lineaColumna(Columna c)
{
    switch (c) {
    case Columna::A:
        return QStringLiteral(" <col class=xl2825893 width=215 "
                              "style='mso-width-source:userset;mso-width-alt:7862;width:161pt'>");
    case Columna::B:
        return QStringLiteral(" <col class=xl2725893 width=40 "
                              "style='mso-width-source:userset;mso-width-alt:1462;width:30pt'>");
    case Columna::C:
        return QStringLiteral(" <col class=xl2525893 width=75 "
                              "style='mso-width-source:userset;mso-width-alt:2742;width:56pt'>");
    case Columna::D:
        return QStringLiteral(" <col class=xl2525893 width=215 "
                              "style='mso-width-source:userset;mso-width-alt:7862;width:161pt'>");
    case Columna::E:
        return QStringLiteral(" <col class=xl2525893 width=75 "
                              "style='mso-width-source:userset;mso-width-alt:2742;width:66pt'>");
    }
    return {};
}

// The widths of the hidden sizing row that Cierre writes, one per column kind.
QString celdaAncho(Columna c)
{
    switch (c) {
    case Columna::A:
    case Columna::D:
        return QStringLiteral("  <td width=215 style='width:161pt'></td>");
    case Columna::B:
        return QStringLiteral("  <td width=40 style='width:30pt'></td>");
    case Columna::C:
    case Columna::E:
        return QStringLiteral("  <td width=75 style='width:56pt'></td>");
    }
    return {};
}

// The bytes of `texto` with "&", "<" and ">" as character references, at
// `p`, which has room for five bytes a character; gives the end.
char* codificarEscapado(QStringView texto, char* p)
{
    const char16_t* c = texto.utf16();
    const qsizetype n = texto.size();
    qsizetype desde = 0; // the start of the run not yet written
    for (qsizetype i = 0; i < n; ++i) {
        const char* ref = nullptr;
        switch (c[i]) {
        case u'&':
            ref = "&amp;";
            break;
        case u'<':
            ref = "&lt;";
            break;
        case u'>':
            ref = "&gt;";
            break;
        default:
            continue;
        }
        // The characters between references go out as one run through Cp1252::codificarEn, which
        // Archivo::Linea sizes at one byte a character. For example, "A&B" goes out as A, &amp;
        // and B.
        p += Cp1252::codificarEn(texto.sliced(desde, i - desde), p);
        const size_t l = std::strlen(ref);
        std::memcpy(p, ref, l);
        p += l;
        desde = i + 1;
    }
    // The run after the last reference, or the whole text when there is none.
    return p + Cp1252::codificarEn(texto.sliced(desde), p);
}

// The record bytes `b` at `p` as codificarEscapado writes their decoded
// text: zero bytes as blanks, "&", "<" and ">" as character references,
// every other byte as it is; `p` has room for five bytes a byte.
char* copiarEscapado(QByteArrayView b, char* p)
{
    for (const char c : b) {
        switch (c) {
        case '\0':
            *p++ = ' ';
            break;
        case '&':
            std::memcpy(p, "&amp;", 5);
            p += 5;
            break;
        case '<':
            std::memcpy(p, "&lt;", 4);
            p += 4;
            break;
        case '>':
            std::memcpy(p, "&gt;", 4);
            p += 4;
            break;
        default:
            *p++ = c;
        }
    }
    return p;
}

} // namespace

QString TextoRegistro(QByteArrayView bytes)
{
    QByteArray t = bytes.toByteArray();
    // Zero bytes become blanks before decoding, so padded fields read as blanks.
    return Cp1252::decodificar(t.replace('\0', ' '));
}

QString Escapar(const QString& texto)
{
    // Most texts hold none of the three: they are handed back as they are.
    if (!texto.contains(u'&') && !texto.contains(u'<') && !texto.contains(u'>'))
        return texto;
    QString r;
    r.reserve(texto.size());
    for (QChar c : texto) {
        if (c == u'&')
            r += QStringLiteral("&amp;");
        else if (c == u'<')
            r += QStringLiteral("&lt;");
        else if (c == u'>')
            r += QStringLiteral("&gt;");
        else
            r += c;
    }
    return r;
}

QString EscaparAtributo(const QString& texto)
{
    QString r;
    r.reserve(texto.size());
    // The three references are made first, because escaping the quotes first would turn the & of
    // &quot; into &amp;quot;.
    for (QChar c : Escapar(texto)) {
        if (c == u'"')
            r += QStringLiteral("&quot;");
        else if (c == u'\'')
            r += QStringLiteral("&#39;");
        else
            r += c;
    }
    return r;
}

QString CeldaTexto(Celda tipo, const QString& contenido)
{
    return apertura(tipo) + contenido + kFin;
}

QString CeldaBlanca(Celda tipo)
{
    // A blank value cell uses the centred opening; every blank cell holds one space.
    return (tipo == Celda::Valor ? kCentrada : apertura(tipo)) + QStringLiteral(" ") + kFin;
}

QString CeldaFoto(const QString& rutaCompartida, const QString& carpeta, qint64 numero,
                  const std::function<bool(const QString&)>& existe)
{
    const QString ruta = QDir(rutaCompartida).absolutePath() + u'/' + carpeta + u'/' +
                         QStringLiteral("%1.jpg").arg(numero, 6, 10, QLatin1Char('0'));
    // A missing file gives the SIN IMAGEN text instead of a link.
    if (!existe(ruta))
        return kFoto + QStringLiteral("SIN IMAGEN") + kFin;
    // The file URL is percent-encoded, then attribute-escaped so that it can sit inside the href
    // quotes.
    const QString url = QUrl::fromLocalFile(ruta).toString(QUrl::FullyEncoded);
    return kFoto + QStringLiteral("<a href=\"") + EscaparAtributo(url) +
           QStringLiteral("\"  target=_blank>VER FOTO</a>") + kFin;
}

QString NombreFoto(qint64 numero)
{
    BufferNombre b;
    return nombreFoto(numero, b).toString();
}

namespace {

// The photo numbers in the folder open on `fd` (closed here).
std::vector<qint32> fotosEn(int fd)
{
    std::vector<qint32> numeros;
    // A failed open gives an empty listing.
    if (fd < 0)
        return numeros;
    // The descriptor is owned here: it is closed directly when fdopendir fails, and by closedir
    // otherwise.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return numeros;
    }
    BufferNombre b;
    while (const dirent* e = ::readdir(dir)) {
        // A photo name: an optional sign and digits, ".jpg"; the number
        // must write back as the same name (leading zeros to six digits).
        const char* nombre = e->d_name;
        const size_t l = std::strlen(nombre);
        // Names shorter than 5 bytes, longer than 16 bytes or not ending in .jpg are skipped.
        // Sixteen bytes hold any qint32 name, and the at most 12 digits left cannot overflow n.
        if (l < 5 || l > 16 || std::strcmp(nombre + l - 4, ".jpg") != 0)
            continue;
        const bool negativo = nombre[0] == '-';
        qint64 n = 0;
        // At least one digit must follow the optional sign, so -.jpg is rejected.
        bool cifras = l - 4 > size_t(negativo);
        for (size_t i = negativo; cifras && i < l - 4; ++i) {
            cifras = nombre[i] >= '0' && nombre[i] <= '9';
            n = n * 10 + (nombre[i] - '0');
        }
        if (!cifras)
            continue;
        n = negativo ? -n : n;
        // The round trip rejects names that nombreFoto would not write. 42.jpg and 0000042.jpg
        // both parse to 42, which writes as 000042.jpg, and -0.jpg parses to 0, which writes as
        // 000000.jpg.
        if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max() ||
            nombreFoto(n, b) != QLatin1StringView(nombre, qsizetype(l)))
            continue;
        // A regular file, or a link to one (the type from the listing when
        // it gives one, else one look at the entry).
        bool regular = e->d_type == DT_REG;
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st;
            // Flag 0 follows links, so a link counts only when its target is a regular file.
            regular = ::fstatat(fd, nombre, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (regular)
            numeros.push_back(qint32(n));
    }
    ::closedir(dir);
    // Sorted for the binary search in Fotos::Hay.
    std::sort(numeros.begin(), numeros.end());
    return numeros;
}

} // namespace

std::vector<qint32> FotosEnCarpeta(const QString& carpeta)
{
    // O_DIRECTORY makes anything but a folder fail to open, giving an empty list; O_CLOEXEC keeps
    // the descriptor from child processes.
    return fotosEn(
        ::open(QFile::encodeName(carpeta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
}

std::vector<qint32> FotosEnCompartida(const QString& carpeta, const QString& base)
{
    return fotosEn(Archivos::AbrirCarpeta(carpeta, base));
}

bool HayFoto(const QString& ruta, const QString& base)
{
    const QFileInfo fi(ruta);
    const int fd = Archivos::AbrirCarpeta(fi.path(), base);
    if (fd < 0)
        return false;
    struct stat st;
    // The name is looked up relative to the folder's descriptor, following links, and only a
    // regular file counts; the descriptor is closed either way.
    const bool hay =
        ::fstatat(fd, QFile::encodeName(fi.fileName()).constData(), &st, 0) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return hay;
}

Fotos::Fotos(const QString& rutaCompartida, Listar listar, std::function<bool(const QString&)> existe)
    : base_(QDir(rutaCompartida).absolutePath()), listar_(std::move(listar)), existe_(std::move(existe))
{}

bool Fotos::Hay(const QString& carpeta, qint64 numero)
{
    // The folder of the last call is reused without a search. Any other folder is found by a
    // linear search, or added when new, with its path and escaped file URL built once.
    if (actual_ >= carpetas_.size() || carpetas_[actual_].nombre != carpeta) {
        actual_ = 0;
        while (actual_ < carpetas_.size() && carpetas_[actual_].nombre != carpeta)
            ++actual_;
        if (actual_ == carpetas_.size()) {
            Carpeta c;
            c.nombre = carpeta;
            c.ruta = base_ + u'/' + carpeta + u'/';
            c.enlace = EscaparAtributo(QUrl::fromLocalFile(c.ruta).toString(QUrl::FullyEncoded));
            // Before the push the index equals the old size, which is the new entry's place.
            carpetas_.push_back(std::move(c));
        }
    }
    Carpeta& c = carpetas_[actual_];
    // A number the listing cannot hold is asked about alone.
    const bool enListado =
        numero >= std::numeric_limits<qint32>::min() && numero <= std::numeric_limits<qint32>::max();
    // A folder is listed on its first in-range question, and after that each answer is a binary
    // search. Without a listing function every question goes to existe_, and with neither function
    // the answer is false.
    if (listar_ && enListado) {
        if (!c.leida) {
            c.numeros = listar_(c.ruta);
            c.leida = true;
        }
        return std::binary_search(c.numeros.begin(), c.numeros.end(), qint32(numero));
    }
    BufferNombre b;
    return existe_ && existe_(c.ruta + nombreFoto(numero, b).toString());
}

void Sumidero::operator()(const QString& linea) const
{
    // The file takes precedence; with neither target the line is dropped.
    if (archivo_)
        archivo_->Linea(linea);
    else if (funcion_)
        funcion_(linea);
}

void Sumidero::Linea(std::initializer_list<Parte> partes) const
{
    if (archivo_)
        return archivo_->Linea(partes);
    if (!funcion_)
        return;
    // The QString path decodes record bytes and then escapes them, giving the same text that the
    // file path writes straight from the bytes.
    QString l;
    for (const Parte& p : partes) {
        if (p.esAscii)
            l += p.ascii;
        else if (p.esRegistro)
            l += Escapar(TextoRegistro(p.registro));
        else
            l += p.escapar ? Escapar(p.texto.toString()) : p.texto.toString();
    }
    funcion_(l);
}

void Sumidero::CeldaEscapada(Celda tipo, QStringView texto) const
{
    Linea({{aperturaAscii(tipo)}, {texto, true}, {kFinA}});
}

void Sumidero::CeldaLlana(Celda tipo, QStringView texto) const
{
    Linea({{aperturaAscii(tipo)}, {texto}, {kFinA}});
}

void Sumidero::CeldaRegistro(Celda tipo, QByteArrayView bytes) const
{
    Linea({{aperturaAscii(tipo)}, Parte::Registro(bytes), {kFinA}});
}

void Sumidero::CeldaFoto(Fotos& fotos, const QString& carpeta, qint64 numero) const
{
    if (!fotos.Hay(carpeta, numero))
        return Linea({{kFotoA}, {kSinImagen}, {kFinA}});
    BufferNombre b;
    // The folder's escaped URL plus the photo name, which holds only digits, a sign and .jpg;
    // kVerFoto closes the link and the cell.
    Linea({{kFotoA}, {kEnlace}, {fotos.Enlace()}, {nombreFoto(numero, b)}, {kVerFoto}});
}

void Cabeza(const Sumidero& s, const QString& tituloPalabra, const QString& codigoPorteria, bool bordePuntos)
{
    s(QStringLiteral("<html xmlns:o=\"urn:schemas-microsoft-com:office:office\""));
    s(QStringLiteral("xmlns:x=\"urn:schemas-microsoft-com:office:excel\""));
    s(QStringLiteral("xmlns=\"http://www.w3.org/TR/REC-html40\">"));
    s(QString());
    // The porteria code is escaped; tituloPalabra goes in as given.
    s(QStringLiteral("<head><TITLE>Quiveral - ") + tituloPalabra + QStringLiteral(" P") +
      Escapar(codigoPorteria) + QStringLiteral("</TITLE>"));
    // The declared charset matches the Cp1252 bytes that Archivo writes.
    s(QStringLiteral("<meta http-equiv=Content-Type content=\"text/html; charset=windows-1252\">"));
    s(QStringLiteral("<meta name=ProgId content=Excel.Sheet>"));
    s(QStringLiteral("<meta name=Generator content=\"Microsoft Excel 11\">"));
    s(QStringLiteral("<link rel=File-List href=\"Página_archivos/filelist.xml\">"));
    s(QStringLiteral("<style id=\"Quiveral_25893_Styles\">"));
    s(QStringLiteral("<!--table"));
    s(QStringLiteral(" {mso-displayed-decimal-separator:\"\\,\";"));
    s(QStringLiteral(" mso-displayed-thousand-separator:\"\\.\";}"));
    const QStringList ninguno;
    const QStringList bordeDato = bordes("none", kLinea, "none", kLinea);
    const QStringList todo = {QStringLiteral(" border:1.0pt solid windowtext;")};
    estilo(s, QStringLiteral(".xl2425893"), false, alinear("general", "bottom"), ninguno, false);
    estilo(s, QStringLiteral(".xl2525893"), false, alinear("center", "bottom"), bordeDato, false);
    estilo(s, QStringLiteral(".xl2525894"), false, alinear("right", "bottom"), bordeDato, false);
    estilo(s, QStringLiteral(".xl2625893"), true, alinear("center", "bottom"), bordeDato, false);
    estilo(s, QStringLiteral(".xl2725893"), false, alinear("left", "bottom"),
           bordes("none", kLinea, "none", "none"), false);
    // bordePuntos adds a right border to the first-column class; DocumentoID sets it for the
    // points page.
    estilo(s, QStringLiteral(".xl2825893"), false, alinear("center", "bottom"),
           bordes("none", bordePuntos ? kLinea : "none", "none", kLinea), false);
    estilo(s, QStringLiteral(".xl2925893"), false, alinear("center", "middle"),
           bordes(kLinea, "none", kLinea, kLinea), true);
    estilo(s, QStringLiteral(".xl3025893"), false, alinear("left", "middle"),
           bordes(kLinea, kLinea, kLinea, "none"), true);
    estilo(s, QStringLiteral(".xl3125893"), false, alinear("center", "middle"), todo, true);
    estilo(s, QStringLiteral(".xl3125894"), false, alinear("right", "middle"), todo, true);
    s(QStringLiteral("-->"));
    s(QStringLiteral("</style>"));
    s(QStringLiteral("</head>"));
    s(QString());
    s(QStringLiteral("<body>"));
    s(QStringLiteral("<!--[if !excel]>&nbsp;&nbsp;<![endif]-->"));
    s(QString());
    s(QStringLiteral("<div id=\"Quiveral_25893\" align=center x:publishsource=\"Excel\">"));
    s(QString());
    s(QStringLiteral("<table x:str border=0 cellpadding=0 cellspacing=0 width=1090 class=xl2425893 "
                     "style='border-collapse:collapse;table-layout:fixed;width:816pt'>"));
}

void Columnas(const Sumidero& s, const QList<Columna>& columnas, const QStringList& encabezados)
{
    // Headings are written as given, already as HTML cells.
    for (Columna c : columnas)
        s(lineaColumna(c));
    s(QStringLiteral(" <tr height=44 style='mso-height-source:userset;height:33.0pt'>"));
    for (const QString& e : encabezados)
        s(e);
    s(QStringLiteral(" </tr>"));
}

void Fila(const Sumidero& s, const QStringList& celdas)
{
    InicioFila(s);
    for (const QString& c : celdas)
        s(c);
    FinFila(s);
}

void InicioFila(const Sumidero& s)
{
    static const QString l = QStringLiteral(" <tr height=22 style='height:16.5pt'>");
    s(l);
}

void FinFila(const Sumidero& s)
{
    static const QString l = QStringLiteral(" </tr>");
    s(l);
}

void Cierre(const Sumidero& s, const QList<Columna>& columnas)
{
    s(QStringLiteral(" <![if supportMisalignedColumns]>"));
    // A hidden zero-height row with one sized cell per column, so it needs the column list that
    // Columnas got.
    s(QStringLiteral(" <tr height=0 style='display:none'>"));
    for (Columna c : columnas)
        s(celdaAncho(c));
    s(QStringLiteral(" </tr>"));
    s(QStringLiteral(" <![endif]>"));
    s(QStringLiteral("</table>"));
    s(QString());
    s(QStringLiteral("</div>"));
    s(QString());
    s(QStringLiteral("</body>"));
    s(QString());
    s(QStringLiteral("</html>"));
}

namespace Catorce {

const QList<Columna>& Columnas()
{
    // Fourteen columns, matching the fourteen headings of Encabezados and the fourteen cells of
    // FilaBlanca.
    static const QList<Columna> c = {Columna::A, Columna::B, Columna::A, Columna::B, Columna::C,
                                     Columna::D, Columna::E, Columna::D, Columna::D, Columna::D,
                                     Columna::D, Columna::D, Columna::D, Columna::D};
    return c;
}

QStringList Encabezados(const QStringList& captions)
{
    QStringList e = {
        QStringLiteral("  <td height=44 class=xl2925893 width=215 "
                       "style='height:33.0pt;width:161pt'>HORA ENTRADA</td>"),
        QStringLiteral("  <td class=xl3025893 width=40 style='width:30pt'>PE</td>"),
        QStringLiteral("  <td class=xl2925893 width=215 "
                       "style='border-left:none;width:161pt'>HORA SALIDA</td>"),
        QStringLiteral("  <td class=xl3025893 width=40 style='width:30pt'>PS</td>"),
        QStringLiteral("  <td class=xl3125893 width=75 style='border-left:none;width:56pt'>FICHA</td>"),
        QStringLiteral("  <td class=xl3125893 width=215 "
                       "style='border-left:none;width:161pt'>CATEGORIA</td>"),
        QStringLiteral("  <td class=xl3125893 width=75 style='border-left:none;width:56pt'>IMAGEN</td>"),
        QStringLiteral("  <td class=xl3125893 width=215 "
                       "style='border-left:none;width:161pt'>TIEMPO</td>"),
        QStringLiteral("  <td class=xl3125893 width=215 "
                       "style='border-left:none;width:161pt'>VALOR</td>"),
    };
    // Five caption headings follow the nine fixed ones; a missing caption gives an empty heading.
    for (int i = 0; i < 5; ++i)
        e << QStringLiteral("  <td class=xl3125893 width=215 style='border-left:none;width:161pt'>") +
                 Escapar(captions.value(i).trimmed()) + kFin;
    return e;
}

QStringList FilaBlanca()
{
    static const QStringList f = [] {
        QStringList l = {CeldaBlanca(Celda::Primera), CeldaBlanca(Celda::Angosta), CeldaBlanca(Celda::Hora),
                         CeldaBlanca(Celda::Angosta)};
        // Cells 5 to 14 by position; the seventh, at index 6, is the photo column.
        for (int i = 5; i <= 14; ++i)
            l << CeldaBlanca(i == 7 ? Celda::Foto : Celda::Centrada);
        return l;
    }();
    // Built once; each caller gets its own copy to fill in.
    return f;
}

QString TextoValor(const QString& moneda, const QString& valor)
{
    // The currency is trimmed and escaped; the value goes in as given.
    return Escapar(moneda.trimmed()) + u' ' + valor;
}

QStringList FilaSubtotal(const QString& moneda, const QString& valor)
{
    QStringList f = FilaBlanca();
    // Index 8 is the VALOR column.
    f[8] = CeldaTexto(Celda::Valor, TextoValor(moneda, valor));
    return f;
}

QStringList FilaMarca(const QString& rotulo, const QString& hora, const QString& fecha)
{
    return FilaMarca(rotulo, hora + QStringLiteral("  (") + fecha + u')');
}

QStringList FilaMarca(const QString& rotulo, const QString& momento)
{
    QStringList f = FilaBlanca();
    f[0] = CeldaTexto(Celda::Primera, rotulo);
    f[2] = CeldaTexto(Celda::Hora, Escapar(momento));
    return f;
}

QStringList FilaConteo(qint64 registros, const QString& moneda, const QString& total)
{
    QStringList f = FilaBlanca();
    // Index 2 is the HORA SALIDA column and index 7 is TIEMPO.
    f[2] = CeldaTexto(Celda::Hora, QString::number(registros) + QStringLiteral(" Registro(s)"));
    f[7] = CeldaTexto(Celda::Centrada, QStringLiteral("TOTAL"));
    f[8] = CeldaTexto(Celda::Valor, TextoValor(moneda, total));
    return f;
}

} // namespace Catorce

// The block buffer is allocated at full size and left uninitialised; usado_ marks how much of it
// holds output.
Archivo::Archivo(const QString& ruta) : ruta_(ruta), buf_(kBloque, Qt::Uninitialized) {}

Archivo::~Archivo() = default;

bool Archivo::Abrir()
{
    // A read-only old page is still replaced: the new file takes its name.
    // A link at the name is never written through.
    return f_.abrir(ruta_);
}

char* Archivo::reservar(qsizetype n)
{
    // A line that does not fit flushes the block first, and one larger than the whole buffer grows
    // it for good: a 300 KiB line grows the 256 KiB buffer to 300 KiB.
    if (usado_ + n > buf_.size()) {
        escribirBloque();
        if (n > buf_.size())
            buf_.resize(std::max(n, kBloque));
    }
    // Callers write at the returned pointer and then set usado_ themselves.
    return buf_.data() + usado_;
}

void Archivo::escribirBloque()
{
    // After a failed write nothing more goes out: the page is given up.
    if (usado_ > 0)
        ok_ = ok_ && f_.escribir(QByteArrayView(buf_.constData(), usado_));
    // The block is emptied even after a failure, so the buffer keeps being reused while nothing
    // more goes out.
    usado_ = 0;
}

void Archivo::Linea(const QString& linea)
{
    // Two extra bytes for the CRLF; the size assumes Cp1252 writes one byte a character.
    char* p = reservar(linea.size() + 2);
    p += Cp1252::codificarEn(linea, p);
    *p++ = '\r';
    *p++ = '\n';
    usado_ = p - buf_.constData();
}

void Archivo::Linea(std::initializer_list<Parte> partes)
{
    // Worst-case sizing: escaped text and record bytes take five bytes each, the length of &amp;,
    // so a 10-byte record part reserves 50. Plain text takes one byte a character and ASCII parts
    // their exact size.
    qsizetype n = 2;
    for (const Parte& t : partes)
        n += t.esAscii      ? t.ascii.size()
             : t.esRegistro ? 5 * t.registro.size()
             : t.escapar    ? 5 * t.texto.size()
                            : t.texto.size();
    char* p = reservar(n);
    for (const Parte& t : partes) {
        if (t.esAscii) {
            std::memcpy(p, t.ascii.data(), size_t(t.ascii.size()));
            p += t.ascii.size();
        } else if (t.esRegistro) {
            p = copiarEscapado(t.registro, p);
        } else {
            p = t.escapar ? codificarEscapado(t.texto, p) : p + Cp1252::codificarEn(t.texto, p);
        }
    }
    *p++ = '\r';
    *p++ = '\n';
    usado_ = p - buf_.constData();
}

bool Archivo::Terminar()
{
    // A file that was never opened has nothing to commit.
    if (!f_.abierto())
        return false;
    // The last partial block goes out before the result is judged, and any failed write cancels
    // the file instead of committing it.
    escribirBloque();
    if (!ok_) {
        f_.cancelar();
        return false;
    }
    return f_.confirmar();
}

} // namespace ReportePagina
