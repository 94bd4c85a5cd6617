#pragma once
// The label request a requester hands to the label worker (TGeraEtiquetaTesteira::CriarEtq).
// A plain value record: copying it copies every text and variant; the screen references are copied
// as references (non-owning, may be null, never created or freed by the worker).
// Every field starts at its zero value; a requester value-initialises it (TEtiqueta etq{}) and sets
// only the fields it uses.
#include "platform/Variant.h"

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

class QProgressBar;
class QStatusBar;
class QWidget;
class QTimer;

namespace kapro {

class TQuery;

// One slaughter lot a box takes pieces from.
class TLoteAbate {
public:
    Variant idLoteAbate;
    Variant quantidadePeca;
};

// A string list whose objects are slaughter lots (text, lot).
using TListaLoteAbate = std::vector<std::pair<QString, TLoteAbate>>;

// The process-wide label lock's type: a plain mutex padded so that instances never share a cache
// line with a neighbour. Only acquire and release; BasicLockable for std::lock_guard.
class TFixCriticalSection {
public:
    void Acquire() { m_lock.lock(); }
    void Release() { m_lock.unlock(); }
    void lock() { Acquire(); }
    void unlock() { Release(); }

private:
    std::mutex m_lock;

public:
    std::array<std::byte, 96> FDummy{};
};

// What became of one label: not printed (never sent, or its send failed), printed, or sent to a
// printer that could not confirm it (it may have printed, or may print later).
enum class SaidaEtiqueta { NaoImpressa, Impressa, SemConfirmacao };

// A requester's notices about the output of each label of its request; both are called on the
// worker's thread and may be empty. antesDoEnvio runs just before the label's bytes are handed to the
// printer (once per label); when it throws, nothing is sent and the label is not printed.
// aoConcluir gets the label's outcome, its reason and the parameters its layout got ("NAME=value"
// lines, as the layout's statement named them; empty when no layout was reached) as soon as they are
// known, before the confirmation pause. condicaoImpressora, when set, gets every condition read from the
// printer
// ("sem papel"; empty when ready) in place of the operator message the worker shows otherwise: a
// requester that shows it itself keeps the line going without a window to close.
struct AvisosEtiqueta {
    std::function<void()> antesDoEnvio;
    std::function<void(SaidaEtiqueta saida, const QString& motivo, const QString& valores)> aoConcluir;
    std::function<void(const QString& condicao)> condicaoImpressora;
};

struct TEtiqueta {
    QProgressBar* BarraProgressao = nullptr;
    QStatusBar* BarraStatus = nullptr;
    TQuery* Q_Rastreabilidade = nullptr;
    TQuery* Q_Resumo = nullptr;
    TQuery* Q_BuscaPallet = nullptr;
    TQuery* Q_SaldoProducao = nullptr;
    std::int32_t iteracaoEtiquetas = 0;
    bool geraLoteEntrada = false;
    bool geraProducaoAutomatica = false;
    bool validaTesteira = false;
    bool seta2ViaImpressa = false;
    Variant idMotivoSegundaVia;
    bool validaPcPrdRastreabilidade = false;
    bool atualizaPrateleira = false;
    bool usaSpoolImpressora = false;
    bool imprimeTesteira = false;
    bool utilizaRendimento = false;
    bool OrdemProducaoGenerica = false;
    bool retornoValidacaoTesteira = false;
    std::int32_t qtdEtiquetas = 0;
    bool validaQtdMinima = false;
    std::int32_t qtdPcMinima = 0;
    bool validaQtdMaxima = false;
    std::int32_t qtdPcMaxima = 0;
    bool validaPesoMinimoMaximo = false;
    long double pesoMinimo = 0;
    long double pesoMaximo = 0;
    bool ImprimePallet = false;
    double PreEtiquetaID = 0;
    double PreEtiquetaQtdePecas = 0;
    QString PreEtiquetasLeitura;
    Variant idLoteEntradaGerado;
    QString origemProcessoLinha;
    QString operacaoProcessoTela;
    double sequencialProduto = 0;
    QString codigoProduto;
    QString unidadeMedidaProduto;
    QString tipoPrateleira;
    QString portaImpressora;
    std::int32_t qtdPC = 0;
    bool validaTara = false;
    long double tara = 0;
    long double taraEmbalagem = 0;
    long double taraCaixa = 0;
    bool validaPeso = false;
    long double pesoLiquido = 0;
    long double pesoBruto = 0;
    double dataProducao = 0;
    double dataImpressa = 0;
    bool validarDataValidade = false;
    double dataValidade = 0;
    Variant dataAbate;
    Variant dataCongelamento;
    Variant sexo;
    std::int32_t producao = 0;
    std::int32_t reimpressao = 0;
    std::int32_t reprocessamento = 0;
    std::int32_t reclassificacao = 0;
    double tipoMovimento = 0;
    QString especieMovimento;
    QString numeroCaixa;
    // The alibi number of the box's weighing (its entry in the weighing record); Empty or Null when
    // it has none. Layout parameter NUMERO_ALIBI.
    Variant numeroAlibi;
    QString codigoSif;
    double numeroLote = 0;
    double idParametroLote = 0;
    Variant idLocalProducao;
    Variant tipoEmbalagem;
    Variant idOrdemVenda;
    Variant idTabelaPcp;
    Variant idItemTabelaPcp;
    Variant idLoteAnteriorRep;
    QString cracha;
    Variant idCarcacaPesagem;
    Variant idLoteEntrada;
    std::int32_t banda = 0;
    long double idLinhaProducao = 0;
    Variant codigoEmpresa;
    bool validaIdiomaProduto = false;
    Variant idIdioma;
    double idLayoutImpressao = 0;
    // The requester recorded the use of idLayoutImpressao with its own rows (a box's reading does, in
    // the box's transaction); the worker then does not record it again.
    bool usoLayoutGravado = false;
    double idLayoutImpressaoSecundaria = 0;
    bool imprimeCodigoFabricaCodBar = false;
    QString codigoFabricaCodBar;
    QString sqlFixaImpressao;
    Variant codigoCliente;
    Variant codigoProdutoSimilar;
    Variant sequencialProdutoSimilar;
    Variant idPallet;
    Variant idGancheira;
    std::int16_t atualizaLoteAbate = 0;
    QString nomeTerminal;
    TListaLoteAbate* listaLoteAbate = nullptr;
    double pesoPadraoReal = 0;
    bool utilizaProcessoProducao = false;
    double idProcesso = 0;
    QString agruparProcesso;
    QWidget* pnlConfirmaPesagem = nullptr;
    QTimer* TimerConfirmaPesagem = nullptr;
    double qtdeVara = 0;
    double idRecipienteIndustrial = 0;
    double taraTotalVara = 0;
    double pesoRecipiente = 0;
    TQuery* Q_EtiquetaInterna = nullptr;
    QString rastreabilidade;
    TQuery* Q_ParametrosAdicionais = nullptr;
    bool etiquetaInterna = false;
    bool atualizarQuantidadeEtiquetasInternasImpressas = false;
    QString dataBaseName;
    bool setaImpressaoClassificacaoFinalRastreabilidade = false;
    QString codigoBarrasEtiquetaInterna;
    Variant idRecepcaoOrigem;
    Variant idRastreioOrigem;
    AvisosEtiqueta avisos; // not request data: the requester's notices, copied with the request
};

} // namespace kapro
