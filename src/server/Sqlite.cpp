/*
 * Runs SQL on SQLite and hands compiled statements on from one use to the next. A Statement takes
 * its handle out of a process-wide cache, or prepares it, and gives it back when destroyed; a
 * handle the cache does not accept is finalized. Caching works for a connection between its
 * cacheStatements and forgetStatements calls. Failures in preparing, stepping and running scripts
 * come out as DatabaseError with SQLite's message.
 */
#include "server/Sqlite.h"

#include "db/DatabaseError.h"

#include <QByteArray>
#include <mutex>
#include <sqlite3.h>
#include <string>
#include <unordered_map>

namespace kapro::server {

namespace {

// Reads the connection's latest error, so it must come right after the failing call, before
// another call on that connection replaces the message.
[[noreturn]] void fail(sqlite3* db) {
    throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
}

constexpr std::size_t kStatementsKept = 128; // per connection

// Statements not in use, by connection and text. A statement in use is out of its map, so a
// routine that runs again inside itself prepares a second one.
struct Cache {
    std::mutex lock; // guards connections
    std::unordered_map<sqlite3*, std::unordered_map<std::string, sqlite3_stmt*>> connections;
};

Cache& cache() {
    static Cache c;
    return c;
}

sqlite3_stmt* takeCached(sqlite3* db, const char* sql) {
    Cache& c = cache();
    std::lock_guard guard(c.lock);
    const auto connection = c.connections.find(db);
    if (connection == c.connections.end())
        return nullptr;
    const auto it = connection->second.find(sql);
    if (it == connection->second.end())
        return nullptr;
    sqlite3_stmt* st = it->second;
    connection->second.erase(it);
    return st;
}

// Keeps the statement for the next use of its text; false when the connection does not cache (or
// keeps enough already): the caller finalizes it.
bool keep(sqlite3* db, const char* sql, sqlite3_stmt* st) {
    Cache& c = cache();
    std::lock_guard guard(c.lock);
    const auto connection = c.connections.find(db);
    if (connection == c.connections.end() || connection->second.size() >= kStatementsKept)
        return false;
    // A reset keeps the bound values, so they are cleared as well: the next user starts with NULL
    // in each parameter it does not bind.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    // Refused when a nested run has already given back a statement of the same text: one per text
    // is kept, and the caller finalizes the other.
    return connection->second.emplace(sql, st).second;
}

} // namespace

void cacheStatements(sqlite3* db) {
    Cache& c = cache();
    std::lock_guard guard(c.lock);
    c.connections.try_emplace(db);
}

void forgetStatements(sqlite3* db) {
    Cache& c = cache();
    std::lock_guard guard(c.lock);
    const auto connection = c.connections.find(db);
    if (connection == c.connections.end())
        return;
    for (const auto& [sql, st] : connection->second)
        sqlite3_finalize(st);
    // With the entry gone, a Statement still in use is finalized by its destructor, and a later
    // connection at the same address inherits nothing.
    c.connections.erase(connection);
}

// Statements run in order up to the first that fails; the earlier ones stay done unless the caller
// opened a transaction, as createSchema does.
void execScript(sqlite3* db, const QString& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : sqlite3_errmsg(db));
        sqlite3_free(error);
        throw DatabaseError(message);
    }
}

Statement::Statement(sqlite3* db, const char* sql) : m_db(db), m_stmt(takeCached(db, sql)) {
    if (!m_stmt &&
        sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr) != SQLITE_OK) {
        // A failed prepare leaves the handle null, and finalizing null does nothing, so fail still
        // finds the message of the prepare.
        sqlite3_finalize(m_stmt);
        fail(db);
    }
}

Statement::~Statement() {
    // Kept under the statement's own copy of its text: the caller's text may be gone by now.
    if (m_stmt && !keep(m_db, sqlite3_sql(m_stmt), m_stmt))
        sqlite3_finalize(m_stmt);
}

Statement& Statement::bind(int index, double value) {
    sqlite3_bind_double(m_stmt, index, value);
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

Statement& Statement::bind(int index, const QString& value) {
    if (value.isNull())
        return bindNull(index);
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which it must, as utf8 is gone on return.
    sqlite3_bind_text(m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bind(int index, std::optional<double> value) {
    return value ? bind(index, *value) : bindNull(index);
}

Statement& Statement::bindNull(int index) {
    sqlite3_bind_null(m_stmt, index);
    return *this;
}

Statement& Statement::bindBlob(int index, const QByteArray& value) {
    sqlite3_bind_blob(m_stmt, index, value.constData(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        fail(m_db);
    return false;
}

void Statement::run() {
    while (step()) {
    }
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

double Statement::real(int column) const {
    return sqlite3_column_double(m_stmt, column);
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

QString Statement::text(int column) const {
    if (isNull(column))
        return {};
    // The length comes from SQLite, so a text with a NUL inside is read whole.
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column)),
                             sqlite3_column_bytes(m_stmt, column));
}

} // namespace kapro::server
