// The fixture builder's defaults make a plant that the module's lookups accept.
#include "fixtures/DbFixture.h"

namespace kapro::test {
namespace {

using FixtureTest = DbFixtureTest;

// Both counts join through every table a lookup needs, so a missing link gives 0 and a duplicate
// one more than 1. Exactly 1 means that the builder's ids fit together.
TEST_F(FixtureTest, BasicPlantIsConsistent) {
    const auto plant = db.basicPlant();
    // One row of parameters serves both statements, so each has to name the line :l.
    const Row line{{"l", Variant(static_cast<std::int64_t>(plant.linha))}};
    EXPECT_EQ(
        db.count(QStringLiteral(
                     "kapro_pcp.linha_producao l, kapro_fis.empresa e, kapro_pcp.usuario_linha_producao u"),
                 QStringLiteral(
                     "l.codigo_empresa = e.codigo_empresa and e.codigo_empresa in (select codigo_empresa "
                     "from kapro.empresas_permitidas) and l.ativa = 1 and l.utiliza_esteira_automatizada = 1 "
                     "and u.id_linha_producao = l.id_linha_producao and u.usuario = trim(user) "
                     "and l.id_linha_producao = :l"),
                 line),
        1);
    // Follows the default order from parametros to its item and product, with order and item both
    // in situation 'A'.
    EXPECT_EQ(
        db.count(
            QStringLiteral("kapro_pcp.parametros p, kapro_pcp.tabela_pcp t, kapro_pcp.item_tabela_pcp i, "
                           "kapro_ven.produto pr"),
            QStringLiteral("p.id_tabela_pcp = t.id_tabela_pcp and i.id_tabela_pcp = t.id_tabela_pcp "
                           "and i.sequencial_produto = pr.sequencial_produto and t.id_linha_producao = :l "
                           "and t.situacao = 'A' and i.situacao = 'A'"),
            line),
        1);
    const QString code = db.preLabelCode(plant.preEtiqueta);
    // The size is asserted first because the next lines cut the code by position: digits 0 to 8
    // are the product, 9 to 18 the label id.
    ASSERT_EQ(code.size(), 25);
    EXPECT_EQ(code.left(9).toLongLong(), plant.codigoProduto);
    EXPECT_EQ(code.mid(9, 10).toLongLong(), plant.preEtiqueta);
    // A reading is the label code followed by the weight in grams, so 12.345 becomes 12345g.
    EXPECT_EQ(db.leitura(plant.preEtiqueta, 12.345), code + QStringLiteral("12345g"));
}

TEST_F(FixtureTest, GivenColumnsWinAndReferencesFollowTheLastRow) {
    db.empresa();
    db.linha();
    // The second line is what makes the last check mean something: the label is given no line, and
    // must take this one, not the first. The explicit null must likewise win over the builder's
    // default.
    const Id asuan =
        db.linha({{"FORNECEDOR_ESTEIRA_AUTOMAT", "Asuan"}, {"timeout_pesagem", Variant::null()}});
    db.produto();
    const Id pre = db.preEtiqueta({{"amostra", "S"}});
    EXPECT_EQ(db.scalar(QStringLiteral("select fornecedor_esteira_automat from kapro_pcp.linha_producao "
                                       "where id_linha_producao = :l"),
                        {{"l", Variant(static_cast<std::int64_t>(asuan))}})
                  .toString(),
              QStringLiteral("Asuan"));
    EXPECT_TRUE(
        db.scalar(QStringLiteral(
                      "select timeout_pesagem from kapro_pcp.linha_producao where id_linha_producao = :l"),
                  {{"l", Variant(static_cast<std::int64_t>(asuan))}})
            .isNull());
    EXPECT_EQ(
        db.scalar(QStringLiteral(
                      "select id_linha_producao from kapro_pcp.pre_etiqueta where id_pre_etiqueta = :p"),
                  {{"p", Variant(static_cast<std::int64_t>(pre))}})
            .toInt64(),
        asuan);
}

} // namespace
} // namespace kapro::test
