// Decoding of the reading string and the pre-label checks.
#include "checks_ambiente.h"

namespace kapro::test {
namespace {

using Decodificacao = LeituraTest;

// Follows one good reading from text to decoded fields. The thread state is read directly, because
// an empty error alone would not show which fields were set.
TEST_F(Decodificacao, LeituraBoaDecodificaOsCamposEAOrigem) {
    const auto b = db.basicPlant();
    auto& t = iniciar();
    EXPECT_EQ(ler(b.preEtiqueta, 25.345), QString());
    EXPECT_EQ(t.FCodigoProduto, QString::number(b.codigoProduto));
    // Compared as text: the pre-label number keeps its leading zeros up to ten digits, so 123
    // would be 0000000123.
    EXPECT_EQ(t.FNumeroCaixa, QStringLiteral("%1").arg(b.preEtiqueta, 10, 10, QLatin1Char('0')));
    EXPECT_EQ(t.vLinhaProducao, b.linha);
    EXPECT_EQ(t.Operacao, QStringLiteral("D"));
    EXPECT_EQ(t.Origem, QStringLiteral("P"));
    EXPECT_EQ(t.codigo_almoxarifado, 10); // the line's production warehouse
}

TEST_F(Decodificacao, ErrosDaPreEtiquetaEDoPeso) {
    const auto b = db.basicPlant();
    const Id usada = db.preEtiqueta();
    // The production row is what marks this pre-label as already used, the ERROR_0005 case below.
    db.producaoAutomatica({{"id_pre_etiqueta", usada}, {"id_lote_entrada", 1}});
    const Id inativa = db.linha({{"ativa", 0}});
    const Id naLinhaInativa = db.preEtiqueta({{"id_linha_producao", inativa}});
    // Both faults hold for this box, so its case pins which of the two checks wins.
    const Id amostraPendente = db.preEtiqueta({{"id_linha_producao", inativa}, {"amostra", "S"}});
    auto& t = iniciar();
    const QString boa = db.leitura(b.preEtiqueta, 25);
    // Characters 0 to 8 hold the product code and 9 to 18 the pre-label number; replacing just the
    // latter keeps product, pieces and weight valid.
    const QString inexistente = boa.left(9) + QStringLiteral("0000099999") + boa.mid(19);
    EXPECT_EQ(ler(inexistente),
              QStringLiteral("ERROR_0004: Código não gerado no encaixotamento (Caixa não existe)"));
    EXPECT_EQ(t.vLinhaProducao, 0);
    // Each case spoils one thing. The weight starts at character 25, so the last three give it as
    // zero, as letters and not at all.
    const struct {
        QString leitura;
        const char* erro;
    } casos[] = {
        {QStringLiteral("000000000") + boa.mid(9), "ERROR_0001"},
        {boa.left(9) + QStringLiteral("0000000000") + boa.mid(19), "ERROR_0001"},
        {db.leitura(usada, 12), "ERROR_0005"},
        {db.leitura(naLinhaInativa, 12), "ERROR_0014"},
        {db.leitura(amostraPendente, 12), "ERROR_0018"}, // outweighs the inactive line
        {boa.left(25) + QStringLiteral("0g"), "ERROR_0002"},
        {boa.left(25) + QStringLiteral("abcg"), "ERROR_0002"},
        {boa.left(25), "ERROR_0002"},
    };
    // The cases share one thread, so each also depends on ler() clearing what the previous failure
    // left. Only the ten characters of the code are compared.
    for (const auto& c : casos)
        EXPECT_EQ(codigo(ler(c.leitura)), QLatin1String(c.erro)) << c.leitura.toStdString();
}

// A misread label (letters where the product code, the pre-label number or the pieces go) is a
// failed reading of the pre-label; the next good box still passes, in either mode.
TEST_F(Decodificacao, LetrasNosNumerosDaPreEtiquetaSaoNaoLeituraEALinhaSegue) {
    const auto b = db.basicPlant();
    auto& t = iniciar();
    const QString boa = db.leitura(b.preEtiqueta, 25);
    const QString ilegiveis[] = {
        QStringLiteral("00000A000") + boa.mid(9),
        boa.left(9) + QStringLiteral("00000000A1") + boa.mid(19),
        boa.left(22) + QStringLiteral("1x") + boa.mid(24),
    };
    for (const char* esteira : {"", "Asuan"}) {
        // Set once for several readings: the mode survives the reset at the start of ler(), so it
        // must be cleared by hand before the good box.
        t.vEsteira = QString::fromLatin1(esteira);
        for (const QString& leitura : ilegiveis)
            EXPECT_EQ(ler(leitura), QStringLiteral("ERROR_0001: Não leitura de pré-etiqueta na balança"))
                << leitura.toStdString() << " esteira " << esteira;
    }
    t.vEsteira.clear();
    EXPECT_EQ(ler(boa), QString());
    EXPECT_EQ(t.FCodigoProduto, QString::number(b.codigoProduto));
}

TEST_F(Decodificacao, PecasSoSaoExigidasNoModoPlc) {
    const auto b = db.basicPlant();
    auto& t = iniciar();
    const QString semPecas = leituraComPecas(b.preEtiqueta, 12, 0);
    db.item({{"qtd_minima_pecas", 0.0}});
    // Only ERROR_0010 is ruled out here; the reading may still end in another error.
    EXPECT_NE(codigo(ler(semPecas)), QStringLiteral("ERROR_0010"));
    t.vEsteira = QStringLiteral("Asuan");
    EXPECT_EQ(ler(semPecas), QStringLiteral("ERROR_0010: Não leitura de quantidade de peças"));
}

TEST_F(Decodificacao, ProcessoDesconhecidoMantemAOrigemAnterior) {
    const auto b = db.basicPlant();
    const Id linhaX = db.linha({{"tipo_processo", "X"}});
    const Id outra = db.preEtiqueta({{"id_linha_producao", linhaX}});
    auto& t = iniciar();
    ler(b.preEtiqueta, 25);
    // Without a P from the first box, the final check would prove nothing about carrying it over.
    ASSERT_EQ(t.Origem, QStringLiteral("P"));
    ler(outra, 12);
    EXPECT_EQ(t.Operacao, QStringLiteral("X"));
    EXPECT_EQ(t.Origem, QStringLiteral("P"));
}

TEST_F(Decodificacao, AlmoxarifadoSemProcessoNemLinhaVemDaOrdemDaLeitura) {
    db.basicPlant();
    const Id linha = db.linha({{"codigo_almoxarifado_producao", Variant::null()}});
    // No WHERE, so whichever material the reading reaches gives 42, distinct from the 10 of the
    // plant's own line.
    db.exec(QStringLiteral("UPDATE kapro_mat.material SET codigo_almoxarifado = 42"));
    const Id pe = db.preEtiqueta({{"id_linha_producao", linha}});
    db.ordem({{"id_linha_producao", linha}});
    db.item();
    auto& t = iniciar();
    EXPECT_EQ(ler(pe, 25), QString());
    EXPECT_EQ(t.codigo_almoxarifado, 42);
}

} // namespace
} // namespace kapro::test
