// Product details, limits, dates, tare, and the piece and weight rules.
#include "checks_ambiente.h"

namespace kapro::test {
namespace {

using Produto = LeituraTest;

// Checks the weights, tares, piece counts and validity date that a reading derives from the
// product, its item, the packaging and the company parameters. Most cases set those rows, start
// the thread and pass a box through ler, then compare either the error code or the thread's
// computed fields. An accepted reading uses up its pre-label while a rejected one leaves it free,
// so rejected cases come first and a new pre-label is made after a success.
TEST_F(Produto, LimitesDoPesoBrutoEPesoLiquidoGravado) {
    const auto b = db.basicPlant();
    db.exec(QStringLiteral("UPDATE kapro_ven.produto SET peso_bruto = 10"));
    db.exec(QStringLiteral("UPDATE kapro_pcp.item_tabela_pcp SET tara_embalagem = 0.345"));
    auto& t = iniciar();
    // 12.345 lies between the limits of 7 and 17 that a gross weight of 10 gives, and 12.345 less
    // the tare of 0.345 leaves 12.0 to store.
    EXPECT_EQ(ler(b.preEtiqueta, 12.345), QString());
    EXPECT_DOUBLE_EQ(t.peso_minimo, 7);
    EXPECT_DOUBLE_EQ(t.peso_maximo, 17);
    EXPECT_DOUBLE_EQ(t.p_tara, 0.345);
    EXPECT_NEAR(t.Peso_Gravar, 12.0, 1e-9);
}

TEST_F(Produto, ErrosDePecasEPeso) {
    const auto b = db.basicPlant();
    db.exec(
        QStringLiteral("UPDATE kapro_pcp.item_tabela_pcp SET qtd_minima_pecas = 1, qtd_maxima_pecas = 12, "
                       "limite_minimo_peso = 10, limite_maximo_peso = 20"));
    iniciar();
    const struct {
        int pecas;
        double quilos;
        const char* erro;
    } casos[] = {
        {0, 15, "ERROR_0011"}, {13, 15, "ERROR_0012"}, {5, 9.99, "ERROR_0008"}, {5, 20.01, "ERROR_0009"},
        {5, 15, ""},
    };
    // The table's order matters: four rejected readings share one pre-label, and the accepted 5
    // pieces at 15 kg come last because they consume it.
    for (const auto& c : casos)
        EXPECT_EQ(codigo(ler(leituraComPecas(b.preEtiqueta, c.quilos, c.pecas))), QLatin1String(c.erro))
            << c.pecas << " " << c.quilos;
}

TEST_F(Produto, PesoLiquidoNoLimiteNaoFalhaPorFracaoBinaria) {
    const auto b = db.basicPlant();
    db.exec(QStringLiteral(
        "UPDATE kapro_pcp.item_tabela_pcp SET tara_embalagem = 0.8, limite_minimo_peso = 19.6, "
        "limite_maximo_peso = 25"));
    auto& t = iniciar();
    EXPECT_EQ(ler(b.preEtiqueta, 20.4), QString()); // 20.4 - 0.8 is 19.599999... in binary
    // Exact equality on purpose: the net weight must be the same double as 19.6, so the binary
    // remainder has to be rounded away before both the limit check and the storing.
    EXPECT_EQ(t.Peso_Gravar, 19.6);
}

TEST_F(Produto, PesoPadraoDentroDaFaixaGravaOPadrao) {
    const auto b = db.basicPlant();
    // The variations are absolute kilograms around the net weight: 10 - 0.2 and 10 + 0.3 accept
    // 9.8 to 10.3.
    db.exec(QStringLiteral(
        "UPDATE kapro_ven.produto SET permite_peso_padrao = 1, tipo_peso_padrao = 'V', "
        "peso_liquido = 10, variacao_peso_padrao_minimo = 0.2, variacao_peso_padrao_maximo = 0.3"));
    auto& t = iniciar();
    EXPECT_EQ(ler(b.preEtiqueta, 10.25), QString());
    // The standard 10 is what gets stored, while the 10.25 really weighed survives in
    // vPesoPadraoReal.
    EXPECT_DOUBLE_EQ(t.Peso_Gravar, 10);
    EXPECT_DOUBLE_EQ(t.vPesoPadraoReal, 10.25);
    // The first pre-label is spent. This one serves both rejected weights, each 0.01 outside the
    // range.
    const Id outra = db.preEtiqueta();
    EXPECT_EQ(codigo(ler(outra, 10.31)), QStringLiteral("ERROR_0015"));
    EXPECT_EQ(codigo(ler(outra, 9.79)), QStringLiteral("ERROR_0015"));
}

TEST_F(Produto, EmbalagemPlasticaDescontaDaTara) {
    const auto b = db.basicPlant();
    const Id emb =
        db.embalagem({{"peso", 0.5}, {"utiliza_embalagem_plastica", 1}, {"peso_embalagem_plastica", 0.1}});
    db.exec(QStringLiteral("UPDATE kapro_ven.produto SET id_embalagem = :e"), {{"e", emb}});
    db.exec(QStringLiteral("UPDATE kapro_pcp.item_tabela_pcp SET tara_embalagem = 1"));
    auto& t = iniciar();
    EXPECT_EQ(ler(b.preEtiqueta, 25), QString());
    EXPECT_DOUBLE_EQ(t.taraAgregada, 0.5);
    EXPECT_DOUBLE_EQ(t.peso_embalagem_agregado, 0.1);
    EXPECT_NEAR(t.p_tara, 0.6, 1e-9); // 1 lowered by 0.5 - 0.1
}

TEST_F(Produto, ProdutoCcoUsaAsTarasDaEmpresaQuandoNaoTemAsSuas) {
    const auto b = db.basicPlant();
    db.exec(QStringLiteral("UPDATE kapro_ven.produto SET tipo_classificacao = 'CCO', tara_carretilha = 0, "
                           "utiliza_gancheira = 1, tara_gancheira = 0.4"));
    // Both company tares are non-zero, so the results show where each value came from: the
    // product's 0 counts as not set and gives way to 1.5, its own 0.4 wins over 0.9, and together
    // they make 1.9.
    db.exec(QStringLiteral("UPDATE kapro_pcp.parametros SET tara_carretilha = 1.5, tara_gancheira = 0.9"));
    auto& t = iniciar();
    EXPECT_EQ(ler(b.preEtiqueta, 25), QString());
    EXPECT_DOUBLE_EQ(t.p_pesoCarretilha, 1.5);
    EXPECT_DOUBLE_EQ(t.p_pesoGancheira, 0.4);
    EXPECT_DOUBLE_EQ(t.p_tara, 1.9);
}

TEST_F(Produto, ItemConcluidoEhErro0016) {
    // The box that reaches the item's quantity concludes it; a reprocessing line keeps that order.
    const auto b = db.basicPlant();
    // Counted in units with a target of 1, so a single box completes the item whatever it weighs.
    db.exec(QStringLiteral(
        "UPDATE kapro_pcp.item_tabela_pcp SET tipo_unidade_medida = 'U', quantidade_produzir = 1"));
    const Id linhaRe = db.linha({{"tipo_processo", "RE"}});
    const Id pe = db.preEtiqueta({{"id_linha_producao", linhaRe}});
    iniciar();
    // An assertion, because the second reading can only meet a concluded item if this one was
    // recorded.
    ASSERT_EQ(ler(b.preEtiqueta, 25), QString());
    EXPECT_EQ(ler(pe, 25), QStringLiteral("ERROR_0016: Item já concluído!"));
}

TEST_F(Produto, ControleDePecasPelaMateriaPrima) {
    const auto b = db.basicPlant();
    db.destino({{"utiliza_controle_peca", 1}}); // domestic: applies to items without a sales order
    const Id linhaDesossa = db.linha({{"tipo_processo", "D"}});
    // Links the deboning line to the order being produced, so that the heads weighed there count
    // as raw material for it.
    const Id op = db.insert(QStringLiteral("kapro_pcp.ordem_producao"),
                            {{"id_tabela_pcp", b.ordem}, {"id_linha_producao", linhaDesossa}},
                            QStringLiteral("id_ordem_producao"));
    db.insert(QStringLiteral("kapro_pec.pesagem_desossa"),
              {{"id_ordem_producao", op}, {"quantidade_cabecas", 3.5}}, QStringLiteral("id_pesagem_desossa"));
    auto& t = iniciar();
    // 4 pieces exceed the 3.5 heads available and 3 do not. The refusal has to come first, while
    // the pre-label is still free.
    EXPECT_EQ(codigo(ler(leituraComPecas(b.preEtiqueta, 25, 4))), QStringLiteral("ERROR_0017"));
    EXPECT_TRUE(t.utilizaControlePC);
    EXPECT_EQ(ler(leituraComPecas(b.preEtiqueta, 25, 3)), QString());

    db.exec(QStringLiteral("UPDATE kapro_pcp.linha_producao SET desativar_controle_pc_produz = 1"));
    // The first pre-label went with the accepted 3 pieces. 9 is far above 3.5, so only the switch
    // can let it through.
    const Id outra = db.preEtiqueta({{"id_linha_producao", b.linha}});
    EXPECT_EQ(ler(leituraComPecas(outra, 25, 9)), QString()); // the line switches the control off
}

TEST_F(Produto, ValidadeSemDiasNoItemNemNoProduto) {
    const auto b = db.basicPlant();
    db.exec(QStringLiteral("UPDATE kapro_pcp.item_tabela_pcp SET dias_validade = NULL"));
    db.exec(QStringLiteral("UPDATE kapro_ven.produto SET dias_validade = 0"));
    auto& t = iniciar();
    // The outcome is left unchecked; only the date matters here. The item's NULL falls back to the
    // product, whose 0 is a real value meaning the same day.
    ler(b.preEtiqueta, 25);
    EXPECT_EQ(t.data_Validade.toDouble(), t.p_data); // the product's 0 days

    db.exec(QStringLiteral("UPDATE kapro_ven.produto SET dias_validade = NULL"));
    const Id outra = db.preEtiqueta();
    // Drives the steps by hand and stops at the product, so nothing after the selection has to
    // cope with a missing date. Decoding must precede the selection, which takes FCodigoProduto
    // from the decoded reading.
    t.ZeraVariaveisThread();
    t.FRetorno = db.leitura(outra, 25);
    t.DecodificarLeitura();
    t.SelecionarProduto(t.FCodigoProduto);
    // NULL in both places means no validity date at all, unlike the 0 above.
    EXPECT_TRUE(t.data_Validade.isNull());
}

} // namespace
} // namespace kapro::test
