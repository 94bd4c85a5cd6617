// A database on a PostgreSQL server (the server run only): kapro-db init on it, the programs' answer
// to a database they cannot use, and a connection the server drops.
#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "fixtures/DbFixture.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace kapro::test {
namespace {

struct ToolRun {
    int status = -1;
    QString out;
    QString err;
};

ToolRun program(const QString& name, const QStringList& args, const QString& pgPassword = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KAPRO_ROLE_PASSWORD"), QStringLiteral("SENHA1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!pgPassword.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), pgPassword);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KAPRO_BIN_DIR "/") + name, args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

ToolRun kaproDb(const QStringList& args, const QString& pgPassword = {}) {
    return program(QStringLiteral("kapro-db"), args, pgPassword);
}

class ServerDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onServer())
            GTEST_SKIP() << "server run only";
    }
};

TEST_F(ServerDatabase, InitCreatesTheSchemaOnceAndReplacesItOnlyWhenForced) {
    const FreshDatabase empty(false);
    ToolRun r = kaproDb({QStringLiteral("init"), empty.name(), QStringLiteral("--demo")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList lines{QStringLiteral("sql"), empty.name(),
                            QStringLiteral("select count(*) n from kapro_pcp.linha_producao")};
    EXPECT_EQ(kaproDb(lines).out, QStringLiteral("N\n2\n"));
    EXPECT_EQ(kaproDb({QStringLiteral("sql"), empty.name(),
                       QStringLiteral("SET ROLE KAPRO_USER IDENTIFIED BY SENHA1")})
                  .status,
              0);

    r = kaproDb({QStringLiteral("init"), empty.name()});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("--force"))) << r.err.toStdString();
    EXPECT_EQ(kaproDb(lines).out, QStringLiteral("N\n2\n"));

    ASSERT_EQ(kaproDb({QStringLiteral("init"), empty.name(), QStringLiteral("--force")}).status, 0);
    EXPECT_EQ(kaproDb(lines).out, QStringLiteral("N\n0\n"));
}

// Every way a database cannot be used: a clear message naming it without the password, status 3
// from the tool and the host alike, and nothing written.
TEST_F(ServerDatabase, AnUnusableDatabaseIsNamedWithoutItsPasswordAndEndsWithStatusThree) {
    const FreshDatabase empty(false);
    const FreshDatabase withoutOrafce;
    onDatabase(withoutOrafce.name(), QStringLiteral("DROP EXTENSION orafce CASCADE"));
    onMaintenance(QStringLiteral("DROP ROLE IF EXISTS kapro_estacao_teste"));
    onMaintenance(QStringLiteral("CREATE ROLE kapro_estacao_teste LOGIN PASSWORD 'certa'"));
    const QString port =
        serverDatabase(QStringLiteral("x")).section(QStringLiteral("port='"), 1).section(u'\'', 0, 0);
    struct Case {
        const char* what;
        QString database;
        QString password;
        const char* reason;
    };
    const Case cases[] = {
        {"server down", QStringLiteral("postgresql://kapro@127.0.0.1:1/plant"), {}, "127.0.0.1"},
        {"wrong password", QStringLiteral("postgresql://kapro_estacao_teste@127.0.0.1:%1/postgres").arg(port),
         QStringLiteral("errada"), "password authentication failed"},
        {"no schema", empty.name(), {}, "falta a versão do esquema"},
        {"no orafce", withoutOrafce.name(), {}, "orafce"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [tool, args] :
             {std::pair{QStringLiteral("kapro-db"),
                        QStringList{QStringLiteral("sql"), c.database, QStringLiteral("select 1 from dual")}},
              std::pair{QStringLiteral("kapro-host"), QStringList{QStringLiteral("--db"), c.database}}}) {
            const ToolRun r = program(tool, args, c.password);
            EXPECT_EQ(r.status, 3) << tool.toStdString() << ": " << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.reason))) << r.err.toStdString();
            if (!c.password.isEmpty()) {
                EXPECT_FALSE(r.err.contains(c.password)) << r.err.toStdString();
            }
        }
    }
    // Nothing was created in the empty database by the attempts.
    EXPECT_EQ(kaproDb({QStringLiteral("init"), empty.name()}).status, 0);

    onMaintenance(QStringLiteral("DROP ROLE kapro_estacao_teste"));
}

TEST_F(ServerDatabase, AConnectionTheServerDropsFailsWithAClearError) {
    DbFixture db;
    const QString pid = db.scalar(QStringLiteral("select pg_backend_pid() from dual")).toString();
    onMaintenance(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
    try {
        db.scalar(QStringLiteral("select 1 from dual"));
        FAIL() << "the statement ran on a closed connection";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("perdida"))) << e.message().toStdString();
    }
}

} // namespace
} // namespace kapro::test
