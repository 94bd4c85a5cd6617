#pragma once
// A loopback "network printer" for tests: listens on 127.0.0.1 (port chosen by the system) in its own
// thread and keeps the bytes of each connection once the sender has closed it.
#include <QByteArray>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace kapro::test {

class ReceptorTcp {
public:
    ReceptorTcp();
    ~ReceptorTcp();
    ReceptorTcp(const ReceptorTcp&) = delete;
    ReceptorTcp& operator=(const ReceptorTcp&) = delete;

    std::uint16_t porta() const { return m_porta; }
    // The bytes of the n-th (0-based) finished connection; empty when it did not finish in time.
    QByteArray conexao(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(15));

private:
    void executar();

    std::mutex m_lock; // guards the three fields below
    std::condition_variable m_mudou;
    std::vector<QByteArray> m_recebidos;
    bool m_parar = false;
    std::uint16_t m_porta = 0;
    std::thread m_thread;
};

} // namespace kapro::test
