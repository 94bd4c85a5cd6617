#pragma once
// One open database connection behind a handle, whatever the back end: the session's user, the lock
// that serialises its statements, and the transaction savepoints. Internal to the database layer.
// The back ends: SqliteConnection (an embedded file) and PgConnection (a PostgreSQL server).
#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/TQuery.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kapro::db {

struct ResultSet {
    QStringList names;       // as the database reports them, before the Oracle naming rules
    QStringList quotedNames; // names the statement wrote in double quotes
    std::vector<FieldKind> kinds;
    std::vector<std::vector<Variant>> rows;
};

class Connection {
public:
    Connection(QString name, QString user) : m_name(std::move(name)), m_user(std::move(user)) {}
    virtual ~Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The database as named to open it, without any password: what messages show.
    const QString& path() const { return m_name; }
    const QString& user() const { return m_user; }

    // Serialises every use of the connection: one statement at a time from any thread. Recursive,
    // so that a Transaction can hold it across the statements of its thread.
    std::recursive_mutex& mutex() { return m_mutex; }

    // Runs an Oracle statement or block with parameter values by upper-case name; fills `rows`
    // with the result of the last step when given. Returns the rows changed. A block succeeds or
    // fails as a whole; so does every statement inside a transaction. Throws DatabaseError.
    virtual int execute(const QString& oracleSql, const QHash<QString, Variant>& params, ResultSet* rows) = 0;
    // A statement whose result nobody reads (a row lock, say): a back end may send it with the next
    // statement, which then raises its failure. By default it runs now.
    virtual void executeWithNext(const QString& oracleSql, const QHash<QString, Variant>& params) {
        execute(oracleSql, params, nullptr);
    }

    // Queries that read, each with its parameters and its rows, run in order; a back end may send them
    // in one round trip. Returns how many ran: those before the first that failed. That failure is not
    // raised (the caller runs that query alone to meet it); any other (a statement queued before them,
    // a lost connection) is.
    struct Reading {
        QString oracleSql;
        QHash<QString, Variant> params;
        ResultSet* rows = nullptr;
    };
    virtual std::size_t executeTogether(const std::vector<Reading>& readings) {
        for (std::size_t k = 0; k < readings.size(); ++k) {
            try {
                execute(readings[k].oracleSql, readings[k].params, readings[k].rows);
            } catch (const DatabaseError&) {
                return k;
            }
        }
        return readings.size();
    }

    // Whether the commit of a transaction begun from now on waits until the database has it on disk.
    // Without the wait a commit is made durable by the next commit that waits (or the database's own
    // flush a moment later): a crash of the program loses nothing, a power loss or a crash of the
    // database's machine may lose the last of those commits, never a part of one, and never one that
    // a later waited commit followed. Callers set it outside any transaction and put it back after.
    virtual void setCommitWaits(bool wait) { (void)wait; }

    // Transactions nest as savepoints; the outermost one is the transaction itself. Sequence values
    // drawn inside stay spent whatever the outcome.
    virtual void savepoint(const QString& name) = 0;
    // Undoes the work since `savepoint` and releases it.
    virtual void rollbackTo(const QString& savepoint) = 0;
    // Releases `savepoint` (a commit when it is the outermost); when that fails, rolls back as above.
    virtual void release(const QString& savepoint) = 0;

    int transactionDepth = 0; // guarded by mutex()

    // See kapro::addSessionStep.
    int addSessionStep(std::function<void()> step);
    void removeSessionStep(int id);

protected:
    // Runs every session step, in order, on a session the back end has just opened again. Called
    // with mutex() held.
    void runSessionSteps();

private:
    QString m_name;
    QString m_user;
    std::recursive_mutex m_mutex;
    std::vector<std::pair<int, std::function<void()>>> m_sessionSteps; // guarded by m_mutex
    int m_lastStep = 0;                                                // guarded by m_mutex
};

enum class OpenMode { Open, Create, Upgrade };

// Why a database at `version` cannot be opened by this program; empty when it can.
QString schemaVersionProblem(int version);

// The connection behind a handle; throws DatabaseError for a handle never issued or closed.
std::shared_ptr<Connection> connectionFor(DbHandle handle);

} // namespace kapro::db
