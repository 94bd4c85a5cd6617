// Starting and stopping runs on the production screen, the restart timer, the end of a reading
// thread and the wait for the threads at close.
#include "data/DatabaseRoutines.h"
#include "db/TQuery.h"
#include "dialogs/ErrorHandling.h"
#include "reading/TThreadLeitura.h"
#include "screen/U_ProducaoAutomatizada.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <thread>

namespace kapro {

using namespace std::chrono_literals;

void TF_ProducaoAutomatizada::btnInicioClick() {
    if (!m_emExecucao) {
        std::unique_ptr<TThreadLeitura> nova;
        try {
            nova = fabricaThread ? fabricaThread(*this, dadosPainel())
                                 : std::make_unique<TThreadLeitura>(*this, dadosPainel());
        } catch (const EAbort&) {
            return; // the construction already told the operator why
        }
        m_threadLeitura = nova.release();
        m_threads.emplace(m_threadLeitura, false);
        ControlaProcesso(true);
    } else {
        vReiniciaThread = false;
        ControlaProcesso(false);
    }
}

void TF_ProducaoAutomatizada::habilitarSeletores(bool habilitar) {
    DBLookupComboBox1->setEnabled(habilitar);
    cxDateEdit1->setEnabled(habilitar);
}

void TF_ProducaoAutomatizada::ControlaProcesso(bool ativar) {
    if (ativar) {
        definirBotoesJanela(false);
        vErroThread = false;
        vReiniciaThread = reiniciaAutomatico();
        mostrarProgressoProprio(QT_TR_NOOP("Aguardando a pesagem..."));
        m_emExecucao = true;
        btnInicio->setText(tr("Parar"));
        pintarInicio(kCorInicioParar);
        TimerThread->setAtivo(true);
        habilitarSeletores(false);
        TThreadLeitura* thread = m_threadLeitura;
        if (!thread || m_threads[thread])
            return;
        try {
            thread->ZeraVariaveisThread();
            const Variant rendimento = ConfiguracaoSistema(QStringLiteral("utiliza_rendimento"));
            thread->utiliza_rendimento = rendimento.isEmptyOrNull() ? Variant(0) : rendimento;
            thread->idioma = 0;
        } catch (...) {
            descartarThreadNaoIniciada(thread);
            ControlaProcesso(false);
            throw;
        }
        m_threads[thread] = true;
        thread->start();
        return;
    }
    definirBotoesJanela(true);
    mostrarProgressoProprio(QT_TR_NOOP("Parado"));
    m_emExecucao = false;
    btnInicio->setText(tr("Iniciar"));
    pintarInicio(kCorInicioIniciar);
    TimerThread->setAtivo(false);
    habilitarSeletores(true);
    if (TThreadLeitura* thread = m_threadLeitura) {
        if (thread->modoPlc())
            thread->EscreverTag(thread->TagWrite, 98, QStringLiteral("0"));
        if (!thread->terminated()) {
            thread->DesconectarThread();
            thread->terminate();
        }
    }
}

// A thread that was created but never started has no run to end: free it here.
void TF_ProducaoAutomatizada::descartarThreadNaoIniciada(TThreadLeitura* thread) {
    m_threads.erase(thread);
    if (m_threadLeitura == thread)
        m_threadLeitura = nullptr;
    delete thread;
}

void TF_ProducaoAutomatizada::TimerThreadTimer() {
    btnInicioClick(); // stops the current thread
    btnInicioClick(); // creates and starts a fresh one
}

void TF_ProducaoAutomatizada::ExecutarDepoisThread(TThreadLeitura* Sender) {
    m_threads.erase(Sender);
    if (m_fechando)
        return;
    mostrarProgressoProprio(QT_TR_NOOP("Parado"));
    const bool atual = Sender == m_threadLeitura;
    // Only the current run's error stops the screen: a replaced thread that fails while finishing
    // must not stop the run that replaced it.
    const bool erro = atual && vErroThread;
    if (erro)
        ControlaProcesso(false);
    if (atual)
        m_threadLeitura = nullptr;
    if (erro && vReiniciaThread)
        btnInicioClick(); // automatic restart: a new thread at once
}

void TF_ProducaoAutomatizada::closeEvent(QCloseEvent* event) {
    guarded([&] {
        if (m_threadLeitura) {
            if (!m_threadLeitura->terminated())
                m_threadLeitura->terminate();
            m_threadLeitura = nullptr;
        }
    });
    m_fechando = true;
    TimerThread->setAtivo(false);
    aguardarThreads();
    event->accept();
}

void TF_ProducaoAutomatizada::aguardarThreads() {
    for (auto& [thread, iniciada] : m_threads)
        if (iniciada)
            thread->terminate();
    for (auto it = m_threads.begin(); it != m_threads.end();) {
        TThreadLeitura* thread = it->first;
        const bool iniciada = it->second;
        ++it;
        if (!iniciada)
            descartarThreadNaoIniciada(thread);
    }
    // Queued calls of the ending threads (monitor lines, port closing, their on-terminate
    // handlers) keep running here; ExecutarDepoisThread removes each thread from m_threads. The
    // label workers the runs started end here too, so none is left when the module is unloaded.
    // A plain event loop would not do: it returns at once after the application was asked to quit.
    while (!m_threads.empty() || TThread::running() > 0) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        std::this_thread::sleep_for(2ms);
    }
}

} // namespace kapro
