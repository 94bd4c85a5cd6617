// One cached statement round trip: bind, execute, fetch one row; on the embedded database, and on a
// server over its local socket when KAPRO_BENCH_PG names a database there whose role may create
// databases (`./run bench` starts a private cluster for it): the benchmark makes a database of its own
// there with the schema, and drops it afterwards.
#include "PlantYear.h"

#include "db/Connection.h"
#include "db/OracleAdapter.h"
#include "db/TDatabase.h"
#include "db/TQuery.h"

#include <benchmark/benchmark.h>

namespace {

using namespace kapro;

void roundTrips(benchmark::State& state, const QString& database) {
    const DbHandle handle = openConnection(database);
    {
        TDatabase db(QStringLiteral("Data_Base"));
        db.adoptHandle(handle);
        TQuery setup;
        setup.setSql(QStringLiteral("drop table if exists kapro.bench_caixa"));
        setup.execSql();
        setup.setSql(
            QStringLiteral("create table kapro.bench_caixa (id integer primary key, nome text, peso real)"));
        setup.execSql();
        setup.setSql(
            QStringLiteral("insert into kapro.bench_caixa (id, nome, peso) values (:id, :nome, :peso)"));
        for (int i = 1; i <= 1000; ++i) {
            setup.paramByName(QStringLiteral("id")).setAsInteger(i);
            setup.paramByName(QStringLiteral("nome")).setAsString(QStringLiteral("caixa %1").arg(i));
            setup.paramByName(QStringLiteral("peso")).setAsFloat(i * 0.5);
            setup.execSql();
        }
        TQuery q;
        q.setSql(QStringLiteral("select nome, nvl(peso, 0) peso from KAPRO.BENCH_CAIXA where id = :id"));
        int i = 0;
        for (auto _ : state) {
            q.paramByName(QStringLiteral("ID")).setAsInteger(i++ % 1000 + 1);
            q.open();
            benchmark::DoNotOptimize(q.fieldByName(QStringLiteral("PESO")).asFloat());
        }
        q.close();
        db.releaseHandle();
    }
    closeConnection(handle);
}

void BM_CachedRoundTrip(benchmark::State& state) {
    roundTrips(state, QStringLiteral(":memory:"));
}
BENCHMARK(BM_CachedRoundTrip);

void BM_CachedRoundTripServer(benchmark::State& state) {
    const QString server = qEnvironmentVariable("KAPRO_BENCH_PG");
    if (server.isEmpty()) {
        state.SkipWithError("KAPRO_BENCH_PG not set");
        return;
    }
    // Made at the first call (the benchmark calls this function again for each estimate of its
    // iterations), dropped at exit.
    static const struct Scratch {
        explicit Scratch(const QString& s) : server(s) {
            initServerDatabase(bench::newServerDatabase(server, name), false, [](DbHandle) {});
        }
        ~Scratch() { bench::dropServerDatabase(server, name); }
        QString server;
        QString name = QStringLiteral("kapro_bench_ida_volta");
    } scratch(server);
    roundTrips(state, bench::serverDatabaseNamed(server, scratch.name));
}
BENCHMARK(BM_CachedRoundTripServer);

// What the cache saves: adapting a statement of the production screen's size once.
void BM_AdaptStatement(benchmark::State& state) {
    const QString sql = QStringLiteral(
        "select pa.id_producao_automatica, to_char(pe.id_pre_etiqueta) id_pre_etiqueta, pa.data_criacao, "
        "nvl(le.id_tabela_pcp, pa.id_tabela_pcp) op, pr.descricao || ' - ' || pr.codigo_produto descproduto "
        "from kapro_pcp.producao_automatica pa, kapro_pcp.pre_etiqueta pe, kapro_ven.produto pr, "
        "kapro_pcp.lote_entrada le where pa.id_pre_etiqueta = pe.id_pre_etiqueta and "
        "pe.sequencial_produto = pr.sequencial_produto and pa.id_lote_entrada = le.id_lote_entrada(+) and "
        "trunc(pa.data_criacao) = :data_criacao and (nvl(pa.id_linha_producao, 0) = :id_linha_producao or "
        ":id_linha_producao = 0) order by pa.id_producao_automatica desc");
    for (auto _ : state)
        benchmark::DoNotOptimize(sql::adaptOracle(sql));
}
BENCHMARK(BM_AdaptStatement);

} // namespace

BENCHMARK_MAIN();
