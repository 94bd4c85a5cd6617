// Production-order selection: the default and scheduled list, the priority list, the production day.
#include "checks_ambiente.h"

#include <QTime>

namespace kapro::test {
namespace {

using OrdemProducao = LeituraTest;

// Runs a reading against a small plant whose rows are altered by SQL, then looks at which order
// the thread's fields name. ler returns the error text, so an empty string means the reading was
// accepted. The UPDATE statements have no WHERE and hit the rows present at that moment; orders
// and items inserted later keep their own values, so the sequence of setup steps decides which
// order can win. The last check calls the selection step directly on a thread that has already
// taken a reading.
TEST_F(OrdemProducao, OrdemPadraoDaEmpresaEhEscolhida) {
    const auto b = db.basicPlant();
    db.ordem({{"prioridade", 0}});
    db.item();
    auto& t = iniciar();
    EXPECT_EQ(ler(b.preEtiqueta, 25), QString());
    EXPECT_EQ(t.numero_op, QString::number(b.ordem)); // the default order, though another has priority
    EXPECT_EQ(t.generica, 1);                         // unscheduled
    EXPECT_EQ(db.count(QStringLiteral("kapro.clausula_in"), QStringLiteral("chave = 9")), 1);
}

TEST_F(OrdemProducao, LinhaDeProcessoIUsaSempreAPrioridade) {
    const auto b = db.basicPlant();
    db.exec(QStringLiteral("UPDATE kapro_pcp.linha_producao SET tipo_processo = 'I'"));
    const Id prioritaria = db.ordem({{"prioridade", 0}});
    db.item();
    // Runs after the second item is in, so the items of both orders suit the line and only the
    // priority rule separates them.
    db.exec(QStringLiteral("UPDATE kapro_pcp.item_tabela_pcp SET origem = 'I'")); // the origin of an "I" line
    auto& t = iniciar();
    EXPECT_EQ(ler(b.preEtiqueta, 25), QString());
    EXPECT_EQ(t.numero_op, QString::number(prioritaria));
    EXPECT_EQ(t.Origem, QStringLiteral("I"));
}

TEST_F(OrdemProducao, PadraoSemItemDoProdutoCaiNaPrioridade) {
    const auto b = db.basicPlant();
    const Id outroProduto = db.produto();
    // Must come before the new item below: run later, it would move that one to the other product
    // too and leave no order to fall back on.
    db.exec(QStringLiteral("UPDATE kapro_pcp.item_tabela_pcp SET sequencial_produto = :p"),
            {{"p", outroProduto}});
    const Id porPrioridade = db.ordem({{"prioridade", 5}});
    db.item({{"sequencial_produto", b.produto}});
    auto& t = iniciar();
    EXPECT_EQ(ler(b.preEtiqueta, 25), QString());
    EXPECT_EQ(t.numero_op, QString::number(porPrioridade));
}

TEST_F(OrdemProducao, SemOrdemEhErro0006) {
    const auto b = db.basicPlant();
    db.exec(QStringLiteral("UPDATE kapro_pcp.tabela_pcp SET situacao = 'F'"));
    auto& t = iniciar();
    EXPECT_EQ(ler(b.preEtiqueta, 25), QStringLiteral("ERROR_0006: Código sem ordem de produção"));
    EXPECT_EQ(db.count(QStringLiteral("kapro.clausula_in"), QStringLiteral("chave = 9")), 0);
    EXPECT_EQ(t.numero_op, QString());
}

TEST_F(OrdemProducao, AntesDoInicioDoDiaAsOrdensDeOntemSaoCandidatas) {
    const QTime agora = QTime::currentTime();
    // Leaves a minute before 23:59, so the clock cannot cross the day start during the check.
    if (agora >= QTime(23, 58))
        GTEST_SKIP() << "the day-start boundary would fall on midnight";
    const auto b = db.basicPlant();
    // Clearing id_tabela_pcp takes the default order out of play, which leaves the choice to the
    // schedule.
    db.exec(QStringLiteral("UPDATE kapro_pcp.parametros SET id_tabela_pcp = NULL, hora_inicio_dia = :h"),
            {{"h", Variant::dateTime(23.0 / 24 + 59.0 / 1440)}}); // the day starts at 23:59
    // Goes before today's order is inserted, or that one would be moved to yesterday as well.
    db.exec(QStringLiteral("UPDATE kapro_pcp.tabela_pcp SET data_programacao = :d"),
            {{"d", Variant::dateTime(hoje() - 1)}});
    db.ordem({{"data_programacao", Variant::dateTime(hoje())}, {"prioridade", 0}}); // not yet its day
    db.item();
    auto& t = iniciar();
    EXPECT_EQ(ler(b.preEtiqueta, 25), QString());
    EXPECT_EQ(t.numero_op, QString::number(b.ordem)); // yesterday's schedule
    EXPECT_EQ(t.generica, 0);
    EXPECT_EQ(t.data_producao.toDouble(), hoje() - 1);
}

TEST_F(OrdemProducao, ReprocessoMantemAOrdemAnterior) {
    const auto b = db.basicPlant();
    auto& t = iniciar();
    ASSERT_EQ(ler(b.preEtiqueta, 25), QString());
    // With no order left open, a fresh search would end in ERROR_0006, so success below can only
    // come from the order of the first reading.
    db.exec(QStringLiteral("UPDATE kapro_pcp.tabela_pcp SET situacao = 'F'"));
    t.Operacao = QStringLiteral("RE");
    t.vERRO.clear();
    t.SelecionarOrdemProducao(t.FCodigoProduto);
    EXPECT_EQ(t.vERRO, QString());
    EXPECT_EQ(t.Q_OrdemProducao->fieldByName(QStringLiteral("ID_TABELA_PCP")).asInteger(), b.ordem);
}

} // namespace
} // namespace kapro::test
