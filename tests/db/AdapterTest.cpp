/*
 * Checks how Oracle SQL is rewritten for two back ends, SQLite by default and PostgreSQL when that
 * target is passed. Only text is compared, and no database is opened. Two tables of Rewrite pairs
 * go through a parameterized test each, with a helper that reduces the adapter's result to one
 * string. The tests after them cover outer joins, blocks, SET ROLE and parameter names, and where
 * needed look at what the helpers leave out: the parameter list, the fixed values, the error and
 * whether the result may be cached.
 */
#include "QtPrint.h"
#include "db/OracleAdapter.h"
#include "db/SqlTokenizer.h"

#include <gtest/gtest.h>

namespace kapro::sql {
namespace {

// Gives the single statement, an empty string for none, or a marker for several, so a wrong split
// shows up as a mismatch. The callback tells the adapter which names are tables: with it
// kapro_pcp.lote_entrada.peso is read as a column of a table, while the equally long
// kapro.pkg_kapro.get_empresa is taken for a function call.
QString adapt(const QString& oracle) {
    const AdaptedSql a =
        adaptOracle(oracle, [](const QString& name) { return name == u"kapro_pcp.lote_entrada"; });
    return a.statements.size() == 1 ? a.statements[0]
           : a.statements.empty()   ? QString()
                                    : QStringLiteral("<many>");
}

struct Rewrite {
    const char* oracle;
    // The expected text; the PostgreSQL table further down uses the same field for its own output.
    const char* sqlite;
};

// Each target needs its own suite, because a table of values is bound to a suite: with a shared
// one every pair would run against both targets.
class AdapterRewrite : public ::testing::TestWithParam<Rewrite> {};

TEST_P(AdapterRewrite, Statement) {
    // The match is exact, blanks included. In "kapro_concat(a , ' - ' , b)" the blanks before the
    // commas are those that stood before the || operators, so a change of spacing in the adapter
    // fails here.
    EXPECT_EQ(adapt(QString::fromUtf8(GetParam().oracle)), QString::fromUtf8(GetParam().sqlite));
}

// The rewrites keep Oracle's meaning where SQLite differs. An empty string is null in Oracle, so
// '' becomes NULL. Concatenation there ignores nulls, hence kapro_concat in place of ||. Nulls
// sort last ascending and first descending, so that is spelled out unless the query already says
// it. SQLite divides integers without a fraction, 3 / 2 giving 1, so the left side is multiplied
// by 1.0 first. Parameters are numbered by name regardless of case: :Data, :DATA and :b become ?1,
// ?1 and ?2. Strings, comments and quoted names are copied untouched.
INSTANTIATE_TEST_SUITE_P(
    Oracle, AdapterRewrite,
    ::testing::Values(
        Rewrite{"select * from KAPRO_PCP.Linha_Producao l", "select * from \"kapro_pcp.linha_producao\" l"},
        Rewrite{"select sysdate \"Data\" from dual", "select sysdate() \"Data\" from dual"},
        Rewrite{"select USER \"USER\" from DUAL", "select user() \"USER\" from DUAL"},
        Rewrite{"select KAPRO.PKG_KAPRO.Get_Empresa EMPRESA from dual",
                "select \"kapro.pkg_kapro.get_empresa\"() EMPRESA from dual"},
        Rewrite{"select kapro.pkg_erro.mensagem_erro(:1) mensagem from dual",
                "select \"kapro.pkg_erro.mensagem_erro\"(?1) mensagem from dual"},
        Rewrite{"select kapro_ven.peso_bruto_produto(1, 0) x from dual",
                "select \"kapro_ven.peso_bruto_produto\"(1, 0) x from dual"},
        Rewrite{"select kapro_pcp.sq_producao_automatica.nextval id from dual",
                "select nextval('kapro_pcp.sq_producao_automatica') id from dual"},
        Rewrite{"select SQ_X.CURRVAL from dual", "select currval('sq_x') from dual"},
        Rewrite{"select kapro_pcp.lote_entrada.peso from kapro_pcp.lote_entrada",
                "select \"kapro_pcp.lote_entrada\".peso from \"kapro_pcp.lote_entrada\""},
        Rewrite{"INSERT INTO KAPRO.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( :CHAVE , :DADOS )",
                "INSERT INTO \"kapro.clausula_in\" ( CHAVE , NUMERO ) VALUES ( ?1 , ?2 )"},
        Rewrite{"delete kapro.kapro_session where name like '*BDE*%'",
                "delete FROM \"kapro.kapro_session\" where name like '*BDE*%'"},
        Rewrite{"DELETE FROM kapro.x WHERE a = :a", "DELETE FROM \"kapro.x\" WHERE a = ?1"},
        Rewrite{"select a from t where b = '' or c = 'it''s' or d = 'kapro.x'",
                "select a from t where b = NULL or c = 'it''s' or d = 'kapro.x'"},
        Rewrite{"select a /* kapro.x :p */ from t -- sysdate :q\n",
                "select a /* kapro.x :p */ from t -- sysdate :q"},
        Rewrite{"select \"kapro.x\", \"SYSDATE\" from t", "select \"kapro.x\", \"SYSDATE\" from t"},
        Rewrite{"select a from t where x = :Data and y = :DATA and z = :b",
                "select a from t where x = ?1 and y = ?1 and z = ?2"},
        Rewrite{"select a from t minus select a from u", "select a from t EXCEPT select a from u"},
        Rewrite{"select a from t order by a, b desc",
                "select a from t order by a NULLS LAST, b desc NULLS FIRST"},
        Rewrite{"select a from (select a from t order by nvl(a, 0) asc) order by a nulls first",
                "select a from (select a from t order by nvl(a, 0) asc NULLS LAST) order by a nulls first"},
        Rewrite{"select a || ' - ' || b from t", "select kapro_concat(a , ' - ' , b) from t"},
        Rewrite{"select nvl(p.porta, p.ip || ':' || p.ip_porta) k from t p",
                "select nvl(p.porta, kapro_concat(p.ip , ':' , p.ip_porta)) k from t p"},
        Rewrite{"select nvl(p.porta, p.ip || nvl2(p.ip_porta, ':' || p.ip_porta, null)) from t p",
                "select nvl(p.porta, kapro_concat(p.ip , nvl2(p.ip_porta, kapro_concat(':' , p.ip_porta), "
                "null))) from t p"},
        Rewrite{"select to_char(x, '000')||(a)||case when b then 'y' end from t",
                "select kapro_concat(to_char(x, '000'),(a),case when b then 'y' end) from t"},
        Rewrite{"select rownum - 1 indice from t", "select row_number() OVER () - 1 indice from t"},
        Rewrite{"select a / 2, b from t where d = DATE '2026-12-15' for update nowait",
                "select a * 1.0 / 2, b from t where d = to_date ('2026-12-15', 'YYYY-MM-DD')"},
        Rewrite{"select a from t;", "select a from t"}));

// The server target: ERP schemas are real schemas and orafce gives the Oracle functions.
QString adaptForServer(const QString& oracle) {
    // Differs from adapt in the target and in the marker, which holds the number of statements:
    // none gives <0> and two give <2>.
    const AdaptedSql a = adaptOracle(
        oracle, [](const QString& name) { return name == u"kapro_pcp.lote_entrada"; }, Target::Postgres);
    return a.statements.size() == 1 ? a.statements[0] : QStringLiteral("<%1>").arg(a.statements.size());
}

class ServerRewrite : public ::testing::TestWithParam<Rewrite> {};

TEST_P(ServerRewrite, Statement) {
    // The field named sqlite holds the PostgreSQL text here.
    EXPECT_EQ(adaptForServer(QString::fromUtf8(GetParam().oracle)), QString::fromUtf8(GetParam().sqlite));
}

// Schemas stay real, so only package functions need quotes, around package and function together.
// The two session tables move to pg_temp. A sub-query in FROM or JOIN without an alias gets
// kapro_sub1, kapro_sub2 and so on; one with an alias, a scalar one or one after IN gets none.
// DECODE treats two nulls as equal, which plain = does not, hence IS NOT DISTINCT FROM.
// Concatenation is wrapped in nullif because Oracle yields null, not an empty string, when all
// parts are null. Date literals and FOR UPDATE NOWAIT pass through, unlike for SQLite.
INSTANTIATE_TEST_SUITE_P(
    Postgres, ServerRewrite,
    ::testing::Values(
        Rewrite{"select * from KAPRO_PCP.Linha_Producao l", "select * from kapro_pcp.linha_producao l"},
        Rewrite{
            "select (select 1 from dual) a from (select 1 from dual), (select 2 from dual) b, (select 3 "
            "from dual) left join (select 4 from dual) on 1 = 1 where 1 in (select 1 from dual)",
            "select (select 1 from dual) a from (select 1 from dual) kapro_sub1, (select 2 from dual) b, "
            "(select 3 from dual) kapro_sub2 left join (select 4 from dual) kapro_sub3 on 1 = 1 where 1 in "
            "(select 1 from dual)"},
        Rewrite{"select sysdate \"Data\", USER from dual",
                "select sysdate() \"Data\", current_setting('kapro.user') from dual"},
        Rewrite{"select KAPRO.PKG_KAPRO.Get_Empresa EMPRESA from dual",
                "select kapro.\"pkg_kapro.get_empresa\"() EMPRESA from dual"},
        Rewrite{"select kapro.pkg_erro.mensagem_erro(:1) mensagem from dual",
                "select kapro.\"pkg_erro.mensagem_erro\"($1) mensagem from dual"},
        Rewrite{"select kapro_ven.peso_bruto_produto(1, 0) x from dual",
                "select kapro_ven.peso_bruto_produto(1, 0) x from dual"},
        Rewrite{"select kapro_pcp.sq_producao_automatica.nextval id from dual",
                "select nextval('kapro_pcp.sq_producao_automatica') id from dual"},
        Rewrite{"select kapro_pcp.lote_entrada.peso from kapro_pcp.lote_entrada",
                "select kapro_pcp.lote_entrada.peso from kapro_pcp.lote_entrada"},
        Rewrite{"INSERT INTO KAPRO.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( :CHAVE , :DADOS )",
                "INSERT INTO pg_temp.clausula_in ( CHAVE , NUMERO ) VALUES ( $1 , $2 )"},
        Rewrite{"delete kapro.kapro_session where name like '*BDE*%'",
                "delete FROM pg_temp.kapro_session where name like '*BDE*%'"},
        Rewrite{"select nvl(:a, '') from t", "select coalesce($1, NULL) from t"},
        Rewrite{
            "select a || :b || c from t where d = ''",
            "select nullif(concat(kapro_nls.texto(a) , kapro_nls.texto($1::text) , kapro_nls.texto(c)), '') "
            "from t where d = NULL"},
        Rewrite{"select greatest(a, 1), LEAST(b, 2), x.greatest from t x",
                "select oracle.greatest(a, 1), oracle.least(b, 2), x.greatest from t x"},
        Rewrite{
            "select decode(a, null, 1, 'x', b, 0) from t",
            "select CASE WHEN (a) IS NOT DISTINCT FROM (null) THEN (1) WHEN (a) IS NOT DISTINCT FROM ('x') "
            "THEN (b) ELSE (0) END from t"},
        Rewrite{
            "select decode(decode(a, 1, 2), 2, 'y') from t",
            "select CASE WHEN (CASE WHEN (a) IS NOT DISTINCT FROM (1) THEN (2) END) IS NOT DISTINCT FROM (2) "
            "THEN ('y') END from t"},
        Rewrite{"select a / 2 from t where d = DATE '2026-12-15' for update nowait",
                "select a * 1.0 / 2 from t where d = DATE '2026-12-15' for update nowait"},
        Rewrite{"select a from t minus select a from u order by a",
                "select a from t EXCEPT select a from u order by a NULLS LAST"}));

TEST(Adapter, ServerRoleCheckBindsThePassword) {
    const AdaptedSql a =
        adaptOracle(QStringLiteral("SET ROLE kapro_user IDENTIFIED BY Segredo1"), {}, Target::Postgres);
    // An ASSERT, because the next line indexes the list and would read past its end if it were
    // empty.
    ASSERT_EQ(a.statements.size(), 1u);
    EXPECT_EQ(a.statements[0], QStringLiteral("SELECT kapro.set_role($1, $2)"));
    // The values travel beside the statement in the order of $1 and $2, so the password is not
    // part of the SQL text. The role is folded to upper case as Oracle does with unquoted names;
    // the password keeps its case.
    EXPECT_EQ(a.fixedValues, (QStringList{"KAPRO_USER", "Segredo1"}));
    EXPECT_FALSE(a.cacheable);
}

// The (+) mark is accepted with or without a blank before it. Conditions that carry it move into
// the ON of the marked table, and the others stay in WHERE. That matters for NVL(PBI.PADRAO,1) =
// 1: in the ON, a row whose PADRAO is 0 would come back with null PBI columns instead of being
// dropped.
TEST(Adapter, OuterJoinsBecomeLeftJoins) {
    // The condition on B comes first in the WHERE, yet PBI is joined before B, because the ON of B
    // refers to PBI.
    EXPECT_EQ(
        adapt(QStringLiteral(
            "SELECT /*ROTINASBALANCA*/ P.X, NVL(PBI.PORTA, P.PORTA) PORTA, B.ROTINA\n"
            "FROM KAPRO_PCP.PARAMETRO_BALANCA P, KAPRO_PCP.PARAMETRO_BALANCA_ITEM PBI, KAPRO_PCP.BALANCA B\n"
            "WHERE PBI.ID_BALANCA = B.ID_BALANCA(+) and P.ID_PARAMETRO_BALANCA = PBI.ID_PARAMETRO_BALANCA "
            "(+)\n"
            "AND P.ESTACAO = :NOME_ESTACAO AND NVL(PBI.PADRAO,1) = 1 ORDER BY 1")),
        QStringLiteral(
            "SELECT /*ROTINASBALANCA*/ P.X, NVL(PBI.PORTA, P.PORTA) PORTA, B.ROTINA\n"
            "FROM \"kapro_pcp.parametro_balanca\" P LEFT JOIN \"kapro_pcp.parametro_balanca_item\" PBI "
            "ON P.ID_PARAMETRO_BALANCA = PBI.ID_PARAMETRO_BALANCA LEFT JOIN \"kapro_pcp.balanca\" B "
            "ON PBI.ID_BALANCA = B.ID_BALANCA WHERE P.ESTACAO = ?1 AND NVL(PBI.PADRAO,1) = 1 "
            "ORDER BY 1 NULLS LAST"));
    // only outer conditions: the WHERE goes; a sub-query is rewritten on its own
    EXPECT_EQ(
        adapt(QStringLiteral("select * from (select a.x from a, b where a.k = b.k(+) and b.y(+) = 'S') v, c "
                             "where v.x = c.x(+)")),
        QStringLiteral("select * from (select a.x from a LEFT JOIN b ON a.k = b.k AND b.y = 'S' ) v "
                       "LEFT JOIN c ON v.x = c.x"));
    // BETWEEN's AND is not a conjunction
    EXPECT_EQ(adapt(QStringLiteral("select 1 from a, b where a.d between 1 and 2 and a.k = b.k(+)")),
              QStringLiteral("select 1 from a LEFT JOIN b ON a.k = b.k WHERE a.d between 1 and 2"));
}

TEST(Adapter, BlockRunsEachStepWithSharedParameters) {
    // Covers the forms a step can take: a call without parentheses, which gains empty ones, a
    // DELETE without FROM, and calls with parameters. BEGIN and END leave no statement of their
    // own.
    const AdaptedSql a =
        adaptOracle(QStringLiteral("BEGIN  KAPRO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  "
                                   "DELETE KAPRO_FIS.INCONSISTENCIA_CONTABILIZACAO; "
                                   "kapro.pkg_kapro.set_empresa(:empresa); KAPRO.SET_NLS_PARAMETERS; "
                                   "x.y(:empresa, :b); END;"));
    ASSERT_EQ(a.statements.size(), 5u);
    EXPECT_EQ(a.statements[0],
              QStringLiteral("SELECT \"kapro_fis.pkg_inconsistencia_contabil.zera_inconsistencia\"()"));
    EXPECT_EQ(a.statements[1], QStringLiteral("DELETE FROM \"kapro_fis.inconsistencia_contabilizacao\""));
    EXPECT_EQ(a.statements[2], QStringLiteral("SELECT \"kapro.pkg_kapro.set_empresa\"(?1)"));
    EXPECT_EQ(a.statements[3], QStringLiteral("SELECT \"kapro.set_nls_parameters\"()"));
    // Numbering runs across the whole block: :empresa keeps the ?1 it got in the third step, and
    // :b, new here, becomes ?2. The unknown schema x is left unquoted, unlike the kapro names
    // above.
    EXPECT_EQ(a.statements[4], QStringLiteral("SELECT x.y(?1, ?2)"));
    // Each name is listed once, in upper case and in order of first use, so its place in the list
    // matches its number in the statements.
    EXPECT_EQ(a.parameters, (QStringList{QStringLiteral("EMPRESA"), QStringLiteral("B")}));
}

TEST(Adapter, SetRoleIsNotCachedAndKeepsThePasswordOutOfTheName) {
    const AdaptedSql a = adaptOracle(QStringLiteral("SET ROLE kapro_user IDENTIFIED BY \"Abc'9\""));
    ASSERT_EQ(a.statements.size(), 1u);
    // For this target the values are written into the statement as literals. The double quotes
    // around the password are removed and the apostrophe inside it is doubled, so Abc'9 becomes
    // 'Abc''9'.
    EXPECT_EQ(a.statements[0], QStringLiteral("SELECT \"kapro.set_role\"('KAPRO_USER', 'Abc''9')"));
    // The text contains the password and must not be kept for reuse.
    EXPECT_FALSE(a.cacheable);
    // Without IDENTIFIED BY there is no password to check, and the adapter reports that through
    // the error field instead of throwing.
    EXPECT_FALSE(adaptOracle(QStringLiteral("SET ROLE kapro_user")).error.isEmpty());
}

TEST(Adapter, ParameterNamesSkipStringsCommentsAndAssignments) {
    // Four colons are not parameters: the one inside the string, those in the two kinds of
    // comment, and the := after b. What remains is :Z and :z, which differ only in case and count
    // as one name.
    EXPECT_EQ(parameterNames(
                  QStringLiteral("select ':x' a /* :y */ from t where a = :Z and b := 1 and c = :z -- :w")),
              QStringList{QStringLiteral("Z")});
}

} // namespace
} // namespace kapro::sql
