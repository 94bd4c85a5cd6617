// Running totals of lot entries: after any mix of inserts (in id order or not), updates and deletes,
// written by any connection, each total is exactly the figure the aggregate over the rows gives, and
// an upgraded file gets its totals from the rows it already holds.
#include "db/Connection.h"

#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <sqlite3.h>

namespace kapro::test {
namespace {

std::string exact(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// A database file worked on with plain SQLite, as another program (or the ERP) would write to it.
class RunningTotals : public ::testing::Test {
protected:
    RunningTotals() {
        m_path = m_dir.filePath(QStringLiteral("plant.db"));
        closeConnection(createDatabase(m_path));
        reopen();
    }
    ~RunningTotals() override { sqlite3_close(m_db); }

    void reopen() {
        sqlite3_close(m_db);
        m_db = nullptr;
        ASSERT_EQ(sqlite3_open(m_path.toUtf8().constData(), &m_db), SQLITE_OK);
    }

    void exec(const std::string& sql) {
        ASSERT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(m_db) << "\n"
            << sql;
    }

    long long scalar(const char* sql) {
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(m_db);
        const long long value = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
        sqlite3_finalize(s);
        return value;
    }

    // Totals that differ from the aggregate the readings used to run (bit for bit), and keys with
    // rows but no total.
    long long wrongTotals() {
        return scalar(R"(
SELECT (SELECT count(*) FROM "kapro_pcp.total_item_producao" t
         WHERE t.caixas IS NOT (SELECT count(*) FROM "kapro_pcp.lote_entrada" le
                                 WHERE le.id_item_tabela_pcp = t.id_item_tabela_pcp AND le.producao = 1)
            OR t.peso IS NOT (SELECT sum(le.peso) FROM "kapro_pcp.lote_entrada" le
                               WHERE le.id_item_tabela_pcp = t.id_item_tabela_pcp AND le.producao = 1))
     + (SELECT count(DISTINCT id_item_tabela_pcp) FROM "kapro_pcp.lote_entrada" WHERE producao = 1)
     - (SELECT count(*) FROM "kapro_pcp.total_item_producao" WHERE caixas > 0)
     + (SELECT count(*) FROM "kapro_pcp.total_ordem_produto" t
         WHERE t.quantidade IS NOT (SELECT sum(coalesce(le.quantidade, 0)) FROM "kapro_pcp.lote_entrada" le
                                     WHERE le.id_tabela_pcp = t.id_tabela_pcp
                                       AND le.sequencial_produto = t.sequencial_produto))
     + (SELECT count(*) FROM (SELECT DISTINCT id_tabela_pcp, sequencial_produto FROM "kapro_pcp.lote_entrada"
                               WHERE id_tabela_pcp IS NOT NULL AND sequencial_produto IS NOT NULL))
     - (SELECT count(*) FROM "kapro_pcp.total_ordem_produto"))");
    }

    // Entries with ids from..to stepping by step, weights whose sum depends on the order they are
    // added in (large and small magnitudes, NULLs), spread over three items of two orders.
    void insertEntries(int from, int to, int step) {
        std::string sql = "BEGIN;";
        for (int id = from; step > 0 ? id <= to : id >= to; id += step) {
            const double scale[] = {1e-3, 1.0, 1e15, 1e-17};
            std::uniform_real_distribution<double> weight(-1.0, 40.0);
            const double w = weight(m_random) * scale[m_random() % 4];
            const bool nullWeight = m_random() % 17 == 0;
            sql +=
                "INSERT INTO \"kapro_pcp.lote_entrada\" (id_lote_entrada, id_item_tabela_pcp, id_tabela_pcp, "
                "sequencial_produto, producao, peso, quantidade) VALUES (" +
                std::to_string(id) + ", " + std::to_string(1 + id % 3) + ", " + std::to_string(10 + id % 2) +
                ", " + std::to_string(id % 5 == 0 ? 2 : 1) + ", " + (id % 7 == 0 ? "0" : "1") + ", " +
                (nullWeight ? std::string("NULL") : exact(w)) + ", " +
                (m_random() % 11 == 0 ? std::string("NULL") : exact(w / 3)) + ");";
        }
        exec(sql + "COMMIT;");
    }

    QTemporaryDir m_dir;
    QString m_path;
    sqlite3* m_db = nullptr;
    std::mt19937 m_random{15};
};

TEST_F(RunningTotals, EqualTheRowsAggregateAfterEveryKindOfWrite) {
    insertEntries(1, 300, 1);
    EXPECT_EQ(wrongTotals(), 0) << "in id order";
    insertEntries(1000, 700, -3);
    EXPECT_EQ(wrongTotals(), 0) << "ids going down";
    insertEntries(350, 380, 1);
    EXPECT_EQ(wrongTotals(), 0) << "between counted ids";

    const struct {
        const char* what;
        const char* sql;
    } writes[] = {
        {"weight changed",
         "UPDATE \"kapro_pcp.lote_entrada\" SET peso = peso * 3 WHERE id_lote_entrada % 10 = 1"},
        {"entries moved to another item and order",
         "UPDATE \"kapro_pcp.lote_entrada\" SET id_item_tabela_pcp = 4, id_tabela_pcp = 12 "
         "WHERE id_lote_entrada BETWEEN 100 AND 150"},
        {"production flag and pieces changed",
         "UPDATE \"kapro_pcp.lote_entrada\" SET producao = 1 - producao, quantidade = NULL "
         "WHERE id_lote_entrada % 9 = 0"},
        {"entries deleted", "DELETE FROM \"kapro_pcp.lote_entrada\" WHERE id_lote_entrada % 4 = 0"},
        {"an item's last entry deleted",
         "DELETE FROM \"kapro_pcp.lote_entrada\" WHERE id_item_tabela_pcp = 4"},
        {"a write rolled back",
         "BEGIN; DELETE FROM \"kapro_pcp.lote_entrada\" WHERE id_lote_entrada < 200; "
         "INSERT INTO \"kapro_pcp.lote_entrada\" (id_lote_entrada, id_item_tabela_pcp, producao, peso) "
         "VALUES (5000, 1, 1, 0.1); ROLLBACK"},
    };
    for (const auto& w : writes) {
        exec(w.sql);
        EXPECT_EQ(wrongTotals(), 0) << w.what;
    }
    insertEntries(1001, 1100, 1);
    EXPECT_EQ(wrongTotals(), 0) << "appending after the other writes";
    EXPECT_EQ(scalar("SELECT count(*) FROM \"kapro_pcp.total_item_producao\" WHERE id_item_tabela_pcp = 4 "
                     "AND caixas > 0"),
              0);
}

// A box's entry comes after its item's last one: the triggers add it to the totals without reading
// the item's or the order's entries, so it costs the same with five entries or five thousand
// (counted in SQLite's virtual-machine steps of the insert and its triggers).
TEST_F(RunningTotals, AnEntryAfterTheLastOneDoesNotReadTheHistory) {
    const auto passos = [&](int id) {
        sqlite3_stmt* s = nullptr;
        const std::string sql =
            "INSERT INTO \"kapro_pcp.lote_entrada\" (id_lote_entrada, id_item_tabela_pcp, "
            "id_tabela_pcp, sequencial_produto, producao, peso, quantidade) VALUES (" +
            std::to_string(id) + ", 1, 10, 1, 1, 20.5, 12)";
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &s, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
        const int n = sqlite3_stmt_status(s, SQLITE_STMTSTATUS_VM_STEP, 0);
        sqlite3_finalize(s);
        return n;
    };
    for (int id = 1; id <= 5; ++id)
        passos(id);
    const int poucas = passos(6);
    exec("WITH RECURSIVE k(i) AS (SELECT 7 UNION ALL SELECT i + 1 FROM k WHERE i < 5006) "
         "INSERT INTO \"kapro_pcp.lote_entrada\" (id_lote_entrada, id_item_tabela_pcp, id_tabela_pcp, "
         "sequencial_produto, producao, peso, quantidade) SELECT i, 1, 10, 1, 1, 20.5, 12 FROM k");
    EXPECT_EQ(passos(5007), poucas);
    EXPECT_EQ(wrongTotals(), 0);
}

// A file of schema version 2 (no totals) that already holds lot entries.
TEST_F(RunningTotals, UpgradeSumsTheRowsAFileAlreadyHolds) {
    insertEntries(1, 200, 1);
    for (const char* action : {"inclui", "altera", "exclui"})
        for (const char* total : {"item_producao", "ordem_produto"})
            exec(std::string("DROP TRIGGER \"kapro_pcp.tg_total_") + total + "_" + action + "\"");
    exec("DROP TABLE \"kapro_pcp.total_item_producao\"; DROP TABLE \"kapro_pcp.total_ordem_produto\";"
         "DROP INDEX \"kapro_pcp.ix_pre_etiqueta_ordem_separada\"; DROP INDEX "
         "\"kapro_pcp.ix_pre_etiqueta_ordem_ultima\";"
         "UPDATE \"kapro.versao_esquema\" SET versao = 2");
    insertEntries(201, 260, 1);
    sqlite3_close(m_db);
    m_db = nullptr;
    EXPECT_EQ(upgradeDatabase(m_path), 2);
    reopen();
    EXPECT_EQ(wrongTotals(), 0);
    EXPECT_EQ(scalar("SELECT sum(caixas) FROM \"kapro_pcp.total_item_producao\""),
              scalar("SELECT count(*) FROM \"kapro_pcp.lote_entrada\" WHERE producao = 1"));
    insertEntries(261, 300, 1);
    EXPECT_EQ(wrongTotals(), 0) << "kept after the upgrade";
}

} // namespace
} // namespace kapro::test
