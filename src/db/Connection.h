#pragma once
// Handle registry: connections to databases, known to the process by an opaque id. A database is
// named by one string: an SQLite file path (":memory:" for a fresh in-memory one) or a PostgreSQL
// server's libpq connection string ("postgresql://user@host:port/dbname", "postgres://...", or
// "host=... dbname=..."). A password is never part of the name: libpq's password file and
// environment supply it.
// The host opens a connection and passes its handle to the module, which adopts it; an id the
// registry did not issue, or one already closed, is rejected with DatabaseError.
#include <QString>
#include <cstdint>
#include <functional>

namespace kapro {

using DbHandle = std::uint32_t;

// Opens an existing database file of the station: one that carries the schema's version row at the
// version this program works with. ":memory:" is a fresh in-memory database with the schema. `user`
// is the session's database user (what SQL's USER returns, upper-cased); empty: the environment
// variable KAPRO_DB_USER, else KAPRO. Throws DatabaseError naming the file when it is missing,
// unreadable, not a database, not the station's (nothing is written to it then) or at another version.
// On a server: the database must hold the schema at this version and the orafce extension; the
// failures (server down, refused login, no schema, no orafce) throw OpenError naming the database
// without its password.
DbHandle openConnection(const QString& path, const QString& user = {});
// As openConnection, but a missing or empty file becomes a new database with the schema
// (administration tools only).
DbHandle createDatabase(const QString& path, const QString& user = {});
// Brings a database of the station written by an earlier version of the program up to the schema's
// version, in one transaction; returns the version it had (0: a file from before versions were kept).
// On a server the routines are loaded again too, whatever the version. Throws DatabaseError for a
// database that is not the station's (on a server: one without the version) or is newer than the
// program.
int upgradeDatabase(const QString& path);
// Creates the schema in a database on a server and runs `fill` (the role password, the demo plant)
// on its handle, all in one transaction: a failure leaves the database as it was. A database that
// already holds the ERP schemas is refused (OpenError) unless `replace`, which drops them first.
void initServerDatabase(const QString& name, bool replace, const std::function<void(DbHandle)>& fill);
// The session's own set-up beyond the layer's (a role, the national-language settings, the current
// company, an advisory lock): `step` runs now on the connection of `handle`, and again, with the other
// steps in the order they were added, on every new session the connection opens after it lost one,
// before any other statement runs there. A reconnection thus redoes what the first connect did. A step
// that fails now is not kept (its failure is thrown). When one fails on a new session, no statement
// runs in that session: the one that opened it fails with the step's error, and a later one tries a new
// session. Returns an id for removeSessionStep. Throws DatabaseError for a handle never issued or closed.
int addSessionStep(DbHandle handle, std::function<void()> step);
void removeSessionStep(DbHandle handle, int id); // no effect for a closed handle or an unknown id
// Closes the connection; throws DatabaseError for a handle never issued or already closed.
void closeConnection(DbHandle handle);
bool isValidHandle(DbHandle handle);
// Whether the name is a server's connection string rather than a file path.
bool isServerDatabase(const QString& name);

} // namespace kapro
