// A database that stops taking writes in the middle of a run: the reading in hand goes to the
// station's journal, the run pauses and shows it, and resumes by itself when the database is back;
// the journal is recorded then, or at the start of the next run after a crash, never twice.
#include "PainelTeste.h"
#include "db/HandleInfo.h"
#include "db/SqliteConnection.h"
#include "fixtures/DbFixture.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "reading/DiarioLeituras.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <map>

namespace kapro::test {
namespace {

const QString kSemConexao = QStringLiteral("Sem conexão com o banco de dados — tentando novamente (%1)");

class FalhaDoBanco : public ::testing::Test {
protected:
    void SetUp() override {
        if (onServer())
            GTEST_SKIP() << "the refusal is made on the embedded file";
        m_logAnterior = qgetenv("KAPRO_LOG_DIR");
        qputenv("KAPRO_LOG_DIR", m_dir.filePath(QStringLiteral("logs")).toUtf8());
        db.basicPlant();
        db.configuracao();
        db.exec(QStringLiteral("UPDATE kapro_pcp.linha_producao SET imprime_etiqueta_erro = 0"));
        preEtiqueta =
            db.scalar(QStringLiteral("SELECT max(id_pre_etiqueta) FROM kapro_pcp.pre_etiqueta")).toInt64();
        leitura = db.leitura(preEtiqueta, 25);
    }
    void TearDown() override {
        if (onServer())
            return;
        if (m_logAnterior.isNull())
            qunsetenv("KAPRO_LOG_DIR");
        else
            qputenv("KAPRO_LOG_DIR", m_logAnterior);
    }

    // Writes refused as a full or read-only disk refuses them (SQLite's read-only state).
    void somenteLeitura(bool ligado) {
        db::sqliteConnectionFor(db.handle())
            ->exec(ligado ? "PRAGMA query_only = 1" : "PRAGMA query_only = 0");
    }

    TThreadLeitura& iniciar(PainelGravador& painel, std::function<QString(TThreadLeitura&)> fonte) {
        return painel.iniciar(
            dadosDoBanco(QStringLiteral("LINHA TESTE")), std::move(fonte), [](TThreadLeitura& t) {
                t.criarEtiqueta = [](const TEtiqueta&) { return std::shared_ptr<TConclusaoEtiqueta>(); };
            });
    }

    QString registro() {
        QFile log(m_dir.filePath(QStringLiteral("logs/kapro-estacao.log")));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    int linhas(const QString& onde) {
        Row valores;
        if (onde.contains(QLatin1String(":pe")))
            valores.emplace(QStringLiteral("pe"), Variant(static_cast<double>(preEtiqueta)));
        if (onde.contains(QLatin1String(":leitura")))
            valores.emplace(QStringLiteral("leitura"), Variant(leitura));
        return db.count(QStringLiteral("kapro_pcp.producao_automatica"), onde, valores);
    }

    QTemporaryDir m_dir;
    QByteArray m_logAnterior;
    DbFixture db{QStringLiteral("Data_Base"), m_dir.filePath(QStringLiteral("estacao.db"))};
    Id preEtiqueta = 0;
    QString leitura;
};

TEST_F(FalhaDoBanco, ALeituraVaiAoDiarioAProducaoPausaEVoltaSozinha) {
    std::atomic<int> passadas{0};
    PainelGravador painel;
    iniciar(painel, [&](TThreadLeitura& t) -> QString {
        const int n = ++passadas;
        if (n == 1) {
            somenteLeitura(true);
            return leitura;
        }
        if (n == 2)
            return leitura; // the same box passed again once the database is back
        t.terminate();
        return {};
    });
    // The run waits, says so, and tries again with growing pauses.
    const bool pausou = QTest::qWaitFor([&] { return painel.progresso.contains(kSemConexao.arg(2)); }, 10000);
    ASSERT_TRUE(pausou);
    EXPECT_EQ(passadas.load(), 1);
    EXPECT_EQ(linhas(QStringLiteral("1 = 1")), 0);
    somenteLeitura(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return painel.fins == 1; }, 15000));
    QCoreApplication::processEvents();

    EXPECT_FALSE(painel.erro); // the run never ended on the outage
    // The reading taken during the outage: one row saying so, naming the pre-label.
    EXPECT_EQ(linhas(QStringLiteral("string_plc = :leitura AND id_pre_etiqueta = :pe AND mensagem_erro LIKE "
                                    "'ERROR_9999: Leitura feita em % sem conexão com o banco de dados e não "
                                    "gravada; passe a caixa novamente.%'")),
              1);
    // The box passed again afterwards is recorded as any box.
    EXPECT_EQ(linhas(QStringLiteral("id_pre_etiqueta = :pe AND mensagem_erro = 'Gerado Lote Entrada'")), 1);
    EXPECT_EQ(linhas(QStringLiteral("1 = 1")), 2);
    EXPECT_EQ(painel.progresso.last(), QStringLiteral("ERP Disponível - Aguardando..."));
    // One ERRO line for the outage however many attempts it took; the journal is gone once recorded.
    const QString texto = registro();
    EXPECT_EQ(texto.count(QStringLiteral("Sem conexão com o banco de dados:")), 1) << texto.toStdString();
    EXPECT_EQ(texto.count(QStringLiteral("Conexão com o banco de dados restabelecida")), 1);
    // The box recorded afterwards has its line: box number, pre-label, weight, outcome and label
    // (no label worker here: still requested).
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("INFO estacao=\\S* linha=\\d+ Caixa \\d+: pré-etiqueta \\d+, peso "
                                          "[\\d.,]+ kg, Gerado Lote Entrada, etiqueta P\n"))
            .match(texto)
            .hasMatch())
        << texto.toStdString();
    EXPECT_TRUE(
        QDir(m_dir.filePath(QStringLiteral("logs"))).entryList({QStringLiteral("*.diario")}).isEmpty());
}

// A crash left a reading in the journal: the next run records it before anything else; a journal
// whose mark was lost after the row was committed does not record it twice.
TEST_F(FalhaDoBanco, ODiarioDeixadoPorUmaQuedaEhGravadoNoInicioUmaVezSo) {
    const DadosPainel dados = dadosDoBanco(QStringLiteral("LINHA TESTE"));
    DiarioLeituras diario(DiarioLeituras::caminhoPadrao(dados.nomeEstacao, databaseNameOf(db.handle())));
    diario.anotar(1, leitura, QStringLiteral("queda"));
    QFile::copy(diario.caminho(), m_dir.filePath(QStringLiteral("copia")));
    for (int execucao = 1; execucao <= 2; ++execucao) {
        SCOPED_TRACE(execucao);
        PainelGravador painel;
        iniciar(painel, [](TThreadLeitura& t) {
            t.terminate();
            return QString();
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return painel.fins == 1; }, 10000));
        EXPECT_EQ(linhas(QStringLiteral("string_plc = :leitura AND mensagem_erro LIKE 'ERROR_9999:%queda%'")),
                  1);
        EXPECT_TRUE(diario.pendentes().isEmpty());
        QFile::copy(m_dir.filePath(QStringLiteral("copia")),
                    diario.caminho()); // the mark never reached the disk
    }
}

TEST(DiarioLeituras, PendentesSaoAsAnotadasSemMarcaEUmaLinhaCortadaNaoEstraga) {
    QTemporaryDir pasta;
    DiarioLeituras diario(pasta.filePath(QStringLiteral("d.diario")));
    const LeituraAnotada a = diario.anotar(1, QStringLiteral("A"), QStringLiteral("motivo\tcom\ntab"));
    const LeituraAnotada b = diario.anotar(2, QStringLiteral("B"), QStringLiteral("x"));
    diario.marcarGravada(a.id);
    {
        QFile arquivo(diario.caminho());
        ASSERT_TRUE(arquivo.open(QIODevice::Append));
        arquivo.write("L\tcortada\t01/01"); // a crash in the middle of an append
    }
    const LeituraAnotada c = diario.anotar(3, QStringLiteral("C"), QStringLiteral("y"));
    const QList<LeituraAnotada> pendentes = diario.pendentes();
    ASSERT_EQ(pendentes.size(), 2);
    EXPECT_EQ(pendentes[0].id, b.id);
    EXPECT_EQ(pendentes[0].linha, 2);
    EXPECT_EQ(pendentes[1].leitura, QStringLiteral("C"));
    diario.descartarSeVazio();
    EXPECT_TRUE(QFile::exists(diario.caminho()));
    diario.marcarGravada(b.id);
    diario.marcarGravada(c.id);
    diario.descartarSeVazio();
    EXPECT_FALSE(QFile::exists(diario.caminho()));
    EXPECT_EQ(a.motivo, QStringLiteral("motivo com tab"));
}

} // namespace
} // namespace kapro::test
