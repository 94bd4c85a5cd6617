// The screen's side of the kept label outcomes: the reprint of a selected box and, when the screen
// opens, the boxes a stopped station left without their label.
#include "data/DatabaseRoutines.h"
#include "data/EstiloDialogo.h"
#include "db/TQuery.h"
#include "dialogs/U_MensagemPadrao.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "reading/Reimpressao.h"
#include "reading/SituacaoEtiqueta.h"
#include "screen/MainTableModel.h"
#include "screen/U_ProducaoAutomatizada.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableView>
#include <QTimer>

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
    if (m_reimpressao)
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
    const std::optional<TEtiqueta> etq = etiquetaReimpressao(id, porta, edtestacao->text());
    if (!etq) {
        ExibeMensagemPadrao(tr("Este registro não tem caixa para reimprimir!"), 20, true);
        return;
    }
    // A label that went out unconfirmed may be on the box: a second one is worse than a check.
    if (etiqueta::situacao(id) == etiqueta::kVerificar &&
        !confirmarCaixaSemEtiqueta(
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
            if (m_reimpressao && m_reimpressao->processoTerminado())
                concluirReimpressao();
        });
    }
    m_esperaReimpressao->start();
}

// Logs the ended reprint and shows it. Also run when the screen goes with a reprint still printing:
// the screen then waits for it, so a printed reprint is never left unlogged.
void TF_ProducaoAutomatizada::concluirReimpressao() {
    if (!m_reimpressao)
        return;
    m_esperaReimpressao->stop();
    const std::shared_ptr<TConclusaoEtiqueta> conclusao = std::move(m_reimpressao);
    m_reimpressao.reset();
    while (!conclusao->esperar(std::chrono::milliseconds(100))) {
    }
    etiqueta::registrarReimpressao(m_idReimpressao, conclusao->saida(), conclusao->motivoFalha());
    Monitoragem(conclusao->etiquetaImpressa() ? tr("Etiqueta reimpressa")
                                              : tr("Etiqueta não reimpressa: ") + conclusao->motivoFalha());
    if (MainTable->active())
        btnatualizarClick();
}

void TF_ProducaoAutomatizada::RecuperarEtiquetasPendentes() {
    const etiqueta::Recuperadas r = etiqueta::recuperarPendentes(edtestacao->text());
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
