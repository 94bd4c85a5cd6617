// One station, one running host: a second kapro-host for the same station and database is refused;
// another station, or the same one after the first host was killed, starts.
#include "KaproDbRun.h"
#include "fixtures/Backend.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace kapro::test {
namespace {

class HostLock : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        db = m_server.name().isEmpty() ? m_dir.filePath(QStringLiteral("estacao.db")) : m_server.name();
        const ToolRun init = kaproDb({QStringLiteral("init"), db}, {}, QStringLiteral("SENHA1"));
        ASSERT_EQ(init.status, 0) << init.err.toStdString();
    }
    // A host of the station on the database; it closes its screen by itself after the seconds given.
    void start(QProcess& host, const QString& station, int seconds) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ClientName"), station);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KAPRO_ROLE_PASSWORD"), QStringLiteral("SENHA1"));
        host.setProcessEnvironment(env);
        host.start(QStringLiteral(KAPRO_BIN_DIR "/kapro-host"),
                   {QStringLiteral("--db"), db, QStringLiteral("--no-modal"), QStringLiteral("--close-after"),
                    QString::number(seconds)});
        ASSERT_TRUE(host.waitForStarted(10000));
    }
    ToolRun run(const QString& station) {
        QProcess host;
        start(host, station, 1);
        host.waitForFinished(60000);
        return {host.exitCode(), {}, QString::fromUtf8(host.readAllStandardError())};
    }
    // Whether a host holds ESTACAO-A: the lock file beside the database file, an advisory lock on
    // the server.
    bool held() {
        if (m_server.name().isEmpty())
            return QFileInfo::exists(db + QStringLiteral(".ESTACAO-A.lock"));
        return kaproDb({QStringLiteral("sql"), db,
                        QStringLiteral("SELECT COUNT(*) N FROM PG_LOCKS WHERE LOCKTYPE = 'advisory'")})
                   .out == QStringLiteral("N\n1\n");
    }

    FreshDatabase m_server{false};
    QTemporaryDir m_dir;
    QString db;
};

TEST_F(HostLock, ASecondHostOfTheSameStationIsRefusedUntilTheFirstIsGone) {
    QProcess first;
    start(first, QStringLiteral("ESTACAO-A"), 60);
    for (int i = 0; i < 300 && !held(); ++i)
        QThread::msleep(100);
    ASSERT_TRUE(held());
    const ToolRun second = run(QStringLiteral("ESTACAO-A"));
    EXPECT_EQ(second.status, 6) << second.err.toStdString();
    EXPECT_TRUE(second.err.contains(QStringLiteral("a estação ESTACAO-A já está em execução")))
        << second.err.toStdString();
    // Another station on the same database is another host's business.
    EXPECT_EQ(run(QStringLiteral("ESTACAO-B")).status, 0);
    // A host killed outright leaves nothing that keeps the next one out.
    first.kill();
    first.waitForFinished(10000);
    const ToolRun after = run(QStringLiteral("ESTACAO-A"));
    EXPECT_EQ(after.status, 0) << after.err.toStdString();
}

} // namespace
} // namespace kapro::test
