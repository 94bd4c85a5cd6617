// Serial ports on pseudo-terminal pairs (8N1: ptys refuse parity and 7-bit settings).
#include "Apoio.h"
#include "peripherals/Rotinas.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace kapro {
namespace {

using test::AvisosCapturados;
using test::BaseTeste;
using test::processarAte;
using test::Pty;

TParametrizacaoPeriferico leitorEm(const QString& porta) {
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.PortaComunicacaoLeitor = porta;
    p.BitsSegundosLeitor = 19200;
    p.BitsDadosLeitor = 8;
    p.BitsParadaLeitor = 1;
    p.StringInicioLeitor = QStringLiteral("\x02");
    p.StringFimLeitor = QStringLiteral("\r\n");
    return p;
}

class Portas : public ::testing::Test {
protected:
    BaseTeste base; // PORT.INI goes to a folder of this test
    AvisosCapturados avisos;
};

TEST_F(Portas, ReaderOpensWithItsFramerAndDeliversPacketsWithoutStartAndStop) {
    Pty pty;
    TComPort porta;
    TComDataPacket framer;
    QStringList pacotes;
    framer.onPacket = [&pacotes](const QString& p) { pacotes << p; };

    ASSERT_TRUE(ConfigurarPortaLeitor(&porta, &framer, leitorEm(pty.slaveName())));
    EXPECT_TRUE(porta.connected());
    EXPECT_EQ(porta.config().baud, 19200);
    pty.escrever("\x02"
                 "0000000010000000123000001\r\n\x02"
                 "AB");
    pty.escrever("C\r\n");
    EXPECT_TRUE(processarAte([&] { return pacotes.size() == 2; }));
    EXPECT_EQ(pacotes, QStringList({QStringLiteral("0000000010000000123000001"), QStringLiteral("ABC")}));
    EXPECT_TRUE(avisos.avisos.empty());
}

// A reader that is not there when the run starts (here: its port taken by another program) is named
// to the operator and waited for: it is read as soon as it comes. A port without a name is only named.
TEST_F(Portas, AReaderNotThereAtTheStartIsNamedAndReadOnceItComes) {
    Pty pty;
    auto ocupante = std::make_unique<TComPort>();
    ocupante->config().porta = pty.slaveName();
    ocupante->open();

    TComPort porta;
    TComDataPacket framer;
    QStringList pacotes;
    framer.onPacket = [&](const QString& p) { pacotes << p; };
    EXPECT_FALSE(ConfigurarPortaLeitor(&porta, &framer, leitorEm(pty.slaveName())));
    TComPort semNome;
    EXPECT_FALSE(ConfigurarPortaLeitor(&semNome, nullptr, leitorEm(QString())));
    EXPECT_FALSE(porta.connected());
    ASSERT_EQ(avisos.avisos.size(), 2u);
    EXPECT_EQ(avisos.avisos[0].titulo, QStringLiteral(".:: Advertência ::."));
    EXPECT_EQ(avisos.avisos[0].icone, QMessageBox::Warning);
    const QString aguarda = QStringLiteral(" A leitura continua assim que o dispositivo for conectado.");
    EXPECT_EQ(
        avisos.avisos[0].texto,
        QStringLiteral("Porta de Comunicação parametrizada \"%1\" (leitor) não existe ou está indisponível.")
                .arg(pty.slaveName()) +
            aguarda);
    EXPECT_EQ(
        avisos.avisos[1].texto,
        QStringLiteral("Porta de Comunicação parametrizada \"\" (leitor) não existe ou está indisponível.") +
            aguarda);

    ocupante.reset(); // the device comes
    ASSERT_TRUE(processarAte([&] { return porta.connected(); }, 3 * TComPort::kIntervaloReconexaoMs));
    EXPECT_EQ(porta.config().baud, 19200);
    pty.escrever("\x02"
                 "0000000010000000123000001\r\n");
    EXPECT_TRUE(processarAte([&] { return pacotes.size() == 1; }));
    EXPECT_FALSE(semNome.connected());
    EXPECT_EQ(avisos.avisos.size(), 2u);
}

TEST_F(Portas, PortaSerialDisponivelNeedsAnExistingFreePort) {
    Pty pty;
    EXPECT_TRUE(PortaSerialDisponivel(pty.slaveName()));
    EXPECT_FALSE(PortaSerialDisponivel(QStringLiteral("COM3")));
    EXPECT_FALSE(PortaSerialDisponivel(QString()));
    TComPort ocupante;
    ocupante.config().porta = pty.slaveName();
    ocupante.open();
    EXPECT_FALSE(PortaSerialDisponivel(pty.slaveName()));
}

// The existence check looks for the device the port opens: a name with a folder that does not start
// at "/", "./" or "../" is a device of /dev, not a path from the current folder.
TEST_F(Portas, PortaSerialExisteLooksForTheDeviceThePortOpens) {
    Pty pty;
    ASSERT_TRUE(pty.slaveName().startsWith(QLatin1String("/dev/")));
    const QString underDev = pty.slaveName().mid(5); // "pts/N"
    EXPECT_TRUE(PortaSerialExiste(pty.slaveName()));
    EXPECT_TRUE(PortaSerialExiste(underDev));
    TComPort porta;
    porta.config().porta = underDev;
    porta.open();
    EXPECT_TRUE(porta.connected());
    porta.close();

    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    QDir().mkpath(QStringLiteral("kapro-x"));
    QFile(QStringLiteral("kapro-x/tty")).open(QIODevice::WriteOnly);
    const bool relative = PortaSerialExiste(QStringLiteral("kapro-x/tty"));
    const bool fromHere = PortaSerialExiste(QStringLiteral("./kapro-x/tty"));
    QDir::setCurrent(before);
    EXPECT_FALSE(relative);
    EXPECT_TRUE(fromHere);
}

TEST_F(Portas, ClosingSavesTheSettingsToPortIniAndAnUnparameterisedReaderReadsThemBack) {
    Pty pty;
    {
        TComPort porta;
        TComDataPacket framer;
        ASSERT_TRUE(ConfigurarPortaLeitor(&porta, &framer, leitorEm(pty.slaveName())));
        FecharPeriferico(&porta);
        EXPECT_FALSE(porta.connected());
    }
    const QString ini = base.pastaTrabalho() + QStringLiteral("PORT.INI");
    ASSERT_TRUE(QFile::exists(ini));
    EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value(QStringLiteral("ComPort/BaudRate")).toInt(), 19200);

    TComPort porta;
    TComDataPacket framer;
    TParametrizacaoPeriferico semParametros; // Parametrizado false: the file decides
    ASSERT_TRUE(ConfigurarPortaLeitor(&porta, &framer, semParametros));
    EXPECT_EQ(porta.config().porta, pty.slaveName());
    EXPECT_EQ(porta.config().baud, 19200);
}

TEST_F(Portas, ScalePortOpensOnlyWithAPortName) {
    Pty pty;
    TComPort porta;
    TParametrizacaoPeriferico p;
    EXPECT_FALSE(ConfigurarPortaBalanca(&porta, p)); // not parameterised: no port name, nothing opened
    p.Parametrizado = true;
    p.PortaComunicacao = pty.slaveName();
    p.BitsSegundos = 115200;
    p.BitsDados = 8;
    p.BitsParada = 1;
    EXPECT_TRUE(ConfigurarPortaBalanca(&porta, p));
    EXPECT_EQ(porta.config().baud, 115200);
    EXPECT_TRUE(avisos.avisos.empty());
}

TEST_F(Portas, UnknownComponentIsReported) {
    TClientSocket cliente;
    EXPECT_FALSE(ConfigurarPortaLeitor(&cliente, nullptr, leitorEm(QStringLiteral("x"))));
    EXPECT_EQ(avisos.textos(), QStringList{QStringLiteral(
                                   "Dispositivo desconhecido.\nEntre em contato com o suporte técnico!")});
}

TEST_F(Portas, VanishedDeviceClosesThePortAndTellsTheOperatorOnce) {
    Pty pty;
    TComPort porta;
    porta.config().porta = pty.slaveName();
    porta.open();
    QStringList mensagens;
    porta.onDesconexao = [&mensagens](const QString& m) { mensagens << m; };
    pty.fecharMestre();
    EXPECT_TRUE(processarAte([&] { return !mensagens.isEmpty(); }));
    processarAte([] { return false; }, 200);
    EXPECT_FALSE(porta.connected());
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_TRUE(mensagens[0].contains(pty.slaveName()));
}

// A scale that streams a frame every 20 ms on its pty, from its own thread.
class BalancaTransmitindo {
public:
    BalancaTransmitindo()
        : m_thread([this] {
              while (!m_parar) {
                  m_pty.escrever("\x02"
                                 "E 0012345\r");
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          }) {}
    ~BalancaTransmitindo() {
        m_parar = true;
        m_thread.join();
    }
    const QString& porta() const { return m_pty.slaveName(); }

private:
    Pty m_pty;
    std::atomic<bool> m_parar{false};
    std::thread m_thread;
};

class Busca : public Portas {
protected:
    void SetUp() override {
        base.exec(
            QStringLiteral("insert into kapro_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, "
                           "estacao) values (1, 1, 'EST1')"));
        base.exec(QStringLiteral("insert into kapro_pcp.parametro_balanca_item (id_parametro_balanca_item, "
                                 "id_parametro_balanca, porta) values (5, 1, 'COM3')"));
        p.detectar_porta_serial = 1;
        p.PortaComunicacao = QStringLiteral("COM3");
        p.id_parametro_balanca_item = Variant(5.0);
    }
    static QString portaGravada() {
        TQuery q;
        q.setSql(QStringLiteral(
            "select porta from kapro_pcp.parametro_balanca_item where id_parametro_balanca_item = 5"));
        q.open();
        return q.fieldByName(QStringLiteral("porta")).asString();
    }
    TParametrizacaoPeriferico p;
};

TEST_F(Busca, FindsTheScaleOnAnotherPortAndStoresIt) {
    Pty silenciosa;
    BalancaTransmitindo balanca;
    TComPort porta;
    porta.config().porta = QStringLiteral("COM3");
    DetectarPortaSerialBalanca(p, porta, {QStringLiteral("COM1"), silenciosa.slaveName(), balanca.porta()});
    EXPECT_EQ(portaGravada(), balanca.porta());
    EXPECT_TRUE(porta.connected()); // the run reads from the port found
    EXPECT_EQ(porta.config().porta, balanca.porta());
    EXPECT_TRUE(avisos.avisos.empty());
}

TEST_F(Busca, ScaleOnTheConfiguredPortStoresNothing) {
    BalancaTransmitindo balanca;
    TComPort porta;
    porta.config().porta = balanca.porta();
    DetectarPortaSerialBalanca(p, porta, {});
    EXPECT_EQ(portaGravada(), QStringLiteral("COM3"));
    EXPECT_TRUE(porta.connected());
}

TEST_F(Busca, NoScaleAnywhereWarnsAndStoresNothing) {
    Pty silenciosa;
    TComPort porta;
    porta.config().porta = QStringLiteral("COM3");
    DetectarPortaSerialBalanca(p, porta, {silenciosa.slaveName()});
    EXPECT_EQ(portaGravada(), QStringLiteral("COM3"));
    EXPECT_EQ(avisos.textos(),
              QStringList{QStringLiteral("Atenção! Balança não localizada! Verifique se a Balança está "
                                         "ligada e conectada na Estação de Trabalho!!")});
}

TEST_F(Busca, SearchOnlyWhenTheItemAsksForIt) {
    Pty silenciosa;
    TComPort porta;
    p.detectar_porta_serial = 0;
    DetectarPortaSerialBalanca(p, porta, {silenciosa.slaveName()});
    EXPECT_TRUE(avisos.avisos.empty());
}

} // namespace
} // namespace kapro
