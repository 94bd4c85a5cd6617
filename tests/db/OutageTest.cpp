// A lost session and a database that refuses writes: the failure is told apart as an outage, and on
// the server the next statement opens the session again, with the settings every session gets.
#include "db/Outage.h"
#include "QueryFixture.h"
#include "db/SqliteConnection.h"

namespace kapro::testing {
namespace {

class Outage : public DbTest {};

TEST_F(Outage, ALostSessionIsAnOutageAndTheNextStatementOpensItAgain) {
    if (!test::onServer())
        GTEST_SKIP() << "a server's session";
    exec(QStringLiteral("insert into kapro.kapro_session (name, c_value) values ('antes', 'x')"));
    const QString usuario = text(QStringLiteral("select user from dual"));
    const QString pid = text(QStringLiteral("select pg_backend_pid() from dual"));
    test::onDatabase(m_fresh.name(), QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
    const int antes = outageNumber();
    try {
        scalar(QStringLiteral("select 1 from dual"));
        ADD_FAILURE() << "the statement on the ended session ran";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(isOutage(e)) << (e.sqlState() + u' ' + e.message()).toStdString();
    }
    EXPECT_EQ(outageNumber(), antes + 1);
    EXPECT_TRUE(inOutage());
    // A new session: its own objects (the hand-over rows are the old session's, gone with it) and the
    // layer's settings (the session's user, dates read day first).
    EXPECT_NE(text(QStringLiteral("select pg_backend_pid() from dual")), pid);
    EXPECT_FALSE(inOutage());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from kapro.kapro_session")).toInt64(), 0);
    EXPECT_EQ(text(QStringLiteral("select user from dual")), usuario);
    EXPECT_EQ(
        text(QStringLiteral("select to_char(to_date('02/01/2026', 'dd/mm/yyyy'), 'dd/mm/yyyy') from dual")),
        QStringLiteral("02/01/2026"));
    exec(QStringLiteral("insert into kapro.kapro_session (name, c_value) values ('depois', 'x')"));
}

TEST_F(Outage, AFileThatRefusesWritesIsAnOutageAndOtherFailuresAreNot) {
    if (test::onServer())
        GTEST_SKIP() << "the refusal is made on the embedded file";
    db::sqliteConnectionFor(m_handle)->exec("PRAGMA query_only = 1");
    const struct {
        const char* sql;
        bool outage;
    } casos[] = {
        {"insert into dual (dummy) values ('Y')", true},
        {"select kapro_pcp.sq_producao_automatica.nextval from dual", true}, // the sequence's own write
        {"select nao_existe from dual", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.sql);
        try {
            exec(QString::fromLatin1(c.sql));
            ADD_FAILURE() << "ran";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(isOutage(e), c.outage) << (e.sqlState() + u' ' + e.message()).toStdString();
        }
    }
    db::sqliteConnectionFor(m_handle)->exec("PRAGMA query_only = 0");
    exec(QStringLiteral("insert into dual (dummy) values ('Y')"));
}

} // namespace
} // namespace kapro::testing
