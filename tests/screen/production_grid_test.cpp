// The production grid: which events of which day and line it lists, in which order, how it shows
// them, and the error colours of its rows.
#include "db/TQuery.h"
#include "fixtures/DbFixture.h"
#include "fixtures/ModalBox.h"
#include "platform/DateTime.h"
#include "screen/MainTableModel.h"
#include "screen/TelaTeste.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace kapro::test {
namespace {

TEST(CorMensagemErro, ColoursRowsByTheCodeAtPositions7To10) {
    const struct {
        Variant mensagem;
        QColor cor;
    } casos[] = {
        {"ERROR_0001: Não leitura de pré-etiqueta na balança", kCorErro9999},
        {"ERROR_0005: Caixa já produzida", kCorErro0005},
        {"ERROR_9999: Erro não identificado", kCorErro9999},
        {"  ERROR_0006: sem ordem  ", kCorErro9999}, // trimmed first
        {"Gerado Lote Entrada", QColor()},
        {"", QColor()},
        {Variant::null(), QColor()},
        {"ERROR_0000", QColor()},
        {"ERROR_ABCD: not a code", QColor()},
        {"Leitura ERROR_0005", QColor()}, // "ERROR" elsewhere: positions 7-10 are "a ER"
    };
    for (const auto& c : casos)
        EXPECT_EQ(corMensagemErro(c.mensagem), c.cor) << c.mensagem.toString().toStdString();
}

TEST(FormatarPeso, UsesTheModuleSeparatorsAndThreeDecimals) {
    EXPECT_EQ(formatarPeso(1234.5), "1.234,500");
    EXPECT_EQ(formatarPeso(-0.25), "-0,250");
    EXPECT_EQ(formatarPeso(0), "0,000");
}

class GradeTest : public DbFixtureTest {
protected:
    void SetUp() override {
        db.empresa();
        db.parametros();
        linhaA = db.linha({{"descricao", "LINHA A"}});
        linhaB = db.linha({{"descricao", "LINHA B"}});
        hoje = delphiDate(QDate::currentDate());
        db.produto({{"codigo_produto", 4711}, {"descricao", "PICANHA"}, {"tara_producao", 0}});
        const Id pe = db.preEtiqueta({{"id_linha_producao", linhaA}});
        const Id le = db.loteEntrada(
            {{"peso", 1234.5}, {"tara_total", 0.75}, {"quantidade", 3}, {"numero_caixa", "00000077"}});
        evento(linhaA, hoje + 0.30, "Gerado Lote Entrada",
               {{"id_pre_etiqueta", pe}, {"id_lote_entrada", le}});
        evento(linhaA, hoje + 0.40, "ERROR_0005: caixa já utilizada");
        evento(linhaB, hoje + 0.50, "ERROR_0001: sem pré-etiqueta");
        evento(linhaA, hoje - 0.5, "ERROR_0002: ontem");
        evento(Variant::null(), hoje + 0.60, "ERROR_9996: sem linha");
    }

    void evento(const Variant& linha, double criacao, const QString& mensagem, Row extra = {}) {
        Row r{{"id_linha_producao", linha},
              {"data_criacao", Variant::dateTime(criacao)},
              {"mensagem_erro", mensagem},
              {"id_pre_etiqueta", Variant::null()},
              {"id_lote_entrada", Variant::null()}};
        for (auto& [k, v] : extra)
            r[k] = v;
        db.producaoAutomatica(r);
    }

    QStringList mensagens(TF_ProducaoAutomatizada& tela) {
        QStringList m;
        for (int i = 0; i < tela.DS_MainTable->rowCount(); ++i)
            m << tela.DS_MainTable->valor(i, kColunaMensagem).toString();
        return m;
    }

    Id linhaA = 0, linhaB = 0;
    double hoje = 0;
};

TEST_F(GradeTest, RefreshListsTheDaysEventsOfTheLineNewestFirstWithTheirColours) {
    TelaTeste t;
    t.tela->show();
    EXPECT_EQ(t.tela->DS_MainTable->rowCount(), 0); // nothing until the first refresh

    t.escolherLinha("LINHA A");
    t.tela->btnatualizarClick();
    MainTableModel& grade = *t.tela->DS_MainTable;
    ASSERT_EQ(mensagens(*t.tela), QStringList({"ERROR_0005: caixa já utilizada", "Gerado Lote Entrada"}));
    EXPECT_EQ(grade.corLinha(0), kCorErro0005);
    EXPECT_FALSE(grade.corLinha(1).isValid());
    EXPECT_EQ(grade.data(grade.index(0, 3), Qt::BackgroundRole).value<QColor>(), kCorErro0005);

    // The recorded box shows its product, weights (gross = net + tare) and box number.
    auto texto = [&](int coluna) { return grade.data(grade.index(1, coluna), Qt::DisplayRole).toString(); };
    EXPECT_EQ(texto(2), "4711");
    EXPECT_EQ(texto(3), "PICANHA");
    EXPECT_EQ(texto(4), "1.235,250");
    EXPECT_EQ(texto(5), "0,750");
    EXPECT_EQ(texto(6), "1.234,500");
    EXPECT_EQ(texto(7), "3");
    EXPECT_EQ(texto(9), "00000077");
    EXPECT_EQ(grade.headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), "Peso Bruto");

    t.escolherLinha("TODAS");
    t.tela->btnatualizarClick();
    EXPECT_EQ(mensagens(*t.tela), QStringList({"ERROR_9996: sem linha", "ERROR_0001: sem pré-etiqueta",
                                               "ERROR_0005: caixa já utilizada", "Gerado Lote Entrada"}));

    // For review under Xvfb: the running screen with coloured rows and the monitor log.
    t.tela->cbMonitorar->click();
    t.tela->btnInicioClick();
    t.tela->Monitoragem("Inicia While");
    QTRY_COMPARE(t.tela->edtprogresso->text(), QString("ERP Disponível - Aguardando..."));
    screenshot(t.tela.data(), "production_screen_running");
    t.tela->btnInicioClick();
    QTRY_COMPARE(t.tela->threadsVivas(), 0);

    // A new date shows nothing new until the refresh button is pressed.
    t.tela->cxDateEdit1->setDate(QDate::currentDate().addDays(-1));
    EXPECT_EQ(grade.rowCount(), 4);
    t.tela->btnatualizarClick();
    EXPECT_EQ(mensagens(*t.tela), QStringList({"ERROR_0002: ontem"}));
}

} // namespace
} // namespace kapro::test
