// The network scale's TCP client on loopback, port 0.
#include "Apoio.h"
#include "peripherals/Rotinas.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <thread>

namespace kapro {
namespace {

using test::AvisosCapturados;
using test::processarAte;

TParametrizacaoPeriferico redeEm(const QString& ip, quint16 porta) {
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.balancaComunicacao = QStringLiteral("I");
    p.balancaIP = ip;
    p.balancaIpPorta = porta;
    return p;
}

class Soquete : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(servidor.listen(QHostAddress::LocalHost, 0)); }
    QTcpSocket* aceitar() {
        processarAte([this] { return servidor.hasPendingConnections(); });
        return servidor.nextPendingConnection();
    }
    AvisosCapturados avisos;
    QTcpServer servidor;
};

TEST_F(Soquete, ConnectsChecksAndReceivesTheStream) {
    TClientSocket cliente;
    QByteArray recebido;
    cliente.onRead = [&recebido](const QByteArray& d) { recebido += d; };
    EXPECT_FALSE(
        ConfigurarPortaBalanca(&cliente, redeEm(QStringLiteral("127.0.0.1"), servidor.serverPort())));
    EXPECT_TRUE(VerificarConexaoSocket(cliente));
    QTcpSocket* balanca = aceitar();
    ASSERT_NE(balanca, nullptr);
    balanca->write("\x02"
                   "E 0012345");
    EXPECT_TRUE(processarAte([&] { return recebido.size() == 10; }));
    EXPECT_TRUE(avisos.avisos.empty());

    // A polled scale's read command, written by the reading thread.
    std::thread([&cliente] { cliente.escrever("\x05"); }).join();
    EXPECT_TRUE(processarAte([&] { return balanca->bytesAvailable() > 0; }));
    EXPECT_EQ(balanca->readAll(), QByteArray("\x05"));

    FecharPeriferico(&cliente);
    EXPECT_FALSE(cliente.active());
}

TEST_F(Soquete, NothingListeningIsReportedWithHostAndPort) {
    const quint16 porta = servidor.serverPort();
    servidor.close();
    TClientSocket cliente;
    ConfigurarPortaBalanca(&cliente, redeEm(QStringLiteral("127.0.0.1"), porta));
    EXPECT_FALSE(VerificarConexaoSocket(cliente));
    ASSERT_EQ(avisos.avisos.size(), 1u);
    EXPECT_EQ(avisos.avisos[0].titulo, QStringLiteral(".:: Advertência ::."));
    EXPECT_EQ(
        avisos.avisos[0].texto,
        QStringLiteral(
            "Porta de Comunicação parametrizada \"127.0.0.1:%1\" (balança) não existe ou está indisponível.")
            .arg(porta));
    FecharPeriferico(&cliente);
}

TEST_F(Soquete, MissingAddressCannotOpen) {
    TClientSocket cliente;
    ConfigurarPortaBalanca(&cliente, redeEm(QString(), 0));
    ASSERT_EQ(avisos.avisos.size(), 1u);
    EXPECT_TRUE(avisos.avisos[0].texto.startsWith(
        QStringLiteral("Não foi possível abrir a porta de comunicação \":0\n")));
}

TEST_F(Soquete, DroppedConnectionIsReportedOnceAndComesBack) {
    TClientSocket cliente;
    QStringList mensagens;
    cliente.onDesconexao = [&mensagens](const QString& m) { mensagens << m; };
    cliente.host = QStringLiteral("127.0.0.1");
    cliente.port = servidor.serverPort();
    cliente.open();
    QTcpSocket* balanca = aceitar();
    ASSERT_NE(balanca, nullptr);
    ASSERT_TRUE(processarAte([&] { return cliente.active(); }));

    balanca->abort();
    EXPECT_TRUE(processarAte([&] { return !mensagens.isEmpty(); }));
    EXPECT_FALSE(cliente.active());
    EXPECT_TRUE(processarAte([&] { return cliente.active(); }, 3 * TClientSocket::kIntervaloReconexaoMs));
    EXPECT_EQ(mensagens.size(), 1);
    cliente.close();
}

} // namespace
} // namespace kapro
