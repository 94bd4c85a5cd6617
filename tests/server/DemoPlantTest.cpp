// The demo plant satisfies the module's key statements for this machine's station.
#include "fixtures/DbFixture.h"

#include "db/DatabaseError.h"
#include "db/TQuery.h"
#include "server/Server.h"

#include <mutex>

namespace kapro::test {
namespace {

// Each test gets its own fixture object, whose constructor loads the demo plant into the database
// held by the base class. The tests then put the module's statements to that plant through open(),
// which runs them all on the one query m_q, and compare rows with the values the plant is expected
// to hold. Because a second load throws, every test depends on starting from a database without
// the plant. Because the query is shared, the results of one statement must be checked before the
// next is opened.
class DemoPlantTest : public DbFixtureTest {
protected:
    // The base class is built before this body runs, so db is ready for the load.
    DemoPlantTest() { load(); }
    // Kept apart from the constructor so that the last test can repeat the load on a plant that is
    // already there.
    void load() { server::loadDemoPlant(db.handle()); }
    // Returns a reference to m_q itself, not a result of its own: a later call replaces the
    // statement and rows seen through every reference handed out before. The SQL text goes in
    // first because the parameters are looked up by the names it uses.
    TQuery& open(const QString& sql, const Row& params = {}) {
        m_q.setSql(sql);
        for (const auto& [name, value] : params)
            m_q.paramByName(name).setValue(value);
        m_q.open();
        return m_q;
    }
    TQuery m_q;
};

// A line is listed only if its company is permitted, it is active, it uses the automated conveyor
// and it is linked to the session's user. A plant row that misses one of these links drops out of
// the count without any error.
TEST_F(DemoPlantTest, LinesOfTheScreenForTheSessionUser) {
    TQuery& q = open(QStringLiteral(
        "select l.id_linha_producao, l.descricao, l.FORNECEDOR_ESTEIRA_AUTOMAT, l.timeout_pesagem "
        "  from kapro_pcp.linha_producao l, kapro_fis.empresa e, kapro_pcp.usuario_linha_producao u "
        " where l.codigo_empresa = e.codigo_empresa "
        "   and e.codigo_empresa in (select codigo_empresa from kapro.empresas_permitidas) "
        "   and l.ativa = 1 and l.UTILIZA_ESTEIRA_AUTOMATIZADA = 1 "
        "   and u.id_linha_producao = l.id_linha_producao and u.usuario = TRIM(USER) "
        " order by l.descricao"));
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_TRUE(q.fieldByName(QStringLiteral("FORNECEDOR_ESTEIRA_AUTOMAT")).isNull());
    // The order by l.descricao fixes which line comes first, so renaming a demo line can swap the
    // row without a supplier and the Asuan row.
    q.next();
    EXPECT_EQ(q.fieldByName(QStringLiteral("FORNECEDOR_ESTEIRA_AUTOMAT")).asString(),
              QStringLiteral("Asuan"));
}

// The station row is found by this machine's own station name, so the test holds on whatever
// machine it runs. NVL(PBI.PADRAO,1) = 1 picks the default item, yet also keeps a station that has
// no item at all, since the left join then gives null.
TEST_F(DemoPlantTest, StationParametersOfThisMachine) {
    TQuery& q = open(
        QStringLiteral(
            "SELECT /*ROTINASBALANCA*/ NVL(PBI.PORTA, P.PORTA) PORTA, PBI.COMUNICACAO, PBI.IP, PBI.IP_PORTA, "
            "       P.PORTA_LEITOR, P.STRING_FIM_LEITOR, NVL(B.ROTINA, 'G') ROTINA, "
            "       NVL(PBI.TAMANHO_STRING, P.TAMANHO_STRING) TAMANHO_STRING, P.PORTA_IMPRESSORA_1, "
            "       P.RESOLUCAO_IMPRESSORA_ZEBRA, P.PLC_TAG_READ_ITEM1 "
            "  FROM KAPRO_PCP.PARAMETRO_BALANCA P "
            "  LEFT JOIN KAPRO_PCP.PARAMETRO_BALANCA_ITEM PBI ON PBI.ID_PARAMETRO_BALANCA = "
            "P.ID_PARAMETRO_BALANCA "
            "  LEFT JOIN KAPRO_PCP.BALANCA B ON B.ID_BALANCA = PBI.ID_BALANCA "
            " WHERE P.ESTACAO = :NOME_ESTACAO AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA AND NVL(PBI.PADRAO,1) = "
            "1"),
        {{"NOME_ESTACAO", server::stationName()}, {"CODIGO_EMPRESA", 1}});
    ASSERT_EQ(q.recordCount(), 1);
    // COMUNICACAO, IP and IP_PORTA come from the item alone, without an NVL fallback, so values
    // here show that the left join did find a default item.
    EXPECT_EQ(q.fieldByName(QStringLiteral("COMUNICACAO")).asString(), QStringLiteral("I"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("IP")).asString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("IP_PORTA")).asInteger(), 4001);
    EXPECT_EQ(q.fieldByName(QStringLiteral("STRING_FIM_LEITOR")).asString(), QStringLiteral("\r"));
    // 'G' is also the statement's fallback, so this holds both for a scale whose routine is G and
    // for an item with no scale routine.
    EXPECT_EQ(q.fieldByName(QStringLiteral("ROTINA")).asString(), QStringLiteral("G"));
    EXPECT_FALSE(q.fieldByName(QStringLiteral("PORTA_LEITOR")).isNull());
    EXPECT_FALSE(q.fieldByName(QStringLiteral("PORTA_IMPRESSORA_1")).isNull());
    EXPECT_EQ(q.fieldByName(QStringLiteral("RESOLUCAO_IMPRESSORA_ZEBRA")).asString(), QStringLiteral("1"));
}

TEST_F(DemoPlantTest, PreLabelsAreReadyToScan) {
    // The code is 25 digits: nine for the product, ten for the label id, then six more. Here
    // 000010234, 0000000001 and 110120 give product 10234 and label 1.
    EXPECT_EQ(db.preLabelCode(1), QStringLiteral("0000102340000000001110120"));
    TQuery& q = open(
        QStringLiteral(
            "select pe.id_pre_etiqueta, pe.id_linha_producao, pe.amostra, pe.data_coleta_amostra, "
            "l.codigo_empresa from kapro_pcp.pre_etiqueta pe, kapro_pcp.linha_producao l "
            "where l.id_linha_producao = pe.id_linha_producao and pe.id_pre_etiqueta = :id_pre_etiqueta"),
        {{"id_pre_etiqueta", 31.0}});
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("ID_LINHA_PRODUCAO")).asInteger(), 2);
    // The plant starts with no automatic production, and the next check wants exactly one sample
    // label still without a collection date.
    EXPECT_EQ(db.count(QStringLiteral("kapro_pcp.producao_automatica")), 0);
    EXPECT_EQ(db.count(QStringLiteral("kapro_pcp.pre_etiqueta"),
                       QStringLiteral("amostra = 'S' and data_coleta_amostra is null")),
              1);
}

// The default order is the one that kapro_pcp.parametros points to, while the scheduled one is
// found by its date. The demo must therefore hold both: order 100 as the default and order 101
// programmed for the current day.
TEST_F(DemoPlantTest, DefaultAndScheduledOrdersAreFound) {
    const QString defaultOrder = QStringLiteral(
        "select to_char(t.id_tabela_pcp, '000000000') id_tabela_pcp, i.id_item_tabela_pcp "
        "  from kapro_pcp.parametros p, kapro_pcp.tabela_pcp t, kapro_pcp.item_tabela_pcp i, "
        "kapro_ven.produto pr "
        " where i.id_tabela_pcp = t.id_tabela_pcp and i.sequencial_produto = pr.sequencial_produto "
        "   and (pr.codigo_produto = :codigo_produto or :codigo_produto = '0') and i.situacao not in ('C', "
        "'P') "
        "   and t.id_linha_producao = :id_linha_producao and p.codigo_empresa = :codigo_empresa "
        "   and p.id_tabela_pcp = t.id_tabela_pcp and t.situacao = 'A' and i.situacao = 'A' "
        "   and nvl(p.utiliza_controle_producao, 0) = 0");
    TQuery& q = open(defaultOrder,
                     {{"codigo_produto", "10234"}, {"id_linha_producao", 1.0}, {"codigo_empresa", 1.0}});
    ASSERT_EQ(q.recordCount(), 1);
    // to_char with this format leaves a leading blank for the sign, so the field reads '
    // 000000100' until it is trimmed.
    EXPECT_EQ(q.fieldByName(QStringLiteral("ID_TABELA_PCP")).asString().trimmed(),
              QStringLiteral("000000100"));

    // s and q are the same m_q, so the default order's row can't be read after this call. The date
    // is compared with trunc(sysdate), which matches only a data_programacao stored without a time
    // of day.
    TQuery& s = open(
        QStringLiteral("select t.id_tabela_pcp from kapro_pcp.tabela_pcp t, kapro_pcp.item_tabela_pcp i, "
                       "kapro_ven.produto pr where i.id_tabela_pcp = t.id_tabela_pcp "
                       "and i.sequencial_produto = pr.sequencial_produto and pr.codigo_produto = :c "
                       "and t.data_programacao = trunc(sysdate) and t.id_linha_producao = 1 "
                       "order by t.prioridade"),
        {{"c", "10235"}});
    ASSERT_EQ(s.recordCount(), 1);
    EXPECT_EQ(s.fieldByName(QStringLiteral("ID_TABELA_PCP")).asInteger(), 101);
}

// The flags are reached from the order item through its sales order to the destination, so item,
// ov and da must all be linked for order 102 and product 4 to give a row.
TEST_F(DemoPlantTest, DestinationWithSeparationLotsAndSampling) {
    TQuery& q =
        open(QStringLiteral(
                 "select da.utiliza_separacao_lote, da.utiliza_coleta_lote, da.qtde_maxima_kg_lote "
                 "  from kapro_pcp.item_tabela_pcp i, kapro_ven.ordem_venda ov, kapro_pec.destino_abate da "
                 " where i.id_tabela_pcp = :id_tabela_pcp and i.sequencial_produto = :sequencial_produto "
                 "   and ov.id_ordem_venda = i.id_ordem_venda and da.id_destino_abate = ov.id_destino_abate"),
             {{"id_tabela_pcp", 102.0}, {"sequencial_produto", 4.0}});
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("UTILIZA_SEPARACAO_LOTE")).asInteger(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("UTILIZA_COLETA_LOTE")).asInteger(), 1);
    // A new lot takes an id after the demo's own.
    EXPECT_GT(
        db.scalar(QStringLiteral("select kapro_pcp.sq_lote_separacao.nextval id from dual")).toInt64(),
        db.scalar(QStringLiteral("select max(id_lote_separacao) from kapro_pcp.lote_separacao")).toInt64());
}

TEST_F(DemoPlantTest, LayoutsInEveryResolutionAndAsText) {
    TQuery& z =
        open(QStringLiteral(
                 "SELECT L.SQL, L.LAYOUT_ETIQUETA, L.LAYOUT_ETIQUETA_300dpi, L.LAYOUT_ETIQUETA_600dpi "
                 "FROM KAPRO_VEN.LAYOUT_EXP L WHERE L.ID_LAYOUT_EXP = :ID_LAYOUT_EXP AND L.NOVO_LAYOUT = 1"),
             {{"ID_LAYOUT_EXP", 1.0}});
    ASSERT_EQ(z.recordCount(), 1);
    // Fields are taken by position: 0 is the data statement, 1 to 3 are the layouts for the three
    // resolutions. Changing the select list's order breaks both this loop and the open() below.
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(z.field(i).asString().contains(QLatin1String("<<NUMERO_CAIXA>>")));

    // The box label's data statement runs with the parameters the label worker binds.
    TQuery& d = open(z.field(0).asString(), {{"NUMERO_CAIXA", "00000042007"},
                                             {"NUMERO_ALIBI", 42.0},
                                             {"PESO_LIQUIDO", 12.5},
                                             {"TARA_CAIXA", 0.8},
                                             {"DATA_PRODUCAO", Variant::dateTime(46371)},
                                             {"DATA_VALIDADE", Variant::dateTime(46401)},
                                             {"SEQUENCIAL_PRODUTO", 1.0},
                                             {"CODIGO_EMPRESA", 1.0},
                                             {"ID_ITEM_TABELA_PCP", 1021.0},
                                             {"ID_PRE_ETIQUETA", Variant::null()}});
    ASSERT_EQ(d.recordCount(), 1);
    EXPECT_EQ(d.fieldByName(QStringLiteral("DESTINO_LOTE")).asString(),
              QStringLiteral("Destino: EXPORTAÇÃO CHINA"));
    EXPECT_EQ(d.fieldByName(QStringLiteral("PESO_LIQUIDO")).asString(), QStringLiteral("12,500"));
    // Gross weight is net plus tare, 12.5 + 0.8 = 13.3, printed with a decimal comma and three
    // places.
    EXPECT_EQ(d.fieldByName(QStringLiteral("PESO_BRUTO")).asString(), QStringLiteral("13,300"));
    EXPECT_EQ(d.fieldByName(QStringLiteral("NUMERO_ALIBI")).asString(), QStringLiteral("42"));
    // Dates are bound as day numbers counted from 30/12/1899: 46371 is 15/12/2026 and 46401,
    // thirty days later, is 14/01/2027.
    EXPECT_EQ(d.fieldByName(QStringLiteral("DATA_VALIDADE")).asString(), QStringLiteral("14/01/2027"));

    TQuery& t = open(QStringLiteral("SELECT r.ordem ordem_registro, l.TIPO, l.CONTEUDO, r.FIXO "
                                    "FROM KAPRO_VEN.LAYOUT_EXP_CAMPO l, kapro_ven.layout_exp_registro r "
                                    "WHERE l.id_layout_exp_registro = r.id_layout_exp_registro "
                                    "AND r.id_layout_exp = :id_layout_exp ORDER BY r.ordem, l.ordem"),
                     {{"id_layout_exp", 2.0}});
    // Layout 2 is the text one, built from records and their fields. Only a lower bound is
    // checked, so fields can be added to the demo without touching this test.
    EXPECT_GE(t.recordCount(), 5);
}

TEST_F(DemoPlantTest, LoadingTwiceFailsWithoutWritingAnything) {
    // The counts are taken from the first load, not written as numbers, so the comparison still
    // holds when the demo plant grows.
    const int lines = db.count(QStringLiteral("kapro_pcp.linha_producao"));
    const int labels = db.count(QStringLiteral("kapro_pcp.pre_etiqueta"));
    EXPECT_THROW(load(), DatabaseError);
    EXPECT_EQ(db.count(QStringLiteral("kapro_pcp.linha_producao")), lines);
    EXPECT_EQ(db.count(QStringLiteral("kapro_pcp.pre_etiqueta")), labels);
}

} // namespace
} // namespace kapro::test
