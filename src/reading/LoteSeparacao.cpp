// Separation lots and box sampling (reading thread). Applies only when the order item's sales order
// goes to a destination that separates lots; then every box that gets past the order control is
// linked to a lot on its pre-label row, including a box taken as a sample.
#include "data/CatalogoErros.h"
#include "data/DatabaseRoutines.h"
#include "db/TQuery.h"
#include "reading/CamposConsulta.h"
#include "reading/RegrasLeitura.h"
#include "reading/TThreadLeitura.h"

namespace kapro {

using namespace leitura;

namespace {

QString erroOutraOrdem(const Variant& ordem, double restante) {
    return QStringLiteral("ERROR_0022: Operação não permitida! A O.P ( ") + textoId(ordem) +
           QStringLiteral(" ), falta pesar ") + formatarMascara(restante, QStringLiteral("#,##0.00")) +
           QStringLiteral(" Kg, é necessário concluir a mesma!");
}

// The total of the pre-label listing (TOTAL_PESO_LIQUIDO: the lot's pre-labels of the day), over
// every order. Through the lot's own index: TRUNC(..., 'DD') keeps the planners off the day's index,
// whose range grows with the day.
double pesoLiquidoDoLote(TQuery& aux, double idLote, double data) {
    aux.setSql(QStringLiteral(" select nvl(sum(pe.peso_liquido), 0) peso_lote"));
    aux.addSql(QStringLiteral("   from kapro_pcp.pre_etiqueta pe"));
    aux.addSql(QStringLiteral("  where pe.id_lote_separacao = :id_lote_separacao"));
    aux.addSql(QStringLiteral("    and trunc(pe.data_criacao, 'DD') = :data_producao"));
    aux.paramByName(QStringLiteral("id_lote_separacao")).setAsFloat(idLote);
    aux.paramByName(QStringLiteral("data_producao")).setAsDateTime(data);
    aux.open();
    return numeroCampo(aux, QStringLiteral("peso_lote"));
}

} // namespace

void TThreadLeitura::ProcessarLoteSeparacao() {
    const double ordem = Q_DetalhesProduto->paramByName(QStringLiteral("ORDEM_PRODUCAO")).value().toDouble();
    const double produto = static_cast<double>(inteiroDoTexto(FSequencialProduto));
    const double data = data_producao.toDouble();
    const double peso = Peso_Gravar;

    TQuery& destino = *Q_DestinoOP;
    destino.close();
    destino.paramByName(QStringLiteral("id_tabela_pcp")).setAsFloat(ordem);
    destino.paramByName(QStringLiteral("sequencial_produto")).setAsFloat(produto);
    destino.open();
    if (!temLinha(destino) || numeroCampo(destino, QStringLiteral("UTILIZA_SEPARACAO_LOTE")) != 1)
        return;
    const double quantidadeProduzir = numeroCampo(destino, QStringLiteral("QUANTIDADE_PRODUZIR"));
    // Third lock of the reading: the product's lots of the day are chosen, filled and closed by one
    // station at a time.
    BloquearLinha(QStringLiteral("kapro_ven.produto"), QStringLiteral("sequencial_produto"), produto);

    TQuery& lote = *Q_LoteSeparacao;
    auto abrirLote = [&](double idLote) {
        lote.close();
        lote.paramByName(QStringLiteral("sequencial_produto")).setAsFloat(produto);
        lote.paramByName(QStringLiteral("ID_LOTE_SEPARACAO")).setAsFloat(idLote);
        lote.paramByName(QStringLiteral("data_producao")).setAsDateTime(data);
        lote.open();
    };
    abrirLote(0);
    const double loteAtual = numeroCampo(lote, QStringLiteral("ID_LOTE_SEPARACAO"));

    Q_PreEtiquetaQtdAmostra->close();
    Q_PreEtiquetaQtdAmostra->paramByName(QStringLiteral("ID_LOTE_SEPARACAO")).setAsFloat(loteAtual);
    Q_PreEtiquetaQtdAmostra->open();
    const double qtdAmostras = numeroCampo(*Q_PreEtiquetaQtdAmostra, QStringLiteral("QTD_AMOSTRAS"));

    // The figures of the order's newest lot of the day: the first row of Q_PreEtiqueta over the order's
    // pre-labels of the day. Read by key when the current lot holds some of them (the usual case: the
    // order's boxes go to the product's newest lot), so a box costs the same late in the day as early;
    // otherwise (the order's boxes are in an older lot, or there is no lot yet) through Q_PreEtiqueta.
    auto vincular = [&](TQuery& q) {
        q.close();
        q.paramByName(QStringLiteral("SEQUENCIAL_PRODUTO")).setAsFloat(produto);
        q.paramByName(QStringLiteral("DATA_PRODUCAO")).setAsDateTime(data);
    };
    TQuery* figurasLote = Q_PreEtiquetaLote.get();
    vincular(*figurasLote);
    figurasLote->paramByName(QStringLiteral("ID_LOTE_SEPARACAO")).setAsFloat(loteAtual);
    figurasLote->paramByName(QStringLiteral("ID_TABELA_PCP")).setAsFloat(ordem);
    figurasLote->open();
    if (!temLinha(*figurasLote)) {
        figurasLote = Q_PreEtiqueta.get();
        vincular(*figurasLote);
        figurasLote->paramByName(QStringLiteral("ID_PRE_ETIQUETA")).setAsFloat(0);
        figurasLote->paramByName(QStringLiteral("ID_TABELA_PCP")).setAsFloat(ordem);
        figurasLote->open();
    }
    const TQuery& preEtiquetas = *figurasLote;
    const double media = numeroCampo(preEtiquetas, QStringLiteral("MEDIA_PESO_LIQUIDO"));
    const double totalLote = numeroCampo(preEtiquetas, QStringLiteral("TOTAL_PESO_LIQUIDO"));

    if (numeroCampo(destino, QStringLiteral("CONTROLE_LOTE_POR_OP")) == 1) {
        if (loteAtual != 0 && totalLote + peso > quantidadeProduzir)
            vERRO = erroLeitura(QStringLiteral("ERROR_0021"));
        if (vERRO.isEmpty()) {
            TQuery& ativas = *Q_BuscaOPAtiva;
            ativas.close();
            ativas.paramByName(QStringLiteral("id_destino_abate"))
                .setValue(valorCampo(destino, QStringLiteral("id_destino_abate")));
            ativas.paramByName(QStringLiteral("id_linha_producao")).setAsInteger(vLinhaProducao);
            ativas.paramByName(QStringLiteral("sequencial_produto")).setAsFloat(produto);
            ativas.paramByName(QStringLiteral("data_producao")).setAsDateTime(data);
            ativas.open();
            for (ativas.first(); !ativas.eof(); ativas.next()) {
                if (numeroCampo(ativas, QStringLiteral("ID_TABELA_PCP")) == ordem) {
                    if (numeroCampo(ativas, QStringLiteral("RESTANTE")) - peso < 0)
                        vERRO = erroLeitura(QStringLiteral("ERROR_0021"));
                    break;
                }
            }
        }
        if (vERRO.isEmpty()) {
            // Every other order with weight left; the last one found names the message.
            TQuery& ativas = *Q_BuscaOPAtiva;
            for (ativas.first(); !ativas.eof(); ativas.next()) {
                const double restante = numeroCampo(ativas, QStringLiteral("RESTANTE"));
                if (restante - media > 0 && numeroCampo(ativas, QStringLiteral("peso_liquido")) > 0 &&
                    numeroCampo(ativas, QStringLiteral("ID_TABELA_PCP")) != ordem)
                    vERRO = erroOutraOrdem(valorCampo(ativas, QStringLiteral("ID_TABELA_PCP")), restante);
            }
        }
    }
    if (!vERRO.isEmpty())
        return;

    // The lot with this box: the net weight of its pre-labels, of every order that fills it (lines
    // with orders of their own share a lot), each pre-label once. On a lot of one order that is the
    // order's total; the lot's produced weight is no measure, as it counts a box read again (a
    // sample) once more at every reading.
    const double totalComCaixa = pesoLiquidoDoLote(*Q_Aux, loteAtual, data) + peso;
    const double limiteLote = numeroCampo(lote, QStringLiteral("PESO_LIMITE_LOTE"));
    const bool loteCheio =
        totalComCaixa > limiteLote && qtdAmostras == numeroCampo(lote, QStringLiteral("TOTAL_AMOSTRAS"));
    const double ultimaCaixa = numeroCampo(preEtiquetas, QStringLiteral("DATA_CRIACAO"));
    const bool parado =
        RelogioLeitura() - ultimaCaixa > numeroCampo(destino, QStringLiteral("TEMPO_PARADA_LOTE"));

    double idLote = 0;
    double sequencia = 0;
    double amostrasAutomaticas = 0;
    if (loteAtual != 0 && !loteCheio && !parado) {
        idLote = loteAtual;
        sequencia = numeroCampo(preEtiquetas, QStringLiteral("ULTIMA_SEQUENCIA")) + 1;
        amostrasAutomaticas = numeroCampo(preEtiquetas, QStringLiteral("TOTAL_AMOSTRA_AUTOMATICA"));
        Q_Aux->setSql(QStringLiteral(" UPDATE KAPRO_PCP.LOTE_SEPARACAO "));
        Q_Aux->addSql(QStringLiteral("    SET PESO_PRODUZIDO = :PESO_PRODUZIDO"));
        Q_Aux->addSql(QStringLiteral("      , SITUACAO       = :SITUACAO"));
        Q_Aux->addSql(QStringLiteral("  WHERE ID_LOTE_SEPARACAO = :ID_LOTE_SEPARACAO "));
        Q_Aux->paramByName(QStringLiteral("ID_LOTE_SEPARACAO")).setAsFloat(idLote);
        Q_Aux->paramByName(QStringLiteral("PESO_PRODUZIDO"))
            .setAsFloat(numeroCampo(lote, QStringLiteral("PESO_PRODUZIDO")) + peso);
        // Closed when the next box of average weight would no longer fit.
        Q_Aux->paramByName(QStringLiteral("SITUACAO"))
            .setAsString(limiteLote < totalComCaixa + media ? QStringLiteral("F") : QStringLiteral("A"));
        Q_Aux->execSql();
    } else {
        Q_Aux->setSql(QStringLiteral(" UPDATE KAPRO_PCP.LOTE_SEPARACAO SET SITUACAO = 'F'"));
        Q_Aux->addSql(QStringLiteral("  WHERE ID_LOTE_SEPARACAO = :ID_LOTE_SEPARACAO "));
        Q_Aux->paramByName(QStringLiteral("ID_LOTE_SEPARACAO")).setAsFloat(loteAtual);
        Q_Aux->execSql();

        Q_Aux->setSql(
            QStringLiteral(" select max(l.sequencia_lote) sequencia_lote from kapro_pcp.lote_separacao l "
                           "where l.data_lote = :data_lote"));
        Q_Aux->paramByName(QStringLiteral("data_lote")).setAsDateTime(data);
        Q_Aux->open();
        const double sequenciaDia = numeroCampo(*Q_Aux, QStringLiteral("sequencia_lote"));

        idLote = ProximoSequencial(QStringLiteral("KAPRO_PCP.SQ_LOTE_SEPARACAO"));
        const bool porOrdem = numeroCampo(destino, QStringLiteral("CONTROLE_LOTE_POR_OP")) == 1;
        TQuery& insere = *Q_InsereLoteSeparacao;
        insere.close();
        insere.paramByName(QStringLiteral("situacao")).setAsString(QStringLiteral("A"));
        insere.paramByName(QStringLiteral("id_lote_separacao")).setAsFloat(idLote);
        insere.paramByName(QStringLiteral("codigo_empresa")).setValue(vCodigoEmpresaLinha);
        insere.paramByName(QStringLiteral("data_lote")).setAsDateTime(data);
        insere.paramByName(QStringLiteral("sequencial_produto")).setAsFloat(produto);
        insere.paramByName(QStringLiteral("sequencia_lote")).setAsFloat(sequenciaDia + 1);
        insere.paramByName(QStringLiteral("peso_limite_lote"))
            .setAsFloat(porOrdem ? quantidadeProduzir
                                 : numeroCampo(destino, QStringLiteral("QTDE_MAXIMA_KG_LOTE")));
        insere.paramByName(QStringLiteral("peso_produzido")).setAsFloat(peso);
        insere.paramByName(QStringLiteral("total_amostras"))
            .setAsFloat(numeroCampo(destino, QStringLiteral("QTDE_CAIXA_COLETA_LOTE")) +
                        numeroCampo(destino, QStringLiteral("COLETA_PRIMEIRA_CAIXA_LOTE")) +
                        numeroCampo(destino, QStringLiteral("COLETA_ULTIMA_CAIXA_LOTE")));
        insere.execSql();
        sequencia = 1;
        amostrasAutomaticas = 0;
        abrirLote(idLote);
    }

    TQuery& altera = *Q_AlteraPreEtiqueta;
    altera.close();
    altera.paramByName(QStringLiteral("PESO_LIQUIDO")).setAsFloat(peso);
    altera.paramByName(QStringLiteral("TARA")).setAsFloat(p_tara);
    altera.paramByName(QStringLiteral("PECAS")).setAsFloat(static_cast<double>(inteiroDoTexto(FPecas)));
    altera.paramByName(QStringLiteral("ID_LOTE_SEPARACAO")).setAsFloat(idLote);
    altera.paramByName(QStringLiteral("DATA_CRIACAO")).setAsDateTime(RelogioLeitura());
    altera.paramByName(QStringLiteral("SEQUENCIA_ETIQUETA")).setAsFloat(sequencia);
    altera.paramByName(QStringLiteral("id_tabela_pcp")).setAsFloat(ordem);

    // The pre-label's own row when it already belongs to a lot of the day (a sample read again).
    const double idPreEtiqueta = static_cast<double>(inteiroDoTexto(FNumeroCaixa));
    TQuery& caixa = *Q_PreEtiquetaCaixa;
    vincular(caixa);
    caixa.paramByName(QStringLiteral("ID_PRE_ETIQUETA")).setAsFloat(idPreEtiqueta);
    caixa.open();
    altera.paramByName(QStringLiteral("AMOSTRA")).setAsString(QStringLiteral("N"));
    altera.paramByName(QStringLiteral("AMOSTRA_AUTOMATICA"))
        .setValue(valorCampo(caixa, QStringLiteral("AMOSTRA_AUTOMATICA")));
    altera.paramByName(QStringLiteral("DATA_SEPARACAO_AMOSTRA"))
        .setValue(valorCampo(caixa, QStringLiteral("DATA_SEPARACAO_AMOSTRA")));
    altera.paramByName(QStringLiteral("USER_SEPARACAO_AMOSTRA"))
        .setValue(valorCampo(caixa, QStringLiteral("USER_SEPARACAO_AMOSTRA")));

    const double produzido = numeroCampo(lote, QStringLiteral("PESO_PRODUZIDO"));
    const double limite = numeroCampo(lote, QStringLiteral("PESO_LIMITE_LOTE"));
    if (numeroCampo(destino, QStringLiteral("UTILIZA_COLETA_LOTE")) == 1) {
        const int primeira =
            static_cast<int>(numeroCampo(destino, QStringLiteral("COLETA_PRIMEIRA_CAIXA_LOTE")));
        const int ultima = static_cast<int>(numeroCampo(destino, QStringLiteral("COLETA_ULTIMA_CAIXA_LOTE")));
        const int intervalos =
            static_cast<int>(numeroCampo(destino, QStringLiteral("QTDE_CAIXA_COLETA_LOTE")));
        const bool aleatoria = numeroCampo(destino, QStringLiteral("COLETA_ALEATORIA_CAIXA_LOTE")) == 1;
        const bool primeiraCaixa = primeira == 1 && sequencia == 1;
        const bool ultimaCaixa =
            ultima == 1 && (produzido + media == limite || produzido + media >= quantidadeProduzir);
        // The interval is worked out for every box while interval sampling is on, first and last
        // boxes too: a destination configured with no interval (K = 0) fails on its first box.
        const bool porIntervalo =
            aleatoria && arredondarPar(produzido) >=
                             intervaloAmostra(limite, primeira, ultima, intervalos, amostrasAutomaticas);
        const bool amostra = primeiraCaixa || ultimaCaixa || porIntervalo;
        if (amostra) {
            altera.paramByName(QStringLiteral("AMOSTRA")).setAsString(QStringLiteral("S"));
            altera.paramByName(QStringLiteral("AMOSTRA_AUTOMATICA")).setAsFloat(1);
            altera.paramByName(QStringLiteral("DATA_SEPARACAO_AMOSTRA")).setAsDateTime(RelogioLeitura());
            altera.paramByName(QStringLiteral("USER_SEPARACAO_AMOSTRA")).setAsString(UsuarioBanco());
            vERRO = erroLeitura(QStringLiteral("ERROR_0020"));
        } else if (!aleatoria) {
            vERRO = erroLeitura(QStringLiteral("ERROR_0018"));
        }
    }
    const bool ultimaDoLote = qtdAmostras == numeroCampo(lote, QStringLiteral("TOTAL_AMOSTRAS")) ||
                              produzido + media >= quantidadeProduzir;
    altera.paramByName(QStringLiteral("ULTIMA_ETIQUETA_LOTE")).setAsFloat(ultimaDoLote ? 1 : 0);
    altera.paramByName(QStringLiteral("ID_PRE_ETIQUETA")).setAsFloat(idPreEtiqueta);
    altera.execSql();
}

} // namespace kapro
