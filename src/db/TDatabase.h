#pragma once
// A named connection component. Queries name their database ("Data_Base", matched without regard
// to case) and run on whatever connection that component holds at the moment.
// One statement at a time: the connection serialises every call from every thread.
#include "db/Connection.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

namespace kapro {

class TQuery;
namespace db {
class Connection;
}

class TDatabase {
public:
    explicit TDatabase(const QString& databaseName); // registers the name
    ~TDatabase();                                    // unregisters; never closes an adopted handle
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    static TDatabase* find(const QString& databaseName); // nullptr when no such name

    const QString& databaseName() const { return m_name; }
    QStringList& params() { return m_params; }     // "NAME=VALUE" lines
    QString paramValue(const QString& name) const; // empty when missing

    // Runs after the component opened a connection by itself (not after adoptHandle), and again on
    // every new session of that connection after a lost one (see addSessionStep).
    std::function<void(TDatabase&)> afterConnect;

    void adoptHandle(DbHandle handle); // throws DatabaseError for a handle never issued or closed
    void releaseHandle();              // forgets the handle without closing it
    DbHandle handle() const { return m_handle.load(); }
    bool connected() const { return m_handle.load() != 0; }

    // Connects by itself when no handle is held: the file named by the parameter "DATABASE PATH"
    // (or the environment variable KAPRO_DB), then runs afterConnect. No effect when connected.
    void open();
    void close(); // closes every query attached to it, then drops (and closes, if owned) the connection

private:
    friend class TQuery;
    void attach(TQuery* q);
    void detach(TQuery* q);

    QString m_name;
    QStringList m_params;
    std::atomic<DbHandle> m_handle = 0; // read by queries on any thread
    bool m_ownsHandle = false;
    int m_afterConnectStep = 0; // of an owned connection
    struct Attached;
    std::unique_ptr<Attached> m_attached;
};

// Holds the connection of a database for one thread until commit or destruction; every statement
// of that thread in between belongs to one transaction, other threads wait. Rolls back unless committed;
// a commit that fails rolls back and throws. Sequence values drawn inside stay spent either way.
class Transaction {
public:
    // Synced: the commit returns once the database has it on disk. Deferred: the commit does not wait
    // for the disk; the next synced commit of the database makes it durable with its own (see
    // db::Connection::setCommitWaits). For what a later write would restore or a restart would mark
    // anyway. Only the outermost transaction chooses.
    enum class Durability { Synced, Deferred };
    explicit Transaction(const QString& databaseName = QStringLiteral("Data_Base"),
                         Durability durability = Durability::Synced);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    void finish(bool commit);

    DbHandle m_handle;
    bool m_done = false;
    bool m_deferred = false; // commits without waiting: the connection's setting to put back
    std::shared_ptr<db::Connection> m_connection; // its mutex is held from construction to commit/destruction
};

} // namespace kapro
