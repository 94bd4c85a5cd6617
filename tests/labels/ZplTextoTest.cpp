// Filling ZPL placeholders: the matching rules and the protection of the label against its data.
#include "labels/ZplTexto.h"

#include <gtest/gtest.h>

namespace kapro {
namespace {

// One example: the layout text, the columns of a data row as name and value, and the text that
// must be sent. The description appears in the failure message.
struct CasoZpl {
    const char* descricao;
    QString zpl;
    std::vector<ColunaZpl> colunas;
    QString esperado;
};

class PreencherZpl : public ::testing::TestWithParam<CasoZpl> {};

// Runs once for every example below, each independent of the others.
TEST_P(PreencherZpl, PrintsExpectedText) {
    const CasoZpl& c = GetParam();
    EXPECT_EQ(preencherZpl(c.zpl, c.colunas), c.esperado) << c.descricao;
}

// "Abc" as hexadecimal UTF-16LE.
const QString kAbcHex = QStringLiteral("410062006300");

// A column applies only if its exact spelling occurs, but then every spelling of it is replaced. ^
// and ~ start printer commands, so in field data they become hexadecimal after an indicator:
// 1^XZ~JA gives 1_5EXZ_7EJA, with ^FH put before ^FD. That makes underscore special, so a literal
// a_b turns into a_5Fb. A field with its own ^FH keeps its indicator, and only values holding a
// prefix are encoded there, which leaves Caf_C3_A9 as it is. Outside field data no encoding is
// possible and the prefixes are removed: 5^FS gives 5FS.
INSTANTIATE_TEST_SUITE_P(
    Casos, PreencherZpl,
    ::testing::Values(
        CasoZpl{"value and Unicode value",
                "^XA^FD<<PRODUTO>>^FS^FD<<UNICODE NOME>>^FS^XZ",
                {{"PRODUTO", "10234"}, {"NOME", kAbcHex}},
                "^XA^FD10234^FS^FDAbc^FS^XZ"},
        CasoZpl{"exact-case test fails: placeholder stays",
                "^FD<<produto>>^FS",
                {{"PRODUTO", "1"}},
                "^FD<<produto>>^FS"},
        CasoZpl{"exact match replaces every spelling",
                "^FD<<PRODUTO>>^FS^FD<<Produto>>^FS",
                {{"PRODUTO", "7"}},
                "^FD7^FS^FD7^FS"},
        CasoZpl{"no column: placeholder stays", "^FD<<LOTE>>^FS", {{"PRODUTO", "1"}}, "^FD<<LOTE>>^FS"},
        CasoZpl{"extra angle brackets around and inside names",
                "^FD<<<A>>^FS^FD<<B>C>>^FS",
                {{"A", "1"}, {"B>C", "2"}},
                "^FD<1^FS^FD2^FS"},
        CasoZpl{"a value is not searched for placeholders",
                "^FD<<A>>^FS^FD<<B>>^FS",
                {{"A", "<<B>>"}, {"B", "x"}},
                "^FD<<B>>^FS^FDx^FS"},
        CasoZpl{"caret and tilde in data: field-hex form",
                "^XA^FO10,10^FDLote <<A>>^FS^XZ",
                {{"A", "1^XZ~JA"}},
                "^XA^FO10,10^FH^FDLote 1_5EXZ_7EJA^FS^XZ"},
        CasoZpl{"inserted ^FH keeps the field's literal underscores",
                "^FDa_b <<A>>^FS",
                {{"A", "^"}},
                "^FH^FDa_5Fb _5E^FS"},
        CasoZpl{"field with its own ^FH and indicator",
                "^FH\\^FD\\41<<A>>^FS",
                {{"A", "\\^_"}},
                "^FH\\^FD\\41\\5C\\5E_^FS"},
        CasoZpl{"outside field data the prefixes are dropped",
                "^FO<<A>>,10^FDx^FS",
                {{"A", "5^FS"}},
                "^FO5FS,10^FDx^FS"},
        CasoZpl{"clean data in a field with its own ^FH goes as it is",
                "^FH^FD<<A>> <<B>>^FS",
                {{"A", "Caf_C3_A9"}, {"B", "a_b"}},
                "^FH^FDCaf_C3_A9 a_b^FS"},
        CasoZpl{"in a field with its own ^FH only the value with a prefix is encoded",
                "^FH^FD<<A>> <<B>>^FS",
                {{"A", "_C3_A9"}, {"B", "x^XZ"}},
                "^FH^FD_C3_A9 x_5EXZ^FS"}));

} // namespace
} // namespace kapro
