// The reading cycle of a scale station against an in-memory database, a fake clock and fake slots.
#include "peripherals/CicloLeitura.h"
#include "Apoio.h"
#include "peripherals/TBalanca.h"
#include "peripherals/TParametrizacaoPeriferico.h"
#include "peripherals/UltimosValores.h"

#include <gtest/gtest.h>

namespace kapro {
namespace {

constexpr auto kPreEtiqueta = "000000001"
                              "0000000123"
                              "000001"; // pre-label 123
constexpr auto kSemNumero = "000000001"
                            "0000000000"
                            "000001"; // no pre-label number
constexpr auto kInexistente = "000000001"
                              "0000000999"
                              "000001"; // pre-label 999 does not exist
constexpr auto kLinhaInativa = "000000001"
                               "0000000124"
                               "000001"; // pre-label 124, inactive line

class Fontes final : public FontesCiclo {
public:
    Fontes(TBalanca& balanca, std::atomic<bool>& pesagemAtiva, test::RelogioFalso& relogio)
        : m_balanca(balanca), m_pesagemAtiva(pesagemAtiva), m_relogio(relogio) {}
    bool terminado() const override { return parar; }
    QString leitor() const override { return leitorSlot.ler(); }
    QString balancaSerial(std::uint64_t& geracao) const override { return balancaSlot.ler(geracao); }
    QString retirarRede() override { return redeSlot.retirar(); }
    QString leituraGenerica(const QString& frame) override {
        ++frames;
        return LeituraGenerica(m_balanca, frame, m_pesagemAtiva, 0, peso, m_relogio);
    }
    void sincronizar() override { ++sincronizacoes; }
    void limparBuffers() override { ++limpezas; }

    bool parar = false;
    UltimoValor leitorSlot, balancaSlot, redeSlot;
    int frames = 0, sincronizacoes = 0, limpezas = 0;
    double peso = 0;

private:
    TBalanca& m_balanca;
    std::atomic<bool>& m_pesagemAtiva;
    test::RelogioFalso& m_relogio;
};

class Ciclo : public ::testing::Test {
protected:
    void SetUp() override {
        base.exec(
            QStringLiteral("insert into kapro_pcp.linha_producao (id_linha_producao, codigo_empresa, ativa, "
                           "imprime_etiqueta_erro, timeout_pesagem) values (7, 1, 1, 1, 3000)"));
        base.exec(
            QStringLiteral("insert into kapro_pcp.linha_producao (id_linha_producao, codigo_empresa, ativa) "
                           "values (8, 1, 0)"));
        base.exec(
            QStringLiteral("insert into kapro_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao) values "
                           "(123, 7)"));
        base.exec(
            QStringLiteral("insert into kapro_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao) values "
                           "(124, 8)"));
        linha.setSql(
            QStringLiteral("select timeout_pesagem, imprime_etiqueta_erro from kapro_pcp.linha_producao "
                           "where ativa = 1 and id_linha_producao = :id_linha_producao"));
        balanca.PosicaoCaracterEstabilizacao = 1;
        balanca.CaracterPesoEstavel = QStringLiteral("E");
        balanca.PosicaoInicioPeso = 3;
        balanca.TamanhoPeso = 7;
        balanca.CasasDecimaisPeso = 3;
        balanca.UtilizaEstabilizacaoBalanca = 1;
        balanca.CaracterInicioString = 2;
        balanca.TamanhoBuffer = 9;
        parametro.balancaComunicacao = QStringLiteral("S");
    }

    QString capturar() {
        CicloLeitura ciclo(fontes, {vERRO, vLinhaProducao, vLimite, vImprimiEtiquetaErro, pesagemAtiva}, aux,
                           linha, balanca, parametro, relogio);
        return ciclo.capturar();
    }

    // The scale sends one frame per pause of the window: frames[i] while i < size, then nothing.
    void transmitir(QStringList frames) {
        relogio.aoPausar = [this, frames](std::int64_t) mutable {
            if (!pesagemAtiva || frames.isEmpty())
                return;
            const QString f = frames.takeFirst();
            if (parametro.balancaComunicacao == u"I")
                fontes.redeSlot.acrescentar(f); // raw stream: the frames carry their own start
            else
                fontes.balancaSlot.gravar(f);
        };
    }

    test::BaseTeste base;
    test::RelogioFalso relogio;
    TBalanca balanca;
    TParametrizacaoPeriferico parametro;
    std::atomic<bool> pesagemAtiva{false};
    Fontes fontes{balanca, pesagemAtiva, relogio};
    TQuery aux, linha;
    QString vERRO;
    int vLinhaProducao = 0, vLimite = 0, vImprimiEtiquetaErro = 0;
};

TEST_F(Ciclo, StopWhileWaitingForAScanGivesNothing) {
    relogio.aoPausar = [this](std::int64_t) { fontes.parar = relogio.pausas.size() >= 3; };
    EXPECT_EQ(capturar(), QString());
    EXPECT_EQ(vERRO, QString());
    EXPECT_EQ(relogio.pausas,
              std::vector<int>(3, CicloLeitura::kPausaEsperaLeituraMs)); // paced, not spinning
}

TEST_F(Ciclo, ScanOfTheWrongLength) {
    fontes.leitorSlot.gravar(QStringLiteral(" 000000001000000012300000 "));
    EXPECT_EQ(capturar(), QStringLiteral("00000000000000000000000000000g"));
    EXPECT_EQ(vERRO, QStringLiteral(
                         "ERROR_0019: Layout de etiqueta com diferença no tamanho de caracteres permitidos.: "
                         "000000001000000012300000"));
    EXPECT_EQ(fontes.sincronizacoes, 0);
}

TEST_F(Ciclo, PreLabelAndLineErrorsStopBeforeWeighing) {
    const struct {
        const char* leitura;
        QString erro;
        int linha;
    } casos[] = {{kSemNumero, kErro0001, 0}, {kInexistente, kErro0004, 0}, {kLinhaInativa, kErro0014, 8}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.leitura);
        vERRO.clear();
        vLinhaProducao = 0;
        fontes.leitorSlot.gravar(QLatin1String(c.leitura));
        EXPECT_EQ(capturar(), QLatin1String(c.leitura));
        EXPECT_EQ(vERRO, c.erro);
        EXPECT_EQ(vLinhaProducao, c.linha);
        EXPECT_EQ(fontes.sincronizacoes, 0);
        EXPECT_FALSE(pesagemAtiva);
    }
    EXPECT_EQ(fontes.limpezas, 3);
}

TEST_F(Ciclo, WindowLastsTheLinesTimeoutAndTakesTheWeightInGrams) {
    fontes.leitorSlot.gravar(QLatin1String(kPreEtiqueta));
    transmitir(QStringList(1000, QStringLiteral("E 0012345")));
    const std::int64_t inicio = relogio.agora;
    EXPECT_EQ(capturar(), QLatin1String(kPreEtiqueta) + QStringLiteral("12345g"));
    EXPECT_EQ(vERRO, QString());
    EXPECT_EQ(vLimite, 3000);
    EXPECT_EQ(vImprimiEtiquetaErro, 1);
    EXPECT_EQ(vLinhaProducao, 7);
    EXPECT_GE(relogio.agora - inicio, 3000);
    EXPECT_LT(relogio.agora - inicio, 3000 + 2 * CicloLeitura::kPausaJanelaMs);
    EXPECT_EQ(fontes.sincronizacoes, 1);
    EXPECT_EQ(fontes.limpezas, 1);
    EXPECT_FALSE(pesagemAtiva);
}

TEST_F(Ciclo, LastStableWeightWinsOverALaterMovingOne) {
    fontes.leitorSlot.gravar(QLatin1String(kPreEtiqueta));
    transmitir({QStringLiteral("M 0009000"), QStringLiteral("E 0010000"), QStringLiteral("M 0010500")});
    EXPECT_EQ(capturar(), QLatin1String(kPreEtiqueta) + QStringLiteral("10000g"));
}

TEST_F(Ciclo, WithoutAStableWeightTheLastOneIsTaken) {
    fontes.leitorSlot.gravar(QLatin1String(kPreEtiqueta));
    transmitir({QStringLiteral("M 0009000"), QStringLiteral("M 0010500")});
    EXPECT_EQ(capturar(), QLatin1String(kPreEtiqueta) + QStringLiteral("10500g"));
}

TEST_F(Ciclo, SilentScaleAfterOnePacketStillGivesItsWeightParsedOnce) {
    fontes.leitorSlot.gravar(QLatin1String(kPreEtiqueta));
    transmitir({QStringLiteral("E 0001250")});
    EXPECT_EQ(capturar(), QLatin1String(kPreEtiqueta) + QStringLiteral("1250g"));
    EXPECT_EQ(fontes.frames, 1); // one packet, one reading: a repeated re-read would fake stability
}

TEST_F(Ciclo, NoWeightInTheWindow) {
    fontes.leitorSlot.gravar(QLatin1String(kPreEtiqueta));
    EXPECT_EQ(capturar(), QLatin1String(kPreEtiqueta));
    EXPECT_EQ(vERRO, kErro0002);
    EXPECT_FALSE(pesagemAtiva);
}

TEST_F(Ciclo, ZeroTimeoutIsAWindowOfOneTurn) {
    base.exec(QStringLiteral(
        "update kapro_pcp.linha_producao set timeout_pesagem = null where id_linha_producao = 7"));
    fontes.leitorSlot.gravar(QLatin1String(kPreEtiqueta));
    fontes.balancaSlot.gravar(QStringLiteral("E 0002000"));
    EXPECT_EQ(capturar(), QLatin1String(kPreEtiqueta) + QStringLiteral("2000g"));
    EXPECT_TRUE(relogio.pausas.empty());
}

TEST_F(Ciclo, NetworkScaleFramesAreAssembledFromTheStream) {
    parametro.balancaComunicacao = QStringLiteral("I");
    fontes.redeSlot.acrescentar(QStringLiteral("\x02"
                                               "E 0099999")); // before the window: stale
    fontes.leitorSlot.gravar(QLatin1String(kPreEtiqueta));
    transmitir({QStringLiteral("\x02"
                               "E 0012"),
                QStringLiteral("345\x02"), QStringLiteral("E 0012345")});
    EXPECT_EQ(capturar(), QLatin1String(kPreEtiqueta) + QStringLiteral("12345g"));
    EXPECT_EQ(fontes.frames, 2); // the split frame and the whole one; never the stale one
    EXPECT_GT(balanca.UltimaLeituraBalanca, 0);
}

} // namespace
} // namespace kapro
