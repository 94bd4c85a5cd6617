#pragma once
// Every failure of the database layer: the database's own message and, where the database names
// the condition, its five-character SQLSTATE.
#include <QString>
#include <stdexcept>

namespace kapro {

class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message, const QString& sqlState = {},
                           const QString& constraint = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_sqlState(sqlState),
          m_constraint(constraint) {}
    const QString& message() const { return m_message; }
    // "40P01" deadlock, "40001" serialization failure, "23505" unique violation...; empty when the
    // failure is not the database's (a lost connection, a parameter without value).
    const QString& sqlState() const { return m_sqlState; }
    // The rule that fired, where the server names it ("ux_producao_automatica_sucesso",
    // "lote_entrada_pkey"); empty otherwise (the embedded file never names it).
    const QString& constraint() const { return m_constraint; }

private:
    QString m_message;
    QString m_sqlState;
    QString m_constraint;
};

// A database that cannot be opened as the station's: missing, unreachable, refusing the login, without
// the schema at this version or (on a server) without orafce. The message names the database, never
// a password. Programs exit with status 3 on it.
class OpenError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

} // namespace kapro
