#pragma once
// One open database connection behind a handle: the SQLite handle, the session state of the
// Oracle stand-in (user, sequences' current values, transaction depth) and the statement cache.
// Internal to the database layer.
#include "db/Connection.h"
#include "db/OracleAdapter.h"
#include "db/TQuery.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kapro::db {

// An Oracle text adapted once and prepared on one connection.
struct PreparedSql {
    sql::AdaptedSql adapted;
    std::vector<sqlite3_stmt*> statements;
    bool drawsSequence = false; // calls nextval(): runs inside a savepoint (see Connection::execute)
    PreparedSql() = default;
    PreparedSql(const PreparedSql&) = delete;
    PreparedSql& operator=(const PreparedSql&) = delete;
    ~PreparedSql();
};

struct ResultSet {
    QStringList names;       // as the database reports them, before the Oracle naming rules
    QStringList quotedNames; // names the statement wrote in double quotes
    std::vector<FieldKind> kinds;
    std::vector<std::vector<Variant>> rows;
};

class Connection {
public:
    Connection(sqlite3* db, QString path, QString user);
    ~Connection(); // finalizes the cached statements and closes the database
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* db() const { return m_db; }
    const QString& path() const { return m_path; }
    const QString& user() const { return m_user; }

    // Serialises every use of the connection: one statement at a time from any thread. Recursive,
    // so that a Transaction can hold it across the statements of its thread. Guards m_db, the
    // cache, m_currval and transactionDepth.
    std::recursive_mutex& mutex() { return m_mutex; }

    // Runs an Oracle statement or block with parameter values by upper-case name; fills `rows`
    // with the result of the last step when given. Returns the rows changed. Throws DatabaseError.
    int execute(const QString& oracleSql, const QHash<QString, Variant>& params, ResultSet* rows);
    // Runs SQLite text as it stands (the layer's own statements). Throws DatabaseError.
    void exec(const char* sqliteSql);

    // Sequence values handed out in this session (CURRVAL), by lower-case name.
    QHash<QString, std::int64_t> currval;
    int transactionDepth = 0;

    // Records a value nextval() handed out. Sequences stand outside transactions: a value once drawn
    // is never drawn again, even when the statement or transaction that drew it rolls back.
    void sequenceDrawn(const QString& name, std::int64_t value);
    // Undoes the work since `savepoint` and releases it, keeping every sequence value drawn meanwhile
    // spent. The sequence store is put back inside the savepoint's own transaction, so no other
    // connection can draw between the rollback and the restore (SQLite has one writer at a time).
    void rollbackTo(const QString& savepoint);
    // Releases `savepoint` (a commit when it is the outermost); when that fails, rolls back as above.
    void release(const QString& savepoint);

private:
    std::shared_ptr<PreparedSql> prepare(const QString& oracleSql);
    int run(PreparedSql& prepared, const QHash<QString, Variant>& params, ResultSet* rows);
    [[noreturn]] void fail() const;
    void restoreSequences();
    void forgetCommittedDraws();

    sqlite3* m_db;
    QString m_path;
    QString m_user;
    std::recursive_mutex m_mutex;
    QHash<QString, std::shared_ptr<PreparedSql>> m_cache; // by Oracle text
    // Highest value drawn per sequence (lower-case name) that no commit has made durable yet.
    QHash<QString, std::int64_t> m_uncommittedDraws;
};

// The connection behind a handle; throws DatabaseError for a handle never issued or closed.
std::shared_ptr<Connection> connectionFor(DbHandle handle);

} // namespace kapro::db
