// kapro-db alibi: the weighing record verified, one entry shown as an inspector reads it beside its
// box's label, and old entries archived to a file. The station keys are read from where the
// stations find them (server/RegistroPesagem.h); nothing here changes the record.
#include "Commands.h"
#include "Output.h"
#include "Sessao.h"

#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/TDatabase.h"
#include "db/TQuery.h"
#include "platform/DateTime.h"
#include "server/VerificacaoPesagem.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QPair>
#include <stdexcept>

namespace kapro::tool {

namespace {

// Reports the exception through fail() first, so the message appears for either outcome, then
// picks the exit status: 3 for an OpenError, otherwise whatever fail() returned. The run functions
// below end their catch blocks here, which keeps "could not open the database" distinguishable for
// scripts.
int falhou(const std::exception& e) {
    const int status = fail(QString::fromUtf8(e.what()));
    return dynamic_cast<const OpenError*>(&e) ? 3 : status;
}

// Returns a callback instead of keys, because the verifier only learns which stations it needs
// while it runs. The path is captured by value, so the callback does not depend on the caller's
// string staying alive.
server::ChaveDaEstacao chavesDe(const QString& path) {
    return [path](const QString& estacao) {
        return server::lerChavePesagem(server::caminhoChavePesagem(path, estacao));
    };
}

// Three decimals with a decimal comma: 12.5 becomes "12,500 kg". An absent weight gives an empty
// string, so it stays distinct from a real zero, which prints as "0,000 kg".
QString kg(const std::optional<double>& v) {
    return v ? QString::number(*v, 'f', 3).replace(u'.', u',') + QStringLiteral(" kg") : QString();
}

// Zero stands for "no such record" in the entry's id fields, so it prints as blank.
QString id(std::int64_t v) {
    return v == 0 ? QString() : QString::number(v);
}

// One line of the entry beside its label: field, the entry's value, the label's.
void linha(const QString& campo, const QString& entrada, const QString& etiqueta = {}) {
    // leftJustified pads but does not cut, so a value longer than its column pushes the next one
    // to the right and nothing is lost.
    QString texto =
        QStringLiteral("  ") + campo.leftJustified(24) + u' ' + entrada.leftJustified(28) + u' ' + etiqueta;
    // The padding would otherwise leave trailing blanks on each row that has no label value.
    while (texto.endsWith(u' '))
        texto.chop(1);
    printLine(texto);
}

// The frame as text where it is printable, else its bytes in hex.
QString quadroLegivel(const QByteArray& quadro) {
    // A single byte outside 0x20 to 0x7e turns the whole frame into hex, not just that byte: 02 31
    // 32 03 prints as "02 31 32 03". A printable frame is quoted, so that blanks at its ends
    // remain visible.
    for (const char c : quadro)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e)
            return QString::fromLatin1(quadro.toHex(' '));
    return quadro.isEmpty() ? QString() : u'"' + QString::fromLatin1(quadro) + u'"';
}

// The label outcome's entry of a box's entry; nullopt when it has none (yet).
std::optional<server::EntradaPesagem> entradaDaEtiqueta(const server::EntradaPesagem& caixa) {
    TQuery q(kBase);
    // The link runs from the label's entry back to the box's entry, within the same station, since
    // numbers are only looked up together with a station. Should several match, the ordering makes
    // the lowest number win.
    q.setSql(
        QStringLiteral("select numero_alibi from kapro_pcp.registro_pesagem"
                       " where estacao = :estacao and numero_alibi_caixa = :numero order by numero_alibi"));
    q.paramByName(QStringLiteral("estacao")).setAsString(caixa.estacao);
    q.paramByName(QStringLiteral("numero")).setAsInteger(caixa.numero);
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    // Only the number comes from this query. The entry is loaded whole by the server's own
    // function, so it carries the hash and MAC that conferencia checks later.
    return server::entradaPesagem(kBase, caixa.estacao, q.field(0).asLargeInt());
}

// The layout parameters a label got, by name, from its outcome's entry ("NAME=value" lines).
QList<QPair<QString, QString>> valoresDaEtiqueta(const server::EntradaPesagem& etiqueta) {
    QList<QPair<QString, QString>> valores;
    // The value is everything after the first '=', so "nome=a=b" gives NOME and "a=b". Names are
    // upper-cased because valorDe compares them exactly with upper-case names.
    for (const QString& linha : etiqueta.valoresEtiqueta.split(u'\n', Qt::SkipEmptyParts))
        valores.append({linha.section(u'=', 0, 0).toUpper(), linha.section(u'=', 1)});
    return valores;
}

// The first match wins. A missing name and a name with an empty value both come back empty, and
// callers treat the two alike.
QString valorDe(const QList<QPair<QString, QString>>& valores, const char* nome) {
    for (const auto& [n, v] : valores)
        if (n == QLatin1String(nome))
            return v;
    return {};
}

QString textoSituacao(const QString& letra, const QString& motivo) {
    static const QHash<QString, QString> situacoes = {{QStringLiteral("P"), QStringLiteral("pedida")},
                                                      {QStringLiteral("E"), QStringLiteral("enviada")},
                                                      {QStringLiteral("I"), QStringLiteral("impressa")},
                                                      {QStringLiteral("F"), QStringLiteral("falhou")},
                                                      {QStringLiteral("V"), QStringLiteral("verificar")}};
    // A letter missing from the table is shown as it is, so an unknown state remains visible. With
    // a reason, "F" and "sem papel" give "falhou: sem papel".
    return situacoes.value(letra, letra) + (motivo.isEmpty() ? QString() : QStringLiteral(": ") + motivo);
}

// What the box's lot entry and production-log row keep of it.
struct Etiqueta {
    // Tells a lot entry that was not found from one whose columns are null; mostrar picks its
    // headings by it.
    bool existe = false;
    QString caixa;
    // Optional, so that a null column prints as blank and not as a weight of zero.
    std::optional<double> liquido, taraCaixa, taraTotal;
    QString produto, producao, situacao;
};

// Leaves existe false in two cases: the entry names no lot entry, or the lot entry it names is not
// in the table.
Etiqueta etiquetaDaCaixa(const server::EntradaPesagem& e) {
    Etiqueta t;
    if (e.idLoteEntrada == 0)
        return t;
    TQuery q(kBase);
    // Left joins keep the lot entry's row even when its product or production-log row is missing.
    // The production-log row is chosen by the id in the weighing entry, not by a column of the lot
    // entry.
    q.setSql(QStringLiteral(
        "select le.numero_caixa, le.peso, le.tara_caixa, le.tara_total, le.data_producao, p.codigo_produto,"
        "       pa.situacao_etiqueta, pa.motivo_etiqueta"
        "  from kapro_pcp.lote_entrada le"
        "  left join kapro_ven.produto p on p.sequencial_produto = le.sequencial_produto"
        "  left join kapro_pcp.producao_automatica pa on pa.id_producao_automatica = :id_producao_automatica"
        " where le.id_lote_entrada = :id_lote_entrada"));
    q.paramByName(QStringLiteral("id_lote_entrada")).setAsInteger(e.idLoteEntrada);
    q.paramByName(QStringLiteral("id_producao_automatica")).setAsInteger(e.idProducaoAutomatica);
    q.open();
    if (q.isEmpty())
        return t;
    const auto numero = [&q](const char* campo) {
        const TField& f = q.fieldByName(QLatin1String(campo));
        return f.isNull() ? std::nullopt : std::optional<double>(f.asFloat());
    };
    t.existe = true;
    t.caixa = q.fieldByName(QStringLiteral("numero_caixa")).asString();
    t.liquido = numero("peso");
    t.taraCaixa = numero("tara_caixa");
    t.taraTotal = numero("tara_total");
    t.produto = q.fieldByName(QStringLiteral("codigo_produto")).asString();
    t.producao = formatDateTime(q.fieldByName(QStringLiteral("data_producao")).asDateTime());
    t.situacao = textoSituacao(q.fieldByName(QStringLiteral("situacao_etiqueta")).asString(),
                               q.fieldByName(QStringLiteral("motivo_etiqueta")).asString());
    return t;
}

// Whether the entry's own hash and MAC hold (not the rest of the chain: alibi verify checks that).
QString conferencia(const QString& path, const server::EntradaPesagem& e) {
    QString anterior;
    // Each hash also covers the hash of the entry numbered one lower, so that one has to be read
    // first. Entry 1 starts the station's chain and has no predecessor. The predecessor's stored
    // hash is taken as it stands and is not recomputed here.
    if (e.numero > 1) {
        const auto antes = server::entradaPesagem(kBase, e.estacao, e.numero - 1);
        if (!antes)
            return QStringLiteral("a entrada anterior não existe");
        anterior = antes->hash;
    }
    // The hash needs no key, so it is checked first, and a mismatch is reported even where the
    // station's key cannot be read.
    if (server::hashEntrada(anterior, e) != e.hash)
        return QStringLiteral("o hash NÃO confere");
    // A key that cannot be read must not stop the entry from being shown, so the exception is
    // caught here and becomes part of the verdict.
    try {
        const QByteArray chave = server::lerChavePesagem(server::caminhoChavePesagem(path, e.estacao));
        return server::macEntrada(chave, anterior, e) == e.mac ? QStringLiteral("hash e MAC conferem")
                                                               : QStringLiteral("o MAC NÃO confere");
    } catch (const std::exception& x) {
        return QStringLiteral("hash confere; MAC não conferido (%1)").arg(QString::fromUtf8(x.what()));
    }
}

// Uses a single column: this entry is itself the label's outcome, so there is nothing to set
// beside it.
void mostrarEntradaDaEtiqueta(const QString& path, const server::EntradaPesagem& e) {
    printLine(QStringLiteral("Registro de pesagem: estação %1, entrada nº %2 (%3)")
                  .arg(e.estacao)
                  .arg(e.numero)
                  .arg(conferencia(path, e)));
    linha(QStringLiteral("Etiqueta da entrada nº"), QString::number(e.numeroAlibiCaixa));
    linha(QStringLiteral("Caixa"), e.numeroCaixa);
    linha(QStringLiteral("Situação"), textoSituacao(e.situacaoEtiqueta, e.motivoEtiqueta));
    linha(QStringLiteral("Relógio da estação"), formatDateTime(e.relogioEstacao));
    for (const auto& [nome, valor] : valoresDaEtiqueta(e))
        linha(QStringLiteral("Parâmetro ") + nome, valor);
    linha(QStringLiteral("Hash"), e.hash);
    linha(QStringLiteral("MAC"), e.mac);
}

// A weighing's entry beside its label: what the label got (the parameters its layout was given, as the
// label's outcome entry keeps them) and, where the layout had none, what the box's lot entry keeps.
void mostrar(const QString& path, const server::EntradaPesagem& e) {
    // The record holds two kinds of entry. One for a label's outcome points back to its box
    // through numeroAlibiCaixa and takes its own layout; the rest of this function expects a
    // weighing.
    if (e.daEtiqueta()) {
        mostrarEntradaDaEtiqueta(path, e);
        return;
    }
    const Etiqueta t = etiquetaDaCaixa(e);
    const std::optional<server::EntradaPesagem> etq = entradaDaEtiqueta(e);
    const QList<QPair<QString, QString>> valores =
        etq ? valoresDaEtiqueta(*etq) : QList<QPair<QString, QString>>();
    // What the label was actually given wins, and the lot entry's value only fills a gap: with
    // PESO_LIQUIDO absent from the parameters, the lot's net weight is shown.
    const auto impresso = [&valores](const char* nome, const QString& doLote) {
        const QString v = valorDe(valores, nome);
        return v.isEmpty() ? doLote : v;
    };
    printLine(QStringLiteral("Registro de pesagem: estação %1, entrada nº %2 (%3)")
                  .arg(e.estacao)
                  .arg(e.numero)
                  .arg(conferencia(path, e)));
    // The heading names the source of the right-hand column: the outcome's entry if there is one,
    // else the lot entry, else nothing.
    QString cabecalho;
    if (etq)
        cabecalho = QStringLiteral("etiqueta (entrada nº %1)").arg(etq->numero);
    else if (t.existe)
        cabecalho = QStringLiteral("etiqueta (lote de entrada %1)").arg(e.idLoteEntrada);
    linha(QString(), QStringLiteral("entrada"), cabecalho);
    // Uses valorDe and not impresso, because the lot entry keeps no alibi number to fall back on.
    linha(QStringLiteral("Alibi nº"), QString::number(e.numero), valorDe(valores, "NUMERO_ALIBI"));
    linha(QStringLiteral("Caixa"), e.numeroCaixa, impresso("NUMERO_CAIXA", t.caixa));
    linha(QStringLiteral("Peso líquido"), kg(e.liquido), impresso("PESO_LIQUIDO", kg(t.liquido)));
    // The total tare comes from the lot entry, with the box's share in brackets, for example
    // "1,200 kg (caixa 0,800 kg)".
    linha(QStringLiteral("Tara"), kg(e.tara),
          t.existe
              ? kg(t.taraTotal) + QStringLiteral(" (caixa ") + impresso("TARA_CAIXA", kg(t.taraCaixa)) + u')'
              : QString());
    // The lot query returns no gross weight, so it is worked out from the lot's net weight and box
    // tare: 10.000 and 0.500 give "10,500 kg". If either is null the cell stays blank.
    linha(QStringLiteral("Peso bruto"), kg(e.bruto),
          t.liquido && t.taraCaixa ? kg(*t.liquido + *t.taraCaixa) : QString());
    linha(QStringLiteral("Unidade"), e.unidade);
    linha(QStringLiteral("Produto"), QString(), t.produto);
    linha(QStringLiteral("Data e hora (servidor)"), formatDateTime(e.dataServidor),
          t.existe ? QStringLiteral("produção ") + impresso("DATA_PRODUCAO", t.producao) : QString());
    linha(QStringLiteral("Relógio da estação"), formatDateTime(e.relogioEstacao));
    linha(QStringLiteral("Linha de produção"), id(e.linha));
    linha(QStringLiteral("Item da balança"), id(e.itemBalanca));
    linha(QStringLiteral("Pré-etiqueta"), e.preEtiqueta);
    linha(QStringLiteral("Leitura"), e.leitura);
    linha(QStringLiteral("Quadro da balança"), quadroLegivel(e.quadros));
    // The state kept in the outcome's entry is preferred. The production log's state is used only
    // without such an entry, and is marked as coming from there.
    QString situacao;
    if (etq)
        situacao = QStringLiteral("etiqueta ") + textoSituacao(etq->situacaoEtiqueta, etq->motivoEtiqueta);
    else if (t.existe)
        situacao = QStringLiteral("etiqueta ") + t.situacao + QStringLiteral(" (registro de produção)");
    linha(QStringLiteral("Resultado"), e.resultado, situacao);
    linha(QStringLiteral("Registro de produção"), id(e.idProducaoAutomatica));
    linha(QStringLiteral("Hash"), e.hash);
    linha(QStringLiteral("MAC"), e.mac);
    // Parameters are only ever taken from etq, so a non-empty list guarantees that etq holds an
    // entry. The dereferences below rely on this return.
    if (valores.isEmpty())
        return;
    // The outcome's entry has a hash and MAC of its own, so it gets its own verdict, separate from
    // the weighing's in the first line.
    printLine(QStringLiteral("Parâmetros do layout da etiqueta (entrada nº %1, %2):")
                  .arg(etq->numero)
                  .arg(conferencia(path, *etq)));
    for (const auto& [nome, valor] : valores)
        linha(nome, valor);
}

// An alibi number identifies an entry only within a station, so show needs exactly one. A station
// given by the user is returned unchecked; if it is unknown, the lookup in runAlibiShow finds no
// entry and says so.
QString estacaoUnica(const QString& pedida) {
    if (!pedida.isEmpty())
        return pedida;
    const QStringList estacoes = server::estacoesDoRegistro(kBase);
    if (estacoes.size() == 1)
        return estacoes.first();
    // Reached with no station or with several. The message lists the candidates, and the exception
    // ends in the caller's catch block as an ordinary failure.
    throw std::runtime_error(
        estacoes.isEmpty() ? std::string("o registro de pesagem está vazio")
                           : QStringLiteral("o registro tem várias estações (%1): escolha uma com --station")
                                 .arg(estacoes.join(u", "))
                                 .toStdString());
}

} // namespace

void createStationKey(const QString& database, const QString& station) {
    const QString arquivo = server::caminhoChavePesagem(database, station);
    // criarChavePesagem returns whether it wrote a new key, which selects "gravada" or "mantida".
    // Both texts take the station as %1 and the path as %2, so they can share one arg call.
    printLine((server::criarChavePesagem(arquivo)
                   ? QStringLiteral("Chave do registro de pesagem da estação %1 "
                                    "gravada em %2")
                   : QStringLiteral("Chave do registro de pesagem da estação %1 "
                                    "mantida: %2"))
                  .arg(station, arquivo));
}

int runAlibiVerify(const AlibiOptions& o) {
    try {
        // Must come before any query and live to the end of the block: the calls below name the
        // database only as kBase, never by path.
        Sessao sessao(o.path);
        server::FiltroPesagem filtro;
        filtro.estacao = o.station;
        // A bound that was not given leaves the filter's field at its default.
        if (o.from)
            filtro.de = delphiDate(*o.from);
        if (o.to)
            filtro.ate = delphiDate(*o.to);
        const server::ResultadoVerificacao r =
            server::verificarRegistroPesagem(kBase, filtro, chavesDe(o.path));
        // With no stations the text says "nenhuma estação", so a pass over an empty record is not
        // mistaken for a check of real entries.
        if (r.integro()) {
            printLine(QStringLiteral("Registro de pesagem íntegro: %1 entradas (%2)")
                          .arg(r.entradas)
                          .arg(r.estacoes.isEmpty() ? QStringLiteral("nenhuma estação")
                                                    : QStringLiteral("estações: ") + r.estacoes.join(u", ")));
            return 0;
        }
        printLine(QStringLiteral("Registro de pesagem VIOLADO: ") + r.falha);
        // A failure does not always come with an entry, so the reason is printed first and the
        // entry only when there is one.
        if (r.entrada) {
            printLine(QStringLiteral("Primeira entrada com problema:"));
            mostrar(o.path, *r.entrada);
        }
        // Status 1 means the check ran and the record failed it; errors that kept it from running
        // go through falhou.
        return 1;
    } catch (const std::exception& e) {
        return falhou(e);
    }
}

int runAlibiShow(const AlibiOptions& o) {
    try {
        Sessao sessao(o.path);
        const QString estacao = estacaoUnica(o.station);
        const std::optional<server::EntradaPesagem> e = server::entradaPesagem(kBase, estacao, o.number);
        if (!e)
            return fail(QStringLiteral("a estação %1 não tem a entrada nº %2").arg(estacao).arg(o.number));
        mostrar(o.path, *e);
        return 0;
    } catch (const std::exception& e) {
        return falhou(e);
    }
}

int runAlibiArchive(const AlibiOptions& o) {
    try {
        // Checked before the session opens, so a wrong file name costs no database work. The
        // NewOnly flag further down still covers a file that appears in the meantime.
        if (QFileInfo::exists(o.file))
            return fail(
                QStringLiteral("%1 já existe: o arquivo de um arquivamento nunca é substituído").arg(o.file));
        Sessao sessao(o.path);
        // Counts calendar months, and QDate shortens the day where needed: 31 May less 3 months is
        // the last day of February.
        const double antesDe = delphiDate(QDate::currentDate().addMonths(-o.keepMonths));
        // The whole text is built in memory before the file is created, so an error while reading
        // entries leaves no file behind.
        QByteArray texto;
        int total = 0;
        const QStringList estacoes =
            o.station.isEmpty() ? server::estacoesDoRegistro(kBase) : QStringList{o.station};
        for (const QString& estacao : estacoes) {
            const std::vector<server::EntradaPesagem> entradas = server::entradasAte(kBase, estacao, antesDe);
            // A station with nothing old enough adds no lines, and front() and back() below need a
            // non-empty list.
            if (entradas.empty())
                continue;
            // Writes one JSON object per line. The content goes in without quotes, as a JSON value
            // of its own, so conteudoCanonico has to return a complete one.
            for (const server::EntradaPesagem& e : entradas)
                texto += "{\"hash\":\"" + e.hash.toLatin1() + "\",\"mac\":\"" + e.mac.toLatin1() +
                         "\",\"conteudo\":" + server::conteudoCanonico(e) + "}\n";
            // A closing line follows each station's entries. As each hash covers the one before
            // it, the last hash stands for the whole run up to that entry. This relies on
            // entradasAte returning the entries in ascending order of number.
            texto += QStringLiteral(
                         "{\"estacao\":\"%1\",\"entradas\":\"%2 a %3\",\"hash_de_fechamento\":\"%4\"}\n")
                         .arg(estacao)
                         .arg(entradas.front().numero)
                         .arg(entradas.back().numero)
                         .arg(entradas.back().hash)
                         .toUtf8();
            // The closing hash also goes to the console, so it can be kept apart from the file and
            // compared with it later.
            printLine(QStringLiteral("Estação %1: entradas %2 a %3, hash de fechamento %4")
                          .arg(estacao)
                          .arg(entradas.front().numero)
                          .arg(entradas.back().numero)
                          .arg(entradas.back().hash));
            total += static_cast<int>(entradas.size());
        }
        // Returns before the file is opened, so a run with nothing to archive creates no empty
        // file, and it counts as success.
        if (total == 0) {
            printLine(QStringLiteral("Nenhuma entrada anterior a %1: nada arquivado, %2 não foi criado")
                          .arg(formatDateTime(antesDe).left(10), o.file));
            return 0;
        }
        QFile f(o.file);
        // NewOnly makes the open fail if the file already exists. The byte count catches a short
        // write, and flush pushes out Qt's buffer so that a write error shows up here and not
        // after success was reported.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(texto) != texto.size() ||
            !f.flush())
            return fail(QStringLiteral("não foi possível gravar %1 (%2)").arg(o.file, f.errorString()));
        printLine(QStringLiteral("%1 entradas anteriores a %2 arquivadas em %3; o registro as mantém")
                      .arg(total)
                      .arg(formatDateTime(antesDe).left(10), o.file));
        return 0;
    } catch (const std::exception& e) {
        return falhou(e);
    }
}

} // namespace kapro::tool
