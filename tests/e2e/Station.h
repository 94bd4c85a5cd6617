#pragma once
// A whole simulated station for the end-to-end tests: a fresh demo database in a temporary folder,
// the simulated devices (kapro-sim), a printer listening on loopback, and kapro-host driving the real
// module library with its operator autopilot. The test's own connection reads the results.
//
// Everything runs on the test's thread; waits pump the event loop so the printer sink and the
// children's output keep flowing.
#include "ImpressoraSimulada.h"
#include "fixtures/Backend.h"
#include "platform/Variant.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace kapro {
class TDatabase;
}

namespace kapro::e2e {

// Pumps events until cond() holds or the time is up; returns cond().
bool waitUntil(const std::function<bool()>& cond, int timeoutMs);

// A program of the build (kapro-sim, kapro-host) run as a child; its standard output is collected.
class Child {
public:
    Child(const QString& program, const QStringList& args, const QProcessEnvironment& env);
    ~Child(); // kills the child if it still runs
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The first output line containing text, or an empty string when none came in time.
    QString waitForLine(const QString& text, int timeoutMs);
    bool waitForExit(int timeoutMs);
    void send(const QString& line); // one line on the child's standard input
    void kill();                    // SIGKILL, then reaps it
    void terminate();               // SIGTERM, as the service manager stops a service
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    qint64 pid() const { return m_process.processId(); }
    int exitCode() const { return m_process.exitCode(); }
    QString output() const { return QString::fromUtf8(m_output); }

private:
    QProcess m_process;
    QByteArray m_output;
};

// The printer: the simulated network label printer (answers "~HS"); every label is one job.
class PrinterSink {
public:
    PrinterSink();
    quint16 port() const { return m_printer.porta(); }
    std::vector<QByteArray> jobs() const { return m_printer.etiquetas(); }
    sim::ImpressoraSimulada& device() { return m_printer; }

private:
    sim::ImpressoraSimulada m_printer;
};

class Station {
public:
    Station(); // demo database, label printer pointed at the sink
    ~Station();

    QString dbPath() const;
    static QString stationName();  // the name the station's programs run under
    static QString databaseName(); // the database component of the test's own connection
    // Another station on the same database, under its own name (the ClientName of its programs): a
    // copy of this station's parameters. Its PLC and host are started with the name.
    void addStation(const QString& name);
    // A copy of the one row of `table` that `where` selects, with the columns of `changes` replaced.
    void copyRow(const QString& table, const QString& where, const std::map<QString, Variant>& changes);
    QString folder() const { return m_dir.path(); }

    // SQL on the test's own connection.
    void exec(const QString& sql);
    Variant value(const QString& sql); // first column of the first row (Null when no row)
    int count(const QString& sql) { return static_cast<int>(value(sql).toInt64()); }
    QStringList column(const QString& sql); // first column of every row, as text

    // The pre-label code of the demo (25 characters) and a PLC reading of it (32 characters).
    QString code(int preLabel);
    static QString reading(const QString& code, int grams);

    // Devices. The scale and the PLC are started on free ports and the station is pointed at them.
    // A scale with "--pty" among its options is a serial one: the scale item is pointed at its link.
    std::unique_ptr<Child> startScale(double kg, const QStringList& options = {});
    std::unique_ptr<Child> startReader(); // codes later, one per send()
    // Readings later, one per send(); `station` (default: this station) reaches it.
    std::unique_ptr<Child> startPlc(const QString& station = {});

    // How kapro-host shows the production screen.
    enum class Screen { Modal, NonModal };
    // kapro-host with the autopilot on the line; returns once the run has started (or failed to).
    std::unique_ptr<Child> startHost(const QString& line, int rows, Screen screen = Screen::NonModal,
                                     int timeoutSeconds = 90, const QString& station = {});
    // A variable of the environment of the kapro-host programs started from now on (a library a fault
    // trial preloads into the station's process).
    void setHostEnvironment(const QString& name, const QString& value) { m_hostEnvironment[name] = value; }
    // startHost and wait for its end; the exit status (-1 when it did not end in time).
    int runHost(const QString& line, int rows, Screen screen = Screen::NonModal, int timeoutSeconds = 90);

    // One scan as an operator makes it: waits for the reading's row and its label, then for the
    // station to be back at the scan (the label's confirmation pause). A scan that arrived while the
    // station was not listening leaves nothing, and is repeated. False when no row came.
    bool scan(Child& reader, const QString& code);

    int productionRows() {
        return count(QStringLiteral("select count(*) from kapro_pcp.producao_automatica"));
    }
    PrinterSink& printer() { return m_printer; }

private:
    QProcessEnvironment environment(const QString& station = {}) const;
    QProcessEnvironment hostEnvironment(const QString& station) const;

    QTemporaryDir m_dir;
    test::FreshDatabase m_server{false}; // the database on the test run's server, when there is one
    PrinterSink m_printer;
    std::map<QString, QString> m_plcAddresses; // station name -> its PLC
    std::map<QString, QString> m_hostEnvironment;
    std::unique_ptr<TDatabase> m_database;
    std::uint32_t m_handle = 0;
};

} // namespace kapro::e2e
