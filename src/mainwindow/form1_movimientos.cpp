// Entry and exit of a token.
#include "almacen.h"
#include "archivoregistros.h"
#include "archivos.h"
#include "ayudantes.h"
#include "cerrojo.h"
#include "codigos.h"
#include "dialogos.h"
#include "diario.h"
#include "dspreview.h"
#include "entrada.h"
#include "fichas.h"
#include "form1.h"
#include "formatos.h"
#include "fotojpeg.h"
#include "movimientos.h"
#include "numeros.h"
#include "reloj.h"
#include "sello.h"
#include "usuarios.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>

namespace {

// Key code handed to Form_KeyDown to back out of an exit, as the Escape key would. It is used both
// when the operator answers No and when the shown exit time turns out stale.
constexpr int kEsc = 27;
// Bounds the settle loop in RetirarFicha to ten pairs of passes, twenty in all. If no pair agrees,
// the loop stops anyway and the last pass's values stand.
constexpr int kPasadasMaximas = 10; // the minute turns at most once between two ticks

// A null widget counts as not shown. It reads the widget's own hidden flag rather than isVisible,
// so an indicator's state does not depend on whether its parents are on screen.
bool mostrado(const QWidget* w)
{
    return w && !w->isHidden();
}

// The photo box's stored size.
QImage alTamano(const QImage& foto, QSize caja)
{
    // Stretches the image to exactly the box size, with the aspect ratio ignored. For example, a
    // 640x480 snapshot put into a 320x200 box comes out 320x200. The conversion gives every photo
    // one pixel format, whether it came from the camera or from a stored file.
    return foto.scaled(caja, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

// Snapshot of the entry form as it stands. GuardarFicha takes one before the confirmation question
// and one after, and compares them with == to tell whether the form changed meanwhile.
Movimientos::DatosEntrada entradaMostrada(const Form1& f)
{
    Movimientos::DatosEntrada d;
    // Field 0 is parsed against UltimaFicha. Text that gives no token number becomes 0, which
    // GuardarFicha then refuses because it is below 1.
    d.ficha = Entrada::NumeroFicha(f.TxtCampo[0]->text(), f.UltimaFicha).value_or(0);
    // Form fields 1 to 5 fill campos[0] to campos[4]; field 0 holds the token number.
    for (int i = 1; i <= 5; ++i)
        d.campos[i - 1] = f.TxtCampo[i]->text();
    d.categoria = f.CboTarifa[1]->currentText();
    d.porteria = f.CodigoPorteria;
    d.usuario = f.UsuarioActual;
    d.ultimaFicha = f.UltimaFicha;
    return d;
}

// A movement that could not go on after the operator's "Yes": nothing was
// registered, and the box says why.
void avisarSinRegistro(const Form1& f, const QString& motivo, const QString& movimiento, const QString& ficha)
{
    // The reason comes first, then the sentence naming the movement. For example, reason
    // kSinFichas with movement "entrada" and token 12 reads "No se pudo leer el archivo de fichas.
    // La entrada de la ficha 12 no ha sido registrada."
    f.servicios().dialogos->mostrar({QStringLiteral("Quiveral - Imposible Guardar"),
                                     motivo + QStringLiteral(" La ") + movimiento +
                                         QStringLiteral(" de la ficha ") + ficha +
                                         QStringLiteral(" no ha sido registrada."),
                                     Icono::Critico, Botones::Aceptar, Respuesta::Aceptar});
}

// Something other than a regular file stands at the name of a shared file
// (a link put there, a folder): it is refused, and the box names that file.
bool noEsArchivo(const QString& compartida, const QString& nombre)
{
    const QString ruta = Almacen::En(compartida, nombre);
    // True only when something exists at the path and is not a regular file. A missing file gives
    // false, so a file that is simply absent is never blamed as "not a file".
    return !Archivos::EsRegular(ruta) && !Archivos::NoExiste(ruta);
}

// Reasons shared by entry and exit; each is followed by the sentence that avoisarSinRegistro
// appends.
const QString kCambiada = QStringLiteral("La ficha en pantalla cambió mientras se confirmaba.");
const QString kSinFichas = QStringLiteral("No se pudo leer el archivo de fichas.");
const QString kSinHistorial = QStringLiteral("No se pudo escribir en el archivo de historial.");
const QString kSinCodigos =
    QStringLiteral("No se pudo leer o escribir el archivo de códigos de varias entradas.");
const QString kCodigoCambiado =
    QStringLiteral("El código ya no es válido: se usó o se liberó en otra portería mientras se confirmaba.");

// A movement none of whose writes stayed: the box names the file that
// could not be read or written (`pendiente`: while putting back an
// operation that another gate left half done).
void avisarNoRegistrado(const Form1& f, const QString& archivo, const QString& movimiento,
                        const QString& ficha, bool pendiente)
{
    // While an interrupted operation was being put back, Diario::Motivo is asked first for the
    // reason. When it gives an empty text, the message falls back to naming the file that could
    // not be read or written.
    if (pendiente) {
        const QString motivo = Diario::Motivo(f.RutaCompartida);
        avisarSinRegistro(f,
                          QStringLiteral("No se pudo deshacer una operación interrumpida en la carpeta "
                                         "compartida: ") +
                              (motivo.isEmpty()
                                   ? QStringLiteral("no se pudo leer o escribir su archivo ") + archivo
                                   : motivo) +
                              u'.',
                          movimiento, ficha);
        return;
    }
    // The token file, or no file name at all, gets its own message naming the token instead of a
    // reason.
    if (archivo == Almacen::ACT || archivo.isEmpty()) {
        f.servicios().dialogos->mostrar({QStringLiteral("Quiveral - Imposible Guardar"),
                                         QStringLiteral("No se pudo escribir la ficha ") + ficha +
                                             QStringLiteral(" en el archivo de fichas. La ") + movimiento +
                                             QStringLiteral(" no ha sido registrada."),
                                         Icono::Critico, Botones::Aceptar, Respuesta::Aceptar});
        return;
    }
    // Maps each known store file to its reason. Any other name is taken to be the file in the
    // shared folder used to undo an interrupted operation.
    const QString motivo =
        archivo == Almacen::HST   ? kSinHistorial
        : archivo == Almacen::CFR ? kSinCodigos
        : archivo == Almacen::USR ? QStringLiteral("No se pudo leer o escribir el archivo de usuarios.")
        : archivo == Almacen::NSR ? QStringLiteral("No se pudo escribir en el registro de usuarios nuevos.")
        : archivo == Almacen::CRD ? QStringLiteral("No se pudo leer o escribir el archivo de puntos.")
        : archivo == Almacen::CDB
            ? QStringLiteral("No se pudo escribir en el archivo de códigos.")
            : QStringLiteral("No se pudo escribir en la carpeta compartida el archivo ") + archivo +
                  QStringLiteral(", que permite deshacer una operación interrumpida.");
    avisarSinRegistro(f, motivo, movimiento, ficha);
}

// Chooses and shows this entry's photo and returns it, or returns a null image. A camera snapshot
// is used when indicator 2 is shown or the member has no stored face photo; otherwise the stored
// face photo is used. Nothing is taken when indicator 4 is shown.
QImage prepararFotoEntrada(Form1& f)
{
    QImage foto;
    // The camera path runs only while indicator 4 is hidden. RetirarFicha and the photo saving in
    // GuardarFicha test the same condition.
    const bool camara = !mostrado(f.ImgIndicador[4]);
    const QString rostro = Usuarios::RutaFotoUSR(f.RutaCompartida, f.UsuarioActual);
    if (mostrado(f.ImgIndicador[2]) || !Existe(rostro)) {
        if (camara) {
            // The raw snapshot is kept in FotoCamara. Picture2 then takes the place of Picture1
            // even when the snapshot came back null.
            f.FotoCamara = f.dspPreview->Snap();
            if (!f.FotoCamara.isNull())
                foto = alTamano(f.FotoCamara, f.Picture2->size());
            f.Picture1->hide();
            f.Picture2->show();
        }
    } else if (camara) {
        // The stored face photo is scaled to Picture2 and also shown in both member photo boxes.
        const QImage guardada = LeerFoto(rostro, QSize(), f.RutaCompartida);
        if (!guardada.isNull()) {
            foto = alTamano(guardada, f.Picture2->size());
            f.PctUsuario[0]->setPixmap(QPixmap::fromImage(foto));
            f.ImgUsuario->setPixmap(QPixmap::fromImage(foto));
        }
    }
    // Never the picture of an earlier vehicle: the box shows this entry's photo or nothing.
    f.Picture2->setPixmap(foto.isNull() ? QPixmap() : QPixmap::fromImage(foto));
    // The webcam message shows exactly when there is no photo, and it is raised above the photo
    // boxes so it is not covered.
    f.LblWebCamMsg->setVisible(foto.isNull());
    if (foto.isNull())
        f.LblWebCamMsg->raise();
    return foto;
}

// Common close of an entry, used after a success and after refusals that leave nothing to keep on
// the form: the token is busy or the scanned code changed.
void terminarEntrada(Form1& f)
{
    f.RefrescarListas();
    f.ImgIndicador[3]->hide();
    f.LimpiarCampos();
}

// Hides the value label and runs the clock handler by hand, so the times and value are
// recalculated now. It then packs the entry date, exit date, elapsed time and value, with '.' as
// decimal point, into one string so two passes can be compared.
QString pasadaDeCobro(Form1& f)
{
    f.LblValor->hide();
    f.TmrHoraFecha_Timer();
    return Movimientos::TextoPasada(f.LblFechaEnt->text(), f.LblFechaSal->text(), f.TextoTiempo,
                                    f.ValorActual.TextoPlano(u'.'));
}

// Receipt text built from the form after an exit. Each of the five lines carries its label, its
// value and whether Etiquetas marks it for printing.
QString textoRecibo(const Form1& f, const QString& estampaSalida)
{
    Movimientos::DatosRecibo d;
    for (int i = 1; i <= 5; ++i) {
        d.etiquetas[i - 1] = f.TxtEtiqueta[i]->text();
        d.imprimir[i - 1] = f.Etiquetas.Linea[i - 1] != 0;
        d.valores[i - 1] = f.LblCampo[i]->text();
    }
    d.entrada = f.LblFechaEnt->text();
    d.salida = estampaSalida;
    d.categoria = f.CboTarifa[0]->currentText();
    d.tiempo = f.TextoTiempo;
    if (f.FormatoFTA.Puntos != 0)
        d.puntos = qint64(f.PuntosUsuario) + f.PuntosGanados;
    return Movimientos::TextoRecibo(d);
}

} // namespace

// ---- Entry ------------------------------------------------------------------------------

void Form1::GuardarFicha()
{
    // Only while an entry is prepared.
    if (!mostrado(PctBoton[5]))
        return;
    // Without the token file nothing is attempted. The connection timer is set to kProbarYa
    // instead.
    if (!Existe(Almacen::En(RutaCompartida, Almacen::ACT))) {
        TmrConexion->setInterval(kProbarYa);
        return;
    }
    // An editable member field means the member has not been looked up yet, so the look-up runs
    // first and may refuse or clear the form.
    if (!TxtCampo[1]->isReadOnly()) {
        BuscarUsuarioUSR();
        // Refused (the key inside: the form cleared), or not made (the folder busy).
        if (!TxtCampo[0]->isReadOnly() ||
            (!TxtCampo[1]->isReadOnly() && !SinBlancos(TxtCampo[1]->text()).isEmpty()))
            return;
    }
    // Snapshot taken before any file is read, so the form seen now is the one later compared and
    // saved.
    const Movimientos::DatosEntrada datos = entradaMostrada(*this);
    if (datos.ficha < 1)
        return;

    // First read of the token record; it only decides whether the entry can go ahead. The
    // registration itself happens in RegistrarEntrada.
    const Fichas::Carga carga = Fichas::LeerFicha(RutaCompartida, static_cast<int>(datos.ficha));
    if (carga.estado == Fichas::Carga::Estado::SinArchivo) {
        TmrConexion->setInterval(kProbarYa);
        return;
    }
    // The token is taken: the form is closed off and the lists refreshed, with no message here.
    if (carga.estado == Fichas::Carga::Estado::Ocupada) {
        terminarEntrada(*this);
        return;
    }
    if (carga.estado == Fichas::Carga::Estado::CarpetaOcupada) {
        AvisarCarpetaOcupada(QStringLiteral("La entrada de la ficha ") + TextoFicha(datos.ficha) +
                             QStringLiteral(" no ha sido registrada."));
        return;
    }

    // Worked out before the photo is prepared, and used only to pick the closing sound: Quiveral-4
    // when a stored face photo stood for the snapshot, Quiveral-2 otherwise.
    const bool rostroGuardado =
        !mostrado(ImgIndicador[2]) && Existe(Usuarios::RutaFotoUSR(RutaCompartida, UsuarioActual));
    QImage foto = prepararFotoEntrada(*this);

    // On No, the photo boxes go back to their state before the question: Picture1 shown, Picture2
    // hidden and emptied, and the camera panel shown again in non-camera mode. Focus returns to
    // field 2.
    if (!s_.dialogos->preguntar(QStringLiteral("Quiveral - Confirmar Datos"),
                                QStringLiteral("¿Desea realmente guardar la ficha actual?"),
                                Icono::Exclamacion, Respuesta::Si)) {
        Picture1->show();
        Picture2->hide();
        Picture2->setPixmap(QPixmap());
        if (mostrado(ImgIndicador[4]))
            PctAppCamera->show();
        TxtCampo[2]->setFocus();
        return;
    }
    // The question is modal but the timers run under it: the form may have
    // been cleared or changed meanwhile.
    if (!mostrado(PctBoton[5]) || !(entradaMostrada(*this) == datos)) {
        avisarSinRegistro(*this, kCambiada, QStringLiteral("entrada"), TextoFicha(datos.ficha));
        return;
    }

    // The codes of barcode mode go with the token, in one operation.
    std::optional<Movimientos::CodigosEntrada> codigos;
    // Barcode mode is recognised by the barcode field being shown; outside it, RegistrarEntrada
    // gets no codes.
    if (mostrado(TxtBarCode)) {
        const qint64 maximo = Codigos::Cuenta(TxtMaxEntrada->text());
        const int modo = LstModEntrada->currentRow();
        codigos.emplace();
        codigos->codigo = TxtBarCode->text();
        codigos->numeroCFR = NumRegistroCFR;
        // No multi-entry record is saved when the count is 0; when the count is 1, mode 0 is
        // selected and no record exists yet; or when mode 1 is selected and a record already
        // exists. For example, a count of 3 in mode 0 with NumRegistroCFR 0 saves one.
        codigos->guardarCFR = !(maximo == 0 || (maximo == 1 && NumRegistroCFR == 0 && modo == 0) ||
                                (modo == 1 && NumRegistroCFR > 0));
        codigos->modo = modo;
        codigos->cuenta = maximo;
    }

    // The entry time is taken after the confirmation, so the time spent answering is not counted.
    EstampaEntrada = EstampaTiempo(s_.reloj->ahora());
    const Movimientos::ResultadoEntrada r =
        Movimientos::RegistrarEntrada(RutaCompartida, datos, EstampaEntrada, codigos ? &*codigos : nullptr);
    switch (r.estado) {
    case Movimientos::Estado::Hecho:
        break;
    case Movimientos::Estado::Ocupada:
        terminarEntrada(*this);
        return;
    case Movimientos::Estado::NoEscrito:
        avisarNoRegistrado(*this, r.archivo, QStringLiteral("entrada"), TextoFicha(datos.ficha), r.pendiente);
        return;
    case Movimientos::Estado::ClaveEnUso:
        // Let in at another gate since the look-up: refused as the look-up
        // refuses it, with the form kept.
        s_.dialogos->mostrar({Usuarios::kTituloEnUso, Usuarios::TextoEnUso(r.fichaEnUso), Icono::Critico,
                              Botones::Aceptar, Respuesta::Aceptar});
        return;
    case Movimientos::Estado::SinCodigos:
        avisarSinRegistro(*this, kSinCodigos, QStringLiteral("entrada"), TextoFicha(datos.ficha));
        return;
    case Movimientos::Estado::CodigoCambiado:
        // Used up or freed at another gate since it was scanned: no entry.
        NumRegistroCFR = 0;
        avisarSinRegistro(*this, kCodigoCambiado, QStringLiteral("entrada"), TextoFicha(datos.ficha));
        terminarEntrada(*this);
        return;
    case Movimientos::Estado::CarpetaOcupada:
        AvisarCarpetaOcupada(QStringLiteral("La entrada de la ficha ") + TextoFicha(datos.ficha) +
                             QStringLiteral(" no ha sido registrada."));
        return;
    // Every remaining state is reported as an unreadable token file, and the connection timer is
    // set to kProbarYa.
    case Movimientos::Estado::SinArchivo:
    case Movimientos::Estado::Libre:
    case Movimientos::Estado::Invalida:
    case Movimientos::Estado::SinHistorial:
        avisarSinRegistro(*this, kSinFichas, QStringLiteral("entrada"), TextoFicha(datos.ficha));
        TmrConexion->setInterval(kProbarYa);
        return;
    }
    // From here on the form works on the record and user that were written, not on what was typed.
    FichaActual = r.registro;
    UsuarioActual = r.usuario;
    // A zero or negative number from the register leaves NumRegistroCFR as it was.
    if (r.numeroCFR > 0)
        NumRegistroCFR = static_cast<qint32>(r.numeroCFR);

    // The entry photo.
    RutaFotoEntrada.clear();
    // Saved only in camera mode and only when a photo was obtained, so RutaFotoEntrada stays empty
    // otherwise.
    if (!mostrado(ImgIndicador[4]) && !foto.isNull()) {
        if (mostrado(ImgIndicador[2])) {
            // Only the camera snapshot case is stamped here, with the entry line at (50, 5).
            // GuardarFotoHST relies on this when it decides whether to add the entry line.
            SellarFoto(foto, 50, 5, Movimientos::LineaFotoEntrada(FichaActual.PE, FichaActual.HoraEntrada));
            Picture2->setPixmap(QPixmap::fromImage(foto));
        }
        const QString ruta = Fichas::RutaFotoACT(RutaCompartida, static_cast<int>(datos.ficha));
        // An older photo of the token goes first, so a failed write never
        // leaves an earlier visit's photo for this one.
        Archivos::Quitar(ruta, RutaCompartida);
        // The sound and the stored path follow only a successful write. After a failure,
        // CopiarFotosUSR receives an empty entry-photo path.
        if (GuardarFotoJpeg(foto, ruta, RutaCompartida)) {
            MidiWav(*s_.sonido, Ruta(rostroGuardado ? QStringLiteral("Sonidos/Quiveral-4.wav")
                                                    : QStringLiteral("Sonidos/Quiveral-2.wav")));
            RutaFotoEntrada = ruta;
        }
    }

    // A ticket carries only a code that is stored: a code missing from the
    // files would be refused at the exit.
    const bool tiquete = EstadoBoton[10] == 1 && TxtMaxEntrada->isEnabled();
    // sinCodigo means the code itself was not stored. sinMasEntradas means the code was stored but
    // its multi-entry record, though wanted, was not. Either one suppresses the ticket and says
    // how the entry was kept.
    const bool sinCodigo = codigos && !r.codigoCDB;
    const bool sinMasEntradas = codigos && r.codigoCDB && codigos->guardarCFR && !r.codigoCFR;
    if (sinCodigo || sinMasEntradas)
        s_.dialogos->mostrar(
            {QStringLiteral("Quiveral - Imposible Guardar"),
             QStringLiteral("No se pudo guardar el código ") + SinBlancos(codigos->codigo) +
                 (sinCodigo ? QString() : QStringLiteral(" para más entradas")) +
                 QStringLiteral(" en la carpeta compartida. La entrada de la ficha ") +
                 TextoFicha(datos.ficha) +
                 (sinCodigo ? QStringLiteral(" quedó registrada sin código")
                            : QStringLiteral(" quedó registrada con un código de una sola entrada")) +
                 (tiquete ? QStringLiteral("; el tiquete no ha sido impreso.") : QStringLiteral(".")),
             Icono::Critico, Botones::Aceptar, Respuesta::Aceptar});
    else if (tiquete)
        ImprimirTiquete();
    // Runs whatever the code outcome was, because the entry itself is registered by now.
    Usuarios::CopiarFotosUSR(RutaCompartida, r.usuario, r.primeraVisita, RutaFotoEntrada);
    // The new-members register is blamed only when it is not a regular file while the users file
    // is one; in every other case the users file is named.
    if (r.sinUsuario)
        s_.dialogos->mostrar(
            {QStringLiteral("Quiveral - Imposible Guardar"),
             (noEsArchivo(RutaCompartida, Almacen::NSR) && !noEsArchivo(RutaCompartida, Almacen::USR)
                  ? QStringLiteral("No se pudo escribir en el registro de usuarios nuevos.")
                  : QStringLiteral("No se pudo escribir en el archivo de usuarios.")) +
                 QStringLiteral(" La entrada de la ficha ") + TextoFicha(datos.ficha) +
                 QStringLiteral(" quedó registrada sin usuario."),
             Icono::Critico, Botones::Aceptar, Respuesta::Aceptar});
    // Reached on every path where the entry was registered, including those that showed a warning.
    terminarEntrada(*this);
}

// ---- Exit -------------------------------------------------------------------------------

void Form1::RetirarFicha()
{
    // Only while an occupied token is shown.
    if (!std::all_of(std::begin(TxtCampo), std::end(TxtCampo),
                     [](const QLineEdit* c) { return c->isReadOnly(); }))
        return;
    // As in GuardarFicha, a missing token file only sets the connection timer to kProbarYa.
    if (!Existe(Almacen::En(RutaCompartida, Almacen::ACT))) {
        TmrConexion->setInterval(kProbarYa);
        return;
    }

    // Settle the charge: two ticks in a row must agree.
    for (int i = 0; i < kPasadasMaximas; ++i) {
        const QString a = pasadaDeCobro(*this);
        const QString b = pasadaDeCobro(*this);
        if (Movimientos::PasadasIguales(a, b))
            break;
    }

    // The token text is kept apart so its length can later cut it back out of the joined string.
    const QString fichaMostrada = TxtCampo[0]->text();
    // Token text, field 0 label and entry date joined together, to detect a different or cleared
    // form after the question.
    const QString mostrada = fichaMostrada + LblCampo[0]->text() + LblFechaEnt->text();
    if (!s_.dialogos->preguntar(QStringLiteral("Quiveral - Confirmar Ficha"),
                                QStringLiteral("¿Desea realmente retirar la ficha actual?"),
                                Icono::Exclamacion, Respuesta::Si)) {
        // A No cancels the exit as Escape would, without a message.
        Form_KeyDown(kEsc, 0);
        return;
    }
    // The form may have been cleared or loaded with another token under the question.
    if (!mostrado(PctBoton[6]) ||
        TxtCampo[0]->text() + LblCampo[0]->text() + LblFechaEnt->text() != mostrada) {
        // The token number is recovered from the saved string, not from the form, which may now
        // show another token. For example, "12" + "ABC123" + date gives left(2) = "12".
        avisarSinRegistro(
            *this, kCambiada, QStringLiteral("salida"),
            TextoFicha(Entrada::NumeroFicha(mostrada.left(fichaMostrada.size()), UltimaFicha).value_or(0)));
        return;
    }

    const QDateTime ahora = s_.reloj->ahora();
    // The shown exit time is checked against the clock read just after the confirmation.
    if (Movimientos::SalidaVencida(LblFechaSal->text(), ahora)) {
        // The exit time shown is stale: refused, and the operator is told
        // the token is still inside.
        const QString ficha = TextoFicha(Entrada::NumeroFicha(fichaMostrada, UltimaFicha).value_or(0));
        Form_KeyDown(kEsc, 0);
        MidiWav(*s_.sonido, Ruta(QStringLiteral("Sonidos/Quiveral-7.wav")));
        s_.dialogos->mostrar({QStringLiteral("Quiveral - Confirmar Ficha"),
                              QStringLiteral("La hora de salida cambió mientras se confirmaba. La ficha ") +
                                  ficha +
                                  QStringLiteral(" sigue adentro y su salida no ha sido registrada: "
                                                 "retírela de nuevo."),
                              Icono::Exclamacion, Botones::Aceptar, Respuesta::Aceptar});
        return;
    }

    // The clock is stopped so the exit stamp and value sent to the register cannot change while
    // writing. The scope guard restarts it on every return below.
    TmrHoraFecha->stop();
    const auto reanudar = qScopeGuard([this] { TmrHoraFecha->start(); });

    const bool camara = !mostrado(ImgIndicador[4]);
    const qint64 n = Entrada::NumeroFicha(TxtCampo[0]->text(), UltimaFicha).value_or(0);
    Movimientos::DatosSalida datos;
    datos.ficha = n;
    datos.cargada = FichaActual;
    datos.estampaSalida = LblFechaSal->text();
    datos.porteria = CodigoPorteria;
    datos.valor = ValorActual.Diezmilesimas();
    datos.puntosGanados = PuntosGanados;
    // Points are reset only when the tag text is exactly "1".
    datos.reiniciarPuntos = ImgPuntosTag == u"1";
    // The token's entry photo is deleted only in camera mode.
    datos.borrarFotoACT = camara;
    const Movimientos::ResultadoSalida r = Movimientos::RegistrarSalida(RutaCompartida, datos);
    switch (r.estado) {
    case Movimientos::Estado::Hecho:
        break;
    case Movimientos::Estado::Libre:
        // Exited at another gate since it was shown: nothing is charged or recorded twice.
        s_.dialogos->mostrar({QStringLiteral("Quiveral - Confirmar Ficha"),
                              QStringLiteral("La ficha ") + TextoFicha(n) +
                                  QStringLiteral(" ya fue retirada en otra portería."),
                              Icono::Exclamacion, Botones::Aceptar, Respuesta::Aceptar});
        RefrescarListas();
        LimpiarCampos();
        return;
    case Movimientos::Estado::NoEscrito:
        avisarNoRegistrado(*this, r.archivo, QStringLiteral("salida"), TextoFicha(n), r.pendiente);
        return;
    case Movimientos::Estado::SinHistorial:
        // Nothing of the exit stays without its history record: the token
        // is still inside.
        TmrConexion->setInterval(kProbarYa);
        avisarSinRegistro(*this, kSinHistorial, QStringLiteral("salida"), TextoFicha(n));
        RefrescarListas();
        LimpiarCampos();
        return;
    case Movimientos::Estado::CarpetaOcupada:
        AvisarCarpetaOcupada(QStringLiteral("La salida de la ficha ") + TextoFicha(n) +
                             QStringLiteral(" no ha sido registrada."));
        return;
    // The remaining states are reported together. The history file is blamed alone only when
    // something other than a regular file stands at its name.
    case Movimientos::Estado::SinArchivo:
    case Movimientos::Estado::SinCodigos:
    case Movimientos::Estado::Ocupada:
    case Movimientos::Estado::Invalida:
    case Movimientos::Estado::CodigoCambiado:
    case Movimientos::Estado::ClaveEnUso:
        avisarSinRegistro(*this,
                          noEsArchivo(RutaCompartida, Almacen::HST)
                              ? kSinHistorial
                              : QStringLiteral("No se pudo leer el archivo de fichas o el de historial."),
                          QStringLiteral("salida"), TextoFicha(n));
        TmrConexion->setInterval(kProbarYa);
        return;
    }
    // The record returned by the register replaces the loaded one, so the history photo and
    // receipt use the written exit time.
    FichaActual = r.registro;
    // The receipt shows the total the member was credited with.
    if (r.puntos)
        PuntosUsuario = static_cast<qint32>(std::clamp<qint64>(qint64(*r.puntos) - PuntosGanados,
                                                               std::numeric_limits<qint32>::min(),
                                                               std::numeric_limits<qint32>::max()));
    // Called while Picture2 still holds the entry photo, before LimpiarCampos clears the form.
    GuardarFotoHST(r.numeroHST);

    // An invoice is printed only when button state 14 is 1, the invoice box is ticked and
    // CopiarFactura(false) succeeds.
    if (EstadoBoton[14] == 1 && ChkFactura->isChecked() && CopiarFactura(false))
        ImprimirFactura(ValorActual, textoRecibo(*this, datos.estampaSalida),
                        FormatosImpresion::TasaImpuesto(FormatoFTA));

    // Field 0's text has its blanks removed and is read as a number; text that is not a number
    // gives 0.
    if (mostrado(ImgIndicador[3]) || !camara)
        Movimientos::CerrarCarpetaDetalle(RutaCompartida, LblCampo[1]->text(),
                                          SinBlancos(LblCampo[0]->text()).toInt(), CodigoPorteria, ahora);

    RefrescarListas();
    LimpiarCampos();
    MidiWav(*s_.sonido, Ruta(QStringLiteral("Sonidos/Quiveral-4.wav")));
}

void Form1::GuardarFotoHST(qint64 numero)
{
    // The history photo: the entry photo shown, with the exit line (and the
    // entry line when the photo was not stamped at the entry).
    const QPixmap mostrada = Picture2->pixmap();
    // Nothing is stored without a positive history number, in non-camera mode, or when the box
    // holds no photo, which the webcam message also signals.
    if (numero < 1 || mostrado(ImgIndicador[4]) || mostrada.isNull() || mostrado(LblWebCamMsg))
        return;
    QImage foto = mostrada.toImage().convertToFormat(QImage::Format_RGB32);
    // The exit line is stamped at (80, 200). The entry line is added at (80, 35) only when
    // indicator 2 is hidden, because GuardarFicha stamps the entry line itself only when that
    // indicator is shown.
    SellarFoto(foto, 80, 200,
               Movimientos::LineaHistorial(QStringLiteral("PS"), FichaActual.PS, FichaActual.HoraSalida));
    if (!mostrado(ImgIndicador[2]))
        SellarFoto(
            foto, 80, 35,
            Movimientos::LineaHistorial(QStringLiteral("PE"), FichaActual.PE, FichaActual.HoraEntrada));
    const QString ruta = Movimientos::RutaFotoHST(RutaCompartida, numero);
    // Any earlier file at this path is removed first. The result of the write is not checked, so a
    // failure leaves no history photo and shows no message.
    Archivos::Quitar(ruta, RutaCompartida);
    GuardarFotoJpeg(foto, ruta, RutaCompartida);
}

// compartida selects which folder's log is read: true for the shared folder, false for Recursos.
void Form1::AvisarCarpetaOcupada(const QString& consecuencia, bool compartida)
{
    // Busy because an operation left half done there cannot be put back:
    // the box names the file in the way, which someone must mend.
    const QString pendiente = Diario::Motivo(compartida ? RutaCompartida : Ruta(QStringLiteral("Recursos")));
    // With no pending reason, Cerrojo's standard busy text is used. Otherwise the message names
    // the half-done operation, its reason and the consequence. It asks for an administrator when
    // Diario::Impide reports ajeno, and for a retry once the file can be read and written
    // otherwise.
    const QString texto =
        pendiente.isEmpty()
            ? Cerrojo::TextoOcupada(compartida, consecuencia)
            : (compartida
                   ? QStringLiteral("Una operación que una portería dejó a medias en la carpeta compartida")
                   : QStringLiteral("Una operación que una copia del programa dejó a medias en la carpeta "
                                    "Recursos")) +
                  QStringLiteral(" no se pudo deshacer: ") + pendiente + QStringLiteral(". ") + consecuencia +
                  (Diario::Impide(compartida ? RutaCompartida : Ruta(QStringLiteral("Recursos"))).ajeno
                       ? QStringLiteral(" Un administrador debe revisar ese registro.")
                       : QStringLiteral(
                             " Vuelva a intentarlo cuando ese archivo pueda leerse y escribirse."));
    s_.dialogos->mostrar(
        {Cerrojo::kTituloOcupada, texto, Icono::Exclamacion, Botones::Aceptar, Respuesta::Aceptar});
}

// ---- Steps of other parts of the gate, called where entry and exit need them ------------
