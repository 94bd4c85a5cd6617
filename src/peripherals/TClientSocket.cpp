/*
 * Holds a TCP connection to a network scale and restores it when it drops. open() checks the
 * address, records in m_desejado that a connection is wanted and makes the first attempt; from
 * there the socket's signals and the timer m_reconexao take over, each tick calling conectar()
 * until a connection stops the timer. m_active follows the connection itself, so the pair tells a
 * lost link from one closed on purpose. Bytes go to onRead as they arrive, not yet cut into
 * frames.
 */
#include "peripherals/TClientSocket.h"

#include "peripherals/Avisos.h"
#include "platform/UiThread.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace kapro {

TClientSocket::TClientSocket()
    : m_socket(std::make_unique<QTcpSocket>()), m_reconexao(std::make_unique<QTimer>()) {
    QObject::connect(m_socket.get(), &QTcpSocket::connected, this, [this] {
        m_active = true;
        m_reconexao->stop();
        if (onConnect)
            onConnect();
    });
    QObject::connect(m_socket.get(), &QTcpSocket::readyRead, this, [this] {
        const QByteArray dados = m_socket->readAll();
        if (onRead)
            onRead(dados);
    });
    QObject::connect(m_socket.get(), &QTcpSocket::disconnected, this, [this] {
        // exchange() reads and clears the flag in one step, so one lost connection gives one
        // message. A failed attempt finds it already false, and close() has cleared both flags, so
        // neither is reported as a loss.
        if (!m_active.exchange(false) || !m_desejado)
            return;
        m_reconexao->start();
        const QString mensagem =
            QStringLiteral("ATENÇÃO! A conexão com a balança \"%1:%2\" foi perdida. A leitura "
                           "continua assim que a balança voltar a responder.")
                .arg(host)
                .arg(port);
        if (onDesconexao)
            onDesconexao(mensagem);
        else
            queueOnUiThread([mensagem] { advertencia(mensagem); });
    });
    QObject::connect(m_socket.get(), &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (onError)
            onError(m_socket->errorString());
        if (m_desejado && !m_active && !m_reconexao->isActive())
            m_reconexao->start(); // not reachable yet: keep trying
    });
    m_reconexao->setInterval(kIntervaloReconexaoMs);
    QObject::connect(m_reconexao.get(), &QTimer::timeout, this, [this] { conectar(); });
}

// The socket outlives the timer it refers to (members go in reverse order), and destroying a
// connected socket emits its disconnection: the handlers must be gone first.
TClientSocket::~TClientSocket() {
    m_socket->disconnect(this);
}

void TClientSocket::open() {
    if (host.trimmed().isEmpty() || port <= 0 || port > 65535)
        throw ESocketError(QStringLiteral("Endereço ou porta da balança não informados.").toStdString());
    m_desejado = true;
    conectar();
}

void TClientSocket::conectar() {
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    m_socket->connectToHost(host, static_cast<quint16>(port));
}

void TClientSocket::escrever(const QByteArray& dados) {
    if (!isUiThread()) {
        // The object may be destroyed before the queued call runs; QPointer then turns null and
        // the data is dropped.
        queueOnUiThread([cliente = QPointer<TClientSocket>(this), dados] {
            if (cliente)
                cliente->escrever(dados);
        });
        return;
    }
    if (m_active)
        m_socket->write(dados);
}

void TClientSocket::close() {
    if (!isUiThread()) {
        runOnUiThread([this] { close(); });
        return;
    }
    // Both flags go down before abort(), whose disconnected signal would otherwise look like a
    // lost scale and start the timer again.
    m_desejado = false;
    m_active = false;
    m_reconexao->stop();
    m_socket->abort();
}

} // namespace kapro
