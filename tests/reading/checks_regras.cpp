// The pure rules of a reading: cutting the string, origin letters, production day, rounding,
// sampling interval, label tare and number masks.
#include "platform/DateTime.h"
#include "reading/RegrasLeitura.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace kapro::leitura {
namespace {

// Calls the reading rules as plain functions with fixed inputs, needing no database, thread or
// fixture, so the checks can run in any order. They cover the way from raw controller values to a
// reading string and its fields, then the date, rounding, sampling and formatting arithmetic
// applied later. Boundary values and malformed input get the most attention.
TEST(RegrasLeitura, CortaOsCamposDaLeitura) {
    // Cut by position: 9 characters of product code, 10 of box number, 3 passed over (AB1), 2 of
    // pieces, 1 passed over (X), then the weight up to the g. The code loses its leading zeros,
    // the box number keeps them.
    const CamposLeitura c = cortarLeitura(QStringLiteral("0000123450000000042AB103X12345g"));
    EXPECT_EQ(c.codigoProduto, QStringLiteral("12345"));
    EXPECT_EQ(c.numeroCaixa, QStringLiteral("0000000042"));
    EXPECT_EQ(c.pecas, QStringLiteral("03"));
    EXPECT_EQ(c.peso, QStringLiteral("12345"));
}

TEST(RegrasLeitura, CodigoDeZerosViraZeroELetrasNosNumerosTornamALeituraIlegivel) {
    // Stripping zeros must leave one digit, otherwise a code of zeros would look like a missing
    // one, which is empty.
    EXPECT_EQ(cortarLeitura(QStringLiteral("0000000000000000042AB103X1g")).codigoProduto,
              QStringLiteral("0"));
    EXPECT_TRUE(cortarLeitura(QStringLiteral("0000000000000000042AB103X1g")).numerosLegiveis);
    EXPECT_TRUE(cortarLeitura(QString()).codigoProduto.isEmpty());
    EXPECT_TRUE(cortarLeitura(QString()).numerosLegiveis); // missing fields are the later checks' business
    // One letter each in the product code, the box number and the pieces, so each field is shown
    // to spoil the reading by itself.
    for (const char* ilegivel :
         {"00001234A0000000042AB103X1g", "0000123450000000A42AB103X1g", "0000123450000000042AB1A3X1g"}) {
        const CamposLeitura c = cortarLeitura(QString::fromLatin1(ilegivel));
        EXPECT_FALSE(c.numerosLegiveis) << ilegivel;
    }
    EXPECT_TRUE(cortarLeitura(QStringLiteral("00001234A0000")).codigoProduto.isEmpty());
}

TEST(RegrasLeitura, TagsDoClpSaoCodigosDeCaracteres) {
    QString leitura;
    for (const char* valor : {"48", "", " 49 ", "103", "231", "0", "7", "255"})
        EXPECT_TRUE(acrescentarTag(leitura, QString::fromLatin1(valor))) << valor;
    // Eight values give seven characters: the empty one succeeds but adds nothing, blanks around
    // 49 are ignored, and 0 is kept as a character, not taken as an end of text.
    EXPECT_EQ(leitura, QStringLiteral("01gç") + QChar(0) + QChar(7) + QChar(0xFF));
    // Outside 0-255 or no whole number: a failed read, the reading stays as it was.
    for (const char* valor :
         {"256", "65584", "-1", "99999", "1114111", "abc", "1e3", "48.5", "4.8", "0x30"}) {
        // 65584 is 65536 + 48 and would pass for the character 0 if it were merely cut to 16 bits.
        QString antes = QStringLiteral("01");
        EXPECT_FALSE(acrescentarTag(antes, QString::fromLatin1(valor))) << valor;
        EXPECT_EQ(antes, QStringLiteral("01")) << valor;
    }
}

TEST(RegrasLeitura, OrigemSegueOTipoDeProcesso) {
    const struct {
        const char* tipo;
        const char* esperado;
    } casos[] = {{"D", "P"}, {"E", "E"}, {"M", "M"}, {"I", "I"}, {"T", "T"}, {"RE", "X"}, {"", "X"}};
    // Only D changes its letter. RE and the empty type have no origin of their own and return the
    // fallback, here X.
    for (const auto& c : casos)
        EXPECT_EQ(origemDoProcesso(QString::fromUtf8(c.tipo), QStringLiteral("X")),
                  QString::fromUtf8(c.esperado))
            << c.tipo;
}

TEST(RegrasLeitura, DiaDeProducaoAntesDoInicioDoDiaEhOAnterior) {
    const double hoje = delphiDate(QDate(2026, 12, 15));
    const double cincoEMeia = hoje + 5.5 / 24;
    EXPECT_EQ(diaProducao(cincoEMeia, QStringLiteral("06:00"), QStringLiteral("05:30")), hoje - 1);
    // The start itself already belongs to the new day. The time compared is the third argument;
    // the first supplies the date, which is why it can stay at 05:30.
    EXPECT_EQ(diaProducao(cincoEMeia, QStringLiteral("06:00"), QStringLiteral("06:00")), hoje);
    // Without a configured start the calendar day stands.
    EXPECT_EQ(diaProducao(cincoEMeia, QString(), QStringLiteral("05:30")), hoje);
}

TEST(RegrasLeitura, ArredondamentoParEAtes3Casas) {
    // Ties go to the even neighbour, so 32.5 falls and 33.5 rises; arredondar3 below instead sends
    // ties away from zero on both sides.
    EXPECT_EQ(arredondarPar(32.5), 32);
    EXPECT_EQ(arredondarPar(33.5), 34);
    EXPECT_EQ(arredondarPar(33.4), 33);
    EXPECT_DOUBLE_EQ(arredondar3(0.0005), 0.001);
    EXPECT_DOUBLE_EQ(arredondar3(-0.0005), -0.001);
    EXPECT_DOUBLE_EQ(arredondar3(1.2344), 1.234);
}

TEST(RegrasLeitura, IntervaloDeAmostraCresceComAsAmostrasColetadas) {
    // Limit 100, first and last on, two interval boxes: K = 3, interval 33 kg.
    EXPECT_EQ(intervaloAmostra(100, 1, 1, 2, 1), 33); // first box already taken
    // Twice the rounded interval, 2 x 33; rounding 200 / 3 directly would give 67.
    EXPECT_EQ(intervaloAmostra(100, 1, 1, 2, 2), 66);
    EXPECT_EQ(intervaloAmostra(100, 0, 0, 4, 0), 33); // K = 3 again, nothing taken yet
    // K is the number of sample boxes less one: 1 + 1 + 2 - 1 = 3 above, but 1 - 1 = 0 here, which
    // cannot divide the limit.
    EXPECT_THROW(intervaloAmostra(100, 0, 0, 1, 0), std::runtime_error);
}

TEST(RegrasLeitura, TaraDaEtiquetaDescontaCarretilhaGancheiraEPlastico) {
    EXPECT_DOUBLE_EQ(taraEtiqueta(1.9, 1.0, 0.3, 0.1, 0.5), 1.0);
    EXPECT_DOUBLE_EQ(taraEtiqueta(0.345, 0, 0, 0, 0), 0.345);
}

TEST(RegrasLeitura, Mascaras) {
    EXPECT_EQ(formatarMascara(123, QStringLiteral("00000000")), QStringLiteral("00000123"));
    EXPECT_EQ(formatarMascara(7, QStringLiteral("000")), QStringLiteral("007"));
    // In the mask the comma groups and the point separates decimals; the output uses the Brazilian
    // signs, the other way round.
    EXPECT_EQ(formatarMascara(1234.5, QStringLiteral("#,##0.00")), QStringLiteral("1.234,50"));
    EXPECT_EQ(formatarMascara(0.4, QStringLiteral("#,##0.00")), QStringLiteral("0,40"));
    EXPECT_EQ(formatarMascara(1234567, QStringLiteral("#,##0.00")), QStringLiteral("1.234.567,00"));
}

} // namespace
} // namespace kapro::leitura
