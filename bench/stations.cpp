// Several stations working at once on one PostgreSQL server (KAPRO_BENCH_PG names a database there
// whose role may create databases; `./run bench` starts a private cluster for it). BM_Stations/N
// starts N stations, each a process of its own (this program again, with --station) with its own
// connection, reading thread and label worker, as stations on a plant's computers are; they start
// together and put boxes of the default order of line 1 (whose open item holds the plant-year's lot
// entries) through the pipeline back to back, each with its own pre-labels, on a plant-year database.
// A box is timed from the reading handed to the thread until the thread is back at its reading source
// (the label written to the printer port; the 800 ms confirmation pause replaced by a no-op).
//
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
constexpr int kEstacoesMaximo = 4;
constexpr int kRodadas[] = {1, 2, 4};

// --------------------------------------------------------------------------------- one station --

// A reading of the default order's product on line 1: product (9), pre-label (10), "110", pieces (2),
// "0"; then the weight, 20.5 kg.
QString leitura(int preEtiqueta) {
    return QStringLiteral("000010234%1110120020500g").arg(preEtiqueta, 10, 10, QLatin1Char('0'));
}

// `--station DATABASE FIRST_PRE_LABEL START_MS`: waits until START_MS (ms since the epoch), runs
// kCaixas boxes and prints "START_MS END_MS" of its first box's start and last box's end, then the ms
// of each box, one a line. Exit status 0 when every box ran.
int estacao(const QString& banco, int primeira, qint64 inicioMs) {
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
        return leitura(proxima++);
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
        const int preEtiquetas = kCaixas * kEstacoesMaximo * static_cast<int>(std::size(kRodadas));
        db::pgConnectionFor(handle)->exec(
            QStringLiteral("INSERT INTO kapro_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, "
                           "sequencial_produto, pecas, amostra, amostra_automatica, data_criacao) "
                           "SELECT %1 + i, 1, 1, 12, 'N', 0, localtimestamp FROM generate_series(0, %2) i; "
                           "UPDATE kapro_pcp.item_tabela_pcp SET quantidade_produzir = 1e9 "
                           "WHERE id_item_tabela_pcp = 1001; "
                           "UPDATE kapro_pcp.parametro_balanca SET porta_impressora_1 = '/dev/null'")
                .arg(kPrimeiraPreEtiqueta)
                .arg(preEtiquetas - 1));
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

int g_rodada = 0;              // runs so far: each takes fresh pre-labels
double g_caixasPorSegundo = 0; // the one-station run's, for vs_one_station

void BM_Stations(benchmark::State& state) {
    const int estacoes = static_cast<int>(state.range(0));
    const QString conexao = base().conexao;
    for (auto _ : state) {
        const qint64 inicio = QDateTime::currentMSecsSinceEpoch() + 3000; // every station connected by then
        std::vector<std::unique_ptr<QProcess>> processos;
        for (int k = 0; k < estacoes; ++k) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            const int primeira = kPrimeiraPreEtiqueta + (g_rodada * kEstacoesMaximo + k) * kCaixas;
            p->start(
                QCoreApplication::applicationFilePath(),
                {QStringLiteral("--station"), conexao, QString::number(primeira), QString::number(inicio)});
            processos.push_back(std::move(p));
        }
        ++g_rodada;
        std::vector<double> todas;
        double piorP99 = 0;
        qint64 primeiro = 0, ultimo = 0;
        int paradas = 0; // stations whose run an error ended before their last box (their message: stderr)
        for (auto& p : processos) {
            p->waitForFinished(-1);
            const QList<QByteArray> linhas = p->readAllStandardOutput().split('\n');
            if (p->exitStatus() != QProcess::NormalExit || linhas.size() < 2) {
                state.SkipWithError("a station crashed");
                return;
            }
            if (p->exitCode() != 0)
                ++paradas;
            const QList<QByteArray> janela = linhas.first().split(' ');
            primeiro = primeiro == 0 ? janela.value(0).toLongLong()
                                     : std::min(primeiro, janela.value(0).toLongLong());
            ultimo = std::max(ultimo, janela.value(1).toLongLong());
            std::vector<double> ms;
            for (qsizetype i = 1; i < linhas.size(); ++i)
                if (!linhas[i].isEmpty())
                    ms.push_back(linhas[i].toDouble());
            piorP99 = std::max(piorP99, percentile(ms, 0.99));
            todas.insert(todas.end(), ms.begin(), ms.end());
        }
        const double segundos = static_cast<double>(ultimo - primeiro) / 1000.0;
        state.SetIterationTime(segundos);
        const double caixasPorSegundo = segundos > 0 ? static_cast<double>(todas.size()) / segundos : 0;
        if (estacoes == 1)
            g_caixasPorSegundo = caixasPorSegundo;
        state.counters["median_ms"] = percentile(todas, 0.5);
        state.counters["p99_ms"] = percentile(todas, 0.99);
        state.counters["worst_station_p99_ms"] = piorP99;
        state.counters["boxes_per_s"] = caixasPorSegundo;
        if (g_caixasPorSegundo > 0)
            state.counters["vs_one_station"] = caixasPorSegundo / g_caixasPorSegundo;
        state.counters["boxes"] = static_cast<double>(todas.size());
        state.counters["stations_stopped_by_error"] = paradas;
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("ClientName"); // the station is this computer, as in the demo plant
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 5 && args[1] == u"--station")
        return estacao(args[2], args[3].toInt(), args[4].toLongLong());
    benchmark::Initialize(&argc, argv);
    if (qEnvironmentVariable("KAPRO_BENCH_PG").isEmpty()) {
        std::fprintf(stderr,
                     "bench_stations: KAPRO_BENCH_PG not set (./run bench stations starts a server)\n");
        return 0;
    }
    auto* estacoes = benchmark::RegisterBenchmark("BM_Stations", BM_Stations);
    for (int n : kRodadas)
        estacoes->Arg(n);
    estacoes->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
