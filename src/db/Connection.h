#pragma once
// Handle registry: connections to database files, known to the process by an opaque id.
// The host opens a connection and passes its handle to the module, which adopts it; an id the
// registry did not issue, or one already closed, is rejected with DatabaseError.
#include <QString>
#include <cstdint>

namespace kapro {

using DbHandle = std::uint32_t;

// Opens (and, when missing, creates with the full schema) the database file; ":memory:" is a fresh
// in-memory database with the schema. Throws DatabaseError naming the file on failure.
DbHandle openConnection(const QString& path);
void closeConnection(DbHandle handle);
bool isValidHandle(DbHandle handle);

} // namespace kapro
