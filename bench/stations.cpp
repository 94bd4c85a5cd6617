// Several stations working at once on one PostgreSQL server (KAPRO_BENCH_PG names a database there
// whose role may create databases; `./run bench` starts a private cluster for it). BM_Stations/N
// starts N stations, each a process of its own (this program again, with --station) with its own
// name (its row of peripheral parameters and its weighing record), connection, reading thread and
// label worker, as stations on a plant's computers are; they start
// together and put boxes of the default order of line 1 (whose open item holds the plant-year's lot
// entries) through the pipeline back to back, each with its own pre-labels, on a plant-year database.
// A box is timed from the reading handed to the thread until the thread is back at its reading source
// (the label written to the printer port; the 800 ms confirmation pause replaced by a no-op).
//
// BM_Stations/N/0 puts every station on that order; BM_Stations/N/1 puts every other station on the
// order scheduled for today of line 1 (another product, another order item), so stations lock
// different rows. Before the first measured run, one station runs a round unmeasured: the server's
// caches and the statements' plans are warm for the one-station run as for the others.
// Reported: median_ms and p99_ms over every box, worst_station_p99_ms, boxes_per_s of the server as a
// whole (boxes of every station / the time from the first box's start to the last one's end) and
// vs_one_station = boxes_per_s / the one-station run's; stations_stopped_by_error counts the stations
// whose run an error ended early (their last monitor lines go to the standard error).
// KAPRO_BENCH_STATION_BOXES (default 300) sets the boxes of each station, KAPRO_BENCH_LOT_ENTRIES the
// history's size as in box_pipeline.
#include "Figures.h"
#include "PlantYear.h"

#include "db/Connection.h"
#include "db/PgConnection.h"
#include "db/TDatabase.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "reading/PainelTeste.h"
#include "reading/TThreadLeitura.h"

#include "fixtures/ChavePesagem.h"

#include <QApplication>
#include <QDateTime>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace kapro;
using Clock = std::chrono::steady_clock;

using bench::percentile;

const int kCaixas = bench::environmentInt("KAPRO_BENCH_STATION_BOXES", 300);
constexpr int kPrimeiraPreEtiqueta = 900001; // the stations' pre-labels: kCaixas from here per station
constexpr int kOutroProduto = 2100000;       // the scheduled order's pre-labels: this much further on
constexpr int kEstacoesMaximo = 4;
constexpr int kIdEstacoes = 1000; // the stations' rows of parameters: this plus 1 to kEstacoesMaximo
const QString kNomeEstacao = QStringLiteral("BANCADA-"); // station k's name: this and k (1 on)
constexpr int kRodadas[] = {1, 2, 4};
constexpr int kRodadasAoTodo =
    1 + 2 * static_cast<int>(std::size(kRodadas)); // warm-up, same and different orders

// --------------------------------------------------------------------------------- one station --

// A reading on line 1: product (9), pre-label (10), "110", pieces (2), "0"; then the weight, 20.5 kg.
// The default order's product (12 pieces), or with `programada` the scheduled order's (6 pieces).
QString leitura(int preEtiqueta, bool programada) {
    return QStringLiteral("%1%2110%3020500g")
        .arg(programada ? QStringLiteral("000010235") : QStringLiteral("000010234"))
        .arg(preEtiqueta, 10, 10, QLatin1Char('0'))
        .arg(programada ? QStringLiteral("06") : QStringLiteral("12"));
}

// `--station DATABASE FIRST_PRE_LABEL START_MS [scheduled]`: waits until START_MS (ms since the epoch), runs
// kCaixas boxes and prints "START_MS END_MS" of its first box's start and last box's end, then the ms
// of each box, one a line. Exit status 0 when every box ran.
int estacao(const QString& banco, int primeira, qint64 inicioMs, bool programada) {
    TGeraEtiquetaTesteira::definirPausaConfirmacao([](std::chrono::milliseconds) {});
    TGeraEtiquetaTesteira::definirExibicaoMensagem([](const QString&, int, bool) {});
    const DbHandle handle = openConnection(banco);
    TDatabase database(QStringLiteral("Data_Base"));
    database.adoptHandle(handle);

    std::vector<double> ms;
    qint64 primeiroMs = 0, ultimoMs = 0;
    int proxima = primeira;
    bool emCaixa = false;
    std::atomic<bool> acabou{false};
    Clock::time_point inicio;
    // Reading thread: the previous box ends where the thread asks for the next reading.
    const auto fonte = [&](TThreadLeitura& thread) -> QString {
        if (emCaixa) {
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - inicio).count());
            ultimoMs = QDateTime::currentMSecsSinceEpoch();
            emCaixa = false;
        }
        if (proxima == primeira) {
            std::this_thread::sleep_for(std::chrono::milliseconds(
                std::max<qint64>(0, inicioMs - QDateTime::currentMSecsSinceEpoch())));
            primeiroMs = QDateTime::currentMSecsSinceEpoch();
        }
        if (proxima == primeira + kCaixas || thread.terminated()) {
            acabou = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return {};
        }
        emCaixa = true;
        inicio = Clock::now();
        return leitura(proxima++, programada);
    };
    {
        test::PainelGravador painel;
        painel.iniciar(test::dadosDoBanco(QStringLiteral("LINHA 1")), fonte);
        // Until the last box, or the thread's end (a run stopped by an error).
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            if (acabou || !painel.executando())
                QCoreApplication::quit();
        });
        vigia.start(10);
        QCoreApplication::exec();
        painel.parar();
        if (static_cast<int>(ms.size()) != kCaixas)
            std::fprintf(stderr, "station %d: %s\n", primeira,
                         qPrintable(painel.linhas()
                                        .mid(std::max<qsizetype>(0, painel.linhas().size() - 6))
                                        .join(QStringLiteral(" | "))));
    } // waits for the thread
    database.releaseHandle();
    closeConnection(handle);

    std::printf("%lld %lld\n", static_cast<long long>(primeiroMs), static_cast<long long>(ultimoMs));
    for (double m : ms)
        std::printf("%.3f\n", m);
    return static_cast<int>(ms.size()) == kCaixas ? 0 : 1;
}

// ------------------------------------------------------------------------------------- the run --

// The plant-year on the server with every station's pre-labels, the default order's item kept open
// and the labels going nowhere; dropped at exit.
class Base {
public:
    Base() {
        const QString servidor = qEnvironmentVariable("KAPRO_BENCH_PG");
        m_nome = QStringLiteral("kapro_bench_estacoes_%1").arg(QCoreApplication::applicationPid());
        conexao = bench::serverPlantYearCopy(servidor, bench::benchPlantYearSize(), m_nome);
        const DbHandle handle = openConnection(conexao);
        const int preEtiquetas = kCaixas * kEstacoesMaximo * kRodadasAoTodo;
        const QString colunas = QStringLiteral("INSERT INTO kapro_pcp.pre_etiqueta (id_pre_etiqueta, "
                                               "id_linha_producao, sequencial_produto, pecas, "
                                               "amostra, amostra_automatica, data_criacao) ");
        db::pgConnectionFor(handle)->exec(
            colunas +
            QStringLiteral("SELECT %1 + i, 1, 1, 12, 'N', 0, localtimestamp FROM generate_series(0, %2) i; ")
                .arg(kPrimeiraPreEtiqueta)
                .arg(preEtiquetas - 1) +
            colunas +
            QStringLiteral("SELECT %1 + i, 1, 2, 6, 'N', 0, localtimestamp FROM generate_series(0, %2) i; ")
                .arg(kPrimeiraPreEtiqueta + kOutroProduto)
                .arg(preEtiquetas - 1) +
            // Every station's parameters: the demo plant's station's, under the station's name.
            QStringLiteral("INSERT INTO kapro_pcp.parametro_balanca SELECT (jsonb_populate_record(p, "
                           "jsonb_build_object('id_parametro_balanca', %1 + k, 'estacao', '%2' || k))).* "
                           "FROM kapro_pcp.parametro_balanca p, generate_series(1, %3) k "
                           "WHERE p.id_parametro_balanca = 1; "
                           "INSERT INTO kapro_pcp.parametro_balanca_item SELECT (jsonb_populate_record(i, "
                           "jsonb_build_object('id_parametro_balanca_item', i.id_parametro_balanca_item + "
                           "%1 * k, 'id_parametro_balanca', %1 + k))).* "
                           "FROM kapro_pcp.parametro_balanca_item i, generate_series(1, %3) k "
                           "WHERE i.id_parametro_balanca = 1; ")
                .arg(kIdEstacoes)
                .arg(kNomeEstacao)
                .arg(kEstacoesMaximo) +
            QStringLiteral("UPDATE kapro_pcp.item_tabela_pcp SET quantidade_produzir = 1e9 "
                           "WHERE id_item_tabela_pcp IN (1001, 1011); "
                           "UPDATE kapro_pcp.parametro_balanca SET porta_impressora_1 = '/dev/null'"));
        closeConnection(handle);
    }
    ~Base() { bench::dropServerDatabase(qEnvironmentVariable("KAPRO_BENCH_PG"), m_nome); }

    QString conexao;

private:
    QString m_nome;
};

Base& base() {
    static Base b;
    return b;
}

int g_rodada = 0;                  // runs so far: each takes fresh pre-labels
double g_caixasPorSegundo[2] = {}; // the one-station run's (same order, different orders), for vs_one_station

// The figures of one round: `estacoes` stations at once, every other one on the scheduled order when
// `diferentes`.
struct Rodada {
    std::vector<double> todas; // every box's ms
    double piorP99 = 0;
    double segundos = 0; // from the first box's start to the last one's end
    int paradas = 0;     // stations whose run an error ended before their last box (their message: stderr)
    bool falhou = false; // a station crashed
};

Rodada rodar(const QString& conexao, int estacoes, bool diferentes) {
    Rodada r;
    const qint64 inicio = QDateTime::currentMSecsSinceEpoch() + 3000; // every station connected by then
    std::vector<std::unique_ptr<QProcess>> processos;
    for (int k = 0; k < estacoes; ++k) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("ClientName"), kNomeEstacao + QString::number(k + 1));
        p->setProcessEnvironment(ambiente);
        const bool programada = diferentes && k % 2 == 1;
        const int primeira = kPrimeiraPreEtiqueta + (programada ? kOutroProduto : 0) +
                             (g_rodada * kEstacoesMaximo + k) * kCaixas;
        QStringList argumentos{QStringLiteral("--station"), conexao, QString::number(primeira),
                               QString::number(inicio)};
        if (programada)
            argumentos << QStringLiteral("scheduled");
        p->start(QCoreApplication::applicationFilePath(), argumentos);
        processos.push_back(std::move(p));
    }
    ++g_rodada;
    qint64 primeiro = 0, ultimo = 0;
    for (auto& p : processos) {
        p->waitForFinished(-1);
        const QList<QByteArray> linhas = p->readAllStandardOutput().split('\n');
        if (p->exitStatus() != QProcess::NormalExit || linhas.size() < 2) {
            r.falhou = true;
            continue;
        }
        if (p->exitCode() != 0)
            ++r.paradas;
        const QList<QByteArray> janela = linhas.first().split(' ');
        primeiro =
            primeiro == 0 ? janela.value(0).toLongLong() : std::min(primeiro, janela.value(0).toLongLong());
        ultimo = std::max(ultimo, janela.value(1).toLongLong());
        std::vector<double> ms;
        for (qsizetype i = 1; i < linhas.size(); ++i)
            if (!linhas[i].isEmpty())
                ms.push_back(linhas[i].toDouble());
        r.piorP99 = std::max(r.piorP99, percentile(ms, 0.99));
        r.todas.insert(r.todas.end(), ms.begin(), ms.end());
    }
    r.segundos = static_cast<double>(ultimo - primeiro) / 1000.0;
    return r;
}

void BM_Stations(benchmark::State& state) {
    const int estacoes = static_cast<int>(state.range(0));
    const bool diferentes = state.range(1) != 0;
    const QString conexao = base().conexao;
    static const bool aquecido = [&] { return !rodar(conexao, 1, false).falhou; }();
    for (auto _ : state) {
        const Rodada r = rodar(conexao, estacoes, diferentes);
        if (r.falhou || !aquecido) {
            state.SkipWithError("a station crashed");
            return;
        }
        state.SetIterationTime(r.segundos);
        const double caixasPorSegundo = r.segundos > 0 ? static_cast<double>(r.todas.size()) / r.segundos : 0;
        if (estacoes == 1)
            g_caixasPorSegundo[diferentes] = caixasPorSegundo;
        state.counters["median_ms"] = percentile(r.todas, 0.5);
        state.counters["p99_ms"] = percentile(r.todas, 0.99);
        state.counters["worst_station_p99_ms"] = r.piorP99;
        state.counters["boxes_per_s"] = caixasPorSegundo;
        if (g_caixasPorSegundo[diferentes] > 0)
            state.counters["vs_one_station"] = caixasPorSegundo / g_caixasPorSegundo[diferentes];
        state.counters["boxes"] = static_cast<double>(r.todas.size());
        state.counters["stations_stopped_by_error"] = r.paradas;
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const kapro::test::ChavePesagemDoTeste chave;
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if ((args.size() == 5 || args.size() == 6) && args[1] == u"--station")
        return estacao(args[2], args[3].toInt(), args[4].toLongLong(), args.size() == 6);
    qunsetenv("ClientName"); // the plant-year's station is this computer, as in the demo plant
    benchmark::Initialize(&argc, argv);
    if (qEnvironmentVariable("KAPRO_BENCH_PG").isEmpty()) {
        std::fprintf(stderr,
                     "bench_stations: KAPRO_BENCH_PG not set (./run bench stations starts a server)\n");
        return 0;
    }
    auto* estacoes = benchmark::RegisterBenchmark("BM_Stations", BM_Stations);
    for (const int diferentes : {0, 1})
        for (int n : kRodadas)
            estacoes->Args({n, diferentes});
    estacoes->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
