/*
 * Checks which parameter names nomesParametrosSql finds in a statement's text.
 */
#include "labels/SqlParametros.h"

#include <gtest/gtest.h>

namespace kapro {
namespace {

TEST(NomesParametrosSql, NamedOnceInOrderSkippingQuotedTextAndComments) {
    // The first spelling, Numero_Caixa, is kept and the later :numero_caixa counts as a repeat;
    // the "::" cast and ":=" yield no name.
    EXPECT_EQ(nomesParametrosSql("select :Numero_Caixa, ':nao', \":nem\" /* :x */ -- :y\n"
                                 " from t where a = :PESO and b = :numero_caixa and c::int = 1 and d := 2"),
              QStringList({"Numero_Caixa", "PESO"}));
    EXPECT_TRUE(nomesParametrosSql("select 1 from dual").isEmpty());
}

} // namespace
} // namespace kapro
