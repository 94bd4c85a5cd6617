#include "PlantYear.h"

#include "db/SqliteConnection.h"
#include "server/Server.h"
#include "server/Sqlite.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <mutex>

namespace kapro::bench {

namespace {

const QStringList kFilledTables = {
    QStringLiteral("kapro_pcp.tabela_pcp"),          QStringLiteral("kapro_pcp.item_tabela_pcp"),
    QStringLiteral("kapro_pcp.pre_etiqueta"),        QStringLiteral("kapro_pcp.lote_entrada"),
    QStringLiteral("kapro_pcp.producao_automatica"),
};

// The CREATE INDEX statements of the tables the generator fills.
QStringList indexesOfFilledTables(sqlite3* db) {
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

QString indexName(const QString& createIndex) {
    // CREATE INDEX IF NOT EXISTS "name" ON ...
    const qsizetype open = createIndex.indexOf(QLatin1Char('"'));
    return createIndex.mid(open, createIndex.indexOf(QLatin1Char('"'), open + 1) - open + 1);
}

// Every date is spread over the year that ends now: row i of n falls on day T - 365 + 365 * i / n.
QString historyScript(const PlantYearSize& n) {
    QString sql = QStringLiteral(R"SQL(
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < :ORDERS)
INSERT INTO "kapro_pcp.tabela_pcp" (id_tabela_pcp, codigo_empresa, descricao, operacao, situacao, id_linha_producao,
    data_programacao, prioridade, id_familia, data_fechamento)
SELECT 100000 + i, 1, 'OP ' || i, 'P', 'F', 1 + i % 2, :T - 365 + 365.0 * i / :ORDERS, 1, 1,
       :T - 364 + 365.0 * i / :ORDERS
  FROM k;

WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < 2 * :ORDERS - 1)
INSERT INTO "kapro_pcp.item_tabela_pcp" (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao,
    prioridade_producao, id_parametro_lote, id_idioma, qtd_minima_pecas, qtd_maxima_pecas, dias_validade,
    dias_congelamento, tipo_unidade_medida, limite_minimo_peso, limite_maximo_peso, quantidade_produzir,
    percentual_tolerancia, quantidade_produzida, tara_ordem_producao, fator_rastreabilidade_desossa, sexo,
    id_layout_exp, id_layout_exp_reprocesso)
SELECT 200000 + i, 100001 + i / 2, 1 + i % 5, 'C', 1 + i % 2, 1, 1, 1, 20, 30, 0, 'P', 8, 25, 1000, 0, 0, 0, 1,
       'M', 1, 1
  FROM k;

WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < :PRELABELS)
INSERT INTO "kapro_pcp.pre_etiqueta" (id_pre_etiqueta, id_linha_producao, sequencial_produto, id_tabela_pcp,
    peso_liquido, tara, pecas, amostra, amostra_automatica, data_criacao)
SELECT 1000000 + i, 1 + i % 2, 1 + i % 5, 100001 + i % :ORDERS, 19.7, 0.8, 10, 'N', 0,
       :T - 365 + 365.0 * i / :PRELABELS
  FROM k;

WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < :LOTS)
INSERT INTO "kapro_pcp.lote_entrada" (id_lote_entrada, numero_caixa, data_producao, sequencial_produto, peso,
    tipo_movimento, especie_movimento, data_validade, quantidade, tipo_embalagem, tara_total, estorno, segunda_via,
    reprocessamento, reimpressao, producao, liberado, codigo_almoxarifado, tara_embalagem, tara_caixa,
    data_etiqueta, usuario_criacao, id_idioma, data_impressa, sexo, origem, nome_terminal, id_tabela_pcp,
    id_item_tabela_pcp, id_parametro_lote, id_linha_producao, codigo_sif, utiliza_processo_producao,
    peso_recipiente, qtde_vara, tara_total_vara)
SELECT i, printf('%08d%03d', i, 7 + i % 2), d, 1 + i % 5, 18 + (i % 400) / 100.0, 1, 'PRD', d + 30, 10, '1', 0.8,
       0, 0, 0, 0, 1, 0, 10, 0, 0.8, d, 'KAPRO', 1, d, 'M', 'P', 'ESTACAO' || (i % 4), 100001 + i % :ORDERS,
       200000 + 2 * (i % :ORDERS) + i % 2, 1, 1 + (1 + i % :ORDERS) % 2, '4507', 0, 0, 0, 0
  FROM (SELECT i, :T - 365 + 365.0 * i / :LOTS d FROM k);

WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < :LOGROWS)
INSERT INTO "kapro_pcp.producao_automatica" (id_producao_automatica, id_linha_producao, id_pre_etiqueta,
    id_lote_entrada, id_tabela_pcp, data_producao, string_plc, mensagem_erro, data_criacao, usuario_criacao)
SELECT i, 1 + (1 + j % :ORDERS) % 2, 10000000 + j, CASE WHEN i <= :LOTS THEN i END, 100001 + j % :ORDERS, d,
       printf('%09d%010d110100%06dg', 10234, 10000000 + j, 18000 + j % 4000),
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
)SQL");
    return sql.replace(QStringLiteral(":ORDERS"), QString::number(n.orders))
        .replace(QStringLiteral(":PRELABELS"), QString::number(n.preLabels))
        .replace(QStringLiteral(":LOTS"), QString::number(n.lotEntries))
        .replace(QStringLiteral(":LOGROWS"), QString::number(n.logRows))
        .replace(QStringLiteral(":T"), QStringLiteral("(julianday('now', 'localtime') - 2415018.5)"));
}

} // namespace

void generatePlantYear(DbHandle handle, const PlantYearSize& size) {
    const auto connection = db::sqliteConnectionFor(handle);
    std::lock_guard lock(connection->mutex());
    sqlite3* db = connection->db();
    const QStringList indexes = indexesOfFilledTables(db);
    server::execScript(db, QStringLiteral("BEGIN"));
    try {
        for (const QString& index : indexes)
            server::execScript(db, QStringLiteral("DROP INDEX %1").arg(indexName(index)));
        server::execScript(db, historyScript(size));
        for (const QString& index : indexes)
            server::execScript(db, index);
        server::execScript(db, QStringLiteral("COMMIT"));
    } catch (...) {
        server::execScript(db, QStringLiteral("ROLLBACK"));
        throw;
    }
}

QString plantYearDatabase() {
    // Named by the schema's version: a file cached by a build with another schema is not reused.
    const QString path = QDir::temp().filePath(
        QStringLiteral("kapro-plant-year-1-esquema-%1.db").arg(server::schemaVersion()));
    if (QFile::exists(path))
        return path;
    const QString partial = path + QStringLiteral(".partial");
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(partial + suffix);
    const DbHandle handle = createDatabase(partial);
    server::loadDemoPlant(handle);
    generatePlantYear(handle);
    closeConnection(handle); // the last connection folds the write-ahead log into the file
    QFile::rename(partial, path);
    return path;
}

} // namespace kapro::bench
