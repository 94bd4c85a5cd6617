#pragma once
// The stand-in for the ERP's database server on an embedded SQLite file: schema, server routines
// (packages and functions the module calls), and the demo plant.
#include <QString>

struct sqlite3;

namespace kapro::server {

// Creates every table, view, sequence and index the module uses; leaves existing objects alone.
// Also creates the session objects of the connection (hand-over rows, IN-clause lists).
// Throws DatabaseError with SQLite's message on failure.
void createSchema(sqlite3* db);
// Registers the server routines as SQL functions on a new connection (per-connection session state
// such as the current company lives with the registration and is freed with the connection).
void registerRoutines(sqlite3* db);
// Loads the demo plant into a database that has the schema (see README for its contents). The station
// rows are written for stationName(); file-like peripheral paths live beside the database file.
void loadDemoPlant(sqlite3* db);

// The name under which this machine works as a station: the computer name up to its first dot,
// letters a-z upper-cased (as the module's NomeEstacao reports it without a remote-desktop client).
QString stationName();

// Role passwords. "SET ROLE <role> IDENTIFIED BY <password>" succeeds only with the password
// configured for the role in that database; "kapro.senha_role" keeps a salted, iterated SHA-256 of it.
struct RoleSecret {
    QString salt;
    int iterations = 0;
    QString hash;
};
RoleSecret makeRoleSecret(const QString& password); // a fresh random salt
bool matchesRoleSecret(const RoleSecret& secret, const QString& password);
void setRolePassword(sqlite3* db, const QString& role, const QString& password); // replaces any previous one
QString generateRolePassword(); // 29 random upper-case letters and digits, a letter first

} // namespace kapro::server
