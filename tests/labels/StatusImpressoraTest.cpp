// The printer's status before and after a label: the "~HS" answer, the query with its timeout, the
// once-per-condition operator message and the kept outcome of each label run.
#include "labels/StatusImpressora.h"
#include "ReceptorTcp.h"
#include "Trabalhador.h"
#include "fixtures/DbFixture.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace kapro {
namespace {

using sim::EstadoImpressora;

TEST(StatusImpressora, EachAnswerReadsAsItsCondition) {
    const struct {
        EstadoImpressora estado;
        CondicaoImpressora condicao;
        const char* texto;
    } casos[] = {
        {EstadoImpressora::Pronta, CondicaoImpressora::Pronta, ""},
        {EstadoImpressora::SemPapel, CondicaoImpressora::SemPapel, "sem papel"},
        {EstadoImpressora::CabecaAberta, CondicaoImpressora::CabecaAberta, "cabeça aberta"},
        {EstadoImpressora::Pausada, CondicaoImpressora::Pausada, "em pausa"},
        {EstadoImpressora::SemRibbon, CondicaoImpressora::SemRibbon, "sem ribbon"},
        {EstadoImpressora::BufferCheio, CondicaoImpressora::BufferCheio, "memória cheia"},
    };
    for (const auto& c : casos) {
        const QByteArray resposta = sim::respostaStatusHs(c.estado);
        EXPECT_EQ(lerRespostaHs(resposta), c.condicao) << resposta.toStdString();
        EXPECT_EQ(textoCondicao(c.condicao), QString::fromUtf8(c.texto));
        // An answer cut anywhere is no answer yet.
        EXPECT_EQ(lerRespostaHs(resposta.left(resposta.size() - 3)), std::nullopt);
    }
    EXPECT_EQ(lerRespostaHs("\x02"
                            "1,2\x03\x02"
                            "3\x03\x02"
                            "4\x03"),
              std::nullopt);
    // Head open and paper out at once: the head is what the operator must see to first.
    QByteArray ambos = sim::respostaStatusHs(EstadoImpressora::SemPapel);
    ambos.replace("001,0,0,", "001,0,1,");
    EXPECT_EQ(lerRespostaHs(ambos), CondicaoImpressora::CabecaAberta);
}

TEST(StatusImpressora, QueryAnswersTimesOutOrLeavesARefusalToTheSend) {
    test::ReceptorTcp impressora;
    EXPECT_EQ(consultarStatusImpressora(impressora.endereco()), CondicaoImpressora::Pronta);
    impressora.impressora().definirEstado(EstadoImpressora::SemPapel);
    EXPECT_EQ(consultarStatusImpressora(impressora.endereco()), CondicaoImpressora::SemPapel);

    impressora.impressora().definirSilencio(true);
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_EQ(consultarStatusImpressora(impressora.endereco(), std::chrono::milliseconds(300)),
              CondicaoImpressora::SemResposta);
    EXPECT_LT(relogio.elapsed(), 3000);
    EXPECT_TRUE(impressora.impressora().etiquetas().empty()); // a query is never a label

    const QString recusada = [] {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        return QStringLiteral("tcp://127.0.0.1:%1").arg(s.serverPort());
    }();
    EXPECT_EQ(consultarStatusImpressora(recusada), std::nullopt);
}

TEST(StatusImpressora, AConditionIsNewOnceUntilThePrinterIsReadyAgain) {
    const QString a = QStringLiteral("tcp://10.0.0.1:9100");
    const QString b = QStringLiteral("tcp://10.0.0.2:9100");
    EXPECT_TRUE(condicaoNova(a, CondicaoImpressora::SemPapel));
    EXPECT_FALSE(condicaoNova(a, CondicaoImpressora::SemPapel));
    EXPECT_TRUE(condicaoNova(b, CondicaoImpressora::SemPapel)); // each printer for itself
    EXPECT_TRUE(condicaoNova(a, CondicaoImpressora::CabecaAberta));
    EXPECT_FALSE(condicaoNova(a, CondicaoImpressora::Pronta));
    EXPECT_TRUE(condicaoNova(a, CondicaoImpressora::CabecaAberta));
    condicaoNova(a, CondicaoImpressora::Pronta);
    condicaoNova(b, CondicaoImpressora::Pronta);
}

class StatusNoTrabalhador : public test::DbFixtureTest {
protected:
    void SetUp() override {
        db.empresa();
        db.parametros();
        linha = db.linha();
        layout = db.layout();
    }
    void TearDown() override { condicaoNova(impressora.endereco(), CondicaoImpressora::Pronta); }

    TEtiqueta pedido(const QString& caixa) {
        TEtiqueta e{};
        e.imprimeTesteira = true;
        e.qtdEtiquetas = 1;
        e.numeroCaixa = caixa;
        e.portaImpressora = impressora.endereco();
        e.idLayoutImpressao = static_cast<double>(layout);
        e.idLinhaProducao = static_cast<long double>(linha);
        e.codigoEmpresa = 1;
        return e;
    }

    test::ReceptorTcp impressora;
    test::Id linha = 0;
    test::Id layout = 0;
};

TEST_F(StatusNoTrabalhador, PaperOutIsToldOnceNothingIsSentAndEachBoxKeepsItsFailure) {
    test::Trabalhador t;
    impressora.impressora().definirEstado(EstadoImpressora::SemPapel);
    for (const char* caixa : {"CX1", "CX2", "CX3"}) {
        ASSERT_TRUE(t.rodar(pedido(QString::fromLatin1(caixa))));
        EXPECT_FALSE(t.conclusao().etiquetaImpressa()) << caixa;
        EXPECT_EQ(t.conclusao().motivoFalha(), QStringLiteral("sem papel")) << caixa;
    }
    ASSERT_EQ(t.mensagens().size(), 1u);
    EXPECT_EQ(t.mensagens()[0].texto, "Impressora de etiquetas " + impressora.endereco() + ": sem papel!");
    EXPECT_EQ(t.pausas(), 0); // no confirmation for a label that did not come out
    EXPECT_TRUE(impressora.impressora().etiquetas().empty());

    // Paper back: the next box prints, with nothing carried over from the failed ones.
    impressora.impressora().definirEstado(EstadoImpressora::Pronta);
    ASSERT_TRUE(t.rodar(pedido(QStringLiteral("CX4"))));
    EXPECT_TRUE(t.conclusao().etiquetaImpressa());
    EXPECT_EQ(t.conclusao().motivoFalha(), QString());
    EXPECT_EQ(impressora.conexao(0), "^XA^FO20,20^FDCX4^FS^XZ\r\n");
    EXPECT_EQ(t.mensagens().size(), 1u);

    // Out of paper again later: told again.
    impressora.impressora().definirEstado(EstadoImpressora::SemPapel);
    ASSERT_TRUE(t.rodar(pedido(QStringLiteral("CX5"))));
    EXPECT_EQ(t.mensagens().size(), 2u);
}

TEST_F(StatusNoTrabalhador, APrinterThatStopsAnsweringFailsTheLabelAsSemResposta) {
    test::Trabalhador t;
    impressora.impressora().definirSilencio(true);
    ASSERT_TRUE(t.rodar(pedido(QStringLiteral("CX1"))));
    EXPECT_FALSE(t.conclusao().etiquetaImpressa());
    EXPECT_EQ(t.conclusao().motivoFalha(), QStringLiteral("sem resposta"));
    ASSERT_EQ(t.mensagens().size(), 1u);
    EXPECT_TRUE(t.mensagens()[0].texto.endsWith(QStringLiteral(": sem resposta!")));
    EXPECT_TRUE(impressora.impressora().etiquetas().empty());
}

} // namespace
} // namespace kapro
