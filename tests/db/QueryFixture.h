#pragma once
// A fresh database of the test run's back end (see Backend.h) adopted by a "Data_Base" component, with
// helpers to run one statement.
#include "QtPrint.h"
#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/TDatabase.h"
#include "db/TQuery.h"
#include "fixtures/Backend.h"
#include "platform/DateTime.h"

#include <gtest/gtest.h>

namespace kapro::testing {

class DbTest : public ::testing::Test {
protected:
    DbTest() : m_handle(createDatabase(m_fresh.name())) { m_db.adoptHandle(m_handle); }
    ~DbTest() override {
        m_db.releaseHandle();
        closeConnection(m_handle);
    }

    void exec(const QString& sql) {
        TQuery q;
        q.setSql(sql);
        q.execSql();
    }
    // The first column of the first row.
    Variant scalar(const QString& sql) {
        TQuery q;
        q.setSql(sql);
        q.open();
        return q.isEmpty() ? Variant() : q.field(0).value();
    }
    QString text(const QString& sql) { return scalar(sql).toString(); }

    test::FreshDatabase m_fresh; // outlives the connection
    TDatabase m_db{QStringLiteral("Data_Base")};
    DbHandle m_handle;
};

} // namespace kapro::testing
