// kapro-fault-test: everyday faults of a plant, on a whole simulated station that keeps running
// through them. Each scenario starts a station (kapro-host with its autopilot, the simulated devices),
// lets it record a few boxes, makes the fault, takes it away, and counts over the pre-labels it sent:
//   sent        pre-labels given to the line's devices
//   recorded    with a row of their own (a box or an error the station found)
//   journaled   with the row of a reading taken while the database could not record it
//   lost        with no row at all
//   resumed     a box recorded after the fault was taken away, by the same station process
//
//   kapro-fault-test [--outage SECONDS] [--boxes N] [--only NAME]
//
// Scenarios: on a private PostgreSQL cluster, the server stopped with "-m fast" (the conveyor line)
// and with "-m immediate" (the scale station, scanned during the outage); on the embedded file, its
// write lock held by another program for longer than the station waits for it (the conveyor line), and
// its disk full (the scale station, scanned during the outage: those readings go to the journal), its
// file system turned read-only (both lines); the scale station's reader not there when the station
// starts, plugged in a few seconds later. Exit status
// 0 when every scenario lost nothing and resumed, 1 otherwise, 2 for bad arguments.
#include "crash/Cluster.h"
#include "crash/Ledger.h"
#include "e2e/Station.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <sys/resource.h>

using namespace kapro;
using kapro::e2e::Child;
using kapro::e2e::Station;

namespace {

struct Options {
    int outageSeconds = 3;
    int boxes = 6;
    QString only;
};

struct Figures {
    int sent = 0;
    int recorded = 0;
    int journaled = 0;
    int lost = 0;
    bool resumed = false;
};

const QString kJournalRow = QStringLiteral("ERROR_9999: Leitura feita em %");

// A fault: made once the station's host has recorded its first boxes, taken away after the outage.
struct Fault {
    std::function<void(Station& s, const Child& host)> make;
    std::function<void(Station& s, const Child& host)> takeAway;
    int minimumSeconds = 0;                  // an outage shorter than this would not be one
    int minimumBoxes = 0;                    // enough for boxes before, during and after the outage
    bool readerLate = false;                 // the scale station's reader comes only after the outage
    std::function<void(Station& s)> prepare = nullptr; // before the station's host starts
};

// The station's database may be away while this asks: a failed count is no count.
int countNow(Station& s, const QString& sql) {
    try {
        return s.count(sql);
    } catch (const std::exception&) {
        return -1;
    }
}

// The rows of a pre-label: those whose reading starts with its code (a box, an error row, a scan
// that came while the station was busy, a journaled reading).
QString rowsOf(const QString& code, const QString& condition = QStringLiteral("1 = 1")) {
    return QStringLiteral(
               "select count(*) from kapro_pcp.producao_automatica where string_plc like '%1%' and %2")
        .arg(code, condition);
}

Figures audit(Station& s, const QStringList& codes, int lastRowBeforeFault, bool hostAlive) {
    Figures f;
    f.sent = int(codes.size());
    for (const QString& code : codes) {
        const int journaled =
            s.count(rowsOf(code, QStringLiteral("mensagem_erro like '%1'").arg(kJournalRow)));
        const int any = s.count(rowsOf(code));
        f.journaled += journaled > 0 ? 1 : 0;
        f.recorded += any > journaled ? 1 : 0;
        f.lost += any == 0 ? 1 : 0;
    }
    f.resumed =
        hostAlive && s.count(QStringLiteral("select count(*) from kapro_pcp.producao_automatica where "
                                            "id_producao_automatica > %1 and mensagem_erro = "
                                            "'Gerado Lote Entrada'")
                                 .arg(lastRowBeforeFault)) > 0;
    return f;
}

QByteArray stationLog(Station& s) {
    QFile log(s.folder() + QStringLiteral("/logs/kapro-estacao.log"));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

// One station on `line` (1: scale station, 2: conveyor PLC) through one fault.
Figures runScenario(int line, const Fault& fault, const Options& o) {
    Station s;
    const QStringList preLabels = crash::preparePreLabels(s, line, std::max(o.boxes, fault.minimumBoxes));
    std::unique_ptr<Child> plc, scale, reader;
    if (line == 2) {
        plc = s.startPlc();
        for (const QString& id : preLabels)
            plc->send(Station::reading(s.code(id.toInt()), 20400));
    } else {
        s.exec(QStringLiteral("update kapro_pcp.linha_producao set timeout_pesagem = 1000 where "
                              "id_linha_producao = 1"));
        scale = s.startScale(20.5);
        if (!fault.readerLate)
            reader = s.startReader();
    }
    const QStringList codes = [&] {
        QStringList c;
        for (const QString& id : preLabels)
            c << s.code(id.toInt());
        return c;
    }();
    if (fault.prepare)
        fault.prepare(s);
    const std::unique_ptr<Child> host =
        s.startHost(QStringLiteral("LINHA %1").arg(line), 1000000, Station::Screen::NonModal, 900);
    const QString rows = QStringLiteral("select count(*) from kapro_pcp.producao_automatica");
    if (fault.readerLate) {
        e2e::waitUntil([] { return false; }, std::max(o.outageSeconds, fault.minimumSeconds) * 1000);
        reader = s.startReader();
        // The operator scans once the station shows it has the reader (bytes that came before the
        // station opened the device are dropped with the device's stale input).
        e2e::waitUntil([&] { return stationLog(s).contains("Dispositivos conectados"); }, 15000);
    }
    int scanned = 0;
    // The scale station's operator scans a box every 3 s, whatever the station is doing; the last box
    // waits until every box scanned before has its row, so that one box comes after the station is
    // back, however long its way back took.
    bool holdLast = true;
    qint64 nextScan = 0;
    QElapsedTimer clock;
    clock.start();
    const auto scanFor = [&](int ms) {
        for (int waited = 0; waited < ms; waited += 250) {
            if (reader && clock.elapsed() >= nextScan && scanned < codes.size() - (holdLast ? 1 : 0)) {
                reader->send(codes[scanned++]);
                nextScan = clock.elapsed() + 3000;
            }
            e2e::waitUntil([] { return false; }, 250);
        }
    };
    // A few boxes first, then the fault while the line is busy.
    for (int i = 0; i < 60 && countNow(s, rows) < 2; ++i)
        scanFor(500);
    const int lastRow = s.count(QStringLiteral("select nvl(max(id_producao_automatica), 0) from "
                                               "kapro_pcp.producao_automatica"));
    if (fault.make)
        fault.make(s, *host);
    scanFor(std::max(o.outageSeconds, fault.minimumSeconds) * 1000);
    if (fault.takeAway)
        fault.takeAway(s, *host);
    // Every pre-label sent gets its row, or the time is up.
    const auto recorded = [&] {
        for (const QString& code : codes.mid(0, reader ? scanned : codes.size()))
            if (countNow(s, rowsOf(code)) <= 0)
                return false;
        return true;
    };
    for (int i = 0; i < 120 && !(recorded() && (!reader || scanned >= codes.size())); ++i) {
        holdLast = holdLast && !recorded();
        scanFor(500);
    }
    e2e::waitUntil([] { return false; }, 1000);
    const bool alive = host->running();
    const Figures f = audit(s, codes.mid(0, reader ? scanned : codes.size()), lastRow, alive);
    host->terminate();
    if (!host->waitForExit(60000) || f.lost > 0 || !f.resumed) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(host->output()));
        for (const QString& row :
             s.column(QStringLiteral("select id_producao_automatica || ' ' || string_plc || ' ' "
                                     "|| mensagem_erro from kapro_pcp.producao_automatica "
                                     "order by 1")))
            std::fprintf(stderr, "  %s\n", qUtf8Printable(row));
        for (const QByteArray& line : stationLog(s).split('\n'))
            if (line.contains(" ERRO ") || line.contains(" AVISO ") || line.contains("restabelecida"))
                std::fprintf(stderr, "  log: %s\n", line.constData());
    }
    return f;
}

// Another program holds the embedded file's write lock (a copy being taken, a tool left open) longer
// than the station waits for a lock.
class FileLock {
public:
    void take(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(m_db, 30000);
        if (sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "lock: %s\n", sqlite3_errmsg(m_db));
    }
    void release() {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
        m_db = nullptr;
    }

private:
    sqlite3* m_db = nullptr;
};

// The disk under the station's files fills up: the host may not write any file past a few pages (its
// database and its log are past that already; the journal of readings is not), until it is freed.
// The host ignores the signal such a write raises, so the write fails as on a full disk.
void diskFull(qint64 pid, bool full) {
    rlimit limit{};
    prlimit(pid_t(pid), RLIMIT_FSIZE, nullptr, &limit);
    limit.rlim_cur = full ? 4096 : limit.rlim_max;
    if (prlimit(pid_t(pid), RLIMIT_FSIZE, &limit, nullptr) != 0)
        std::perror("prlimit");
}

// The file system under the station's database turns read-only, as ext4 remounts itself after an
// error (errors=remount-ro), and writable again: a library preloaded into the host refuses the writes
// to the database's files as the kernel does (EROFS) while a switch file exists. A real remount is
// refused while the station has its files open, and one forced by a file-system error holds until the
// file system is unmounted. The station's log folder, where its journal of readings is, stays writable.
Fault readOnlyFileSystem() {
    const auto switchFile = [](Station& s) { return s.folder() + QStringLiteral("/read-only"); };
    return Fault{[switchFile](Station& s, const Child&) { QFile(switchFile(s)).open(QIODevice::WriteOnly); },
                 [switchFile](Station& s, const Child&) { QFile::remove(switchFile(s)); },
                 7,
                 6,
                 false,
                 [switchFile](Station& s) {
                     s.setHostEnvironment(QStringLiteral("LD_PRELOAD"),
                                          QStringLiteral(KAPRO_READONLY_FILES_LIB));
                     s.setHostEnvironment(QStringLiteral("KAPRO_READONLY_FILES"),
                                          QFileInfo(s.dbPath()).canonicalFilePath());
                     s.setHostEnvironment(QStringLiteral("KAPRO_READONLY_SWITCH"), switchFile(s));
                     // In a checked build the sanitizers' runtime then no longer comes first.
                     if (const QString asan = qEnvironmentVariable("ASAN_OPTIONS"); !asan.isEmpty())
                         s.setHostEnvironment(QStringLiteral("ASAN_OPTIONS"),
                                              asan + QStringLiteral(":verify_asan_link_order=0"));
                 }};
}

bool parse(const QStringList& args, Options& o) {
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const QString value = args.value(i + 1);
        bool ok = false;
        if (a == QLatin1String("--outage"))
            ok = (o.outageSeconds = value.toInt(&ok)) > 0 && ok;
        else if (a == QLatin1String("--boxes"))
            ok = (o.boxes = value.toInt(&ok)) >= 4 && ok;
        else if (a == QLatin1String("--only"))
            ok = !(o.only = value).isEmpty();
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
        std::printf("usage: kapro-fault-test [--outage SECONDS] [--boxes N] [--only NAME]\n");
        return 0;
    }
    if (!parse(app.arguments(), o)) {
        std::fprintf(stderr, "usage: kapro-fault-test [--outage SECONDS] [--boxes N] [--only NAME]\n");
        return 2;
    }
    struct Scenario {
        QString name;
        bool server;
        int line;
        Fault fault;
    };
    crash::PrivateCluster cluster;
    const auto serverStop = [&](const char* mode) {
        return Fault{[&cluster, mode](Station&, const Child&) { cluster.halt(QLatin1String(mode)); },
                     [&cluster](Station&, const Child&) { cluster.resume(); }};
    };
    FileLock lock;
    const QList<Scenario> scenarios = {
        {QStringLiteral("server-stop-fast"), true, 2, serverStop("fast")},
        {QStringLiteral("server-stop-immediate"), true, 1, serverStop("immediate")},
        // The station waits 10 s for a lock before it counts as an outage.
        {QStringLiteral("embedded-file-locked"), false, 2,
         Fault{[&lock](Station& s, const Child&) { lock.take(s.dbPath()); },
               [&lock](Station&, const Child&) { lock.release(); }, 14}},
        {QStringLiteral("embedded-disk-full"), false, 1,
         Fault{[](Station&, const Child& host) { diskFull(host.pid(), true); },
               [](Station&, const Child& host) { diskFull(host.pid(), false); }, 7, 6}},
        {QStringLiteral("embedded-read-only-fs"), false, 1, readOnlyFileSystem()},
        {QStringLiteral("embedded-read-only-fs"), false, 2, readOnlyFileSystem()},
        {QStringLiteral("reader-absent-at-start"), false, 1, Fault{{}, {}, 4, 0, true}},
    };

    bool sound = true;
    for (const Scenario& sc : scenarios) {
        if (!o.only.isEmpty() && sc.name != o.only)
            continue;
        if (sc.server && !cluster.start()) {
            std::fprintf(stderr, "%s: no PostgreSQL cluster\n", qUtf8Printable(sc.name));
            sound = false;
            continue;
        }
        qputenv("KAPRO_TEST_BACKEND", sc.server ? "postgresql" : "sqlite");
        try {
            const Figures f = runScenario(sc.line, sc.fault, o);
            std::printf("%-22s line %d: sent %d, recorded %d, journaled %d, lost %d, resumed %s\n",
                        qUtf8Printable(sc.name), sc.line, f.sent, f.recorded, f.journaled, f.lost,
                        f.resumed ? "yes" : "no");
            std::fflush(stdout);
            sound = sound && f.lost == 0 && f.resumed;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", qUtf8Printable(sc.name), e.what());
            sound = false;
        }
    }
    return sound ? 0 : 1;
}
