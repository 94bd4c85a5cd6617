// One box through the station, from an accepted reading to the label's last byte at the printer
// port, on a database with a plant-year of history (bench/support/PlantYear): the reading thread of
// scale station line 1 of the demo plant, run by a recording panel in place of the production
// screen, takes the reading from its reading-source hook instead of the reader and the weighing
// window, decodes and checks it, records the box in one transaction, draws the box number and waits
// for the label worker, which writes the ZPL label to a file port; the 800 ms confirmation pause is
// replaced by a no-op. A box ends when the thread is back at its reading source. Reports the median
// and the 99th percentile.
//
// The first run builds the plant-year database (about a minute) and keeps it in the temporary
// folder; every run works on a copy.
#include "PlantYear.h"

#include "db/Connection.h"
#include "db/SqliteConnection.h"
#include "db/TDatabase.h"
#include "db/TQuery.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "reading/PainelTeste.h"
#include "reading/TThreadLeitura.h"
#include "server/Sqlite.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace {

using namespace kapro;
using Clock = std::chrono::steady_clock;

constexpr int kFirstBenchPreLabel = 900001; // fresh pre-labels of line 1, one per box
constexpr int kBenchPreLabels = 20000;

// Hand-over between the benchmark (UI thread) and the reading thread's reading source.
class Esteira {
public:
    // Reading thread: called at every pass. Marks the end of the previous box, then waits briefly
    // for the next reading (an empty result lets the loop test its stop request).
    QString proxima(TThreadLeitura& thread) {
        std::unique_lock lock(m_mutex);
        if (m_emCaixa) {
            m_emCaixa = false;
            m_fim = Clock::now();
            QMetaObject::invokeMethod(m_espera, "quit", Qt::QueuedConnection);
        }
        m_cv.wait_for(lock, std::chrono::milliseconds(20),
                      [&] { return !m_fila.empty() || thread.terminated(); });
        if (m_fila.empty())
            return {};
        m_emCaixa = true;
        QString leitura = m_fila.front();
        m_fila.pop_front();
        return leitura;
    }

    // UI thread: one box; returns its time, keeping the UI thread's queue running meanwhile (the
    // label worker synchronises with it).
    Clock::duration caixa(const QString& leitura) {
        // The UI thread's work for the previous box (queued calls of the thread) is done before the
        // next box arrives, as it is on a line where boxes come seconds apart.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QEventLoop espera;
        Clock::time_point inicio;
        {
            std::lock_guard lock(m_mutex);
            m_espera = &espera;
            inicio = Clock::now();
            m_fila.push_back(leitura);
        }
        m_cv.notify_all();
        espera.exec();
        std::lock_guard lock(m_mutex);
        m_espera = nullptr;
        return m_fim - inicio;
    }

private:
    std::mutex m_mutex; // guards everything below
    std::condition_variable m_cv;
    std::deque<QString> m_fila;
    bool m_emCaixa = false;
    Clock::time_point m_fim;
    QEventLoop* m_espera = nullptr;
};

void executar(const QString& banco, const QString& sql) {
    TQuery q(banco);
    q.setSql(sql);
    q.execSql();
}

int contar(const QString& sql) {
    TQuery q;
    q.setSql(sql);
    q.open();
    return q.field(0).asInteger();
}

double percentil(std::vector<double> ms, double p) {
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, static_cast<std::size_t>(p * static_cast<double>(ms.size())))];
}

void BM_BoxPipeline(benchmark::State& state) {
    QTemporaryDir dir;
    const QString copia = dir.filePath(QStringLiteral("plant-year.db"));
    if (!QFile::copy(bench::plantYearDatabase(), copia)) {
        state.SkipWithError("cannot copy the plant-year database");
        return;
    }
    const DbHandle handle = openConnection(copia);
    {
        TDatabase base(QStringLiteral("Data_Base"));
        base.adoptHandle(handle);
        const QString porta = dir.filePath(QStringLiteral("LPT1"));
        executar(
            base.databaseName(),
            QStringLiteral("update kapro_pcp.parametro_balanca set porta_impressora_1 = '%1'").arg(porta));
        {
            // Fresh pre-labels of the picanha box (product 10234, 12 pieces) on line 1 (default order
            // 100, item 1001).
            const auto conexao = db::sqliteConnectionFor(handle);
            std::lock_guard trava(conexao->mutex());
            server::execScript(
                conexao->db(),
                QStringLiteral(
                    "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < %2) "
                    "INSERT INTO \"kapro_pcp.pre_etiqueta\" (id_pre_etiqueta, id_linha_producao, "
                    "sequencial_produto, pecas, amostra, amostra_automatica, data_criacao) "
                    "SELECT %1 + i, 1, 1, 12, 'N', 0, julianday('now', 'localtime') - 2415018.5 FROM k")
                    .arg(kFirstBenchPreLabel)
                    .arg(kBenchPreLabels - 1));
            // The default order's item for them stays open for every box of the run.
            server::execScript(conexao->db(),
                               QStringLiteral("UPDATE \"kapro_pcp.item_tabela_pcp\" SET "
                                              "quantidade_produzir = 1e9 WHERE id_item_tabela_pcp = 1001"));
        }
        const int antes = contar(QStringLiteral("select count(*) from kapro_pcp.lote_entrada"));

        int mensagens = 0;
        TGeraEtiquetaTesteira::definirPausaConfirmacao([](std::chrono::milliseconds) {});
        TGeraEtiquetaTesteira::definirExibicaoMensagem([&](const QString&, int, bool) { ++mensagens; });
        Esteira esteira;
        auto painel = std::make_unique<test::PainelGravador>();
        painel->iniciar(test::dadosDoBanco(QStringLiteral("LINHA 1")),
                        [&esteira](TThreadLeitura& th) { return esteira.proxima(th); });

        std::vector<double> ms;
        int preEtiqueta = kFirstBenchPreLabel;
        for (auto _ : state) {
            if (preEtiqueta >= kFirstBenchPreLabel + kBenchPreLabels) {
                state.SkipWithError("out of pre-labels");
                break;
            }
            const QString leitura =
                QStringLiteral("000010234%1110120020500g").arg(preEtiqueta++, 10, 10, QLatin1Char('0'));
            const Clock::duration tempo = esteira.caixa(leitura);
            const double s = std::chrono::duration<double>(tempo).count();
            state.SetIterationTime(s);
            ms.push_back(s * 1000.0);
        }
        painel->parar();
        painel.reset(); // waits for the thread
        TGeraEtiquetaTesteira::definirPausaConfirmacao(nullptr);
        TGeraEtiquetaTesteira::definirExibicaoMensagem(nullptr);

        const int caixas = contar(QStringLiteral("select count(*) from kapro_pcp.lote_entrada")) - antes;
        if (!ms.empty()) {
            state.counters["median_ms"] = percentil(ms, 0.5);
            state.counters["p99_ms"] = percentil(ms, 0.99);
            state.counters["max_ms"] = percentil(ms, 1.0);
        }
        state.counters["boxes_recorded"] = caixas;
        state.counters["label_bytes"] = static_cast<double>(QFile(porta).size());
        state.counters["messages"] = mensagens;
        if (caixas != static_cast<int>(ms.size())) {
            TQuery erro;
            erro.setSql(QStringLiteral("select max(mensagem_erro) from kapro_pcp.producao_automatica "
                                       "where id_pre_etiqueta between :primeira and :ultima "
                                       "and mensagem_erro <> 'Gerado Lote Entrada'"));
            erro.paramByName(QStringLiteral("primeira")).setAsFloat(kFirstBenchPreLabel);
            erro.paramByName(QStringLiteral("ultima")).setAsFloat(kFirstBenchPreLabel + kBenchPreLabels);
            erro.open();
            const QByteArray texto = QStringLiteral("%1 of %2 boxes recorded; error: %3")
                                         .arg(caixas)
                                         .arg(ms.size())
                                         .arg(erro.field(0).asString())
                                         .toUtf8();
            state.SkipWithError(texto.constData());
        }
        base.releaseHandle();
    }
    closeConnection(handle);
}
BENCHMARK(BM_BoxPipeline)->Iterations(500)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
