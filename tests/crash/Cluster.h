#pragma once
// A private PostgreSQL cluster for the trials (tools/pgcluster.sh) in a temporary folder that the
// cluster's owner can reach; stopped with the object. Started, it is the server of the stations the
// program makes: KAPRO_TEST_BACKEND and KAPRO_TEST_PG name it (fixtures/Backend.h).
#include <QString>
#include <QTemporaryDir>

namespace kapro::crash {

class PrivateCluster {
public:
    // durable: fsync, synchronous commit and full-page writes on, as on a plant's server.
    explicit PrivateCluster(bool durable = false) : m_durable(durable) {}
    ~PrivateCluster();
    PrivateCluster(const PrivateCluster&) = delete;
    PrivateCluster& operator=(const PrivateCluster&) = delete;

    // Starts it once; false, with the reason on standard error, when it could not be started.
    bool start();
    bool halt(const QString& mode); // "fast" or "immediate", as a restart or a crash stops it
    bool resume();
    // The server's own word on its durability settings, e.g. "fsync on, synchronous_commit on, ...".
    QString durability() const;

private:
    bool tool(const QStringList& args, QByteArray* output = nullptr);

    bool m_durable;
    bool m_started = false;
    QTemporaryDir m_parent;
    QString m_uri;
};

} // namespace kapro::crash
