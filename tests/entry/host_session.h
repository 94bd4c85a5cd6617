#pragma once
// What a host does before DBSync, for the entry tests: an open in-memory database, reached by the
// host's own connection name, and hand-over rows written on it.
#include "db/Connection.h"
#include "db/TDatabase.h"
#include "db/TQuery.h"

#include <QList>
#include <QPair>

namespace kapro::test {

class HostSession {
public:
    HostSession() : m_handle(openConnection(QStringLiteral(":memory:"))) { m_database.adoptHandle(m_handle); }
    ~HostSession() {
        m_database.releaseHandle();
        closeConnection(m_handle);
    }
    DbHandle handle() const { return m_handle; }

    // Rows "*BDE*" + name with their order in n_value.
    void handOver(const QList<QPair<QString, QString>>& params) {
        TQuery q(m_database.databaseName());
        q.setSql(
            QStringLiteral("insert into kapro.kapro_session (name, c_value, n_value) values (:n, :c, :o)"));
        int order = 1;
        for (const auto& [name, value] : params) {
            q.paramByName(QStringLiteral("n")).setAsString(QStringLiteral("*BDE*") + name);
            q.paramByName(QStringLiteral("c")).setAsString(value);
            q.paramByName(QStringLiteral("o")).setAsInteger(order++);
            q.execSql();
        }
    }
    int handOverRows() {
        TQuery q(m_database.databaseName());
        q.setSql(QStringLiteral("select count(*) from kapro.kapro_session where name like '*BDE*%'"));
        q.open();
        return q.field(0).asInteger();
    }

private:
    DbHandle m_handle;
    TDatabase m_database{QStringLiteral("Host_Base")};
};

} // namespace kapro::test
