// One box through the station, from an accepted reading to the label's last byte at the printer
// port, on a database with a plant-year of history (bench/support/PlantYear): the reading thread of
// scale station line 1 of the demo plant takes the reading from its reading-source hook instead of
// the reader and the weighing window, decodes and checks it, records the box in one transaction,
// draws the box number and waits for the label worker, which writes the ZPL label to the printer
// port; the 800 ms confirmation pause is replaced by a no-op. The port is the null device: a
// character device takes the bytes as a printer's port does, where a regular file would add the
// file system's truncation of the previous label to every box (over a millisecond on a disk that
// discards freed blocks at once). A box ends when the thread is back at its
// reading source.
//
// BM_BoxPipeline/<path> runs the boxes of one path with a recording panel in place of the screen:
// the company's default order (its open item holds the year's lot entries), the order scheduled for
// today and the export order (separation lots and samples); "empty_database" is the default order
// on the demo plant alone. Each reports the median and p99 of a box, and the same statements the
// boxes ran (traced on the connection) replayed bare, in the same run, on a copy of the database
// taken before the boxes, in the same transactions (each commit timed): bare_median_ms, bare_p99_ms
// and ratio = median / bare median; cpu_ms_per_box is the process's CPU (every thread) per box. The
// trace's own time is taken out of the box times and the CPU figure (trace_ms_per_box says how much).
// The default order's run also reports vs_empty = its median / the empty database's. Run on a loaded
// machine, the wall-clock figures include waits for a core at each hand-over between threads; the CPU
// figures do not.
// BM_BoxPipeline/pg/<path> runs the same boxes on a PostgreSQL server, in the same run, when
// KAPRO_BENCH_PG names a database there whose role may create databases (`./run bench` starts a
// private cluster for it): median and p99 of a box and the process's CPU per box (the bare replay is
// the embedded file's).
// BM_ScreenShown runs the default order with the production screen shown (offscreen) and reports
// the whole process's CPU per box and its resident memory at box 1,000 and at the last box.
//
// KAPRO_BENCH_BOXES (default 500) and KAPRO_BENCH_SCREEN_BOXES (default 5000) set the box counts;
// KAPRO_BENCH_LOT_ENTRIES (default 1000000) the history's size (the file is built once, about two
// minutes at full size, and kept in the temporary folder; every run works on a copy).
#include "Figures.h"
#include "PlantYear.h"
#include "ProcessUsage.h"

#include "db/Connection.h"
#include "db/PgConnection.h"
#include "db/SqliteConnection.h"
#include "db/TDatabase.h"
#include "db/TQuery.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "reading/PainelTeste.h"
#include "reading/TThreadLeitura.h"
#include "screen/MainTableModel.h"
#include "screen/U_ProducaoAutomatizada.h"
#include "server/Server.h"
#include "server/Sqlite.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

using namespace kapro;
using Clock = std::chrono::steady_clock;

using bench::percentile;

const int kCaixas = bench::environmentInt("KAPRO_BENCH_BOXES", 500);
const int kCaixasTela = bench::environmentInt("KAPRO_BENCH_SCREEN_BOXES", 5000);
constexpr int kCaixaReferencia = 1000;         // the screen run's memory and CPU are measured from this box
constexpr int kPreEtiquetasPorCaminho = 20000; // pre-label ids of a path: its first one and after

// A box of the demo plant's line 1: its product, pieces, fresh pre-labels and order item.
struct Caminho {
    const char* nome;
    const char* produto; // 9 digits of the code
    int sequencial;      // sequencial_produto
    int pecas;
    int primeiraPreEtiqueta;
    int item;               // the order item the box goes to, kept open for the whole run
    int separadasDoDia = 0; // separated pre-labels of the order already on the day before the run
};
const Caminho kPadrao{"default_order", "000010234", 1, 12, 900001, 1001};
const Caminho kProgramada{"scheduled_order", "000010235", 2, 6, 920001, 1011};
const Caminho kExportacao{"export_order", "000030100", 4, 8, 940001, 1021};
const Caminho kTela{"screen", "000010234", 1, 12, 960001, 1001};
// The export order late in a busy day: 1,000 and then 20,000 of its pre-labels already in lots of the day.
const Caminho kExportacao1000{"export_order_1000", "000030100", 4, 8, 3000001, 1021, 1000};
const Caminho kExportacao20000{"export_order_20000", "000030100", 4, 8, 3020001, 1021, 20000};

QString leitura(const Caminho& c, int preEtiqueta) {
    // Code: product (9), pre-label (10), "110", pieces (2), "0"; then the weight, 20.5 kg.
    return QLatin1String(c.produto) + QStringLiteral("%1").arg(preEtiqueta, 10, 10, QLatin1Char('0')) +
           QStringLiteral("110") + QStringLiteral("%1").arg(c.pecas, 2, 10, QLatin1Char('0')) +
           QStringLiteral("0020500g");
}

int contar(const QString& sql) {
    TQuery q;
    q.setSql(sql);
    q.open();
    return q.field(0).asInteger();
}

// The database server of the run's pg benchmarks; empty: none.
const QString kServidor = qEnvironmentVariable("KAPRO_BENCH_PG");

// A copy of a database, open for the whole process, with the null device as the printer port: a file
// of the temporary folder, or a database of the server (dropped with the object).
class Base {
public:
    Base(bool comHistorico, bool noServidor) {
        if (noServidor) {
            m_bancoServidor = QStringLiteral("kapro_bench_caixa_%1_%2")
                                  .arg(QCoreApplication::applicationPid())
                                  .arg(comHistorico ? 1 : 0);
            handle = openConnection(
                comHistorico
                    ? bench::serverPlantYearCopy(kServidor, bench::benchPlantYearSize(), m_bancoServidor)
                    : bench::serverDemoPlant(kServidor, m_bancoServidor));
        } else {
            const QString arquivo = m_dir.filePath(QStringLiteral("estacao.db"));
            if (comHistorico) {
                QFile::copy(bench::plantYearDatabase(bench::benchPlantYearSize()), arquivo);
                handle = openConnection(arquivo);
            } else {
                handle = createDatabase(arquivo);
                server::loadDemoPlant(handle);
            }
        }
#ifdef Q_OS_WIN
        const QString porta = QStringLiteral("NUL");
#else
        const QString porta = QStringLiteral("/dev/null");
#endif
        executar(
            QStringLiteral("UPDATE \"kapro_pcp.parametro_balanca\" SET porta_impressora_1 = '%1'").arg(porta),
            QStringLiteral("UPDATE kapro_pcp.parametro_balanca SET porta_impressora_1 = '%1'").arg(porta));
    }

    // The path's pre-labels for the boxes of a run, printed today, and its item kept open.
    void prepararCaminho(const Caminho& c, int caixas) {
        const QString valores = QStringLiteral("%1 + i, 1, %2, %3, 'N', 0")
                                    .arg(c.primeiraPreEtiqueta)
                                    .arg(c.sequencial)
                                    .arg(c.pecas);
        const QString colunas =
            QStringLiteral("(id_pre_etiqueta, id_linha_producao, sequencial_produto, pecas, "
                           "amostra, amostra_automatica, data_criacao)");
        const QString item =
            QStringLiteral("SET quantidade_produzir = 1e9 WHERE id_item_tabela_pcp = %1").arg(c.item);
        executar(
            QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < %1) "
                           "INSERT INTO \"kapro_pcp.pre_etiqueta\" %2 "
                           "SELECT %3, julianday('now', 'localtime') - 2415018.5 FROM k; "
                           "UPDATE \"kapro_pcp.item_tabela_pcp\" %4")
                .arg(caixas - 1)
                .arg(colunas, valores, item),
            QStringLiteral("INSERT INTO kapro_pcp.pre_etiqueta %2 "
                           "SELECT %3, localtimestamp FROM generate_series(0, %1) i; "
                           "UPDATE kapro_pcp.item_tabela_pcp %4")
                .arg(caixas - 1)
                .arg(colunas, valores, item));
    }
    // The export order's separated pre-labels of today, up to `quantas` (in full lots of 5 boxes of 20
    // kg, numbered on after the day's other lots); the lot sequence is moved past their lots.
    void separadasDoDia(int quantas) {
        const int de = m_separadas;
        if (quantas <= de)
            return;
        m_separadas = quantas;
        const QString lotes = QStringLiteral(
            "(id_lote_separacao, codigo_empresa, data_lote, sequencial_produto, sequencia_lote, "
            "peso_limite_lote, peso_produzido, total_amostras, situacao) "
            "SELECT 6000000 + i, 1, %3, 4, 1000 + i, 100, 100, 0, 'F' FROM %1 WHERE i >= %2 / 5 "
            "AND i < %4 / 5");
        const QString preEtiquetas = QStringLiteral(
            "(id_pre_etiqueta, id_linha_producao, sequencial_produto, id_tabela_pcp, id_item_tabela_pcp, "
            "peso_liquido, tara, pecas, amostra, amostra_automatica, id_lote_separacao, sequencia_etiqueta, "
            "ultima_etiqueta_lote, data_criacao) "
            "SELECT 3100000 + i, 1, 4, 102, 1021, 20, 0.8, 8, 'N', 0, 6000000 + i / 5, 1 + i % 5, 0, %3 "
            "FROM %1 WHERE i >= %2");
        const QString serie = QStringLiteral("generate_series(0, %1) i").arg(quantas - 1);
        const QString recursiva = QStringLiteral("k");
        const QString comK =
            QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < %1) ")
                .arg(quantas - 1);
        const QString agora = QStringLiteral("julianday('now', 'localtime') - 2415018.5");
        executar(comK + QStringLiteral("INSERT INTO \"kapro_pcp.lote_separacao\" ") +
                     lotes.arg(recursiva)
                         .arg(de)
                         .arg(QStringLiteral("CAST(%1 AS INTEGER)").arg(agora))
                         .arg(quantas) +
                     QStringLiteral("; ") + comK + QStringLiteral("INSERT INTO \"kapro_pcp.pre_etiqueta\" ") +
                     preEtiquetas.arg(recursiva).arg(de).arg(agora) +
                     QStringLiteral("; UPDATE kapro_sequence SET value = max(value, 6100000) "
                                    "WHERE name = 'kapro_pcp.sq_lote_separacao'"),
                 QStringLiteral("INSERT INTO kapro_pcp.lote_separacao ") +
                     lotes.arg(serie).arg(de).arg(QStringLiteral("current_date")).arg(quantas) +
                     QStringLiteral("; INSERT INTO kapro_pcp.pre_etiqueta ") +
                     preEtiquetas.arg(serie).arg(de).arg(QStringLiteral("localtimestamp")) +
                     QStringLiteral(
                         "; SELECT setval('kapro_pcp.sq_lote_separacao', greatest(last_value, 6100000)) "
                         "FROM kapro_pcp.sq_lote_separacao; ANALYZE kapro_pcp.pre_etiqueta"));
    }

    ~Base() {
        closeConnection(handle);
        if (!m_bancoServidor.isEmpty())
            bench::dropServerDatabase(kServidor, m_bancoServidor);
    }

    bool noServidor() const {
        return !m_bancoServidor.isEmpty();
    }

    DbHandle handle = 0;

private:
    // The database's own text for the back end: the embedded file's or the server's.
    void executar(const QString& sqlite, const QString& servidor) {
        if (noServidor()) {
            db::pgConnectionFor(handle)->exec(servidor);
            return;
        }
        const auto conexao = db::sqliteConnectionFor(handle);
        std::lock_guard trava(conexao->mutex());
        server::execScript(conexao->db(), sqlite);
    }

    QTemporaryDir m_dir;
    QString m_bancoServidor; // empty on the embedded back end
    int m_separadas = 0;     // the export order's separated pre-labels of today added so far
};

// The plant-year (or the demo plant alone, `vazia`) on the embedded file or on the server. One
// static each: made after the handle registry, so gone before it at exit.
Base& base(bool vazia, bool noServidor) {
    if (noServidor) {
        if (vazia) {
            static Base b(false, true);
            return b;
        }
        static Base b(true, true);
        return b;
    }
    if (vazia) {
        static Base b(false, false);
        return b;
    }
    static Base b(true, false);
    return b;
}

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

    // UI thread: one box; returns its time, keeping the UI thread's events running meanwhile.
    Clock::duration caixa(const QString& leitura) {
        // The UI thread's work for the previous box (queued calls, painting) is done before the next
        // box arrives, as it is on a line where boxes come seconds apart.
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

// The statements the connection runs, as SQLite runs them (bound values written in), and where its
// transactions ended, per box. Writing a statement out with its values takes the trace about a tenth
// of the reading thread's time; that time is the benchmark's, not the station's, so it is counted
// (custoCaixa) and taken out of the box's time.
class Rastro {
public:
    explicit Rastro(DbHandle handle) : m_conexao(db::sqliteConnectionFor(handle)) {
        std::lock_guard trava(m_conexao->mutex());
        sqlite3_trace_v2(m_conexao->db(), SQLITE_TRACE_STMT, &Rastro::anotar, this);
        sqlite3_commit_hook(m_conexao->db(), &Rastro::confirmada, this);
        sqlite3_rollback_hook(m_conexao->db(), &Rastro::desfeita, this);
    }
    ~Rastro() { parar(); }

    void parar() {
        if (!m_ativo)
            return;
        std::lock_guard trava(m_conexao->mutex());
        sqlite3_trace_v2(m_conexao->db(), 0, nullptr, nullptr);
        sqlite3_commit_hook(m_conexao->db(), nullptr, nullptr);
        sqlite3_rollback_hook(m_conexao->db(), nullptr, nullptr);
        m_ativo = false;
    }
    void novaCaixa() {
        std::lock_guard trava(m_lock);
        m_caixas.emplace_back();
        m_custoCaixa = Clock::duration::zero();
    }
    // The trace's own time during the current box, and during the whole run.
    Clock::duration custoCaixa() {
        std::lock_guard trava(m_lock);
        return m_custoCaixa;
    }
    Clock::duration custoTotal() {
        std::lock_guard trava(m_lock);
        return m_custoTotal;
    }

    // Each box's statements again, as the box ran them, on a copy of the database taken before the
    // run (so every write finds the rows as the box found them), each statement prepared beforehand
    // (as the station's come from its statement cache), in the box's own transactions: a statement
    // that ran on its own commits on its own, and every commit (with its sync to disk) is timed as
    // the box's was. ms per box.
    // With KAPRO_BENCH_SLOWEST set, the statements that took longest over the run go to the
    // standard error (their total ms and their first line).
    std::vector<double> repetir(const QString& copiaAntes) {
        parar();
        const DbHandle copia = openConnection(copiaAntes);
        const auto conexao = db::sqliteConnectionFor(copia);
        std::vector<double> ms = repetirEm(*conexao);
        closeConnection(copia);
        return ms;
    }

private:
    // Transaction ends are entries of their own among a box's statements.
    static constexpr const char* kCommit = "COMMIT";
    static constexpr const char* kRollback = "ROLLBACK";

    std::vector<double> repetirEm(db::SqliteConnection& conexao) {
        std::lock_guard trava(conexao.mutex());
        sqlite3* db = conexao.db();
        std::vector<double> ms;
        std::map<std::string, double> porTexto;
        const auto falhou = [&](const std::string& sql) {
            ++falhas;
            if (!qgetenv("KAPRO_BENCH_SLOWEST").isEmpty())
                std::fprintf(stderr, "failed: %s: %.200s\n", sqlite3_errmsg(db), sql.c_str());
        };
        const auto cronometrar = [&](const std::string& sql) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
                falhou(sql);
                return 0.0;
            }
            const Clock::time_point inicio = Clock::now();
            int rc = SQLITE_ROW;
            while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            }
            const double passo = std::chrono::duration<double, std::milli>(Clock::now() - inicio).count();
            if (rc != SQLITE_DONE)
                falhou(sql);
            sqlite3_finalize(s);
            porTexto[sql.substr(0, std::min(sql.find('\n'), std::size_t{90}))] += passo;
            return passo;
        };
        for (const std::vector<std::string>& caixa : m_caixas) {
            double total = 0;
            bool aberta = false;
            for (const std::string& sql : caixa) {
                const bool fim = sql == kCommit || sql == kRollback;
                // A connection's setting (the synchronous level of a commit that does not wait) is
                // changed outside any transaction, as the station changed it (SQLite refuses it inside
                // one): reads the station ran on their own, which the replay groups into a transaction
                // (no commit hook marks their end), end there.
                const bool ajuste = sql.rfind("PRAGMA", 0) == 0;
                if (ajuste && aberta) {
                    total += cronometrar(kCommit);
                    aberta = false;
                }
                if (fim && !aberta)
                    continue;
                if (!fim && !aberta && !ajuste)
                    total += cronometrar("BEGIN");
                if (!ajuste)
                    aberta = !fim;
                total += cronometrar(sql);
            }
            if (aberta)
                total += cronometrar(kCommit);
            ms.push_back(total);
        }
        if (!qgetenv("KAPRO_BENCH_SLOWEST").isEmpty()) {
            std::vector<std::pair<double, std::string>> lentos;
            for (const auto& [texto, total] : porTexto)
                lentos.emplace_back(total, texto);
            std::sort(lentos.rbegin(), lentos.rend());
            for (std::size_t i = 0; i < std::min<std::size_t>(6, lentos.size()); ++i)
                std::fprintf(stderr, "%9.1f ms  %s\n", lentos[i].first, lentos[i].second.c_str());
        }
        return ms;
    }

    void registrar(std::string sql, Clock::time_point inicio = {}) {
        std::lock_guard trava(m_lock);
        if (!m_caixas.empty())
            m_caixas.back().push_back(std::move(sql));
        if (inicio != Clock::time_point{}) {
            const Clock::duration custo = Clock::now() - inicio;
            m_custoCaixa += custo;
            m_custoTotal += custo;
        }
    }

    static int anotar(unsigned, void* contexto, void* p, void* x) {
        const Clock::time_point inicioAnotacao = Clock::now();
        const char* texto = static_cast<const char*>(x);
        // Statements of triggers run again with their own statement; transaction control is the
        // replay's own (the hooks below say where each transaction ended).
        if (!texto || std::strncmp(texto, "--", 2) == 0)
            return 0;
        char* expandido = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(p));
        std::string sql = expandido ? expandido : texto;
        sqlite3_free(expandido);
        std::string inicio = sql.substr(0, 9);
        std::transform(inicio.begin(), inicio.end(), inicio.begin(), ::toupper);
        for (const char* controle : {"BEGIN", "COMMIT", "ROLLBACK", "SAVEPOINT", "RELEASE", "END"})
            if (inicio.rfind(controle, 0) == 0)
                return 0;
        static_cast<Rastro*>(contexto)->registrar(std::move(sql), inicioAnotacao);
        return 0;
    }
    static int confirmada(void* contexto) {
        static_cast<Rastro*>(contexto)->registrar(kCommit);
        return 0; // the commit goes ahead
    }
    static void desfeita(void* contexto) { static_cast<Rastro*>(contexto)->registrar(kRollback); }

    std::shared_ptr<db::SqliteConnection> m_conexao;
    bool m_ativo = true;
    std::mutex m_lock; // guards the three below (the tracing threads append)
    std::vector<std::vector<std::string>> m_caixas;
    Clock::duration m_custoCaixa{};
    Clock::duration m_custoTotal{};

public:
    int falhas = 0; // statements of the replay that did not run to the end (prepare or step failed)
};

// A copy of the database as it is now (SQLite's online backup, consistent with the connection's
// own view).
void copiarBanco(DbHandle handle, const QString& destino) {
    const auto conexao = db::sqliteConnectionFor(handle);
    std::lock_guard trava(conexao->mutex());
    sqlite3* copia = nullptr;
    if (sqlite3_open(destino.toUtf8().constData(), &copia) == SQLITE_OK) {
        if (sqlite3_backup* b = sqlite3_backup_init(copia, "main", conexao->db(), "main")) {
            sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
        }
    }
    sqlite3_close(copia);
}

// Label confirmation and messages replaced for the run.
class EtiquetasSemPausa {
public:
    EtiquetasSemPausa() {
        TGeraEtiquetaTesteira::definirPausaConfirmacao([](std::chrono::milliseconds) {});
        TGeraEtiquetaTesteira::definirExibicaoMensagem([this](const QString&, int, bool) { ++mensagens; });
    }
    ~EtiquetasSemPausa() {
        TGeraEtiquetaTesteira::definirPausaConfirmacao(nullptr);
        TGeraEtiquetaTesteira::definirExibicaoMensagem(nullptr);
    }
    std::atomic<int> mensagens{0};
};

// Boxes recorded as lot entries among the path's pre-labels, and the first error text of the others.
void contarCaixas(benchmark::State& state, const Caminho& c, int caixas) {
    const QString faixa = QStringLiteral("id_pre_etiqueta between %1 and %2")
                              .arg(c.primeiraPreEtiqueta)
                              .arg(c.primeiraPreEtiqueta + kPreEtiquetasPorCaminho);
    state.counters["boxes_recorded"] = contar(
        QStringLiteral("select count(*) from kapro_pcp.producao_automatica where id_lote_entrada is not null "
                       "and %1")
            .arg(faixa));
    state.counters["boxes_with_error"] =
        contar(QStringLiteral(
                   "select count(*) from kapro_pcp.producao_automatica where id_lote_entrada is null and %1")
                   .arg(faixa));
    TQuery erro;
    erro.setSql(QStringLiteral("select max(mensagem_erro) from kapro_pcp.producao_automatica "
                               "where id_lote_entrada is null and %1")
                    .arg(faixa));
    erro.open();
    if (!erro.field(0).asString().isEmpty())
        state.SetLabel(erro.field(0).asString().left(60).toStdString());
    if (caixas == 0)
        state.SkipWithError("no box ran");
}

double g_medianaVazia[2] = {};      // the empty database's median per back end, for vs_empty
double g_medianaExportacao[2] = {}; // the export order's median on a day without its pre-labels, for vs_n0

void BM_BoxPipeline(benchmark::State& state, const Caminho& c, bool vazia, bool noServidor) {
    Base& banco_ = base(vazia, noServidor);
    banco_.prepararCaminho(c, kCaixas);
    banco_.separadasDoDia(c.separadasDoDia);
    TDatabase banco(QStringLiteral("Data_Base"));
    banco.adoptHandle(banco_.handle);
    {
        QTemporaryDir dir;
        const QString antes = dir.filePath(QStringLiteral("antes.db"));
        std::unique_ptr<Rastro> rastro; // the bare replay: on the embedded file
        if (!noServidor) {
            copiarBanco(banco_.handle, antes);
            rastro = std::make_unique<Rastro>(banco_.handle);
        }
        EtiquetasSemPausa etiquetas;
        Esteira esteira;
        auto painel = std::make_unique<test::PainelGravador>();
        painel->iniciar(test::dadosDoBanco(QStringLiteral("LINHA 1")),
                        [&esteira](TThreadLeitura& th) { return esteira.proxima(th); });
        std::vector<double> ms;
        // On the server: each box's round trips and the time its connection waited for them.
        const std::shared_ptr<db::PgConnection> servidor =
            noServidor ? db::pgConnectionFor(banco_.handle) : nullptr;
        std::vector<double> idasEVoltas;
        std::vector<double> esperaMs;
        int preEtiqueta = c.primeiraPreEtiqueta;
        const double cpuInicio = bench::processCpuSeconds();
        for (auto _ : state) {
            if (rastro)
                rastro->novaCaixa();
            const long idas = servidor ? servidor->roundTrips() : 0;
            const double espera = servidor ? servidor->waitSeconds() : 0;
            const Clock::duration caixa = esteira.caixa(leitura(c, preEtiqueta++));
            if (servidor) {
                idasEVoltas.push_back(static_cast<double>(servidor->roundTrips() - idas));
                esperaMs.push_back((servidor->waitSeconds() - espera) * 1000.0);
            }
            const double s =
                std::chrono::duration<double>(caixa - (rastro ? rastro->custoCaixa() : Clock::duration{}))
                    .count();
            state.SetIterationTime(s);
            ms.push_back(s * 1000.0);
        }
        const double cpuCaixas = bench::processCpuSeconds() - cpuInicio -
                                 (rastro ? std::chrono::duration<double>(rastro->custoTotal()).count() : 0.0);
        painel->parar();
        painel.reset(); // waits for the thread

        const double mediana = percentile(ms, 0.5);
        state.counters["median_ms"] = mediana;
        state.counters["p99_ms"] = percentile(ms, 0.99);
        if (servidor && !ms.empty()) {
            // The floor of a box: the time its connection waited for the server (each round trip's
            // network time and the server's work, commits with their syncs included); vs_floor says
            // how much the station adds (its own CPU, hand-overs between threads, the label).
            constexpr int kMedidas = 200;
            const Clock::time_point inicio = Clock::now();
            for (int i = 0; i < kMedidas; ++i)
                servidor->value(QStringLiteral("SELECT 1"));
            const double rtt =
                std::chrono::duration<double, std::micro>(Clock::now() - inicio).count() / kMedidas;
            const double piso = percentile(esperaMs, 0.5);
            state.counters["round_trips_per_box"] = percentile(idasEVoltas, 0.5);
            state.counters["rtt_us"] = rtt;
            state.counters["network_floor_ms"] = percentile(idasEVoltas, 0.5) * rtt / 1000.0;
            state.counters["floor_ms"] = piso;
            state.counters["vs_floor"] = piso > 0 ? mediana / piso : 0;
        }
        if (rastro) {
            const std::vector<double> msPuro = rastro->repetir(antes);
            const double medianaPura = percentile(msPuro, 0.5);
            state.counters["bare_median_ms"] = medianaPura;
            state.counters["bare_p99_ms"] = percentile(msPuro, 0.99);
            state.counters["bare_failed_statements"] = rastro->falhas;
            state.counters["ratio"] = medianaPura > 0 ? mediana / medianaPura : 0;
            state.counters["trace_ms_per_box"] =
                ms.empty() ? 0
                           : std::chrono::duration<double, std::milli>(rastro->custoTotal()).count() /
                                 static_cast<double>(ms.size());
        }
        state.counters["cpu_ms_per_box"] =
            ms.empty() ? 0 : cpuCaixas * 1000.0 / static_cast<double>(ms.size());
        double& medianaVazia = g_medianaVazia[noServidor ? 1 : 0];
        if (vazia)
            medianaVazia = mediana;
        else if (&c == &kPadrao && medianaVazia > 0)
            state.counters["vs_empty"] = mediana / medianaVazia;
        double& medianaExportacao = g_medianaExportacao[noServidor ? 1 : 0];
        if (&c == &kExportacao)
            medianaExportacao = mediana;
        else if (c.separadasDoDia > 0 && medianaExportacao > 0)
            state.counters["vs_n0"] = mediana / medianaExportacao;
        state.counters["label_messages"] = etiquetas.mensagens.load();
        contarCaixas(state, c, static_cast<int>(ms.size()));
    }
    banco.releaseHandle();
}

void BM_ScreenShown(benchmark::State& state) {
    Base& banco_ = base(false, false);
    banco_.prepararCaminho(kTela, kCaixasTela);
    TDatabase banco(QStringLiteral("Data_Base"));
    banco.adoptHandle(banco_.handle);
    {
        EtiquetasSemPausa etiquetas;
        Esteira esteira;
        auto* tela = new TF_ProducaoAutomatizada;
        tela->fabricaThread = [&esteira](PainelLeitura& painel, const DadosPainel& dados) {
            auto thread =
                std::make_unique<TThreadLeitura>(painel, dados, TThreadLeitura::Perifericos::Nenhum);
            thread->fonteLeitura = [&esteira](TThreadLeitura& th) { return esteira.proxima(th); };
            return thread;
        };
        tela->show();
        QCoreApplication::processEvents();
        const int linha = tela->DBLookupComboBox1->findText(QStringLiteral("LINHA 1"), Qt::MatchStartsWith);
        tela->DBLookupComboBox1->setCurrentIndex(linha);
        emit tela->DBLookupComboBox1->activated(linha);
        tela->btnatualizarClick();
        tela->btnInicioClick();

        std::vector<double> ms;
        double cpuReferencia = 0;
        std::int64_t memoriaReferencia = 0;
        int preEtiqueta = kTela.primeiraPreEtiqueta;
        for (auto _ : state) {
            const double s =
                std::chrono::duration<double>(esteira.caixa(leitura(kTela, preEtiqueta++))).count();
            state.SetIterationTime(s);
            ms.push_back(s * 1000.0);
            if (static_cast<int>(ms.size()) == kCaixaReferencia) {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
                cpuReferencia = bench::processCpuSeconds();
                memoriaReferencia = bench::residentBytes();
            }
        }
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const int medidas = static_cast<int>(ms.size()) - kCaixaReferencia;
        if (medidas > 0) {
            state.counters["cpu_ms_per_box"] =
                (bench::processCpuSeconds() - cpuReferencia) * 1000.0 / medidas;
            state.counters["rss_mb_at_1000"] = static_cast<double>(memoriaReferencia) / 1e6;
            state.counters["rss_mb_at_last"] = static_cast<double>(bench::residentBytes()) / 1e6;
            state.counters["rss_growth_mb"] =
                static_cast<double>(bench::residentBytes() - memoriaReferencia) / 1e6;
        }
        state.counters["median_ms"] = percentile(ms, 0.5);
        state.counters["p99_ms"] = percentile(ms, 0.99);
        state.counters["grid_rows"] = tela->DS_MainTable->rowCount();

        tela->btnInicioClick();
        while (tela->threadsVivas() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        delete tela;
        contarCaixas(state, kTela, static_cast<int>(ms.size()));
    }
    banco.releaseHandle();
}

const bool registrados = [] {
    // The empty database first: the default order's run compares with it.
    for (const bool noServidor : {false, true}) {
        if (noServidor && kServidor.isEmpty())
            continue;
        const auto caminho = [noServidor](const char* nome, const Caminho& c, bool vazia) {
            benchmark::RegisterBenchmark(
                (std::string(noServidor ? "BM_BoxPipeline/pg/" : "BM_BoxPipeline/") + nome).c_str(),
                BM_BoxPipeline, std::cref(c), vazia, noServidor)
                ->Iterations(kCaixas)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        };
        caminho("empty_database", kPadrao, true);
        for (const Caminho* c : {&kPadrao, &kProgramada, &kExportacao, &kExportacao1000, &kExportacao20000})
            caminho(c->nome, *c, false);
    }
    benchmark::RegisterBenchmark("BM_ScreenShown", BM_ScreenShown)
        ->Iterations(kCaixasTela)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
