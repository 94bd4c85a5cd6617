// The reading cycle of a scale station against an in-memory database, a fake clock and fake slots.
#include "peripherals/CicloLeitura.h"
#include "Apoio.h"
#include "peripherals/TBalanca.h"
#include "peripherals/TParametrizacaoPeriferico.h"
#include "peripherals/UltimosValores.h"

#include <gtest/gtest.h>

namespace kapro {
namespace {

// The reading is 9 + 10 + 6 = 25 digits, and the middle ten hold the pre-label number, here
// 0000000123. The constants below vary only that middle part, so each one takes the cycle down a
// different branch.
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

// Stands in for the ports and the owning thread. The slots are real UltimoValor objects that a
// test fills by hand, and everything the cycle asks for is counted or recorded, so a test can
// check how often a step ran as well as the result.
class Fontes final : public FontesCiclo {
public:
    Fontes(TBalanca& balanca, std::atomic<bool>& pesagemAtiva)
        : m_balanca(balanca), m_pesagemAtiva(pesagemAtiva) {}
    bool terminado() const override { return parar; }
    QString retirarLeitor() override { return leitorSlot.retirarPacote(); }
    QStringList pacotesBalanca() override { return balancaSlot.retirarPacotes(); }
    QString retirarRede() override { return redeSlot.retirar(); }
    void enviarBalanca(const QByteArray& comando) override { comandos << comando; }
    // Counts the call and then runs the real LeituraGenerica, so the frame layout and the
    // stability rules under test are the production ones; only the transport is faked.
    QString leituraGenerica(const QString& frame) override {
        ++frames;
        return LeituraGenerica(m_balanca, frame, m_pesagemAtiva, peso);
    }
    void sincronizar() override { ++sincronizacoes; }
    void monitorar(const QString& texto) override { monitor << texto; }
    // Only counts. The slots keep their content, so a slot found empty after a cycle was emptied
    // by the cycle's own reads and not by this call.
    void limparBuffers() override { ++limpezas; }

    bool parar = false;
    UltimoValor leitorSlot, balancaSlot, redeSlot;
    QList<QByteArray> comandos;
    QStringList monitor;
    int frames = 0, sincronizacoes = 0, limpezas = 0;
    double peso = 0;

private:
    // References to the fixture's objects: a layout setting changed by a test, or the flag raised
    // by the cycle, is what the next frame is read with.
    TBalanca& m_balanca;
    std::atomic<bool>& m_pesagemAtiva;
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
        // Layout of the test frames: the status is character 1 and the weight is 7 characters from
        // position 3, with 3 decimals. "E 0012345" is therefore stable, its weight text is
        // "0012345", and the value 12.345 is reported as 12345g. The whole frame is 9 characters,
        // the value of TamanhoBuffer.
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

    // Builds a new cycle for each call, so whatever carries over from one box to the next lives in
    // the fixture: the slots, the scale, the queries and the output variables. Tests that weigh
    // repeatedly reset the outputs they check.
    QString capturar() {
        CicloLeitura ciclo(fontes, {vERRO, vLinhaProducao, vLimite, vImprimiEtiquetaErro, pesagemAtiva}, aux,
                           linha, balanca, parametro, relogio);
        return ciclo.capturar();
    }

    // The scale sends one frame per pause of the window: frames[i] while i < size, then nothing. A
    // polled scale (a read command on the item) sends one only when asked.
    void transmitir(QStringList frames) {
        // The lambda owns its copy of the frames and is mutable so that it can use them up. It
        // stays silent while pesagemAtiva is false, so the pauses spent waiting for a scan consume
        // nothing.
        relogio.aoPausar = [this, frames](std::int64_t) mutable {
            if (!pesagemAtiva || frames.isEmpty())
                return;
            // Answers only a command not answered yet. With one command sent and respondidos at 0
            // a frame goes out; at the next pause 1 <= 1 holds and the scale stays silent until a
            // second command arrives.
            if (parametro.ComandoLeituraPrix != 0 && fontes.comandos.size() <= respondidos)
                return;
            ++respondidos;
            enviar(frames.takeFirst());
        };
    }

    // One frame on the wire: a network scale's raw stream carries the start character of a generic
    // frame; a serial packet reaches the slot without it.
    void enviar(const QString& f) {
        if (parametro.balancaComunicacao != u"I")
            fontes.balancaSlot.gravar(f);
        else if (balanca.protocolo2())
            fontes.redeSlot.acrescentar(f);
        else
            fontes.redeSlot.acrescentar(u'\x02' + f);
    }

    // Declared first, so the database is set up before the queries below and is destroyed after
    // them.
    test::BaseTeste base;
    test::RelogioFalso relogio;
    TBalanca balanca;
    TParametrizacaoPeriferico parametro;
    std::atomic<bool> pesagemAtiva{false};
    Fontes fontes{balanca, pesagemAtiva};
    TQuery aux, linha;
    QString vERRO;
    int vLinhaProducao = 0, vLimite = 0, vImprimiEtiquetaErro = 0;
    // Also advances for a scale that is not polled, where nothing reads it.
    qsizetype respondidos = 0; // commands a polled scale answered
};

// No scan is ever queued. The clock records a pause before calling the hook, so the third pause
// raises the stop flag, and the cycle must leave without another pause and without an error.
TEST_F(Ciclo, StopWhileWaitingForAScanGivesNothing) {
    relogio.aoPausar = [this](std::int64_t) { fontes.parar = relogio.pausas.size() >= 3; };
    EXPECT_EQ(capturar(), QString());
    EXPECT_EQ(vERRO, QString());
    EXPECT_EQ(relogio.pausas,
              std::vector<int>(3, CicloLeitura::kPausaEsperaLeituraMs)); // paced, not spinning
}

// Without the outer spaces the text has 24 characters, one short of the 25 of a valid reading. The
// error carries the trimmed text, the result is a zero-filled reading, and no synchronization
// means that the cycle ended before the weighing window.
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
        // The fixture outlives each case, so without this reset an error or line number left by
        // the case before could satisfy the checks.
        vERRO.clear();
        vLinhaProducao = 0;
        fontes.leitorSlot.gravar(QLatin1String(c.leitura));
        EXPECT_EQ(capturar(), QLatin1String(c.leitura));
        EXPECT_EQ(vERRO, c.erro);
        EXPECT_EQ(vLinhaProducao, c.linha);
        EXPECT_EQ(fontes.sincronizacoes, 0);
        EXPECT_FALSE(pesagemAtiva);
    }
    // One clearing per cycle: the early exits clear the buffers too.
    EXPECT_EQ(fontes.limpezas, 3);
}

// A second scan that came with the first stays queued for the thread, which records it; the ports'
// clearing at the end of the cycle does not touch it.
TEST_F(Ciclo, TakesTheOldestScanAndLeavesTheNextOneQueued) {
    fontes.leitorSlot.gravar(QLatin1String(kSemNumero));
    fontes.leitorSlot.gravar(QLatin1String(kInexistente));
    EXPECT_EQ(capturar(), QLatin1String(kSemNumero));
    EXPECT_EQ(vERRO, kErro0001);
    EXPECT_EQ(fontes.leitorSlot.retirarPacotes(), QStringList{QLatin1String(kInexistente)});
}

// The frames are stable from the first one, yet the window must run its full 3000 ms and not close
// at the first good weight. Time passes only through pauses, so the upper bound allows an
// overshoot of less than two of them.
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

// The only weight arrives early and the scale then says nothing, so the value has to survive the
// empty polls. "0001250" is 1.250 and comes out as 1250g, without leading zeros.
TEST_F(Ciclo, SilentScaleAfterOnePacketStillGivesItsWeightParsedOnce) {
    fontes.leitorSlot.gravar(QLatin1String(kPreEtiqueta));
    transmitir({QStringLiteral("E 0001250")});
    EXPECT_EQ(capturar(), QLatin1String(kPreEtiqueta) + QStringLiteral("1250g"));
    EXPECT_EQ(fontes.frames, 1); // one packet, one reading: a repeated re-read would fake stability
}

// A window without frames returns the bare reading with ERROR_0002, and the weighing flag must be
// down again so that later frames are not taken as part of a window.
TEST_F(Ciclo, NoWeightInTheWindow) {
    fontes.leitorSlot.gravar(QLatin1String(kPreEtiqueta));
    EXPECT_EQ(capturar(), QLatin1String(kPreEtiqueta));
    EXPECT_EQ(vERRO, kErro0002);
    EXPECT_FALSE(pesagemAtiva);
}

// A line without a window length weighs in one turn: the frames that came while the station waited
// for the scan are what it reads (a scale streaming a stable weight gives it), serial or network.
TEST_F(Ciclo, NullOrZeroTimeoutIsOneTurnThatReadsTheFramesAlreadyThere) {
    for (const char* timeout : {"null", "0"}) {
        for (const char* comunicacao : {"S", "I"}) {
            SCOPED_TRACE(std::string(timeout) + " " + comunicacao);
            base.exec(QStringLiteral("update kapro_pcp.linha_producao set timeout_pesagem = %1 "
                                     "where id_linha_producao = 7")
                          .arg(QLatin1String(timeout)));
            parametro.balancaComunicacao = QLatin1String(comunicacao);
            vERRO.clear();
            relogio.pausas.clear();
            fontes.leitorSlot.gravar(QLatin1String(kPreEtiqueta));
            // The three frames are waiting before the cycle starts. The later stable 12.345
            // replaces 12.000, and the moving zero at the end does not erase it, hence 12345g.
            for (const char* f : {"E 0012000", "E 0012345", "M 0000000"})
                enviar(QLatin1String(f));
            EXPECT_EQ(capturar(), QLatin1String(kPreEtiqueta) + QStringLiteral("12345g"));
            EXPECT_EQ(vERRO, QString());
            // With no window length there is a single turn and no pause at all, so the frames can
            // only have come from what was already in the slot.
            EXPECT_TRUE(relogio.pausas.empty());
            // Nothing received: no weight.
            fontes.leitorSlot.gravar(QLatin1String(kPreEtiqueta));
            // The second cycle also proves that the first one used up the frames: any left over
            // would give this box a weight.
            EXPECT_EQ(capturar(), QLatin1String(kPreEtiqueta));
            EXPECT_EQ(vERRO, kErro0002);
        }
    }
}

TEST_F(Ciclo, NetworkScaleFramesAreAssembledFromTheStream) {
    parametro.balancaComunicacao = QStringLiteral("I");
    fontes.redeSlot.acrescentar(QStringLiteral("\x02"
                                               "E 0099999")); // before the window: stale
    fontes.leitorSlot.gravar(QLatin1String(kPreEtiqueta));
    // Joined together, the pieces are two whole frames: the first is cut inside its digits, the
    // second right after its start character. The literals are split after \x02 because E is a
    // hexadecimal digit and would otherwise become part of the escape.
    QStringList pedacos{QStringLiteral("\x02"
                                       "E 0012"),
                        QStringLiteral("345\x02"), QStringLiteral("E 0012345")};
    relogio.aoPausar = [&](std::int64_t) {
        if (pesagemAtiva && !pedacos.isEmpty())
            fontes.redeSlot.acrescentar(pedacos.takeFirst());
    };
    EXPECT_EQ(capturar(), QLatin1String(kPreEtiqueta) + QStringLiteral("12345g"));
    EXPECT_EQ(fontes.frames, 2); // the split frame and the whole one; never the stale one
    EXPECT_GT(balanca.UltimaLeituraBalanca, 0);
}

// Five frames arrive per pause, so a cycle that read only one per poll would fall further behind
// each time. With 3000 / 50 = 60 pauses that makes 300 frames.
TEST_F(Ciclo, EveryFrameOfAFastScaleIsReadInItsOwnPoll) {
    parametro.balancaComunicacao = QStringLiteral("I");
    parametro.TempoEspera = 50; // the item's wait paces the polls; the scale sends 5 frames meanwhile
    fontes.leitorSlot.gravar(QLatin1String(kPreEtiqueta));
    int enviados = 0;
    relogio.aoPausar = [&](std::int64_t) {
        // The counter runs on across pauses, so each frame has a weight of its own: 0010000,
        // 0010001 and so on. Frame 300 is 0010299, which the monitor must report as 10,299; an
        // older value would show that frames were left unread.
        for (int i = 0; pesagemAtiva && i < 5; ++i, ++enviados)
            fontes.redeSlot.acrescentar(
                QStringLiteral("\x02M 00%1").arg(10000 + enviados, 5, 10, QChar(u'0')));
    };
    EXPECT_EQ(capturar(), QLatin1String(kPreEtiqueta));
    EXPECT_EQ(vERRO, kErro0002);
    EXPECT_EQ(relogio.pausas, std::vector<int>(3000 / 50, 50));
    EXPECT_EQ(fontes.frames, enviados); // none left behind, so none can reach the next box
    EXPECT_EQ(fontes.monitor,
              QStringList{QStringLiteral("Somente pesos em movimento lidos na balança. Último peso: ") +
                          QString::number(10 + (enviados - 1) / 1000.0).replace(u'.', u',')});
}

// No hook is installed, so the scale never answers. One command goes out as the window opens and
// another after each kEsperaRespostaMs, which gives the + 1; each is the single byte with code 5
// set on the item.
TEST_F(Ciclo, PolledScaleIsAskedAgainWhenItDoesNotAnswer) {
    parametro.ComandoLeituraPrix = 5;
    fontes.leitorSlot.gravar(QLatin1String(kPreEtiqueta));
    EXPECT_EQ(capturar(), QLatin1String(kPreEtiqueta));
    EXPECT_EQ(vERRO, kErro0002);
    EXPECT_EQ(fontes.comandos, QList<QByteArray>(3000 / CicloLeitura::kEsperaRespostaMs + 1, "\x05"));
}

// One window per case, after the box before it was weighed (when the case has one): the scale goes
// on sending that box's frames until the window opens, then sends the case's frames, one per poll.
struct Janela {
    const char* nome;
    // Changes the fixture's default setup for this case; nullptr leaves it as SetUp made it, a
    // serial scale judged by its status character.
    std::function<void(TBalanca&, TParametrizacaoPeriferico&)> configurar;
    // When empty, no box is weighed beforehand. Otherwise these frames must produce 20500g, which
    // the test checks first.
    QStringList caixaAnterior;
    QStringList quadros;
    const char* gramas;      // the weight taken; nullptr: none (ERROR_0002)
    const char* emMovimento; // with no weight: the last weight in motion the monitor reports
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const Janela& j, std::ostream* os) {
    *os << j.nome;
}

void rede(TBalanca&, TParametrizacaoPeriferico& p) {
    p.balancaComunicacao = QStringLiteral("I");
}

// With 0 the status character no longer decides and equal readings do. A count of 2 means the
// first reading plus two repeats, so three equal weights are needed.
void porRepeticao(TBalanca& b, TParametrizacaoPeriferico&) {
    b.UtilizaEstabilizacaoBalanca = 0;
    b.QuantidadeVerificacoesPeso = 2;
}

void protocolo2(TBalanca& b, TParametrizacaoPeriferico&) {
    b.ProtocoloCapturaPeso = 2;
}

// Three equal frames, all marked stable, so the box is accepted both by the status character and
// by the repeat rule with a count of 2.
const QStringList kCaixaAnterior{"E 0020500", "E 0020500", "E 0020500"};

// In the wrong-length case "E 0020500x" has 10 characters and "E 002050" has 8, so neither counts
// as a 9-character frame; only 18.000 and 18.100 in motion remain, reported as 18,1. Under the
// repeat rule an unreadable weight neither counts nor breaks the run: 18.000, unreadable, 18.000,
// 18.000 is stable, while two good readings around two unreadable ones are not. In the last
// protocol 2 case the single 12.5 is not confirmed, so 12.345 stands.
const std::vector<Janela> kJanelas = {
    {"PreviousBoxStableThenOnlyMoving",
     nullptr,
     kCaixaAnterior,
     {"M 0018000", "M 0018250"},
     nullptr,
     "18,25"},
    {"PreviousBoxStableThenOnlyMovingOverNetwork",
     rede,
     kCaixaAnterior,
     {"M 0018000", "M 0018250"},
     nullptr,
     "18,25"},
    {"WrongLengthFrameBetweenMovingFrames",
     nullptr,
     kCaixaAnterior,
     {"E 0020500x", "M 0018000", "E 002050", "M 0018100"},
     nullptr,
     "18,1"},
    {"UnstableThenStableThenMovingAgain",
     nullptr,
     {},
     {"M 0009000", "E 0010000", "M 0010500"},
     "10000",
     nullptr},
    {"BusyFramesUnderTheRepeatRuleAreNoRepeats",
     porRepeticao,
     {},
     {"E 0018000", "E IIIIIII", "E IIIIIII", "E 0018000"},
     nullptr,
     "18"},
    {"RepeatRuleStableAfterThreeEqualReadings",
     porRepeticao,
     {},
     {"E 0018000", "E IIIIIII", "E 0018000", "E 0018000"},
     "18000",
     nullptr},
    {"RepeatCountStartsAfreshForEachBox", porRepeticao, kCaixaAnterior, {"E 0020500"}, nullptr, "20,5"},
    {"StabilizationOffTakesTheLastValidWeight",
     [](TBalanca& b, TParametrizacaoPeriferico&) { b.UtilizaEstabilizacaoBalanca = 2; },
     kCaixaAnterior,
     {"M 0009000", "M 0010500", "M IIIIIII"},
     "10500",
     nullptr},
    {"Protocol2NarrowFramesOverSerial", protocolo2, {}, {"9.87", "9.87", "9.87"}, "9870", nullptr},
    {"Protocol2WideFramesOverNetwork",
     [](TBalanca& b, TParametrizacaoPeriferico& p) {
         // Both settings are needed together: over the network enviar then adds no start
         // character. The pieces join into three frames of [102.5], one of them split inside the
         // number and one wrapped in line ends, giving 102500g.
         protocolo2(b, p);
         rede(b, p);
     },
     {},
     {"[102.5][10", "2.5]", "\r\n[102.5]\r\n"},
     "102500",
     nullptr},
    {"Protocol2InMotionOnly",
     protocolo2,
     {},
     {"U12.345", "U12.345", "U12.345", "U12.345"},
     nullptr,
     "12,345"},
    {"Protocol2LastConfirmedWeight",
     protocolo2,
     {},
     {"12.345", "12.345", "12.345", "12.5"},
     "12345",
     nullptr},
    {"PolledScaleAnswersOnlyWhenAsked",
     [](TBalanca&, TParametrizacaoPeriferico& p) { p.ComandoLeituraPrix = 5; },
     kCaixaAnterior,
     {"M 0011000", "E 0012345"},
     "12345",
     nullptr},
};

class JanelaPesagem : public Ciclo, public ::testing::WithParamInterface<Janela> {
protected:
    QString pesar(const QStringList& quadros) {
        vERRO.clear();
        fontes.monitor.clear();
        // Treats the commands of the box before as answered. The list itself is not cleared, so
        // without this line the scale would send frames for old commands before this window asks
        // for one.
        respondidos = fontes.comandos.size();
        fontes.leitorSlot.gravar(QLatin1String(kPreEtiqueta));
        transmitir(quadros);
        return capturar();
    }
};

TEST_P(JanelaPesagem, TakesOnlyThisBoxsWeight) {
    const Janela& j = GetParam();
    base.exec(QStringLiteral(
        "update kapro_pcp.linha_producao set timeout_pesagem = 500 where id_linha_producao = 7"));
    if (j.configurar)
        j.configurar(balanca, parametro);
    if (!j.caixaAnterior.isEmpty()) {
        // Fatal on failure, because the rest of the case means nothing unless a first box was
        // really weighed.
        ASSERT_EQ(pesar(j.caixaAnterior), QLatin1String(kPreEtiqueta) + QStringLiteral("20500g"));
        // These frames are queued while no window is open and must be dropped when the next one
        // opens. In RepeatCountStartsAfreshForEachBox the new box sends a single 20.500; counting
        // the three old ones would make it stable, but the expected result is no weight.
        for (const QString& f : j.caixaAnterior)
            enviar(f); // the previous box is still on the scale until this window opens
    }
    const QString leitura = pesar(j.quadros);
    if (j.gramas) {
        EXPECT_EQ(leitura, QLatin1String(kPreEtiqueta) + QLatin1String(j.gramas) + u'g');
        EXPECT_EQ(vERRO, QString());
        EXPECT_EQ(fontes.monitor, QStringList());
    } else {
        EXPECT_EQ(leitura, QLatin1String(kPreEtiqueta));
        EXPECT_EQ(vERRO, kErro0002);
        EXPECT_EQ(fontes.monitor,
                  QStringList{QStringLiteral("Somente pesos em movimento lidos na balança. Último peso: ") +
                              QLatin1String(j.emMovimento)});
    }
    for (const QByteArray& c : fontes.comandos)
        EXPECT_EQ(c, QByteArray("\x05"));
    // Commands exist exactly when the item has a read command, so a scale that streams by itself
    // is never asked.
    EXPECT_EQ(fontes.comandos.isEmpty(), parametro.ComandoLeituraPrix == 0);
}

// GoogleTest needs these names to be unique and made of letters, digits or underscores, which
// limits what nome may contain.
INSTANTIATE_TEST_SUITE_P(Tabela, JanelaPesagem, ::testing::ValuesIn(kJanelas),
                         [](const auto& info) { return std::string(info.param.nome); });

} // namespace
} // namespace kapro
