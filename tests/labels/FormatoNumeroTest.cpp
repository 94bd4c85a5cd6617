/*
 * Runs formatarNumero over a table of values and pictures and compares the whole text returned;
 * pictures use a point for decimals and a comma for thousands, while the results carry them the
 * other way round.
 */
#include "labels/FormatoNumero.h"

#include <gtest/gtest.h>

namespace kapro {
namespace {

TEST(FormatarNumero, NumericPictures) {
    const struct {
        double valor;
        const char* formato;
        const char* esperado;
    } casos[] = {
        {42, "00000000", "00000042"},
        {7, "000", "007"},
        {123456789, "00000000", "123456789"}, // more digits than places: none lost
        {0, "#", ""},
        {5, "##0", "5"},
        {1234567, "#,##0", "1.234.567"},
        {12.5, "0.00", "12,50"},
        {12.5, "0.##", "12,5"},
        {12, "0.## kg", "12 kg"},
        {42, "'CX'000000", "CX000042"},
        {42, "\"N-\"0000", "N-0042"},
        {-3, "000", "-003"},
        {42, "0000;(0000)", "0042"},
    };
    // A mismatch does not stop the loop, so the picture is streamed to tell which row failed.
    for (const auto& c : casos)
        EXPECT_EQ(formatarNumero(c.valor, QString::fromUtf8(c.formato)), QString::fromUtf8(c.esperado))
            << c.formato;
}

} // namespace
} // namespace kapro
