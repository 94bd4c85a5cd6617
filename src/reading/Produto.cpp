// Product details, limits, dates and tare, and the piece and weight rules (reading thread).
#include "data/CatalogoErros.h"
#include "data/DatabaseRoutines.h"
#include "db/TQuery.h"
#include "reading/CamposConsulta.h"
#include "reading/RegrasLeitura.h"
#include "reading/TThreadLeitura.h"

#include <cmath>

namespace kapro {

using namespace leitura;

namespace {

// Expiry from the shelf life when the order item gives no date: the item's (or product's) days, else
// the product's own days; Null when the product has none.
Variant validadePorDias(double pData, const TQuery& detalhes) {
    // Dates are day numbers, so a shelf life is simply added: 45000 with 30 days gives 45030. Days
    // of zero or less on the item count as not given and lead to the product table.
    const double dias = numeroCampo(detalhes, QStringLiteral("dias_validade"));
    if (dias > 0)
        return Variant::dateTime(pData + dias);
    const Variant doProduto = BuscaValor(QStringLiteral("KAPRO_VEN.PRODUTO"), QStringLiteral("DIAS_VALIDADE"),
                                         QStringLiteral("CODIGO_PRODUTO"), QString(),
                                         valorCampo(detalhes, QStringLiteral("codigo_produto")));
    // Null keeps "no expiry known" apart from an expiry that falls on the production date.
    if (doProduto.isEmptyOrNull())
        return Variant::null();
    return Variant::dateTime(pData + doProduto.toDouble());
}

// Piece control applies when the order's slaughter destination asks for it and the line does not
// switch it off. A failing statement only turns it off.
bool controlePecasAtivo(const Variant& ordemVenda, const TQuery& linha) {
    // Without a sales order the domestic-market destination of type D decides; with one, the
    // destination the order points to. No destination row means no piece control.
    try {
        TQuery destino;
        if (ordemVenda.isEmptyOrNull()) {
            destino.setSql(QStringLiteral("select da.UTILIZA_CONTROLE_PECA, da.DATA_PRODUCAO_DATA_ABATE"));
            destino.addSql(QStringLiteral("  from KAPRO_PEC.DESTINO_ABATE da"));
            destino.addSql(QStringLiteral(" where da.MERCADO_INTERNO = 1 and da.TIPO_DESTINO = 'D'"));
        } else {
            destino.setSql(QStringLiteral("select da.UTILIZA_CONTROLE_PECA, da.DATA_PRODUCAO_DATA_ABATE"));
            destino.addSql(QStringLiteral("  from KAPRO_PEC.DESTINO_ABATE da, KAPRO_VEN.ORDEM_VENDA ov"));
            destino.addSql(QStringLiteral(" where ov.ID_DESTINO_ABATE = da.ID_DESTINO_ABATE"));
            destino.addSql(QStringLiteral("   and ov.ID_ORDEM_VENDA = :ID_ORDEM_VENDA"));
            destino.paramByName(QStringLiteral("ID_ORDEM_VENDA")).setValue(ordemVenda);
        }
        destino.open();
        // The destination must ask for control with 1 and the line's switch-off flag must be 0;
        // either one alone is not enough.
        return temLinha(destino) && numeroCampo(destino, QStringLiteral("UTILIZA_CONTROLE_PECA")) == 1 &&
               numeroCampo(linha, QStringLiteral("DESATIVAR_CONTROLE_PC_PRODUZ")) == 0;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

// Prepares everything ValidarPecasPeso compares against: production order, lot, limits, dates,
// tare and piece control. Failures are reported through vERRO and an early return, so the caller
// has to look at vERRO before using the values. The order of steps matters: the order row is
// locked before its items are read, and the dates are known before the expiry is derived from
// them.
void TThreadLeitura::SelecionarProduto(const QString& codigoProduto) {
    // An empty or "0" code means no product: nothing is selected, and vERRO stays as it was.
    if (codigoProduto == u"0" || codigoProduto.isEmpty())
        return;
    SelecionarOrdemProducao(codigoProduto);
    // Closed before the order is checked, so that when no order is found the details of the
    // product before do not stay open.
    Q_DetalhesProduto->close();
    const double ordem = numeroCampo(*Q_OrdemProducao, QStringLiteral("ID_TABELA_PCP"));
    // An order id of 0 stands for no order found. The return comes before the lock, so no order
    // row is locked in this case.
    if (ordem == 0) {
        Q_DetalhesProduto->paramByName(QStringLiteral("ORDEM_PRODUCAO")).setAsFloat(0);
        vERRO = erroLeitura(QStringLiteral("ERROR_0006"));
        return;
    }
    // Second lock of the reading: what the order's items have produced, and whether they are
    // concluded, is read and written by one station at a time.
    BloquearLinha(QStringLiteral("kapro_pcp.tabela_pcp"), QStringLiteral("id_tabela_pcp"), ordem);
    // Only when the warehouse follows the order; otherwise codigo_almoxarifado keeps the value it
    // already has.
    if (vAlmoxarifadoDaOrdem)
        codigo_almoxarifado = numeroCampo(*Q_OrdemProducao, QStringLiteral("codigo_almoxarifado"));

    numero_op = textoId(valorCampo(*Q_OrdemProducao, QStringLiteral("ID_TABELA_PCP")));
    // Cleared only once an order is found, so an error seen from here on belongs to this product.
    vERRO.clear();
    Q_DetalhesProduto->paramByName(QStringLiteral("ORDEM_PRODUCAO")).setAsFloat(ordem);
    Q_DetalhesProduto->paramByName(QStringLiteral("ID_ITEM_TABELA_PCP"))
        .setAsFloat(numeroCampo(*Q_OrdemProducao, QStringLiteral("ID_ITEM_TABELA_PCP")));
    Q_DetalhesProduto->paramByName(QStringLiteral("CODIGO_PRODUTO")).setAsString(codigoProduto);
    Q_DetalhesProduto->paramByName(QStringLiteral("ORIGEM")).setAsString(Origem);
    Q_DetalhesProduto->open();

    // Read by a statement of its own after the order is locked, so the situation it returns
    // includes what the station that held the lock before has committed.
    TQuery item;
    item.setSql(QStringLiteral("select i.situacao, i.quantidade_produzida, i.id_processo"));
    item.addSql(QStringLiteral("  from kapro_pcp.item_tabela_pcp i, kapro_ven.produto p"));
    item.addSql(QStringLiteral(" where i.sequencial_produto = p.sequencial_produto"));
    item.addSql(QStringLiteral("   and i.id_item_tabela_pcp = :id_item_tabela_pcp"));
    item.paramByName(QStringLiteral("id_item_tabela_pcp"))
        .setAsInteger(
            static_cast<std::int64_t>(numeroCampo(*Q_DetalhesProduto, QStringLiteral("id_item_tabela_pcp"))));
    item.open();
    // An item in situation C takes no more production. The return comes before lot, limits, dates
    // and tare are worked out, so none of them is this product's at that point.
    if (textoCampo(item, QStringLiteral("situacao")) == u"C") {
        vERRO = erroLeitura(QStringLiteral("ERROR_0016"));
        return;
    }
    vIdProcesso = numeroCampo(item, QStringLiteral("id_processo"));

    idioma_padrao = numeroCampo(*Q_DetalhesProduto, QStringLiteral("id_idioma"));
    FSequencialProduto = textoId(valorCampo(*Q_DetalhesProduto, QStringLiteral("sequencial_produto")));

    if (temLinha(*Q_DetalhesProduto)) {
        const TQuery& d = *Q_DetalhesProduto;
        // The lot comes from the order item only outside operation RE and origin T, and only when
        // the item has a lot parameter; otherwise the three lot fields are left as they are.
        if (Operacao != u"RE" && v_origem != u"T" && !campoNulo(d, QStringLiteral("id_parametro_lote"))) {
            parametro_lote = numeroCampo(d, QStringLiteral("id_parametro_lote"));
            operacao_lote = textoCampo(d, QStringLiteral("operacao_lote"));
            numero_lote = textoCampo(d, QStringLiteral("numero_lote"));
        }
        const double pesoBruto = numeroCampo(d, QStringLiteral("peso_bruto"));
        const double limiteMaximo = numeroCampo(d, QStringLiteral("limite_maximo_peso"));
        const double limiteMinimo = numeroCampo(d, QStringLiteral("limite_minimo_peso"));
        // Each limit falls back by itself to a share of the gross weight when it is not above
        // zero. With a gross weight of 20 and no limits set, 14 to 34 is accepted; with only a
        // maximum of 25 set, 14 to 25.
        peso_maximo = limiteMaximo > 0 ? limiteMaximo : pesoBruto * 1.7;
        peso_minimo = limiteMinimo > 0 ? limiteMinimo : pesoBruto * 0.7;
        peca_minima = numeroCampo(d, QStringLiteral("qtd_minima_pecas"));
        peca_maxima = numeroCampo(d, QStringLiteral("qtd_maxima_pecas"));
        // Has to run before the expiry below, which counts from the p_data it sets.
        CalcularDatas();
        // Outside RE and T the item's own expiry date wins, and the shelf life is used only when
        // that date is null.
        if (Operacao != u"RE" && Origem != u"T") {
            if (!campoNulo(d, QStringLiteral("data_validade")))
                data_Validade = Variant::dateTime(numeroCampo(d, QStringLiteral("data_validade")));
            else
                data_Validade = validadePorDias(p_data, d);
        } else {
            // For RE or T the item's expiry date and the product table are not consulted: the
            // expiry is the production date plus the days in the details row.
            data_Validade = Variant::dateTime(p_data + numeroCampo(d, QStringLiteral("dias_validade")));
        }
        sexo = textoCampo(d, QStringLiteral("sexo"));
    }

    CalcularTara();

    // Reset first, so that control switched on for the product before does not carry over. The
    // destination is looked up only for operation P.
    utilizaControlePC = false;
    if (textoCampo(*Q_DetalhesProduto, QStringLiteral("OPERACAO")) == u"P")
        utilizaControlePC = controlePecasAtivo(
            valorCampo(*Q_DetalhesProduto, QStringLiteral("ID_ORDEM_VENDA")), *Q_LinhaProducao);
}

// Sets the production, slaughter and label dates. The clock supplies a first production date, and
// a date on the order item replaces it; the label date and p_data are taken after that
// replacement, so they follow the item's date too.
void TThreadLeitura::CalcularDatas() {
    tipo_movimento = numeroCampo(*Q_Parametros, QStringLiteral("producao"));
    // One clock reading serves both the production and the slaughter date, so midnight passing
    // between the two steps cannot put them on different days.
    const double agora = RelogioLeitura();
    data_producao =
        Variant::dateTime(diaProducao(agora, textoCampo(*Q_Parametros, QStringLiteral("hora_inicio_dia")),
                                      textoCampo(*Q_Parametros, QStringLiteral("hora_transacao"))));
    const TQuery& d = *Q_DetalhesProduto;
    if (!campoNulo(d, QStringLiteral("data_producao")))
        data_producao = Variant::dateTime(numeroCampo(d, QStringLiteral("data_producao")));
    // A slaughter date is a day, whether the order item or the server's clock gives it.
    data_abate = Variant::dateTime(std::floor(
        campoNulo(d, QStringLiteral("DATA_ABATE")) ? agora : numeroCampo(d, QStringLiteral("DATA_ABATE"))));
    if (!campoNulo(d, QStringLiteral("data_etiqueta")))
        data_impressa = Variant::dateTime(numeroCampo(d, QStringLiteral("data_etiqueta")));
    else
        data_impressa = data_producao; // the item's production date when it has one, already taken above
    // The same date as a plain number, ready for adding shelf-life days.
    p_data = data_producao.toDouble();
}

// Works out p_tara, the weight ValidarPecasPeso deducts. It starts from the program's tare or the
// total tare, takes off the plastic packaging difference and adds trolley and hook. For a total of
// 1.2, external packaging of 0.5 and plastic of 0.1, the difference is 0.4 and the tare 0.8; a
// trolley of 3.0 and a hook of 0.5 bring it to 4.3.
void TThreadLeitura::CalcularTara() {
    p_pesoCarretilha = 0;
    p_pesoGancheira = 0;
    peso_embalagem_externa = 0;
    tara_embalagem = 0;
    taraAgregada = 0;
    peso_embalagem_agregado = 0;
    p_tara = 0;
    double descontoPlastico = 0;
    Q_Tara->close();
    // Without open product details all the tares stay at the zeros just set and Q_Tara stays
    // closed, so nothing of the product before is deducted.
    if (!Q_DetalhesProduto->active())
        return;
    if (!FPecas.isEmpty() && FPecas != u"0")
        Q_Tara->paramByName(QStringLiteral("p_qtd_pc"))
            .setAsFloat(static_cast<double>(inteiroDoTexto(FPecas)));
    Q_Tara->paramByName(QStringLiteral("codigo_produto"))
        .setValue(valorCampo(*Q_DetalhesProduto, QStringLiteral("CODIGO_PRODUTO")));
    Q_Tara->paramByName(QStringLiteral("ID_ITEM_TABELA_PCP"))
        .setValue(valorCampo(*Q_OrdemProducao, QStringLiteral("id_item_tabela_pcp")));
    Q_Tara->open();

    vUtilizaEmbalagemPlastica = numeroCampo(*Q_Tara, QStringLiteral("utiliza_embalagem_plastica"));
    peso_embalagem_externa = numeroCampo(*Q_Tara, QStringLiteral("PESO_EMBALAGEM"));
    tara_embalagem = numeroCampo(*Q_Tara, QStringLiteral("tara_embalagem"));
    // With plastic packaging the tare must hold the plastic's weight instead of the external
    // packaging's, so the difference between the two is taken off below. The external weight is
    // kept in taraAgregada.
    if (vUtilizaEmbalagemPlastica == 1) {
        peso_embalagem_agregado = numeroCampo(*Q_Tara, QStringLiteral("peso_embalagem_plastica"));
        taraAgregada = peso_embalagem_externa;
        descontoPlastico = peso_embalagem_externa - peso_embalagem_agregado;
    }
    const double taraPrograma = numeroCampo(*Q_Tara, QStringLiteral("tara_embalagem_prg"));
    // A program tare above zero replaces TARA_TOTAL; the plastic difference comes off whichever of
    // the two is used.
    p_tara = (taraPrograma > 0 ? taraPrograma : numeroCampo(*Q_Tara, QStringLiteral("TARA_TOTAL"))) -
             descontoPlastico;

    const TQuery& d = *Q_DetalhesProduto;
    // Trolley and hook count only for classification CCO; for others both weights stay 0.
    if (textoCampo(d, QStringLiteral("tipo_classificacao")) == u"CCO") {
        const double carretilha = numeroCampo(d, QStringLiteral("tara_carretilha"));
        // The product's own trolley tare wins when above zero; otherwise the general one from
        // Q_Parametros applies. The hook below follows the same rule, but only when the product
        // uses one.
        p_pesoCarretilha =
            carretilha > 0 ? carretilha : numeroCampo(*Q_Parametros, QStringLiteral("tara_carretilha"));
        if (numeroCampo(d, QStringLiteral("utiliza_gancheira")) == 1) {
            const double gancheira = numeroCampo(d, QStringLiteral("tara_gancheira"));
            p_pesoGancheira =
                gancheira > 0 ? gancheira : numeroCampo(*Q_Parametros, QStringLiteral("tara_gancheira"));
        }
    }
    // Added last, so the trolley and hook weights count in full on top of either base tare.
    p_tara = p_tara + p_pesoCarretilha + p_pesoGancheira;
}

// Checks the piece count, then the weight, then the pieces left on the order item, and stops at
// the first failure with its text in vERRO. SelecionarProduto must have set the limits and the
// tare before. Peso_Gravar comes in gross and leaves net or as the standard weight, so a second
// call for the same reading would deduct the tare again.
void TThreadLeitura::ValidarPecasPeso() {
    const double pecas = static_cast<double>(inteiroDoTexto(FPecas));
    // Both piece limits are inclusive: with 1 to 10 allowed, 10 passes and 11 fails. A failure
    // here returns before the tare is deducted, so Peso_Gravar is still gross.
    if (pecas < peca_minima) {
        vERRO = erroLeitura(QStringLiteral("ERROR_0011"));
        return;
    }
    if (pecas > peca_maxima) {
        vERRO = erroLeitura(QStringLiteral("ERROR_0012"));
        return;
    }
    // Weights are read in grams: the net weight is kept to the gram, so that binary fractions
    // (20.4 - 0.8 = 19.599999...) never fail a limit the weight meets or reach the lot entry.
    Peso_Gravar = arredondar3(Peso_Gravar - p_tara);
    // Keeps the tare that was really deducted, since the next CalcularTara starts by resetting
    // p_tara.
    vTaraAplicada = p_tara;

    const TQuery& d = *Q_DetalhesProduto;
    // The standard weight needs both the product's permission and type V; with only one of them
    // the ordinary weight limits apply.
    const bool pesoPadrao = numeroCampo(d, QStringLiteral("permite_peso_padrao")) == 1 &&
                            textoCampo(d, QStringLiteral("tipo_peso_padrao")) == u"V";
    if (!pesoPadrao) {
        // A weight equal to a limit passes. On failure Peso_Gravar keeps the net weight rather
        // than returning to the gross one.
        if (Peso_Gravar < peso_minimo)
            vERRO = erroLeitura(QStringLiteral("ERROR_0008"));
        else if (Peso_Gravar > peso_maximo)
            vERRO = erroLeitura(QStringLiteral("ERROR_0009"));
    } else {
        // Saved first, because an accepted weight is overwritten just below.
        vPesoPadraoReal = Peso_Gravar;
        const double liquido = numeroCampo(d, QStringLiteral("peso_liquido"));
        // The tolerance lies around the product's net weight and may differ on each side. For 20
        // with variations of 0.3 and 0.5 the range is 19.7 to 20.5, so a weighed 20.4 is recorded
        // as 20. peso_minimo and peso_maximo are not consulted here.
        pesopadraoMinimo = liquido - numeroCampo(d, QStringLiteral("variacao_peso_padrao_minimo"));
        pesopadraoMaximo = liquido + numeroCampo(d, QStringLiteral("variacao_peso_padrao_maximo"));
        if (pesopadraoMinimo <= Peso_Gravar && Peso_Gravar <= pesopadraoMaximo)
            Peso_Gravar =
                liquido; // recorded with the standard weight; the weighed one stays in vPesoPadraoReal
        else
            vERRO = erroLeitura(QStringLiteral("ERROR_0015"));
    }
    // Also stops on an error text that was already there when the method was called, so the query
    // below runs only for a reading with no error so far.
    if (!vERRO.isEmpty())
        return;

    const QString codigo = FCodigoProduto.trimmed();
    // Pieces left are checked only under piece control and with a product code; other readings end
    // here as valid.
    if (!codigo.isEmpty() && utilizaControlePC) {
        Q_ValidarEtiqueta->close();
        Q_ValidarEtiqueta->paramByName(QStringLiteral("CODIGO_PRODUTO")).setAsString(codigo);
        Q_ValidarEtiqueta->paramByName(QStringLiteral("ID_ITEM_TABELA_PCP"))
            .setValue(valorCampo(d, QStringLiteral("id_item_tabela_pcp")));
        Q_ValidarEtiqueta->open();
        // Using up exactly what is left is allowed: with 5 pieces remaining, a reading of 5 passes
        // and one of 6 fails.
        if (pecas > numeroCampo(*Q_ValidarEtiqueta, QStringLiteral("QUANTIDADE_PC_RESTANTE")))
            vERRO = erroLeitura(QStringLiteral("ERROR_0017"));
    }
}

} // namespace kapro
