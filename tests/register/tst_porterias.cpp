// Two gates writing one folder at once: two real processes, started
// together and running free, each doing one operation over and over. Every
// record a gate was told was stored is there, once; nothing is stored that
// no gate was told of; no token leaves twice and no code admits more
// entries than it holds. Two gates typing the same new key, round after
// round: one saves it, the other gets the box.
#include "almacen.h"
#include "archivoregistros.h"
#include "ayudantes.h"
#include "bloqueo.h"
#include "dospuertas.h"
#include "etiquetas.h"
#include "formatos.h"
#include "formatos_impresion.h"
#include "guion.h"
#include "registroextras.h"
#include "registros.h"
#include "registrouso.h"
#include "sanitizador.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <memory>

namespace {

const QString kEstampa = QStringLiteral("08:15  (13/12/2026)");
// Keys typed at two gates at once (fewer under the sanitizer).
constexpr int kRondas = Repeticiones(200);

struct Informe {
    int total = -1;
    QStringList detalles;
};

// Every record of a RegistroACT file from record `desde`.
QList<RegistroACT> registrosACT(const QString& ruta, qint64 desde = 1)
{
    QList<RegistroACT> l;
    ArchivoRegistros::recorrer(ruta, RegistroACT::kLongitud, desde, [&](qint64, QByteArrayView b) {
        l.append(RegistroACT::decodificar(b));
        return true;
    });
    return l;
}

QStringList sinDobles(const QStringList& l, bool* dobles)
{
    *dobles = QSet<QString>(l.begin(), l.end()).size() != l.size();
    return l;
}

} // namespace

class TstPorterias : public QObject {
    Q_OBJECT

    std::unique_ptr<CarpetaPrueba> c_;
    QString programa_, compartida_;
    int n_ = 0; // operations per gate in this row

    QString en(const QString& archivo) const { return Almacen::En(compartida_, archivo); }

    // Runs the operation in two processes at once, meeting before each
    // attempt, and gives what each said.
    std::pair<Informe, Informe> correr(const QString& operacion, int n)
    {
        const QString encuentro = c_->en(QStringLiteral("Encuentro"));
        if (!QDir().mkpath(encuentro))
            qFatal("no meeting folder");
        std::array<QStringList, 2> argumentos;
        for (int i = 0; i < 2; ++i)
            argumentos[i] = {operacion,          compartida_, programa_, QString::number(i + 1),
                             QString::number(n), encuentro};
        const auto salidas = CorrerDosPuertas(argumentos);
        Informe r[2];
        for (int i = 0; i < 2; ++i) {
            for (const QByteArray& l : salidas[i].salida.split('\n')) {
                if (l.startsWith("hecho "))
                    r[i].detalles << QString::fromUtf8(l.mid(6));
                else if (l.startsWith("total "))
                    r[i].total = l.mid(6).toInt();
            }
        }
        return {r[0], r[1]};
    }

    // A fresh program folder with its shared folder's record files.
    void preparar()
    {
        c_ = std::make_unique<CarpetaPrueba>();
        programa_ = c_->ruta();
        compartida_ = c_->en(QStringLiteral("Multimedia"));
        QVERIFY(QDir().mkpath(compartida_ + QStringLiteral("/Imágenes ACT")));
        QVERIFY(QDir().mkpath(c_->en(QStringLiteral("Recursos"))));
        QVERIFY(Almacen::CrearArchivoACT(compartida_));
        QVERIFY(Almacen::CrearArchivoHST(compartida_));
        QVERIFY(Almacen::CrearArchivoNSR(compartida_));
        QVERIFY(Almacen::CrearArchivoCDB(compartida_));
        QVERIFY(Almacen::CrearArchivoCRD(compartida_));
    }

private slots:
    void dosPorteriasALaVez_data()
    {
        QTest::addColumn<QString>("operacion");
        // Operations per gate (fewer under the sanitizer: the same cases).
        // A code of n entries scanned at both, n automatic tokens filled by
        // both, the same n tokens exited at both.
        QTest::addColumn<int>("n");
        QTest::newRow("history append") << "historial" << Repeticiones(400);
        QTest::newRow("new multi-use codes") << "codigos" << Repeticiones(300);
        QTest::newRow("a code's entries scanned at both") << "cuentaatras" << Repeticiones(200);
        QTest::newRow("automatic-token entries") << "automaticas" << Repeticiones(300);
        QTest::newRow("the same tokens exited at both") << "salidas" << Repeticiones(500);
        QTest::newRow("new members") << "miembros" << Repeticiones(300);
        QTest::newRow("new members at both gates at once") << "miembrosentradas" << Repeticiones(200);
        QTest::newRow("points credits on one member") << "puntos" << Repeticiones(400);
        // Each of these rewrites a whole file per operation.
        QTest::newRow("extras sales, one program folder") << "extras" << Repeticiones(100);
        QTest::newRow("usage-log events, one program folder") << "uso" << Repeticiones(200);
        QTest::newRow("invoice numbers, one program folder") << "facturas" << Repeticiones(150);
        // Read at the start, written at the closing: what the other saved stays.
        QTest::newRow("captions changed at two gates, both closed") << "etiquetas" << 1;
        QTest::newRow("function-lock password, one program folder") << "contraseña" << Repeticiones(150);
        QTest::newRow("usage-log running minutes, one program folder") << "minutos" << Repeticiones(500);
        // The invoice format saved at one copy while the other issues invoices.
        QTest::newRow("invoice format saved beside invoices, one program folder")
            << "formatofactura" << Repeticiones(150);
    }

    void dosPorteriasALaVez()
    {
        QFETCH(QString, operacion);
        QFETCH(int, n);
        // The gates meet before each attempt (puerta_carga's meeting
        // folder): their attempts overlap however busy the machine is.
        preparar();
        n_ = n;
        desde(operacion);
        if (QTest::currentTestFailed())
            return;
        const auto [a, b] = correr(operacion, n);
        comprobar(operacion, a, b);
    }

    // Two gates typing the same new key at once, round after round: one
    // saves it, the other gets the box (refused under the lock, or already
    // at its look-up when the other gate was quicker), and the key is
    // inside once, as one member with one first visit.
    void mismaClaveALaVez_data()
    {
        QTest::addColumn<QString>("encuentro"); // where the gates meet in each round
        QTest::addColumn<int>("bajoCerrojo");   // the fewest rounds refused under the lock
        // Both looked the key up before either saves: every refusal is the lock's.
        QTest::newRow("both looked the key up, then both save") << "guardado" << kRondas;
        QTest::newRow("both press Enter at once, free from there") << "busqueda" << 1;
    }

    void mismaClaveALaVez()
    {
        QFETCH(QString, encuentro);
        QFETCH(int, bajoCerrojo);
        preparar();
        const QString barrera = c_->en(QStringLiteral("Barrera"));
        QVERIFY(QDir().mkpath(barrera));
        QProcess p[2];
        for (int i = 0; i < 2; ++i) {
            p[i].setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p[i].start(QStringLiteral(QUIVERAL_PUERTA_CLAVE),
                       {compartida_, barrera, QString::number(i + 1), QString::number(kRondas), encuentro});
        }
        QStringList dijo[2]; // per round: what the gate got and the token
        for (int i = 0; i < 2; ++i) {
            if (!Plazo::EsperarFin(p[i]) || p[i].exitStatus() != QProcess::NormalExit || p[i].exitCode() != 0)
                QFAIL(Plazo::Informe(p[i], "gate " + QByteArray::number(i + 1)).constData());
            for (const QByteArray& l : p[i].readAllStandardOutput().split('\n')) {
                if (l.isEmpty())
                    continue;
                const QByteArray prefijo = "ronda " + QByteArray::number(dijo[i].size() + 1) + ' ';
                QVERIFY2(l.startsWith(prefijo), l.constData());
                dijo[i] << QString::fromUtf8(l.mid(prefijo.size()));
            }
            QCOMPARE(dijo[i].size(), kRondas);
        }

        // Each round: one gate saved its own token, the other was refused
        // for that token.
        QMap<QString, QString> guardadas; // token -> key
        QStringList fallas;
        int rechazadasBajoCerrojo = 0;
        for (int i = 1; i <= kRondas; ++i) {
            const QString r[2] = {dijo[0][i - 1], dijo[1][i - 1]};
            const int g = r[0].startsWith(QStringLiteral("hecho ")) ? 0 : 1;
            const QString ficha = TextoFicha(2 * i - 1 + g);
            const QString otra = r[1 - g];
            const auto es = [&](const QString& dicho, const char* que) {
                return dicho == QLatin1StringView(que) + u' ' + ficha;
            };
            if (!es(r[g], "hecho") || (!es(otra, "enuso") && !es(otra, "busqueda")))
                fallas << QStringLiteral("round %1: %2 / %3").arg(i).arg(r[0], r[1]);
            rechazadasBajoCerrojo += otra.startsWith(QStringLiteral("enuso ")) ? 1 : 0;
            guardadas.insert(ficha, QStringLiteral("K%1").arg(i));
        }
        QVERIFY2(fallas.isEmpty(), qPrintable(QStringLiteral("%1 of %2 rounds, first %3")
                                                  .arg(fallas.size())
                                                  .arg(kRondas)
                                                  .arg(fallas.value(0))));
        QVERIFY2(rechazadasBajoCerrojo >= bajoCerrojo,
                 qPrintable(QStringLiteral("%1 refusals under the lock").arg(rechazadasBajoCerrojo)));

        // One member per key, with its first visit at its number + 1.
        QStringList claves;
        ArchivoRegistros::recorrer(en(Almacen::USR), RegistroUSR::kLongitud, 1,
                                   [&](qint64, QByteArrayView r) {
                                       claves << SinBlancos(RegistroUSR::decodificar(r).Campo1);
                                       return true;
                                   });
        bool dobles = false;
        QCOMPARE(sinDobles(claves, &dobles).size(), kRondas);
        QVERIFY(!dobles);
        const QList<QString> todas = guardadas.values();
        QCOMPARE(QSet<QString>(claves.begin(), claves.end()), QSet<QString>(todas.begin(), todas.end()));
        const QList<RegistroACT> nsr = registrosACT(en(Almacen::NSR));
        QCOMPARE(nsr.size(), kRondas + 1);
        for (int m = 1; m <= kRondas; ++m) {
            QCOMPARE(SinBlancos(nsr[m].Campo1), claves[m - 1]);
            QCOMPARE(nsr[m].Usuario, qint32(m));
        }
        // The tokens inside are the ones saved, each naming its key's member.
        QMap<QString, QString> dentro;
        for (const RegistroACT& r : registrosACT(en(Almacen::ACT))) {
            if (r.Ocupada == 0)
                continue;
            dentro.insert(SinBlancos(r.Ficha), SinBlancos(r.Campo1));
            QVERIFY(r.Usuario >= 1 && r.Usuario <= kRondas);
            QCOMPARE(claves[r.Usuario - 1], SinBlancos(r.Campo1));
        }
        QCOMPARE(dentro, guardadas);
    }

private:
    // What each operation starts from.
    void desde(const QString& operacion)
    {
        if (operacion == u"cuentaatras") {
            RegistroCFR r;
            r.Codigo = QStringLiteral("CUENTA200XYZ");
            r.Campo1 = QStringLiteral("X");
            r.Restantes = n_;
            QVERIFY(EscribirRegistro(en(Almacen::CFR), 1, r));
        } else if (operacion == u"salidas") {
            for (int f = 1; f <= n_; ++f) {
                RegistroACT r;
                r.Ocupada = -1;
                r.HoraEntrada = kEstampa;
                r.Ficha = TextoFicha(f);
                r.Registro = f;
                QVERIFY(EscribirRegistro(en(Almacen::ACT), f, r));
            }
        } else if (operacion == u"puntos") {
            RegistroUSR u;
            u.Campo1 = QStringLiteral("SOCIO");
            QVERIFY(EscribirRegistro(en(Almacen::USR), 1, u));
        } else if (operacion == u"extras") {
            QVERIFY(RegistroExtras::CrearSiVacio(RegistroExtras::Ruta(programa_), RegistroEXT{}));
        }
    }

    // The numbers of the invoices in the program folder's invoice log, in its order.
    QStringList facturasDelRegistro()
    {
        QStringList numeros;
        for (const QByteArray& l : LeerArchivo(FormatosImpresion::RutaHFC(programa_)).split('\n'))
            if (l.startsWith("FACTURA "))
                numeros << QString::fromLatin1(l.split(' ').value(1));
        return numeros;
    }

    // Every record reported done is stored once; nothing else is stored.
    void comprobar(const QString& operacion, const Informe& a, const Informe& b)
    {
        QVERIFY(a.total >= 0 && b.total >= 0);
        QCOMPARE(a.total, a.detalles.size());
        QCOMPARE(b.total, b.detalles.size());
        const int total = a.total + b.total;
        bool dobles = false;
        const QStringList informados = sinDobles(a.detalles + b.detalles, &dobles);
        QVERIFY2(!dobles, "one record reported done by both gates");
        const QSet<QString> esperados(informados.begin(), informados.end());

        if (operacion == u"historial") {
            const QList<RegistroACT> hst = registrosACT(en(Almacen::HST), 2);
            QStringList guardados;
            for (qsizetype i = 0; i < hst.size(); ++i) {
                QCOMPARE(hst[i].Registro, qint32(i + 2)); // numbered where it stands
                guardados << SinBlancos(hst[i].Campo1);
            }
            QCOMPARE(sinDobles(guardados, &dobles).size(), total);
            QVERIFY(!dobles);
            QCOMPARE(QSet<QString>(guardados.begin(), guardados.end()), esperados);
        } else if (operacion == u"codigos") {
            QStringList guardados;
            ArchivoRegistros::recorrer(
                en(Almacen::CFR), RegistroCFR::kLongitud, 1, [&](qint64, QByteArrayView r) {
                    const QString codigo = SinBlancos(RegistroCFR::decodificar(r).Codigo);
                    if (!codigo.isEmpty())
                        guardados << codigo;
                    return true;
                });
            QCOMPARE(sinDobles(guardados, &dobles).size(), total);
            QVERIFY(!dobles);
            QCOMPARE(QSet<QString>(guardados.begin(), guardados.end()), esperados);
        } else if (operacion == u"cuentaatras" || operacion == u"automaticas") {
            // Each entry reported is a token inside, carrying that gate's data.
            QCOMPARE(total, n_);
            const QList<RegistroACT> act = registrosACT(en(Almacen::ACT));
            QSet<QString> dentro;
            for (const RegistroACT& r : act)
                if (r.Ocupada != 0)
                    dentro << QString::number(r.Registro);
            QCOMPARE(dentro, esperados);
            for (const auto& [informe, id] : {std::pair{a, 1}, std::pair{b, 2}})
                for (const QString& f : informe.detalles)
                    QVERIFY(SinBlancos(act[f.toInt() - 1].Campo1).startsWith(QStringLiteral("P%1-").arg(id)));
            if (operacion == u"cuentaatras")
                QVERIFY(SinBlancos(LeerRegistro<RegistroCFR>(en(Almacen::CFR), 1)->Codigo).isEmpty());
        } else if (operacion == u"salidas") {
            QCOMPARE(total, n_);
            QStringList salidas;
            for (const RegistroACT& r : registrosACT(en(Almacen::HST), 2))
                salidas << QString::number(SinBlancos(r.Ficha).toInt());
            QCOMPARE(sinDobles(salidas, &dobles).size(), n_);
            QVERIFY2(!dobles, "a token exited twice");
            QCOMPARE(QSet<QString>(salidas.begin(), salidas.end()), esperados);
            for (const RegistroACT& r : registrosACT(en(Almacen::ACT)))
                QCOMPARE(r.Ocupada, qint16(0));
        } else if (operacion == u"miembros") {
            QStringList claves;
            qint64 k = 0;
            ArchivoRegistros::recorrer(en(Almacen::USR), RegistroUSR::kLongitud, 1,
                                       [&](qint64 numero, QByteArrayView r) {
                                           k = numero;
                                           claves << SinBlancos(RegistroUSR::decodificar(r).Campo1);
                                           return true;
                                       });
            QCOMPARE(sinDobles(claves, &dobles).size(), total);
            QVERIFY(!dobles);
            QCOMPARE(QSet<QString>(claves.begin(), claves.end()), esperados);
            // Each new member's first visit stands at its number + 1.
            const QList<RegistroACT> nsr = registrosACT(en(Almacen::NSR));
            QCOMPARE(nsr.size(), k + 1);
            for (qint64 m = 1; m <= k; ++m)
                QCOMPARE(SinBlancos(nsr[m].Campo1), claves[m - 1]);
        } else if (operacion == u"miembrosentradas") {
            // Each key is one member; every token names the member of the key
            // it was entered with; a member holds exactly the points of its
            // own visits (key PxNi earns i a visit: i, or 2i when the other
            // gate exited its second visit), and its history and points-log
            // records carry the running totals i, 2i.
            const auto ganados = [](const QString& clave) {
                return clave.mid(3).toInt();
            };
            QList<RegistroUSR> miembros;
            ArchivoRegistros::recorrer(en(Almacen::USR), RegistroUSR::kLongitud, 1,
                                       [&](qint64, QByteArrayView r) {
                                           miembros << RegistroUSR::decodificar(r);
                                           return true;
                                       });
            QStringList claves;
            for (const RegistroUSR& m : miembros)
                claves << SinBlancos(m.Campo1);
            QCOMPARE(sinDobles(claves, &dobles).size(), total);
            QVERIFY(!dobles);
            QCOMPARE(QSet<QString>(claves.begin(), claves.end()), esperados);
            for (const RegistroACT& r : registrosACT(en(Almacen::ACT))) {
                if (SinBlancos(r.Campo1).isEmpty())
                    continue;
                QVERIFY(r.Usuario >= 1 && r.Usuario <= miembros.size());
                QCOMPARE(claves[r.Usuario - 1], SinBlancos(r.Campo1));
            }
            QHash<QString, QList<qint32>> totales[2]; // history, points log
            for (int k = 0; k < 2; ++k)
                for (const RegistroACT& v :
                     registrosACT(en(k == 0 ? Almacen::HST : Almacen::CRD), k == 0 ? 2 : 1))
                    totales[k][SinBlancos(v.Campo1)] << v.Usuario;
            QCOMPARE(totales[1], totales[0]);
            for (qsizetype m = 0; m < miembros.size(); ++m) {
                const QList<qint32> t = totales[0].value(claves[m]);
                const qint32 i = ganados(claves[m]);
                QVERIFY(t == QList<qint32>{i} || t == (QList<qint32>{i, 2 * i}));
                QCOMPARE(miembros[m].Puntos, t.last());
            }
            const QList<RegistroACT> nsr = registrosACT(en(Almacen::NSR));
            QCOMPARE(nsr.size(), miembros.size() + 1);
            for (qsizetype m = 1; m <= miembros.size(); ++m) {
                QCOMPARE(SinBlancos(nsr[m].Campo1), claves[m - 1]);
                QCOMPARE(nsr[m].Usuario, qint32(m));
            }
        } else if (operacion == u"puntos") {
            QCOMPARE(LeerRegistro<RegistroUSR>(en(Almacen::USR), 1)->Puntos, 4 * total);
            QCOMPARE(registrosACT(en(Almacen::CRD)).size(), total);
        } else if (operacion == u"extras") {
            QStringList ventas;
            for (const RegistroEXT& r : RegistroExtras::LeerVentas(RegistroExtras::Ruta(programa_), false))
                ventas << r.Descripcion.comoTexto().trimmed();
            QCOMPARE(sinDobles(ventas, &dobles).size(), total);
            QVERIFY(!dobles);
            QCOMPARE(QSet<QString>(ventas.begin(), ventas.end()), esperados);
        } else if (operacion == u"uso") {
            int porPuerta[2] = {};
            ArchivoRegistros::recorrer(
                RegistroUso::Ruta(programa_), RegistroEXT::kLongitud, 2, [&](qint64, QByteArrayView b) {
                    const auto r = RegistroEXT::decodificar(b);
                    for (int i = 0; i < 2; ++i)
                        if (r && r->Valor == RegistroUso::ValorFuncion(QStringLiteral("0%1").arg(i + 1),
                                                                       QStringLiteral("5")))
                            ++porPuerta[i];
                    return true;
                });
            QCOMPARE(porPuerta[0], a.total);
            QCOMPARE(porPuerta[1], b.total);
        } else if (operacion == u"facturas") {
            // Every number issued once, each logged once with its gate, and
            // the next one follows the last.
            for (int numero = 1; numero <= total; ++numero)
                QVERIFY(esperados.contains(QString::number(numero)));
            QCOMPARE(FormatosImpresion::CargarFTA(FormatosImpresion::RutaFTA(programa_))->Numero, total);
            const QStringList registradas = facturasDelRegistro();
            QCOMPARE(registradas.size(), total);
            QCOMPARE(QSet<QString>(registradas.begin(), registradas.end()), esperados);
        } else if (operacion == u"etiquetas") {
            QCOMPARE(total, 2);
            RegistroLBL esperado = ArchivoEtiquetas::Iniciales();
            esperado.Etiqueta[1] = QStringLiteral("PUERTA 1");
            esperado.Etiqueta[2] = QStringLiteral("PUERTA 2");
            QCOMPARE(ArchivoEtiquetas::Cargar(compartida_).registro, esperado);
        } else if (operacion == u"contraseña") {
            for (const QString& d : informados)
                QVERIFY2(!d.startsWith(QStringLiteral("mezcla")), qPrintable(d));
            // One copy's password with that copy's mask.
            const Bloqueo::Estado e =
                Bloqueo::CargarContraseña(RegistroExtras::Ruta(programa_), Bloqueo::RutaClave(programa_),
                                          ClaveAdministrador::kIteracionesMinimas);
            const int duena = e.MascaraBloqueo.indexOf(u'1') + 1;
            QVERIFY(duena == 1 || duena == 2);
            QCOMPARE(e.MascaraBloqueo.count(u'1'), 1);
            QVERIFY(e.Contraseña.comprobar(QString(5, QChar(u'0' + duena))));
        } else if (operacion == u"minutos") {
            const auto r = LeerRegistro<RegistroEXT>(RegistroUso::Ruta(programa_), 1);
            QVERIFY(r);
            QCOMPARE(r->Descripcion.comoTexto(), QStringLiteral("%1:%2")
                                                     .arg(total / 60, 2, 10, QLatin1Char('0'))
                                                     .arg(total % 60, 2, 10, QLatin1Char('0')));
        } else if (operacion == u"formatofactura") {
            // No number issued twice: gate 2's are 1 to its count, in order,
            // and the file holds the last; the format is one gate 1 saved.
            for (int numero = 1; numero <= b.total; ++numero)
                QCOMPARE(b.detalles.value(numero - 1), QString::number(numero));
            const auto fta = FormatosImpresion::CargarFTA(FormatosImpresion::RutaFTA(programa_));
            QVERIFY(fta);
            QCOMPARE(fta->Numero, b.total);
            QCOMPARE(facturasDelRegistro().size(), b.total);
            if (a.total > 0)
                QVERIFY(esperados.contains(SinBlancos(fta->Encabezado)));
        }
    }
};

QTEST_GUILESS_MAIN(TstPorterias)
#include "tst_porterias.moc"
