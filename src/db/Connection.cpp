#include "db/Connection.h"

#include "db/DatabaseError.h"
#include "db/HandleInfo.h"
#include "db/OracleFunctions.h"
#include "db/PgConnection.h"
#include "db/SqliteConnection.h"
#include "server/Server.h"

#include <QFileInfo>
#include <QHash>
#include <QProcessEnvironment>
#include <mutex>
#include <sqlite3.h>

namespace kapro {

namespace {

// The registry: every open connection by its handle. Guarded by registryMutex().
std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}
QHash<DbHandle, std::shared_ptr<db::Connection>>& registry() {
    static QHash<DbHandle, std::shared_ptr<db::Connection>> r;
    return r;
}
// Handles start far from 0 and small numbers, so a stray integer is not taken for a handle.
DbHandle g_nextHandle = 0x4B500001;

DbHandle registerHandle(std::shared_ptr<db::Connection> conn) {
    std::lock_guard lock(registryMutex());
    const DbHandle handle = g_nextHandle++;
    registry().insert(handle, std::move(conn));
    return handle;
}

QString sessionUser(const QString& user) {
    QString u = user.trimmed();
    if (u.isEmpty())
        u = QProcessEnvironment::systemEnvironment().value(QStringLiteral("KAPRO_DB_USER")).trimmed();
    return u.isEmpty() ? QStringLiteral("KAPRO") : u;
}

[[noreturn]] void failOpen(sqlite3* db, const QString& path, const QString& what) {
    const QString reason = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
    sqlite3_close_v2(db);
    throw OpenError(QStringLiteral("%1 %2: %3").arg(what, path, reason));
}

// Objects of the layer itself, created with the server's schema in a new database.
const char* const kLayerSchema = R"(
CREATE TABLE IF NOT EXISTS dual(dummy TEXT);
INSERT INTO dual SELECT 'X' WHERE NOT EXISTS (SELECT 1 FROM dual);
CREATE TABLE IF NOT EXISTS kapro_sequence(name TEXT PRIMARY KEY, value INTEGER NOT NULL,
                                          increment INTEGER NOT NULL DEFAULT 1);
)";

using Mode = db::OpenMode;

bool isEmptyDatabase(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master", -1, &st, nullptr);
    const bool empty = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    return empty;
}

// Nothing is written to a file before it shows it is the station's database at the version this
// program works with (or, when creating, that it is empty).
void checkSchema(sqlite3* db, const QString& path, Mode mode) {
    if (mode == Mode::Create && isEmptyDatabase(db))
        return;
    const QString problem = mode == Mode::Upgrade ? server::upgradeRefusal(db)
                                                  : db::schemaVersionProblem(server::storedSchemaVersion(db));
    if (!problem.isEmpty()) {
        sqlite3_close_v2(db);
        throw OpenError(QStringLiteral("Banco de dados %1: %2").arg(path, problem));
    }
}

DbHandle registerConnection(sqlite3* db, const QString& path, const QString& user, Mode mode,
                            int* previousVersion) {
    const bool memory = path == u":memory:";
    // Reading the schema is the first access to the file: a corrupt file or one that is not a
    // database fails here.
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
        failOpen(db, path, QStringLiteral("Banco de dados inválido"));
    sqlite3_busy_timeout(db, 10000);
    if (!memory)
        checkSchema(db, path, mode);
    const char* pragmas = memory ? "PRAGMA case_sensitive_like = ON;"
                                 : "PRAGMA case_sensitive_like = ON; PRAGMA journal_mode = WAL;";
    if (sqlite3_exec(db, pragmas, nullptr, nullptr, nullptr) != SQLITE_OK)
        failOpen(db, path, QStringLiteral("Banco de dados inválido"));
    auto conn = std::make_shared<db::SqliteConnection>(db, path, sessionUser(user).toUpper());
    db::registerOracleFunctions(*conn);
    if (memory || (mode == Mode::Create && server::storedSchemaVersion(db) == 0)) {
        conn->exec(kLayerSchema);
        server::createSchema(db);
    } else if (mode == Mode::Upgrade) {
        try {
            *previousVersion = server::upgradeSchema(db);
        } catch (const DatabaseError& e) {
            throw DatabaseError(QStringLiteral("Banco de dados %1: %2").arg(path, e.message()));
        }
    }
    server::createSessionObjects(db);
    server::registerRoutines(db);
    return registerHandle(std::move(conn));
}

// Every sort, DISTINCT, IN list and materialised subquery runs on a temporary b-tree with a page
// cache of its own, which by default starts with one bulk allocation of about 90 kB. Freed at the end
// of each statement, that block is handed back to the system and faulted in again by the next one:
// on a box's dozen such statements, over a millisecond. Without the bulk allocation, pages come one
// at a time from the allocator's free lists. Only possible before SQLite's first use in the process;
// later (a test opened a file through SQLite directly) the setting stays as it is.
void configureSqliteOnce() {
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0); });
}

DbHandle open(const QString& path, const QString& user, Mode mode, int* previousVersion = nullptr) {
    if (path.isEmpty())
        throw DatabaseError(QStringLiteral("Caminho do banco de dados não informado"));
    if (db::isServerName(path))
        return registerHandle(db::openPostgres(path, sessionUser(user).toUpper(), mode, previousVersion));
    const bool memory = path == u":memory:";
    const bool create = mode == Mode::Create;
    if (!memory && !create && !QFileInfo::exists(path))
        throw OpenError(QStringLiteral("Banco de dados não encontrado: %1").arg(path));
    configureSqliteOnce();
    sqlite3* db = nullptr;
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create || memory ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK)
        failOpen(db, path, QStringLiteral("Não foi possível abrir o banco de dados"));
    sqlite3_extended_result_codes(db, 1);
    return registerConnection(db, path, user, mode, previousVersion);
}

} // namespace

DbHandle openConnection(const QString& path, const QString& user) {
    return open(path, user, Mode::Open);
}

DbHandle createDatabase(const QString& path, const QString& user) {
    return open(path, user, Mode::Create);
}

void initServerDatabase(const QString& name, bool replace, const std::function<void(DbHandle)>& fill) {
    const QString transaction = QStringLiteral("kapro_init");
    const auto conn = db::createPostgres(name, sessionUser({}).toUpper(), replace, transaction);
    const DbHandle handle = registerHandle(conn);
    try {
        std::lock_guard lock(conn->mutex());
        fill(handle);
        conn->release(transaction);
    } catch (...) {
        try {
            conn->rollbackTo(transaction);
        } catch (const DatabaseError&) {
            // a lost connection took the transaction with it
        }
        closeConnection(handle);
        throw;
    }
    closeConnection(handle);
}

bool isServerDatabase(const QString& name) {
    return db::isServerName(name);
}

int upgradeDatabase(const QString& path) {
    if (path == u":memory:")
        throw DatabaseError(QStringLiteral("Um banco em memória já nasce na versão atual"));
    int previous = 0;
    closeConnection(open(path, {}, Mode::Upgrade, &previous));
    return previous;
}

void closeConnection(DbHandle handle) {
    std::shared_ptr<db::Connection> conn;
    {
        std::lock_guard lock(registryMutex());
        conn = registry().take(handle);
    }
    if (!conn)
        throw DatabaseError(QStringLiteral("Handle de conexão inválido: %1").arg(handle));
    // The connection closes when the last user lets go of it (a statement may still be running).
}

QString databaseNameOf(DbHandle handle) {
    return db::connectionFor(handle)->path();
}

int addSessionStep(DbHandle handle, std::function<void()> step) {
    return db::connectionFor(handle)->addSessionStep(std::move(step));
}

void removeSessionStep(DbHandle handle, int id) {
    std::shared_ptr<db::Connection> conn;
    {
        std::lock_guard lock(registryMutex());
        conn = registry().value(handle);
    }
    if (conn)
        conn->removeSessionStep(id);
}

bool isValidHandle(DbHandle handle) {
    std::lock_guard lock(registryMutex());
    return registry().contains(handle);
}

namespace db {

int Connection::addSessionStep(std::function<void()> step) {
    std::lock_guard lock(m_mutex);
    step();
    m_sessionSteps.emplace_back(++m_lastStep, std::move(step));
    return m_lastStep;
}

void Connection::removeSessionStep(int id) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_sessionSteps, [id](const auto& s) { return s.first == id; });
}

void Connection::runSessionSteps() {
    // By index: a step is called where it is kept, so what it remembers between runs stays with it.
    for (std::size_t k = 0; k < m_sessionSteps.size(); ++k)
        m_sessionSteps[k].second();
}

QString schemaVersionProblem(int version) {
    if (version == 0)
        return QStringLiteral("não é um banco de dados da estação: falta a versão do esquema (um banco "
                              "novo é criado com kapro-db init; um da estação gravado por uma versão "
                              "anterior do programa é atualizado com kapro-db upgrade)");
    if (version < server::schemaVersion())
        return QStringLiteral("esquema na versão %1, este programa usa a versão %2 (atualize com "
                              "kapro-db upgrade)")
            .arg(version)
            .arg(server::schemaVersion());
    if (version > server::schemaVersion())
        return QStringLiteral("esquema na versão %1, mais nova que a deste programa (%2)")
            .arg(version)
            .arg(server::schemaVersion());
    return {};
}

std::shared_ptr<Connection> connectionFor(DbHandle handle) {
    {
        std::lock_guard lock(registryMutex());
        if (auto it = registry().constFind(handle); it != registry().constEnd())
            return *it;
    }
    throw DatabaseError(QStringLiteral("Handle de conexão inválido: %1").arg(handle));
}

std::shared_ptr<SqliteConnection> sqliteConnectionFor(DbHandle handle) {
    auto conn = std::dynamic_pointer_cast<SqliteConnection>(connectionFor(handle));
    if (!conn)
        throw DatabaseError(QStringLiteral("Conexão %1 não é de um arquivo SQLite").arg(handle));
    return conn;
}

} // namespace db

} // namespace kapro
