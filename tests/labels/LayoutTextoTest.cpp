// Text layouts: the column expression of each kind of field, the combined statement, and the rule
// that joins a row's columns into lines.
#include "labels/LayoutTexto.h"

#include <gtest/gtest.h>

namespace kapro {
namespace {

// One row of the table: the layout field's settings, the type of the column it reads and the exact
// SQL expected. When fixo and trim are both set, the expected text has TRIM and no RPAD.
struct CasoColuna {
    bool fixo;
    const char* tipo;
    FieldKind coluna;
    bool trim;
    const char* esperado;
};

// The doubled quotes are SQL escapes inside the literal: the database reads
// NLS_NUMERIC_CHARACTERS=',.', so a comma marks decimals and a point groups thousands.
const char* const kN = "'NLS_NUMERIC_CHARACTERS='',.'''";

class MontarColuna : public ::testing::TestWithParam<CasoColuna> {};

TEST_P(MontarColuna, BuildsExpression) {
    const CasoColuna& c = GetParam();
    CampoLayout campo;
    // Gives the alias its number: 2 becomes X2 in each expected text.
    campo.ordemRegistro = 2;
    campo.tipo = QString::fromLatin1(c.tipo);
    campo.formato = QStringLiteral("FM9990D00");
    campo.tamanho = 8;
    // The constant holds a quote so that its escaping is tested: d'x must come out as 'd''x'. The
    // other kinds name a column, expected in double quotes.
    campo.conteudo = campo.tipo == u"K" ? QStringLiteral("d'x") : QStringLiteral("PESO");
    campo.eliminaEspacoVazio = c.trim;
    campo.fixo = c.fixo;
    // The comparison is exact, blanks included: the expected texts start with a blank except the
    // constant that is neither fixed nor trimmed.
    EXPECT_EQ(MontarColunaLayout(campo, c.coluna),
              QString::fromUtf8(c.esperado).replace(QStringLiteral("{N}"), QString::fromLatin1(kN)));
}

// "K" is a constant field (any TIPO other than V and U); {N} stands for the NLS literal.
INSTANTIATE_TEST_SUITE_P(
    Tabela, MontarColuna,
    ::testing::Values(
        CasoColuna{true, "K", FieldKind::Text, false, " RPAD('d''x', 8) AS X2"},
        CasoColuna{true, "K", FieldKind::Text, true, " TRIM('d''x') AS X2"},
        CasoColuna{true, "V", FieldKind::Float, false,
                   " RPAD(TRIM(TO_CHAR(\"PESO\", 'FM9990D00', {N})), 8) AS X2"},
        CasoColuna{true, "V", FieldKind::Integer, true, " TRIM(TO_CHAR(\"PESO\", 'FM9990D00', {N})) AS X2"},
        CasoColuna{true, "V", FieldKind::DateTime, false, " RPAD(TO_CHAR(\"PESO\" , 'FM9990D00'), 8) AS X2"},
        CasoColuna{true, "V", FieldKind::DateTime, true, " TRIM(TO_CHAR(\"PESO\" , 'FM9990D00')) AS X2"},
        CasoColuna{true, "V", FieldKind::Text, false, " RPAD(\"PESO\", 8) AS X2"},
        CasoColuna{true, "V", FieldKind::Memo, true, " TRIM(\"PESO\") AS X2"},
        CasoColuna{false, "K", FieldKind::Text, false, "'d''x' AS X2"},
        CasoColuna{false, "K", FieldKind::Text, true, " TRIM('d''x') AS X2"},
        CasoColuna{false, "V", FieldKind::Float, false, " TO_CHAR(\"PESO\", 'FM9990D00', {N}) AS X2"},
        CasoColuna{false, "V", FieldKind::Float, true, " TRIM( TO_CHAR(\"PESO\", 'FM9990D00', {N})) AS X2"},
        CasoColuna{false, "V", FieldKind::DateTime, false, " TO_CHAR(\"PESO\" , 'FM9990D00') AS X2"},
        CasoColuna{false, "V", FieldKind::DateTime, true, " TRIM( TO_CHAR(\"PESO\" , 'FM9990D00')) AS X2"},
        CasoColuna{false, "V", FieldKind::Text, false, " \"PESO\" AS X2"},
        CasoColuna{false, "V", FieldKind::Text, true, " TRIM(\"PESO\") AS X2"},
        CasoColuna{false, "U", FieldKind::Text, false, " \"PESO\" AS X2UNICODE"}));

TEST(SelecaoCombinada, JoinsExpressionsOrFallsBackToNullLine) {
    // The empty expression is dropped without leaving a comma behind; the other two are joined by
    // a comma, a blank and a carriage return.
    EXPECT_EQ(montarSelecaoCombinada({"", " A AS X1", "'b' AS X1"}, "select 1 a from dual"),
              "SELECT  A AS X1, \r'b' AS X1   FROM (select 1 a from dual)");
    // With no expression left, a NULL column keeps the statement valid and still returns a row for
    // each row of the inner select.
    EXPECT_EQ(montarSelecaoCombinada({"", ""}, "select 1 a from dual"),
              "SELECT NULL LINHA FROM (select 1 a from dual)");
}

// Values are joined first and trimmed after: "A  " and " 12,50 " keep the three blanks between
// them and lose only the last one.
TEST(LinhasDoRegistro, ColumnsWithTheSameKeyFormOneTrimmedLine) {
    // Repeated aliases come back as X1, X1_1, X1_2; grouping by the name before "_" joins them.
    EXPECT_EQ(linhasDoRegistro({{"X1", "A  "}, {"X1_1", " 12,50 "}, {"X2", "fim"}, {"X2_1", ""}}),
              QStringList({"A   12,50", "fim"}));
    // An empty value still makes an empty line, whereas a row with no columns makes no line at
    // all.
    EXPECT_EQ(linhasDoRegistro({{"LINHA", ""}}), QStringList({""}));
    EXPECT_TRUE(linhasDoRegistro({}).isEmpty());
}

} // namespace
} // namespace kapro
