#include "ReceptorTcp.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

namespace kapro::test {

ReceptorTcp::ReceptorTcp() {
    m_thread = std::thread([this] { executar(); });
    std::unique_lock trava(m_lock);
    m_mudou.wait(trava, [this] { return m_porta != 0 || m_parar; });
}

ReceptorTcp::~ReceptorTcp() {
    {
        std::lock_guard trava(m_lock);
        m_parar = true;
    }
    m_thread.join();
}

QByteArray ReceptorTcp::conexao(std::size_t n, std::chrono::milliseconds timeout) {
    std::unique_lock trava(m_lock);
    m_mudou.wait_for(trava, timeout, [&] { return m_recebidos.size() > n; });
    return m_recebidos.size() > n ? m_recebidos[n] : QByteArray();
}

void ReceptorTcp::executar() {
    // Qt's blocking socket calls work in a thread without an event loop; every object lives here.
    QTcpServer servidor;
    {
        std::lock_guard trava(m_lock);
        if (servidor.listen(QHostAddress::LocalHost, 0))
            m_porta = servidor.serverPort();
        else
            m_parar = true;
    }
    m_mudou.notify_all();
    const auto parar = [this] {
        std::lock_guard trava(m_lock);
        return m_parar;
    };
    while (!parar()) {
        if (!servidor.hasPendingConnections() && !servidor.waitForNewConnection(20))
            continue;
        std::unique_ptr<QTcpSocket> conexao(servidor.nextPendingConnection());
        QByteArray dados;
        while (!parar()) {
            conexao->waitForReadyRead(20);
            dados += conexao->readAll();
            if (conexao->state() == QAbstractSocket::UnconnectedState)
                break;
        }
        dados += conexao->readAll();
        {
            std::lock_guard trava(m_lock);
            m_recebidos.push_back(dados);
        }
        m_mudou.notify_all();
    }
}

} // namespace kapro::test
