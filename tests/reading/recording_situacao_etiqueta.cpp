// The kept outcome of each box's label: pending inside the reading's transaction, printed or failed
// once the worker ends, the boxes a stopped station left pending, and the reprint request and log.
#include "ImpressoraSimulada.h"
#include "checks_ambiente.h"
#include "reading/Reimpressao.h"
#include "reading/SituacaoEtiqueta.h"
#include "server/RegistroPesagem.h"
#include "server/VerificacaoPesagem.h"

#include <gtest/gtest.h>

namespace kapro::test {
namespace {

class SituacaoEtiquetaTest : public LeituraTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(impressora.escutar());
        TGeraEtiquetaTesteira::definirExibicaoMensagem(
            [this](const QString& m, int, bool) { mensagens.push_back(m); });
        TGeraEtiquetaTesteira::definirPausaConfirmacao([](std::chrono::milliseconds) {});
    }
    void TearDown() override {
        LeituraTest::TearDown();
        TGeraEtiquetaTesteira::definirExibicaoMensagem(nullptr);
        TGeraEtiquetaTesteira::definirPausaConfirmacao(nullptr);
    }

    // The thread prints for real, with the fixture's ZPL layout, on the simulated printer. It
    // records the box row's state as the worker starts: the reading has committed by then.
    TThreadLeitura& iniciarImprimindo(const Row& layoutDaEtiqueta = {}) {
        const Id layout = db.layout(layoutDaEtiqueta);
        auto& t = iniciar();
        t.criarEtiqueta = [this, layout, &t](const TEtiqueta& e) {
            situacaoAoPedir = situacao(t.vIdProducaoEtiqueta);
            TEtiqueta pedido = e;
            pedido.avisos.antesDoEnvio = [this, original = e.avisos.antesDoEnvio] {
                original();
                if (aoEnviar)
                    aoEnviar();
            };
            pedido.idLayoutImpressao = static_cast<double>(layout);
            pedido.portaImpressora = impressora.endereco();
            return TGeraEtiquetaTesteira::CriarEtq(pedido, false);
        };
        return t;
    }

    Variant situacao(const Variant& id, const char* coluna = "situacao_etiqueta") {
        return db.scalar(QStringLiteral("select %1 from kapro_pcp.producao_automatica "
                                        "where id_producao_automatica = :id")
                             .arg(QLatin1String(coluna)),
                         {{"id", id}});
    }

    sim::ImpressoraSimulada impressora; // served by the waits for the worker on this thread
    std::vector<QString> mensagens;
    Variant situacaoAoPedir;
    std::function<void()> aoEnviar; // after the thread's own notice, before the printer has the label
};

// The line goes on while the printer is out of paper: no window to close, each box recorded without
// its label ('F' "sem papel"), the progress text naming the condition while it lasts.
TEST_F(SituacaoEtiquetaTest, PaperOutFailsEveryBoxAndShowsOnTheProgressTextThenTheNextBoxPrints) {
    const auto b = db.basicPlant();
    auto& t = iniciarImprimindo();
    impressora.definirEstado(sim::EstadoImpressora::SemPapel);

    std::vector<Variant> falhas;
    for (int caixa = 0; caixa < 2; ++caixa) {
        const Id pe = caixa == 0 ? b.preEtiqueta : db.preEtiqueta();
        ASSERT_EQ(ler(pe, 25), QString());
        EXPECT_EQ(situacaoAoPedir.toString(), etiqueta::kPendente);
        EXPECT_EQ(situacao(t.vIdProducaoEtiqueta).toString(), etiqueta::kFalhou);
        EXPECT_EQ(situacao(t.vIdProducaoEtiqueta, "motivo_etiqueta").toString(), QStringLiteral("sem papel"));
        falhas.push_back(t.vIdProducaoEtiqueta);
    }
    EXPECT_TRUE(mensagens.empty());
    EXPECT_TRUE(impressora.etiquetas().empty());
    QCoreApplication::processEvents();
    ASSERT_FALSE(painel.progresso.isEmpty());
    EXPECT_EQ(painel.progresso.last(),
              QStringLiteral("ERP Disponível - Aguardando... Impressora de etiquetas: sem papel - caixas sem "
                             "etiqueta"));
    EXPECT_EQ(painel.linhas().count(QStringLiteral("Impressora de etiquetas: sem papel")), 1);

    // The box after the failed ones prints and is kept as printed; the failed ones stay failed, and
    // the progress text no longer names the printer.
    impressora.definirEstado(sim::EstadoImpressora::Pronta);
    ASSERT_EQ(ler(db.preEtiqueta(), 25), QString());
    EXPECT_EQ(situacao(t.vIdProducaoEtiqueta).toString(), etiqueta::kImpressa);
    EXPECT_TRUE(situacao(t.vIdProducaoEtiqueta, "motivo_etiqueta").isNull());
    EXPECT_EQ(impressora.etiquetas().size(), 1u);
    for (const Variant& id : falhas)
        EXPECT_EQ(situacao(id).toString(), etiqueta::kFalhou);
    QCoreApplication::processEvents();
    EXPECT_EQ(painel.progresso.last(), QStringLiteral("ERP Disponível - Aguardando..."));
}

// Each box's label outcome follows the box's entry in the weighing record, in the station's chain:
// failed with the printer's condition (no layout reached, no values), printed with the values the
// layout got (the alibi number the label printed among them). The record verifies whole.
TEST_F(SituacaoEtiquetaTest, EachOutcomeFollowsItsBoxInTheWeighingRecordWithTheLabelsValues) {
    const auto b = db.basicPlant();
    auto& t = iniciarImprimindo(
        {{"sql", "SELECT :NUMERO_CAIXA NUMERO_CAIXA, :NUMERO_ALIBI NUMERO_ALIBI FROM DUAL"}});
    const struct {
        sim::EstadoImpressora impressora;
        const char* situacao;
        const char* motivo;
    } caixas[] = {{sim::EstadoImpressora::SemPapel, "F", "sem papel"},
                  {sim::EstadoImpressora::Pronta, "I", ""}};
    std::int64_t numero = 0;
    for (const auto& c : caixas) {
        SCOPED_TRACE(c.situacao);
        impressora.definirEstado(c.impressora);
        ASSERT_EQ(ler(numero == 0 ? b.preEtiqueta : db.preEtiqueta(), 25), QString());
        const std::int64_t caixa = t.vNumeroAlibi.toInt64();
        EXPECT_EQ(caixa, numero + 1);
        const std::optional<server::EntradaPesagem> e =
            server::entradaPesagem(QStringLiteral("Data_Base"), NomeEstacao(), caixa + 1);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->numeroAlibiCaixa, caixa);
        EXPECT_EQ(e->situacaoEtiqueta, QLatin1String(c.situacao));
        EXPECT_EQ(e->motivoEtiqueta, QString::fromUtf8(c.motivo));
        EXPECT_EQ(e->numeroCaixa, t.vNumeroCaixa);
        EXPECT_EQ(e->idProducaoAutomatica, t.vIdProducaoEtiqueta.toInt64());
        if (*c.motivo)
            EXPECT_EQ(e->valoresEtiqueta, QString());
        else
            EXPECT_EQ(e->valoresEtiqueta.split(u'\n'),
                      (QStringList{QStringLiteral("NUMERO_CAIXA=") + t.vNumeroCaixa,
                                   QStringLiteral("NUMERO_ALIBI=%1").arg(caixa)}));
        numero = caixa + 1;
    }
    const server::ResultadoVerificacao r =
        server::verificarRegistroPesagem(QStringLiteral("Data_Base"), {}, [](const QString& estacao) {
            return server::lerChavePesagem(server::caminhoChavePesagem(QString(), estacao));
        });
    EXPECT_TRUE(r.integro()) << r.falha.toStdString();
    EXPECT_EQ(r.entradas, 4);
}

// A worker that never reports back leaves the box as a killed station does: recorded, pending.
TEST_F(SituacaoEtiquetaTest, AStartFindsOnlyThisStationsBoxesLeftPending) {
    const auto b = db.basicPlant();
    auto& t = iniciar();
    ASSERT_EQ(ler(b.preEtiqueta, 25), QString());
    const Variant deste = t.vIdProducaoEtiqueta;
    ASSERT_EQ(ler(db.preEtiqueta(), 25), QString());
    const Variant daOutra = t.vIdProducaoEtiqueta;
    db.exec("update kapro_pcp.lote_entrada set nome_terminal = 'OUTRA' where id_lote_entrada = "
            "(select id_lote_entrada from kapro_pcp.producao_automatica where id_producao_automatica = :id)",
            {{"id", daOutra}});
    ASSERT_EQ(situacao(deste).toString(), etiqueta::kPendente);

    EXPECT_EQ(etiqueta::recuperarPendentes(NomeEstacao()).falhas, 1);
    EXPECT_EQ(situacao(deste).toString(), etiqueta::kFalhou);
    EXPECT_EQ(situacao(deste, "motivo_etiqueta").toString(), etiqueta::kMotivoInterrompida);
    EXPECT_EQ(situacao(daOutra).toString(), etiqueta::kPendente); // another station may be printing it
    EXPECT_EQ(etiqueta::recuperarPendentes(NomeEstacao()).falhas, 0);
}

// A label whose bytes went out before the station stopped is not said to have failed: the box may
// carry it. Only a label that never left is a failure.
TEST_F(SituacaoEtiquetaTest, AStartMarksASentLabelToBeCheckedAndOnlyAnUnsentOneFailed) {
    const auto b = db.basicPlant();
    auto& t = iniciar();
    ASSERT_EQ(ler(b.preEtiqueta, 25), QString());
    const Variant enviada = t.vIdProducaoEtiqueta;
    ASSERT_EQ(ler(db.preEtiqueta(), 25), QString());
    const Variant naoEnviada = t.vIdProducaoEtiqueta;
    etiqueta::marcarEnviada(enviada);

    const etiqueta::Recuperadas r = etiqueta::recuperarPendentes(NomeEstacao());
    EXPECT_EQ(r.falhas, 1);
    EXPECT_EQ(r.verificar, 1);
    EXPECT_EQ(situacao(enviada).toString(), etiqueta::kVerificar);
    EXPECT_EQ(situacao(enviada, "motivo_etiqueta").toString(), etiqueta::kMotivoEnviadaInterrompida);
    EXPECT_EQ(situacao(naoEnviada).toString(), etiqueta::kFalhou);
    // The marks are the boxes' outcomes in the weighing record too, each after the record's last entry.
    for (const auto& [id, marca] :
         {std::pair{enviada, etiqueta::kVerificar}, {naoEnviada, etiqueta::kFalhou}})
        EXPECT_EQ(db.count(QStringLiteral("kapro_pcp.registro_pesagem"),
                           QStringLiteral("id_producao_automatica = %1 and situacao_etiqueta = '%2' and "
                                          "numero_alibi_caixa is not null")
                               .arg(id.toInt64())
                               .arg(marca)),
                  1);
    const server::ResultadoVerificacao v =
        server::verificarRegistroPesagem(QStringLiteral("Data_Base"), {}, [](const QString& estacao) {
            return server::lerChavePesagem(server::caminhoChavePesagem(QString(), estacao));
        });
    EXPECT_TRUE(v.integro()) << v.falha.toStdString();
    EXPECT_EQ(v.entradas, 4);
}

// Through the real worker and printer: 'E' is on the row, committed, before the printer has the
// label; then the outcome. A printer that turns not ready right after the label leaves it to be
// checked, never failed.
TEST_F(SituacaoEtiquetaTest, TheRowSaysSentBeforeThePrinterHasTheLabel) {
    const auto b = db.basicPlant();
    auto& t = iniciarImprimindo();
    std::vector<std::pair<QString, std::size_t>> vistas; // the row's state, labels the printer had
    aoEnviar = [&] {
        vistas.emplace_back(situacao(t.vIdProducaoEtiqueta).toString(), impressora.etiquetas().size());
    };
    ASSERT_EQ(ler(b.preEtiqueta, 25), QString());
    ASSERT_EQ(vistas.size(), 1u);
    EXPECT_EQ(vistas[0].first, etiqueta::kEnviada);
    EXPECT_EQ(vistas[0].second, 0u);
    EXPECT_EQ(situacao(t.vIdProducaoEtiqueta).toString(), etiqueta::kImpressa);
    EXPECT_EQ(impressora.etiquetas().size(), 1u);

    aoEnviar = [&] { impressora.definirEstado(sim::EstadoImpressora::SemPapel); };
    ASSERT_EQ(ler(db.preEtiqueta(), 25), QString());
    EXPECT_EQ(situacao(t.vIdProducaoEtiqueta).toString(), etiqueta::kVerificar);
    EXPECT_TRUE(
        situacao(t.vIdProducaoEtiqueta, "motivo_etiqueta").toString().contains(QStringLiteral("sem papel")));
    aoEnviar = nullptr;
}

TEST_F(SituacaoEtiquetaTest, AReprintIsTheBoxsOwnRequestAndIsLoggedAsAReprint) {
    const auto b = db.basicPlant();
    auto& t = iniciar();
    ASSERT_EQ(ler(b.preEtiqueta, 25), QString());
    const Variant id = t.vIdProducaoEtiqueta;
    const TEtiqueta& original = etiquetas.at(0);

    const std::optional<TEtiqueta> r = etiquetaReimpressao(id, QStringLiteral("LPT9"), QStringLiteral("EST"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->reimpressao, 1);
    EXPECT_EQ(r->qtdEtiquetas, 1);
    EXPECT_TRUE(r->imprimeTesteira);
    EXPECT_EQ(r->portaImpressora, QStringLiteral("LPT9"));
    EXPECT_EQ(r->nomeTerminal, QStringLiteral("EST"));
    EXPECT_EQ(r->numeroCaixa, original.numeroCaixa);
    EXPECT_EQ(r->numeroCaixa, t.vNumeroCaixa);
    EXPECT_EQ(r->pesoLiquido, original.pesoLiquido);
    EXPECT_EQ(r->dataProducao, original.dataProducao);
    EXPECT_EQ(r->dataImpressa, original.dataImpressa);
    EXPECT_EQ(r->dataValidade, original.dataValidade);
    EXPECT_EQ(r->codigoProduto, original.codigoProduto);
    EXPECT_EQ(r->sequencialProduto, original.sequencialProduto);
    EXPECT_EQ(r->especieMovimento, original.especieMovimento);
    EXPECT_EQ(r->tipoMovimento, original.tipoMovimento);
    EXPECT_EQ(r->idLayoutImpressao, original.idLayoutImpressao);
    EXPECT_EQ(r->idLinhaProducao, original.idLinhaProducao);
    EXPECT_EQ(r->idTabelaPcp.toInt64(), original.idTabelaPcp.toInt64());
    EXPECT_EQ(r->idItemTabelaPcp.toInt64(), original.idItemTabelaPcp.toInt64());
    EXPECT_EQ(r->codigoFabricaCodBar, original.codigoFabricaCodBar);

    etiqueta::gravarResultado(id, SaidaEtiqueta::NaoImpressa, QStringLiteral("sem papel"));
    const auto reimpressoes = [&] {
        return db
            .scalar("select count(*) from kapro_pcp.producao_automatica where origem_automatica = 0 "
                    "and mensagem_erro = 'Reimpressão de etiqueta' and id_lote_entrada = "
                    "(select id_lote_entrada from kapro_pcp.producao_automatica "
                    " where id_producao_automatica = :id)",
                    {{"id", id}})
            .toInt64();
    };
    etiqueta::registrarReimpressao(id, SaidaEtiqueta::NaoImpressa, QStringLiteral("cabeça aberta"));
    EXPECT_EQ(reimpressoes(), 1);
    EXPECT_EQ(situacao(id).toString(), etiqueta::kFalhou); // a failed reprint keeps the mark
    etiqueta::registrarReimpressao(id, SaidaEtiqueta::Impressa, QString());
    EXPECT_EQ(reimpressoes(), 2);
    EXPECT_EQ(situacao(id).toString(), etiqueta::kImpressa);

    // An error event has no box to reprint.
    db.producaoAutomatica({{"id_producao_automatica", 900}, {"mensagem_erro", "ERROR_0001"}});
    EXPECT_FALSE(etiquetaReimpressao(900, QString(), QString()));
}

} // namespace
} // namespace kapro::test
