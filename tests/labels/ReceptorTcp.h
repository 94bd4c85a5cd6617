#pragma once
// A loopback network label printer for tests: the simulated printer (kapro-sim printer's) on
// 127.0.0.1, on a port the system chooses, run by its own thread so that the test's thread may
// block. It answers the status query "~HS" and keeps each label.
#include "ImpressoraSimulada.h"

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace kapro::test {

class ReceptorTcp {
public:
    ReceptorTcp();
    ~ReceptorTcp();
    ReceptorTcp(const ReceptorTcp&) = delete;
    ReceptorTcp& operator=(const ReceptorTcp&) = delete;

    std::uint16_t porta() const { return m_porta; }
    QString endereco() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(m_porta); }
    // The n-th (0-based) label received; empty when it did not come in time.
    QByteArray conexao(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(15));
    // The printer itself: its status, silence and labels may be set and read from any thread.
    sim::ImpressoraSimulada& impressora() { return *m_impressora; }

private:
    std::atomic<sim::ImpressoraSimulada*> m_impressora{nullptr};
    std::atomic<bool> m_parar{false};
    std::uint16_t m_porta = 0;
    std::thread m_thread;
};

} // namespace kapro::test
