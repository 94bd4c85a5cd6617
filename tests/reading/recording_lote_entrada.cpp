// Recording a box: the lot entry, the production-log row, the item's conclusion, the box number,
// and a reading's writes as one transaction.
#include "checks_ambiente.h"

namespace kapro::test {
namespace {

// Adds to the reading fixture a way to check the stored lot entry column by column. The tests
// compare that row with the label request and the production log, which must agree with it.
class Registro : public LeituraTest {
protected:
    // The lot entry's row, by column.
    std::map<QString, Variant> loteEntrada() {
        TQuery q;
        q.setSql(QStringLiteral("SELECT * FROM kapro_pcp.lote_entrada"));
        q.open();
        // Callers must have recorded exactly one box. The check is an EXPECT because GoogleTest's
        // ASSERT macros cannot be used in a function that returns a value.
        EXPECT_EQ(q.recordCount(), 1);
        std::map<QString, Variant> linha;
        // Names are put in lower case so that lookups do not depend on the case the database
        // reports; tests must therefore use lower-case keys.
        for (int i = 0; i < q.fieldCount(); ++i)
            linha[q.field(i).fieldName().toLower()] = q.field(i).value();
        return linha;
    }
};

TEST_F(Registro, LoteEntradaComTodasAsColunasELinhaDeSucesso) {
    const auto b = db.basicPlant();
    db.exec(QStringLiteral("UPDATE kapro_pcp.item_tabela_pcp SET tara_embalagem = 0.5, dias_validade = 10"));
    auto& t = iniciar();
    // The reading is kept as text because it is used three times: to record the box, to find it in
    // string_plc, and to read the same pre-label again at the end.
    const QString leitura = db.leitura(b.preEtiqueta, 25.5);
    const double antes = nowDateTime();
    ASSERT_EQ(ler(leitura), QString());

    auto le = loteEntrada();
    EXPECT_EQ(le["id_lote_entrada"].toInt64(), static_cast<std::int64_t>(t.vIdLoteEntrada));
    EXPECT_EQ(le["numero_caixa"].toString(), QStringLiteral("00000001"));
    EXPECT_EQ(le["data_producao"].toDouble(), hoje());
    EXPECT_EQ(le["sequencial_produto"].toInt64(), b.produto);
    // 25.5 read less the 0.5 packaging tare gives 25.0.
    EXPECT_DOUBLE_EQ(le["peso"].toDouble(), 25.0);
    EXPECT_EQ(le["tipo_movimento"].toInt(), 1);
    EXPECT_EQ(le["especie_movimento"].toString(), QStringLiteral("PRD"));
    // The 10 days set on the item decide the expiry date.
    EXPECT_EQ(le["data_validade"].toDouble(), hoje() + 10);
    EXPECT_EQ(le["quantidade"].toInt(), 10);
    EXPECT_EQ(le["tipo_embalagem"].toString(), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(le["tara_total"].toDouble(), 0.5);
    for (const char* zero : {"estorno", "segunda_via", "reprocessamento", "reimpressao", "liberado",
                             "utiliza_processo_producao", "peso_recipiente", "qtde_vara", "tara_total_vara"})
        EXPECT_EQ(le[QLatin1String(zero)].toInt(), 0) << zero;
    EXPECT_EQ(le["producao"].toInt(), 1);
    EXPECT_EQ(le["codigo_almoxarifado"].toInt(), 10);
    EXPECT_DOUBLE_EQ(le["tara_embalagem"].toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(le["tara_caixa"].toDouble(), 0);
    // The second of slack lets a timestamp stored without its fraction still pass.
    EXPECT_GE(le["data_etiqueta"].toDouble(), antes - kOneSecond);
    // The creator is the database session's user, not a name held by the thread.
    EXPECT_EQ(le["usuario_criacao"].toString(),
              db.scalar(QStringLiteral("SELECT USER FROM DUAL")).toString());
    EXPECT_EQ(le["id_idioma"].toInt(), 1);
    EXPECT_EQ(le["data_impressa"].toDouble(), hoje());
    EXPECT_TRUE(le["sexo"].isEmptyOrNull());
    EXPECT_EQ(le["origem"].toString(), QStringLiteral("P"));
    EXPECT_EQ(le["nome_terminal"].toString(), t.vNomeEstacao);
    EXPECT_EQ(le["id_tabela_pcp"].toInt64(), b.ordem);
    EXPECT_EQ(le["id_item_tabela_pcp"].toInt64(), b.item);
    // A missing lot is stored as 0, while a missing sales order, checked below, stays empty.
    EXPECT_EQ(le["id_parametro_lote"].toInt(), 0);
    EXPECT_EQ(le["id_linha_producao"].toInt64(), b.linha);
    EXPECT_EQ(le["codigo_sif"].toString(), QStringLiteral("1234"));
    EXPECT_TRUE(le["id_ordem_venda"].isEmptyOrNull());
    EXPECT_EQ(le["data_abate"].toDouble(), hoje()); // no slaughter date: the server's day
    EXPECT_TRUE(le["peso_padrao_real"].isEmptyOrNull());
    EXPECT_TRUE(le["id_processo"].isEmptyOrNull());

    // All the conditions sit in one WHERE clause, so a single wrong column makes the count 0. The
    // row must carry the raw reading and the links to the lot entry, pre-label, order and line.
    EXPECT_EQ(db.count(QStringLiteral("kapro_pcp.producao_automatica"),
                       QStringLiteral("mensagem_erro = 'Gerado Lote Entrada' AND id_lote_entrada = :le AND "
                                      "id_pre_etiqueta = :pe AND id_tabela_pcp = :op AND string_plc = :s AND "
                                      "id_linha_producao = :l AND data_producao = :d"),
                       {{"le", le["id_lote_entrada"]},
                        {"pe", b.preEtiqueta},
                        {"op", b.ordem},
                        {"s", leitura},
                        {"l", b.linha},
                        {"d", Variant::dateTime(hoje())}}),
              1);
    ASSERT_EQ(etiquetas.size(), 1u);
    EXPECT_EQ(etiquetas[0].numeroCaixa, QStringLiteral("00000001"));
    // The pre-label is used now.
    EXPECT_EQ(codigo(ler(leitura)), QStringLiteral("ERROR_0005"));
}

// The weight read, 20.5, is 0.5 from the standard 20 and within the variation of 1. The lot entry
// then takes 20 as its weight and keeps the measured 20.5 in peso_padrao_real, which stays empty
// for products without a standard weight.
TEST_F(Registro, PesoPadraoEIdiomaDaTela) {
    const auto b = db.basicPlant();
    db.exec(QStringLiteral(
        "UPDATE kapro_ven.produto SET permite_peso_padrao = 1, tipo_peso_padrao = 'V', "
        "peso_liquido = 20, variacao_peso_padrao_minimo = 1, variacao_peso_padrao_maximo = 1"));
    auto& t = iniciar();
    // The language is set on the thread and must reach both the lot entry and the label; the first
    // test, which leaves it alone, gets 1.
    t.idioma = 3;
    ASSERT_EQ(ler(b.preEtiqueta, 20.5), QString());
    auto le = loteEntrada();
    EXPECT_DOUBLE_EQ(le["peso"].toDouble(), 20);
    EXPECT_DOUBLE_EQ(le["peso_padrao_real"].toDouble(), 20.5);
    EXPECT_EQ(le["id_idioma"].toInt(), 3);
    EXPECT_EQ(etiquetas.at(0).idIdioma.toInt(), 3);
}

TEST_F(Registro, NumeroDaCaixaComCodigoDaFabrica) {
    const auto b = db.basicPlant();
    db.exec(QStringLiteral("UPDATE kapro_pcp.parametro_numero_etiqueta SET formato_numero_caixa = '000000', "
                           "imprime_empresa = 1"));
    auto& t = iniciar();
    ASSERT_EQ(ler(b.preEtiqueta, 25), QString());
    // The six-digit format gives 000001, and the factory code 7 follows as three digits, 007.
    EXPECT_EQ(loteEntrada()["numero_caixa"].toString(), QStringLiteral("000001007"));

    // The code changes after the thread has already recorded a box, so the next number must be
    // built from the current row and not from a value kept since the start.
    db.exec(QStringLiteral("UPDATE kapro_pcp.linha_producao SET codigo_fabrica = 'X'"));
    EXPECT_EQ(t.GerarNumeroCaixa(), QString()); // a factory code that is no number: no box number
}

// One unit is enough to complete this item. A box taken with a conveyor set leaves it at 'A'; the
// next one, with vEsteira empty (scale mode), moves it to 'C'. The conveyor case has to come
// first, while the item is still open.
TEST_F(Registro, ItemPorUnidadeConcluiSoNoModoBalanca) {
    const auto b = db.basicPlant();
    db.exec(QStringLiteral(
        "UPDATE kapro_pcp.item_tabela_pcp SET tipo_unidade_medida = 'U', quantidade_produzir = 1"));
    // A second pre-label is needed because one that has been recorded is refused with ERROR_0005.
    const Id segunda = db.preEtiqueta();
    auto& t = iniciar();
    t.vEsteira = QStringLiteral("Asuan");
    ASSERT_EQ(ler(b.preEtiqueta, 25), QString());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT situacao FROM kapro_pcp.item_tabela_pcp")).toString(),
              QStringLiteral("A"));
    t.vEsteira.clear();
    ASSERT_EQ(ler(segunda, 25), QString());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT situacao FROM kapro_pcp.item_tabela_pcp")).toString(),
              QStringLiteral("C"));
}

TEST_F(Registro, FalhaDepoisDaPrimeiraEscritaNaoDeixaNada) {
    const auto b = db.basicPlant();
    // The separation-lot destination and the sales order make the reading write a separation lot,
    // and the quantity of one makes it conclude the item. Without them there would be fewer
    // earlier writes to undo.
    db.destino({{"utiliza_separacao_lote", 1}});
    const Id ov = db.ordemVenda();
    db.exec(QStringLiteral(
                "UPDATE kapro_pcp.item_tabela_pcp SET id_ordem_venda = :ov, tipo_unidade_medida = 'U', "
                "quantidade_produzir = 1"),
            {{"ov", ov}});
    auto& t = iniciar();
    // The production-log row is the reading's last write: the separation lot, the pre-label, the
    // lot entry and the item's conclusion come before it.
    t.Q_InsereProducao_Automatica->setSql(
        QStringLiteral("insert into kapro_pcp.tabela_inexistente (x) values (:x)"));
    // A database failure leaves ler as an exception, unlike a refused box, which returns its error
    // text.
    EXPECT_ANY_THROW(ler(b.preEtiqueta, 25));
    EXPECT_EQ(db.count(QStringLiteral("kapro_pcp.lote_entrada")), 0);
    EXPECT_EQ(db.count(QStringLiteral("kapro_pcp.lote_separacao")), 0);
    // The pre-label row existed before the reading, so the check is on its link to the separation
    // lot and not on the number of rows.
    EXPECT_EQ(
        db.count(QStringLiteral("kapro_pcp.pre_etiqueta"), QStringLiteral("id_lote_separacao IS NOT NULL")),
        0);
    // Had the reading gone through, the one-unit item would be at 'C'.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT situacao FROM kapro_pcp.item_tabela_pcp")).toString(),
              QStringLiteral("A"));
    EXPECT_TRUE(etiquetas.empty());
}

TEST_F(Registro, FalhaAoMontarAEtiquetaEhErro9992EMantemOLote) {
    const auto b = db.basicPlant();
    db.exec(QStringLiteral("UPDATE kapro_pcp.item_tabela_pcp SET dias_validade = NULL"));
    // Shelf life is cleared on the item and on the product, so neither can supply the days for the
    // label's expiry date.
    db.exec(QStringLiteral("UPDATE kapro_ven.produto SET dias_validade = NULL"));
    auto& t = iniciar();
    // A failure while building the label is returned as an error text and not thrown. The box is
    // already recorded by then, so its lot entry stays, in contrast to the test above.
    EXPECT_EQ(ler(b.preEtiqueta, 25), QStringLiteral("ERROR_9992: Erro na impressão da etiqueta testeira"));
    EXPECT_TRUE(etiquetas.empty());
    EXPECT_EQ(db.count(QStringLiteral("kapro_pcp.lote_entrada")), 1);
    // The error row names both the lot entry and the pre-label, so the box that has no label can
    // be traced.
    EXPECT_EQ(
        db.count(QStringLiteral("kapro_pcp.producao_automatica"),
                 QStringLiteral("mensagem_erro = :m AND id_lote_entrada = :le AND id_pre_etiqueta = :pe"),
                 {{"m", t.vERRO}, {"le", t.vIdLoteEntrada}, {"pe", b.preEtiqueta}}),
        1);
}

} // namespace
} // namespace kapro::test
