/*
 * Runs a throwaway PostgreSQL server through pgcluster.sh, one child process per command, on the
 * folder "pg" inside the object's temporary folder. A successful start() comes first: it keeps the
 * connection URI the script prints and publishes it in the environment. Halting and resuming leave
 * that state alone, while durability() skips the script and asks the server over libpq.
 */
#include "crash/Cluster.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <cstdio>
#include <libpq-fe.h>

namespace kapro::crash {

namespace {

QString pgcluster() {
    return QStringLiteral(KAPRO_SOURCE_DIR "/tools/pgcluster.sh");
}

} // namespace

// The body runs before the members are destroyed, so the server stops while its folder still
// exists.
PrivateCluster::~PrivateCluster() {
    if (m_started)
        tool({QStringLiteral("stop"), m_parent.filePath(QStringLiteral("pg"))});
}

// A script that cannot start, crashes, exits non-zero or exceeds 180 s gives false. With output,
// standard error is captured apart, so it cannot mix into the URI, and is printed on failure.
bool PrivateCluster::tool(const QStringList& args, QByteArray* output) {
    QProcess p;
    p.setProcessChannelMode(output ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
    p.start(pgcluster(), args);
    const bool ok = p.waitForFinished(180000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output) {
        *output = p.readAllStandardOutput().trimmed();
        if (!ok)
            std::fprintf(stderr, "pgcluster.sh: %s\n", p.readAllStandardError().constData());
    }
    return ok;
}

bool PrivateCluster::start() {
    if (m_started)
        return true;
    // As root the cluster belongs to an unprivileged user, who must reach its folder.
    QFile::setPermissions(m_parent.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                               QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                               QFileDevice::ExeOther);
    const QString dir = m_parent.filePath(QStringLiteral("pg"));
    // Durability is set on the folder before the server first starts on it.
    if (m_durable && !tool({QStringLiteral("durable"), dir}))
        return false;
    QByteArray uri;
    if (!tool({QStringLiteral("start"), dir}, &uri))
        return false;
    m_started = true;
    m_uri = QString::fromUtf8(uri);
    qputenv("KAPRO_TEST_BACKEND", "postgresql");
    qputenv("KAPRO_TEST_PG", uri);
    return true;
}

bool PrivateCluster::halt(const QString& mode) {
    return tool({QStringLiteral("halt"), m_parent.filePath(QStringLiteral("pg")), mode});
}

bool PrivateCluster::resume() {
    return tool({QStringLiteral("resume"), m_parent.filePath(QStringLiteral("pg"))});
}

QString PrivateCluster::durability() const {
    PGconn* conn = PQconnectdb(m_uri.toUtf8().constData());
    QStringList settings;
    if (PQstatus(conn) == CONNECTION_OK) {
        PGresult* r = PQexec(conn, "select name || ' ' || setting from pg_settings where name in "
                                   "('fsync', 'synchronous_commit', 'full_page_writes') order by name");
        for (int i = 0; PQresultStatus(r) == PGRES_TUPLES_OK && i < PQntuples(r); ++i)
            settings << QString::fromUtf8(PQgetvalue(r, i, 0));
        PQclear(r);
    }
    // The message belongs to the connection, so it is copied before PQfinish frees it.
    const QString error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    PQfinish(conn);
    return settings.isEmpty() ? QStringLiteral("unknown (%1)").arg(error)
                              : settings.join(QStringLiteral(", "));
}

} // namespace kapro::crash
