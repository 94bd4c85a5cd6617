/*
 * Keeps running figures for one line and day, adding at each call of atualizar only the events not
 * yet counted. Each row read is counted as an error, as a box or not at all, and the query methods
 * work from the totals without going back to the database. Another line or day starts the totals
 * from zero.
 */
#include "screen/IndicadoresLinha.h"

#include "data/CatalogoErros.h"
#include "db/TQuery.h"
#include "screen/EventosRecentes.h"

#include <algorithm>
#include <cmath>

namespace kapro {

namespace {

// The day's rows of a line after a given id, with what the figures need of each box.
const QString kSqlLinhas = QStringLiteral(
    "select pa.id_producao_automatica, pa.data_criacao, pa.mensagem_erro,"
    "       le.id_lote_entrada, le.peso, le.peso_padrao_real, le.id_item_tabela_pcp,"
    "       decode(pr.permite_peso_padrao, 1, decode(pr.tipo_peso_padrao, 'V', 1, 0), 0) peso_fixo,"
    "       pr.peso_liquido nominal, pr.variacao_peso_padrao_minimo, pr.variacao_peso_padrao_maximo,"
    "       it.limite_minimo_peso, it.limite_maximo_peso, it.quantidade_produzir,"
    "       nvl(it.tipo_unidade_medida, 'U') tipo_unidade_medida"
    "  from kapro_pcp.producao_automatica pa"
    "  left join kapro_pcp.lote_entrada le on le.id_lote_entrada = pa.id_lote_entrada"
    "  left join kapro_ven.produto pr on pr.sequencial_produto = le.sequencial_produto"
    "  left join kapro_pcp.item_tabela_pcp it on it.id_item_tabela_pcp = le.id_item_tabela_pcp"
    " where pa.origem_automatica = 1"
    "   and pa.data_criacao >= :dia and pa.data_criacao < :dia + 1"
    "   and (:linha = 0 or nvl(pa.id_linha_producao, 0) = :linha)"
    " order by pa.id_producao_automatica");

QString descricaoErro(const QString& codigo) {
    for (const ErrorCatalogueEntry& e : errorCatalogue())
        if (codigo == QLatin1String(e.codigo))
            return QString::fromUtf8(e.descricao);
    return {};
}

} // namespace

// Replacing the whole object also empties m_vistos, so the next look has a floor of 0 and reads
// the new day from its start.
void IndicadoresLinha::reiniciar(double linha, double dia) {
    *this = IndicadoresLinha();
    m_linha = linha;
    m_dia = dia;
}

void IndicadoresLinha::atualizar(double linha, double dia) {
    if (linha != m_linha || dia != m_dia)
        reiniciar(linha, dia);
    // The ids held are bound as parameters and never written into the text, so one rewrite serves
    // every call.
    static const QString sql = comEventosNaoVistos(kSqlLinhas);
    TQuery q;
    q.setSql(sql);
    q.paramByName(QStringLiteral("dia")).setAsDateTime(dia);
    q.paramByName(QStringLiteral("linha")).setAsFloat(linha);
    definirEventosVistos(q, m_vistos.ids());
    q.open();
    const auto campo = [&q](const char* nome) -> const TField& { return q.fieldByName(QLatin1String(nome)); };
    const TField& id = campo("id_producao_automatica");
    const TField& criacao = campo("data_criacao");
    const TField& mensagem = campo("mensagem_erro");
    const TField& lote = campo("id_lote_entrada");
    const TField& peso = campo("peso");
    const TField& pesoReal = campo("peso_padrao_real");
    const TField& item = campo("id_item_tabela_pcp");
    const TField& fixo = campo("peso_fixo");
    const TField& nominal = campo("nominal");
    for (q.first(); !q.eof(); q.next()) {
        // Recorded before the row is sorted, so that errors and rows without a lot are not fetched
        // again and errors are not counted twice.
        m_vistos.acrescentar(id.asFloat());
        const QString texto = mensagem.asString().trimmed();
        if (texto.startsWith(QLatin1String("ERROR_"))) {
            // The key is the prefix and the four characters after it: "ERROR_0012 text" counts
            // under "ERROR_0012".
            ++m_erros[texto.left(10)];
            continue;
        }
        if (lote.isNull())
            continue;
        const double hora = criacao.asFloat();
        m_horasCaixas.push_back(hora);
        // The fraction of the date is the time of day: .75 * 24 gives hour 18. The clamp keeps the
        // index within the 24 hours.
        ++m_porHora[std::clamp(static_cast<int>((hora - std::floor(hora)) * 24), 0, 23)];
        // The day's kilos add the recorded weight, while m_somaPeso below adds the weighed one, so
        // the two can differ for fixed-weight boxes.
        m_kgDia += peso.asFloat();
        // A fixed-weight box is recorded with its nominal weight; what the scale weighed is kept
        // beside it.
        const bool pesoFixo = fixo.asInteger() == 1;
        const double pesado = pesoFixo ? pesoReal.asFloat() : peso.asFloat();
        const double padrao = nominal.asFloat();
        m_somaPeso += pesado;
        // Boxes without a nominal weight stay out of both sum and count, so they do not pull
        // padraoMedio down.
        if (padrao > 0) {
            m_somaPadrao += padrao;
            ++m_caixasComPadrao;
        }
        if (pesoFixo && padrao > 0) {
            // Signed: with a nominal of 10, a box weighing 10.12 adds 0.12 and one weighing 9.95
            // takes off 0.05.
            m_giveaway += pesado - padrao;
            m_nominalFixo += padrao;
            m_limiteMinimo = padrao - campo("variacao_peso_padrao_minimo").asFloat();
            m_limiteMaximo = padrao + campo("variacao_peso_padrao_maximo").asFloat();
        } else {
            m_limiteMinimo = campo("limite_minimo_peso").asFloat();
            m_limiteMaximo = campo("limite_maximo_peso").asFloat();
        }
        m_ultimosPesos.push_back(pesado);
        if (m_ultimosPesos.size() > kUltimosPesos)
            m_ultimosPesos.pop_front();
        // Overwritten by each box, as are the limits, so after a call they belong to the box with
        // the highest id among those just read.
        m_item = item.value();
        m_planejado = campo("quantidade_produzir").asFloat();
        m_unidade = campo("tipo_unidade_medida").asString();
        // Boxes without an item share key 0, the key produzidoItemDia looks up when the current
        // item is null.
        Produzido& p = m_porItem[item.isNull() ? 0 : static_cast<qint64>(item.asFloat())];
        ++p.caixas;
        p.kg += peso.asFloat();
    }
}

// For 10:00, counts times after 09:00 up to 10:00 inclusive. The walk goes back from the last time
// read and stops at the first one at or before 09:00; times later than `agora` are passed over
// without ending it.
int IndicadoresLinha::caixasUltimaHora(double agora) const {
    const double desde = agora - 1.0 / 24;
    int n = 0;
    for (auto it = m_horasCaixas.rbegin(); it != m_horasCaixas.rend() && *it > desde; ++it)
        n += *it <= agora ? 1 : 0;
    return n;
}

std::vector<IndicadoresLinha::ErroDia> IndicadoresLinha::errosDia() const {
    std::vector<ErroDia> erros;
    for (const auto& [codigo, quantidade] : m_erros)
        erros.push_back({codigo, descricaoErro(codigo), quantidade});
    return erros;
}

// Each box adds exactly one time to m_horasCaixas, so its size is the number of boxes behind
// m_somaPeso.
double IndicadoresLinha::pesoMedio() const {
    return m_horasCaixas.empty() ? 0 : m_somaPeso / static_cast<double>(m_horasCaixas.size());
}

double IndicadoresLinha::padraoMedio() const {
    return m_caixasComPadrao == 0 ? 0 : m_somaPadrao / m_caixasComPadrao;
}

// Boxes or kilos of the current item, according to its unit; 0 while no box has been read.
double IndicadoresLinha::produzidoItemDia() const {
    const auto it = m_porItem.find(m_item.isEmptyOrNull() ? 0 : static_cast<qint64>(m_item.toDouble()));
    if (it == m_porItem.end())
        return 0;
    return itemPorUnidade() ? it->second.caixas : it->second.kg;
}

} // namespace kapro
