/*
 * Keeps a process-wide registry of named connection components and runs nested transactions on
 * them. A component enters its name when constructed, connects on the first open(), and on close()
 * first closes the queries attached to it, then gives up its handle. A Transaction finds its
 * component by name, opens it and holds the connection's mutex until finish(), with one savepoint
 * per nesting level.
 */
#include "db/TDatabase.h"

#include "db/ConnectionImpl.h"
#include "db/DatabaseError.h"
#include "db/TQuery.h"

#include <QHash>
#include <QProcessEnvironment>
#include <set>

namespace kapro {

namespace {

// Database components by lower-case name. Guarded by namesMutex().
std::mutex& namesMutex() {
    // Built on first use, so a component constructed during another file's static initialisation
    // already finds it. The map in names() relies on the same rule.
    static std::mutex m;
    return m;
}
QHash<QString, TDatabase*>& names() {
    static QHash<QString, TDatabase*> n;
    return n;
}

} // namespace

struct TDatabase::Attached {
    std::mutex mutex; // guards queries
    std::set<TQuery*> queries;
    std::mutex openMutex; // one thread connects at a time
};

TDatabase::TDatabase(const QString& databaseName)
    : m_name(databaseName), m_attached(std::make_unique<Attached>()) {
    // Test and insert share one lock, so two threads cannot both take a name. After the throw the
    // destructor does not run, which leaves the first holder's entry in place.
    std::lock_guard lock(namesMutex());
    const QString key = databaseName.toLower();
    if (names().contains(key))
        throw DatabaseError(QStringLiteral("Nome de banco de dados duplicado: %1").arg(databaseName));
    names().insert(key, this);
}

TDatabase::~TDatabase() {
    {
        // The name goes first, so find() cannot hand out a component that is already closing.
        std::lock_guard lock(namesMutex());
        names().remove(m_name.toLower());
    }
    try {
        close();
    } catch (const DatabaseError&) {
        // the handle was closed by its owner already
    }
}

TDatabase* TDatabase::find(const QString& databaseName) {
    // The lock covers the lookup alone; the component must outlive the caller's use of the
    // pointer.
    std::lock_guard lock(namesMutex());
    return names().value(databaseName.toLower(), nullptr);
}

QString TDatabase::paramValue(const QString& name) const {
    // The first matching line wins. Blanks around the name are dropped but the value is kept as
    // written: "USER NAME = x" gives " x".
    for (const QString& line : m_params) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

void TDatabase::adoptHandle(DbHandle handle) {
    if (!isValidHandle(handle))
        throw DatabaseError(QStringLiteral("Handle de conexão inválido: %1").arg(handle));
    // The new handle was checked first, so an invalid one leaves the present connection as it was.
    close();
    m_handle = handle;
    m_ownsHandle = false;
}

void TDatabase::releaseHandle() {
    // Attached queries keep their fetched rows, and a connection opened here stays open for
    // whoever holds its handle.
    m_handle = 0;
    m_ownsHandle = false;
}

void TDatabase::open() {
    // The test for a connection is made under this lock: a thread that waited here finds the
    // handle set by the first one and returns.
    std::lock_guard lock(m_attached->openMutex);
    if (connected())
        return;
    QString path = paramValue(QStringLiteral("DATABASE PATH"));
    if (path.isEmpty())
        path = QProcessEnvironment::systemEnvironment().value(QStringLiteral("KAPRO_DB"));
    if (path.isEmpty())
        throw DatabaseError(
            QStringLiteral(
                "%1: caminho do banco de dados não informado (parâmetro DATABASE PATH ou KAPRO_DB)")
                .arg(m_name));
    const DbHandle handle = openConnection(path, paramValue(QStringLiteral("USER NAME")));
    // Set before the step is added, so that afterConnect finds the component connected.
    m_handle = handle;
    m_ownsHandle = true;
    if (!afterConnect)
        return;
    try {
        // Run again on every session the connection opens after losing one.
        m_afterConnectStep = addSessionStep(handle, [this] {
            if (afterConnect)
                afterConnect(*this);
        });
    } catch (...) {
        // Back to the unconnected state before the handle is closed, so a later open() starts
        // afresh.
        m_handle = 0;
        m_ownsHandle = false;
        closeConnection(handle);
        throw;
    }
}

void TDatabase::close() {
    std::set<TQuery*> queries;
    {
        // The set is emptied under the lock but walked outside it: each q->close() calls detach(),
        // which takes this same non-recursive mutex and would otherwise deadlock.
        std::lock_guard lock(m_attached->mutex);
        queries.swap(m_attached->queries);
    }
    for (TQuery* q : queries)
        q->close();
    // Leaves 0 behind, so a repeated close() skips the closing below.
    const DbHandle handle = m_handle.exchange(0);
    if (m_ownsHandle && handle != 0) {
        removeSessionStep(handle, m_afterConnectStep); // a statement still running may outlive this
        closeConnection(handle);
    }
    m_ownsHandle = false;
}

void TDatabase::attach(TQuery* q) {
    std::lock_guard lock(m_attached->mutex);
    m_attached->queries.insert(q);
}

void TDatabase::detach(TQuery* q) {
    std::lock_guard lock(m_attached->mutex);
    m_attached->queries.erase(q);
}

// --- Transaction: SAVEPOINTs, so that transactions nest ----------------------------------------

Transaction::Transaction(const QString& databaseName, Durability durability) {
    TDatabase* database = TDatabase::find(databaseName);
    if (!database)
        throw DatabaseError(QStringLiteral("Banco de dados não registrado: %1").arg(databaseName));
    database->open();
    m_handle = database->handle();
    m_connection = db::connectionFor(m_handle);
    // Taken before transactionDepth is read. A nested Transaction locks it once more on the same
    // thread, so nesting depends on the mutex allowing that.
    m_connection->mutex().lock();
    try {
        m_deferred = durability == Durability::Deferred && m_connection->transactionDepth == 0;
        if (m_deferred)
            m_connection->setCommitWaits(false);
        // The name carries the depth: the outermost level is kapro_tx_0, the one inside it
        // kapro_tx_1.
        m_connection->savepoint(QStringLiteral("kapro_tx_%1").arg(m_connection->transactionDepth));
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the setting and the lock
        // are given back here.
        if (m_deferred)
            m_connection->setCommitWaits(true);
        m_connection->mutex().unlock();
        throw;
    }
    // Raised only once the savepoint exists; a failed constructor leaves the count unchanged.
    ++m_connection->transactionDepth;
}

Transaction::~Transaction() {
    if (m_done)
        return;
    try {
        finish(false);
    } catch (const DatabaseError&) {
        // nothing more can be undone; the lock is released by finish in every case
    }
}

void Transaction::commit() {
    if (m_done)
        throw DatabaseError(QStringLiteral("Transação já encerrada"));
    finish(true);
}

// A commit that fails rolls back: the transaction never stays open behind a failed commit.
void Transaction::finish(bool commit) {
    // Set before anything can throw, so the destructor does not finish a second time after a
    // failed commit().
    m_done = true;
    // Lowered first to arrive at the name the constructor used: with two levels open, 2 becomes 1
    // and the inner kapro_tx_1 is ended.
    --m_connection->transactionDepth;
    const QString savepoint = QStringLiteral("kapro_tx_%1").arg(m_connection->transactionDepth);
    // Runs on return and on a throw alike. The setting goes back before the unlock, while no other
    // thread can commit on the connection, and its exception is caught because one leaving a
    // destructor would end the program.
    struct Unlock {
        db::Connection& c;
        bool deferred;
        ~Unlock() {
            if (deferred) {
                try {
                    c.setCommitWaits(true);
                } catch (const DatabaseError&) {
                    // a connection that cannot take the setting back is gone: it goes with it
                }
            }
            c.mutex().unlock();
        }
    } unlock{*m_connection, m_deferred};
    if (commit)
        m_connection->release(savepoint);
    else
        m_connection->rollbackTo(savepoint);
}

} // namespace kapro
