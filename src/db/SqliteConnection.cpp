#include "db/SqliteConnection.h"

#include "db/DatabaseError.h"
#include "server/Sqlite.h"

#include <sqlite3.h>

#include <algorithm>

namespace kapro::db {

namespace {

constexpr int kCacheLimit = 512;  // distinct statement texts kept prepared per connection
constexpr int kDateSubtype = 'D'; // set by the date functions on their results

// The server's name for the conditions a caller tells apart: a unique rule that fired, and the
// failures that pass (Outage.h): a disk full, a file that cannot be written or read, a lock held too long.
QString sqlStateOf(sqlite3* db) {
    const int code = sqlite3_extended_errcode(db);
    if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY)
        return QStringLiteral("23505");
    switch (code & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("53100");
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        return QStringLiteral("58030");
    case SQLITE_READONLY:
        return QStringLiteral("25006");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("55P03");
    default:
        return QString();
    }
}

FieldKind kindOfDeclared(const char* decl) {
    const QByteArray d = QByteArray(decl).toUpper();
    if (d.contains("INT"))
        return FieldKind::Integer;
    if (d.contains("DATE") || d.contains("TIME"))
        return FieldKind::DateTime;
    if (d.contains("CLOB") || d.contains("BLOB") || d.contains("LONG") || d.contains("MEMO"))
        return FieldKind::Memo;
    if (d.contains("CHAR") || d.contains("TEXT"))
        return FieldKind::Text;
    return FieldKind::Float;
}

FieldKind kindOfValue(sqlite3_value* v) {
    if (sqlite3_value_subtype(v) == kDateSubtype)
        return FieldKind::DateTime;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return FieldKind::Integer;
    case SQLITE_FLOAT:
        return FieldKind::Float;
    case SQLITE_BLOB:
        return FieldKind::Memo;
    default:
        return FieldKind::Text;
    }
}

Variant valueOf(sqlite3_stmt* st, int col, FieldKind kind) {
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_NULL:
        return Variant::null();
    case SQLITE_INTEGER: {
        const std::int64_t v = sqlite3_column_int64(st, col);
        if (kind == FieldKind::DateTime)
            return Variant::dateTime(static_cast<double>(v));
        if (kind == FieldKind::Float)
            return Variant(static_cast<double>(v));
        if (v >= INT32_MIN && v <= INT32_MAX)
            return Variant(static_cast<int>(v));
        return Variant(v);
    }
    case SQLITE_FLOAT: {
        const double v = sqlite3_column_double(st, col);
        return kind == FieldKind::DateTime ? Variant::dateTime(v) : Variant(v);
    }
    case SQLITE_BLOB: { // bytes as an 8-bit string: toLatin1() gives them back
        const auto* p = static_cast<const char*>(sqlite3_column_blob(st, col));
        return Variant::ofKind(Variant::Kind::String, QString::fromLatin1(p, sqlite3_column_bytes(st, col)));
    }
    default:
        return Variant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                                         sqlite3_column_bytes(st, col)));
    }
}

void bind(sqlite3_stmt* st, int index, const Variant& v) {
    if (v.isEmptyOrNull()) {
        sqlite3_bind_null(st, index);
    } else if (v.isText()) {
        const QString text = v.toString();
        if (text.isEmpty()) // Oracle: the empty string is NULL
            sqlite3_bind_null(st, index);
        else
            sqlite3_bind_text16(st, index, text.utf16(), static_cast<int>(text.size() * 2), SQLITE_TRANSIENT);
    } else if (v.isInteger() || v.kind() == Variant::Kind::Boolean) {
        sqlite3_bind_int64(st, index, v.toInt64());
    } else {
        sqlite3_bind_double(st, index, v.toDouble());
    }
}

// Expressions have no declared type: their kind is that of their first value that is not Null.
void describe(PreparedSql& prepared, sqlite3_stmt* st) {
    const int columns = sqlite3_column_count(st);
    prepared.columnNames.clear();
    prepared.declaredKinds.clear();
    prepared.undeclaredColumns.clear();
    for (int c = 0; c < columns; ++c) {
        prepared.columnNames << QString::fromUtf8(sqlite3_column_name(st, c));
        const char* decl = sqlite3_column_decltype(st, c);
        prepared.declaredKinds.push_back(decl ? kindOfDeclared(decl) : FieldKind::Text);
        if (!decl)
            prepared.undeclaredColumns.push_back(c);
    }
}

} // namespace

PreparedSql::~PreparedSql() {
    for (sqlite3_stmt* st : statements)
        sqlite3_finalize(st);
}

SqliteConnection::SqliteConnection(sqlite3* db, QString path, QString user)
    : Connection(std::move(path), std::move(user)), m_db(db) {
    server::cacheStatements(m_db);
}

SqliteConnection::~SqliteConnection() {
    m_cache.clear();
    server::forgetStatements(m_db);
    sqlite3_close_v2(m_db);
}

void SqliteConnection::fail() const {
    throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(m_db)), sqlStateOf(m_db));
}

void SqliteConnection::exec(const char* sqliteSql) {
    std::lock_guard lock(mutex());
    char* err = nullptr;
    if (sqlite3_exec(m_db, sqliteSql, nullptr, nullptr, &err) != SQLITE_OK) {
        const QString message = QString::fromUtf8(err ? err : sqlite3_errmsg(m_db));
        sqlite3_free(err);
        throw DatabaseError(message, sqlStateOf(m_db));
    }
}

std::shared_ptr<PreparedSql> SqliteConnection::prepare(const QString& oracleSql) {
    if (auto it = m_cache.constFind(oracleSql); it != m_cache.constEnd())
        return *it;
    auto isTable = [this](const QString& name) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(m_db, "SELECT 1 FROM sqlite_master WHERE type IN ('table','view') AND name = ?1",
                           -1, &st, nullptr);
        const QByteArray utf8 = name.toUtf8();
        sqlite3_bind_text(st, 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_STATIC);
        const bool found = sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
        return found;
    };
    auto prepared = std::make_shared<PreparedSql>();
    prepared->adapted = sql::adaptOracle(oracleSql, isTable);
    if (!prepared->adapted.error.isEmpty())
        throw DatabaseError(prepared->adapted.error);
    for (const QString& text : prepared->adapted.statements) {
        sqlite3_stmt* st = nullptr;
        const QByteArray utf8 = text.toUtf8();
        const char* tail = nullptr;
        if (sqlite3_prepare_v3(m_db, utf8.constData(), static_cast<int>(utf8.size()),
                               SQLITE_PREPARE_PERSISTENT, &st, &tail) != SQLITE_OK)
            fail();
        prepared->statements.push_back(st);
        if (tail && QByteArray(tail).trimmed().size() > 0)
            throw DatabaseError(QStringLiteral("ORA-00933: SQL command not properly ended"));
        if (!st)
            prepared->statements.pop_back(); // text without a statement
        else if (text.contains(QLatin1String("nextval("), Qt::CaseInsensitive))
            prepared->drawsSequence = true;
    }
    if (prepared->adapted.cacheable) {
        if (m_cache.size() >= kCacheLimit)
            m_cache.clear();
        m_cache.insert(oracleSql, prepared);
    }
    return prepared;
}

int SqliteConnection::execute(const QString& oracleSql, const QHash<QString, Variant>& params,
                              ResultSet* rows) {
    std::lock_guard lock(mutex());
    const std::shared_ptr<PreparedSql> prepared = prepare(oracleSql);
    if (prepared->statements.size() < 2 && !prepared->drawsSequence) {
        const int changed = run(*prepared, params, rows);
        forgetCommittedDraws();
        return changed;
    }
    // A block succeeds or fails as a whole, as an Oracle anonymous block does. A statement that
    // draws from a sequence gets the same savepoint, so that its failure gives the values back to
    // no one (see rollbackTo).
    const QString savepoint = QStringLiteral("kapro_block");
    this->savepoint(savepoint);
    int changed = 0;
    try {
        changed = run(*prepared, params, rows);
    } catch (const DatabaseError&) {
        rollbackTo(savepoint);
        throw;
    }
    release(savepoint);
    return changed;
}

void SqliteConnection::sequenceDrawn(const QString& name, std::int64_t value) {
    currval.insert(name, value);
    auto it = m_uncommittedDraws.find(name);
    if (it == m_uncommittedDraws.end())
        m_uncommittedDraws.insert(name, value);
    else
        *it = std::max(*it, value);
}

void SqliteConnection::restoreSequences() {
    for (auto it = m_uncommittedDraws.cbegin(); it != m_uncommittedDraws.cend(); ++it) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(m_db, "UPDATE kapro_sequence SET value = max(value, ?2) WHERE name = ?1", -1, &st,
                           nullptr);
        const QByteArray name = it.key().toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, it.value());
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            fail();
    }
}

// Outside any transaction every draw so far is durable (or was restored): nothing to remember.
void SqliteConnection::forgetCommittedDraws() {
    if (sqlite3_get_autocommit(m_db) && !m_restoreOwed)
        m_uncommittedDraws.clear();
}

// Only a file in write-ahead-log mode keeps a commit that did not wait whole or not at all: its log
// is replayed up to the last complete commit. Elsewhere every commit waits.
void SqliteConnection::setCommitWaits(bool wait) {
    std::lock_guard lock(mutex());
    if (m_waitingLevel.isEmpty()) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(m_db,
                           "SELECT (SELECT journal_mode FROM pragma_journal_mode), synchronous "
                           "FROM pragma_synchronous",
                           -1, &st, nullptr);
        const bool row = st && sqlite3_step(st) == SQLITE_ROW;
        const bool wal =
            row && qstricmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal") == 0;
        m_waitingLevel = !row ? QByteArray("-") : wal ? QByteArray::number(sqlite3_column_int(st, 1)) : "-";
        sqlite3_finalize(st);
    }
    if (m_waitingLevel == "-")
        return;
    exec(("PRAGMA synchronous = " + (wait ? m_waitingLevel : QByteArray("NORMAL"))).constData());
}

// A transaction starts only once the draws a failed undo could not put back are in the sequences.
void SqliteConnection::savepoint(const QString& name) {
    std::lock_guard lock(mutex());
    if (m_restoreOwed && sqlite3_get_autocommit(m_db)) {
        restoreSequences();
        m_restoreOwed = false;
        m_uncommittedDraws.clear();
    }
    exec(QStringLiteral("SAVEPOINT %1").arg(name).toUtf8().constData());
}

// A disk that filled up or turned read-only also fails the undo's own writes (the sequences put back,
// the release that ends the transaction). The outermost transaction is ended all the same: left open,
// every later commit would only release a savepoint inside it, and no other connection would see it.
void SqliteConnection::rollbackTo(const QString& savepoint) {
    std::lock_guard lock(mutex());
    try {
        undoTo(savepoint);
    } catch (const DatabaseError&) {
        if (transactionDepth == 0) {
            if (!sqlite3_get_autocommit(m_db))
                sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            m_restoreOwed = !m_uncommittedDraws.isEmpty();
        }
        throw;
    }
}

void SqliteConnection::undoTo(const QString& savepoint) {
    bool open = !sqlite3_get_autocommit(m_db);
    if (open) {
        try {
            exec(QStringLiteral("ROLLBACK TO %1").arg(savepoint).toUtf8().constData());
        } catch (const DatabaseError&) {
            // The savepoint went with its transaction (a commit that failed on the way): end the rest.
            exec("ROLLBACK");
            open = false;
        }
    }
    if (!open) {
        // The whole transaction is gone: put the sequences back on their own.
        restoreSequences();
        forgetCommittedDraws();
        return;
    }
    try {
        restoreSequences();
    } catch (const DatabaseError&) {
        exec(QStringLiteral("RELEASE %1").arg(savepoint).toUtf8().constData());
        throw;
    }
    exec(QStringLiteral("RELEASE %1").arg(savepoint).toUtf8().constData());
    forgetCommittedDraws();
}

void SqliteConnection::release(const QString& savepoint) {
    std::lock_guard lock(mutex());
    try {
        exec(QStringLiteral("RELEASE %1").arg(savepoint).toUtf8().constData());
    } catch (const DatabaseError&) {
        rollbackTo(savepoint);
        throw;
    }
    forgetCommittedDraws();
}

int SqliteConnection::run(PreparedSql& prepared, const QHash<QString, Variant>& params, ResultSet* rows) {
    const QStringList& names = prepared.adapted.parameters;
    int changed = 0;
    for (std::size_t s = 0; s < prepared.statements.size(); ++s) {
        sqlite3_stmt* st = prepared.statements[s];
        const bool last = s + 1 == prepared.statements.size();
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        for (int i = 0; i < names.size(); ++i) {
            const auto it = params.constFind(names[i]);
            if (it == params.constEnd() || it->isEmpty())
                throw DatabaseError(QStringLiteral("Parâmetro sem valor: %1").arg(names[i]));
            bind(st, i + 1, *it);
        }
        const int columns = sqlite3_column_count(st);
        const bool collect = last && rows && columns > 0;
        std::vector<int> undeclared;
        if (collect) {
            if (prepared.columnNames.size() != columns)
                describe(prepared, st);
            rows->names = prepared.columnNames;
            rows->kinds = prepared.declaredKinds;
            rows->rows.clear();
            rows->quotedNames = prepared.adapted.quotedNames;
            undeclared = prepared.undeclaredColumns;
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            if (!collect)
                continue;
            std::erase_if(undeclared, [&](int c) {
                if (sqlite3_column_type(st, c) == SQLITE_NULL)
                    return false;
                rows->kinds[c] = kindOfValue(sqlite3_column_value(st, c));
                return true;
            });
            std::vector<Variant> row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c)
                row.push_back(valueOf(st, c, rows->kinds[c]));
            rows->rows.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
            const QString state = sqlStateOf(m_db);
            sqlite3_reset(st);
            throw DatabaseError(message, state);
        }
        if (columns == 0 && !sqlite3_stmt_readonly(st))
            changed = sqlite3_changes(m_db);
        sqlite3_reset(st);
    }
    return changed;
}

} // namespace kapro::db
