// The screen's side of the kept label outcomes: the reprint of a selected box and, when the screen
// opens, the boxes a stopped station left without their label.
#include "data/DatabaseRoutines.h"
#include "data/EstiloDialogo.h"
#include "db/TQuery.h"
#include "dialogs/ErrorHandling.h"
#include "dialogs/U_MensagemPadrao.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "reading/Reimpressao.h"
#include "reading/SituacaoEtiqueta.h"
#include "screen/ConsultaTela.h"
#include "screen/MainTableModel.h"
#include "screen/U_ProducaoAutomatizada.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

namespace kapro {

namespace {

std::function<bool(const QString&)> g_confirmacao; // UI thread only

} // namespace

void TF_ProducaoAutomatizada::definirConfirmacaoReimpressao(std::function<bool(const QString&)> confirmar) {
    g_confirmacao = std::move(confirmar);
}

bool TF_ProducaoAutomatizada::confirmarCaixaSemEtiqueta(const QString& pergunta) {
    if (g_confirmacao)
        return g_confirmacao(pergunta);
    QMessageBox caixa(QMessageBox::Question, tr("Verificar etiqueta"), pergunta,
                      QMessageBox::Yes | QMessageBox::No, this);
    caixa.setDefaultButton(QMessageBox::No);
    aplicarEstiloDialogo(caixa);
    return caixa.exec() == QMessageBox::Yes;
}

void TF_ProducaoAutomatizada::btnReimprimirClick() {
    if (reimpressaoEmAndamento())
        return; // one reprint at a time; the grid shows its outcome when it ends
    const QModelIndexList selecionadas = cxGrid1DBTableView1->selectionModel()->selectedRows();
    if (selecionadas.isEmpty()) {
        ExibeMensagemPadrao(tr("Selecione a caixa cuja etiqueta deve ser reimpressa!"), 20, true);
        return;
    }
    const Variant id = DS_MainTable->idLinha(selecionadas.first().row());
    const QString porta =
        Q_ParametrosProducao->active() && !Q_ParametrosProducao->isEmpty()
            ? Q_ParametrosProducao->fieldByName(QStringLiteral("PORTA_IMPRESSORA_1")).asString().trimmed()
            : QString();
    // The box's label request and its label's state are read on a worker; the reprint goes on when
    // they come, the reprint buttons waiting meanwhile.
    pedirEtiqueta([this, id, porta, estacao = edtestacao->text()] {
        const std::optional<TEtiqueta> etq = etiquetaReimpressao(id, porta, estacao);
        const bool verificar = etq && etiqueta::situacao(id) == etiqueta::kVerificar;
        return ConsultaTela::Entrega([this, id, etq, verificar] { reimprimir(id, etq, verificar); });
    });
}

void TF_ProducaoAutomatizada::pedirEtiqueta(std::function<ConsultaTela::Entrega()> consulta) {
    btnReimprimir->setEnabled(false);
    acaoReimprimir->setEnabled(false);
    m_consultaEtiqueta->pedir([consulta = std::move(consulta)] { return consulta(); },
                              [this](std::exception_ptr e) {
                                  habilitarReimpressao();
                                  handleException(e);
                              });
}

void TF_ProducaoAutomatizada::habilitarReimpressao() {
    btnReimprimir->setEnabled(true);
    acaoReimprimir->setEnabled(true);
}

void TF_ProducaoAutomatizada::reimprimir(const Variant& id, const std::optional<TEtiqueta>& etq,
                                         bool verificar) {
    habilitarReimpressao();
    if (!etq) {
        ExibeMensagemPadrao(tr("Este registro não tem caixa para reimprimir!"), 20, true);
        return;
    }
    // A label that went out unconfirmed may be on the box: a second one is worse than a check.
    if (verificar && !confirmarCaixaSemEtiqueta(
                         tr("A etiqueta da caixa %1 foi enviada à impressora e pode ter sido impressa.\n"
                            "Confirme que a caixa está sem etiqueta antes de reimprimir.\n\n"
                            "A caixa está sem etiqueta?")
                             .arg(etq->numeroCaixa)))
        return;
    Monitoragem(QStringLiteral("Reimpressão da etiqueta da caixa %1").arg(etq->numeroCaixa));
    m_idReimpressao = id;
    m_reimpressao = TGeraEtiquetaTesteira::CriarEtq(*etq, false);
    if (!m_esperaReimpressao) {
        m_esperaReimpressao = new QTimer(this);
        m_esperaReimpressao->setInterval(100);
        connect(m_esperaReimpressao, &QTimer::timeout, this, [this] {
            if (m_reimpressao && m_reimpressao->processoTerminado() && !m_consultaEtiqueta->ocupada())
                guarded([&] { registrarReimpressao(); });
        });
    }
    m_esperaReimpressao->start();
}

bool TF_ProducaoAutomatizada::reimpressaoEmAndamento() const {
    return m_reimpressao != nullptr || m_consultaEtiqueta->ocupada();
}

// Logs the ended reprint on a worker and shows it.
void TF_ProducaoAutomatizada::registrarReimpressao() {
    m_esperaReimpressao->stop();
    const std::shared_ptr<TConclusaoEtiqueta> conclusao = std::move(m_reimpressao);
    m_reimpressao.reset();
    pedirEtiqueta([this, id = m_idReimpressao, conclusao] {
        etiqueta::registrarReimpressao(id, conclusao->saida(), conclusao->motivoFalha());
        return ConsultaTela::Entrega([this, conclusao] {
            habilitarReimpressao();
            Monitoragem(conclusao->etiquetaImpressa()
                            ? tr("Etiqueta reimpressa")
                            : tr("Etiqueta não reimpressa: ") + conclusao->motivoFalha());
            if (MainTable->active())
                btnatualizarClick();
        });
    });
}

// When the screen goes with a reprint still printing: the screen waits for it, so a printed reprint
// is never left unlogged.
void TF_ProducaoAutomatizada::concluirReimpressao() {
    if (!m_reimpressao)
        return;
    m_esperaReimpressao->stop();
    const std::shared_ptr<TConclusaoEtiqueta> conclusao = std::move(m_reimpressao);
    m_reimpressao.reset();
    while (!conclusao->esperar(std::chrono::milliseconds(100))) {
    }
    etiqueta::registrarReimpressao(m_idReimpressao, conclusao->saida(), conclusao->motivoFalha());
}

// The check runs on a worker (the screen opens without waiting for it); its warning shows when it comes.
void TF_ProducaoAutomatizada::RecuperarEtiquetasPendentes() {
    pedirEtiqueta([this, estacao = edtestacao->text()] {
        const etiqueta::Recuperadas r = etiqueta::recuperarPendentes(estacao);
        return ConsultaTela::Entrega([this, r] { mostrarEtiquetasPendentes(r); });
    });
}

void TF_ProducaoAutomatizada::mostrarEtiquetasPendentes(const etiqueta::Recuperadas& r) {
    habilitarReimpressao();
    if (r.falhas == 0 && r.verificar == 0)
        return;
    QStringList avisos;
    if (r.falhas > 0)
        avisos << tr("%1 caixa(s) sem etiqueta: a estação parou antes de imprimir. Selecione e "
                     "reimprima.")
                      .arg(r.falhas);
    if (r.verificar > 0)
        avisos << tr("%1 caixa(s) com etiqueta a verificar: enviada pouco antes de a estação "
                     "parar. Confira a caixa antes de reimprimir.")
                      .arg(r.verificar);
    const QString aviso = avisos.join(u' ');
    Monitoragem(aviso);
    edtprogresso->setText(aviso);
    btnatualizarClick();
}

} // namespace kapro
