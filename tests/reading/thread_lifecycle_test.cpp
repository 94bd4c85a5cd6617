// The reading thread's run: stop while waiting, empty passes, the error path's production-log row
// and the unexpected-error handler, driven through the production screen.
#include "data/CatalogoErros.h"
#include "db/TQuery.h"
#include "fixtures/DbFixture.h"
#include "screen/TelaTeste.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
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
    void SetUp() override {
        db.empresa();
        db.parametros();
        db.configuracao();
        db.linha({{"descricao", "LINHA A"}, {"imprime_etiqueta_erro", 0}});
    }

    // Starts a run on LINHA A and waits until its thread has gone.
    void executar(TelaTeste& t) {
        t.tela->show();
        t.escolherLinha("LINHA A");
        t.tela->btnInicioClick();
        ASSERT_EQ(t.tela->threadsVivas(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(t.tela->threadsVivas(), 0, 10000);
    }

    Variant coluna(const QString& nome) {
        return db.scalar("select " + nome + " from kapro_pcp.producao_automatica");
    }
};

TEST_F(ThreadLeituraTest, StopWhileWaitingForAScanEndsTheRunOnceAndRecordsNothing) {
    std::atomic<int> passadas{0};
    TelaTeste t([&](TThreadLeitura& thread) {
        ++passadas;
        return esperarParada(thread);
    });
    t.tela->show();
    t.escolherLinha("LINHA A");
    t.tela->btnInicioClick();
    QTRY_COMPARE(passadas.load(), 1);
    t.tela->btnInicioClick(); // "Parar"
    QTRY_COMPARE(t.tela->threadsVivas(), 0);
    EXPECT_EQ(passadas, 1);
    EXPECT_EQ(db.count("kapro_pcp.producao_automatica"), 0);
    EXPECT_EQ(t.tela->edtprogresso->text(), "Parado");
    EXPECT_EQ(t.tela->btnInicio->text(), "Iniciar");
    EXPECT_EQ(t.tela->mmMonitorar->toPlainText().count("Inicia While"), 1);
}

TEST_F(ThreadLeituraTest, EmptyPassesRecordAndQueueNothing) {
    std::atomic<int> passadas{0};
    TelaTeste t([&](TThreadLeitura& thread) {
        if (++passadas == 3)
            thread.terminate();
        return QString();
    });
    executar(t);
    EXPECT_EQ(passadas, 3);
    EXPECT_EQ(db.count("kapro_pcp.producao_automatica"), 0);
    EXPECT_FALSE(t.tela->MainTable->active()); // no grid refresh was queued
    EXPECT_FALSE(t.tela->vErroThread);
}

TEST_F(ThreadLeituraTest, AFailedReadingWritesItsErrorRowWithTheNullRules) {
    const QString erro0004 = leitura::erroLeitura("ERROR_0004");
    const QString erro0002 = leitura::erroLeitura("ERROR_0002");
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
        db.exec("delete from kapro_pcp.producao_automatica");
        TelaTeste t([&](TThreadLeitura& thread) {
            thread.vERRO = c.erro;
            thread.FNumeroCaixa = c.numeroCaixa;
            thread.vLinhaProducao = c.linha;
            thread.terminate();
            return QStringLiteral("0000047110000012345110030123456g");
        });
        executar(t);
        SCOPED_TRACE(c.erro.toStdString() + " / " + c.numeroCaixa.toStdString());
        ASSERT_EQ(db.count("kapro_pcp.producao_automatica"), 1);
        EXPECT_EQ(coluna("mensagem_erro").toString(), c.erro);
        EXPECT_EQ(coluna("string_plc").toString(), "0000047110000012345110030123456g");
        EXPECT_EQ(inteiro(coluna("id_pre_etiqueta")), c.preEtiqueta);
        EXPECT_EQ(inteiro(coluna("id_linha_producao")), c.linhaGravada);
        EXPECT_TRUE(coluna("id_lote_entrada").isNull());
        EXPECT_TRUE(coluna("id_tabela_pcp").isNull());
        EXPECT_TRUE(coluna("data_producao").isNull());
        EXPECT_FALSE(coluna("data_criacao").isEmptyOrNull());
        EXPECT_FALSE(coluna("usuario_criacao").isEmptyOrNull());
        EXPECT_TRUE(t.tela->MainTable->active()); // the grid was refreshed
    }
}

TEST_F(ThreadLeituraTest, AnUnexpectedErrorWritesItsRowAndStopsTheScreen) {
    std::atomic<int> passadas{0};
    TelaTeste t([&](TThreadLeitura&) -> QString {
        ++passadas;
        throw std::runtime_error("falha do teste");
    });
    t.tela->show();
    t.escolherLinha("LINHA A");
    t.tela->btnInicioClick();
    QTRY_COMPARE(t.tela->threadsVivas(), 0);
    EXPECT_EQ(passadas, 1);
    EXPECT_TRUE(t.tela->vErroThread);
    EXPECT_EQ(t.tela->btnInicio->text(), "Iniciar"); // back to Ready
    EXPECT_EQ(t.tela->edtprogresso->text(), "Parado");
    EXPECT_FALSE(t.timer->ativo());
    EXPECT_EQ(t.tela->ThreadLeitura(), nullptr);

    ASSERT_EQ(db.count("kapro_pcp.producao_automatica"), 1);
    EXPECT_TRUE(coluna("mensagem_erro").isNull());
    EXPECT_EQ(inteiro(coluna("id_linha_producao")), 0);
    EXPECT_TRUE(coluna("string_plc").isNull());
    EXPECT_TRUE(coluna("id_pre_etiqueta").isNull());
    QTRY_VERIFY(
        t.tela->mmMonitorar->toPlainText().contains("ERRO: \"except on E : Exception do\"falha do teste"));
    EXPECT_TRUE(t.tela->MainTable->active());
}

} // namespace
} // namespace kapro::test
