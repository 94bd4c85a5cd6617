// kapro-host killed (SIGKILL) at random moments while the conveyor delivers boxes: after every kill
// and after a clean restart, each pre-label is either fully recorded once (one lot entry with its
// one success row) or not recorded at all.
#include "e2e/Results.h"
#include "e2e/Station.h"

#include <gtest/gtest.h>

#include <random>

namespace kapro::e2e {
namespace {

void expectEachPreLabelOnceOrNotAtAll(Station& s, const QString& when) {
    SCOPED_TRACE(when.toStdString());
    const Results r = readResults(s);
    QStringList distinct = r.successPreLabels;
    distinct.removeDuplicates();
    EXPECT_EQ(distinct.size(), r.successPreLabels.size()) << "pré-etiqueta registrada duas vezes";
    EXPECT_EQ(r.lotEntries, r.successPreLabels.size()) << "lote de entrada sem registro (ou o contrário)";
    EXPECT_EQ(r.lotEntriesWithSuccessRow, r.lotEntries);
    // Every success row points at a lot entry that exists.
    EXPECT_EQ(s.count(QStringLiteral(
                  "select count(*) from kapro_pcp.producao_automatica pa where pa.mensagem_erro = "
                  "'Gerado Lote Entrada' and not exists (select 1 from kapro_pcp.lote_entrada le "
                  "where le.id_lote_entrada = pa.id_lote_entrada)")),
              0);
}

TEST(EndToEnd, KilledStationRecordsEachPreLabelOnceOrNotAtAll) {
    Station s;
    const std::unique_ptr<Child> plc = s.startPlc();
    for (int preLabel = 31; preLabel <= 40; ++preLabel)
        plc->send(Station::reading(s.code(preLabel), 20000 + preLabel));

    const unsigned seed = std::random_device{}();
    RecordProperty("seed", static_cast<int>(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> killAfterMs(200, 2500);
    for (int round = 1; round <= 5; ++round) {
        const std::unique_ptr<Child> host =
            s.startHost(QStringLiteral("LINHA 2"), 1000, Station::Screen::NonModal, 120);
        ASSERT_TRUE(host->output().contains(QLatin1String("autopilot: started")))
            << host->output().toStdString();
        const int delay = killAfterMs(random);
        waitUntil([] { return false; }, delay);
        host->kill();
        expectEachPreLabelOnceOrNotAtAll(
            s, QStringLiteral("rodada %1, morto após %2 ms (semente %3)").arg(round).arg(delay).arg(seed));
    }

    // A clean restart still works: one more reading (an unknown pre-label, so at least one exists).
    plc->send(Station::reading(QStringLiteral("0000102400000000999110100"), 20000));
    EXPECT_EQ(s.runHost(QStringLiteral("LINHA 2"), 1), 0);
    expectEachPreLabelOnceOrNotAtAll(s, QStringLiteral("depois do reinício (semente %1)").arg(seed));
    EXPECT_GT(readResults(s).successPreLabels.size(), 0) << "nenhuma caixa passou entre as quedas";
}

} // namespace
} // namespace kapro::e2e
