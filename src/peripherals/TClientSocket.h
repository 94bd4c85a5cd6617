#pragma once
// TCP client component of a network scale, on QTcpSocket. A UI-thread object: its events arrive
// there. connected()-style queries and close() are safe from any thread (they cross and wait);
// escrever crosses without waiting.
//
// A peer that drops an active connection is reported to the operator once (onDesconexao) and the
// client reconnects every kIntervaloReconexaoMs until it succeeds or is closed.
#include "peripherals/TPeriferico.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

class QTcpSocket;
class QTimer;

namespace kapro {

class ESocketError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TClientSocket final : public TPeriferico {
public:
    static constexpr int kIntervaloReconexaoMs = 2000;

    TClientSocket();
    ~TClientSocket() override;
    TClientSocket(const TClientSocket&) = delete;
    TClientSocket& operator=(const TClientSocket&) = delete;

    QString host;
    int port = 0;

    // Starts connecting (non-blocking); active() turns true once connected.
    // Throws ESocketError when host or port is not usable.
    void open();
    void close(); // disconnects and stops any reconnection; no effect when closed
    bool active() const { return m_active.load(); }
    void escrever(const QByteArray& dados); // any thread; returns at once; nothing when not connected

    std::function<void(const QByteArray& data)> onRead; // all bytes waiting on the socket
    std::function<void()> onConnect;
    std::function<void(const QString& erro)> onError; // socket errors; unset: swallowed
    std::function<void(const QString& mensagem)> onDesconexao;

private:
    void conectar();

    std::unique_ptr<QTcpSocket> m_socket;
    std::unique_ptr<QTimer> m_reconexao;
    std::atomic<bool> m_active{false};
    bool m_desejado = false; // open() was called and close() was not
};

} // namespace kapro
