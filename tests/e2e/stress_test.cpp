// Four stations on one server at the same moment: two conveyor stations per line, each its own
// kapro-host with the autopilot, its own simulated PLC and its own station name. Both stations of a
// line get the same pre-labels in the same order, so every pre-label is raced for; the boxes of
// both lines go to one export destination, whose separation lots the two lines fill together.
// Afterwards the database must hold each box once, lots that weigh what their boxes weigh and never
// more than their limit, unique box numbers, and no reading that lost a race twice.
#include "e2e/Results.h"
#include "e2e/Station.h"

#include <gtest/gtest.h>

namespace kapro::e2e {
namespace {

constexpr int kPreLabelsPerLine = 10;
constexpr int kFirstPreLabel = 101;

struct Estacao {
    QString nome;
    QString linha;
    int primeiraPreEtiqueta;
};

const Estacao kEstacoes[] = {
    {QStringLiteral("CARGA-L1-A"), QStringLiteral("LINHA 1"), kFirstPreLabel},
    {QStringLiteral("CARGA-L1-B"), QStringLiteral("LINHA 1"), kFirstPreLabel},
    {QStringLiteral("CARGA-L2-A"), QStringLiteral("LINHA 2"), kFirstPreLabel + kPreLabelsPerLine},
    {QStringLiteral("CARGA-L2-B"), QStringLiteral("LINHA 2"), kFirstPreLabel + kPreLabelsPerLine},
};

// Both lines are conveyors; the export destination keeps separation lots of 100 kg without samples;
// line 2 gets an export order of the same product as line 1's (order 102, product 4); and each line
// has its pre-labels of that product.
void prepararPlanta(Station& s) {
    s.exec(QStringLiteral("update kapro_pcp.linha_producao set fornecedor_esteira_automat = 'Asuan', "
                          "imprime_etiqueta_erro = 0"));
    s.exec(QStringLiteral(
        "update kapro_pec.destino_abate set utiliza_coleta_lote = 0, coleta_primeira_caixa_lote = 0, "
        "coleta_ultima_caixa_lote = 0, qtde_caixa_coleta_lote = 0, coleta_aleatoria_caixa_lote = 0 "
        "where id_destino_abate = 2"));
    s.copyRow(
        QStringLiteral("kapro_pcp.tabela_pcp"), QStringLiteral("id_tabela_pcp = 102"),
        {{QStringLiteral("id_tabela_pcp"), Variant(202)}, {QStringLiteral("id_linha_producao"), Variant(2)}});
    s.copyRow(QStringLiteral("kapro_pcp.item_tabela_pcp"), QStringLiteral("id_item_tabela_pcp = 1021"),
              {{QStringLiteral("id_item_tabela_pcp"), Variant(2021)},
               {QStringLiteral("id_tabela_pcp"), Variant(202)}});
    for (int i = 0; i < 2 * kPreLabelsPerLine; ++i)
        s.copyRow(QStringLiteral("kapro_pcp.pre_etiqueta"), QStringLiteral("id_pre_etiqueta = 21"),
                  {{QStringLiteral("id_pre_etiqueta"), Variant(kFirstPreLabel + i)},
                   {QStringLiteral("id_linha_producao"), Variant(i < kPreLabelsPerLine ? 1 : 2)}});
    for (const Estacao& e : kEstacoes)
        s.addStation(e.nome);
}

TEST(Stress, FourStationsRacingForThePreLabelsAndLots) {
    if (!test::onServer())
        GTEST_SKIP() << "stations sharing a server (KAPRO_TEST_PG)";
    Station s;
    prepararPlanta(s);

    // Every reading leaves one row (its box, or "ERROR_0005" for the station that lost it), and each
    // autopilot counts the rows of all stations: the hosts stop once every reading was handled.
    const int leituras = 2 * 2 * kPreLabelsPerLine;
    std::vector<std::unique_ptr<Child>> plcs;
    std::vector<std::unique_ptr<Child>> hosts;
    for (const Estacao& e : kEstacoes) {
        plcs.push_back(s.startPlc(e.nome));
        hosts.push_back(s.startHost(e.linha, leituras, Station::Screen::NonModal, 150, e.nome));
        ASSERT_TRUE(hosts.back()->output().contains(QStringLiteral("autopilot: started")))
            << hosts.back()->output().toStdString();
    }
    for (int i = 0; i < kPreLabelsPerLine; ++i)
        for (std::size_t e = 0; e < std::size(kEstacoes); ++e)
            plcs[e]->send(Station::reading(s.code(kEstacoes[e].primeiraPreEtiqueta + i), 20400 + 100 * i));
    for (auto& host : hosts) {
        ASSERT_TRUE(host->waitForExit(180000)) << host->output().toStdString();
        EXPECT_EQ(host->exitCode(), 0) << host->output().toStdString();
    }

    // Each pre-label recorded once; the other station of its line got "ERROR_0005".
    const QString preLabels = QStringLiteral("id_pre_etiqueta between %1 and %2")
                                  .arg(kFirstPreLabel)
                                  .arg(kFirstPreLabel + 2 * kPreLabelsPerLine - 1);
    EXPECT_EQ(
        s.count(QStringLiteral("select count(distinct id_pre_etiqueta) from kapro_pcp.producao_automatica "
                               "where mensagem_erro = '%1' and %2")
                    .arg(kSucesso, preLabels)),
        2 * kPreLabelsPerLine);
    EXPECT_EQ(s.count(QStringLiteral(
                          "select count(*) from kapro_pcp.producao_automatica where mensagem_erro = '%1'")
                          .arg(kSucesso)),
              2 * kPreLabelsPerLine);
    EXPECT_EQ(s.count(QStringLiteral("select count(*) from kapro_pcp.lote_entrada")), 2 * kPreLabelsPerLine);
    EXPECT_EQ(s.column(QStringLiteral(
                           "select distinct substr(mensagem_erro, 1, 10) from kapro_pcp.producao_automatica "
                           "where mensagem_erro <> '%1'")
                           .arg(kSucesso)),
              QStringList{QStringLiteral("ERROR_0005")});
    EXPECT_EQ(
        s.count(QStringLiteral("select count(*) from kapro_pcp.producao_automatica where mensagem_erro like "
                               "'ERROR_0005%'")),
        2 * kPreLabelsPerLine);

    // The day's lots: each weighs what its boxes weigh, none over its limit, and the lines share them.
    const QString doDia = QStringLiteral("l.data_lote = trunc(sysdate)");
    EXPECT_EQ(
        s.count(QStringLiteral(
                    "select count(*) from kapro_pcp.lote_separacao l where %1 and "
                    "abs(l.peso_produzido - (select sum(pe.peso_liquido) from kapro_pcp.pre_etiqueta pe "
                    "where pe.id_lote_separacao = l.id_lote_separacao)) > 0.0005")
                    .arg(doDia)),
        0);
    EXPECT_EQ(s.count(QStringLiteral("select count(*) from kapro_pcp.lote_separacao l where %1 and "
                                     "l.peso_produzido > l.peso_limite_lote")
                          .arg(doDia)),
              0);
    EXPECT_EQ(s.count(QStringLiteral("select count(*) from kapro_pcp.pre_etiqueta where %1 and "
                                     "id_lote_separacao is null")
                          .arg(preLabels)),
              0);
    EXPECT_GT(
        s.count(QStringLiteral("select count(*) from kapro_pcp.lote_separacao l where %1 and "
                               "(select count(distinct pe.id_linha_producao) from kapro_pcp.pre_etiqueta pe "
                               "where pe.id_lote_separacao = l.id_lote_separacao) = 2")
                    .arg(doDia)),
        0);

    // The running totals the readings read are what the entries add up to.
    EXPECT_EQ(
        s.count(QStringLiteral(
            "select count(*) from (select id_item_tabela_pcp, count(*) caixas, sum(peso) peso "
            "from kapro_pcp.lote_entrada where producao = 1 and id_item_tabela_pcp is not null "
            "group by id_item_tabela_pcp) e "
            "where not exists (select 1 from kapro_pcp.total_item_producao t where "
            "t.id_item_tabela_pcp = e.id_item_tabela_pcp and t.caixas = e.caixas and t.peso = e.peso)")),
        0);
    EXPECT_EQ(s.count(QStringLiteral(
                  "select count(*) from (select id_tabela_pcp, sequencial_produto, count(*) entradas, "
                  "sum(nvl(quantidade, 0)) quantidade from kapro_pcp.lote_entrada "
                  "where id_tabela_pcp is not null and sequencial_produto is not null "
                  "group by id_tabela_pcp, sequencial_produto) e "
                  "where not exists (select 1 from kapro_pcp.total_ordem_produto t where "
                  "t.id_tabela_pcp = e.id_tabela_pcp and t.sequencial_produto = e.sequencial_produto "
                  "and t.entradas = e.entradas and t.quantidade = e.quantidade)")),
              0);

    // Every box's label printed, on the printer all four stations share.
    EXPECT_EQ(s.count(QStringLiteral("select count(*) from kapro_pcp.producao_automatica "
                                     "where mensagem_erro = '%1' and situacao_etiqueta = 'I'")
                          .arg(kSucesso)),
              2 * kPreLabelsPerLine);
    EXPECT_EQ(readLabels(s.printer()).boxes.size(), static_cast<qsizetype>(2 * kPreLabelsPerLine));

    // Box numbers: one per box, never twice.
    EXPECT_EQ(s.count(QStringLiteral("select count(distinct numero_caixa) from kapro_pcp.lote_entrada "
                                     "where numero_caixa is not null")),
              2 * kPreLabelsPerLine);
}

} // namespace
} // namespace kapro::e2e
