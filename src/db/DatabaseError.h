#pragma once
// Every failure of the database layer: the database's own message.
#include <QString>
#include <stdexcept>

namespace kapro {

class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// A database that cannot be opened as the station's: missing, unreachable, refusing the login, without
// the schema at this version or (on a server) without orafce. The message names the database, never
// a password. Programs exit with status 3 on it.
class OpenError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

} // namespace kapro
