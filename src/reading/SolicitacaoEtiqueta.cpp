// The label request of a recorded box, the error pre-label of a failed reading, and the wait for
// their workers (reading thread).
#include "data/CatalogoErros.h"
#include "data/DatabaseRoutines.h"
#include "db/TQuery.h"
#include "labels/TEtiqueta.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "reading/CamposConsulta.h"
#include "reading/RegrasLeitura.h"
#include "reading/SituacaoEtiqueta.h"
#include "reading/TThreadLeitura.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

namespace kapro {

using namespace leitura;

namespace {

// Oracle reads the empty text as NULL; the parameters carry empty texts for missing values.
bool semValor(const Variant& v) {
    return v.isEmptyOrNull() || (v.isText() && v.toString().isEmpty());
}

double numeroOuZero(const QString& texto) {
    bool ok = false;
    const double v = texto.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

} // namespace

TEtiqueta TThreadLeitura::MontarEtiqueta(int qtdEtiquetas, const QString& numeroCaixa) {
    const TQuery& d = *Q_DetalhesProduto;
    TEtiqueta etq{};
    validaPesoMinimoMaximo = false;
    etq.imprimeTesteira = true;
    etq.qtdEtiquetas = qtdEtiquetas;
    etq.numeroCaixa = numeroCaixa;
    etq.numeroAlibi = vNumeroAlibi;
    etq.imprimeCodigoFabricaCodBar = numeroCampo(*Q_Parametros, QStringLiteral("imprime_empresa")) == 1;
    etq.codigoFabricaCodBar = textoCampo(*Q_LinhaProducao, QStringLiteral("codigo_fabrica"));
    etq.codigoCliente = Variant::null();
    etq.codigoProdutoSimilar = Variant::null();
    etq.sequencialProdutoSimilar = Variant::null();
    etq.idLocalProducao = Variant::null();
    etq.idLoteAnteriorRep = Variant::null();
    etq.dataProducao = data_producao.toDouble();
    etq.dataImpressa = p_data;
    etq.OrdemProducaoGenerica = generica == 0;
    etq.utilizaRendimento = utiliza_rendimento.toDouble() == 1;
    etq.origemProcessoLinha = v_origem;
    etq.operacaoProcessoTela = Operacao;
    etq.numeroLote = numeroOuZero(numero_lote);
    etq.pesoLiquido = Peso_Gravar;
    etq.pesoPadraoReal = vPesoPadraoReal;
    etq.pesoBruto = Peso_Gravar + taraAgregada;
    etq.qtdPcMinima = static_cast<std::int32_t>(numeroCampo(d, QStringLiteral("qtd_minima_pecas")));
    etq.qtdPcMaxima = static_cast<std::int32_t>(numeroCampo(d, QStringLiteral("qtd_maxima_pecas")));
    etq.unidadeMedidaProduto = textoCampo(d, QStringLiteral("tipo_unidade_medida"));
    etq.idIdioma = Variant(idioma != 0 ? idioma : idioma_padrao);
    // The layout the reading found for the box a moment ago, in its transaction (and recorded the
    // use of); looked up when the box had none.
    etq.idLayoutImpressao = vLayoutCaixa != 0 ? vLayoutCaixa : BuscarLayoutEtiqueta();
    etq.usoLayoutGravado = true; // by GravarProducao, with the box
    etq.portaImpressora = textoCampo(*Q_ParametrosProducao, QStringLiteral("PORTA_IMPRESSORA_1"));
    etq.pesoMinimo = peso_minimo;
    etq.pesoMaximo = peso_maximo;
    etq.codigoSif = textoCampo(*Q_Parametros, QStringLiteral("sif"));
    etq.idParametroLote = parametro_lote;
    etq.tipoEmbalagem = Variant(1);

    if (v_especieReprocessamento.isEmpty())
        v_especieReprocessamento = QStringLiteral("REP");
    if (v_especieReclassificacao.isEmpty())
        v_especieReclassificacao = QStringLiteral("RCL");
    if (operacao_lote == u"RP") {
        etq.especieMovimento = v_especieReprocessamento;
        const Variant tipo = valorCampo(*Q_Parametros, QStringLiteral("REPROCESSAMENTO"));
        if (!semValor(tipo))
            etq.tipoMovimento = tipo.toDouble();
    } else if (operacao_lote == u"RC") {
        etq.especieMovimento = v_especieReclassificacao;
        const Variant tipo = valorCampo(*Q_Parametros, QStringLiteral("RECLASSIFICACAO"));
        if (!semValor(tipo))
            etq.tipoMovimento = tipo.toDouble();
    } else {
        etq.especieMovimento = v_especieMovimento;
        etq.tipoMovimento = tipo_movimento;
    }

    etq.tara = taraEtiqueta(p_tara, p_pesoCarretilha, p_pesoGancheira, peso_embalagem_agregado, taraAgregada);
    etq.taraEmbalagem = tara_embalagem;
    etq.taraCaixa = peso_embalagem_externa;
    etq.idLinhaProducao = vLinhaProducao;

    const double dias = numeroCampo(d, QStringLiteral("dias_validade"));
    if (Operacao == u"RE" || Origem == u"T") {
        etq.dataValidade = p_data + dias;
        etq.dataAbate = Variant::null();
        etq.dataCongelamento = Variant::null();
        etq.sexo = Variant::null();
    } else {
        if (!campoNulo(d, QStringLiteral("data_validade"))) {
            etq.dataValidade = numeroCampo(d, QStringLiteral("data_validade"));
        } else if (dias > 0) {
            etq.dataValidade = p_data + dias;
        } else {
            // A product without a shelf life cannot date its label: the conversion fails (ERROR_9992).
            const Variant doProduto = BuscaValor(
                QStringLiteral("KAPRO_VEN.PRODUTO"), QStringLiteral("DIAS_VALIDADE"),
                QStringLiteral("CODIGO_PRODUTO"), QString(), valorCampo(d, QStringLiteral("codigo_produto")));
            if (doProduto.isEmptyOrNull())
                throw std::runtime_error("Could not convert variant of type (Null) into type (Double)");
            etq.dataValidade = p_data + doProduto.toDouble();
        }
        etq.dataAbate = campoNulo(d, QStringLiteral("data_abate"))
                            ? Variant::null()
                            : Variant::dateTime(numeroCampo(d, QStringLiteral("data_abate")));
        const double congelamento = numeroCampo(d, QStringLiteral("dias_congelamento"));
        etq.dataCongelamento = congelamento > 0 ? Variant::dateTime(p_data + congelamento) : Variant::null();
        etq.sexo = Variant(textoCampo(d, QStringLiteral("sexo")));
    }

    etq.idOrdemVenda = valorCampo(d, QStringLiteral("ID_ORDEM_VENDA"));
    etq.idTabelaPcp = valorCampo(d, QStringLiteral("ID_TABELA_PCP"));
    etq.idItemTabelaPcp = valorCampo(d, QStringLiteral("ID_ITEM_TABELA_PCP"));
    etq.sequencialProduto = numeroCampo(d, QStringLiteral("sequencial_produto"));
    etq.codigoProduto = textoCampo(d, QStringLiteral("codigo_produto"));
    etq.PreEtiquetaID = static_cast<double>(inteiroDoTexto(FNumeroCaixa));
    etq.validaPcPrdRastreabilidade = utilizaControlePC;
    etq.nomeTerminal = vNomeEstacao;
    etq.idProcesso = numeroCampo(*Q_Processo, QStringLiteral("ID_PROCESSO"));
    etq.agruparProcesso = textoCampo(*Q_Processo, QStringLiteral("AGRUPAR"));
    etq.utilizaProcessoProducao = numeroCampo(*Q_Processo, QStringLiteral("POSSUI_PROCESSO_IRMAO")) > 1;
    return etq;
}

void TThreadLeitura::SolicitarEtiqueta(int qtdEtiquetas, const QString& numeroCaixa) {
    if (FCodigoProduto.trimmed().isEmpty())
        return;
    TEtiqueta etq;
    try {
        etq = MontarEtiqueta(qtdEtiquetas, numeroCaixa);
    } catch (const std::exception&) {
        vERRO = erroLeitura(QStringLiteral("ERROR_9992"));
        guardarResultadoEtiqueta(SaidaEtiqueta::NaoImpressa, vERRO);
        InserirLogProducao(NovoIdProducaoAutomatica(), LogProducao::ErroInesperado);
        return;
    }
    // The row says 'E' before the label leaves, so that a station stopped from then on knows the box
    // may have its label; the outcome is kept as soon as the worker knows it, before its pause.
    // The worker calls both on its thread while this one waits for it.
    auto guardado = std::make_shared<std::atomic<bool>>(false);
    // The printer's condition reaches the progress text, not a window: the line goes on meanwhile.
    auto condicao = std::make_shared<std::optional<QString>>();
    etq.avisos.condicaoImpressora = [condicao](const QString& c) { *condicao = c; };
    if (!vIdProducaoEtiqueta.isEmptyOrNull()) {
        etq.avisos.antesDoEnvio = [id = vIdProducaoEtiqueta] { etiqueta::marcarEnviada(id); };
        etq.avisos.aoConcluir = [this, guardado](SaidaEtiqueta saida, const QString& motivo,
                                                 const QString& valores) {
            guardarResultadoEtiqueta(saida, motivo, valores);
            *guardado = true;
        };
    }
    std::shared_ptr<TConclusaoEtiqueta> conclusao;
    try {
        conclusao = criarEtiqueta ? criarEtiqueta(etq) : TGeraEtiquetaTesteira::CriarEtq(etq, false);
    } catch (const std::exception& e) {
        // A worker that cannot start is no error of the reading, but the box has no label.
        guardarResultadoEtiqueta(SaidaEtiqueta::NaoImpressa, QString::fromStdString(e.what()));
        return;
    }
    if (!conclusao)
        return;
    // The completion state outlives the worker, which frees itself. No timeout: the box is not done
    // before its label is.
    while (!conclusao->esperar(std::chrono::milliseconds(100))) {
    }
    if (condicao->has_value())
        definirAvisoImpressora(**condicao);
    if (!*guardado) // the run ended before its label's outcome (a layout that does not exist...)
        guardarResultadoEtiqueta(conclusao->saida(), conclusao->motivoFalha());
}

void TThreadLeitura::guardarResultadoEtiqueta(SaidaEtiqueta saida, const QString& motivo,
                                              const QString& valores) {
    if (vIdProducaoEtiqueta.isEmptyOrNull())
        return;
    vResultadoEtiqueta = etiqueta::situacaoDaSaida(saida) + (motivo.isEmpty() ? QString() : u' ' + motivo);
    try {
        std::optional<etiqueta::EtiquetaNoRegistro> registro;
        if (vEntradaPesagem && registroPesagem)
            registro.emplace(etiqueta::EtiquetaNoRegistro{*registroPesagem, *vEntradaPesagem});
        etiqueta::gravarResultado(vIdProducaoEtiqueta, saida, motivo, registro ? &*registro : nullptr,
                                  valores);
        // The box's outcome is in the record: a second call for it (none is expected) writes no entry.
        vEntradaPesagem.reset();
    } catch (const std::exception& e) {
        // The row stays as it was: the next start of the station marks it.
        Monitoragem(QStringLiteral("Situação da etiqueta não gravada: ") + QString::fromStdString(e.what()));
    }
    if (saida == SaidaEtiqueta::NaoImpressa)
        Monitoragem(QStringLiteral("Caixa %1 sem etiqueta: %2").arg(vNumeroCaixa, motivo));
    else if (saida == SaidaEtiqueta::SemConfirmacao)
        Monitoragem(QStringLiteral("Caixa %1: %2").arg(vNumeroCaixa, motivo));
}

bool TThreadLeitura::ImpressaoErro(int qtd, double idioma, const QString& NumeroCaixa) {
    try {
        TEtiqueta etq{};
        etq.imprimeTesteira = true;
        etq.usaSpoolImpressora = true;
        etq.qtdEtiquetas = qtd;
        etq.portaImpressora =
            Q_ParametrosProducao->fieldByName(QStringLiteral("PORTA_IMPRESSORA_1")).asString().trimmed();
        etq.idLayoutImpressao =
            Q_LinhaProducao->fieldByName(QStringLiteral("ID_LAYOUT_PRE_ETQ_ERRO")).asFloat();
        etq.codigoEmpresa = EmpresaAtual();
        etq.idIdioma = idioma == 0 ? Variant(14) : Variant(idioma);
        etq.numeroCaixa = NumeroCaixa;
        etq.dataBaseName = QStringLiteral("data_base");
        etq.nomeTerminal = vNomeEstacao;
        const std::shared_ptr<TConclusaoEtiqueta> conclusao = TGeraEtiquetaTesteira::CriarEtq(etq, false);
        if (!conclusao)
            return false;
        while (!conclusao->esperar(std::chrono::milliseconds(100))) {
        }
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace kapro
