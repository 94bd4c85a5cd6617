/*
 * Rebuilds the label of a box already recorded, starting from the id of its production-log row.
 * One query gathers the box's lot entry with its product, order item, line and lot; its row then
 * feeds both the label's fields and the search for the layout, which may run two more queries. The
 * finished label is handed back to the caller, who supplies the printer port and station name and
 * must expect an empty result when the id leads to no box.
 */
#include "reading/Reimpressao.h"

#include "db/TQuery.h"
#include "platform/Resources.h"

namespace kapro {

namespace {

// The inner joins make a log row without a lot entry or product return nothing, while a missing
// order item, line, lot or parameter row only leaves its columns null. The unit then falls back to
// 'U'. Taking the highest numero_alibi in a subquery keeps several weighing entries from
// multiplying the box's row.
const QString kSqlCaixa = QStringLiteral(
    "select le.*, pa.id_pre_etiqueta, pr.codigo_produto, nvl(it.tipo_unidade_medida, 'U') "
    "tipo_unidade_medida,"
    "       lp.codigo_fabrica, lp.tipo_processo,"
    "       lp.codigo_empresa codigo_empresa_linha, pl.numero_lote, t.informar_layout_reprocesso,"
    "       (select max(r.numero_alibi) from kapro_pcp.registro_pesagem r"
    "         where r.id_lote_entrada = le.id_lote_entrada) numero_alibi"
    "  from kapro_pcp.producao_automatica pa"
    "  join kapro_pcp.lote_entrada le on le.id_lote_entrada = pa.id_lote_entrada"
    "  join kapro_ven.produto pr on pr.sequencial_produto = le.sequencial_produto"
    "  left join kapro_pcp.item_tabela_pcp it on it.id_item_tabela_pcp = le.id_item_tabela_pcp"
    "  left join kapro_pcp.linha_producao lp on lp.id_linha_producao = le.id_linha_producao"
    "  left join kapro_pcp.parametro_lote pl on pl.id_parametro_lote = le.id_parametro_lote"
    "  left join kapro_pcp.parametros t on t.codigo_empresa = lp.codigo_empresa"
    " where pa.id_producao_automatica = :id_producao_automatica");

double numero(const TQuery& q, const char* campo) {
    return q.fieldByName(QLatin1String(campo)).asFloat();
}
Variant valor(const TQuery& q, const char* campo) {
    return q.fieldByName(QLatin1String(campo)).value();
}
QString texto(const TQuery& q, const char* campo) {
    return q.fieldByName(QLatin1String(campo)).asString();
}

// The layout the reading chose: the order's (or its reprocessing one), else the product's when
// active (the rule of the reading thread's BuscarLayoutEtiqueta).
double layoutDaCaixa(const TQuery& caixa) {
    const QString processo = texto(caixa, "tipo_processo");
    // A line of process "RE" skips the order's layout and goes straight to the product's.
    if (processo != u"RE") {
        TQuery ordem;
        ordem.setSql(resourceText(QStringLiteral(":/reading/sql/Q_Layout_Ordem.sql")));
        const bool reprocesso = numero(caixa, "informar_layout_reprocesso") == 1 && processo == u"RP";
        ordem.paramByName(QStringLiteral("layout_reprocesso"))
            .setAsString(reprocesso ? QStringLiteral("S") : QStringLiteral("N"));
        ordem.paramByName(QStringLiteral("codigo_produto")).setValue(valor(caixa, "codigo_produto"));
        ordem.paramByName(QStringLiteral("id_tabela_pcp")).setValue(valor(caixa, "id_tabela_pcp"));
        ordem.open();
        // An order row ends the search whatever layout id it holds; the product is asked only when
        // there is no row.
        if (!ordem.isEmpty())
            return numero(ordem, "ID_LAYOUT_EXP");
    }
    TQuery produto;
    produto.setSql(resourceText(QStringLiteral(":/reading/sql/Q_Layout.sql")));
    produto.paramByName(QStringLiteral("codigo_produto")).setValue(valor(caixa, "codigo_produto"));
    produto.open();
    // 0 tells the caller that no layout applies, either because the product has none or because it
    // is inactive.
    if (produto.isEmpty() || numero(produto, "ATIVO") == 0)
        return 0;
    return numero(produto, "ID_LAYOUT_EXP");
}

} // namespace

std::optional<TEtiqueta> etiquetaReimpressao(const Variant& idProducaoAutomatica, const QString& porta,
                                             const QString& estacao) {
    TQuery q;
    q.setSql(kSqlCaixa);
    q.paramByName(QStringLiteral("id_producao_automatica")).setValue(idProducaoAutomatica);
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    // The braces give members not assigned below a defined initial value.
    TEtiqueta etq{};
    etq.imprimeTesteira = true;
    etq.qtdEtiquetas = 1;
    etq.reimpressao = 1;
    etq.numeroCaixa = texto(q, "numero_caixa");
    etq.numeroAlibi = valor(q, "numero_alibi");
    etq.codigoFabricaCodBar = texto(q, "codigo_fabrica");
    // Set to null explicitly: nothing read for the box is put in these five fields.
    etq.codigoCliente = Variant::null();
    etq.codigoProdutoSimilar = Variant::null();
    etq.sequencialProdutoSimilar = Variant::null();
    etq.idLocalProducao = Variant::null();
    etq.idLoteAnteriorRep = Variant::null();
    etq.dataProducao = numero(q, "data_producao");
    etq.dataImpressa = numero(q, "data_impressa");
    etq.dataValidade = numero(q, "data_validade");
    // Taken with valor, which passes on the column's value as it is, where the dates above are
    // converted to numbers.
    etq.dataAbate = valor(q, "data_abate");
    etq.sexo = valor(q, "sexo");
    etq.origemProcessoLinha = texto(q, "origem");
    etq.operacaoProcessoTela = texto(q, "tipo_processo");
    // Text that is empty or not a number gives 0 here and raises no error: "12 " becomes 12, "L12"
    // becomes 0.
    etq.numeroLote = texto(q, "numero_lote").trimmed().toDouble();
    etq.pesoLiquido = numero(q, "peso");
    etq.pesoPadraoReal = numero(q, "peso_padrao_real");
    etq.tara = numero(q, "tara_total");
    // Derived from the two stored weights, so it must follow both assignments: net 20.5 and tare
    // 0.75 give 21.25.
    etq.pesoBruto = etq.pesoLiquido + etq.tara;
    etq.taraEmbalagem = numero(q, "tara_embalagem");
    etq.taraCaixa = numero(q, "tara_caixa");
    // The cast drops any fraction instead of rounding.
    etq.qtdPC = static_cast<std::int32_t>(numero(q, "quantidade"));
    etq.unidadeMedidaProduto = texto(q, "tipo_unidade_medida");
    etq.idIdioma = valor(q, "id_idioma");
    // The layout is looked up again at the time of the reprint, so a layout changed since the box
    // was recorded is the one used. It reads from q, which must still be on the box's row.
    etq.idLayoutImpressao = layoutDaCaixa(q);
    etq.portaImpressora = porta;
    etq.codigoSif = texto(q, "codigo_sif");
    etq.idParametroLote = numero(q, "id_parametro_lote");
    etq.tipoEmbalagem = Variant(1);
    etq.especieMovimento = texto(q, "especie_movimento");
    etq.tipoMovimento = numero(q, "tipo_movimento");
    etq.idLinhaProducao = numero(q, "id_linha_producao");
    etq.codigoEmpresa = valor(q, "codigo_empresa_linha");
    etq.idOrdemVenda = valor(q, "id_ordem_venda");
    etq.idTabelaPcp = valor(q, "id_tabela_pcp");
    etq.idItemTabelaPcp = valor(q, "id_item_tabela_pcp");
    etq.sequencialProduto = numero(q, "sequencial_produto");
    etq.codigoProduto = texto(q, "codigo_produto");
    etq.PreEtiquetaID = numero(q, "id_pre_etiqueta");
    etq.idProcesso = numero(q, "id_processo");
    etq.nomeTerminal = estacao;
    return etq;
}

} // namespace kapro
