/*
 * Fills a database that holds the demo plant with a year of made-up production history, and keeps
 * a ready SQLite file of it in the temporary folder. plantYearDatabase returns that file or builds
 * it: create, load the demo plant, generate, close, rename. generatePlantYear hands a server
 * database to generateServerPlantYear; on SQLite it drops indexes and triggers, runs one script
 * with the sizes written into it, then rebuilds the indexes and sums the totals, in one
 * transaction. Row ids are computed from row numbers, so the generated tables refer to each other
 * without lookups.
 */
#include "PlantYear.h"

#include "Figures.h"

#include "db/ConnectionImpl.h"
#include "db/SqliteConnection.h"
#include "server/Server.h"
#include "server/Sqlite.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <mutex>

namespace kapro::bench {

namespace {

// In SQLite the prefix is part of the table's name, so these match tbl_name as they stand. A table
// that historyScript starts to fill belongs in this list, or its indexes are updated row by row
// during the load.
const QStringList kFilledTables = {
    QStringLiteral("kapro_pcp.tabela_pcp"),     QStringLiteral("kapro_pcp.item_tabela_pcp"),
    QStringLiteral("kapro_pcp.pre_etiqueta"),   QStringLiteral("kapro_pcp.lote_entrada"),
    QStringLiteral("kapro_pcp.lote_separacao"), QStringLiteral("kapro_pcp.producao_automatica"),
};

// The CREATE INDEX statements of the tables the generator fills.
QStringList indexesOfFilledTables(sqlite3* db) {
    // The statements are kept whole because DROP INDEX removes them from sqlite_master, and the
    // caller runs them again after the load. Rows with null sql are SQLite's own indexes behind
    // PRIMARY KEY and UNIQUE, which cannot be dropped.
    QStringList sql;
    for (const QString& table : kFilledTables) {
        server::Statement s(db, "SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                                "AND tbl_name = ?");
        s.bind(1, table);
        while (s.step())
            sql << s.text(0);
    }
    return sql;
}

QStringList triggersOf(sqlite3* db, const QString& table) {
    QStringList names;
    server::Statement s(db, "SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?");
    s.bind(1, table);
    while (s.step())
        names << s.text(0);
    return names;
}

// Keeps both quotes, so the result can go straight into DROP INDEX: in CREATE INDEX "ix" ON the
// quotes are at 13 and 16, and 16 - 13 + 1 = 4 characters are taken. The name must be the first
// quoted word.
QString indexName(const QString& createIndex) {
    // CREATE INDEX IF NOT EXISTS "name" ON ...
    const qsizetype open = createIndex.indexOf(QLatin1Char('"'));
    return createIndex.mid(open, createIndex.indexOf(QLatin1Char('"'), open + 1) - open + 1);
}

// Every date is spread over the year that ends now: row i of n falls on day T - 365 + 365 * i / n.
// Closed orders: i % 3 = 0 default-like (no date), 1 scheduled, 2 export (sales order 500, product 4).
QString historyScript(const PlantYearSize& n) {
    // Tables are filled so that referred rows come first: orders, items, lots, pre-labels,
    // entries, log. Every tenth pre-label is an export one: for i = 70, i / 10 = 7 gives lote 1
    // and lugar 2, so it is the third label of lot 100002, on order 100000 + 3 * 2 - 1 = 100005
    // and its item 200000 + 2 * 4 = 200008. Order numbers of the form 3k - 1 leave remainder 2,
    // the export kind. :ORDERS must be at least 3, or the modulus :ORDERS / 3 is zero.
    QString sql = QStringLiteral(R"SQL(
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < :ORDERS)
INSERT INTO "kapro_pcp.tabela_pcp" (id_tabela_pcp, codigo_empresa, descricao, operacao, situacao, id_linha_producao,
    data_programacao, prioridade, id_ordem_venda, id_familia, data_fechamento)
SELECT 100000 + i, 1, 'OP ' || i, 'P', 'F', 1 + i % 2,
       CASE WHEN i % 3 = 0 THEN NULL ELSE CAST(:T - 365 + 365.0 * i / :ORDERS AS INTEGER) END, 1 + i % 3,
       CASE WHEN i % 3 = 2 THEN 500 END, 1, :T - 364 + 365.0 * i / :ORDERS
  FROM k;

WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < 2 * :ORDERS - 1)
INSERT INTO "kapro_pcp.item_tabela_pcp" (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao,
    prioridade_producao, id_ordem_venda, id_parametro_lote, id_idioma, qtd_minima_pecas, qtd_maxima_pecas,
    dias_validade, dias_congelamento, tipo_unidade_medida, limite_minimo_peso, limite_maximo_peso,
    quantidade_produzir, percentual_tolerancia, quantidade_produzida, tara_ordem_producao,
    fator_rastreabilidade_desossa, sexo, id_layout_exp, id_layout_exp_reprocesso)
SELECT 200000 + i, 100001 + i / 2, CASE WHEN (1 + i / 2) % 3 = 2 THEN 4 ELSE 1 + i % 3 END, 'C', 1 + i % 2,
       CASE WHEN (1 + i / 2) % 3 = 2 THEN 500 END, 1, 1, 1, 20, 30, 0, 'P', 8, 25, 1000, 0, 0, 0, 1, 'M', 1, 1
  FROM k;

WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < :SEPLOTS)
INSERT INTO "kapro_pcp.lote_separacao" (id_lote_separacao, codigo_empresa, data_lote, sequencial_produto,
    sequencia_lote, peso_limite_lote, peso_produzido, total_amostras, situacao)
SELECT 100000 + i, 1, CAST(:T - 365 + 365.0 * i / :SEPLOTS AS INTEGER), 4, 1 + i % 50, 100, 98.5, 2, 'F'
  FROM k;

WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < :PRELABELS)
INSERT INTO "kapro_pcp.pre_etiqueta" (id_pre_etiqueta, id_linha_producao, sequencial_produto, id_tabela_pcp,
    id_item_tabela_pcp, peso_liquido, tara, pecas, amostra, amostra_automatica, data_coleta_amostra,
    id_lote_separacao, sequencia_etiqueta, ultima_etiqueta_lote, data_criacao)
SELECT 1000000 + i, 1, CASE WHEN e THEN 4 ELSE 1 END,
       CASE WHEN e THEN 100000 + 3 * (1 + lote % (:ORDERS / 3)) - 1 ELSE 100 END,
       CASE WHEN e THEN 200000 + 2 * (3 * (1 + lote % (:ORDERS / 3)) - 2) ELSE 1001 END,
       18 + (i % 400) / 100.0, 0.8, CASE WHEN e THEN 8 ELSE 12 END,
       CASE WHEN e AND lugar < 2 THEN 'S' ELSE 'N' END, CASE WHEN e AND lugar = 1 THEN 1 ELSE 0 END,
       CASE WHEN e AND lugar < 2 THEN d END, CASE WHEN e THEN 100001 + lote % :SEPLOTS END,
       CASE WHEN e THEN lugar + 1 END, CASE WHEN e AND lugar = 4 THEN 1 ELSE 0 END, d
  FROM (SELECT i, i % 10 = 0 e, (i / 10) / 5 lote, (i / 10) % 5 lugar,
               :T - 365 + 365.0 * i / :PRELABELS d FROM k);

WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < :LOTS)
INSERT INTO "kapro_pcp.lote_entrada" (id_lote_entrada, numero_caixa, data_producao, sequencial_produto, peso,
    tipo_movimento, especie_movimento, data_validade, quantidade, tipo_embalagem, tara_total, estorno, segunda_via,
    reprocessamento, reimpressao, producao, liberado, codigo_almoxarifado, tara_embalagem, tara_caixa,
    data_etiqueta, usuario_criacao, id_idioma, data_impressa, sexo, origem, nome_terminal, id_tabela_pcp,
    id_item_tabela_pcp, id_parametro_lote, id_linha_producao, codigo_sif, utiliza_processo_producao,
    peso_recipiente, qtde_vara, tara_total_vara)
SELECT i, printf('%08d%03d', i, 7), d, 1, 18 + (i % 400) / 100.0, 1, 'PRD', d + 30, 12, '1', 0.8,
       0, 0, 0, 0, 1, 0, 10, 0, 0.8, d, 'KAPRO', 1, d, 'M', 'P', 'ESTACAO' || (i % 4), 100, 1001, 1, 1, '4507',
       0, 0, 0, 0
  FROM (SELECT i, :T - 365 + 365.0 * i / :LOTS d FROM k);

WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < :LOGROWS)
INSERT INTO "kapro_pcp.producao_automatica" (id_producao_automatica, id_linha_producao, id_pre_etiqueta,
    id_lote_entrada, id_tabela_pcp, data_producao, string_plc, mensagem_erro, data_criacao, usuario_criacao)
SELECT i, 1, 1000000 + j, CASE WHEN i <= :LOTS THEN i END, 100, d,
       printf('%09d%010d110120%06dg', 10234, 1000000 + j, 18000 + j % 4000),
       CASE WHEN i <= :LOTS THEN 'Gerado Lote Entrada'
            WHEN i % 3 = 0 THEN 'ERROR_0002: Não leitura de peso na balança'
            WHEN i % 3 = 1 THEN 'ERROR_0005: Pré-etiqueta já produzida'
            ELSE 'ERROR_0009: Peso acima do máximo permitido' END,
       d, 'KAPRO'
  FROM (SELECT i, CASE WHEN i <= :LOTS THEN i ELSE 1 + (i * 7919) % :LOTS END j,
               :T - 365 + 365.0 * (CASE WHEN i <= :LOTS THEN i ELSE 1 + (i * 7919) % :LOTS END) / :LOTS d
          FROM k);

UPDATE kapro_sequence SET value = max(value, :LOGROWS) WHERE name = 'kapro_pcp.sq_producao_automatica';
UPDATE kapro_sequence SET value = max(value, :LOTS) WHERE name IN ('kapro_pcp.sq_lote_entrada',
                                                                     'kapro_pcp.sq_numero_caixa');
UPDATE kapro_sequence SET value = max(value, 100000 + :SEPLOTS) WHERE name = 'kapro_pcp.sq_lote_separacao';
)SQL");
    // The present local time as a day number with a fraction. SQLite keeps 'now' fixed within a
    // statement, so the rows of one INSERT are all dated from the same moment.
    return n.sized(sql).replace(QStringLiteral(":T"),
                                QStringLiteral("(julianday('now', 'localtime') - 2415018.5)"));
}

} // namespace

// Plain text replacement, so one script can hold many statements. Each name begins with a colon
// and none is the start of another, so :LOTS does not match inside :SEPLOTS and the order of the
// calls does not matter.
QString PlantYearSize::sized(QString script) const {
    return script.replace(QStringLiteral(":ORDERS"), QString::number(orders))
        .replace(QStringLiteral(":PRELABELS"), QString::number(preLabels()))
        .replace(QStringLiteral(":SEPLOTS"), QString::number(separationLots))
        .replace(QStringLiteral(":LOTS"), QString::number(lotEntries))
        .replace(QStringLiteral(":LOGROWS"), QString::number(logRows));
}

PlantYearSize benchPlantYearSize() {
    PlantYearSize size;
    size.lotEntries = environmentInt("KAPRO_BENCH_LOT_ENTRIES", size.lotEntries);
    // One pre-label in 10 is an export one and a lot takes 5, hence the 50: 1,000,000 entries give
    // 20,000 separation lots. With 1,000 entries the division gives 20, which the orders raise to
    // their floor of 30 and the lots keep.
    size.logRows = 2 * size.lotEntries;
    size.orders = std::max(30, size.lotEntries / 50);
    size.separationLots = std::max(10, size.lotEntries / 50);
    return size;
}

void generatePlantYear(DbHandle handle, const PlantYearSize& size) {
    if (isServerDatabase(db::connectionFor(handle)->path())) {
        generateServerPlantYear(handle, size);
        return;
    }
    const auto connection = db::sqliteConnectionFor(handle);
    std::lock_guard lock(connection->mutex());
    sqlite3* db = connection->db();
    const QStringList indexes = indexesOfFilledTables(db);
    // BEGIN stays outside the try: if it fails, there is no transaction to roll back.
    server::execScript(db, QStringLiteral("BEGIN"));
    try {
        for (const QString& index : indexes)
            server::execScript(db, QStringLiteral("DROP INDEX %1").arg(indexName(index)));
        // The running totals are summed once after the load instead of by their triggers per row.
        for (const QString& trigger : triggersOf(db, QStringLiteral("kapro_pcp.lote_entrada")))
            server::execScript(db, QStringLiteral("DROP TRIGGER \"%1\"").arg(trigger));
        server::execScript(db, historyScript(size));
        for (const QString& index : indexes)
            server::execScript(db, index);
        server::refreshRunningTotals(db);
        server::execScript(db, QStringLiteral("COMMIT"));
    } catch (...) {
        // Schema changes are transactional in SQLite, so this also brings back the dropped indexes
        // and triggers.
        server::execScript(db, QStringLiteral("ROLLBACK"));
        throw;
    }
}

QString plantYearDatabase(const PlantYearSize& size) {
    // Named by the generator's version, the schema's and the size: a file cached by a build with
    // another schema or history is not reused.
    const QString path = QDir::temp().filePath(QStringLiteral("kapro-plant-year-2-esquema-%1-%2.db")
                                                   .arg(server::schemaVersion())
                                                   .arg(size.lotEntries));
    if (QFile::exists(path))
        return path;
    // Built under another name, so that an interrupted build is not taken for a finished file. Its
    // leftovers are removed first, with the -wal and -shm files, because SQLite could apply an old
    // log to the new database.
    const QString partial = path + QStringLiteral(".partial");
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(partial + suffix);
    const DbHandle handle = createDatabase(partial);
    server::loadDemoPlant(handle);
    generatePlantYear(handle, size);
    closeConnection(handle); // the last connection folds the write-ahead log into the file
    QFile::rename(partial, path);
    return path;
}

} // namespace kapro::bench
