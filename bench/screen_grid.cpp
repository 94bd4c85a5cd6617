// Refreshing the production grid (MainTable + the grid model) for a busy day of one line: 2,000
// events of that line and day among 2 million production-log rows (512 days, 2 lines).
// The database file is built once in the temporary folder and reused by later runs.
// BM_RefreshGridBusyDay/pg does the same on a PostgreSQL server, in the same run, when KAPRO_BENCH_PG
// names a database there whose role may create databases (the day is built in a database of its own,
// kept in the cluster).
#include "PlantYear.h"

#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/TDatabase.h"
#include "db/TQuery.h"
#include "platform/DateTime.h"
#include "screen/MainTableModel.h"
#include "screen/U_ProducaoAutomatizada.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace kapro;

constexpr int kEventosDia = 2000; // per line and day
constexpr int kDobras = 9;        // 2 lines x 2,000 x 2^9 days = 2,048,000 rows
const QDate kDia(2026, 1, 5);     // the busy day: the first of the copied days

void exec(const QString& sql) {
    TQuery q;
    q.setSql(sql);
    q.execSql();
}

int contarEventos() {
    TQuery q;
    q.setSql(QStringLiteral("select count(*) n from kapro_pcp.producao_automatica"));
    q.open();
    return q.fieldByName(QStringLiteral("n")).asInteger();
}

// The busy day's events of line 1.
int contarEventosDia() {
    TQuery q;
    q.setSql(QStringLiteral("select count(*) n from kapro_pcp.producao_automatica "
                            "where trunc(data_criacao) = :dia and id_linha_producao = 1"));
    q.paramByName(QStringLiteral("dia")).setAsDateTime(delphiDate(kDia));
    q.open();
    return q.fieldByName(QStringLiteral("n")).asInteger();
}

// Master data, one day of events for lines 1 and 2, then the day copied onto the following days.
void criarBase() {
    exec(
        QStringLiteral("insert into kapro_fis.empresa (codigo_empresa, razao_social) values (1, 'EMPRESA')"));
    exec(QStringLiteral("insert into kapro.empresas_permitidas (codigo_empresa) values (1)"));
    for (int linha = 1; linha <= 2; ++linha) {
        exec(QStringLiteral(
                 "insert into kapro_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, "
                 "utiliza_esteira_automatizada) values (%1, 1, 'LINHA %1', 1, 1)")
                 .arg(linha));
        exec(QStringLiteral("insert into kapro_pcp.usuario_linha_producao (usuario, id_linha_producao) "
                            "values (user, %1)")
                 .arg(linha));
    }
    exec(QStringLiteral(
        "insert into kapro_ven.produto (sequencial_produto, codigo_produto, descricao, tara_producao) "
        "values (1, 4711, 'PICANHA', 0)"));
    Transaction transacao;
    TQuery pe, le, pa;
    pe.setSql(QStringLiteral("insert into kapro_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, "
                             "sequencial_produto, peso_liquido) values (:id, 1, 1, 20)"));
    le.setSql(QStringLiteral(
        "insert into kapro_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, "
        "peso, quantidade, tara_total, id_tabela_pcp) values (:id, :caixa, 1, 20.5, 10, 0.8, 100)"));
    pa.setSql(QStringLiteral(
        "insert into kapro_pcp.producao_automatica (id_producao_automatica, id_linha_producao, "
        "id_pre_etiqueta, id_lote_entrada, mensagem_erro, data_criacao) "
        "values (:id, :linha, :pe, :le, :msg, :criacao)"));
    const double dia = delphiDate(kDia);
    int id = 0;
    for (int linha = 1; linha <= 2; ++linha) {
        for (int i = 0; i < kEventosDia; ++i) {
            ++id;
            const bool gravado = i % 2 == 0;
            if (gravado) {
                pe.paramByName(QStringLiteral("id")).setAsInteger(id);
                pe.execSql();
                le.paramByName(QStringLiteral("id")).setAsInteger(id);
                le.paramByName(QStringLiteral("caixa")).setAsString(QString::number(id));
                le.execSql();
            }
            pa.paramByName(QStringLiteral("id")).setAsInteger(id);
            pa.paramByName(QStringLiteral("linha")).setAsInteger(linha);
            pa.paramByName(QStringLiteral("pe")).setValue(gravado ? Variant(id) : Variant::null());
            pa.paramByName(QStringLiteral("le")).setValue(gravado ? Variant(id) : Variant::null());
            pa.paramByName(QStringLiteral("msg"))
                .setAsString(gravado ? QStringLiteral("Gerado Lote Entrada")
                                     : QStringLiteral("ERROR_0002: sem peso"));
            pa.paramByName(QStringLiteral("criacao")).setAsDateTime(dia + 0.25 + i * 0.0002);
            pa.execSql();
        }
    }
    // Other days as copies of the busy one; a copy's success rows name pre-labels of their own, since a
    // pre-label has at most one.
    for (int d = 0, dias = 1; d < kDobras; ++d, dias *= 2) {
        TQuery copia;
        copia.setSql(QStringLiteral(
            "insert into kapro_pcp.producao_automatica (id_producao_automatica, id_linha_producao, "
            "id_pre_etiqueta, "
            "id_lote_entrada, mensagem_erro, origem_automatica, data_criacao) "
            "select id_producao_automatica + :deslocamento, id_linha_producao, id_pre_etiqueta + "
            ":deslocamento, "
            "id_lote_entrada, "
            "mensagem_erro, origem_automatica, data_criacao + :dias from kapro_pcp.producao_automatica"));
        copia.paramByName(QStringLiteral("deslocamento")).setAsInteger(static_cast<std::int64_t>(id) * dias);
        copia.paramByName(QStringLiteral("dias")).setAsFloat(dias);
        copia.execSql();
    }
    transacao.commit();
}

// The busy day's database, built when missing or incomplete: a file of the temporary folder, or a
// database of the server.
DbHandle abrirBase(bool noServidor) {
    const QString servidor = qEnvironmentVariable("KAPRO_BENCH_PG");
    const QString nome = noServidor
                             ? bench::serverDatabaseNamed(servidor, QStringLiteral("kapro_bench_grade"))
                             : QDir::temp().filePath(QStringLiteral("kapro_bench_screen_grid.db"));
    DbHandle handle = 0;
    try {
        handle = openConnection(nome);
    } catch (const DatabaseError&) {
        // none yet, or from another version of the schema: built below
    }
    if (handle) {
        TDatabase banco(QStringLiteral("Data_Base"));
        banco.adoptHandle(handle);
        const bool completa =
            contarEventos() == 2 * kEventosDia * (1 << kDobras) && contarEventosDia() == kEventosDia;
        banco.releaseHandle();
        if (completa)
            return handle;
        closeConnection(handle);
    }
    if (noServidor) {
        initServerDatabase(bench::newServerDatabase(servidor, QStringLiteral("kapro_bench_grade")), false,
                           [](DbHandle) {});
    } else {
        QFile::remove(nome);
        closeConnection(createDatabase(nome));
    }
    handle = openConnection(nome);
    TDatabase banco(QStringLiteral("Data_Base"));
    banco.adoptHandle(handle);
    criarBase();
    banco.releaseHandle();
    return handle;
}

void BM_RefreshGridBusyDay(benchmark::State& state, bool noServidor) {
    const DbHandle handle = abrirBase(noServidor);
    TDatabase banco(QStringLiteral("Data_Base"));
    banco.adoptHandle(handle);
    state.counters["log_rows"] = contarEventos();

    auto* tela = new TF_ProducaoAutomatizada;
    tela->AbrirConsultas();
    const int linha = tela->DBLookupComboBox1->findText(QStringLiteral("LINHA 1"));
    emit tela->DBLookupComboBox1->activated(linha);
    tela->cxDateEdit1->setDate(kDia);
    // The refresh runs on the screen's worker; an iteration ends when its rows are in the grid.
    const auto esperar = [tela] {
        while (tela->consultando())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    esperar();
    for (auto _ : state) {
        tela->btnatualizarClick();
        esperar();
        benchmark::DoNotOptimize(tela->DS_MainTable->rowCount());
    }
    if (tela->DS_MainTable->rowCount() != kEventosDia)
        state.SkipWithError("the busy day did not list 2,000 rows");
    state.counters["grid_rows"] = tela->DS_MainTable->rowCount();
    delete tela;
    banco.releaseHandle();
    closeConnection(handle);
}
const bool registrados = [] {
    benchmark::RegisterBenchmark("BM_RefreshGridBusyDay", BM_RefreshGridBusyDay, false)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
    if (!qEnvironmentVariable("KAPRO_BENCH_PG").isEmpty())
        benchmark::RegisterBenchmark("BM_RefreshGridBusyDay/pg", BM_RefreshGridBusyDay, true)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
    return true;
}();

} // namespace
