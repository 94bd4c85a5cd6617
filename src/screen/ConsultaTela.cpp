/*
 * Runs one query at a time on a single worker thread and delivers its result, or the exception it
 * threw, through the UI thread's queue.
 */
#include "screen/ConsultaTela.h"

#include "platform/UiThread.h"

namespace kapro {

ConsultaTela::ConsultaTela() {
    m_trabalhador.setMaxThreadCount(1);
}

ConsultaTela::~ConsultaTela() {
    *m_viva = false;
    m_trabalhador.waitForDone();
}

void ConsultaTela::pedir(std::function<Entrega()> consulta, std::function<void(std::exception_ptr)> falha) {
    if (m_ocupada)
        return;
    m_ocupada = true;
    m_trabalhador.start([this, viva = m_viva, consulta = std::move(consulta), falha = std::move(falha)] {
        Entrega entrega;
        std::exception_ptr erro;
        try {
            entrega = consulta();
        } catch (...) {
            erro = std::current_exception();
        }
        queueOnUiThread([this, viva, entrega = std::move(entrega), erro, falha] {
            // The flag is shared, so it can still be read here after the object is gone.
            if (!*viva)
                return;
            // Cleared before the handlers run, so either of them may call pedir again at once.
            m_ocupada = false;
            if (erro)
                falha(erro);
            else if (entrega)
                entrega();
        });
    });
}

} // namespace kapro
