#pragma once
// The label worker: one background run per label request; a run to a port goes on a thread kept
// for such runs (see TThread::setReuseThread), a new thread only when no earlier run's thread is free.
// It settles each box number, prints the label with the primary and the secondary layout, refreshes
// the requesting screen on the UI thread and pauses while the confirmation panel shows. It frees
// itself when its run ends.
//
// The screen steps are queued to the UI thread in order and never waited for, so a run never waits
// for the screen; only an operator message holds the worker until the window closes.
//
// Requester contract: keep the completion state that CriarEtq returns and wait on it; never keep or
// touch the worker itself (it may already be freed). The request's screen references (bars, panel,
// queries) must stay valid until the UI thread has run the queued steps, which may be after the run
// ended. Runs that print to a port (usaSpoolImpressora false) are serialised across the process by
// SecaoCriticaEtiqueta.
#include "labels/StatusImpressora.h"
#include "labels/TEtiqueta.h"
#include "platform/TThread.h"

#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QFile;

namespace kapro {

class TQuery;

// Completion state of one label run, shared by the worker and its requester; it outlives the worker.
// Thread-safe.
class TConclusaoEtiqueta {
public:
    // False from the run's first step until its last; true afterwards.
    bool processoTerminado() const;
    // Outcome of the run's last label (NaoImpressa when nothing was printed); valid once the run
    // has ended. A label sent to a printer that is asked for its status counts as printed once the
    // printer reported itself ready with nothing left to print; sent without that, it is
    // SemConfirmacao.
    SaidaEtiqueta saida() const;
    bool etiquetaImpressa() const { return saida() == SaidaEtiqueta::Impressa; }
    // Why the last label was not printed or not confirmed: the printer's condition ("sem papel") or
    // the last operator message of the run; empty when it was printed. Valid once the run has ended.
    QString motivoFalha() const;
    // Asks the worker to stop before its next label.
    void solicitarTermino();
    bool terminoSolicitado() const;
    // Waits until the run has ended or the timeout passed; true when it ended. On the UI thread it
    // keeps processing events meanwhile, since the worker's screen steps and messages run there.
    bool esperar(std::chrono::milliseconds timeout) const;

private:
    friend class TGeraEtiquetaTesteira;
    void iniciar();
    void terminar(SaidaEtiqueta saida, const QString& motivoFalha);

    mutable std::mutex m_lock; // guards the flags, the outcome and the reason below
    mutable std::condition_variable m_terminou;
    bool m_terminado = false;
    SaidaEtiqueta m_saida = SaidaEtiqueta::NaoImpressa;
    bool m_terminoSolicitado = false;
    QString m_motivoFalha;
};

// The process-wide label lock: held by every port run from before its first step to after its last.
TFixCriticalSection& SecaoCriticaEtiqueta();

class TGeraEtiquetaTesteira : public TThread {
public:
    // Copies the request, starts the worker and returns its completion state.
    static std::shared_ptr<TConclusaoEtiqueta> CriarEtq(const TEtiqueta& etq, bool etqInterna);

    // The confirmation pause after each printed label (800 ms). Process-wide; tests and benchmarks
    // replace it so they do not sleep. Pass nullptr to restore the real pause.
    using Pausa = std::function<void(std::chrono::milliseconds)>;
    static void definirPausaConfirmacao(Pausa pausa);
    // How an operator message is shown: runs on the UI thread and blocks the worker until it returns.
    // Default: the standard message window. Pass nullptr to restore it.
    using ExibicaoMensagem = std::function<void(const QString& mensagem, int tamanhoFonte, bool somErro)>;
    static void definirExibicaoMensagem(ExibicaoMensagem exibir);

    static constexpr std::chrono::milliseconds kPausaConfirmacao{800};

protected:
    void execute() override;

private:
    TGeraEtiquetaTesteira(const TEtiqueta& etq, bool etqInterna,
                          std::shared_ptr<TConclusaoEtiqueta> conclusao);

    // Run steps.
    void PrepararExecucao();
    SaidaEtiqueta ExecutarEtiquetas(); // the outcome of the last label
    QString GerarNumeroCaixa();
    void MostrarMensagem();
    void mostrar(const QString& mensagem, int tamanhoFonte);
    bool deveTerminar() const;
    SaidaEtiqueta imprimirEConfirmar();
    bool impressoraPronta();
    SaidaEtiqueta confirmarImpressao();
    void informarCondicao(CondicaoImpressora condicao);

    // Screen steps (UI thread only, queued).
    void IniciarStatus(int pedidas);
    void IniciarProgresso(int total);
    void AvancarProgresso();
    void AtualizarStatus(int impressas, int total);
    void AtualizarConsultas();
    void MostrarConfirmacao();
    void OcultarConfirmacao();

    // Print job (ImpressaoEtiqueta.cpp).
    bool ImprimirEtiqueta(bool secundaria);
    // Keeps the parameters of the label's first layout (its own; a secondary layout comes after).
    void anotarValores(const QString& valores);
    bool imprimirZpl(const TQuery& cabecalho, double idLayout);
    bool imprimirTexto(const TQuery& cabecalho, double idLayout);
    bool escreverTexto(const TQuery& cabecalho, double idLayout, QFile& arquivo);

    // Output channels (SaidaEtiqueta.cpp).
    bool EnviarArquivoPorta(const QString& arquivo, const QString& porta);
    int EnviarArquivoSpool(const QString& arquivo, const QString& impressora);

    bool validouEtq = false;
    bool etiquetaImpressa = false;
    bool Impressaodll = false;
    QString mensagemSincronizada;
    int tamanhoFonteMsg = 0;
    bool disparaSomErro = false;
    int quantidadeEtiquetasInternas = 0;
    QString m_motivoFalha;          // of the current label
    QString m_valoresLayout;        // the parameters the current label's layout got (AvisosEtiqueta)
    bool m_enviada = false;         // the current label's bytes were handed to the printer
    QString m_portaStatus;          // the network address of the current label's printer, if any
    bool m_perguntarStatus = false; // that printer is asked for its status

protected:
    TEtiqueta etiqueta;
    QString dataBaseNameThread;

private:
    std::shared_ptr<TConclusaoEtiqueta> m_conclusao;
};

} // namespace kapro
