/*
 * Checks the weighing record of one station or of all, and reads its entries for other callers.
 * The entries of a station form a chain: numbers rise by one, each hash is computed with the hash
 * before it, and a MAC is computed with the station's key. verificarEstacao walks that chain in
 * order, compares each entry with the production log and the lot entry it names, then searches
 * those tables for boxes and label outcomes that have no entry. The first fault found is written
 * to the shared result and ends the whole check.
 */
#include "server/VerificacaoPesagem.h"

#include "db/TQuery.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kapro::server {

namespace {

// Shared by the two queries whose rows lerEntrada reads, so a field added there needs its column
// here. The names stay bare for it; kSqlEntradas gives the joined columns pa_ and le_ aliases
// because id_lote_entrada and numero_caixa, for instance, exist on both sides. kSqlEntradas is
// built from this string at start-up, so this one must stay defined first.
const QString kColunas = QStringLiteral(
    "r.estacao, r.numero_alibi, r.data_servidor, r.relogio_estacao, r.id_linha_producao,"
    " r.id_parametro_balanca_item, r.leitura, r.quadros_balanca, r.peso_bruto, r.tara, r.peso_liquido,"
    " r.unidade, r.pre_etiqueta, r.numero_caixa, r.codigo_resultado, r.id_producao_automatica,"
    " r.id_lote_entrada, r.hash, r.mac, r.numero_alibi_caixa, r.situacao_etiqueta, r.motivo_etiqueta,"
    " r.valores_etiqueta");

// The entries of a station with what their production-log row and lot entry say.
const QString kSqlEntradas =
    QStringLiteral("select ") + kColunas +
    QStringLiteral(
        ", pa.id_producao_automatica pa_id, pa.string_plc pa_leitura, pa.mensagem_erro pa_mensagem,"
        " pa.id_lote_entrada pa_lote, le.id_lote_entrada le_id, le.peso le_peso,"
        " le.tara_total le_tara, le.numero_caixa le_caixa"
        "  from kapro_pcp.registro_pesagem r"
        "  left join kapro_pcp.producao_automatica pa"
        "    on pa.id_producao_automatica = r.id_producao_automatica"
        "  left join kapro_pcp.lote_entrada le on le.id_lote_entrada = r.id_lote_entrada"
        " where r.estacao = :estacao");

// Keeps a missing weight apart from a weight of 0, a difference that mesmoPeso counts as a
// disagreement.
std::optional<double> peso(const TQuery& q, const char* campo) {
    const TField& f = q.fieldByName(QLatin1String(campo));
    return f.isNull() ? std::nullopt : std::optional<double>(f.asFloat());
}

// Has no separate value for a missing id as peso has: the checks below take an id of 0 as none.
std::int64_t id(const TQuery& q, const char* campo) {
    return q.fieldByName(QLatin1String(campo)).asLargeInt();
}

QString texto(const TQuery& q, const char* campo) {
    return q.fieldByName(QLatin1String(campo)).asString();
}

// Compares to the third decimal, so noise from storing a double does not count: 12.3454 and
// 12.3446 both round to 12345 and agree, while 12.3456 gives 12346 and differs. Two missing
// weights agree; one missing weight does not agree with any value.
bool mesmoPeso(const std::optional<double>& a, const std::optional<double>& b) {
    if (!a || !b)
        return !a && !b;
    return std::llround(*a * 1000) == std::llround(*b * 1000);
}

// The reading of the production-log row against the entry's: a server keeps a text up to its first
// NUL character, the file whole; the entry keeps it whole, escaped (textoGuardado).
bool mesmaLeitura(const QString& doLog, const QString& daEntrada) {
    // The mark is the four characters of the escape, not a NUL. Both sides are cut at the first
    // one: a log text of 12.5 agrees with an entry of 12.5\x00AB, as both come down to 12.5. A
    // text without the mark is compared whole.
    const QString nulo = QStringLiteral("\\x00");
    return textoGuardado(doLog).section(nulo, 0, 0) == daEntrada.section(nulo, 0, 0);
}

// Shows three decimals, the precision at which mesmoPeso compares.
QString kg(const std::optional<double>& v) {
    return v ? QString::number(*v, 'f', 3) : QStringLiteral("nenhum");
}

// What is wrong with an entry of a label outcome: it must follow an earlier entry of a weighing of the
// same box (the same production-log row, lot entry and box number); empty when it does.
QString desacordoEtiqueta(const QString& banco, const EntradaPesagem& e) {
    // The number is compared before anything is read: entry 7 naming entry 7 or 9 gets nullopt
    // without a query, and is then reported just like an entry that does not exist.
    const std::optional<EntradaPesagem> caixa =
        e.numeroAlibiCaixa < e.numero ? entradaPesagem(banco, e.estacao, e.numeroAlibiCaixa) : std::nullopt;
    // A label outcome may not hang on another label outcome; the entry it names has to be a
    // weighing.
    if (!caixa || caixa->daEtiqueta())
        return QStringLiteral(
                   "a etiqueta da entrada %1 diz ser da entrada %2, que não é uma pesagem anterior")
            .arg(e.numero)
            .arg(e.numeroAlibiCaixa);
    if (caixa->idProducaoAutomatica != e.idProducaoAutomatica || caixa->idLoteEntrada != e.idLoteEntrada ||
        caixa->numeroCaixa != e.numeroCaixa)
        return QStringLiteral("a etiqueta da entrada %1 é da caixa \"%2\", a entrada %3 da caixa \"%4\"")
            .arg(e.numero)
            .arg(e.numeroCaixa)
            .arg(caixa->numero)
            .arg(caixa->numeroCaixa);
    return {};
}

// What the entry's production-log row and lot entry contradict in it; empty when they agree.
QString desacordo(const QString& banco, const TQuery& q, const EntradaPesagem& e) {
    // A label entry is held against its weighing alone. The production-log and lot-entry
    // comparisons below are for weighings, and each weighing gets them when the walk reaches it.
    if (e.daEtiqueta())
        return desacordoEtiqueta(banco, e);
    if (e.idProducaoAutomatica != 0) {
        // The left join keeps the entry when its production-log row is gone and leaves pa_id null,
        // which is how a missing row is told from one with other contents.
        if (q.fieldByName(QStringLiteral("pa_id")).isNull())
            return QStringLiteral("o registro de produção %1 da entrada não existe")
                .arg(e.idProducaoAutomatica);
        // Both texts go into one arg call, so a %3 inside the reading is not taken for a place
        // still to be filled.
        if (!mesmaLeitura(texto(q, "pa_leitura"), e.leitura))
            return QStringLiteral("a leitura do registro de produção %1 é \"%2\", a da entrada \"%3\"")
                .arg(e.idProducaoAutomatica)
                .arg(texto(q, "pa_leitura"), e.leitura);
        // The message has to begin with the entry's result code; whatever follows the code is not
        // compared.
        if (!texto(q, "pa_mensagem").startsWith(e.resultado))
            return QStringLiteral("o registro de produção %1 diz \"%2\", a entrada \"%3\"")
                .arg(e.idProducaoAutomatica)
                .arg(texto(q, "pa_mensagem"), e.resultado);
        // Works in both directions: a log row with a lot entry the weighing lacks is reported, and
        // so is the reverse.
        if (id(q, "pa_lote") != e.idLoteEntrada)
            return QStringLiteral("o registro de produção %1 é do lote de entrada %2, a entrada do %3")
                .arg(e.idProducaoAutomatica)
                .arg(id(q, "pa_lote"))
                .arg(e.idLoteEntrada);
    }
    // A weighing that names no lot entry has nothing further to compare.
    if (e.idLoteEntrada == 0)
        return {};
    if (q.fieldByName(QStringLiteral("le_id")).isNull())
        return QStringLiteral("o lote de entrada %1 da entrada não existe").arg(e.idLoteEntrada);
    // The weight of the lot entry is the net one, so it is held against liquido and not bruto.
    if (!mesmoPeso(peso(q, "le_peso"), e.liquido))
        return QStringLiteral("peso líquido da caixa %1 kg, da entrada %2 kg")
            .arg(kg(peso(q, "le_peso")), kg(e.liquido));
    if (!mesmoPeso(peso(q, "le_tara"), e.tara))
        return QStringLiteral("tara da caixa %1 kg, da entrada %2 kg")
            .arg(kg(peso(q, "le_tara")), kg(e.tara));
    if (texto(q, "le_caixa") != e.numeroCaixa)
        return QStringLiteral("a caixa do lote de entrada %1 é \"%2\", a da entrada \"%3\"")
            .arg(e.idLoteEntrada)
            .arg(texto(q, "le_caixa"), e.numeroCaixa);
    return {};
}

// The hash of the entry before `numero`; nullopt when it does not exist.
std::optional<QString> hashAnterior(const QString& banco, const QString& estacao, std::int64_t numero) {
    // Entry 1 has no predecessor, so its chain starts from an empty hash. That is a value, not
    // nullopt, which the caller reports as a missing entry.
    if (numero <= 1)
        return QString();
    const std::optional<EntradaPesagem> anterior = entradaPesagem(banco, estacao, numero - 1);
    return anterior ? std::optional<QString>(anterior->hash) : std::nullopt;
}

// Opens the station's entries that `q` selects (its text names the record "r"), within the filter's
// days, in their order.
void abrirDaEstacao(TQuery& q, const QString& estacao, const FiltroPesagem& filtro) {
    // The conditions are appended as text, so the query must already end inside its where clause.
    // The start is inclusive.
    if (filtro.de)
        q.addSql(QStringLiteral("   and r.data_servidor >= :de"));
    if (filtro.ate)
        q.addSql(QStringLiteral("   and r.data_servidor < :ate"));
    // The walk in verificarEstacao compares each entry with the one before it, so it depends on
    // this order.
    q.addSql(QStringLiteral(" order by r.numero_alibi"));
    q.paramByName(QStringLiteral("estacao")).setAsString(estacao);
    if (filtro.de)
        q.paramByName(QStringLiteral("de")).setAsDateTime(*filtro.de);
    // Dates count in days, so the limit is the start of the following day and is itself excluded:
    // an ate of 45000 takes everything below 45001.
    if (filtro.ate)
        q.paramByName(QStringLiteral("ate")).setAsDateTime(*filtro.ate + 1); // the last day whole
    q.open();
}

// A box whose label outcome is known (its production-log row says 'I', 'F' or 'V') without the entry
// of that outcome, among the boxes weighed since the station's first such entry (the boxes recorded
// before the record kept label outcomes have none): the newest entries were removed. The outcome's
// entry commits with the outcome itself, so a row that says it has it.
QString etiquetaSemEntrada(const QString& banco, const QString& estacao, const FiltroPesagem& filtro) {
    TQuery q(banco);
    // If the station's first label entry names weighing 40, a box weighed as 38 is passed over,
    // and one weighed as 41 with situation 'I' and no label entry is found. Without a label entry
    // min gives NULL, the comparison does not hold and no row comes back. The filter's days limit
    // the weighing alone: an outcome recorded after the last day still counts as present.
    q.setSql(QStringLiteral(
        "select r.numero_alibi, r.numero_caixa, pa.situacao_etiqueta from kapro_pcp.registro_pesagem r"
        "  join kapro_pcp.producao_automatica pa on pa.id_producao_automatica = r.id_producao_automatica"
        " where r.estacao = :estacao and r.numero_alibi_caixa is null and r.id_lote_entrada is not null"
        "   and pa.situacao_etiqueta in ('I', 'F', 'V')"
        "   and r.numero_alibi > (select min(s.numero_alibi_caixa) from kapro_pcp.registro_pesagem s"
        "                          where s.estacao = :estacao)"
        "   and not exists (select 1 from kapro_pcp.registro_pesagem s"
        "                    where s.estacao = :estacao and s.numero_alibi_caixa = r.numero_alibi)"));
    abrirDaEstacao(q, estacao, filtro);
    if (q.isEmpty())
        return {};
    // Names the first such box in entry order; the others are not listed.
    return QStringLiteral("a etiqueta da caixa %1 (entrada %2) da estação %3 tem a situação %4 e nenhuma "
                          "entrada no registro")
        .arg(texto(q, "numero_caixa"))
        .arg(id(q, "numero_alibi"))
        .arg(estacao, texto(q, "situacao_etiqueta"));
}

// A box the station recorded since its first entry (within the filter) without an entry: the newest
// entries were removed, which no chain shows by itself.
QString caixaSemEntrada(const QString& banco, const QString& estacao, double desde,
                        const std::optional<double>& ate) {
    TQuery q(banco);
    // Lists the station's production boxes in the period. The search for an entry further down is
    // by lot entry alone, so an entry under another station's name counts too.
    q.setSql(QStringLiteral("select le.id_lote_entrada, le.numero_caixa from kapro_pcp.lote_entrada le"
                            " where le.nome_terminal = :estacao and le.producao = 1"
                            "   and le.data_etiqueta >= :desde"));
    // The caller has already moved this limit to the start of the day after the last one, so it is
    // used as it comes and excluded.
    if (ate)
        q.addSql(QStringLiteral("   and le.data_etiqueta < :ate"));
    q.addSql(QStringLiteral("   and not exists (select 1 from kapro_pcp.registro_pesagem r"
                            "                    where r.id_lote_entrada = le.id_lote_entrada)"
                            " order by le.id_lote_entrada"));
    q.paramByName(QStringLiteral("estacao")).setAsString(estacao);
    q.paramByName(QStringLiteral("desde")).setAsDateTime(desde);
    if (ate)
        q.paramByName(QStringLiteral("ate")).setAsDateTime(*ate);
    q.open();
    if (q.isEmpty())
        return {};
    return QStringLiteral("a caixa %1 (lote de entrada %2) da estação %3 não tem entrada no registro")
        .arg(texto(q, "numero_caixa"))
        .arg(id(q, "id_lote_entrada"))
        .arg(estacao);
}

void verificarEstacao(const QString& banco, const QString& estacao, const FiltroPesagem& filtro,
                      const ChaveDaEstacao& chave, ResultadoVerificacao& r) {
    // The key is fetched before any entry is read. Failing to get it becomes the station's fault,
    // with no entry attached; errors from the queries below are not caught here and reach the
    // caller.
    QByteArray k;
    try {
        k = chave(estacao);
    } catch (const std::exception& e) {
        r.falha = QString::fromUtf8(e.what());
        return;
    }
    TQuery q(banco);
    q.setSql(kSqlEntradas);
    abrirDaEstacao(q, estacao, filtro);
    if (q.isEmpty())
        return;
    // State of the walk: the server date of the first entry read, the number the next entry must
    // have, and the stored hash of the entry before it.
    std::optional<double> primeiraData;
    std::int64_t esperado = 0;
    QString anterior;
    for (q.first(); !q.eof(); q.next()) {
        const EntradaPesagem e = lerEntrada(q);
        if (!primeiraData) {
            primeiraData = e.dataServidor;
            // Without a date filter the record has to begin at entry 1. With one it may begin
            // anywhere, and the entry just before the period supplies the hash to start from.
            const bool inicio = !filtro.de && !filtro.ate;
            // Unfiltered, a first entry numbered 3 gives nullopt, and entry 1 is reported missing.
            // Filtered, a first entry numbered 120 takes the hash of 119, and 119 is reported if
            // it is not there.
            const std::optional<QString> hash =
                inicio && e.numero != 1 ? std::nullopt : hashAnterior(banco, estacao, e.numero);
            if (!hash) {
                r.falha = QStringLiteral("falta a entrada %1 da estação %2")
                              .arg(inicio ? 1 : e.numero - 1)
                              .arg(estacao);
                r.entrada = e;
                return;
            }
            anterior = *hash;
            esperado = e.numero;
        }
        // Counts over all stations, as r is shared, and includes the entry at which the check
        // stops.
        ++r.entradas;
        // The order picks the most exact message. After entry 5 a 7 meets an expected 6 and is
        // reported as a gap, though its hash would fail too. The MAC is compared once the hash
        // agrees, and the other tables are consulted once the entry itself holds.
        if (e.numero != esperado)
            r.falha = QStringLiteral("falta a entrada %1 da estação %2 (a seguinte é a %3)")
                          .arg(esperado)
                          .arg(estacao)
                          .arg(e.numero);
        else if (e.hash != hashEntrada(anterior, e))
            r.falha = QStringLiteral("o hash não confere: a entrada foi alterada, ou trocada de lugar");
        else if (e.mac != macEntrada(k, anterior, e))
            r.falha = QStringLiteral("o MAC não confere: a entrada não foi gravada com a chave da estação");
        else
            r.falha = desacordo(banco, q, e);
        if (!r.integro()) {
            r.entrada = e;
            return;
        }
        // The stored hash has just matched the computed one, so it can serve as the link to the
        // next entry.
        anterior = e.hash;
        ++esperado;
    }
    // Entries missing from the end leave no gap in the numbers, so the boxes themselves are
    // searched, from the date of the first entry walked. The upper limit gets the same extra day
    // as in abrirDaEstacao.
    r.falha = caixaSemEntrada(banco, estacao, filtro.de ? std::max(*filtro.de, *primeiraData) : *primeiraData,
                              filtro.ate ? std::optional<double>(*filtro.ate + 1) : std::nullopt);
    // Runs just when the box search found nothing, as its result would otherwise overwrite that
    // fault.
    if (r.integro())
        r.falha = etiquetaSemEntrada(banco, estacao, filtro);
}

// The entries of a station that `condicao` (on :valor) selects, in their order.
std::vector<EntradaPesagem> entradasOnde(const QString& banco, const QString& estacao,
                                         const QString& condicao, const Variant& valor) {
    TQuery q(banco);
    // The condition becomes part of the SQL text, so callers pass fixed fragments and hand the
    // value over as :valor.
    q.setSql(QStringLiteral("select ") + kColunas +
             QStringLiteral(" from kapro_pcp.registro_pesagem r where r.estacao = :estacao and ") + condicao +
             QStringLiteral(" order by r.numero_alibi"));
    q.paramByName(QStringLiteral("estacao")).setAsString(estacao);
    q.paramByName(QStringLiteral("valor")).setValue(valor);
    q.open();
    std::vector<EntradaPesagem> entradas;
    for (q.first(); !q.eof(); q.next())
        entradas.push_back(lerEntrada(q));
    return entradas;
}

} // namespace

// Needs a query standing on a row with the columns of kColunas under their own names. hashEntrada
// and macEntrada work from this struct, so a value read back differently from how it was recorded
// can make an unchanged entry fail.
EntradaPesagem lerEntrada(const TQuery& q) {
    EntradaPesagem e;
    e.estacao = texto(q, "estacao");
    e.numero = id(q, "numero_alibi");
    e.dataServidor = q.fieldByName(QStringLiteral("data_servidor")).asDateTime();
    e.relogioEstacao = q.fieldByName(QStringLiteral("relogio_estacao")).asDateTime();
    e.linha = id(q, "id_linha_producao");
    e.itemBalanca = id(q, "id_parametro_balanca_item");
    e.leitura = texto(q, "leitura");
    // The raw frames are stored as hexadecimal text: 0241 becomes the two bytes 02 and 41.
    e.quadros = QByteArray::fromHex(texto(q, "quadros_balanca").toLatin1());
    e.bruto = peso(q, "peso_bruto");
    e.tara = peso(q, "tara");
    e.liquido = peso(q, "peso_liquido");
    e.unidade = texto(q, "unidade");
    e.preEtiqueta = texto(q, "pre_etiqueta");
    e.numeroCaixa = texto(q, "numero_caixa");
    e.resultado = texto(q, "codigo_resultado");
    e.idProducaoAutomatica = id(q, "id_producao_automatica");
    e.idLoteEntrada = id(q, "id_lote_entrada");
    e.hash = texto(q, "hash");
    e.mac = texto(q, "mac");
    e.numeroAlibiCaixa = id(q, "numero_alibi_caixa");
    e.situacaoEtiqueta = texto(q, "situacao_etiqueta");
    e.motivoEtiqueta = texto(q, "motivo_etiqueta");
    e.valoresEtiqueta = texto(q, "valores_etiqueta");
    return e;
}

// Finds stations through their entries, so one without any is not in the list. The sorting gives
// the check a fixed order.
QStringList estacoesDoRegistro(const QString& banco) {
    TQuery q(banco);
    q.setSql(QStringLiteral("select distinct estacao from kapro_pcp.registro_pesagem order by estacao"));
    q.open();
    QStringList estacoes;
    for (q.first(); !q.eof(); q.next())
        estacoes << texto(q, "estacao");
    return estacoes;
}

std::optional<EntradaPesagem> entradaPesagem(const QString& banco, const QString& estacao,
                                             std::int64_t numero) {
    // Number and station together pick the entry; nullopt tells hashAnterior and desacordoEtiqueta
    // that it is not there.
    const std::vector<EntradaPesagem> e =
        entradasOnde(banco, estacao, QStringLiteral("r.numero_alibi = :valor"), Variant(numero));
    return e.empty() ? std::nullopt : std::optional<EntradaPesagem>(e.front());
}

// The limit is excluded: an entry dated exactly antesDe is left out.
std::vector<EntradaPesagem> entradasAte(const QString& banco, const QString& estacao, double antesDe) {
    return entradasOnde(banco, estacao, QStringLiteral("r.data_servidor < :valor"),
                        Variant::dateTime(antesDe));
}

ResultadoVerificacao verificarRegistroPesagem(const QString& banco, const FiltroPesagem& filtro,
                                              const ChaveDaEstacao& chave) {
    ResultadoVerificacao r;
    // A station named in the filter is taken as given, without looking whether it has entries.
    r.estacoes = filtro.estacao.isEmpty() ? estacoesDoRegistro(banco) : QStringList{filtro.estacao};
    for (const QString& estacao : r.estacoes) {
        verificarEstacao(banco, estacao, filtro, chave, r);
        // Later stations stay unchecked after a fault, though r.estacoes still lists them.
        if (!r.integro())
            break;
    }
    return r;
}

} // namespace kapro::server
