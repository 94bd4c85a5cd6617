#pragma once
// The production screen in tests: a screen over the fixture database whose reading threads have no
// peripherals and take their readings from a function, and a restart timer the test fires by hand.
#include "reading/TThreadLeitura.h"
#include "screen/Temporizador.h"
#include "screen/U_ProducaoAutomatizada.h"

#include <QComboBox>
#include <QPointer>
#include <QTest>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace kapro::test {

using FonteLeitura = std::function<QString(TThreadLeitura&)>;

// A reading source that waits for a scan that never comes, until the thread is asked to stop.
inline QString esperarParada(TThreadLeitura& thread) {
    while (!thread.terminated())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return {};
}

class TemporizadorManual final : public Temporizador {
public:
    void setIntervalo(int ms) override { m_intervalo = ms; }
    int intervalo() const override { return m_intervalo; }
    void setAtivo(bool ativo) override { m_ativo = ativo; }
    bool ativo() const override { return m_ativo; }
    void disparar() { aoDisparar(); }

private:
    int m_intervalo = 0;
    bool m_ativo = false;
};

// Owns nothing: the screen frees itself when closed; the destructor deletes it when still open.
class TelaTeste {
public:
    explicit TelaTeste(FonteLeitura fonte = esperarParada) : tela(new TF_ProducaoAutomatizada) {
        auto* manual = new TemporizadorManual;
        manual->aoDisparar = tela->TimerThread->aoDisparar;
        tela->TimerThread.reset(manual);
        timer = manual;
        tela->fabricaThread = [this, fonte](PainelLeitura& painel, const DadosPainel& dados) {
            ++threadsCriadas;
            auto thread =
                std::make_unique<TThreadLeitura>(painel, dados, TThreadLeitura::Perifericos::Nenhum);
            thread->fonteLeitura = fonte;
            return thread;
        };
    }
    ~TelaTeste() { delete tela.data(); }
    TelaTeste(const TelaTeste&) = delete;
    TelaTeste& operator=(const TelaTeste&) = delete;

    // The grid's refresh and its look for new events, as the refresh button and a recorded box ask
    // for them; each returns once what it asked for is on the screen (the queries run on workers).
    void atualizar() {
        tela->btnatualizarClick();
        esperarConsultas();
    }
    void acrescentar() {
        tela->AtualizarGrade();
        esperarConsultas();
    }
    void esperarConsultas() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !tela->consultando(); }, 30000));
    }

    // Chooses the combo entry with this text, as the operator does.
    void escolherLinha(const QString& descricao) {
        const int indice = tela->DBLookupComboBox1->findText(descricao);
        tela->DBLookupComboBox1->setCurrentIndex(indice);
        emit tela->DBLookupComboBox1->activated(indice);
        esperarConsultas();
    }

    QPointer<TF_ProducaoAutomatizada> tela;
    TemporizadorManual* timer = nullptr; // owned by the screen
    std::atomic<int> threadsCriadas{0};
};

} // namespace kapro::test
