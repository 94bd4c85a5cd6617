// Decoding of the reading string and the pre-label checks (reading thread).
#include "data/CatalogoErros.h"
#include "data/DatabaseRoutines.h"
#include "db/TQuery.h"
#include "peripherals/Rotinas.h"
#include "reading/CamposConsulta.h"
#include "reading/RegrasLeitura.h"
#include "reading/TThreadLeitura.h"

namespace kapro {

using namespace leitura;

namespace {

// The pre-label already produced a box when a production-log row links it to a lot entry.
bool preEtiquetaUtilizada(TQuery& aux, const QString& numeroCaixa) {
    aux.setSql(QStringLiteral(" select id_lote_entrada from kapro_pcp.producao_automatica"));
    aux.addSql(QStringLiteral("  where id_pre_etiqueta = :id_pre_etiqueta"));
    aux.addSql(QStringLiteral("  and id_lote_entrada is not null"));
    aux.paramByName(QStringLiteral("id_pre_etiqueta")).setAsFloat(TextoParaReal(numeroCaixa, 0));
    aux.open();
    return !aux.isEmpty();
}

void abrirPreEtiqueta(TQuery& aux, const QString& numeroCaixa) {
    aux.setSql(QStringLiteral(" select pe.id_pre_etiqueta, pe.id_linha_producao, pe.amostra,"));
    aux.addSql(QStringLiteral("        pe.data_coleta_amostra, l.codigo_empresa,"));
    aux.addSql(QStringLiteral("        (select p.codigo_produto from kapro_ven.produto p"));
    aux.addSql(
        QStringLiteral("          where p.sequencial_produto = pe.sequencial_produto) codigo_produto"));
    aux.addSql(QStringLiteral("   from kapro_pcp.pre_etiqueta pe, kapro_pcp.linha_producao l"));
    aux.addSql(QStringLiteral("  where l.id_linha_producao = pe.id_linha_producao"));
    aux.addSql(QStringLiteral("    and pe.id_pre_etiqueta = :id_pre_etiqueta"));
    aux.paramByName(QStringLiteral("id_pre_etiqueta")).setAsInteger(inteiroDoTexto(numeroCaixa));
    aux.open();
}

// A code whose product is not its pre-label's was not printed for that box (a misread or a label of
// another box): it is no box of the packing, and it does not use the pre-label up. A pre-label
// without a product says nothing.
bool produtoDeOutraPreEtiqueta(const TQuery& aux, const QString& codigoProduto) {
    return !campoNulo(aux, QStringLiteral("codigo_produto")) &&
           numeroCampo(aux, QStringLiteral("codigo_produto")) != codigoProduto.toDouble();
}

} // namespace

void TThreadLeitura::DecodificarLeitura() {
    const CamposLeitura campos = cortarLeitura(FRetorno);
    FCodigoProduto = campos.codigoProduto;
    FNumeroCaixa = campos.numeroCaixa;
    if (!campos.numerosLegiveis || FCodigoProduto.isEmpty() || FCodigoProduto == u"0")
        vERRO = erroLeitura(QStringLiteral("ERROR_0001"));
    if (vERRO.isEmpty() && (FNumeroCaixa.isEmpty() || FNumeroCaixa == u"0000000000"))
        vERRO = erroLeitura(QStringLiteral("ERROR_0001"));

    // First lock of the reading (see BloquearLinha): the check and the recording of a pre-label
    // belong to one station at a time.
    if (vERRO.isEmpty())
        BloquearLinha(QStringLiteral("kapro_pcp.pre_etiqueta"), QStringLiteral("id_pre_etiqueta"),
                      TextoParaReal(FNumeroCaixa, 0));
    if (vERRO.isEmpty() && preEtiquetaUtilizada(*Q_Aux, FNumeroCaixa))
        vERRO = erroLeitura(QStringLiteral("ERROR_0005"));

    if (vERRO.isEmpty()) {
        abrirPreEtiqueta(*Q_Aux, FNumeroCaixa);
        if (Q_Aux->isEmpty() || produtoDeOutraPreEtiqueta(*Q_Aux, FCodigoProduto)) {
            vERRO = erroLeitura(QStringLiteral("ERROR_0004"));
        } else {
            vLinhaProducao = Q_Aux->fieldByName(QStringLiteral("id_linha_producao")).asInteger();
            vCodigoEmpresaLinha = Q_Aux->fieldByName(QStringLiteral("codigo_empresa")).value();
            Q_LinhaProducao->close();
            Q_LinhaProducao->paramByName(QStringLiteral("id_linha_producao")).setAsInteger(vLinhaProducao);
            Q_LinhaProducao->open();
            if (Q_LinhaProducao->isEmpty())
                vERRO = erroLeitura(QStringLiteral("ERROR_0014"));
            else
                vImprimiEtiquetaErro =
                    Q_LinhaProducao->fieldByName(QStringLiteral("imprime_etiqueta_erro")).asInteger();
            // A sample still to be collected outweighs an inactive line.
            const bool amostraPendente = Q_Aux->fieldByName(QStringLiteral("amostra")).asString() == u"S" &&
                                         Q_Aux->fieldByName(QStringLiteral("data_coleta_amostra")).isNull();
            if (amostraPendente)
                vERRO = erroLeitura(QStringLiteral("ERROR_0018"));
        }
    }

    FPeso = campos.peso;
    if (vERRO.isEmpty()) {
        double gramas = 0;
        if (!TextoParaRealEstrito(FPeso, gramas))
            gramas = 0;
        Peso_Gravar = gramas / 1000;
        if (Peso_Gravar <= 0)
            vERRO = erroLeitura(QStringLiteral("ERROR_0002"));
        else
            vPesoBruto = Peso_Gravar;
    }

    FPecas = campos.pecas;
    if (vERRO.isEmpty() && modoPlc() && (FPecas.isEmpty() || FPecas == u"00"))
        vERRO = erroLeitura(QStringLiteral("ERROR_0010"));

    if (!vERRO.isEmpty())
        return;
    Operacao = textoCampo(*Q_LinhaProducao, QStringLiteral("Tipo_Processo"));
    v_origem = Operacao;
    Origem = origemDoProcesso(v_origem, Origem);

    vAlmoxarifadoDaOrdem = false;
    if (numeroCampo(*Q_Processo, QStringLiteral("CODIGO_ALMOXARIFADO")) > 0)
        codigo_almoxarifado = numeroCampo(*Q_Processo, QStringLiteral("CODIGO_ALMOXARIFADO"));
    else if (!campoNulo(*Q_LinhaProducao, QStringLiteral("codigo_almoxarifado_producao")))
        codigo_almoxarifado = numeroCampo(*Q_LinhaProducao, QStringLiteral("codigo_almoxarifado_producao"));
    else
        vAlmoxarifadoDaOrdem = true; // settled by SelecionarProduto once this reading's order is known

    producao = false;
    reprocessa = false;
    reimpressao = false;
    if (utiliza_rendimento.isEmptyOrNull()) {
        const Variant configurado = ConfiguracaoSistema(QStringLiteral("utiliza_rendimento"));
        utiliza_rendimento = configurado.isNull() ? Variant(0) : configurado;
    }
}

} // namespace kapro
