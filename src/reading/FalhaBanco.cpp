// The reading thread through a database outage: the journal of the readings it could not record,
// the wait for the database, and the recording of the journal once the database takes writes.
#include "db/DatabaseError.h"
#include "db/Outage.h"
#include "db/TDatabase.h"
#include "db/TQuery.h"
#include "peripherals/Rotinas.h"
#include "reading/DiarioLeituras.h"
#include "reading/TThreadLeitura.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <thread>

namespace kapro {

namespace {

// The pauses between attempts grow from the first to the longest, so that a short outage costs a
// second and a long one never more than the longest pause after the database is back.
constexpr int kPrimeiraPausaMs = 500;
constexpr int kPausaMaximaMs = 5000;
constexpr int kFatiaPausaMs = 50; // how often the wait looks at the stop request and the reader

QString textoDaLinhaDoDiario(const LeituraAnotada& e) {
    return QStringLiteral("ERROR_9999: Leitura feita em %1 sem conexão com o banco de dados e não gravada; "
                          "passe a caixa novamente. (diário %2: %3)")
        .arg(e.instante, e.id, e.motivo);
}

} // namespace

bool TThreadLeitura::AnotarNoDiario(const QString& leitura, const QString& motivo) {
    try {
        const LeituraAnotada e = diario->anotar(vLinhaRun, leitura, motivo);
        const QString texto =
            QStringLiteral("Leitura guardada no diário local (%1) para ser registrada quando "
                           "o banco de dados voltar: %2")
                .arg(diario->caminho(), leitura);
        Registrar(NivelRegistro::Aviso, texto);
        m_painel.Monitoragem(texto);
        return true;
    } catch (const std::exception& e) {
        const QString texto =
            QStringLiteral("Leitura perdida: %1 (%2)").arg(leitura, QString::fromUtf8(e.what()));
        Registrar(NivelRegistro::Erro, texto);
        m_painel.Monitoragem(texto);
        return false;
    }
}

void TThreadLeitura::AguardarBanco(const QString& motivo) {
    EncerrarPassadaRegistro(true);
    const QString aviso =
        QStringLiteral("Sem conexão com o banco de dados: %1. Produção pausada até o banco responder.")
            .arg(motivo);
    Registrar(NivelRegistro::Erro, aviso);
    m_painel.Monitoragem(aviso);
    const QString emMaos = !FRetorno.isEmpty() ? FRetorno : AparaPacote(vLeituraEmCurso);
    if (!leituraDuravel && !emMaos.isEmpty() &&
        AnotarNoDiario(emMaos, vERRO.isEmpty() ? motivo : vERRO + QStringLiteral(" / ") + motivo)) {
        FRetorno = emMaos;
        ConfirmarLeitura();
    }
    int tentativa = 0;
    while (!terminated()) {
        ++tentativa;
        MostrarProgresso([tentativa] {
            return QCoreApplication::translate("kapro::TThreadLeitura",
                                               "Sem conexão com o banco de dados — tentando novamente (%1)")
                .arg(tentativa);
        });
        const int pausa = std::min(kPausaMaximaMs, kPrimeiraPausaMs << std::min(tentativa - 1, 8));
        for (int esperado = 0; esperado < pausa && !terminated(); esperado += kFatiaPausaMs) {
            if (!modoPlc()) // scans that come meanwhile: the boxes go on, their readings to the journal
                for (const QString& pacote : retornos.vRetornoComPortLeitor.retirarPacotes())
                    if (const QString codigo = AparaPacote(pacote); !codigo.isEmpty())
                        AnotarNoDiario(codigo, motivo);
            std::this_thread::sleep_for(std::chrono::milliseconds(kFatiaPausaMs));
        }
        if (terminated())
            return;
        try {
            if (diario->pendentes().isEmpty()) {
                Transaction sonda; // rolled back: only whether the database takes a write
                NovoIdProducaoAutomatica();
            } else {
                GravarDiario();
            }
            break;
        } catch (const DatabaseError& e) {
            if (!isOutage(e))
                throw;
        }
    }
    if (terminated())
        return;
    const QString volta =
        QStringLiteral("Conexão com o banco de dados restabelecida após %1 tentativa(s); produção retomada.")
            .arg(tentativa);
    Registrar(NivelRegistro::Info, volta);
    m_painel.Monitoragem(volta);
    ZeraVariaveisThread();
    MostrarProgresso([ausentes = dispositivosAusentes()] { return textoAguardando({}, ausentes); });
    EnfileirarAguardando();
    EnfileirarAtualizacao();
}

void TThreadLeitura::GravarDiario() {
    const QList<LeituraAnotada> pendentes = diario->pendentes();
    if (pendentes.isEmpty())
        return;
    for (const LeituraAnotada& e : pendentes) {
        ZeraVariaveisThread();
        FRetorno = e.leitura;
        vERRO = textoDaLinhaDoDiario(e);
        vLinhaProducao = e.linha;
        FNumeroCaixa = e.leitura.mid(9, 10);
        Transaction transacao;
        // A crash after the commit and before the mark leaves the row in: it is not written twice.
        TQuery gravada;
        gravada.setSql(QStringLiteral("select count(*) n from kapro_pcp.producao_automatica "
                                      "where string_plc = :leitura and mensagem_erro = :mensagem"));
        gravada.paramByName(QStringLiteral("leitura")).setAsString(FRetorno);
        gravada.paramByName(QStringLiteral("mensagem")).setAsString(vERRO);
        gravada.open();
        if (gravada.fieldByName(QStringLiteral("n")).asInteger() == 0)
            InserirLogProducao(NovoIdProducaoAutomatica(), LogProducao::Erro);
        transacao.commit();
        try {
            diario->marcarGravada(e.id);
        } catch (const std::exception& falha) {
            Registrar(NivelRegistro::Erro, QString::fromUtf8(falha.what()));
        }
    }
    diario->descartarSeVazio();
    ZeraVariaveisThread();
    EnfileirarAtualizacao();
}

} // namespace kapro
