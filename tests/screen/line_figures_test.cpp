// The line figures below the grid: what they count (the chosen line's and day's automatic rows,
// never another day, another line or a reprint), that they agree with the same figures in SQL, that
// a new box adds to them, and that clicking an error count filters the grid.
#include "fixtures/DbFixture.h"
#include "fixtures/ModalBox.h"
#include "platform/DateTime.h"
#include "screen/IndicadoresLinha.h"
#include "screen/MainTableModel.h"
#include "screen/PainelIndicadores.h"
#include "screen/TelaTeste.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace kapro::test {
namespace {

// Clicks the line of an error code in the figures' list, as the operator does.
void escolherErro(TF_ProducaoAutomatizada& tela, const QString& codigo) {
    QListWidget* lista = tela.pnlIndicadores->lstErros;
    for (int i = 0; i < lista->count(); ++i)
        if (lista->item(i)->data(Qt::UserRole).toString() == codigo) {
            EXPECT_GE(lista->visualItemRect(lista->item(i)).height(), 24);
            QTest::mouseClick(lista->viewport(), Qt::LeftButton, {},
                              lista->visualItemRect(lista->item(i)).center());
            return;
        }
    ADD_FAILURE() << "no line for " << codigo.toStdString();
}

class IndicadoresTest : public DbFixtureTest {
protected:
    void SetUp() override {
        db.empresa();
        db.parametros();
        linha = db.linha({{"descricao", "LINHA A"}});
        outra = db.linha({{"descricao", "LINHA B"}});
        hoje = delphiDate(QDate::currentDate());
        db.produto({{"permite_peso_padrao", 1},
                    {"tipo_peso_padrao", "V"},
                    {"peso_liquido", 20.0},
                    {"variacao_peso_padrao_minimo", 0.5},
                    {"variacao_peso_padrao_maximo", 1.0}});
        db.ordem();
        db.item({{"quantidade_produzir", 50.0}, {"tipo_unidade_medida", "U"}});
        caixa(linha, hoje + 8.5 / 24, 20.3);
        caixa(linha, hoje + 9.25 / 24, 20.1);
        caixa(linha, hoje + 9.5 / 24, 20.6);
        erro(linha, hoje + 9.6 / 24, "ERROR_0005: Caixa já produzida");
        erro(linha, hoje + 9.7 / 24, "ERROR_0005: Caixa já produzida");
        erro(linha, hoje + 9.8 / 24, "ERROR_0008: Peso abaixo");
        caixa(outra, hoje + 9 / 24.0, 25);    // another line
        caixa(linha, hoje - 0.5, 30);         // yesterday
        caixa(linha, hoje + 9 / 24.0, 20, 0); // a reprint: the operator's row, not the line's
    }

    void caixa(Id l, double quando, double pesado, int origem = 1) {
        const Id le =
            db.loteEntrada({{"peso", 20.0}, {"peso_padrao_real", pesado}, {"id_linha_producao", l}});
        db.producaoAutomatica({{"id_producao_automatica", ++id},
                               {"id_linha_producao", l},
                               {"id_lote_entrada", le},
                               {"origem_automatica", origem},
                               {"data_criacao", Variant::dateTime(quando)}});
    }
    void erro(Id l, double quando, const QString& mensagem) {
        db.producaoAutomatica({{"id_producao_automatica", ++id},
                               {"id_linha_producao", l},
                               {"mensagem_erro", mensagem},
                               {"data_criacao", Variant::dateTime(quando)}});
    }
    double sql(const QString& expressao) {
        return db
            .scalar(
                QStringLiteral("select %1 from kapro_pcp.producao_automatica pa "
                               "join kapro_pcp.lote_entrada le on le.id_lote_entrada = pa.id_lote_entrada "
                               "where pa.origem_automatica = 1 and pa.id_linha_producao = :l "
                               "and pa.data_criacao >= :d and pa.data_criacao < :d + 1")
                    .arg(expressao),
                {{"l", linha}, {"d", Variant::dateTime(hoje)}})
            .toDouble();
    }

    Id linha = 0, outra = 0;
    Id id = 0;
    double hoje = 0;
};

TEST_F(IndicadoresTest, FiguresOfTheLinesDayAgreeWithSqlAndGrowWithEachBox) {
    IndicadoresLinha ind;
    ind.atualizar(static_cast<double>(linha), hoje);
    EXPECT_EQ(ind.caixasDia(), 3);
    EXPECT_EQ(ind.caixasDia(), sql("count(*)"));
    EXPECT_DOUBLE_EQ(ind.kgDia(), sql("sum(le.peso)"));
    EXPECT_NEAR(ind.pesoMedio(), sql("avg(le.peso_padrao_real)"), 1e-9);
    EXPECT_DOUBLE_EQ(ind.padraoMedio(), 20.0);
    EXPECT_TRUE(ind.temPesoFixo());
    EXPECT_NEAR(ind.giveawayKg(), sql("sum(le.peso_padrao_real - 20)"), 1e-9); // 1.0 kg
    EXPECT_NEAR(ind.giveawayPercentual(), 100.0 / 60, 1e-9);
    EXPECT_EQ(ind.caixasPorHora()[8], 1);
    EXPECT_EQ(ind.caixasPorHora()[9], 2);
    EXPECT_EQ(ind.caixasUltimaHora(hoje + 10 / 24.0), 2);
    EXPECT_DOUBLE_EQ(ind.limiteMinimo(), 19.5);
    EXPECT_DOUBLE_EQ(ind.limiteMaximo(), 21.0);
    EXPECT_EQ(ind.planejadoItem(), 50);
    EXPECT_EQ(ind.produzidoItemDia(), 3);
    const auto erros = ind.errosDia();
    ASSERT_EQ(erros.size(), 2u);
    EXPECT_EQ(erros[0].codigo, "ERROR_0005");
    EXPECT_EQ(erros[0].quantidade, 2);
    EXPECT_FALSE(erros[0].descricao.isEmpty());
    EXPECT_EQ(erros[1].codigo, "ERROR_0008");
    EXPECT_EQ(ind.ultimosPesos(), std::deque<double>({20.3, 20.1, 20.6}));

    // The next box: added to what was there, and nothing counted twice.
    caixa(linha, hoje + 10 / 24.0, 19.9);
    ind.atualizar(static_cast<double>(linha), hoje);
    EXPECT_EQ(ind.caixasDia(), 4);
    EXPECT_DOUBLE_EQ(ind.kgDia(), sql("sum(le.peso)"));
    EXPECT_NEAR(ind.giveawayKg(), sql("sum(le.peso_padrao_real - 20)"), 1e-9);
    EXPECT_EQ(ind.errosDia()[0].quantidade, 2);
    EXPECT_EQ(ind.ultimosPesos().back(), 19.9);

    // Every line ("TODAS"), then another day: each from scratch.
    ind.atualizar(0, hoje);
    EXPECT_EQ(ind.caixasDia(), 5);
    ind.atualizar(static_cast<double>(linha), hoje - 1);
    EXPECT_EQ(ind.caixasDia(), 1);
    EXPECT_EQ(ind.kgDia(), 20.0);
}

TEST_F(IndicadoresTest, ThePanelShowsOnAskAndAnErrorCountFiltersTheGrid) {
    TelaTeste t;
    t.tela->show();
    t.escolherLinha("LINHA A");
    t.atualizar();
    EXPECT_TRUE(t.tela->pnlIndicadores->isHidden());
    t.tela->cbIndicadores->click();
    t.esperarConsultas();
    ASSERT_FALSE(t.tela->pnlIndicadores->isHidden());
    EXPECT_TRUE(t.tela->pnlIndicadores->lblProducao->text().contains(QStringLiteral("3 hoje, 60,000 kg")));
    EXPECT_TRUE(t.tela->pnlIndicadores->lblProducao->text().contains(QStringLiteral("OP: 3 de 50 cx")));
    EXPECT_TRUE(
        t.tela->pnlIndicadores->lblPeso->text().contains(QStringLiteral("Sobrepeso: 1,000 kg (1,67%)")));
    screenshot(t.tela.data(), "line_figures");

    QTableView* grade = t.tela->cxGrid1DBTableView1;
    const auto visiveis = [&] {
        QStringList m;
        for (int r = 0; r < t.tela->DS_MainTable->rowCount(); ++r)
            if (!grade->isRowHidden(r))
                m << t.tela->DS_MainTable->valor(r, kColunaMensagem).toString().left(10);
        return m;
    };
    ASSERT_EQ(visiveis().size(), 7); // the reprint row has no pre-label here: the grid lists it
    escolherErro(*t.tela, QStringLiteral("ERROR_0005"));
    EXPECT_EQ(visiveis(), QStringList({"ERROR_0005", "ERROR_0005"}));
    // A box recorded meanwhile: the figures grow, the filter stays.
    caixa(linha, nowDateTime(), 20.2);
    t.acrescentar();
    EXPECT_TRUE(t.tela->pnlIndicadores->lblProducao->text().contains(QStringLiteral("4 hoje")));
    EXPECT_EQ(visiveis(), QStringList({"ERROR_0005", "ERROR_0005"}));
    t.tela->btnLimparFiltro->click();
    EXPECT_EQ(visiveis().size(), 8);
}

// A filter says so above the grid while it is on, one click there shows every row again, and hiding
// the panel that set it takes it away (a filter nobody sees would hide the new boxes).
TEST_F(IndicadoresTest, AFilterShowsAboveTheGridAndGoesWithThePanel) {
    TelaTeste t;
    t.tela->show();
    t.escolherLinha("LINHA A");
    QTableView* grade = t.tela->cxGrid1DBTableView1;
    const auto visiveis = [&] {
        int n = 0;
        for (int r = 0; r < t.tela->DS_MainTable->rowCount(); ++r)
            n += grade->isRowHidden(r) ? 0 : 1;
        return n;
    };
    ASSERT_EQ(visiveis(), 7);
    EXPECT_TRUE(t.tela->pnFiltro->isHidden());
    t.tela->cbIndicadores->click();
    t.esperarConsultas();

    const std::function<void()> limpar[] = {
        [&] { t.tela->btnLimparFiltro->click(); }, [&] { t.tela->cbIndicadores->click(); }, // hides the panel
    };
    for (const auto& l : limpar) {
        escolherErro(*t.tela, QStringLiteral("ERROR_0008"));
        EXPECT_EQ(visiveis(), 1);
        ASSERT_TRUE(t.tela->pnFiltro->isVisible());
        EXPECT_TRUE(t.tela->lblFiltro->text().contains(QStringLiteral("ERROR_0008")));
        EXPECT_GE(t.tela->btnLimparFiltro->height(), 24);
        l();
        EXPECT_EQ(visiveis(), t.tela->DS_MainTable->rowCount());
        EXPECT_TRUE(t.tela->pnFiltro->isHidden());
        caixa(linha, nowDateTime(), 20.2); // a new box shows
        t.acrescentar();
        EXPECT_EQ(visiveis(), t.tela->DS_MainTable->rowCount());
    }
}

} // namespace
} // namespace kapro::test
