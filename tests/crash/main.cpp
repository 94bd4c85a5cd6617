// kapro-crash-test: kill -9 trials of a whole simulated station. A station fed by the simulated
// devices is killed (SIGKILL) at random moments and started again, N times; then a clean run, and
// the database is audited: no pre-label or box recorded twice, nothing half-written, the file sound,
// and every reading the conveyor's PLC saw acknowledged recorded or in the station's journal.
//
//   kapro-crash-test [--trials N] [--line 1|2] [--seed S] [--server]
//
// Line 1 is the scale station (reader and scale), line 2 the conveyor PLC; both when none is named.
// --server: on a private PostgreSQL cluster with fsync, synchronous commit and full-page writes on.
// Prints the counts of each line; exit status 0 when every audit is sound, 1 otherwise, 2 for bad
// arguments.
#include "crash/Cluster.h"
#include "crash/Ledger.h"
#include "e2e/Station.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>

using namespace kapro;
using kapro::e2e::Child;
using kapro::e2e::Station;

namespace {

const QString kUnknownPreLabel = QStringLiteral("0000102400000000999110100"); // no such pre-label

struct Options {
    int trials = 10;
    QList<int> lines = {1, 2};
    unsigned seed = std::random_device{}();
    bool server = false;
};

const char* const kUsage = "usage: kapro-crash-test [--trials N] [--line 1|2] [--seed S] [--server]\n";

bool runLine(int line, const Options& o) {
    Station s;
    const QString lineName = QStringLiteral("LINHA %1").arg(line);
    // Line 2 gets every reading at once (the PLC publishes them one by one); line 1's reader gets a
    // scan every second or so while the station runs.
    const QStringList preLabels =
        crash::preparePreLabels(s, line, std::max(10, o.trials * (line == 2 ? 3 : 2)));
    const int firstNewLot = s.count(QStringLiteral("select nvl(max(id_lote_separacao), 0) + 1 from "
                                                   "kapro_pcp.lote_separacao"));
    std::unique_ptr<Child> plc, scale, reader;
    int nextScan = 0;
    if (line == 2) {
        plc = s.startPlc();
        for (const QString& id : preLabels)
            plc->send(Station::reading(s.code(id.toInt()), 20400));
    } else {
        s.exec(QStringLiteral("update kapro_pcp.linha_producao set timeout_pesagem = 1000 where "
                              "id_linha_producao = 1"));
        scale = s.startScale(20.5);
        reader = s.startReader();
    }
    const auto scanWhileWaiting = [&](int ms) {
        for (int waited = 0; waited < ms; waited += 250) {
            if (reader && waited % 1250 == 0 && nextScan < preLabels.size())
                reader->send(s.code(preLabels[nextScan++].toInt()));
            e2e::waitUntil([] { return false; }, std::min(250, ms - waited));
        }
    };

    const auto acknowledged = [&] {
        return plc ? crash::acknowledgedReadings(plc->output()) : QStringList();
    };

    std::mt19937 random(o.seed + static_cast<unsigned>(line));
    std::uniform_int_distribution<int> killAfterMs(200, line == 2 ? 2500 : 4000);
    bool sound = true;
    for (int trial = 1; trial <= o.trials; ++trial) {
        const std::unique_ptr<Child> host = s.startHost(lineName, 1000000, Station::Screen::NonModal, 600);
        if (!host->output().contains(QLatin1String("autopilot: started"))) {
            std::fprintf(stderr, "line %d, trial %d: the station did not start\n%s\n", line, trial,
                         qUtf8Printable(host->output()));
            return false;
        }
        const int delay = killAfterMs(random);
        scanWhileWaiting(delay);
        host->kill();
        // Audited after every kill, so that a fault is tied to the moment that made it; the PLC's
        // last words come first.
        e2e::waitUntil([] { return false; }, 200);
        const crash::Ledger l = crash::audit(s, preLabels.mid(0, line == 2 ? preLabels.size() : nextScan),
                                             firstNewLot, acknowledged());
        if (!l.sound()) {
            std::fprintf(stderr, "line %d, trial %d, killed after %d ms:\n  %s\n", line, trial, delay,
                         qUtf8Printable((l.faults + QStringList{QStringLiteral("integrity: ") + l.integrity})
                                            .join(QStringLiteral("\n  "))));
            sound = false;
        }
    }

    // A clean run still works after the kills: one more reading (an unknown pre-label, so that
    // there is one whatever the trials consumed) ends it.
    const int rows = s.productionRows();
    if (plc)
        plc->send(Station::reading(kUnknownPreLabel, 20000));
    const std::unique_ptr<Child> host = s.startHost(lineName, 1, Station::Screen::NonModal, 120);
    if (reader)
        for (int attempt = 0; attempt < 5 && s.productionRows() == rows; ++attempt) {
            reader->send(kUnknownPreLabel);
            e2e::waitUntil([&] { return s.productionRows() > rows; }, 5000);
        }
    const bool clean = host->waitForExit(180000) && host->exitCode() == 0;
    if (!clean)
        std::fprintf(stderr, "line %d: the clean run after the kills failed\n%s\n", line,
                     qUtf8Printable(host->output()));

    e2e::waitUntil([] { return false; }, 200);
    const crash::Ledger l = crash::audit(s, preLabels.mid(0, line == 2 ? preLabels.size() : nextScan),
                                         firstNewLot, acknowledged());
    std::printf("line %d: trials %d, codes sent %d, recorded once %d, never recorded %d, doubled %d, "
                "half-written %d, integrity %s\n",
                line, o.trials, l.sent, l.recordedOnce, l.neverRecorded, l.doubled, l.halfWritten,
                qUtf8Printable(l.integrity));
    std::printf("line %d: labels marked failed %d (printed anyway %d), to check %d (printed %d), boxes "
                "with two labels %d\n",
                line, l.labelsFailed, l.labelsFailedPrinted, l.labelsToCheck, l.labelsToCheckPrinted,
                l.labelsTwice);
    if (plc)
        std::printf("line %d: readings acknowledged to the PLC %d: recorded %d, journaled %d, neither "
                    "recorded nor journaled %d\n",
                    line, l.acknowledged, l.acknowledgedRecorded, l.acknowledgedJournaled,
                    l.acknowledgedLost);
    for (const QString& fault : l.faults)
        std::printf("  %s\n", qUtf8Printable(fault));
    std::fflush(stdout);
    return sound && clean && l.sound();
}

bool parse(const QStringList& args, Options& o) {
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const QString value = args.value(i + 1);
        bool ok = false;
        if (a == QLatin1String("--trials")) {
            o.trials = value.toInt(&ok);
            ok = ok && o.trials > 0;
        } else if (a == QLatin1String("--line")) {
            const int line = value.toInt(&ok);
            ok = ok && (line == 1 || line == 2);
            o.lines = {line};
        } else if (a == QLatin1String("--seed")) {
            o.seed = value.toUInt(&ok);
        } else if (a == QLatin1String("--server")) {
            o.server = true;
            continue;
        }
        if (!ok)
            return false;
        ++i;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options o;
    if (app.arguments().contains(QStringLiteral("--help"))) {
        std::printf("%s", kUsage);
        return 0;
    }
    if (!parse(app.arguments(), o)) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    crash::PrivateCluster cluster(true);
    if (o.server) {
        if (!cluster.start()) {
            std::fprintf(stderr, "kapro-crash-test: no PostgreSQL cluster\n");
            return 1;
        }
        std::printf("server: private PostgreSQL cluster, %s\n", qUtf8Printable(cluster.durability()));
    } else {
        std::printf("database: %s\n", test::onServer() ? "the server of KAPRO_TEST_PG" : "embedded file");
    }
    std::printf("seed %u\n", o.seed);
    bool sound = true;
    for (int line : o.lines) {
        try {
            sound = runLine(line, o) && sound;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "line %d: %s\n", line, e.what());
            sound = false;
        }
    }
    return sound ? 0 : 1;
}
