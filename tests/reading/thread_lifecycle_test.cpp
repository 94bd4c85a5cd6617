// The reading thread's run: stop while waiting, empty passes, the error path's production-log row
// and the unexpected-error handler, driven through a recording panel.
#include "PainelTeste.h"
#include "data/CatalogoErros.h"
#include "data/TsiLangDispatcher.h"
#include "db/TQuery.h"
#include "fixtures/DbFixture.h"
#include "fixtures/Eventually.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

namespace kapro::test {
namespace {

std::optional<std::int64_t> inteiro(const Variant& v) {
    if (v.isEmptyOrNull())
        return std::nullopt;
    return v.toInt64();
}

class ThreadLeituraTest : public DbFixtureTest {
protected:
    // Seeds the rows a run reads before each test. LINHA A is the only line created here, and the
    // log test expects it as "linha=1".
    void SetUp() override {
        db.empresa();
        db.parametros();
        db.configuracao();
        db.linha({{"descricao", "LINHA A"}, {"imprime_etiqueta_erro", 0}});
    }

    // Starts a run on LINHA A and waits until its thread has gone.
    void executar(PainelGravador& painel, std::function<QString(TThreadLeitura&)> fonte) {
        // The source has to end the run itself, by calling terminate() or by throwing, because
        // nothing here calls parar(). A source that only returned empty strings would use up the
        // whole wait below.
        painel.iniciar(dadosDoBanco("LINHA A"), std::move(fonte));
        // The sources capture the callers' locals by reference and run on the reading thread, so
        // the run must be over before the caller leaves its scope.
        KAPRO_ASSERT_EVENTUALLY_EQ_MS(painel.fins.load(), 1, 10000);
    }

    // The select has no where clause, so the value is only meaningful while the table holds a
    // single row. Callers check that the count is 1 first. The name is pasted into the SQL as it
    // stands, so pass column names only.
    Variant coluna(const QString& nome) {
        return db.scalar("select " + nome + " from kapro_pcp.producao_automatica");
    }
};

TEST_F(ThreadLeituraTest, StopWhileWaitingForAScanEndsTheRunOnceAndRecordsNothing) {
    // Atomic because the source increments it on the reading thread while the test polls it from
    // its own.
    std::atomic<int> passadas{0};
    PainelGravador painel;
    painel.iniciar(dadosDoBanco("LINHA A"), [&](TThreadLeitura& thread) {
        ++passadas;
        // Holds the first pass open until the stop arrives, so that parar() meets a thread that is
        // waiting for a scan and not one between passes.
        while (!thread.terminated())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return QString();
    });
    // Stopping before the source has been entered could end the run without a pass, and the
    // monitor lines expected below would then be missing.
    ASSERT_EVENTUALLY_EQ(passadas.load(), 1);
    painel.parar();
    ASSERT_EVENTUALLY_EQ(painel.fins.load(), 1);
    // Still 1 after the end: the empty string returned after the stop does not lead to another
    // pass.
    EXPECT_EQ(passadas, 1);
    EXPECT_EQ(db.count("kapro_pcp.producao_automatica"), 0);
    EXPECT_FALSE(painel.erro);
    EXPECT_EQ(painel.progresso, QStringList{"ERP Disponível - Aguardando..."});
    // The whole monitor output of one pass, in order. The last line has nothing after its colon
    // because the source returned an empty string.
    EXPECT_EQ(painel.linhas(), (QStringList{"<limpar>", "Inicio do Execute \"CriarQuerys\"", "Inicia While",
                                            "Inicia ZeraVariaveisThread", "Valor Retorno GetValue(PLC): "}));
}

TEST_F(ThreadLeituraTest, EmptyPassesRecordAndQueueNothing) {
    std::atomic<int> passadas{0};
    PainelGravador painel;
    executar(painel, [&](TThreadLeitura& thread) {
        // terminate() lets the current pass finish and only prevents the next, so the third pass
        // is counted and a fourth never starts.
        if (++passadas == 3)
            thread.terminate();
        return QString();
    });
    EXPECT_EQ(passadas, 3);
    EXPECT_EQ(db.count("kapro_pcp.producao_automatica"), 0);
    EXPECT_EQ(painel.atualizacoes, 0); // no grid refresh was queued
    EXPECT_FALSE(painel.erro);
}

// Idle passes leave nothing in the station's lasting log; a pass that read something keeps its
// monitor lines, and its error row's message follows with the station and the line. The screen's
// monitor still shows every line.
TEST_F(ThreadLeituraTest, TheLastingLogKeepsThePassesThatReadSomethingNotTheIdleOnes) {
    QTemporaryDir pasta;
    // The previous value is kept so that the variable can be put back for later tests. A null
    // array means it was not set at all, which is different from set but empty, hence the isNull()
    // check after the run.
    const QByteArray anterior = qgetenv("KAPRO_LOG_DIR");
    qputenv("KAPRO_LOG_DIR", pasta.path().toUtf8());
    std::atomic<int> passadas{0};
    PainelGravador painel;
    executar(painel, [&](TThreadLeitura& thread) {
        // Passes 1 to 4 are idle and the fifth returns a reading with an error. The pass's opening
        // line must therefore appear once in the log file and five times on the panel.
        if (++passadas < 5)
            return QString();
        thread.vERRO = leitura::erroLeitura("ERROR_0004");
        thread.terminate();
        return QStringLiteral("0000047110000012345110030123456g");
    });
    if (anterior.isNull())
        qunsetenv("KAPRO_LOG_DIR");
    else
        qputenv("KAPRO_LOG_DIR", anterior);

    QFile log(pasta.filePath("kapro-estacao.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(log.readAll());
    EXPECT_EQ(texto.count("Inicia ZeraVariaveisThread"), 1) << texto.toStdString();
    EXPECT_TRUE(texto.contains("INFO estacao=" + dadosDoBanco("LINHA A").nomeEstacao +
                               " linha=1 Valor Retorno GetValue(PLC): 0000047110000012345110030123456g"))
        << texto.toStdString();
    // The pattern accepts any station name, since the previous check already matched it exactly.
    // What matters here is that the error text follows the station and the line.
    EXPECT_TRUE(QRegularExpression("ERRO estacao=\\S* linha=1 ERROR_0004").match(texto).hasMatch())
        << texto.toStdString();
    EXPECT_EQ(painel.linhas().count("Inicia ZeraVariaveisThread"), 5);
}

TEST_F(ThreadLeituraTest, AFailedReadingWritesItsErrorRowWithTheNullRules) {
    const QString erro0004 = leitura::erroLeitura("ERROR_0004");
    const QString erro0002 = leitura::erroLeitura("ERROR_0002");
    // The pre-label is stored only when the error allows it and the number is numeric:
    // "0000012345" gives NULL with ERROR_0004 but 12345 with ERROR_0002, while "" and "00000000A1"
    // give NULL. The line is stored as 7 when it is 7, and as NULL when it is 0.
    const struct {
        QString erro;
        QString numeroCaixa;
        int linha;
        std::optional<std::int64_t> preEtiqueta; // expected; nullopt: NULL
        std::optional<std::int64_t> linhaGravada;
    } casos[] = {
        {erro0004, "0000012345", 0, std::nullopt, std::nullopt},
        {erro0002, "0000012345", 7, 12345, 7},
        {erro0002, "", 0, std::nullopt, std::nullopt},
        {leitura::erroLeitura("ERROR_0001"), "00000000A1", 0, std::nullopt, std::nullopt}, // misread label
    };
    for (const auto& c : casos) {
        // The cases share one database, so the row of the previous case has to go before the count
        // of 1 and coluna() can refer to this one.
        db.exec("delete from kapro_pcp.producao_automatica");
        PainelGravador painel;
        // The fields are set inside the source because the pass announces its variable reset
        // before it asks for the reading; values set ahead of the run could be lost to that reset.
        executar(painel, [&](TThreadLeitura& thread) {
            thread.vERRO = c.erro;
            thread.FNumeroCaixa = c.numeroCaixa;
            thread.vLinhaProducao = c.linha;
            thread.terminate();
            return QStringLiteral("0000047110000012345110030123456g");
        });
        SCOPED_TRACE(c.erro.toStdString() + " / " + c.numeroCaixa.toStdString());
        ASSERT_EQ(db.count("kapro_pcp.producao_automatica"), 1);
        EXPECT_EQ(coluna("mensagem_erro").toString(), c.erro);
        EXPECT_EQ(coluna("string_plc").toString(), "0000047110000012345110030123456g");
        EXPECT_EQ(inteiro(coluna("id_pre_etiqueta")), c.preEtiqueta);
        EXPECT_EQ(inteiro(coluna("id_linha_producao")), c.linhaGravada);
        // These columns are NULL in all four cases, whatever the error, while the creation date
        // and user are always filled in.
        EXPECT_TRUE(coluna("id_lote_entrada").isNull());
        EXPECT_TRUE(coluna("id_tabela_pcp").isNull());
        EXPECT_TRUE(coluna("data_producao").isNull());
        EXPECT_FALSE(coluna("data_criacao").isEmptyOrNull());
        EXPECT_FALSE(coluna("usuario_criacao").isEmptyOrNull());
        EXPECT_EQ(painel.atualizacoes, 1); // the grid was refreshed
        EXPECT_FALSE(painel.erro);         // a failed reading does not end the run
    }
}

// The progress texts of a scale station's pass: "Lendo Peso..." only while a box is weighed (the
// weighing window shows it, as CicloLeitura does), never for a scan refused before weighing.
TEST_F(ThreadLeituraTest, ReadingTheWeightShowsOnlyWhenABoxIsWeighed) {
    const QString aguardando = QStringLiteral("ERP Disponível - Aguardando...");
    // A refused scan shows the waiting text twice, once before the reading and once after its
    // error. A weighed box puts "Lendo Peso..." between the two.
    const struct {
        const char* erro;
        const char* leitura;
        bool pesou; // a weighing window opened
        QStringList progresso;
    } casos[] = {
        {"ERROR_0019", "00000000000000000000000000000g", false, {aguardando, aguardando}},
        {"ERROR_0004", "0000047110000012345110030", false, {aguardando, aguardando}},
        {"ERROR_0014", "0000047110000012345110030", false, {aguardando, aguardando}},
        {"ERROR_0002", "0000047110000012345110030", true, {aguardando, "Lendo Peso...", aguardando}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.erro);
        PainelGravador painel;
        executar(painel, [&](TThreadLeitura& thread) {
            // This call is what makes the weighing text appear. Only the ERROR_0002 case makes it,
            // and it comes before the pass ends so that the text falls between the two waiting
            // texts.
            if (c.pesou)
                thread.EnfileirarSincronizar();
            thread.vERRO = leitura::erroLeitura(QLatin1String(c.erro));
            thread.terminate();
            return QLatin1String(c.leitura);
        });
        EXPECT_EQ(painel.progresso, c.progresso);
    }
}

// The progress texts are shown in the screen's language, the printer's condition included; the
// condition stays as stored in the logs.
TEST_F(ThreadLeituraTest, TheProgressTextsFollowTheActiveLanguage) {
    TsiLangDispatcher idioma;
    const struct {
        int linguagem;
        const char* aguardando; // with the printer out of paper
        const char* lendo;
    } casos[] = {
        {3, "ERP available - waiting... Label printer: out of paper - boxes without labels",
         "Reading weight..."},
        {2, "ERP disponible - esperando... Impresora de etiquetas: sin papel - cajas sin etiqueta",
         "Leyendo peso..."},
        {1, "ERP Disponível - Aguardando... Impressora de etiquetas: sem papel - caixas sem etiqueta",
         "Lendo Peso..."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.linguagem);
        // Chosen before the run starts, because the first waiting text is already expected in this
        // language.
        idioma.setActiveLanguage(c.linguagem);
        PainelGravador painel;
        // Started directly and not through executar(), which has no parameter for the setup
        // function that gives the thread its printer notice.
        painel.iniciar(
            dadosDoBanco("LINHA A"),
            [](TThreadLeitura& thread) {
                thread.EnfileirarSincronizar();
                thread.vERRO = leitura::erroLeitura(QStringLiteral("ERROR_0002"));
                thread.terminate();
                return QStringLiteral("0000047110000012345110030");
            },
            [](TThreadLeitura& thread) { thread.definirAvisoImpressora(QStringLiteral("sem papel")); });
        KAPRO_ASSERT_EVENTUALLY_EQ_MS(painel.fins.load(), 1, 10000);
        const QString aguardando = QString::fromUtf8(c.aguardando);
        // One waiting text more than a weighed pass shows without a notice, which gives waiting,
        // weighing, waiting. The printer notice accounts for the extra one at the front.
        EXPECT_EQ(painel.progresso,
                  (QStringList{aguardando, aguardando, QString::fromUtf8(c.lendo), aguardando}));
        // The monitor line is the same Portuguese text in all three languages, unlike the progress
        // texts.
        EXPECT_TRUE(painel.linhas().contains(QStringLiteral("Impressora de etiquetas: sem papel")));
    }
}

// A device the station waits for is named on the status line in the active language, before the
// printer's condition; the log keeps the Portuguese names.
TEST(TextoAguardando, NamesTheDevicesWaitedForInTheActiveLanguage) {
    TsiLangDispatcher idioma;
    // Each entry pairs a device's Portuguese name with its path. Only the name is translated,
    // "leitor" becoming "reader" or "lector"; the path is quoted unchanged.
    const TThreadLeitura::Dispositivos ausentes{{"leitor", QStringLiteral("/dev/ttyUSB0")},
                                                {"balança", QStringLiteral("/dev/ttyS1")}};
    const struct {
        int linguagem;
        const char* texto;
    } casos[] = {
        {3,
         "ERP available - waiting... Waiting for the device: reader \"/dev/ttyUSB0\", scale \"/dev/ttyS1\" "
         "Label printer: out of paper - boxes without labels"},
        {2, "ERP disponible - esperando... Esperando el dispositivo: lector \"/dev/ttyUSB0\", balanza "
            "\"/dev/ttyS1\" Impresora de etiquetas: sin papel - cajas sin etiqueta"},
        {1, "ERP Disponível - Aguardando... Aguardando o dispositivo: leitor \"/dev/ttyUSB0\", balança "
            "\"/dev/ttyS1\" Impressora de etiquetas: sem papel - caixas sem etiqueta"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.linguagem);
        idioma.setActiveLanguage(c.linguagem);
        EXPECT_EQ(TThreadLeitura::textoAguardando(QStringLiteral("sem papel"), ausentes),
                  QString::fromUtf8(c.texto));
        // With no condition and no missing device nothing is appended, not even a trailing space.
        // The context string must match the one the text is translated under, or translate()
        // returns the Portuguese source text.
        EXPECT_EQ(TThreadLeitura::textoAguardando({}, {}),
                  QCoreApplication::translate("kapro::TThreadLeitura", "ERP Disponível - Aguardando..."));
    }
    // Passing false asks for the names as stored, the form the log keeps.
    EXPECT_EQ(TThreadLeitura::nomearDispositivos(ausentes, false),
              QStringLiteral("leitor \"/dev/ttyUSB0\", balança \"/dev/ttyS1\""));
}

TEST_F(ThreadLeituraTest, AnUnexpectedErrorWritesItsRowAndSignalsTheErrorWithTheRestartSetting) {
    std::atomic<int> passadas{0};
    PainelGravador painel;
    // Set before the start so that the error signal can carry it; the panel reports it back in
    // reinicio.
    painel.reiniciar = true;
    // The return type is written out because the body only throws: it would otherwise be deduced
    // as void, which does not convert to a function returning QString.
    executar(painel, [&](TThreadLeitura&) -> QString {
        ++passadas;
        throw std::runtime_error("falha do teste");
    });
    // The exception ends the run at once, with no second pass, although a failed reading alone
    // would not.
    EXPECT_EQ(passadas, 1);
    EXPECT_TRUE(painel.erro);
    EXPECT_TRUE(painel.reinicio);

    ASSERT_EQ(db.count("kapro_pcp.producao_automatica"), 1);
    // The row carries no message; the exception's text goes to the monitor instead. The source
    // threw before returning a reading, so string_plc is NULL as well, and the line is a plain 0,
    // not the NULL of a failed reading.
    EXPECT_TRUE(coluna("mensagem_erro").isNull());
    EXPECT_EQ(inteiro(coluna("id_linha_producao")), 0);
    EXPECT_TRUE(coluna("string_plc").isNull());
    EXPECT_TRUE(coluna("id_pre_etiqueta").isNull());
    EXPECT_TRUE(painel.linhas().contains("ERRO: \"except on E : Exception do\"falha do teste"));
    EXPECT_EQ(painel.atualizacoes, 1);
}

} // namespace
} // namespace kapro::test
