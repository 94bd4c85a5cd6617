// Two stations on one server at the same moment. A second session on the same database plays the
// other station and holds, deterministically, rows the reading needs: the reading that loses is
// rolled back and run once more; losing twice gives an error row, never a doubled box.
#include "OutraEstacao.h"
#include "checks_ambiente.h"

#include <chrono>
#include <future>
#include <thread>

namespace kapro::test {
namespace {

class CorridaNoServidor : public LeituraTest {
protected:
    void SetUp() override {
        if (!onServer())
            GTEST_SKIP() << "row locks and deadlocks of the server";
        plant = db.basicPlant();
        iniciar();
    }

    // The reading on a thread of its own: the test's thread is the other station meanwhile.
    std::future<QString> lerAoLado(double quilos) {
        return std::async(std::launch::async,
                          [this, leitura = db.leitura(plant.preEtiqueta, quilos)] { return ler(leitura); });
    }

    int sucessos() {
        return db.count(QStringLiteral("kapro_pcp.producao_automatica"),
                        QStringLiteral("id_pre_etiqueta = :pe AND mensagem_erro = 'Gerado Lote Entrada'"),
                        {{"pe", plant.preEtiqueta}});
    }

    DbFixture::Basic plant;
};

// The other station locks the order, the reading locks the pre-label and waits for the order, then
// the other station asks for the pre-label: a circle. The server breaks it by failing the reading
// (the other session waits far longer before it looks for circles); the reading runs again once the
// other station is done and records its box once.
TEST_F(CorridaNoServidor, DeadlockRerunsTheReadingOnce) {
    OutraEstacao outra(db.name());
    OutraEstacao monitor(db.name());
    outra.exec(QStringLiteral("SET deadlock_timeout = '60s'"));
    outra.exec(QStringLiteral("BEGIN"));
    ASSERT_EQ(
        outra.exec(QStringLiteral("SELECT 1 FROM kapro_pcp.tabela_pcp WHERE id_tabela_pcp = %1 FOR UPDATE")
                       .arg(plant.ordem)),
        QString());
    auto leitura = lerAoLado(25);
    ASSERT_TRUE(monitor.esperarBloqueado());
    EXPECT_EQ(outra.exec(
                  QStringLiteral("SELECT 1 FROM kapro_pcp.pre_etiqueta WHERE id_pre_etiqueta = %1 FOR UPDATE")
                      .arg(plant.preEtiqueta)),
              QString());
    outra.exec(QStringLiteral("ROLLBACK"));

    EXPECT_EQ(leitura.get(), QString());
    EXPECT_EQ(sucessos(), 1);
    EXPECT_EQ(db.count(QStringLiteral("kapro_pcp.lote_entrada")), 1);
    EXPECT_EQ(etiquetas.size(), 1u);
}

// The other station recorded the pre-label without asking for its lock (a station of an earlier
// version): the unique rule stops the reading's success row, and its second run reports the
// pre-label as used, as the check does.
TEST_F(CorridaNoServidor, UniqueRuleGivesUsedPreLabel) {
    OutraEstacao outra(db.name());
    OutraEstacao monitor(db.name());
    outra.exec(QStringLiteral("BEGIN"));
    ASSERT_EQ(outra.exec(QStringLiteral("INSERT INTO kapro_pcp.producao_automatica (id_producao_automatica, "
                                        "id_pre_etiqueta, id_lote_entrada, mensagem_erro) "
                                        "VALUES (900000, %1, 900000, 'Gerado Lote Entrada')")
                             .arg(plant.preEtiqueta)),
              QString());
    auto leitura = lerAoLado(25);
    ASSERT_TRUE(monitor.esperarBloqueado()); // on the other station's uncommitted success row
    outra.exec(QStringLiteral("COMMIT"));

    EXPECT_EQ(codigo(leitura.get()), QStringLiteral("ERROR_0005"));
    EXPECT_EQ(thread->numero_op, QString()); // the rerun found the pre-label used before any order
    EXPECT_EQ(sucessos(), 1);
    EXPECT_EQ(db.count(QStringLiteral("kapro_pcp.lote_entrada")), 0);
    EXPECT_TRUE(etiquetas.empty());
}

// A reading that loses both runs (every run fails as a deadlock would): nothing of it stays, and
// the operator reads why on the error row's message.
TEST_F(CorridaNoServidor, SecondLossIsAnErrorForTheOperator) {
    OutraEstacao outra(db.name());
    ASSERT_EQ(
        outra.exec(QStringLiteral(
            "CREATE SEQUENCE kapro_pcp.tentativas; "
            "CREATE FUNCTION kapro_pcp.perde_corrida() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "PERFORM nextval('kapro_pcp.tentativas'); RAISE EXCEPTION 'deadlock detected' USING ERRCODE = '40P01'; "
            "END $$; "
            "CREATE TRIGGER perde_corrida BEFORE INSERT ON kapro_pcp.lote_entrada "
            "FOR EACH ROW EXECUTE FUNCTION kapro_pcp.perde_corrida()")),
        QString());

    const QString erro = ler(db.leitura(plant.preEtiqueta, 25));
    EXPECT_TRUE(erro.startsWith(QStringLiteral("ERROR_9999: Outra estação"))) << erro.toStdString();
    EXPECT_TRUE(erro.contains(QStringLiteral("40P01")));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT last_value FROM kapro_pcp.tentativas")).toInt(), 2);
    EXPECT_EQ(sucessos(), 0);
    EXPECT_EQ(db.count(QStringLiteral("kapro_pcp.lote_entrada")), 0);
    EXPECT_TRUE(etiquetas.empty());
}

} // namespace
} // namespace kapro::test
