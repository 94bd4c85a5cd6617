// The reading's scenarios on the demo plant, through the real reading thread and its input step: each
// case is a small change to the plant (line, order item, destination, weighing window), a sequence of
// inputs (a pre-label scan with the scale frames received around it, or the PLC's tag values) and the
// production-log rows the run leaves, in order, with what else the case states (lots and samples,
// lot entries, label requests, acknowledgements).
#include "OutraEstacao.h"
#include "checks_ambiente.h"
#include "peripherals/Rotinas.h"
#include "peripherals/TBalanca.h"
#include "peripherals/TParametrizacaoPeriferico.h"
#include "reading/ClienteTags.h"
#include "server/RegistroPesagem.h"
#include "server/Server.h"
#include "server/VerificacaoPesagem.h"

#include <QElapsedTimer>
#include <deque>
#include <functional>
#include <thread>

namespace kapro::test {
namespace {

// The conveyor's PLC as the tag client sees it: it publishes its readings one at a time (identifier
// "1"); the busy acknowledgement ("0") takes the reading down, the ready one ("1") shows the next.
class ClpFalso final : public ClienteTags {
public:
    static constexpr std::int32_t kConfirmacao = 98, kIdentificador = 99, kPrimeiroDado = 1000;

    void publicar(const QStringList& valores) {
        std::lock_guard guard(m_lock);
        m_fila.push_back(valores);
    }
    QStringList confirmacoes() const {
        std::lock_guard guard(m_lock);
        return m_confirmacoes;
    }
    bool vazio() const {
        std::lock_guard guard(m_lock);
        return m_fila.empty();
    }

    std::int32_t connect(const QByteArray&, const QByteArray&, std::int32_t) override { return 1; }
    std::int32_t addGroup(std::int32_t, const QByteArray&, std::int32_t*, float*) override { return 1; }
    std::int32_t addItem(std::int32_t, std::int32_t, const QByteArray&) override { return 0; }
    void write(std::int32_t, std::int32_t, std::int32_t item, const QString& value) override {
        std::lock_guard guard(m_lock);
        if (item != kConfirmacao)
            return;
        m_confirmacoes << value;
        if (value == u"0" && m_publicada) {
            m_publicada = false;
            m_fila.pop_front();
        } else if (value == u"1") {
            m_publicada = !m_fila.empty();
        }
    }
    QString read(std::int32_t, std::int32_t, std::int32_t item, std::int64_t*, std::int32_t*) override {
        std::lock_guard guard(m_lock);
        if (item == kIdentificador)
            return m_publicada ? QStringLiteral("1") : QStringLiteral("0");
        const auto i = static_cast<qsizetype>(item - kPrimeiroDado);
        return m_publicada && i < m_fila.front().size() ? m_fila.front().at(i) : QString();
    }
    void removeItem(std::int32_t, std::int32_t, std::int32_t) override {}
    void removeGroup(std::int32_t, std::int32_t) override {}
    void disconnect(std::int32_t) override {}

private:
    mutable std::mutex m_lock; // guards the fields below
    std::deque<QStringList> m_fila;
    QStringList m_confirmacoes;
    bool m_publicada = false;
};

// One input. A scan of a pre-label at the scale station (its own code, or `codigo`) with the frames
// of `quilos` (gross) the scale sent before the scan and, for a timed window, during it; or, on the
// conveyor line, the PLC's tag values of the reading of a pre-label (`tags` changes some of them).
struct Entrada {
    Entrada(int pe, double kg, const char* c = nullptr, std::map<int, const char*> t = {})
        : preEtiqueta(pe), quilos(kg), codigo(c), tags(std::move(t)) {}
    int preEtiqueta;
    double quilos;
    const char* codigo;
    std::map<int, const char*> tags; // tag index -> value
};

// One production-log row, in the order written: the start of its message (empty: the row of the
// unexpected-error handler), its pre-label (0: NULL), its order (0: NULL), whether it links a lot entry.
struct Linha {
    const char* mensagem;
    int preEtiqueta;
    int ordem;
    bool loteEntrada;
};

struct Cenario {
    Cenario(const char* n, const char* l, std::function<void(DbFixture&)> p, std::vector<Entrada> e,
            std::vector<Linha> ls, int etq, bool erro = false, std::function<void(DbFixture&)> v = {},
            bool outra = false)
        : nome(n), linha(l), planta(std::move(p)), entradas(std::move(e)), linhas(std::move(ls)),
          etiquetas(etq), fimPorErro(erro), verificar(std::move(v)), outraEstacao(outra) {}
    const char* nome;
    const char* linha;                      // the line selected on the screen
    std::function<void(DbFixture&)> planta; // the case's change to the demo plant
    std::vector<Entrada> entradas;
    std::vector<Linha> linhas;
    int etiquetas;                             // label requests
    bool fimPorErro;                           // the run ends through the unexpected-error handler
    std::function<void(DbFixture&)> verificar; // anything else the case states
    // On the server only: another station has recorded pre-label 1 and not yet committed; it commits
    // once the reading waits for it.
    bool outraEstacao;
};

void PrintTo(const Cenario& c, std::ostream* os) {
    *os << c.nome;
}

double coluna(DbFixture& db, const QString& sql, int id) {
    return db.scalar(sql, {{"id", id}}).toDouble();
}

double valor(DbFixture& db, const QString& sql) {
    return db.scalar(sql).toDouble();
}

const QString kLotePe =
    QStringLiteral("SELECT id_lote_separacao FROM kapro_pcp.pre_etiqueta WHERE id_pre_etiqueta = :id");

// The operator collects every sample the thread selects as soon as it is selected.
void coletarAmostras(DbFixture& db) {
    db.exec(QStringLiteral("UPDATE kapro_pcp.pre_etiqueta SET data_coleta_amostra = sysdate "
                           "WHERE amostra = 'S' AND amostra_automatica = 1 AND data_coleta_amostra IS NULL"));
}

constexpr double kTaraCaixa = 0.8; // the demo's cardboard box

const std::vector<Cenario> kCenarios = {
    // --- Weighing window ---------------------------------------------------------------------------
    {"NullTimeoutReadsTheStableFramesAlreadyThere",
     "BALANÇA",
     nullptr,
     {{1, 12.8}, {2, 13.8}},
     {{"Gerado Lote Entrada", 1, 100, true}, {"Gerado Lote Entrada", 2, 100, true}},
     2,
     false,
     [](DbFixture& db) {
         EXPECT_DOUBLE_EQ(valor(db, QStringLiteral("SELECT min(peso) FROM kapro_pcp.lote_entrada")), 12);
         EXPECT_DOUBLE_EQ(valor(db, QStringLiteral("SELECT max(peso) FROM kapro_pcp.lote_entrada")), 13);
     }},
    {"ZeroTimeoutReadsTheFramesAlreadyThere",
     "BALANÇA",
     [](DbFixture& db) {
         db.exec(QStringLiteral("UPDATE kapro_pcp.linha_producao SET timeout_pesagem = 0"));
     },
     {{1, 12.8}},
     {{"Gerado Lote Entrada", 1, 100, true}},
     1},
    {"NoFrameAtAllIsNoWeight",
     "BALANÇA",
     nullptr,
     {{1, 0}},
     {{"ERROR_0002: Não leitura de peso na balança", 0, 0, false}},
     0},
    {"TimedWindowTakesItsOwnFramesNotTheOlderOnes",
     "BALANÇA",
     [](DbFixture& db) {
         db.exec(QStringLiteral("UPDATE kapro_pcp.linha_producao SET timeout_pesagem = 150"));
     },
     {{1, 12.8}},
     {{"Gerado Lote Entrada", 1, 100, true}},
     1,
     false,
     [](DbFixture& db) {
         // The frames before the window weighed 30.8 kg; the window's, 12.8.
         EXPECT_DOUBLE_EQ(valor(db, QStringLiteral("SELECT peso FROM kapro_pcp.lote_entrada")), 12);
     }},
    {"ScanOfTheWrongLength",
     "BALANÇA",
     nullptr,
     {{1, 12.8, "000010234000000000111012"}},
     {{"ERROR_0019: Layout de etiqueta com diferença no tamanho de caracteres permitidos.: "
       "000010234000000000111012",
       0, 0, false}},
     0},
    {"UnknownPreLabel",
     "BALANÇA",
     nullptr,
     {{1, 12.8, "0000102340000000999110120"}},
     {{"ERROR_0004: Código não gerado no encaixotamento (Caixa não existe)", 0, 0, false}},
     0},
    {"PreLabelAskingForASampleNotCollected",
     "BALANÇA",
     nullptr,
     {{41, 12.8}},
     {{"ERROR_0018", 41, 0, false}},
     0},

    // --- Pre-label checks ----------------------------------------------------------------------------
    // Pre-label 12 is a hamburger box (20100): a picanha code (10234) on it is no box of the packing.
    {"CodeOfAnotherProductThanItsPreLabelIsNoBox",
     "BALANÇA",
     nullptr,
     {{12, 12.8, "0000102340000000012110120"}, {12, 10.2}},
     {{"ERROR_0004: Código não gerado no encaixotamento (Caixa não existe)", 0, 0, false},
      {"Gerado Lote Entrada", 12, 100, true}},
     1},
    {"UsedPreLabel",
     "BALANÇA",
     nullptr,
     {{1, 12.8}, {1, 12.8}},
     {{"Gerado Lote Entrada", 1, 100, true},
      {"ERROR_0005: Código com etiqueta de caixa gerada (Caixa já utilizada)", 1, 0, false}},
     1},
    {"WeightBelowTheItemsMinimum",
     "BALANÇA",
     nullptr,
     {{1, 7.0}},
     {{"ERROR_0008: Peso abaixo do permitido", 1, 100, false}},
     0,
     false,
     [](DbFixture& db) {
         // The rejected weighing has its entry: the frame as read, the tare it was judged with.
         const auto campo = [&db](const char* coluna) {
             return db.scalar(
                 QStringLiteral("SELECT %1 FROM kapro_pcp.registro_pesagem").arg(QLatin1String(coluna)));
         };
         EXPECT_EQ(campo("codigo_resultado").toString(), QStringLiteral("ERROR_0008"));
         EXPECT_EQ(QByteArray::fromHex(campo("quadros_balanca").toString().toLatin1()),
                   QByteArray("E 0007000").leftJustified(25, ' ')); // STX, CR taken by the framer
         EXPECT_DOUBLE_EQ(campo("peso_bruto").toDouble(), 7.0);
         EXPECT_DOUBLE_EQ(campo("tara").toDouble(), kTaraCaixa);
         EXPECT_DOUBLE_EQ(campo("peso_liquido").toDouble(), 6.2);
         EXPECT_TRUE(campo("id_lote_entrada").isEmptyOrNull());
     }},

    // --- Pieces, weight, order item ---------------------------------------------------------------------
    {"PiecesBelowTheItemsMinimum",
     "BALANÇA",
     nullptr,
     {{1, 12.8, "0000102340000000001110000"}},
     {{"ERROR_0011", 1, 100, false}},
     0,
     false,
     [](DbFixture& db) {
         // Judged before the tare: the entry has the weight read and no net weight.
         EXPECT_EQ(db.count(QStringLiteral("kapro_pcp.registro_pesagem"),
                            QStringLiteral(
                                "abs(peso_bruto - 12.8) < 0.0005 and tara is null and peso_liquido is null "
                                "and codigo_resultado = 'ERROR_0011'")),
                   1);
     }},
    {"PiecesAboveTheItemsMaximum",
     "BALANÇA",
     nullptr,
     {{1, 12.8, "0000102340000000001110250"}},
     {{"ERROR_0012", 1, 100, false}},
     0},
    {"WeightAboveTheItemsMaximum", "BALANÇA", nullptr, {{1, 26.8}}, {{"ERROR_0009", 1, 100, false}}, 0},
    // Hamburger: standard weight 10 kg, accepted from 9.8 to 10.3 kg net (tare 0.1 kg).
    {"StandardWeightOutsideItsBand", "BALANÇA", nullptr, {{13, 10.5}}, {{"ERROR_0015", 13, 100, false}}, 0},
    // At the scale station the box that reaches the item's quantity (kg) concludes it; the next box
    // of the product finds no open order.
    {"ItemConcludedWhenItsQuantityIsReached",
     "BALANÇA",
     [](DbFixture& db) {
         db.exec(QStringLiteral("UPDATE kapro_pcp.item_tabela_pcp SET quantidade_produzir = 20 WHERE "
                                "id_item_tabela_pcp = 1001"));
     },
     {{1, 12.8}, {2, 12.8}, {3, 12.8}},
     {{"Gerado Lote Entrada", 1, 100, true},
      {"Gerado Lote Entrada", 2, 100, true},
      {"ERROR_0006: Código sem ordem de produção", 3, 0, false}},
     2},

    // --- Dates, layout use ---------------------------------------------------------------------------
    {"SlaughterDateIsADayAndTheLayoutUseGoesWithTheBox",
     "BALANÇA",
     [](DbFixture& db) {
         db.exec(QStringLiteral(
                     "UPDATE kapro_pcp.item_tabela_pcp SET data_abate = :d WHERE id_item_tabela_pcp = 1001"),
                 {{"d", Variant::dateTime(std::floor(nowDateTime()) - 2 + 14.5 / 24)}});
         db.exec(QStringLiteral("UPDATE kapro_ven.layout_exp SET data_utilizacao = NULL"));
     },
     {{1, 12.8}},
     {{"Gerado Lote Entrada", 1, 100, true}},
     1,
     false,
     [](DbFixture& db) {
         EXPECT_DOUBLE_EQ(valor(db, QStringLiteral("SELECT data_abate FROM kapro_pcp.lote_entrada")),
                          std::floor(nowDateTime()) - 2);
         EXPECT_NEAR(coluna(db,
                            QStringLiteral("SELECT data_utilizacao FROM kapro_ven.layout_exp "
                                           "WHERE id_layout_exp = :id"),
                            1),
                     nowDateTime(), 0.01);
     }},

    // --- Separation lots and sampling (demo: export, limit 100 kg, first, last and 2 interval boxes) --
    // Net 16.5 kg a box, the operator collecting each sample. Box 21 is the first box, and a sample
    // again each time it is read again. By box 26 the lot holds 5 pre-labels, 82.5 kg: 99 kg with it,
    // which fits (the lot's produced weight, 115.5 kg, counts box 21 three times), so 26 goes into
    // the lot and closes it.
    {"LotFullCountsEachPreLabelOnce",
     "BALANÇA",
     nullptr,
     {{21, 16.5 + kTaraCaixa},
      {22, 16.5 + kTaraCaixa},
      {21, 16.5 + kTaraCaixa},
      {21, 16.5 + kTaraCaixa},
      {23, 16.5 + kTaraCaixa},
      {24, 16.5 + kTaraCaixa},
      {25, 16.5 + kTaraCaixa},
      {26, 16.5 + kTaraCaixa}},
     {{"ERROR_0020", 21, 102, false},
      {"Gerado Lote Entrada", 22, 102, true},
      {"ERROR_0020", 21, 102, false},
      {"ERROR_0020", 21, 102, false},
      {"ERROR_0020", 23, 102, false},
      {"ERROR_0020", 24, 102, false},
      {"ERROR_0020", 25, 102, false},
      {"Gerado Lote Entrada", 26, 102, true}},
     2,
     false,
     [](DbFixture& db) {
         EXPECT_EQ(coluna(db, kLotePe, 26), 3);
         EXPECT_EQ(coluna(db, kLotePe, 21), 3);
         EXPECT_EQ(coluna(db,
                          QStringLiteral("SELECT sequencia_etiqueta FROM kapro_pcp.pre_etiqueta "
                                         "WHERE id_pre_etiqueta = :id"),
                          26),
                   8);
         EXPECT_EQ(
             db.count(QStringLiteral("kapro_pcp.lote_separacao"), QStringLiteral("id_lote_separacao > 1")),
             1);
         // 26 closes it: with the mean box the lot would pass its limit.
         EXPECT_EQ(db.scalar(QStringLiteral("SELECT situacao FROM kapro_pcp.lote_separacao "
                                            "WHERE id_lote_separacao = 3"))
                       .toString(),
                   QStringLiteral("F"));
         EXPECT_EQ(db.count(QStringLiteral("kapro_pcp.pre_etiqueta"),
                            QStringLiteral("id_lote_separacao = 3 AND amostra = 'S'")),
                   4);
     }},
    // Two lines' orders of the same destination and product fill one lot: the lot is full by the boxes
    // of both. Today's lot holds 90 kg: one box of order 102 and three of order 200 (another line's).
    // By its own order's boxes (22.5 kg) box 21 would fit; by the lot's it does not.
    {"LotSharedByTwoOrdersIsFullByTheBoxesOfBoth",
     "BALANÇA",
     [](DbFixture& db) {
         db.exec(QStringLiteral(
             "UPDATE kapro_pec.destino_abate SET utiliza_coleta_lote = 0 WHERE id_destino_abate = 2"));
         db.insert(QStringLiteral("kapro_pcp.lote_separacao"),
                   {{"id_lote_separacao", 3},
                    {"codigo_empresa", 1},
                    {"data_lote", Variant::dateTime(std::floor(nowDateTime()))},
                    {"sequencial_produto", 4},
                    {"sequencia_lote", 1},
                    {"peso_limite_lote", 100},
                    {"peso_produzido", 90},
                    {"total_amostras", 0},
                    {"situacao", "A"}});
         db.scalar(QStringLiteral("SELECT kapro_pcp.sq_lote_separacao.nextval FROM dual")); // lot 3 is taken
         for (int pe = 27; pe <= 30; ++pe)
             db.exec(QStringLiteral(
                         "UPDATE kapro_pcp.pre_etiqueta SET id_lote_separacao = 3, peso_liquido = 22.5, "
                         "sequencia_etiqueta = :s, id_tabela_pcp = :op, data_criacao = sysdate "
                         "WHERE id_pre_etiqueta = :pe"),
                     {{"s", pe - 26}, {"op", pe == 27 ? 102 : 200}, {"pe", pe}});
     },
     {{21, 16.5 + kTaraCaixa}},
     {{"Gerado Lote Entrada", 21, 102, true}},
     1,
     false,
     [](DbFixture& db) {
         EXPECT_EQ(coluna(db, kLotePe, 21), 4); // 90 + 16.25 > 100: a new lot
         EXPECT_EQ(db.scalar(QStringLiteral("SELECT situacao FROM kapro_pcp.lote_separacao "
                                            "WHERE id_lote_separacao = 3"))
                       .toString(),
                   QStringLiteral("F"));
     }},

    // --- Unexpected errors and races -------------------------------------------------------------------
    // The sequence of lot entries behind its table on a station's own database: no race, the
    // unexpected error, which ends the run with its row.
    {"PrimaryKeyCollisionIsTheUnexpectedError",
     "BALANÇA",
     [](DbFixture& db) {
         const Variant proximo =
             db.scalar(QStringLiteral("SELECT kapro_pcp.sq_lote_entrada.nextval + 1 FROM dual"));
         db.insert(QStringLiteral("kapro_pcp.lote_entrada"), {{"id_lote_entrada", proximo}, {"producao", 0}});
     },
     {{1, 12.8}, {2, 12.8}},
     {{"", 1, 100, false}},
     0,
     true},

    // A race lost on the server: the reading is undone and run again, from a clean reading state, and
    // finds the pre-label used (no order of the first run on its row).
    {"LostRaceRerunsFromACleanReading",
     "BALANÇA",
     nullptr,
     {{1, 12.8}},
     {{"ERROR_0005", 1, 0, false}, {"Gerado Lote Entrada", 1, 0, true}},
     0,
     false,
     nullptr,
     true},

    // --- Conveyor line (PLC tags) ---------------------------------------------------------------------
    {"PlcReadingIsRecordedAndAcknowledged",
     "ESTEIRA",
     nullptr,
     {{31, 12.8}},
     {{"Gerado Lote Entrada", 31, 200, true}},
     1},
    // A value that is no character: one error row with the characters before it, acknowledged, and
    // the next reading goes on. A control code in a position the reading does not use is a character.
    {"PlcValueThatIsNoCharacterCostsOneRowAndTheLineGoesOn",
     "ESTEIRA",
     nullptr,
     {{31, 12.8, nullptr, {{4, "99999"}}},
      {32, 12.8, nullptr, {{0, "abc"}}},
      {33, 12.8, nullptr, {{9, "48.5"}}},
      {34, 12.8, nullptr, {{21, "7"}, {24, "0"}}},
      {35, 12.8, nullptr, {{3, "-1"}}},
      {36, 12.8}},
     {{"ERROR_9997: Tag referente aos dados da balança divergente ou não parametrizada", 0, 0, false},
      {"ERROR_9997", 0, 0, false},
      {"ERROR_9997", 0, 0, false},
      {"Gerado Lote Entrada", 34, 200, true},
      {"ERROR_9997", 0, 0, false},
      {"Gerado Lote Entrada", 36, 200, true}},
     2,
     false,
     [](DbFixture& db) {
         EXPECT_EQ(db.scalar(QStringLiteral("SELECT string_plc FROM kapro_pcp.producao_automatica "
                                            "ORDER BY id_producao_automatica"))
                       .toString(),
                   QStringLiteral("0000"));
     }},
    {"PlcPiecesMissing",
     "ESTEIRA",
     nullptr,
     {{31, 12.8, nullptr, {{22, "48"}, {23, "48"}}}},
     {{"ERROR_0010", 31, 0, false}},
     0},
};

class CenariosLeitura : public ::testing::TestWithParam<Cenario> {
protected:
    void SetUp() override {
        server::loadDemoPlant(db.handle());
        // The demo's line prints an error pre-label for each failed reading: not here.
        db.exec(QStringLiteral(
            "UPDATE kapro_pcp.linha_producao SET imprime_etiqueta_erro = 0, timeout_pesagem = NULL"));
    }

    // The scale frame of the demo's station: STX, 25 characters (stability at 1, grams at 3), CR.
    static QString quadro(double quilos, bool estavel = true) {
        QString corpo(25, u' ');
        corpo[0] = estavel ? u'E' : u'M';
        corpo.replace(2, 7, QString::number(std::llround(quilos * 1000)).rightJustified(7, u'0'));
        return u'\x02' + corpo + u'\r';
    }

    // The PLC's tag values of a reading: the pre-label code, the weight in grams and "g".
    QStringList valoresTags(const Entrada& e) {
        const QString leitura = db.leitura(e.preEtiqueta, e.quilos);
        QStringList valores;
        for (int i = 0; i < 32; ++i)
            valores << (i < leitura.size() ? QString::number(leitura.at(i).unicode()) : QString());
        for (const auto& [i, valor] : e.tags)
            valores[i] = QString::fromUtf8(valor);
        return valores;
    }

    // The scale station's input of one pass: the frames the scale sent before the scan, the scan, and
    // for a timed window the frames the scale sends while it is open. The scan comes once the pass
    // waits for it: one that came earlier is a scan made while the station was busy.
    QString capturarBalanca(TThreadLeitura& t, const Entrada& e) {
        const QString codigo = e.codigo ? QString::fromLatin1(e.codigo) : db.preLabelCode(e.preEtiqueta);
        const Variant timeout = db.scalar(QStringLiteral(
            "SELECT timeout_pesagem FROM kapro_pcp.linha_producao WHERE id_linha_producao = 1"));
        const bool janela = !timeout.isEmptyOrNull() && timeout.toInt() > 0;
        if (e.quilos > 0)
            for (int i = 0; i < 3; ++i) // a timed window drops them: they are another weight then
                t.retornos.vRetornossClientBalanca.acrescentar(quadro(janela ? e.quilos + 18 : e.quilos));
        std::atomic<bool> fim{false};
        std::thread perifericos([&t, &fim, codigo, janela, q = quadro(e.quilos), comPeso = e.quilos > 0] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            t.retornos.vRetornoComPortLeitor.gravar(codigo);
            for (; janela && comPeso && !fim; std::this_thread::sleep_for(std::chrono::milliseconds(10)))
                if (t.pesagemAtiva)
                    t.retornos.vRetornossClientBalanca.acrescentar(q);
        });
        const QString leitura = t.CapturarLeitura();
        fim = true;
        perifericos.join();
        return leitura;
    }

    // Runs the case's inputs through a reading thread of the selected line until every input was
    // taken (and, on the conveyor, acknowledged) or the run ended by itself.
    void executar(const Cenario& c) {
        if (c.planta)
            c.planta(db);
        const bool plc = QString::fromUtf8(c.linha) == u"ESTEIRA";
        ClpFalso clp;
        if (plc)
            for (const Entrada& e : c.entradas)
                clp.publicar(valoresTags(e));
        std::size_t proxima = 0;
        QElapsedTimer limite;
        limite.start();
        auto fonte = [&](TThreadLeitura& t) -> QString {
            if (limite.elapsed() > 20000) { // a reading taken again and again would never end
                t.terminate();
                return {};
            }
            if (plc) {
                if (clp.vazio() && !t.confirmacaoPendente) {
                    t.terminate();
                    return {};
                }
                return t.CapturarLeitura();
            }
            if (proxima == c.entradas.size()) {
                t.terminate();
                return {};
            }
            coletarAmostras(db);
            return capturarBalanca(t, c.entradas[proxima++]);
        };
        auto preparar = [&](TThreadLeitura& t) {
            t.criarEtiqueta = [this](const TEtiqueta& etq) {
                etiquetas.push_back(etq);
                return std::shared_ptr<TConclusaoEtiqueta>();
            };
            if (plc) {
                t.clienteTags = &clp;
                t.plc.myconnectionhandle = 1;
                t.plc.myitemhandle98 = ClpFalso::kConfirmacao;
                t.plc.myitemhandle99 = ClpFalso::kIdentificador;
                for (int i = 0; i < 32; ++i)
                    t.plc.myitemhandle.at(static_cast<std::size_t>(i)) = ClpFalso::kPrimeiroDado + i;
                t.QtdeTagLeitura = 31;
                return;
            }
            t.parametroPeriferico = std::make_unique<TParametrizacaoPeriferico>(
                CarregarParametrizacaoPeriferico(1, t.vNomeEstacao, 0));
            t.objBalanca = std::make_unique<TBalanca>();
            ConfigurarBalancaGenerica(*t.objBalanca, *t.parametroPeriferico);
        };
        std::unique_ptr<OutraEstacao> outra;
        std::thread liberar;
        if (c.outraEstacao) {
            outra = std::make_unique<OutraEstacao>(db.name());
            outra->exec(QStringLiteral("BEGIN"));
            outra->exec(QStringLiteral(
                "INSERT INTO kapro_pcp.lote_entrada (id_lote_entrada, producao) VALUES (900000, 1)"));
            outra->exec(QStringLiteral("INSERT INTO kapro_pcp.producao_automatica (id_producao_automatica, "
                                       "id_pre_etiqueta, id_lote_entrada, mensagem_erro) "
                                       "VALUES (900000, 1, 900000, 'Gerado Lote Entrada')"));
            liberar = std::thread([&outra, nome = db.name()] {
                OutraEstacao monitor(nome);
                EXPECT_TRUE(monitor.esperarBloqueado());
                outra->exec(QStringLiteral("COMMIT"));
            });
        }
        painel.iniciar(dadosDoBanco(QString::fromUtf8(c.linha)), fonte, preparar);
        while (painel.executando()) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (liberar.joinable())
            liberar.join();
        QCoreApplication::processEvents();
        if (plc)
            confirmacoes = clp.confirmacoes();
    }

    DbFixture db;
    PainelGravador painel; // after db: waits for the thread before the database goes
    std::vector<TEtiqueta> etiquetas;
    QStringList confirmacoes;
};

TEST_P(CenariosLeitura, WritesWhatThePlantSays) {
    const Cenario& c = GetParam();
    if (c.outraEstacao && !onServer())
        GTEST_SKIP() << "another station's session on the server";
    executar(c);

    TQuery log;
    log.setSql(QStringLiteral("SELECT mensagem_erro, id_pre_etiqueta, id_tabela_pcp, id_lote_entrada "
                              "FROM kapro_pcp.producao_automatica ORDER BY id_producao_automatica"));
    log.open();
    std::size_t i = 0;
    for (log.first(); !log.eof(); log.next(), ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        const QString mensagem = log.fieldByName(QStringLiteral("mensagem_erro")).asString();
        if (i >= c.linhas.size()) {
            ADD_FAILURE() << "unexpected row " << mensagem.toStdString();
            continue;
        }
        const Linha& l = c.linhas[i];
        if (*l.mensagem)
            EXPECT_TRUE(mensagem.startsWith(QString::fromUtf8(l.mensagem))) << mensagem.toStdString();
        else
            EXPECT_EQ(mensagem, QString());
        EXPECT_EQ(log.fieldByName(QStringLiteral("id_pre_etiqueta")).value().toInt64(), l.preEtiqueta);
        EXPECT_EQ(log.fieldByName(QStringLiteral("id_tabela_pcp")).value().toInt64(), l.ordem);
        EXPECT_EQ(!log.fieldByName(QStringLiteral("id_lote_entrada")).isNull(), l.loteEntrada);
    }
    EXPECT_EQ(i, c.linhas.size());
    EXPECT_EQ(db.count(QStringLiteral("kapro_pcp.lote_entrada"), QStringLiteral("producao = 1")),
              static_cast<int>(std::count_if(c.linhas.begin(), c.linhas.end(),
                                             [](const Linha& l) { return l.loteEntrada; })));
    EXPECT_EQ(static_cast<int>(etiquetas.size()), c.etiquetas);
    for (const TEtiqueta& etq : etiquetas)
        EXPECT_TRUE(etq.usoLayoutGravado); // the box's rows recorded it
    // The weighing record holds: sound whatever the run went through (a rollback, an unexpected error,
    // a race), an entry for every box, and each box's label request carries its entry's number.
    const server::ResultadoVerificacao registro =
        server::verificarRegistroPesagem(QStringLiteral("Data_Base"), {}, [](const QString& estacao) {
            return server::lerChavePesagem(server::caminhoChavePesagem(QString(), estacao));
        });
    EXPECT_TRUE(registro.integro()) << registro.falha.toStdString();
    EXPECT_EQ(
        db.count(QStringLiteral("kapro_pcp.registro_pesagem"),
                 QStringLiteral("id_lote_entrada is not null and numero_alibi_caixa is null")),
        db.count(QStringLiteral("kapro_pcp.lote_entrada"),
                 QStringLiteral("producao = 1 and nome_terminal is not null"))); // not another station's
    // Every box whose label's outcome is known has that outcome's entry, and only those.
    EXPECT_EQ(db.count(QStringLiteral("kapro_pcp.registro_pesagem"),
                       QStringLiteral("numero_alibi_caixa is not null")),
              db.count(QStringLiteral("kapro_pcp.producao_automatica"),
                       QStringLiteral("situacao_etiqueta in ('I', 'F', 'V')")));
    for (const TEtiqueta& etq : etiquetas)
        EXPECT_EQ(db.scalar(QStringLiteral("select numero_caixa from kapro_pcp.registro_pesagem "
                                           "where numero_alibi = :n"),
                            {{"n", etq.numeroAlibi}})
                      .toString(),
                  etq.numeroCaixa);
    EXPECT_EQ(painel.erro.load(), c.fimPorErro);
    if (QString::fromUtf8(c.linha) == u"ESTEIRA") {
        // Ready at the start, then busy and ready again for every reading taken: each once.
        QStringList esperadas{QStringLiteral("1")};
        for (std::size_t k = 0; k < c.entradas.size(); ++k)
            esperadas << QStringLiteral("0") << QStringLiteral("1");
        EXPECT_EQ(confirmacoes, esperadas);
    }
    if (c.verificar)
        c.verificar(db);
}

INSTANTIATE_TEST_SUITE_P(Leitura, CenariosLeitura, ::testing::ValuesIn(kCenarios),
                         [](const auto& info) { return std::string(info.param.nome); });

} // namespace
} // namespace kapro::test
