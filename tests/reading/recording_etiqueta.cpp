// The label request of a recorded box: the field table and the species, tare and date rules.
#include "checks_ambiente.h"

namespace kapro::test {
namespace {

using Etiqueta = LeituraTest;

// Each source row gets its own value (packaging 0.5, plastic 0.1, trolley 1.2, item tare 1), so a
// weight that the calculation drops or counts twice shifts the expected results.
TEST_F(Etiqueta, CamposDaSolicitacao) {
    const auto b = db.basicPlant();
    const Id emb =
        db.embalagem({{"peso", 0.5}, {"utiliza_embalagem_plastica", 1}, {"peso_embalagem_plastica", 0.1}});
    db.exec(QStringLiteral("UPDATE kapro_ven.produto SET id_embalagem = :e, tipo_classificacao = 'CCO', "
                           "tara_carretilha = 1.2"),
            {{"e", emb}});
    // There is no WHERE clause, so every item row changes. That is enough here because the reading
    // uses the plant's own item.
    db.exec(QStringLiteral("UPDATE kapro_pcp.item_tabela_pcp SET tara_embalagem = 1, dias_congelamento = 5, "
                           "qtd_minima_pecas = 2, qtd_maxima_pecas = 12, data_abate = :d, sexo = 'M'"),
            {{"d", Variant::dateTime(hoje() - 2)}});
    auto& t = iniciar();
    // An empty result from ler means the box was accepted; a refusal comes back as the error text.
    // ASSERT stops the test here, since the code below indexes the captured label.
    ASSERT_EQ(ler(b.preEtiqueta, 25), QString());
    ASSERT_EQ(etiquetas.size(), 1u);
    const TEtiqueta& e = etiquetas[0];
    EXPECT_TRUE(e.imprimeTesteira);
    EXPECT_FALSE(e.usaSpoolImpressora);
    EXPECT_FALSE(e.geraLoteEntrada);
    EXPECT_FALSE(e.validaPesoMinimoMaximo);
    EXPECT_EQ(e.qtdEtiquetas, 1);
    EXPECT_EQ(e.numeroCaixa, QStringLiteral("00000001"));
    EXPECT_EQ(e.codigoFabricaCodBar, QStringLiteral("7"));
    // p_tara = 1 - (0.5 - 0.1) + 1.2 trolley = 1.8; the label takes the trolley and the plastic
    // weight off and adds the packaging back: 1.8 - 1.2 - 0.1 + 0.5.
    EXPECT_NEAR(static_cast<double>(e.tara), 1.0, 1e-9);
    // Net weight is the 25 read less the full p_tara: 25 - 1.8 = 23.2. Gross adds back only the
    // 0.5 of packaging, giving 23.7, so the two do not differ by the label's tare of 1.0.
    EXPECT_NEAR(static_cast<double>(e.pesoLiquido), 23.2, 1e-9);
    EXPECT_NEAR(static_cast<double>(e.pesoBruto), 23.7, 1e-9);
    EXPECT_EQ(e.qtdPcMinima, 2);
    EXPECT_EQ(e.qtdPcMaxima, 12);
    EXPECT_EQ(e.especieMovimento, QStringLiteral("PRD"));
    EXPECT_EQ(e.tipoMovimento, 1);
    EXPECT_EQ(e.dataProducao, hoje());
    EXPECT_EQ(e.dataImpressa, hoje());
    EXPECT_EQ(e.dataValidade, hoje() + 30);
    EXPECT_EQ(e.dataAbate.toDouble(), hoje() - 2);
    // Freezing days count from today, not from the slaughter date, which would give hoje() + 3.
    EXPECT_EQ(e.dataCongelamento.toDouble(), hoje() + 5);
    EXPECT_EQ(e.sexo.toString(), QStringLiteral("M"));
    EXPECT_EQ(e.idTabelaPcp.toInt64(), b.ordem);
    EXPECT_EQ(e.idItemTabelaPcp.toInt64(), b.item);
    EXPECT_TRUE(e.idOrdemVenda.isEmptyOrNull());
    EXPECT_EQ(e.sequencialProduto, b.produto);
    EXPECT_EQ(e.codigoProduto, QString::number(b.codigoProduto));
    EXPECT_EQ(e.idLinhaProducao, b.linha);
    EXPECT_EQ(e.origemProcessoLinha, QStringLiteral("D"));
    // The flag is true when generica is zero, the reverse of what its name suggests.
    EXPECT_TRUE(e.OrdemProducaoGenerica == (t.generica == 0));
    EXPECT_TRUE(e.codigoCliente.isNull());
}

TEST_F(Etiqueta, LoteDeReprocessoUsaAEspecieEOTipoDeReprocesso) {
    const auto b = db.basicPlant();
    const Id lote = db.parametroLote({{"operacao_lote", "RP"}, {"numero_lote", "0042"}});
    // Linking the lot to the item is what moves the box from PRD and movement 1, seen in the test
    // above, to REP and movement 2.
    db.exec(QStringLiteral("UPDATE kapro_pcp.item_tabela_pcp SET id_parametro_lote = :l"), {{"l", lote}});
    auto& t = iniciar();
    ASSERT_EQ(ler(b.preEtiqueta, 25), QString());
    const TEtiqueta& e = etiquetas.at(0);
    EXPECT_EQ(e.especieMovimento, QStringLiteral("REP"));
    EXPECT_EQ(e.tipoMovimento, 2); // the company's reprocessing movement
    // The lot number is stored as the text "0042" and reaches the label as a number, without its
    // leading zeros.
    EXPECT_EQ(e.numeroLote, 42);
    EXPECT_EQ(e.idParametroLote, lote);
    // The thread holds the reclassification species as well, so REP above shows that the right one
    // of the two was chosen.
    EXPECT_EQ(t.v_especieReclassificacao, QStringLiteral("RCL"));
}

TEST_F(Etiqueta, LinhaDeReprocessoNaoLevaAbateCongelamentoNemSexo) {
    const auto b = db.basicPlant();
    // The item does carry freezing days and a sex, so their absence from the label comes from the
    // line's process type and not from missing data.
    db.exec(QStringLiteral("UPDATE kapro_pcp.item_tabela_pcp SET dias_congelamento = 5, sexo = 'F'"));
    const Id linhaRe = db.linha({{"tipo_processo", "RE"}});
    const Id pe = db.preEtiqueta({{"id_linha_producao", linhaRe}});
    iniciar();
    ASSERT_EQ(ler(b.preEtiqueta, 25), QString()); // chooses the order that the RE line keeps
    ASSERT_EQ(ler(pe, 25), QString());
    // Index 1 is the second box, read on the RE line. Its expiry date is still filled in; only
    // slaughter, freezing and sex are left null.
    const TEtiqueta& e = etiquetas.at(1);
    EXPECT_EQ(e.operacaoProcessoTela, QStringLiteral("RE"));
    EXPECT_EQ(e.dataValidade, hoje() + 30);
    EXPECT_TRUE(e.dataAbate.isNull());
    EXPECT_TRUE(e.dataCongelamento.isNull());
    EXPECT_TRUE(e.sexo.isNull());
}

} // namespace
} // namespace kapro::test
