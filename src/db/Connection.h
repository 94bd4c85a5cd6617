#pragma once
// Handle registry: connections to database files, known to the process by an opaque id.
// The host opens a connection and passes its handle to the module, which adopts it; an id the
// registry did not issue, or one already closed, is rejected with DatabaseError.
#include <QString>
#include <cstdint>

namespace kapro {

using DbHandle = std::uint32_t;

// Opens an existing database file and brings its schema up to date (objects missing are created);
// ":memory:" is a fresh in-memory database with the schema. `user` is the session's database user
// (what SQL's USER returns, upper-cased); empty: the environment variable KAPRO_DB_USER, else KAPRO.
// Throws DatabaseError naming the file when it is missing, unreadable or not a database.
DbHandle openConnection(const QString& path, const QString& user = {});
// As openConnection, but creates the file when it does not exist (administration tools only).
DbHandle createDatabase(const QString& path, const QString& user = {});
// Closes the connection; throws DatabaseError for a handle never issued or already closed.
void closeConnection(DbHandle handle);
bool isValidHandle(DbHandle handle);

} // namespace kapro
