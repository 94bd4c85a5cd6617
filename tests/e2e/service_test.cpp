// A station as a plant runs it: configured with kapro-db station alone, and stopped by the service
// manager (SIGTERM) in the middle of a run without losing a reading.
#include "e2e/Results.h"
#include "e2e/Station.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace kapro::e2e {
namespace {

// The split between the two runs depends on timing, so the test computes it from the rows found
// after the stop. The final checks hold for any split: four readings, each recorded once, in the
// order sent.
TEST(Service, SigtermEndsTheRunAsClosingTheScreenAndLosesNoReading) {
    Station s;
    const std::unique_ptr<Child> plc = s.startPlc();
    const QStringList readings = {
        Station::reading(s.code(31), 20400),
        Station::reading(s.code(32), 20500),
        Station::reading(s.code(33), 20600),
        Station::reading(s.code(34), 20700),
    };
    for (const QString& r : readings)
        plc->send(r);

    // A target of 100 rows cannot be reached with four readings, so the run does not end by itself
    // before the signal.
    std::unique_ptr<Child> host = s.startHost(QStringLiteral("LINHA 2"), 100, Station::Screen::Modal);
    // At least one recorded row proves that the run is under way when the signal is sent. More may
    // be recorded before the process exits.
    ASSERT_TRUE(waitUntil([&] { return s.productionRows() >= 1; }, 60000)) << host->output().toStdString();
    host->terminate();
    ASSERT_TRUE(host->waitForExit(60000)) << "SIGTERM não encerrou a estação";
    EXPECT_EQ(host->exitCode(), 0) << host->output().toStdString();
    // The exit status alone would not tell why the run ended; this text ties the end to the
    // requested stop.
    EXPECT_TRUE(host->output().contains(QStringLiteral("término pedido"))) << host->output().toStdString();

    // The readings the stopped run did not take wait on the conveyor for the next run.
    const int remaining = static_cast<int>(readings.size()) - s.productionRows();
    // With one row recorded, for example, the second run is asked for three. When all four were
    // taken before the stop, it is skipped, since a run would wait for a row that never comes.
    if (remaining > 0) {
        ASSERT_EQ(s.runHost(QStringLiteral("LINHA 2"), remaining, Station::Screen::Modal), 0);
    }
    const Results r = readResults(s);
    EXPECT_EQ(r.successPreLabels, (QStringList{"31", "32", "33", "34"}));
    EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join(u' ').toStdString();
    EXPECT_EQ(r.lotEntries, 4);
    EXPECT_EQ(r.lotEntriesWithSuccessRow, 4);
    // Labels can reach the printer after their rows are in the database. The result of the wait is
    // ignored because the next check reports a shortfall.
    waitUntil([&] { return s.printer().jobs().size() >= 4; }, 10000);
    EXPECT_EQ(readLabels(s.printer()).boxes.size(), 4);
}

// Runs kapro-db with its output passed through to the test's own. Returns its exit code, or -1
// when it could not be started or did not finish within 60 seconds.
int kaproDb(const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(KAPRO_BIN_DIR "/kapro-db"), args);
    return p.waitForFinished(60000) ? p.exitCode() : -1;
}

// The demo's scale parameters are deleted and written again by the tool, so the box recorded at
// the end depends on what the tool stored.
TEST(Service, AStationConfiguredByKaproDbStationAloneRunsBoxes) {
    Station s;
    s.exec(QStringLiteral(
        "update kapro_pcp.linha_producao set timeout_pesagem = 1000 where id_linha_producao = 1"));
    const std::unique_ptr<Child> scale = s.startScale(20.5); // points the demo's item at it
    // Read the scale's port and the printer's address before the deletes below, as these rows are
    // where the test gets them. Starting the scale comes earlier still, because it updates the
    // item row.
    const QString scalePort =
        s.value(QStringLiteral("select ip_porta from kapro_pcp.parametro_balanca_item")).toString();
    const QString printer =
        s.value(QStringLiteral("select porta_impressora_1 from kapro_pcp.parametro_balanca")).toString();
    s.exec(QStringLiteral("delete from kapro_pcp.parametro_balanca_item"));
    s.exec(QStringLiteral("delete from kapro_pcp.parametro_balanca"));
    const std::unique_ptr<Child> reader = s.startReader();

    // The --new option goes with the deletes above, which left no parameter row for the station.
    // The arguments reach the tool without a shell, so reader.stop arrives as two characters, a
    // backslash and an r, and the tool has to interpret them.
    ASSERT_EQ(kaproDb({QStringLiteral("station"),
                       QStringLiteral("set"),
                       s.dbPath(),
                       Station::stationName(),
                       QStringLiteral("--new"),
                       QStringLiteral("scale.model=1"),
                       QStringLiteral("scale.connection=I"),
                       QStringLiteral("scale.ip=127.0.0.1"),
                       QStringLiteral("scale.tcp_port=") + scalePort,
                       QStringLiteral("scale.start_char=2"),
                       QStringLiteral("scale.frame_length=25"),
                       QStringLiteral("scale.stable_position=1"),
                       QStringLiteral("scale.stable_char=E"),
                       QStringLiteral("scale.weight_position=3"),
                       QStringLiteral("scale.weight_length=7"),
                       QStringLiteral("scale.decimals=3"),
                       QStringLiteral("scale.stability=1"),
                       QStringLiteral("reader.port=") + s.folder() + QStringLiteral("/tty-leitor"),
                       QStringLiteral("reader.stop=\\r"),
                       QStringLiteral("reader.baud=9600"),
                       QStringLiteral("reader.data_bits=8"),
                       QStringLiteral("reader.stop_bits=1"),
                       QStringLiteral("reader.parity=NENHUM"),
                       QStringLiteral("printer.port1=") + printer}),
              0);

    // The target is one row, so the single scan below is enough for the host to end by itself.
    const std::unique_ptr<Child> host = s.startHost(QStringLiteral("LINHA 1"), 1);
    ASSERT_TRUE(s.scan(*reader, s.code(1))) << host->output().toStdString();
    ASSERT_TRUE(host->waitForExit(60000));
    EXPECT_EQ(host->exitCode(), 0) << host->output().toStdString();
    const Results r = readResults(s);
    EXPECT_EQ(r.successPreLabels, QStringList{QStringLiteral("1")});
    EXPECT_EQ(r.lotEntriesWithSuccessRow, 1);
}

} // namespace
} // namespace kapro::e2e
