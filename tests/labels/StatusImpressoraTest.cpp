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

// A label that left is never a failure: the requester hears of the send before the printer has
// the label, and a printer that turns not ready with it leaves the label sent and not confirmed
// (it may print, or print later). A label that never left is not printed, whatever the layout said.
TEST_F(StatusNoTrabalhador, ALabelThatLeftIsNeverAFailure) {
    sim::ImpressoraSimulada& sim = impressora.impressora();
    test::Trabalhador t;
    std::vector<std::size_t> naImpressora;
    std::vector<SaidaEtiqueta> saidas;
    TEtiqueta e = pedido(QStringLiteral("CX1"));
    e.avisos.antesDoEnvio = [&] { naImpressora.push_back(sim.etiquetas().size()); };
    e.avisos.aoConcluir = [&](SaidaEtiqueta saida, const QString&, const QString&) {
        saidas.push_back(saida);
    };
    ASSERT_TRUE(t.rodar(e));
    EXPECT_EQ(naImpressora, std::vector<std::size_t>{0});
    EXPECT_EQ(saidas, std::vector<SaidaEtiqueta>{SaidaEtiqueta::Impressa});
    EXPECT_EQ(t.pausas(), 1);

    // Paper runs out as the label goes: the printer keeps it and prints it once it has paper.
    TEtiqueta semPapel = pedido(QStringLiteral("CX2"));
    semPapel.avisos.antesDoEnvio = [&sim] { sim.definirEstado(EstadoImpressora::SemPapel); };
    ASSERT_TRUE(t.rodar(semPapel));
    EXPECT_EQ(t.conclusao().saida(), SaidaEtiqueta::SemConfirmacao);
    EXPECT_EQ(
        t.conclusao().motivoFalha(),
        QStringLiteral("Etiqueta enviada sem confirmação da impressora (sem papel): verifique a caixa"));
    EXPECT_EQ(t.pausas(), 1); // no confirmation for a label nobody confirmed
    sim.definirEstado(EstadoImpressora::Pronta);
    EXPECT_FALSE(impressora.conexao(1).isEmpty());
    condicaoNova(impressora.endereco(), CondicaoImpressora::Pronta);

    // A send the requester could not record does not happen; a layout that makes no label sends
    // nothing and is not printed.
    TEtiqueta semRegistro = pedido(QStringLiteral("CX3"));
    semRegistro.avisos.antesDoEnvio = [] { throw std::runtime_error("banco indisponível"); };
    ASSERT_TRUE(t.rodar(semRegistro));
    EXPECT_EQ(t.conclusao().saida(), SaidaEtiqueta::NaoImpressa);
    TEtiqueta semLinhas = pedido(QStringLiteral("CX4"));
    semLinhas.idLayoutImpressao =
        static_cast<double>(db.layout({{"sql", "SELECT :NUMERO_CAIXA NUMERO_CAIXA FROM DUAL WHERE 1 = 0"}}));
    ASSERT_TRUE(t.rodar(semLinhas));
    EXPECT_EQ(t.conclusao().saida(), SaidaEtiqueta::NaoImpressa);
    EXPECT_TRUE(t.conclusao().motivoFalha().startsWith(QStringLiteral("Nada foi enviado à impressora")));
    EXPECT_EQ(sim.etiquetas().size(), 2u);
}

// An error pre-label is a spooled request, but its ZPL layout goes to the station's port: that
// printer is asked as for a box label, and gets nothing while it is out of paper.
TEST_F(StatusNoTrabalhador, ASpooledZplLabelIsCheckedLikeABoxLabel) {
    test::Trabalhador t;
    impressora.impressora().definirEstado(EstadoImpressora::SemPapel);
    TEtiqueta e = pedido(QStringLiteral("CX1"));
    e.usaSpoolImpressora = true;
    ASSERT_TRUE(t.rodar(e));
    EXPECT_FALSE(t.conclusao().etiquetaImpressa());
    EXPECT_EQ(t.conclusao().motivoFalha(), QStringLiteral("sem papel"));
    EXPECT_EQ(impressora.impressora().retidas(), 0u); // nothing waits in the printer either
    EXPECT_TRUE(impressora.impressora().etiquetas().empty());
}

// Whether a printer is asked for its status: printers of ZPL layouts by default, printers of text
// layouts (often raw printers that never answer) only when their port says so with "hs".
TEST_F(StatusNoTrabalhador, ThePrinterIsAskedByLayoutKindUnlessItsPortSays) {
    const auto texto = static_cast<double>(test::layoutTextoDoisRegistros(db, "SELECT 1 PESO FROM DUAL"));
    const struct {
        const char* nome;
        bool layoutTexto;
        const char* opcao;
        bool impressa;
    } casos[] = {
        {"ZPL layout: asked", false, "", false},
        {"ZPL layout, hs=0: not asked", false, "?hs=0", true},
        {"text layout: not asked", true, "", true},
        {"text layout, hs=1: asked", true, "?hs=1", false},
    };
    impressora.impressora().definirSilencio(true); // a printer that never answers "~HS"
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        test::Trabalhador t;
        TEtiqueta e = pedido(QStringLiteral("CX"));
        e.portaImpressora += QLatin1String(c.opcao);
        if (c.layoutTexto)
            e.idLayoutImpressao = texto;
        ASSERT_TRUE(t.rodar(e));
        EXPECT_EQ(t.conclusao().etiquetaImpressa(), c.impressa);
        if (!c.impressa) {
            EXPECT_EQ(t.conclusao().motivoFalha(), QStringLiteral("sem resposta"));
        }
    }
    EXPECT_EQ(impressora.impressora().etiquetas().size(), 2u);
}

} // namespace
} // namespace kapro
