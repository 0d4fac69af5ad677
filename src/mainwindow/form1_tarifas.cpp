// Tariffs and currency: the tariff files at start-up, the tariff editor and
// the charge of the token shown.
#include "ayudantes.h"
#include "dialogos.h"
#include "form1.h"
#include "form6.h"
#include "registros.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// Folder, resolved through Ruta, that holds the currency file and the three tariff tables; every
// path in this file is built from it.
const QString kRecursos = QStringLiteral("Recursos");

} // namespace

// A currency file that exists but cannot be read leaves Moneda unchanged and is not rewritten.
// Only a missing file gets the default value, which is then written back; the result of that write
// is not checked, so Moneda keeps the default either way.
void Form1::CargarMoneda()
{
    const QString ruta = Ruta(kRecursos + u'/' + Tarifas::DVS);
    if (Existe(ruta)) {
        if (const auto m = Tarifas::LeerMoneda(ruta))
            Moneda = *m;
        return;
    }
    Moneda = Tarifas::MonedaPorDefecto();
    Tarifas::EscribirMoneda(ruta, Moneda);
}

void Form1::CrearArchivosTarifas()
{
    Tarifas::CrearArchivosTarifas(Ruta(kRecursos));
}

// The current tables go in as the starting values, so whatever the loader does not replace stays
// as it was. ReconstruirTarifasEMP has to come after TablaEMP is assigned, or the charge table
// would be built from the old rows.
void Form1::CargarTarifas()
{
    Tarifas::Tablas t{TablaEMP, TablaXTR, TablaRJE, Categorias};
    Tarifas::CargarTarifas(Ruta(kRecursos), t);
    TablaEMP = t.TablaEMP;
    TablaXTR = t.TablaXTR;
    TablaRJE = t.TablaRJE;
    Categorias = t.Categorias;
    ReconstruirTarifasEMP();
    emit categoriasCambiadas();
}

// Every change to TablaEMP must go through here: it rebuilds the lookup table and drops the block
// cached by CalcularValor, so the next charge looks its category up again in the new table.
void Form1::ReconstruirTarifasEMP()
{
    TarifasEMP = Cobro::TablaTarifas(TablaEMP);
    bloqueCobroVigente_ = false;
}

// All three tariff files must exist before the editor opens; the first one missing shows the box
// and stops. The editor runs modal, and its callbacks reach its boxes through form6_.
void Form1::AbrirEditorTarifas()
{
    for (const QString& archivo : {Tarifas::EMP, Tarifas::XTR, Tarifas::RJE}) {
        if (!Existe(Ruta(kRecursos + u'/' + archivo))) {
            s_.dialogos->mostrar(
                {QStringLiteral("Quiveral - Imposible Abrir Archivo"),
                 QStringLiteral("No se puede encontrar el archivo generador de tarifas. La carpeta "
                                "'%1' está protegida contra escritura o el archivo ya no existe.")
                     .arg(QDir::toNativeSeparators(s_.carpetaPrograma)),
                 Icono::Exclamacion, Botones::Aceptar, Respuesta::Aceptar});
            return;
        }
    }
    MidiWav(*s_.sonido, Ruta(QStringLiteral("Sonidos/Quiveral-5.wav")));
    Form6::Enlaces enlaces;
    // In this file form6_ is set only here, so the Guardar steps find the editor only after this
    // callback has run at least once.
    enlaces.ImprimirTarifas = [this](Form6& e) {
        form6_ = &e;
        ImprimirTarifas();
    };
    // Order matters: the tables are rebuilt in memory from the edited pages first, then written to
    // disk, then the currency is saved.
    enlaces.Guardar = [this](Form6&) {
        ActualizarTarifas();
        CopiarTarifas();
        CopiarMoneda();
    };
    enlaces.abrirUrl = [this](const QUrl& url) {
        AbrirEnlaceWeb(url.toString());
    };
    enlaces.Moneda = Moneda;
    Form6 editor(enlaces, this);
    editor.exec();
    // The editor lives on the stack; clearing form6_ after exec makes the four editor methods do
    // nothing once it is gone.
    form6_ = nullptr;
}

void Form1::ImprimirTarifas()
{
    if (!form6_)
        return;
    // The array order must follow Tarifas::Pagina, because page i is cast from the index.
    const QStringList* tablas[] = {&TablaEMP, &TablaXTR, &TablaRJE};
    for (int i = 0; i < Tarifas::kPaginas; ++i)
        form6_->TxtTarifas[i]->setPlainText(Tarifas::TextoPagina(*tablas[i]));
}

// Only pages whose tag is '1' and whose text is not empty are rebuilt; an empty page leaves its
// table as it was. A rebuilt EMP page also rebuilds the charge table and the category list, and
// tells listeners.
void Form1::ActualizarTarifas()
{
    if (!form6_)
        return;
    QStringList* tablas[] = {&TablaEMP, &TablaXTR, &TablaRJE};
    for (int i = 0; i < Tarifas::kPaginas; ++i) {
        const QString texto = form6_->TxtTarifas[i]->toPlainText();
        if (form6_->TagTarifas[i] != u'1' || Tarifas::PaginaVacia(texto))
            continue;
        *tablas[i] = Tarifas::ReconstruirPagina(static_cast<Tarifas::Pagina>(i), texto);
        if (i == Tarifas::PaginaEMP) {
            ReconstruirTarifasEMP();
            Categorias = Tarifas::CategoriasDe(TablaEMP);
            emit categoriasCambiadas();
        }
    }
}

// Writes each table whose tag is '1', including one whose page ActualizarTarifas skipped as empty;
// in that case the table is written unchanged.
void Form1::CopiarTarifas()
{
    if (!form6_)
        return;
    const QStringList* tablas[] = {&TablaEMP, &TablaXTR, &TablaRJE};
    for (int i = 0; i < Tarifas::kPaginas; ++i) {
        if (form6_->TagTarifas[i] != u'1')
            continue;
        const auto p = static_cast<Tarifas::Pagina>(i);
        // Each file is replaced whole or not at all; a failure leaves it and
        // the later ones as they were.
        if (!Tarifas::EscribirTabla(Ruta(kRecursos + u'/' + Tarifas::NombreArchivo(p)), *tablas[i])) {
            avisarArchivoNoGuardado(kRecursos + u'/' + Tarifas::NombreArchivo(p));
            return;
        }
    }
}

// Moneda changes only when the file write succeeds, so the value in memory and the value on disk
// stay the same.
void Form1::CopiarMoneda()
{
    if (!form6_ || form6_->TagMoneda != u'1')
        return;
    const QString nueva = Tarifas::AjustarMoneda(SinBlancos(form6_->TxtMoneda->text()));
    if (Tarifas::EscribirMoneda(Ruta(kRecursos + u'/' + Tarifas::DVS), nueva))
        Moneda = nueva;
    else
        avisarArchivoNoGuardado(kRecursos + u'/' + Tarifas::DVS);
}

void Form1::avisarArchivoNoGuardado(const QString& archivo)
{
    s_.dialogos->mostrar(
        {QStringLiteral("Quiveral - Imposible Guardar"),
         QStringLiteral("No se pudo guardar el archivo \"%1\". El archivo quedó como estaba.").arg(archivo),
         Icono::Critico, Botones::Aceptar, Respuesta::Aceptar});
}

// Stores the stay as Dias, Horas and Minutos members, which CalcularValor reads next, so this must
// be called first.
QString Form1::CalcularTiempo(const QString& Entrada, const QString& Salida)
{
    const Cobro::Estancia e = Cobro::CalcularTiempo(Entrada, Salida);
    Dias = static_cast<qint32>(e.Dias);
    Horas = static_cast<qint32>(e.Horas);
    Minutos = static_cast<qint32>(e.Minutos);
    return e.Texto;
}

// The tariff block is looked up only when the category differs from the last call or after
// ReconstruirTarifasEMP; for example, two charges in a row for the same category do a single
// lookup.
Cobro::Resultado Form1::CalcularValor(const QString& categoria, bool miembro, bool puntosReiniciados)
{
    Cobro::Estancia e;
    e.Dias = Dias;
    e.Horas = Horas;
    e.Minutos = Minutos;
    if (!bloqueCobroVigente_ || categoria != categoriaCobro_) {
        bloqueCobro_ = TarifasEMP.Buscar(categoria);
        categoriaCobro_ = categoria;
        bloqueCobroVigente_ = true;
    }
    const Cobro::Resultado r = Cobro::CalcularValor(
        TarifasEMP, bloqueCobro_, e, {miembro, puntosReiniciados, PuntosUsuario, PuntosGanados});
    // Only Horas and Minutos are taken from the result; Dias keeps the value from CalcularTiempo.
    // The points members are written back so that they carry into the next call.
    Horas = static_cast<qint32>(r.Tiempo.Horas);
    Minutos = static_cast<qint32>(r.Tiempo.Minutos);
    PuntosUsuario = static_cast<qint32>(r.PuntosUsuario);
    PuntosGanados = static_cast<qint32>(r.PuntosGanados);
    return r;
}
