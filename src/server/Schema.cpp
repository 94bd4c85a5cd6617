#include "platform/Resources.h"
#include "server/Server.h"
#include "server/Sqlite.h"

#include <QCryptographicHash>
#include <QtEndian>

namespace kapro::server {

namespace {

// A fingerprint of the schema script, kept in the file's user_version: a file that already has this
// schema is not touched again (no write, no lock) when a connection opens it.
int fingerprint(const QString& script) {
    const QByteArray h = QCryptographicHash::hash(script.toUtf8(), QCryptographicHash::Sha256);
    const quint32 value = qFromBigEndian<quint32>(h.constData()) & 0x7FFFFFFF;
    return value == 0 ? 1 : static_cast<int>(value);
}

} // namespace

void createSchema(sqlite3* db) {
    const QString schema = resourceText(QStringLiteral(":/server/sql/schema.sql"));
    const int version = fingerprint(schema);
    Statement current(db, "PRAGMA main.user_version");
    if (!current.step() || current.integer(0) != version) {
        execScript(db, schema);
        execScript(db, QStringLiteral("PRAGMA main.user_version = %1").arg(version));
    }
    execScript(db, resourceText(QStringLiteral(":/server/sql/session.sql")));
}

} // namespace kapro::server
