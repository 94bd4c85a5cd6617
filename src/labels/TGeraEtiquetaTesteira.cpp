#include "labels/TGeraEtiquetaTesteira.h"

#include "data/DatabaseRoutines.h"
#include "db/TQuery.h"
#include "dialogs/U_MensagemPadrao.h"
#include "labels/FormatoNumero.h"
#include "labels/SaidaPorta.h"
#include "labels/SaidaSpool.h"
#include "labels/StatusImpressora.h"
#include "platform/Format.h"
#include "platform/UiThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QStatusBar>
#include <QWidget>
#include <thread>

namespace kapro {

namespace {

std::mutex g_ganchosLock; // guards the two hooks below
TGeraEtiquetaTesteira::Pausa g_pausa;
TGeraEtiquetaTesteira::ExibicaoMensagem g_exibicao;

void pausar(std::chrono::milliseconds tempo) {
    TGeraEtiquetaTesteira::Pausa pausa;
    {
        std::lock_guard trava(g_ganchosLock);
        pausa = g_pausa;
    }
    if (pausa)
        pausa(tempo);
    else
        std::this_thread::sleep_for(tempo);
}

TGeraEtiquetaTesteira::ExibicaoMensagem exibicaoAtual() {
    std::lock_guard trava(g_ganchosLock);
    if (g_exibicao)
        return g_exibicao;
    return [](const QString& m, int tamanho, bool som) { ExibeMensagemPadrao(m, tamanho, som); };
}

const QString kSqlCodigoFabrica = QStringLiteral(
    " select /*PRG #8214*/         lp.codigo_fabrica    from kapro_pcp.linha_producao lp   where "
    "lp.id_linha_producao = :id_linha_producao ");
const QString kSqlNumeracao = QStringLiteral(
    " select /*PRG #8214*/ p.*,         e.sif,         p.imprime_empresa    from "
    "kapro_pcp.parametro_numero_etiqueta p,         kapro_fis.empresa e   where p.codigo_empresa = "
    "e.codigo_empresa      and e.codigo_empresa = :codigo_empresa ");

// How long a ready printer may take to print a label before it counts as not confirmed.
constexpr std::chrono::milliseconds kTempoConfirmacao{3000};
const QString kMotivoNadaEnviado =
    QStringLiteral("Nada foi enviado à impressora: o layout não gerou etiqueta para a caixa");
const QString kMotivoSemConfirmacao =
    QStringLiteral("Etiqueta enviada sem confirmação da impressora (%1): verifique a caixa");

void reabrir(TQuery* q) {
    q->close();
    q->open();
}

} // namespace

// --- completion state ----------------------------------------------------------------------------

bool TConclusaoEtiqueta::processoTerminado() const {
    std::lock_guard trava(m_lock);
    return m_terminado;
}

SaidaEtiqueta TConclusaoEtiqueta::saida() const {
    std::lock_guard trava(m_lock);
    return m_saida;
}

QString TConclusaoEtiqueta::motivoFalha() const {
    std::lock_guard trava(m_lock);
    return m_motivoFalha;
}

void TConclusaoEtiqueta::solicitarTermino() {
    std::lock_guard trava(m_lock);
    m_terminoSolicitado = true;
}

bool TConclusaoEtiqueta::terminoSolicitado() const {
    std::lock_guard trava(m_lock);
    return m_terminoSolicitado;
}

bool TConclusaoEtiqueta::esperar(std::chrono::milliseconds timeout) const {
    const auto limite = std::chrono::steady_clock::now() + timeout;
    std::unique_lock trava(m_lock);
    if (!isUiThread())
        return m_terminou.wait_until(trava, limite, [this] { return m_terminado; });
    while (!m_terminado && std::chrono::steady_clock::now() < limite) {
        trava.unlock();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        trava.lock();
        m_terminou.wait_for(trava, std::chrono::milliseconds(1), [this] { return m_terminado; });
    }
    return m_terminado;
}

void TConclusaoEtiqueta::terminar(SaidaEtiqueta saida, const QString& motivoFalha) {
    {
        std::lock_guard trava(m_lock);
        m_saida = saida;
        m_motivoFalha = saida == SaidaEtiqueta::Impressa ? QString() : motivoFalha;
        m_terminado = true;
    }
    m_terminou.notify_all();
}

void TConclusaoEtiqueta::iniciar() {
    std::lock_guard trava(m_lock);
    m_terminado = false;
}

TFixCriticalSection& SecaoCriticaEtiqueta() {
    static TFixCriticalSection secao; // lives until the process ends
    return secao;
}

// --- worker --------------------------------------------------------------------------------------

void TGeraEtiquetaTesteira::definirPausaConfirmacao(Pausa pausa) {
    std::lock_guard trava(g_ganchosLock);
    g_pausa = std::move(pausa);
}

void TGeraEtiquetaTesteira::definirExibicaoMensagem(ExibicaoMensagem exibir) {
    std::lock_guard trava(g_ganchosLock);
    g_exibicao = std::move(exibir);
}

std::shared_ptr<TConclusaoEtiqueta> TGeraEtiquetaTesteira::CriarEtq(const TEtiqueta& etq, bool etqInterna) {
    auto conclusao = std::make_shared<TConclusaoEtiqueta>();
    // Owned by itself from here: it deletes itself on the UI thread once its run has ended.
    auto* worker = new TGeraEtiquetaTesteira(etq, etqInterna, conclusao);
    worker->setFreeOnTerminate(true);
    // A station asks for a box label every few seconds: a run to a port takes a thread that ended an
    // earlier one. A spooled run gets a thread of its own: the spooler's library keeps per thread the
    // server it first talked to.
    worker->setReuseThread(!etq.usaSpoolImpressora);
    worker->start();
    return conclusao;
}

TGeraEtiquetaTesteira::TGeraEtiquetaTesteira(const TEtiqueta& etq, bool etqInterna,
                                             std::shared_ptr<TConclusaoEtiqueta> conclusao)
    : TThread(true), etiqueta(etq), m_conclusao(std::move(conclusao)) {
    if (etqInterna) {
        etiqueta.etiquetaInterna = true;
        quantidadeEtiquetasInternas = etiqueta.qtdEtiquetas;
        etiqueta.qtdEtiquetas = 1;
    } else {
        etiqueta.Q_ParametrosAdicionais = nullptr;
        etiqueta.atualizarQuantidadeEtiquetasInternasImpressas = false;
        etiqueta.etiquetaInterna = false;
    }
    dataBaseNameThread = etiqueta.dataBaseName.trimmed();
    if (dataBaseNameThread.isEmpty())
        dataBaseNameThread = QStringLiteral("data_base");
}

void TGeraEtiquetaTesteira::execute() {
    std::unique_lock<TFixCriticalSection> trava(SecaoCriticaEtiqueta(), std::defer_lock);
    if (!etiqueta.usaSpoolImpressora)
        trava.lock();
    SaidaEtiqueta saida = SaidaEtiqueta::NaoImpressa;
    try {
        PrepararExecucao();
        saida = ExecutarEtiquetas();
    } catch (...) {
        // A failure that leaves the loop ends the run; its message, if any, was already shown. A
        // label whose bytes had gone out may have printed all the same.
        saida = m_enviada ? SaidaEtiqueta::SemConfirmacao : SaidaEtiqueta::NaoImpressa;
    }
    m_conclusao->terminar(saida, m_motivoFalha);
}

void TGeraEtiquetaTesteira::PrepararExecucao() {
    m_conclusao->iniciar();
    etiqueta.iteracaoEtiquetas = 0;
    // Screen steps that follow each other go in one queued call: each call wakes the UI thread.
    const int pedidas = etiqueta.qtdEtiquetas;
    if (etiqueta.qtdEtiquetas <= 0)
        etiqueta.qtdEtiquetas = 1;
    queue([this, pedidas, total = etiqueta.qtdEtiquetas] {
        IniciarStatus(pedidas);
        IniciarProgresso(total);
    });
}

bool TGeraEtiquetaTesteira::deveTerminar() const {
    return terminated() || m_conclusao->terminoSolicitado();
}

SaidaEtiqueta TGeraEtiquetaTesteira::ExecutarEtiquetas() {
    SaidaEtiqueta saida = SaidaEtiqueta::NaoImpressa;
    for (int i = 0; i < etiqueta.qtdEtiquetas; ++i) {
        if (deveTerminar())
            return saida;
        ++etiqueta.iteracaoEtiquetas;
        if (etiqueta.numeroCaixa.toUpper() != u"ISENTO" &&
            (etiqueta.numeroCaixa.isEmpty() || etiqueta.iteracaoEtiquetas > 1))
            etiqueta.numeroCaixa = GerarNumeroCaixa();
        validouEtq = true;
        etiqueta.retornoValidacaoTesteira = validouEtq;
        m_motivoFalha.clear();
        m_valoresLayout.clear();
        if (validouEtq && etiqueta.imprimeTesteira) {
            saida = imprimirEConfirmar();
            etiquetaImpressa = saida == SaidaEtiqueta::Impressa;
            if (etiqueta.avisos.aoConcluir)
                etiqueta.avisos.aoConcluir(saida, m_motivoFalha, m_valoresLayout);
        }
        etiqueta.retornoValidacaoTesteira = validouEtq;
        queue([this, impressas = etiqueta.iteracaoEtiquetas, total = etiqueta.qtdEtiquetas] {
            AvancarProgresso();
            AtualizarStatus(impressas, total);
            AtualizarConsultas();
        });
        if (validouEtq && (etiquetaImpressa || !etiqueta.imprimeTesteira)) {
            // A call of its own: a message shown while the queries are refreshed runs the calls
            // queued after it, and the panel must be shown before the call that hides it.
            queue([this] { MostrarConfirmacao(); });
            pausar(kPausaConfirmacao);
            queue([this] { OcultarConfirmacao(); });
        } else {
            etiqueta.retornoValidacaoTesteira = etiquetaImpressa;
        }
    }
    return saida;
}

// One label with the primary and the secondary layout. The requester hears of the moment its bytes
// are handed to the printer (before they are), so that a station stopped after that moment knows the
// label may be out.
SaidaEtiqueta TGeraEtiquetaTesteira::imprimirEConfirmar() {
    m_enviada = false;
    m_perguntarStatus = false;
    m_portaStatus.clear();
    const AvisoEnvio aviso([this] {
        if (m_enviada)
            return;
        if (etiqueta.avisos.antesDoEnvio)
            etiqueta.avisos.antesDoEnvio();
        m_enviada = true;
    });
    etiquetaImpressa = false;
    if (ImprimirEtiqueta(false))
        ImprimirEtiqueta(true);
    if (!etiquetaImpressa)
        return SaidaEtiqueta::NaoImpressa;
    if (!m_enviada) {
        // A layout that made no label (its data SQL returned no row) printed nothing.
        m_motivoFalha = kMotivoNadaEnviado;
        return SaidaEtiqueta::NaoImpressa;
    }
    return confirmarImpressao();
}

QString TGeraEtiquetaTesteira::GerarNumeroCaixa() {
    try {
        TQuery q(dataBaseNameThread);
        q.setSql(kSqlCodigoFabrica);
        q.paramByName(QStringLiteral("id_linha_producao"))
            .setAsFloat(static_cast<double>(etiqueta.idLinhaProducao));
        q.open();
        etiqueta.codigoFabricaCodBar =
            q.isEmpty() ? QString() : q.fieldByName(QStringLiteral("codigo_fabrica")).asString();
    } catch (const std::exception&) {
        // The factory code stays as the request gave it.
    }
    try {
        const Variant empresa =
            BuscaValor(QStringLiteral("KAPRO_PCP.LINHA_PRODUCAO"), QStringLiteral("CODIGO_EMPRESA"),
                       QStringLiteral("ID_LINHA_PRODUCAO"), QString(),
                       Variant(static_cast<double>(etiqueta.idLinhaProducao)));
        TQuery q(dataBaseNameThread);
        q.setSql(kSqlNumeracao);
        if (empresa.isEmptyOrNull())
            q.paramByName(QStringLiteral("codigo_empresa")).setNull();
        else
            q.paramByName(QStringLiteral("codigo_empresa")).setAsFloat(empresa.toDouble());
        q.open();
        const QString formato =
            q.isEmpty() ? QString() : q.fieldByName(QStringLiteral("formato_numero_caixa")).asString();
        const double imprimeEmpresa =
            q.isEmpty() ? 0 : q.fieldByName(QStringLiteral("imprime_empresa")).asFloat();

        const double sequencia = ProximoSequencial(QStringLiteral("KAPRO_PCP.SQ_NUMERO_CAIXA"));
        QString numero = formatarNumero(sequencia, formato.isEmpty() ? QStringLiteral("00000000") : formato);
        if (imprimeEmpresa == 1) {
            double fabrica = 0;
            if (!parseNumber(etiqueta.codigoFabricaCodBar, fabrica))
                return {};
            numero += formatarNumero(fabrica, QStringLiteral("000"));
        }
        return numero;
    } catch (const std::exception&) {
        return {};
    }
}

// Before a label: a printer that is not ready gets none (it would keep it and print it whenever it
// is ready again, after the box has been reprinted). Only printers that are asked (m_portaStatus and
// m_perguntarStatus, set by the print job once it knows the layout) are; the others count as ready. The
// operator sees each condition once, not once per label; a printer that refuses the connection is left to the
// send, which reports that with its own message.
bool TGeraEtiquetaTesteira::impressoraPronta() {
    const QString& porta = m_portaStatus;
    if (!m_perguntarStatus || !impressoraDeRede(porta))
        return true;
    const std::optional<CondicaoImpressora> condicao = consultarStatusImpressora(porta);
    if (!condicao)
        return true;
    informarCondicao(*condicao);
    if (*condicao == CondicaoImpressora::Pronta)
        return true;
    m_motivoFalha = textoCondicao(*condicao);
    return false;
}

// To the requester that shows printer conditions itself, every reading; otherwise an operator
// message once per condition.
void TGeraEtiquetaTesteira::informarCondicao(CondicaoImpressora condicao) {
    if (etiqueta.avisos.condicaoImpressora) {
        etiqueta.avisos.condicaoImpressora(textoCondicao(condicao));
        return;
    }
    if (condicaoNova(m_portaStatus, condicao))
        mostrar(QStringLiteral("Impressora de etiquetas %1: %2!").arg(m_portaStatus, textoCondicao(condicao)),
                20);
}

// After a sent label: printed once the printer says it is ready with nothing left to print. A
// printer that turned not ready, or does not answer, may have printed it or may print it later: the
// label is sent and not confirmed, never failed (a reprint could make a second label).
SaidaEtiqueta TGeraEtiquetaTesteira::confirmarImpressao() {
    const QString& porta = m_portaStatus;
    if (!m_perguntarStatus || !impressoraDeRede(porta))
        return SaidaEtiqueta::Impressa;
    QElapsedTimer relogio;
    relogio.start();
    for (;;) {
        int pendentes = 0;
        const std::optional<CondicaoImpressora> condicao =
            consultarStatusImpressora(porta, kTempoStatusImpressora, &pendentes);
        const CondicaoImpressora c = condicao.value_or(CondicaoImpressora::SemResposta);
        if (c == CondicaoImpressora::Pronta && pendentes == 0) {
            informarCondicao(c);
            return SaidaEtiqueta::Impressa;
        }
        if (c != CondicaoImpressora::Pronta) {
            informarCondicao(c);
            m_motivoFalha = kMotivoSemConfirmacao.arg(textoCondicao(c));
            return SaidaEtiqueta::SemConfirmacao;
        }
        if (relogio.elapsed() >= kTempoConfirmacao.count()) {
            m_motivoFalha = kMotivoSemConfirmacao.arg(QStringLiteral("etiqueta ainda na impressora"));
            return SaidaEtiqueta::SemConfirmacao;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void TGeraEtiquetaTesteira::MostrarMensagem() {
    const auto exibir = exibicaoAtual();
    synchronize([&] { exibir(mensagemSincronizada, tamanhoFonteMsg, disparaSomErro); });
}

void TGeraEtiquetaTesteira::mostrar(const QString& mensagem, int tamanhoFonte) {
    m_motivoFalha = mensagem;
    mensagemSincronizada = mensagem;
    tamanhoFonteMsg = tamanhoFonte;
    disparaSomErro = true;
    MostrarMensagem();
}

// --- screen steps (UI thread, queued) -----------------------------------------------------------
// They run after the worker has moved on: they read only their arguments and the request's screen
// references, never the worker's counters.

void TGeraEtiquetaTesteira::IniciarStatus(int pedidas) {
    if (etiqueta.BarraStatus)
        etiqueta.BarraStatus->showMessage(QStringLiteral("Etiquetas : 1 de %1").arg(pedidas));
}

void TGeraEtiquetaTesteira::IniciarProgresso(int total) {
    if (!etiqueta.BarraProgressao)
        return;
    etiqueta.BarraProgressao->setMaximum(total);
    etiqueta.BarraProgressao->setValue(0);
}

void TGeraEtiquetaTesteira::AvancarProgresso() {
    if (etiqueta.BarraProgressao)
        etiqueta.BarraProgressao->setValue(etiqueta.BarraProgressao->value() + 1);
}

void TGeraEtiquetaTesteira::AtualizarStatus(int impressas, int total) {
    if (etiqueta.BarraStatus)
        etiqueta.BarraStatus->showMessage(
            QStringLiteral("Etiquetas Impressas: %1 de %2").arg(impressas).arg(total));
}

void TGeraEtiquetaTesteira::AtualizarConsultas() {
    for (TQuery* q : {etiqueta.Q_Rastreabilidade, etiqueta.Q_Resumo}) {
        try {
            if (q)
                reabrir(q);
        } catch (const std::exception&) {
        }
    }
    if (etiqueta.Q_BuscaPallet) {
        try {
            reabrir(etiqueta.Q_BuscaPallet);
        } catch (const std::exception&) {
            exibicaoAtual()(QStringLiteral("Problemas com a impressão da Etiqueta Pallet!"), 20, true);
        }
    }
    if (TQuery* saldo = etiqueta.Q_SaldoProducao) {
        try {
            const TField* campo = saldo->active() && !saldo->eof()
                                      ? saldo->findField(QStringLiteral("CODIGO_PRODUTO"))
                                      : nullptr;
            const QString produto = campo ? campo->asString() : QString();
            reabrir(saldo);
            if (!produto.isEmpty()) {
                saldo->first();
                while (!saldo->eof() &&
                       saldo->fieldByName(QStringLiteral("CODIGO_PRODUTO")).asString() != produto)
                    saldo->next();
                if (saldo->eof()) // not found: stay on the first row
                    saldo->first();
            }
            if (saldo->isEmpty())
                saldo->close();
        } catch (const std::exception&) {
        }
    }
}

void TGeraEtiquetaTesteira::MostrarConfirmacao() {
    if (!etiqueta.pnlConfirmaPesagem)
        return;
    etiqueta.pnlConfirmaPesagem->setVisible(true);
    etiqueta.pnlConfirmaPesagem->repaint();
}

void TGeraEtiquetaTesteira::OcultarConfirmacao() {
    if (etiqueta.pnlConfirmaPesagem)
        etiqueta.pnlConfirmaPesagem->setVisible(false);
}

} // namespace kapro
