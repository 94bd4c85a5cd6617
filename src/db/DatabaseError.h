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

} // namespace kapro
