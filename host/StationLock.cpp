#include "StationLock.h"

#include "db/DatabaseError.h"
#include "db/TDatabase.h"
#include "db/TQuery.h"
#include "server/Server.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QtEndian>
#include <stdexcept>

namespace kapro::host {

namespace {

[[noreturn]] void held(const QString& station, const QString& where) {
    throw DatabaseError(QStringLiteral("a estação %1 já está em execução %2: um só kapro-host por estação "
                                       "e banco de dados (pare o outro antes, p. ex. systemctl --user "
                                       "stop kapro-station)")
                            .arg(station, where));
}

// A server's advisory locks are numbers: the station's name hashed to one, the same in every host.
qint64 lockKey(const QString& station) {
    const QByteArray digest =
        QCryptographicHash::hash(("kapro-host\n" + station).toUtf8(), QCryptographicHash::Sha256);
    return qFromBigEndian<qint64>(digest.constData());
}

} // namespace

QString stationOfThisSession() {
    const QString client = qEnvironmentVariable("ClientName").trimmed();
    return (client.size() > 3 ? client : server::stationName()).toUpper();
}

StationLock::StationLock(const QString& path, const QString& databaseName, const QString& station) {
    if (isServerDatabase(path)) {
        const TDatabase* database = TDatabase::find(databaseName);
        if (!database)
            throw DatabaseError(QStringLiteral("Banco de dados não registrado: %1").arg(databaseName));
        // The lock is the session's: a server restart or a lost connection drops it, so every new
        // session of the connection takes it again before the station's statements run there. Another
        // host that took the station meanwhile keeps it: this one's statements fail with the reason
        // (not an outage), so its run stops and records nothing until the other host is gone.
        addSessionStep(database->handle(), [databaseName, station, claimed = false]() mutable {
            TQuery q(databaseName);
            q.setSql(QStringLiteral("SELECT PG_TRY_ADVISORY_LOCK(%1) L FROM DUAL").arg(lockKey(station)));
            q.open();
            if (q.fieldByName(QStringLiteral("L")).asInteger() != 1)
                held(station, claimed ? QStringLiteral("neste banco de dados: outro kapro-host a assumiu "
                                                       "enquanto a conexão estava perdida, e esta estação "
                                                       "parou de registrar caixas")
                                      : QStringLiteral("neste banco de dados (outro kapro-host a atende)"));
            claimed = true;
        });
        return;
    }
    if (path == u":memory:")
        return;
    QString name = station;
    for (QChar& c : name)
        if (!c.isLetterOrNumber() && c != u'-' && c != u'_')
            c = u'_';
    const QString file = QFileInfo(path).absoluteFilePath() + u'.' + name + QStringLiteral(".lock");
    m_file = std::make_unique<QLockFile>(file);
    m_file->setStaleLockTime(0); // stale only when its process is gone, however long it ran
    if (m_file->tryLock(0))
        return;
    qint64 pid = 0;
    QString hostName;
    QString program;
    m_file->getLockInfo(&pid, &hostName, &program);
    held(station, QStringLiteral("neste banco de dados (processo %1, trava %2)").arg(pid).arg(file));
}

} // namespace kapro::host
