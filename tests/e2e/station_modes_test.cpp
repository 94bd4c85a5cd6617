// The whole station through kapro-host, the real module library, the simulated devices and the
// embedded database, one test per mode: good boxes become lot entries, success rows and labels with
// distinct box numbers; bad boxes leave their error rows (and error pre-labels where the pre-label's
// line asks for them); a run stopped and started again loses no reading. The conveyor line runs
// with the screen modal, the scale station with it non-modal.
#include "e2e/Results.h"
#include "e2e/Station.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kapro::e2e {
namespace {

const QString kUnknownPreLabel = QStringLiteral("0000102400000000999110100"); // no such pre-label

// Every box number is printed on exactly one box label.
void expectOneLabelPerBox(const Results& r, const Labels& labels) {
    for (const QString& box : r.boxNumbers) {
        EXPECT_FALSE(box.isEmpty());
        EXPECT_EQ(std::count_if(labels.boxes.begin(), labels.boxes.end(),
                                [&](const QString& label) { return label.contains(box); }),
                  1)
            << "caixa " << box.toStdString();
    }
    QStringList distinct = r.boxNumbers;
    distinct.removeDuplicates();
    EXPECT_EQ(distinct.size(), r.boxNumbers.size());
}

// An error pre-label carries the production-log id of its error row.
bool hasErrorLabelFor(const Labels& labels, const QString& logId) {
    return std::any_of(labels.errors.begin(), labels.errors.end(), [&](const QString& label) {
        return label.contains(QStringLiteral("Registro: %1 ").arg(logId));
    });
}

TEST(EndToEnd, ConveyorLineRecordsEveryReadingAcrossAStop) {
    Station s;
    const std::unique_ptr<Child> plc = s.startPlc();
    // 31-34: good boxes of line 2; then an unknown pre-label, 41 (its sample was not collected; its
    // line 1 prints error pre-labels) and 31 again (already produced).
    const QStringList readings = {
        Station::reading(s.code(31), 20400), Station::reading(s.code(32), 20500),
        Station::reading(s.code(33), 20600), Station::reading(kUnknownPreLabel, 20000),
        Station::reading(s.code(41), 20000), Station::reading(s.code(31), 20400),
        Station::reading(s.code(34), 20700),
    };
    for (const QString& r : readings)
        plc->send(r);

    // Modal: the screen stays up and running after the start until the autopilot stops and closes it.
    ASSERT_EQ(s.runHost(QStringLiteral("LINHA 2"), 3, Station::Screen::Modal), 0);
    const int remaining = static_cast<int>(readings.size()) - s.productionRows();
    ASSERT_GT(remaining, 0);
    ASSERT_EQ(s.runHost(QStringLiteral("LINHA 2"), remaining, Station::Screen::Modal), 0)
        << "a leitura se perdeu na parada";

    const Results r = readResults(s);
    EXPECT_EQ(r.successPreLabels, (QStringList{"31", "32", "33", "34"}));
    EXPECT_EQ(r.errors, (QStringList{"-|ERROR_0004", "41|ERROR_0018", "31|ERROR_0005"}));
    EXPECT_EQ(r.lotEntries, 4);
    EXPECT_EQ(r.lotEntriesWithSuccessRow, 4);
    EXPECT_EQ(
        s.count(QStringLiteral("select count(*) from kapro_pcp.lote_entrada where id_linha_producao = 2 "
                               "and peso > 19 and peso < 21")),
        4);

    // Error pre-labels: the reading of pre-label 41, whose line 1 prints them, and the repeated 31,
    // which fails before its own line is read and so keeps line 1's setting.
    waitUntil([&] { return s.printer().jobs().size() >= 6; }, 10000);
    const Labels labels = readLabels(s.printer());
    EXPECT_EQ(labels.boxes.size(), 4);
    expectOneLabelPerBox(r, labels);
    ASSERT_EQ(labels.errors.size(), 2);
    EXPECT_TRUE(hasErrorLabelFor(labels, r.errorLogIds.value(1)));
    EXPECT_TRUE(hasErrorLabelFor(labels, r.errorLogIds.value(2)));
}

TEST(EndToEnd, ScaleStationRecordsBoxesAndErrorsAcrossAStop) {
    Station s;
    s.exec(QStringLiteral(
        "update kapro_pcp.linha_producao set timeout_pesagem = 1000 where id_linha_producao = 1"));
    const std::unique_ptr<Child> scale = s.startScale(20.5);
    const std::unique_ptr<Child> reader = s.startReader();

    const auto scan = [&](const QString& code) { ASSERT_TRUE(s.scan(*reader, code)) << code.toStdString(); };

    std::unique_ptr<Child> host = s.startHost(QStringLiteral("LINHA 1"), 2);
    scan(s.code(1));
    scan(s.code(2));
    ASSERT_TRUE(host->waitForExit(60000)) << host->output().toStdString();
    ASSERT_EQ(host->exitCode(), 0) << host->output().toStdString();

    host = s.startHost(QStringLiteral("LINHA 1"), 4);
    scan(s.code(3));
    scan(s.code(41));
    scan(kUnknownPreLabel);
    scan(s.code(4));
    ASSERT_TRUE(host->waitForExit(60000));
    ASSERT_EQ(host->exitCode(), 0) << host->output().toStdString();

    const Results r = readResults(s);
    EXPECT_EQ(r.successPreLabels, (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(r.errors, (QStringList{"41|ERROR_0018", "-|ERROR_0004"}));
    EXPECT_EQ(r.lotEntries, 4);
    EXPECT_EQ(r.lotEntriesWithSuccessRow, 4);
    // The scale's 20,5 kg less the box tare.
    EXPECT_EQ(
        s.count(QStringLiteral("select count(*) from kapro_pcp.lote_entrada where id_linha_producao = 1 "
                               "and peso > 19 and peso < 20.5")),
        4);

    waitUntil([&] { return s.printer().jobs().size() >= 6; }, 10000);
    const Labels labels = readLabels(s.printer());
    EXPECT_EQ(labels.boxes.size(), 4);
    expectOneLabelPerBox(r, labels);
    ASSERT_EQ(labels.errors.size(), 2); // line 1 prints an error pre-label for every failed reading
    for (const QString& id : r.errorLogIds)
        EXPECT_TRUE(hasErrorLabelFor(labels, id)) << id.toStdString();
}

} // namespace
} // namespace kapro::e2e
