#pragma once
// The server back end: one libpq connection to a PostgreSQL database with orafce, per handle.
// Statements are adapted to the server's dialect and prepared once per text and kinds of the
// parameter values; a text value goes as the type the server inferred for its parameter, read under
// the session's settings when that is a number or a date. A whole number where the server inferred a
// date or an interval (date - :n, date + :n) counts days, as in Oracle. Internal to the database layer.
#include "db/ConnectionImpl.h"
#include "db/OracleAdapter.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

struct pg_conn;
struct pg_result;

namespace kapro::db {

// Whether `name` is a libpq connection string (a postgresql:// or postgres:// URI, or key=value
// pairs) rather than a file path.
bool isServerName(const QString& name);
// The connection string as shown in messages: user, host, port and database, never the password.
QString describeServer(const QString& name);
// The database's name on its server ("kapro" of postgresql://user@host/kapro).
QString serverDatabaseName(const QString& name);

class PgConnection : public Connection {
public:
    PgConnection(pg_conn* conn, QString name, QString user);
    ~PgConnection() override;

    int execute(const QString& oracleSql, const QHash<QString, Variant>& params, ResultSet* rows) override;
    // Inside a transaction, a statement already prepared waits and goes with the next one, in its
    // round trip (or with the commit); its failure is raised there. Otherwise it runs now.
    void executeWithNext(const QString& oracleSql, const QHash<QString, Variant>& params) override;
    // Runs server text as it stands (the layer's own statements, whole scripts). Throws DatabaseError.
    void exec(const QString& serverSql);
    // The first column of the first row of server text; an empty string for NULL or no row.
    QString value(const QString& serverSql);

    // Round trips to the server since the connection opened (a pipeline counts one), and the time
    // spent waiting for their answers (the server's work and the network's), for the benchmarks.
    long roundTrips() const { return m_roundTrips; }
    double waitSeconds() const { return double(m_waitNs) / 1e9; }

    std::size_t executeTogether(const std::vector<Reading>& readings) override;
    void setCommitWaits(bool wait) override; // a commit that does not wait: synchronous_commit off
    void savepoint(const QString& name) override;
    void rollbackTo(const QString& savepoint) override;
    void release(const QString& savepoint) override;

private:
    struct Prepared;
    std::shared_ptr<const sql::AdaptedSql> adapt(const QString& oracleSql);
    std::shared_ptr<Prepared> prepare(const QString& oracleSql,
                                      const std::shared_ptr<const sql::AdaptedSql>& adapted,
                                      const QByteArray& signature);
    // Prepares server text under `name` with the given parameter types; the types the server inferred.
    std::vector<unsigned int> prepareStep(const QByteArray& name, const QString& text,
                                          const std::vector<unsigned int>& types);
    struct RoundTrip;
    struct Value {
        QByteArray text;
        unsigned int type = 0;
        bool null = false;
    };
    static QString preparedKey(const QString& oracleSql, const QByteArray& signature);
    // The bound values of each step, as the server inferred each parameter.
    std::vector<std::vector<Value>> valuesOf(const Prepared& prepared, const QHash<QString, Variant>& params);
    int run(const Prepared& prepared, const QHash<QString, Variant>& params, ResultSet* rows);
    // A prepared statement with its values, to go in a pipeline.
    struct Queued {
        std::shared_ptr<Prepared> prepared;
        std::vector<std::vector<Value>> values;
    };
    struct Wanted {
        Queued statement;
        ResultSet* rows = nullptr;
        int changed = 0;
    };
    std::size_t pipeline(std::vector<Wanted>& current, bool commit, bool raiseCurrent = true);
    std::shared_ptr<Prepared> preparedFor(const QString& oracleSql, const QHash<QString, Variant>& params);
    void flush(); // sends what is owed: the pending BEGIN, the queued statements
    bool inTransaction() const;
    void command(const QString& serverSql); // a control statement, as it stands, now
    void take(pg_result* result, bool last, ResultSet* rows, int& changed);
    void collect(pg_result* result, ResultSet& rows);
    FieldKind kindOfType(unsigned int oid, int modifier);
    // Throws the error of `result` (consumed), or a lost connection's.
    [[noreturn]] void fail(pg_result* result);
    void check(pg_result* result); // consumes `result`; throws when it is not a success
    void reconnectIfLost();        // throws a lost connection's error when it cannot
    void reopen();
    // Whether the connection can take a statement: open, and not left in pipeline mode by a session
    // lost in the middle of a pipeline (a write that failed leaves it open until the next read).
    bool usable() const;
    static constexpr std::chrono::seconds kReconnectSpacing{2};
    bool isTable(const QString& name);

    pg_conn* m_conn;
    QHash<QString, std::shared_ptr<const sql::AdaptedSql>> m_adapted; // by Oracle text
    QHash<QString, std::shared_ptr<Prepared>> m_prepared;             // by signature + Oracle text
    QHash<unsigned int, FieldKind> m_typeKinds;                       // types beyond the built-in ones
    QHash<QString, bool> m_tables;
    int m_nextStatement = 0;
    QString m_outerSavepoint;     // the savepoint that opened the transaction
    bool m_beginPending = false;  // the transaction is open for the layer; its BEGIN not sent yet
    bool m_commitWaits = true;    // the next transaction's commit waits for the server's disk
    std::vector<Queued> m_queued; // statements to send with the next one (executeWithNext)
    std::chrono::steady_clock::time_point m_lastReconnect{};
    bool m_sessionReady = true; // the session has everything a new one gets (see reconnectIfLost)
    bool m_settingUp = false;   // reconnectIfLost is setting a new session up
    std::optional<DatabaseError> m_setupFailure; // why the open session is not ready
    std::atomic<long> m_roundTrips = 0;
    std::atomic<long long> m_waitNs = 0;
};

// Opens a connection to a database on a server (see openConnection); with OpenMode::Create an empty
// database gets the schema and the server routines first, in one transaction.
std::shared_ptr<Connection> openPostgres(const QString& name, const QString& user, OpenMode mode,
                                         int* previousVersion);
// A connection to an empty database (with `replace`, one whose ERP schemas are dropped first) that
// has the schema, the server routines and the session objects, all inside the transaction opened as
// savepoint `transaction`: the caller releases or rolls it back. Throws OpenError.
std::shared_ptr<PgConnection> createPostgres(const QString& name, const QString& user, bool replace,
                                             const QString& transaction);
// The PostgreSQL connection behind a handle; throws DatabaseError for any other.
std::shared_ptr<PgConnection> pgConnectionFor(DbHandle handle);

} // namespace kapro::db
