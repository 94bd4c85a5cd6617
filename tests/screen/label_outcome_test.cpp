// The kept label outcome on the screen: a box left without its label by a stopped station is found
// when the screen opens, shown in its own colour, and reprinted from the grid; a failed reprint keeps
// the mark, a printed one clears it, and each is logged as a reprint.
#include "ImpressoraSimulada.h"
#include "data/DatabaseRoutines.h"
#include "dialogs/U_MensagemPadrao.h"
#include "fixtures/DbFixture.h"
#include "fixtures/Eventually.h"
#include "fixtures/ModalBox.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "reading/SituacaoEtiqueta.h"
#include "screen/MainTableModel.h"
#include "screen/TelaTeste.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace kapro::test {
namespace {

class ResultadoEtiquetaTela : public DbFixtureTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(impressora.escutar());
        TGeraEtiquetaTesteira::definirExibicaoMensagem(
            [this](const QString& m, int, bool) { mensagens.push_back(m); });
        TGeraEtiquetaTesteira::definirPausaConfirmacao([](std::chrono::milliseconds) {});
        const auto b = db.basicPlant();
        db.exec("update kapro_pcp.item_tabela_pcp set id_layout_exp = :l", {{"l", db.layout()}});
        db.estacao({{"porta_impressora_1", impressora.endereco()}});
        const Id le = db.loteEntrada({{"numero_caixa", "00000042"}, {"nome_terminal", NomeEstacao()}});
        // Recorded by this station, its label never finished: the station was killed in between.
        caixa = db.producaoAutomatica({{"id_producao_automatica", 500},
                                       {"id_pre_etiqueta", b.preEtiqueta},
                                       {"id_lote_entrada", le},
                                       {"situacao_etiqueta", etiqueta::kPendente}});
    }
    void TearDown() override {
        TGeraEtiquetaTesteira::definirExibicaoMensagem(nullptr);
        TGeraEtiquetaTesteira::definirPausaConfirmacao(nullptr);
    }

    Variant situacao() {
        return db.scalar("select situacao_etiqueta from kapro_pcp.producao_automatica "
                         "where id_producao_automatica = :id",
                         {{"id", caixa}});
    }
    int reimpressoes(const QString& situacaoReimpressao) {
        return static_cast<int>(db.scalar("select count(*) from kapro_pcp.producao_automatica "
                                          "where origem_automatica = 0 and situacao_etiqueta = :s "
                                          "and mensagem_erro = 'Reimpressão de etiqueta'",
                                          {{"s", situacaoReimpressao}})
                                    .toInt64());
    }
    void reimprimir(TelaTeste& t) {
        t.tela->cxGrid1DBTableView1->selectRow(0);
        t.tela->btnReimprimir->click();
        KAPRO_ASSERT_EVENTUALLY_MS(!t.tela->reimpressaoEmAndamento(), 15000);
        t.esperarConsultas();
    }

    sim::ImpressoraSimulada impressora; // served by the screen's event loop
    std::vector<QString> mensagens;
    Id caixa = 0;
};

TEST_F(ResultadoEtiquetaTela, ABoxLeftWithoutItsLabelIsMarkedUntilAReprintPrintsIt) {
    impressora.definirEstado(sim::EstadoImpressora::SemPapel);
    TelaTeste t;
    t.tela->show();
    t.esperarConsultas();
    EXPECT_EQ(situacao().toString(), etiqueta::kFalhou);
    EXPECT_TRUE(t.tela->edtprogresso->text().startsWith(QStringLiteral("1 caixa(s) sem etiqueta")));
    MainTableModel& grade = *t.tela->DS_MainTable;
    ASSERT_EQ(grade.rowCount(), 1); // shown at once, without a refresh
    EXPECT_EQ(grade.corLinha(0), kCorSemEtiqueta);
    EXPECT_EQ(t.tela->pnSemEtiqueta->palette().color(QPalette::Window), kCorSemEtiqueta);
    screenshot(t.tela.data(), "production_grid_label_missing");

    // Paper out: the reprint fails, the mark stays, the operator is told once.
    reimprimir(t);
    EXPECT_EQ(situacao().toString(), etiqueta::kFalhou);
    EXPECT_EQ(grade.corLinha(0), kCorSemEtiqueta);
    EXPECT_EQ(reimpressoes(etiqueta::kFalhou), 1);
    ASSERT_EQ(mensagens.size(), 1u);
    EXPECT_TRUE(mensagens[0].endsWith(QStringLiteral(": sem papel!")));
    EXPECT_TRUE(impressora.etiquetas().empty());

    // Paper back: the reprint prints the same box number, the mark goes, the grid still lists only
    // the box itself (a reprint is the operator's, not the line's).
    impressora.definirEstado(sim::EstadoImpressora::Pronta);
    reimprimir(t);
    EXPECT_EQ(situacao().toString(), etiqueta::kImpressa);
    ASSERT_EQ(grade.rowCount(), 1);
    EXPECT_FALSE(grade.corLinha(0).isValid());
    EXPECT_EQ(reimpressoes(etiqueta::kImpressa), 1);
    ASSERT_EQ(impressora.etiquetas().size(), 1u);
    EXPECT_EQ(impressora.etiquetas()[0], "^XA^FO20,20^FD00000042^FS^XZ\r\n");
    EXPECT_EQ(mensagens.size(), 1u);
}

// A box whose label went out just before the station stopped is to be checked, not failed: its own
// colour and text, and a reprint only once the operator confirms the box has no label.
TEST_F(ResultadoEtiquetaTela, ABoxWhoseLabelWentOutIsCheckedBeforeAReprint) {
    db.exec("update kapro_pcp.producao_automatica set situacao_etiqueta = 'E'");
    std::vector<QString> perguntas;
    bool resposta = false;
    TF_ProducaoAutomatizada::definirConfirmacaoReimpressao([&](const QString& p) {
        perguntas.push_back(p);
        return resposta;
    });
    TelaTeste t;
    t.tela->show();
    t.esperarConsultas();
    EXPECT_EQ(situacao().toString(), etiqueta::kVerificar);
    EXPECT_TRUE(
        t.tela->edtprogresso->text().startsWith(QStringLiteral("1 caixa(s) com etiqueta a verificar")));
    MainTableModel& grade = *t.tela->DS_MainTable;
    ASSERT_EQ(grade.rowCount(), 1);
    EXPECT_EQ(grade.corLinha(0), kCorVerificarEtiqueta);
    EXPECT_EQ(t.tela->pnVerificarEtiqueta->palette().color(QPalette::Window), kCorVerificarEtiqueta);

    reimprimir(t); // the operator says the box has its label: nothing is printed
    ASSERT_EQ(perguntas.size(), 1u);
    EXPECT_TRUE(perguntas[0].contains(QStringLiteral("00000042")));
    EXPECT_EQ(situacao().toString(), etiqueta::kVerificar);
    EXPECT_TRUE(impressora.etiquetas().empty());

    resposta = true;
    reimprimir(t);
    EXPECT_EQ(perguntas.size(), 2u);
    EXPECT_EQ(situacao().toString(), etiqueta::kImpressa);
    EXPECT_EQ(impressora.etiquetas().size(), 1u);
    TF_ProducaoAutomatizada::definirConfirmacaoReimpressao(nullptr);
}

TEST_F(ResultadoEtiquetaTela, AnErrorRowHasNoBoxToReprint) {
    db.producaoAutomatica(
        {{"id_producao_automatica", 600}, {"mensagem_erro", "ERROR_0001: sem pré-etiqueta"}});
    TelaTeste t;
    t.tela->show();
    t.esperarConsultas();
    ASSERT_EQ(t.tela->DS_MainTable->rowCount(), 2);
    EXPECT_EQ(t.tela->DS_MainTable->corLinha(0), kCorErro9999);
    QString aviso;
    whenModal([&](QWidget* w) {
        if (auto* m = qobject_cast<TF_MensagemPadrao*>(w))
            aviso = m->lblMsg->text();
        w->close();
    });
    t.tela->cxGrid1DBTableView1->selectRow(0);
    t.tela->btnReimprimir->click();
    KAPRO_ASSERT_EVENTUALLY_MS(!t.tela->reimpressaoEmAndamento(), 15000);
    EXPECT_EQ(aviso, QStringLiteral("Este registro não tem caixa para reimprimir!"));
    EXPECT_FALSE(t.tela->reimpressaoEmAndamento());
    EXPECT_EQ(reimpressoes(etiqueta::kImpressa) + reimpressoes(etiqueta::kFalhou), 0);
}

} // namespace
} // namespace kapro::test
