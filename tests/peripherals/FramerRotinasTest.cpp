/*
 * Checks how a stream of text is cut into packets, how small helpers clean text and read numbers,
 * and how a station's record becomes serial port settings. The packet cases feed one framer piece
 * by piece, because its pending text must survive from one call to the next. The port cases fill
 * the scale and reader halves of one record with the same values, so a difference in the results
 * comes from the mapping itself. No port is opened; the only outside state touched is a temporary
 * folder and the variable that points to it.
 */
#include "peripherals/PacketFramer.h"
#include "peripherals/Rotinas.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kapro {
namespace {

// An empty inicio or fim means that the framer works without that string. The pieces are fed in
// order, and pacotes is what all of them together must deliver.
struct CasoFramer {
    const char* nome;
    QString inicio;
    QString fim;
    QStringList pedacos;
    QStringList pacotes;
};

void PrintTo(const CasoFramer& c, std::ostream* os) {
    *os << c.nome;
}

class Framer : public ::testing::TestWithParam<CasoFramer> {};

// Packets are gathered over all the pieces and compared once, so a case fixes their order and
// content but not which call returned them.
TEST_P(Framer, CutsPacketsWithoutTheirStartAndStopStrings) {
    PacketFramer f;
    f.setStartString(GetParam().inicio);
    f.setStopString(GetParam().fim);
    QStringList recebidos;
    for (const QString& p : GetParam().pedacos)
        recebidos << f.feed(p);
    EXPECT_EQ(recebidos, GetParam().pacotes);
}

// In StopOnly "DE" waits until "F" and the stop arrive, and the second stop encloses nothing, so
// no empty packet comes out. Text before a start string is dropped, like "lixo" or the "y" between
// two packets. With a start string alone each "#" closes the packet before it, so "#A#B" yields A
// and B waits for the next "#".
INSTANTIATE_TEST_SUITE_P(
    Tabela, Framer,
    ::testing::Values(CasoFramer{"StopOnly", {}, "\r", {"ABC\rDE", "F\r\r"}, {"ABC", "DEF"}},
                      CasoFramer{"StartAndStopSplitAcrossChunks",
                                 "\x02",
                                 "\r",
                                 {"lixo\x02"
                                  "12",
                                  "34\r\x02"
                                  "5",
                                  "6\r"},
                                 {"1234", "56"}},
                      CasoFramer{"MultiCharacterStrings", "<<", ">>", {"x<", "<A>", ">y<<B>>"}, {"A", "B"}},
                      CasoFramer{"StartOnlyEndsAtTheNextStart", "#", {}, {"#A#B", "#"}, {"A", "B"}},
                      CasoFramer{"NeitherStringDeliversEachChunk", {}, {}, {"abc", "def"}, {"abc", "def"}}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(Framer, PendingTextIsCappedWhenTheStopNeverComes) {
    PacketFramer f;
    f.setStopString(QStringLiteral("\r"));
    // Three times the limit goes in without a stop; the stop that follows must release one packet
    // of exactly kMaxPendente characters. This bounds memory when the stop string is configured
    // wrongly.
    f.feed(QString(PacketFramer::kMaxPendente * 3, u'x'));
    const QStringList p = f.feed(QStringLiteral("\r"));
    // Fatal on failure, since front() on an empty list is undefined.
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p.front().size(), PacketFramer::kMaxPendente);
}

TEST(Rotinas, TextHelpers) {
    EXPECT_EQ(SomenteDigitos(QStringLiteral("a1 2.3-x4")), QStringLiteral("1234"));
    EXPECT_EQ(SomenteDigitos(QString()), QString());
    // The dot groups thousands and the comma marks decimals, so 1.234,5 is 1234.5. The second
    // argument is the answer for empty or unreadable text: 7 for the empty string below, and 0 for
    // "12a", whose leading digits are not used.
    EXPECT_DOUBLE_EQ(TextoParaReal(QStringLiteral("1.234,5"), 0), 1234.5);
    EXPECT_DOUBLE_EQ(TextoParaReal(QStringLiteral("0000123456"), 0), 123456);
    EXPECT_DOUBLE_EQ(TextoParaReal(QString(), 7), 7);
    EXPECT_DOUBLE_EQ(TextoParaReal(QStringLiteral("12a"), 0), 0);
    // Control characters and spaces go from both ends only; the space inside stays.
    EXPECT_EQ(AparaPacote(QStringLiteral("\x02  ABC 1\r\n")), QStringLiteral("ABC 1"));
    // Code 0 stands for no character and gives an empty string, not a string holding a null
    // character.
    EXPECT_EQ(CaracterDeCodigo(0), QString());
    EXPECT_EQ(CaracterDeCodigo(13), QStringLiteral("\r"));
}

TEST(Rotinas, WorkingFolderIsCreatedUnderTheTemporaryFolder) {
    QTemporaryDir temp;
    const QByteArray anterior = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    const QString pasta = PastaTrabalhoPerifericos();
    // Restored before the checks, so that the changed variable lasts no longer than the one call
    // that needs it.
    qputenv("TMPDIR", anterior);
    EXPECT_EQ(pasta, QDir::toNativeSeparators(temp.path() + QStringLiteral("/VELANTRA/")));
    EXPECT_TRUE(QDir(pasta).exists());
}

// One value per setting goes in, but two rates are expected because the scale and the reader
// accept different ones; the other settings must come out the same for both.
struct CasoMapa {
    int baud;
    int dados;
    double parada;
    TParidadePeriferico paridade;
    TControleFluxo fluxo;
    qint32 baudBalanca;
    qint32 baudLeitor;
    QSerialPort::DataBits dadosEsperados;
    QSerialPort::StopBits paradaEsperada;
    QSerialPort::Parity paridadeEsperada;
    QSerialPort::FlowControl fluxoEsperado;
};

void PrintTo(const CasoMapa& c, std::ostream* os) {
    *os << "baud " << c.baud;
}

class Mapeamento : public ::testing::TestWithParam<CasoMapa> {};

// Both configurations start from their defaults, so an unsupported rate shows up as the default
// left untouched: 115200 reaches the scale, while the reader stays at 9600.
TEST_P(Mapeamento, AppliesTheStationRecordToScaleAndReaderPorts) {
    const CasoMapa& c = GetParam();
    TParametrizacaoPeriferico p;
    p.BitsSegundos = p.BitsSegundosLeitor = c.baud;
    p.BitsDados = p.BitsDadosLeitor = c.dados;
    p.BitsParada = p.BitsParadaLeitor = c.parada;
    p.Paridade = p.ParidadeLeitor = c.paridade;
    p.ControleFluxo = p.ControleFluxoLeitor = c.fluxo;
    ConfiguracaoSerial balanca;
    ConfiguracaoSerial leitor;
    AplicarConfiguracaoBalanca(balanca, p);
    AplicarConfiguracaoLeitor(leitor, p);
    EXPECT_EQ(balanca.baud, c.baudBalanca);
    EXPECT_EQ(leitor.baud, c.baudLeitor);
    for (const ConfiguracaoSerial& s : {balanca, leitor}) {
        EXPECT_EQ(s.dados, c.dadosEsperados);
        EXPECT_EQ(s.parada, c.paradaEsperada);
        EXPECT_EQ(s.paridade, c.paridadeEsperada);
        EXPECT_EQ(s.fluxo, c.fluxoEsperado);
    }
}

using P = TParidadePeriferico;
using F = TControleFluxo;
using S = QSerialPort;
// The 1000 row also covers values outside the other tables: 9 data bits become 8, and 0 stop bits
// become two.
INSTANTIATE_TEST_SUITE_P(
    Tabela, Mapeamento,
    ::testing::Values(
        // 4800 is a rate of both columns; 115200 only of the scale's; 1000 of neither (default kept).
        CasoMapa{4800, 7, 1, P::ppPar, F::cfNenhum, 4800, 4800, S::Data7, S::OneStop, S::EvenParity,
                 S::NoFlowControl},
        CasoMapa{115200, 5, 1.5, P::ppImpar, F::cfHardware, 115200, 9600, S::Data5, S::OneAndHalfStop,
                 S::OddParity, S::HardwareControl},
        CasoMapa{1000, 9, 0, P::ppEspaco, F::cfSoftware, 9600, 9600, S::Data8, S::TwoStop, S::SpaceParity,
                 S::SoftwareControl},
        CasoMapa{256000, 6, 2, P::ppMarca, F::cfNenhum, 256000, 9600, S::Data6, S::TwoStop, S::MarkParity,
                 S::NoFlowControl}));

// Letter case does not matter but the accent does: "ímpar" is odd parity, while "IMPAR" matches no
// name and falls to ppEspaco, as empty text does. An unknown flow control means none.
TEST(Mapeamento, ParityAndFlowTexts) {
    EXPECT_EQ(paridadeDeTexto(QStringLiteral("nenhum")), TParidadePeriferico::ppNenhum);
    EXPECT_EQ(paridadeDeTexto(QStringLiteral("ímpar")), TParidadePeriferico::ppImpar);
    EXPECT_EQ(paridadeDeTexto(QStringLiteral("PAR")), TParidadePeriferico::ppPar);
    EXPECT_EQ(paridadeDeTexto(QStringLiteral("Marca")), TParidadePeriferico::ppMarca);
    EXPECT_EQ(paridadeDeTexto(QString()), TParidadePeriferico::ppEspaco);
    EXPECT_EQ(paridadeDeTexto(QStringLiteral("IMPAR")), TParidadePeriferico::ppEspaco);
    EXPECT_EQ(controleFluxoDeTexto(QStringLiteral("hardware")), TControleFluxo::cfHardware);
    EXPECT_EQ(controleFluxoDeTexto(QStringLiteral("SOFTWARE")), TControleFluxo::cfSoftware);
    EXPECT_EQ(controleFluxoDeTexto(QStringLiteral("XON")), TControleFluxo::cfNenhum);
}

} // namespace
} // namespace kapro
