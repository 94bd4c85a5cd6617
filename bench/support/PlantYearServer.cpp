// The plant-year on a PostgreSQL server: the same history as the embedded file's (PlantYear.cpp),
// made by the server itself from generate_series in one transaction, and kept in the cluster as a
// template database that every benchmark run copies.
#include "PlantYear.h"

#include "db/DatabaseError.h"
#include "db/PgConnection.h"
#include "platform/Resources.h"
#include "server/Server.h"

#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>
#include <libpq-fe.h>

namespace kapro::bench {

namespace {

// Raise it with every change to the history below: a template of an older generator is built again.
constexpr int kGeneratorVersion = 1;

// The twin of the embedded file's history: the same rows, ids and dates (timestamps here). Every date
// is spread over the year that ends now: row i of n falls on now - 365 days + 365 * i / n days.
QString historyScript(const PlantYearSize& n) {
    // The log's first :LOTS rows are boxes, with j = i; the rest are errors spread over the
    // pre-labels by the multiplier. With a million entries, row 1,000,001 gives 1,000,001 * 7919 =
    // 7,919,007,919, whose remainder is 7,919, so j = 7,920: pre-label 1007920 and that label's
    // date. The product leaves the integer range from an i of about 271,000 on, hence the bigint
    // cast. Each setval takes the greater of the present and the generated value, so that it does
    // not move a sequence back.
    QString sql = QStringLiteral(R"SQL(
INSERT INTO kapro_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, descricao, operacao, situacao, id_linha_producao,
    data_programacao, prioridade, id_ordem_venda, id_familia, data_fechamento)
SELECT 100000 + i, 1, 'OP ' || i, 'P', 'F', 1 + i % 2,
       CASE WHEN i % 3 = 0 THEN NULL ELSE date_trunc('day', DAY(365.0 * i / :ORDERS)) END, 1 + i % 3,
       CASE WHEN i % 3 = 2 THEN 500 END, 1, DAY(1 + 365.0 * i / :ORDERS)
  FROM generate_series(1, :ORDERS) i;

INSERT INTO kapro_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao,
    prioridade_producao, id_ordem_venda, id_parametro_lote, id_idioma, qtd_minima_pecas, qtd_maxima_pecas,
    dias_validade, dias_congelamento, tipo_unidade_medida, limite_minimo_peso, limite_maximo_peso,
    quantidade_produzir, percentual_tolerancia, quantidade_produzida, tara_ordem_producao,
    fator_rastreabilidade_desossa, sexo, id_layout_exp, id_layout_exp_reprocesso)
SELECT 200000 + i, 100001 + i / 2, CASE WHEN (1 + i / 2) % 3 = 2 THEN 4 ELSE 1 + i % 3 END, 'C', 1 + i % 2,
       CASE WHEN (1 + i / 2) % 3 = 2 THEN 500 END, 1, 1, 1, 20, 30, 0, 'P', 8, 25, 1000, 0, 0, 0, 1, 'M', 1, 1
  FROM generate_series(0, 2 * :ORDERS - 1) i;

INSERT INTO kapro_pcp.lote_separacao (id_lote_separacao, codigo_empresa, data_lote, sequencial_produto,
    sequencia_lote, peso_limite_lote, peso_produzido, total_amostras, situacao)
SELECT 100000 + i, 1, date_trunc('day', DAY(365.0 * i / :SEPLOTS)), 4, 1 + i % 50, 100, 98.5, 2, 'F'
  FROM generate_series(1, :SEPLOTS) i;

INSERT INTO kapro_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, id_tabela_pcp,
    id_item_tabela_pcp, peso_liquido, tara, pecas, amostra, amostra_automatica, data_coleta_amostra,
    id_lote_separacao, sequencia_etiqueta, ultima_etiqueta_lote, data_criacao)
SELECT 1000000 + i, 1, CASE WHEN e THEN 4 ELSE 1 END,
       CASE WHEN e THEN 100000 + 3 * (1 + lote % (:ORDERS / 3)) - 1 ELSE 100 END,
       CASE WHEN e THEN 200000 + 2 * (3 * (1 + lote % (:ORDERS / 3)) - 2) ELSE 1001 END,
       18 + (i % 400) / 100.0, 0.8, CASE WHEN e THEN 8 ELSE 12 END,
       CASE WHEN e AND lugar < 2 THEN 'S' ELSE 'N' END, CASE WHEN e AND lugar = 1 THEN 1 ELSE 0 END,
       CASE WHEN e AND lugar < 2 THEN d END, CASE WHEN e THEN 100001 + lote % :SEPLOTS END,
       CASE WHEN e THEN lugar + 1 END, CASE WHEN e AND lugar = 4 THEN 1 ELSE 0 END, d
  FROM (SELECT i, i % 10 = 0 e, (i / 10) / 5 lote, (i / 10) % 5 lugar, DAY(365.0 * i / :PRELABELS) d
          FROM generate_series(1, :PRELABELS) i) k;

INSERT INTO kapro_pcp.lote_entrada (id_lote_entrada, numero_caixa, data_producao, sequencial_produto, peso,
    tipo_movimento, especie_movimento, data_validade, quantidade, tipo_embalagem, tara_total, estorno, segunda_via,
    reprocessamento, reimpressao, producao, liberado, codigo_almoxarifado, tara_embalagem, tara_caixa,
    data_etiqueta, usuario_criacao, id_idioma, data_impressa, sexo, origem, nome_terminal, id_tabela_pcp,
    id_item_tabela_pcp, id_parametro_lote, id_linha_producao, codigo_sif, utiliza_processo_producao,
    peso_recipiente, qtde_vara, tara_total_vara)
SELECT i, lpad(i::text, 8, '0') || '007', d, 1, 18 + (i % 400) / 100.0, 1, 'PRD', d + interval '30 days', 12, '1',
       0.8, 0, 0, 0, 0, 1, 0, 10, 0, 0.8, d, 'KAPRO', 1, d, 'M', 'P', 'ESTACAO' || (i % 4), 100, 1001, 1, 1, '4507',
       0, 0, 0, 0
  FROM (SELECT i, DAY(365.0 * i / :LOTS) d FROM generate_series(1, :LOTS) i) k;

INSERT INTO kapro_pcp.producao_automatica (id_producao_automatica, id_linha_producao, id_pre_etiqueta,
    id_lote_entrada, id_tabela_pcp, data_producao, string_plc, mensagem_erro, data_criacao, usuario_criacao)
SELECT i, 1, 1000000 + j, CASE WHEN i <= :LOTS THEN i END, 100, DAY(365.0 * j / :LOTS),
       '000010234' || lpad((1000000 + j)::text, 10, '0') || '110120' || lpad((18000 + j % 4000)::text, 6, '0') || 'g',
       CASE WHEN i <= :LOTS THEN 'Gerado Lote Entrada'
            WHEN i % 3 = 0 THEN 'ERROR_0002: Não leitura de peso na balança'
            WHEN i % 3 = 1 THEN 'ERROR_0005: Pré-etiqueta já produzida'
            ELSE 'ERROR_0009: Peso acima do máximo permitido' END,
       DAY(365.0 * j / :LOTS), 'KAPRO'
  FROM (SELECT i, CASE WHEN i <= :LOTS THEN i ELSE 1 + (i::bigint * 7919) % :LOTS END j
          FROM generate_series(1, :LOGROWS) i) k;

SELECT setval('kapro_pcp.sq_producao_automatica', greatest(last_value, :LOGROWS))
  FROM kapro_pcp.sq_producao_automatica;
SELECT setval('kapro_pcp.sq_lote_entrada', greatest(last_value, :LOTS)) FROM kapro_pcp.sq_lote_entrada;
SELECT setval('kapro_pcp.sq_numero_caixa', greatest(last_value, :LOTS)) FROM kapro_pcp.sq_numero_caixa;
SELECT setval('kapro_pcp.sq_lote_separacao', greatest(last_value, 100000 + :SEPLOTS))
  FROM kapro_pcp.sq_lote_separacao;
)SQL");
    // PostgreSQL does not look for functions in the temporary schema unless it is named, so the
    // calls must carry pg_temp. beforeLoad creates the function and has to run first in the same
    // session.
    return n.sized(sql).replace(QStringLiteral("DAY("), QStringLiteral("pg_temp.dia("));
}

// The secondary indexes of the filled tables are dropped before the load and made again after it (one
// sort each instead of an insertion per row); the running totals' triggers are off during the load and
// the totals summed again after it (totais.sql does that when run again).
const char* const kFilledTables = "'tabela_pcp', 'item_tabela_pcp', 'pre_etiqueta', 'lote_entrada', "
                                  "'lote_separacao', 'producao_automatica'";

QString beforeLoad() {
    return QStringLiteral(R"SQL(
CREATE TEMPORARY TABLE bench_indices ON COMMIT DROP AS
SELECT format('%I.%I', i.schemaname, i.indexname) nome, i.indexdef
  FROM pg_indexes i
 WHERE i.schemaname = 'kapro_pcp' AND i.tablename IN (%1)
   AND NOT EXISTS (SELECT 1 FROM pg_constraint c WHERE c.conname = i.indexname);
DO $$ DECLARE r record; BEGIN
    FOR r IN SELECT nome FROM bench_indices LOOP EXECUTE 'DROP INDEX ' || r.nome; END LOOP;
END $$;
ALTER TABLE kapro_pcp.lote_entrada DISABLE TRIGGER USER;
-- DAY(x) of the history: x days after the day a year ago.
CREATE FUNCTION pg_temp.dia(x numeric) RETURNS timestamp LANGUAGE sql STABLE
    AS $f$ SELECT localtimestamp - interval '365 days' + interval '1 day' * x $f$;
)SQL")
        .arg(QLatin1String(kFilledTables));
}

// Runs the saved definitions as they stand, so the indexes come back with the same names and
// columns. It needs bench_indices from beforeLoad, in the same transaction.
const char* const kAfterLoad = R"SQL(
DO $$ DECLARE r record; BEGIN
    FOR r IN SELECT indexdef FROM bench_indices LOOP EXECUTE r.indexdef; END LOOP;
END $$;
ALTER TABLE kapro_pcp.lote_entrada ENABLE TRIGGER USER;
)SQL";

// The running totals against the rows they stand for: the number of totals that differ.
const char* const kTotalsDiffering = R"SQL(
SELECT (SELECT count(*) FROM (
            SELECT id_item_tabela_pcp, count(*) caixas, sum(peso) peso, max(id_lote_entrada) ultimo
              FROM kapro_pcp.lote_entrada WHERE id_item_tabela_pcp IS NOT NULL AND producao = 1
             GROUP BY id_item_tabela_pcp
            EXCEPT SELECT id_item_tabela_pcp, caixas, peso, ultimo_lote_entrada FROM kapro_pcp.total_item_producao) a)
     + (SELECT count(*) FROM (
            SELECT id_tabela_pcp, sequencial_produto, count(*), sum(coalesce(quantidade, 0)), max(id_lote_entrada)
              FROM kapro_pcp.lote_entrada WHERE id_tabela_pcp IS NOT NULL AND sequencial_produto IS NOT NULL
             GROUP BY id_tabela_pcp, sequencial_produto
            EXCEPT SELECT id_tabela_pcp, sequencial_produto, entradas, quantidade, ultimo_lote_entrada
              FROM kapro_pcp.total_ordem_produto) b)
)SQL";

// A connection of its own to a database of the server, for what runs outside any transaction
// (CREATE DATABASE, DROP DATABASE).
class Maintenance {
public:
    explicit Maintenance(const QString& connection) : m_conn(PQconnectdb(connection.toUtf8().constData())) {
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw DatabaseError(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
        // libpq prints notices to stderr by default; this drops them, such as the one DROP
        // DATABASE IF EXISTS gives when there is nothing to drop.
        PQsetNoticeProcessor(
            m_conn, [](void*, const char*) {}, nullptr);
    }
    ~Maintenance() { PQfinish(m_conn); }
    Maintenance(const Maintenance&) = delete;
    Maintenance& operator=(const Maintenance&) = delete;

    // Returns the first column of the first row, or an empty string when the statement gives no
    // rows, as CREATE DATABASE does. Pass one statement at a time: several in one PQexec form a
    // single transaction, in which PostgreSQL refuses CREATE and DROP DATABASE.
    QString value(const QString& serverSql) {
        PGresult* result = PQexec(m_conn, serverSql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(result);
        // The message and the value are copied before PQclear frees the memory behind them, and
        // the throw comes after it, so the result is freed on failure too.
        const QString message = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        const QString v = status == PGRES_TUPLES_OK && PQntuples(result) > 0
                              ? QString::fromUtf8(PQgetvalue(result, 0, 0))
                              : QString();
        PQclear(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw DatabaseError(message);
        return v;
    }

private:
    PGconn* m_conn;
};

} // namespace

// The steps depend on each other: beforeLoad makes the index list and pg_temp.dia, the history
// calls the function, kAfterLoad reads the list, and the totals can be summed and checked only
// when the rows are in. They share one savepoint, so a failure, a wrong total included, undoes the
// load and reaches the caller.
void generateServerPlantYear(DbHandle handle, const PlantYearSize& size) {
    const auto conn = db::pgConnectionFor(handle);
    std::lock_guard lock(conn->mutex());
    conn->savepoint(QStringLiteral("kapro_ano_planta"));
    try {
        conn->exec(beforeLoad());
        conn->exec(historyScript(size));
        conn->exec(QLatin1String(kAfterLoad));
        conn->exec(resourceText(QStringLiteral(":/server/pg/totais.sql")));
        // Each total worked out from the rows that has no equal stored row counts once, so one
        // item whose stored weight is off adds 1. EXCEPT looks one way: a stored total without
        // rows is not counted.
        const QString differing = conn->value(QLatin1String(kTotalsDiffering));
        if (differing != u"0")
            throw DatabaseError(
                QStringLiteral("plant-year: %1 running totals differ from their rows").arg(differing));
        // Gives the planner statistics on the new rows. They are stored in the database, so copies
        // made from the template carry them.
        conn->exec(QStringLiteral("ANALYZE"));
        conn->release(QStringLiteral("kapro_ano_planta"));
    } catch (...) {
        conn->rollbackTo(QStringLiteral("kapro_ano_planta"));
        throw;
    }
}

// Parsing lets both forms that libpq accepts, keywords and URI, work. Options without a value are
// skipped and the old dbname is replaced: host=db port=5433 dbname=postgres with the name x
// becomes host='db' port='5433' dbname=x. The quotes let values contain spaces.
QString serverDatabaseNamed(const QString& server, const QString& databaseName) {
    PQconninfoOption* parsed = PQconninfoParse(server.toUtf8().constData(), nullptr);
    if (!parsed)
        throw DatabaseError(QStringLiteral("Nome de banco de dados inválido"));
    QStringList pairs;
    for (PQconninfoOption* o = parsed; o->keyword; ++o)
        if (o->val && *o->val && QByteArray(o->keyword) != "dbname")
            pairs << QStringLiteral("%1='%2'").arg(QString::fromUtf8(o->keyword), QString::fromUtf8(o->val));
    PQconninfoFree(parsed);
    pairs << QStringLiteral("dbname=%1").arg(databaseName);
    return pairs.join(u' ');
}

QString serverPlantYearCopy(const QString& server, const PlantYearSize& size, const QString& copyName) {
    // Named by the generator's version, the schema's and the size, as the embedded file is.
    const QString model = QStringLiteral("kapro_ano_planta_%1_esquema_%2_%3")
                              .arg(kGeneratorVersion)
                              .arg(server::schemaVersion())
                              .arg(size.lotEntries);
    Maintenance maintenance(server);
    // Looking for the name alone is enough, because a build gets it only by the rename at its end.
    if (maintenance.value(
            QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'").arg(model)) != u"1") {
        QElapsedTimer built;
        built.start();
        const QString partial = model + QStringLiteral("_parcial");
        // Removes what an interrupted build left; FORCE ends sessions still open on it, which
        // would block the drop.
        maintenance.value(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(partial));
        maintenance.value(QStringLiteral("CREATE DATABASE %1").arg(partial));
        // The demo plant goes in first, because the history's lot entries name its order 100 and
        // item 1001.
        initServerDatabase(serverDatabaseNamed(server, partial), false, [&size](DbHandle handle) {
            server::loadDemoPlant(handle);
            generateServerPlantYear(handle, size);
        });
        // PostgreSQL renames a database only when no session is connected to it, so the connection
        // that filled it must be closed by now.
        maintenance.value(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(partial, model));
        std::fprintf(stderr, "plant-year built on the server in %.0f s\n",
                     static_cast<double>(built.elapsed()) / 1000.0);
    }
    maintenance.value(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(copyName));
    // The template must have no sessions either, so connect to the copies and not to it. FILE_COPY
    // copies whole files instead of writing each block through the write-ahead log.
    maintenance.value(
        QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY = FILE_COPY").arg(copyName, model));
    return serverDatabaseNamed(server, copyName);
}

// databaseName goes into the SQL without quotes, where PostgreSQL folds capitals to lower case,
// but into the connection string as written, so it has to be a plain lower-case identifier. The
// server string must lead to another database, since a session cannot drop the one it is connected
// to.
QString newServerDatabase(const QString& server, const QString& databaseName) {
    Maintenance maintenance(server);
    maintenance.value(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(databaseName));
    maintenance.value(QStringLiteral("CREATE DATABASE %1").arg(databaseName));
    return serverDatabaseNamed(server, databaseName);
}

QString serverDemoPlant(const QString& server, const QString& databaseName) {
    const QString connection = newServerDatabase(server, databaseName);
    initServerDatabase(connection, false, [](DbHandle handle) { server::loadDemoPlant(handle); });
    return connection;
}

// The temporary Maintenance lives until the end of the statement, so its session closes at once. A
// database that does not exist is no error.
void dropServerDatabase(const QString& server, const QString& databaseName) {
    Maintenance(server).value(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(databaseName));
}

} // namespace kapro::bench
