#pragma once
// The database opened as the component "Data_Base" (the name the module's own statements and loader
// use) for the life of a command.
#include "db/Connection.h"
#include "db/TDatabase.h"

namespace kapro::tool {

inline const QString kBase = QStringLiteral("Data_Base");

class Sessao {
public:
    explicit Sessao(const QString& path) : m_database(kBase) {
        m_handle = openConnection(path);
        m_database.adoptHandle(m_handle);
    }
    ~Sessao() {
        m_database.releaseHandle();
        closeConnection(m_handle);
    }
    Sessao(const Sessao&) = delete;
    Sessao& operator=(const Sessao&) = delete;

private:
    TDatabase m_database;
    DbHandle m_handle = 0;
};

} // namespace kapro::tool
