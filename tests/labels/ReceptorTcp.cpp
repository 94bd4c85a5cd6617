#include "ReceptorTcp.h"

#include <QEventLoop>
#include <QThread>
#include <future>

namespace kapro::test {

ReceptorTcp::ReceptorTcp() {
    std::promise<std::uint16_t> pronta;
    m_thread = std::thread([this, &pronta] {
        QEventLoop laco; // first: it gives the thread the event dispatcher the sockets need
        sim::ImpressoraSimulada impressora; // lives on this thread, which runs its events
        m_impressora = &impressora;
        pronta.set_value(impressora.escutar() ? impressora.porta() : 0);
        while (!m_parar) {
            laco.processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        m_impressora = nullptr;
    });
    m_porta = pronta.get_future().get();
}

ReceptorTcp::~ReceptorTcp() {
    m_parar = true;
    m_thread.join();
}

QByteArray ReceptorTcp::conexao(std::size_t n, std::chrono::milliseconds timeout) {
    return m_impressora.load()->esperarEtiqueta(n, timeout);
}

} // namespace kapro::test
