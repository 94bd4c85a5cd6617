/*
 * Runs the real programs as child processes against a demo database and simulated devices. The
 * Station constructor creates the database, opens it for the test's own queries and points the
 * station parameters at the in-process printer. The start functions launch a simulator, wait for
 * the line announcing it and store its address where the host will find it: in the parameter
 * tables, or in the environment for the PLC. Devices therefore have to be started before the host.
 * Waiting keeps the Qt event loop running, since the children's output arrives through signals.
 */
#include "e2e/Station.h"

#include "db/Connection.h"
#include "db/TDatabase.h"
#include "db/TQuery.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>
#include <cstdio>
#include <stdexcept>

namespace kapro::e2e {

namespace {

const QString kDatabaseName = QStringLiteral("E2E");
// The station's name for the module (ClientName wins over the computer name), so the station
// parameters of the test database do not depend on the machine.
const QString kStation = QStringLiteral("E2E-ESTACAO");

QString program(const QString& name) {
    return QStringLiteral(KAPRO_BIN_DIR "/") + name;
}

[[noreturn]] void failed(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

// The port at the end of an announced address ("... 127.0.0.1:PORT").
QString portOf(const QString& line) {
    return line.section(QLatin1Char(':'), -1).trimmed();
}

} // namespace

// Checks the condition before the first pause, so one that already holds returns at once. The
// limit is tested between checks, so a slow condition can overrun it.
bool waitUntil(const std::function<bool()>& cond, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!cond()) {
        // The condition may have come true since the last check, so it gets one final look.
        if (timer.elapsed() > timeoutMs)
            return cond();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

// --- Child ----------------------------------------------------------------------------------------

Child::Child(const QString& programPath, const QStringList& args, const QProcessEnvironment& env) {
    m_process.setProcessEnvironment(env);
    // Error output joins normal output in one buffer, so waitForLine finds a text in either and
    // failure messages can show both.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                     [this] { m_output += m_process.readAllStandardOutput(); });
    m_process.start(programPath, args);
    if (!m_process.waitForStarted(10000))
        failed(QStringLiteral("não iniciou: %1").arg(programPath));
}

Child::~Child() {
    kill();
}

// Searches everything printed since the start, so a line that came before the call is found too.
// Returns the whole line holding the text, or an empty string if the time runs out or the process
// ends without it.
QString Child::waitForLine(const QString& text, int timeoutMs) {
    const QByteArray wanted = text.toUtf8();
    waitUntil([&] { return m_output.contains(wanted) || !running(); }, timeoutMs);
    // Picks up output that has arrived but whose signal has not been handled yet.
    m_output += m_process.readAllStandardOutput();
    const qsizetype at = m_output.indexOf(wanted);
    if (at < 0)
        return {};
    // On the very first line no newline is found, and -1 + 1 gives position 0.
    const qsizetype start = m_output.lastIndexOf('\n', at) + 1;
    const qsizetype end = m_output.indexOf('\n', at);
    return QString::fromUtf8(m_output.mid(start, end < 0 ? -1 : end - start));
}

bool Child::waitForExit(int timeoutMs) {
    const bool ended = waitUntil([&] { return !running(); }, timeoutMs);
    // Drains the last output, so that output() is complete once the process has ended.
    m_output += m_process.readAllStandardOutput();
    return ended;
}

void Child::send(const QString& line) {
    m_process.write((line + QLatin1Char('\n')).toUtf8());
    // Pushes the line out now, without needing the event loop to run.
    m_process.waitForBytesWritten(2000);
}

void Child::kill() {
    if (!running())
        return;
    m_process.kill();
    // Waits for the real end, so the process no longer runs when the Child is destroyed.
    m_process.waitForFinished(10000);
}

// Only asks the process to end and returns at once; follow it with waitForExit to know that it
// has.
void Child::terminate() {
    m_process.terminate();
}

// --- PrinterSink ----------------------------------------------------------------------------------

PrinterSink::PrinterSink() {
    if (!m_printer.escutar())
        failed(QStringLiteral("impressora: porta indisponível"));
}

// --- Station --------------------------------------------------------------------------------------

Station::Station() {
    if (!m_dir.isValid())
        failed(QStringLiteral("pasta temporária"));
    QProcess init;
    init.setProcessEnvironment(environment());
    init.setProcessChannelMode(QProcess::MergedChannels);
    init.start(program(QStringLiteral("kapro-db")),
               {QStringLiteral("init"), dbPath(), QStringLiteral("--demo")}); // a new folder or database
    // Covers a program that didn't start or finish within 60 seconds as well as one that reported
    // an error.
    if (!init.waitForFinished(60000) || init.exitCode() != 0)
        failed(QStringLiteral("kapro-db init: %1").arg(QString::fromUtf8(init.readAll())));

    m_handle = openConnection(dbPath());
    // The queries below find the connection by this name, so none of them can run before the
    // handle is adopted.
    m_database = std::make_unique<TDatabase>(kDatabaseName);
    m_database->adoptHandle(m_handle);
    // The reader's link lives in the test's folder (the demo of a server's database puts it elsewhere).
    exec(QStringLiteral("update kapro_pcp.parametro_balanca set estacao = '%1', porta_impressora_1 = "
                        "'tcp://127.0.0.1:%2', porta_leitor = '%3'")
             .arg(kStation)
             .arg(m_printer.port())
             .arg(m_dir.filePath(QStringLiteral("tty-leitor"))));
}

Station::~Station() {
    // The Station opened the handle and closes it itself. The database object must let go of it
    // first and be gone before the close.
    m_database->releaseHandle();
    m_database.reset();
    closeConnection(m_handle);
}

QString Station::stationName() {
    return kStation;
}

QString Station::databaseName() {
    return kDatabaseName;
}

QString Station::dbPath() const {
    // A server's database is used when there is one, otherwise a file that lives in the test's
    // temporary folder.
    return m_server.name().isEmpty() ? m_dir.filePath(QStringLiteral("demo.db")) : m_server.name();
}

// Builds the environment for the child processes; an empty station means the default one. It is
// already used in the constructor, before the database is open, so it must not query the database.
QProcessEnvironment Station::environment(const QString& station) const {
    const QString name = station.isEmpty() ? kStation : station;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ClientName"), name);
    // Lets Qt programs run without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Keeps a database set in the developer's shell from reaching the children.
    env.remove(QStringLiteral("KAPRO_DB"));
    env.insert(QStringLiteral("KAPRO_LOG_DIR"), m_dir.filePath(QStringLiteral("logs")));
    if (test::onServer()) // no password file beside a server's database
        env.insert(QStringLiteral("KAPRO_ROLE_PASSWORD"), QStringLiteral("SENHA2E2"));
    // Only a station whose PLC simulator has been started gets an address, so startPlc has to come
    // before startHost.
    if (const auto plc = m_plcAddresses.find(name); plc != m_plcAddresses.end())
        env.insert(QStringLiteral("KAPRO_SIM_PLC"), plc->second);
    return env;
}

QProcessEnvironment Station::hostEnvironment(const QString& station) const {
    QProcessEnvironment env = environment(station);
    // Applied last, so a test's own setting replaces one of the same name from environment().
    for (const auto& [name, value] : m_hostEnvironment)
        env.insert(name, value);
    return env;
}

void Station::exec(const QString& sql) {
    TQuery q(kDatabaseName);
    q.setSql(sql);
    q.execSql();
}

// Returns the first field of the first row, or null when there is no row.
Variant Station::value(const QString& sql) {
    TQuery q(kDatabaseName);
    q.setSql(sql);
    q.open();
    return q.eof() ? Variant::null() : q.field(0).value();
}

QStringList Station::column(const QString& sql) {
    TQuery q(kDatabaseName);
    q.setSql(sql);
    q.open();
    QStringList values;
    for (; !q.eof(); q.next())
        values << q.field(0).asString();
    return values;
}

// Builds the 25-character label code: 9 digits of product, 10 of pre-label, "110", 2 of pieces and
// "0". Product 1234, pre-label 57 and 6 pieces give 0000012340000000057110060. FM drops the blank
// that to_char otherwise keeps for the sign.
QString Station::code(int preLabel) {
    return value(QStringLiteral(
                     "select to_char(p.codigo_produto, 'FM000000000') || to_char(pe.id_pre_etiqueta, "
                     "'FM0000000000') || '110' || to_char(pe.pecas, 'FM00') || '0' "
                     "from kapro_pcp.pre_etiqueta pe, kapro_ven.produto p "
                     "where p.sequencial_produto = pe.sequencial_produto and pe.id_pre_etiqueta = %1")
                     .arg(preLabel))
        .toString();
}

// Appends the weight padded to six digits, so 12340 grams adds "012340g". A longer number is not
// cut and would make the reading longer.
QString Station::reading(const QString& code, int grams) {
    return code + QString::number(grams).rightJustified(6, QLatin1Char('0')) + QLatin1Char('g');
}

std::unique_ptr<Child> Station::startScale(double kg, const QStringList& options) {
    const bool serial = options.contains(QStringLiteral("--pty"));
    const QString link = m_dir.filePath(QStringLiteral("tty-balanca"));
    // QString::number keeps six significant digits by default, so 123.4567 is passed as 123.457.
    QStringList args{QStringLiteral("scale"), QStringLiteral("--weight"), QString::number(kg)};
    // Port 0 leaves the choice of a free port to the system, so the real one has to be read from
    // the announced line.
    args << (serial ? QStringList{QStringLiteral("--link"), link}
                    : QStringList{QStringLiteral("--tcp"), QStringLiteral("0")})
         << options;
    auto scale = std::make_unique<Child>(program(QStringLiteral("kapro-sim")), args, environment());
    const QString line =
        scale->waitForLine(serial ? QStringLiteral("scale: pty") : QStringLiteral("scale: tcp"), 10000);
    if (line.isEmpty())
        failed(QStringLiteral("balança: %1").arg(scale->output()));
    // The updates below have no where clause, so the scale applies to the stations already added
    // as well as the default one.
    if (serial)
        exec(QStringLiteral("update kapro_pcp.parametro_balanca_item set comunicacao = 'S', porta = '%1'")
                 .arg(link));
    else
        exec(QStringLiteral("update kapro_pcp.parametro_balanca_item set ip = '127.0.0.1', ip_porta = %1")
                 .arg(portOf(line)));
    return scale;
}

// The link has to be the same path that the constructor stored in porta_leitor, or the host would
// open another device. The codes come in through the child's standard input, which is what
// Child::send writes to.
std::unique_ptr<Child> Station::startReader() {
    auto reader = std::make_unique<Child>(program(QStringLiteral("kapro-sim")),
                                          QStringList{QStringLiteral("reader"), QStringLiteral("--link"),
                                                      m_dir.filePath(QStringLiteral("tty-leitor")),
                                                      QStringLiteral("--stdin"), QStringLiteral("--delay"),
                                                      QStringLiteral("0"), QStringLiteral("--interval"),
                                                      QStringLiteral("100")},
                                          environment());
    if (reader->waitForLine(QStringLiteral("reader: pty"), 10000).isEmpty())
        failed(QStringLiteral("leitor: %1").arg(reader->output()));
    return reader;
}

void Station::copyRow(const QString& table, const QString& where, const std::map<QString, Variant>& changes) {
    TQuery row(kDatabaseName);
    row.setSql(QStringLiteral("select * from %1 where %2").arg(table, where));
    row.open();
    // The copy needs exactly one source row; with none or several it throws.
    if (row.recordCount() != 1)
        failed(QStringLiteral("%1: %2 linhas onde %3").arg(table).arg(row.recordCount()).arg(where));
    QStringList columns;
    QStringList values;
    for (int i = 0; i < row.fieldCount(); ++i) {
        // Lower case makes the names match the keys in changes, whatever case the database
        // reports. A key that names no column is ignored.
        columns << row.field(i).fieldName().toLower();
        values << QStringLiteral(":c%1").arg(i);
    }
    TQuery insert(kDatabaseName);
    insert.setSql(QStringLiteral("insert into %1 (%2) values (%3)")
                      .arg(table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
    // Values are bound as parameters instead of being written into the SQL, so quotes and nulls
    // need no special handling.
    for (int i = 0; i < row.fieldCount(); ++i) {
        const auto changed = changes.find(columns[i]);
        insert.paramByName(QStringLiteral("c%1").arg(i))
            .setValue(changed != changes.end() ? changed->second : row.field(i).value());
    }
    insert.execSql();
}

// Clones the default station's parameters and its item under a new name, with new ids of the
// highest one plus 1. Settings made before the call, such as the scale's address, are copied
// along.
void Station::addStation(const QString& name) {
    const auto station =
        value(QStringLiteral("select max(id_parametro_balanca) + 1 from kapro_pcp.parametro_balanca"));
    copyRow(QStringLiteral("kapro_pcp.parametro_balanca"), QStringLiteral("estacao = '%1'").arg(kStation),
            {{QStringLiteral("id_parametro_balanca"), station}, {QStringLiteral("estacao"), Variant(name)}});
    const auto item = value(
        QStringLiteral("select max(id_parametro_balanca_item) + 1 from kapro_pcp.parametro_balanca_item"));
    // The item is copied after its station and linked to it by the new id. copyRow throws unless
    // the default station has exactly one item.
    copyRow(
        QStringLiteral("kapro_pcp.parametro_balanca_item"),
        QStringLiteral("id_parametro_balanca = (select id_parametro_balanca from kapro_pcp.parametro_balanca "
                       "where estacao = '%1')")
            .arg(kStation),
        {{QStringLiteral("id_parametro_balanca_item"), item},
         {QStringLiteral("id_parametro_balanca"), station}});
}

std::unique_ptr<Child> Station::startPlc(const QString& station) {
    auto plc = std::make_unique<Child>(
        program(QStringLiteral("kapro-sim")),
        QStringList{QStringLiteral("plc"), QStringLiteral("--port"), QStringLiteral("0"),
                    QStringLiteral("--server"), QStringLiteral("Kapro.Simulador.OPC"),
                    QStringLiteral("--tag-read"), QStringLiteral("ESTEIRA1.LEITURA"),
                    QStringLiteral("--tag-ident"), QStringLiteral("ESTEIRA1.IDENTIFICADOR"),
                    QStringLiteral("--tag-write"), QStringLiteral("ESTEIRA1.CONFIRMACAO")},
        environment());
    const QString line = plc->waitForLine(QStringLiteral("listening on"), 10000);
    if (line.isEmpty())
        failed(QStringLiteral("CLP: %1").arg(plc->output()));
    // Remembered per station, because environment() passes the address on only to programs started
    // under that name.
    m_plcAddresses[station.isEmpty() ? kStation : station] = QStringLiteral("127.0.0.1:") + portOf(line);
    return plc;
}

std::unique_ptr<Child> Station::startHost(const QString& line, int rows, Screen screen, int timeoutSeconds,
                                          const QString& station) {
    auto host = std::make_unique<Child>(
        program(QStringLiteral("kapro-host")),
        QStringList{QStringLiteral("--db"), dbPath(),
                    screen == Screen::Modal ? QStringLiteral("--modal") : QStringLiteral("--no-modal"),
                    QStringLiteral("--autopilot-line"), line, QStringLiteral("--autopilot-rows"),
                    QString::number(rows), QStringLiteral("--autopilot-timeout"),
                    QString::number(timeoutSeconds)},
        hostEnvironment(station));
    // A host that exits early ends this wait at once, and the caller gets the Child either way.
    host->waitForLine(QStringLiteral("autopilot: started"), 60000);
    return host;
}

bool Station::scan(Child& reader, const QString& code) {
    // Both counts are taken before sending, so that a quick reaction is not mistaken for the
    // starting state.
    const int rows = productionRows();
    const std::size_t jobs = m_printer.jobs().size();
    bool recorded = false;
    // The code is sent a second time if no new row appears within 15 seconds, so a missed reading
    // can take up to 30 seconds to report.
    for (int attempt = 0; attempt < 2 && !recorded; ++attempt) {
        reader.send(code);
        recorded = waitUntil([&] { return productionRows() > rows; }, 15000);
    }
    if (!recorded)
        return false;
    // A missing label is not a failure here: the result says that a row was recorded, not that
    // something was printed.
    waitUntil([&] { return m_printer.jobs().size() > jobs; }, 10000);
    // The condition never holds, so this is a fixed pause of 1.5 seconds that still handles
    // events.
    waitUntil([] { return false; }, 1500);
    return true;
}

int Station::runHost(const QString& line, int rows, Screen screen, int timeoutSeconds) {
    const std::unique_ptr<Child> host = startHost(line, rows, screen, timeoutSeconds);
    // Allows 60 seconds beyond the host's own limit, so the host normally stops by itself first: a
    // limit of 30 waits up to 90000 ms. A host still running then gives -1 and is killed when the
    // Child is destroyed.
    if (!host->waitForExit((timeoutSeconds + 60) * 1000))
        return -1;
    if (host->exitCode() != 0)
        std::fprintf(stderr, "kapro-host:\n%s\n", qUtf8Printable(host->output()));
    return host->exitCode();
}

} // namespace kapro::e2e
