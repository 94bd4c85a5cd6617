#pragma once
// The embedded back end: a connection to an SQLite file, with the session state of the Oracle
// stand-in (sequences' current values) and the statement cache. Internal to the database layer.
#include "db/ConnectionImpl.h"
#include "db/OracleAdapter.h"

#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

namespace kapro::db {

// An Oracle text adapted once and prepared on one connection.
struct PreparedSql {
    sql::AdaptedSql adapted;
    std::vector<sqlite3_stmt*> statements;
    bool drawsSequence = false; // calls nextval(): runs inside a savepoint (see execute)
    // The result's description (the last statement's), read at its first run: the same on every run
    // while the number of columns stays (a re-prepare after a change of schema may change it).
    QStringList columnNames;
    std::vector<FieldKind> declaredKinds; // FieldKind::Text where undeclared
    std::vector<int> undeclaredColumns;   // expressions: their kind is that of their first value
    PreparedSql() = default;
    PreparedSql(const PreparedSql&) = delete;
    PreparedSql& operator=(const PreparedSql&) = delete;
    ~PreparedSql();
};

class SqliteConnection : public Connection {
public:
    SqliteConnection(sqlite3* db, QString path, QString user);
    ~SqliteConnection() override; // finalizes the cached statements and closes the database

    sqlite3* db() const { return m_db; } // guarded by mutex()

    int execute(const QString& oracleSql, const QHash<QString, Variant>& params, ResultSet* rows) override;
    // Runs SQLite text as it stands (the layer's own statements). Throws DatabaseError.
    void exec(const char* sqliteSql);

    void setCommitWaits(bool wait) override;
    void savepoint(const QString& name) override;
    // The sequence store is put back inside the savepoint's own transaction, so no other connection
    // can draw between the rollback and the restore (SQLite has one writer at a time).
    void rollbackTo(const QString& savepoint) override;
    void release(const QString& savepoint) override;

    // Sequence values handed out in this session (CURRVAL), by lower-case name.
    QHash<QString, std::int64_t> currval;
    // Records a value nextval() handed out. Sequences stand outside transactions: a value once drawn
    // is never drawn again, even when the statement or transaction that drew it rolls back.
    void sequenceDrawn(const QString& name, std::int64_t value);

private:
    std::shared_ptr<PreparedSql> prepare(const QString& oracleSql);
    int run(PreparedSql& prepared, const QHash<QString, Variant>& params, ResultSet* rows);
    [[noreturn]] void fail() const;
    void undoTo(const QString& savepoint);
    void restoreSequences();
    void forgetCommittedDraws();

    sqlite3* m_db;
    QHash<QString, std::shared_ptr<PreparedSql>> m_cache; // by Oracle text
    // Highest value drawn per sequence (lower-case name) that no commit has made durable yet.
    QHash<QString, std::int64_t> m_uncommittedDraws;
    // A rollback could not put the draws back (the file refused the write): the next transaction does.
    bool m_restoreOwed = false;
    // The file's own synchronous level, to put back after a commit that did not wait ("-": the file
    // is not in write-ahead-log mode, where every commit waits); empty until first asked.
    QByteArray m_waitingLevel;
};

// The SQLite connection behind a handle (tools and tests that reach the file itself); throws
// DatabaseError for a handle never issued or closed, or one on a database server.
std::shared_ptr<SqliteConnection> sqliteConnectionFor(DbHandle handle);

} // namespace kapro::db
