#pragma once
// The reading thread without the production screen: a panel that records what the thread shows and
// asks, and the panel data of a database as the screen would give it (the screen's own statement
// texts, opened for the first line and positioned on the chosen one).
#include "data/DatabaseRoutines.h"
#include "db/TQuery.h"
#include "reading/PainelLeitura.h"
#include "reading/TThreadLeitura.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace kapro::test {

class PainelGravador final : public PainelLeitura {
public:
    // Waits for a thread still running (the panel outlives its threads).
    ~PainelGravador() override {
        if (m_thread)
            m_thread->terminate();
        while (m_thread) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    void Monitoragem(const QString& msg) override {
        std::lock_guard lock(m_lock);
        m_linhas << msg;
    }
    void LimparMonitor() override {
        std::lock_guard lock(m_lock);
        m_linhas << QStringLiteral("<limpar>");
    }
    void MostrarProgresso(const QString& texto) override { progresso << texto; }
    void AtualizarGrade() override { ++atualizacoes; }
    void SinalizarErro(bool reiniciarPedido) override {
        reinicio = reiniciarPedido;
        erro = true;
    }
    bool reiniciaAutomatico() const override { return reiniciar; }
    void ExecutarDepoisThread(TThreadLeitura* thread) override {
        if (thread == m_thread)
            m_thread = nullptr;
        ++fins;
    }
    void PararExecucao() override { ++paradas; }

    // Starts a thread without peripherals that takes its readings from fonte, as the screen's
    // start does (preparar, when given, sets the thread up before it starts); the thread frees
    // itself after ExecutarDepoisThread. UI thread.
    TThreadLeitura& iniciar(const DadosPainel& dados, std::function<QString(TThreadLeitura&)> fonte,
                            const std::function<void(TThreadLeitura&)>& preparar = {}) {
        if (m_thread)
            throw std::logic_error("a run is still going on");
        m_thread = new TThreadLeitura(*this, dados, TThreadLeitura::Perifericos::Nenhum);
        m_thread->fonteLeitura = std::move(fonte);
        if (preparar)
            preparar(*m_thread);
        m_thread->ZeraVariaveisThread();
        m_thread->utiliza_rendimento = Variant(0);
        m_thread->start();
        return *m_thread;
    }
    // Stops the run as the screen's stop does. UI thread.
    void parar() {
        if (m_thread && !m_thread->terminated()) {
            m_thread->DesconectarThread();
            m_thread->terminate();
        }
    }
    bool executando() const { return m_thread != nullptr; }

    // The monitor lines so far ("<limpar>" where the log was cleared).
    QStringList linhas() const {
        std::lock_guard lock(m_lock);
        return m_linhas;
    }

    QStringList progresso; // UI thread
    std::atomic<int> atualizacoes{0};
    std::atomic<bool> erro{false};
    std::atomic<bool> reinicio{false};
    std::atomic<int> fins{0};
    std::atomic<int> paradas{0};
    bool reiniciar = false; // the automatic-restart setting the thread reads

private:
    mutable std::mutex m_lock; // guards m_linhas
    QStringList m_linhas;
    TThreadLeitura* m_thread = nullptr; // the running thread, until its end-of-run handler (UI thread)
};

inline QString textoConsultaTela(const QString& nome) {
    QFile arquivo(QStringLiteral(KAPRO_SOURCE_DIR "/src/screen/sql/%1.sql").arg(nome));
    if (!arquivo.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing statement " + nome.toStdString());
    return QString::fromUtf8(arquivo.readAll());
}

// The panel data of the current "Data_Base" after the screen's show: the lines listed, the company
// parameters and the station parameters of the first line's company, and the chosen line (the
// first one whose description contains `linha`; the first row when empty or not found).
inline DadosPainel dadosDoBanco(const QString& linha = {}) {
    DadosPainel dados;
    dados.empresa = {textoConsultaTela(QStringLiteral("Q_Empresa")), {}, true};
    TQuery empresa;
    empresa.setSql(dados.empresa.sql);
    empresa.open();
    const Variant codigoEmpresa = empresa.fieldByName(QStringLiteral("codigo_empresa")).value();
    Variant escolhida = empresa.fieldByName(QStringLiteral("id_linha_producao")).value();
    if (!linha.isEmpty())
        for (; !empresa.eof(); empresa.next())
            if (empresa.fieldByName(QStringLiteral("descricao")).asString().contains(linha)) {
                escolhida = empresa.fieldByName(QStringLiteral("id_linha_producao")).value();
                dados.linha = escolhida;
                break;
            }
    dados.nomeEstacao = NomeEstacao();
    dados.parametros = {textoConsultaTela(QStringLiteral("Q_Parametros")),
                        {{QStringLiteral("codigo_empresa"), codigoEmpresa}},
                        true};
    dados.parametrosProducao = {textoConsultaTela(QStringLiteral("Q_ParametrosProducao")),
                                {{QStringLiteral("NOME_ESTACAO"), Variant(dados.nomeEstacao)},
                                 {QStringLiteral("CODIGO_EMPRESA"), codigoEmpresa}},
                                true};
    dados.processo = {textoConsultaTela(QStringLiteral("Q_Processo")),
                      {{QStringLiteral("ID_LINHA_PRODUCAO"), escolhida}},
                      true};
    dados.parametrosPlc = {textoConsultaTela(QStringLiteral("Q_ParametrosPLC")), {}, false};
    return dados;
}

} // namespace kapro::test
