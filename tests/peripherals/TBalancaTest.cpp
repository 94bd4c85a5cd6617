#include "peripherals/TBalanca.h"
#include "Apoio.h"
#include "peripherals/CicloLeitura.h"

#include <gtest/gtest.h>

namespace kapro {
namespace {

struct Passo {
    const char* frame;
    double peso;
    bool estavel;
    bool processada;
};

struct Caso {
    const char* nome;
    std::function<void(TBalanca&)> configurar;
    std::vector<Passo> passos;
};

// The station's demo scale: stability character at 1, seven weight digits at 3, three decimals.
void generica(TBalanca& b) {
    b.PosicaoCaracterEstabilizacao = 1;
    b.CaracterPesoEstavel = QStringLiteral("E");
    b.PosicaoInicioPeso = 3;
    b.TamanhoPeso = 7;
    b.CasasDecimaisPeso = 3;
    b.UtilizaEstabilizacaoBalanca = 1;
}

void porRepeticao(TBalanca& b, int vezes) {
    b.PosicaoInicioPeso = 1;
    b.TamanhoPeso = 7;
    b.UtilizaEstabilizacaoBalanca = 0;
    b.QuantidadeVerificacoesPeso = static_cast<std::int16_t>(vezes);
}

const std::vector<Caso> kCasos = {
    {"StabilityCharacterAndImpliedDecimals",
     generica,
     {{"E 0012345  kg", 12.345, true, true},
      {"M 0012000  kg\r\n", 12.0, false, true},
      {"E 0012000\n", 12.0, true, true}}},
    {"FieldCutFromFixedPositions",
     [](TBalanca& b) {
         b.PosicaoInicioPeso = 5;
         b.TamanhoPeso = 6;
         b.CasasDecimaisPeso = 3;
         b.UtilizaEstabilizacaoBalanca = 2; // never stable by itself
     },
     {{"i0  001250 kg", 1.25, false, true}}},
    {"WrongLengthKeepsPreviousWeight",
     [](TBalanca& b) {
         generica(b);
         b.TamanhoBuffer = 17;
     },
     {{"E 0002000 abcdefg", 2.0, true, true}, {"M 0009999 abcdef", 2.0, true, false}}},
    {"UnconvertibleFieldIsNoReading", // a blank inside passes the digit test but does not convert
     [](TBalanca& b) { porRepeticao(b, 1); },
     {{"0000100", 100, false, true}, {"00 12.5", 100, false, false}, {"0000100", 100, true, true}}},
    {"TwoCommasAreInvalid",
     [](TBalanca& b) { porRepeticao(b, 5); },
     {{"0000100", 100, false, true}, {"1,2,300", 100, false, false}}},
    {"RepeatedReadingsBecomeStableAtTheNPlusOneth",
     [](TBalanca& b) { porRepeticao(b, 3); },
     {{"0000010", 10, false, true},
      {"0000010", 10, false, true},
      {"0000010", 10, false, true},
      {"0000010", 10, true, true},
      {"0000011", 11, false, true}}},
    {"BusyFramesAreNoRepeats",
     [](TBalanca& b) { porRepeticao(b, 2); },
     {{"0000010", 10, false, true},
      {"IIIIIII", 10, false, false},
      {"IIIIIII", 10, false, false},
      {"0000010", 10, false, true},
      {"0000010", 10, true, true}}},
    {"NoRepetitionCountMeansNeverStable",
     [](TBalanca& b) { porRepeticao(b, 0); },
     {{"0000010", 10, false, true}, {"0000010", 10, false, true}}},
    {"Protocol1MakesEveryReadingStable",
     [](TBalanca& b) {
         porRepeticao(b, 0);
         b.UtilizaProtocoloPrt1 = true;
     },
     {{"0000010", 10, true, true}}},
    {"UnconfiguredParserReadsNothing",
     [](TBalanca&) {},
     {{"E 0012345", 0, false, false}, {"anything", 0, false, false}}},
    {"SequenceModeStartsANewWeighingOnANewNumber",
     [](TBalanca& b) {
         b.FormaEnvioPeso = 1;
         b.UtilizaEstabilizacaoBalanca = 1;
         b.PosicaoInicioIndicadorPesagem = 1;
         b.TamanhoPeso = 7;
         b.CasasDecimaisPeso = 3;
     },
     {{"12 0012345", 0, true, false}, {"12 0012345", 12.345, true, true}, {"13 0001000", 0, true, false}}},
    {"Protocol2ConfirmsAfterThreeEqualReadingsOfAnyWidth",
     [](TBalanca& b) {
         b.ProtocoloCapturaPeso = 2;
         b.UtilizaEstabilizacaoBalanca = 1;
         b.TamanhoBuffer = 8; // fixed lengths do not apply to bracketed frames
     },
     {{"[12.345]", 0, false, false},
      {"[12.345]", 0, false, false},
      {"[12.345]\r\n", 12.345, true, true},
      {"[U12.500]", 12.345, true, false},
      {"[1.2.3]", 12.345, true, false},
      {"[12U3]", 12.345, true, false},
      {"[[12]]", 12.345, true, false},
      {"9.87", 12.345, true, false}, // as the serial framer hands it over, without brackets
      {"[9.87]", 12.345, true, false},
      {"[9.87]", 9.87, true, true},
      {"[U102.5]", 9.87, true, false},
      {"[U102.5]", 9.87, true, false},
      {"[U102.5]", 102.5, false, true}}},
    {"Protocol2RepeatRuleCountsEqualFrames",
     [](TBalanca& b) {
         b.ProtocoloCapturaPeso = 2;
         b.UtilizaEstabilizacaoBalanca = 0;
         b.QuantidadeVerificacoesPeso = 3;
     },
     {{"[5.5]", 0, false, false},
      {"[5.5]", 0, false, false},
      {"[5.5]", 5.5, false, true},
      {"[5.5]", 5.5, true, true}}},
};

void PrintTo(const Caso& c, std::ostream* os) {
    *os << c.nome;
}

class TBalancaFrames : public ::testing::TestWithParam<Caso> {};

TEST_P(TBalancaFrames, ParsesEachFrameInTurn) {
    TBalanca b;
    GetParam().configurar(b);
    int n = 0;
    for (const Passo& p : GetParam().passos) {
        SCOPED_TRACE(testing::Message() << "frame " << n++ << ": " << p.frame);
        b.processarString(Variant(QString::fromLatin1(p.frame)));
        EXPECT_DOUBLE_EQ(b.Peso(), p.peso);
        EXPECT_EQ(b.PesoEstavel(), p.estavel);
        EXPECT_EQ(b.StringProcessada, p.processada);
    }
}

INSTANTIATE_TEST_SUITE_P(Tabela, TBalancaFrames, ::testing::ValuesIn(kCasos),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST(TBalancaPesagem, ANewWeighingForgetsThePreviousOne) {
    TBalanca b;
    porRepeticao(b, 2);
    b.CaracterInicioString = 2;
    b.TamanhoBuffer = 7;
    for (int i = 0; i < 3; ++i)
        b.processarString(Variant(QStringLiteral("0020500")));
    ASSERT_TRUE(b.PesoEstavel());
    EXPECT_EQ(b.geraStringLeitura(QStringLiteral("\x02"
                                                 "00205")),
              QString()); // half a frame waits

    b.iniciarPesagem();
    EXPECT_EQ(b.geraStringLeitura(QStringLiteral("00")), QString()); // its rest alone is no frame
    b.processarString(Variant(QStringLiteral("0020500")));
    EXPECT_TRUE(b.StringProcessada);
    EXPECT_FALSE(b.PesoEstavel()); // the repeats of the previous box do not count
    EXPECT_EQ(b.QuantidadeVezesPesoVerificado, 0);
    b.processarString(Variant(QStringLiteral("IIIIIII")));
    EXPECT_DOUBLE_EQ(b.Peso(), 20500);
}

TEST(TBalancaRede, AssemblesFixedLengthFramesFromTheStream) {
    TBalanca b;
    b.CaracterInicioString = 2;
    const QString corpo = QStringLiteral("E 0012345 ") + QString(15, u'x'); // 25 characters
    ASSERT_EQ(corpo.size(), 25);
    // Two stray characters, the start and 24 characters: not complete yet; the strays go.
    EXPECT_EQ(b.geraStringLeitura(QStringLiteral("ab\x02") + corpo.left(24)), QString());
    EXPECT_EQ(b.geraStringLeitura(corpo.right(1)), corpo);
    // Two frames in one read come out one per call.
    EXPECT_EQ(b.geraStringLeitura(u'\x02' + corpo + u'\x02' + corpo), corpo);
    EXPECT_EQ(b.geraStringLeitura(QString()), corpo);
    EXPECT_EQ(b.geraStringLeitura(QString()), QString());
}

TEST(TBalancaRede, NoiseWithoutStartIsDroppedAndTheNextFrameStillFound) {
    TBalanca b;
    b.CaracterInicioString = 2;
    b.TamanhoBuffer = 10;
    EXPECT_EQ(b.geraStringLeitura(QString(300, u'n')), QString());
    EXPECT_EQ(b.geraStringLeitura(QStringLiteral("\x02") + QStringLiteral("0123456789")),
              QStringLiteral("0123456789"));
}

TEST(TBalancaRede, BracketedFramesOfAnyWidthAreCutAtTheirBrackets) {
    TBalanca b;
    b.ProtocoloCapturaPeso = 2;
    b.TamanhoBuffer = 25; // not used for bracketed frames
    EXPECT_EQ(b.geraStringLeitura(QStringLiteral("\r\n[9.87]\r\n[102")), QStringLiteral("[9.87]"));
    EXPECT_EQ(b.geraStringLeitura(QString()), QString());
    EXPECT_EQ(b.geraStringLeitura(QStringLiteral(".5]")), QStringLiteral("[102.5]"));
    // A frame cut short (the scale reconnected) is skipped; the next whole one is returned.
    EXPECT_EQ(b.geraStringLeitura(QStringLiteral("[U12.3[U12.345]")), QStringLiteral("[U12.345]"));
    EXPECT_EQ(b.geraStringLeitura(QStringLiteral("]]")), QString());
}

TEST(LeituraGenerica, ReturnsTheWeightOnlyWhileWeighingAndOnlyForAReading) {
    TBalanca b;
    generica(b);
    double pesoGravar = -1;
    EXPECT_EQ(LeituraGenerica(b, QStringLiteral("E 0012345"), false, pesoGravar), QString());
    EXPECT_EQ(pesoGravar, -1);
    EXPECT_FALSE(b.StringProcessada);

    EXPECT_EQ(LeituraGenerica(b, QStringLiteral("M 0012345"), true, pesoGravar), QStringLiteral("12,345"));
    EXPECT_DOUBLE_EQ(pesoGravar, 12.345);
    EXPECT_EQ(LeituraGenerica(b, QStringLiteral("M IIIIIII"), true, pesoGravar), QString());
    EXPECT_EQ(pesoGravar, 0);
}

} // namespace
} // namespace kapro
