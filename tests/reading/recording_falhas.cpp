// A reading that fails inside its transaction, on a database file, through a whole run of the
// thread: nothing of the reading stays, the unexpected-error handler's row does not link the pre-label
// to a lot entry, no sequence goes back, no weighing-record number is spent, and the same pre-label is
// recorded on the next run.
#include "PainelTeste.h"
#include "db/SqliteConnection.h"
#include "fixtures/DbFixture.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "server/RegistroPesagem.h"
#include "server/VerificacaoPesagem.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <map>

namespace kapro::test {
namespace {

const char* const kSequencias[] = {"kapro_pcp.sq_producao_automatica", "kapro_pcp.sq_lote_entrada",
                                   "kapro_pcp.sq_numero_caixa", "kapro_pcp.sq_lote_separacao"};

struct Falha {
    const char* onde;
    const char* sql;         // SQLite text that makes that write fail
    bool sorteouLoteEntrada; // the lot entry's id was drawn before the failure
};

// A trigger that aborts the write; the commit fails through a deferred foreign key that a trigger
// breaks when the lot entry is inserted.
const Falha kFalhas[] = {
    {"lote de separação",
     R"(CREATE TRIGGER falha BEFORE INSERT ON "kapro_pcp.lote_separacao" BEGIN SELECT RAISE(ABORT, 'falha'); END;)",
     false},
    {"pré-etiqueta",
     R"(CREATE TRIGGER falha BEFORE UPDATE ON "kapro_pcp.pre_etiqueta" WHEN NEW.id_lote_separacao IS NOT NULL
        BEGIN SELECT RAISE(ABORT, 'falha'); END;)",
     false},
    {"lote de entrada",
     R"(CREATE TRIGGER falha BEFORE INSERT ON "kapro_pcp.lote_entrada" BEGIN SELECT RAISE(ABORT, 'falha'); END;)",
     true},
    {"conclusão do item",
     R"(CREATE TRIGGER falha BEFORE UPDATE ON "kapro_pcp.item_tabela_pcp" BEGIN SELECT RAISE(ABORT, 'falha'); END;)",
     true},
    {"linha de sucesso",
     R"(CREATE TRIGGER falha BEFORE INSERT ON "kapro_pcp.producao_automatica"
        WHEN NEW.mensagem_erro = 'Gerado Lote Entrada' BEGIN SELECT RAISE(ABORT, 'falha'); END;)",
     true},
    {"registro de pesagem",
     R"(CREATE TRIGGER falha BEFORE INSERT ON "kapro_pcp.registro_pesagem" BEGIN SELECT RAISE(ABORT, 'falha'); END;)",
     true},
    {"commit",
     R"(PRAGMA foreign_keys = ON;
        CREATE TABLE falha_alvo (id INTEGER PRIMARY KEY);
        CREATE TABLE falha_commit (ref INTEGER REFERENCES falha_alvo (id) DEFERRABLE INITIALLY DEFERRED);
        CREATE TRIGGER falha AFTER INSERT ON "kapro_pcp.lote_entrada"
        BEGIN INSERT INTO falha_commit VALUES (-1); END;)",
     true},
};

class FalhaNaLeitura : public ::testing::Test {
protected:
    // A plant whose box writes all of a reading: a separation lot, the pre-label, the lot entry, the
    // item's conclusion (one unit to produce) and the success row.
    static void plantaCompleta(DbFixture& db) {
        db.basicPlant();
        db.configuracao();
        db.exec(QStringLiteral("UPDATE kapro_pcp.linha_producao SET imprime_etiqueta_erro = 0"));
        db.destino({{"utiliza_separacao_lote", 1}});
        const Id ov = db.ordemVenda();
        db.exec(QStringLiteral("UPDATE kapro_pcp.item_tabela_pcp SET id_ordem_venda = :ov, "
                               "tipo_unidade_medida = 'U', quantidade_produzir = 1"),
                {{"ov", ov}});
    }

    static std::map<QString, std::int64_t> sequencias(DbFixture& db) {
        std::map<QString, std::int64_t> valores;
        for (const char* nome : kSequencias)
            valores[QLatin1String(nome)] =
                db.scalar(QStringLiteral("SELECT value FROM kapro_sequence WHERE name = :n"),
                          {{"n", QString::fromLatin1(nome)}})
                    .toInt64();
        return valores;
    }

    // One run on the plant's line that reads `leitura` once; returns the labels requested.
    static int executar(const QString& leitura) {
        PainelGravador painel;
        int etiquetas = 0;
        painel.iniciar(
            dadosDoBanco(QStringLiteral("LINHA TESTE")),
            [leitura](TThreadLeitura& th) {
                th.terminate(); // this pass is the run's last
                return leitura;
            },
            [&etiquetas](TThreadLeitura& thread) {
                thread.criarEtiqueta = [&etiquetas](const TEtiqueta&) {
                    ++etiquetas;
                    return std::shared_ptr<TConclusaoEtiqueta>();
                };
            });
        EXPECT_TRUE(QTest::qWaitFor([&] { return painel.fins == 1; }, 10000));
        QCoreApplication::processEvents();
        return etiquetas;
    }

    QTemporaryDir m_dir;
};

TEST_F(FalhaNaLeitura, NadaFicaEAPreEtiquetaEhGravadaNaProximaLeitura) {
    int arquivo = 0;
    for (const Falha& f : kFalhas) {
        SCOPED_TRACE(f.onde);
        DbFixture db(QStringLiteral("Data_Base"),
                     m_dir.filePath(QStringLiteral("estacao-%1.db").arg(++arquivo)));
        plantaCompleta(db);
        const Id pe =
            db.scalar(QStringLiteral("SELECT max(id_pre_etiqueta) FROM kapro_pcp.pre_etiqueta")).toInt64();
        const QString leitura = db.leitura(pe, 25);
        const auto antes = sequencias(db);
        const auto conexao = db::sqliteConnectionFor(db.handle());
        conexao->exec(f.sql);

        EXPECT_EQ(executar(leitura), 0);
        EXPECT_EQ(db.count(QStringLiteral("kapro_pcp.lote_entrada")), 0);
        EXPECT_EQ(db.count(QStringLiteral("kapro_pcp.registro_pesagem")), 0);
        EXPECT_EQ(db.count(QStringLiteral("kapro_pcp.lote_separacao")), 0);
        EXPECT_EQ(db.count(QStringLiteral("kapro_pcp.pre_etiqueta"),
                           QStringLiteral("id_lote_separacao IS NOT NULL")),
                  0);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT situacao FROM kapro_pcp.item_tabela_pcp")).toString(),
                  QStringLiteral("A"));
        // The unexpected-error handler's row names the pre-label but no lot entry, and asks for no
        // label (the box's pending mark went with the rolled-back reading).
        EXPECT_EQ(db.count(QStringLiteral("kapro_pcp.producao_automatica")), 1);
        EXPECT_EQ(db.count(QStringLiteral("kapro_pcp.producao_automatica"),
                           QStringLiteral("id_pre_etiqueta = :pe AND id_lote_entrada IS NULL AND "
                                          "situacao_etiqueta IS NULL"),
                           {{"pe", pe}}),
                  1);
        // Values drawn by the rolled-back reading stay spent.
        const auto depois = sequencias(db);
        for (const auto& [nome, valor] : antes)
            EXPECT_GE(depois.at(nome), valor) << nome.toStdString();
        EXPECT_EQ(depois.at(QStringLiteral("kapro_pcp.sq_lote_entrada")),
                  antes.at(QStringLiteral("kapro_pcp.sq_lote_entrada")) + (f.sorteouLoteEntrada ? 1 : 0));
        EXPECT_GT(depois.at(QStringLiteral("kapro_pcp.sq_lote_separacao")),
                  antes.at(QStringLiteral("kapro_pcp.sq_lote_separacao")));

        conexao->exec("DROP TRIGGER falha");
        EXPECT_EQ(executar(leitura), 1);
        EXPECT_EQ(db.count(QStringLiteral("kapro_pcp.lote_entrada"), QStringLiteral("id_lote_entrada > :s"),
                           {{"s", depois.at(QStringLiteral("kapro_pcp.sq_lote_entrada"))}}),
                  1);
        EXPECT_EQ(db.count(QStringLiteral("kapro_pcp.producao_automatica"),
                           QStringLiteral("id_pre_etiqueta = :pe AND mensagem_erro = 'Gerado Lote Entrada'"),
                           {{"pe", pe}}),
                  1);
        // The rolled-back reading left no number behind: the box's entry is the first, and the record holds.
        EXPECT_EQ(
            db.scalar(QStringLiteral("SELECT max(numero_alibi) FROM kapro_pcp.registro_pesagem")).toInt64(),
            1);
        const server::ResultadoVerificacao registro =
            server::verificarRegistroPesagem(QStringLiteral("Data_Base"), {}, [](const QString& estacao) {
                return server::lerChavePesagem(server::caminhoChavePesagem(QString(), estacao));
            });
        EXPECT_TRUE(registro.integro()) << registro.falha.toStdString();
    }
}

} // namespace
} // namespace kapro::test
