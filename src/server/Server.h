#pragma once
// The stand-in for the ERP's database server on an embedded SQLite file: schema, server routines
// (packages and functions the module calls), and the demo plant.
#include "db/Connection.h"

#include <QString>

struct sqlite3;

namespace kapro::server {

// The schema's version. A database of the station carries it in the one row of
// "kapro.versao_esquema", written when the database is created: a file without that row is not
// the station's database, and the layer opens no such file.
int schemaVersion();                  // the version this program creates and works with
int storedSchemaVersion(sqlite3* db); // the version a database carries, 0 when none; reads only
// The PostgreSQL script that brings a server's database of `version` (1 or more, below
// schemaVersion()) to the next: the twin of the embedded file's step.
QString serverUpgradeStep(int version);
// The PostgreSQL script of the weighing record, part of a new server database (and its last step).
QString serverWeighingRecord();
// Creates every table, view, sequence and index the module uses in a new database, and its version
// row, as one transaction. Throws DatabaseError with SQLite's message on failure.
void createSchema(sqlite3* db);
// Why a database cannot be upgraded (not the station's, or newer than the program); empty when it
// can. Reads only.
QString upgradeRefusal(sqlite3* db);
// Brings an older database of the station up to schemaVersion(), step by step, in one transaction;
// returns the version it had (0: a file of the station written before versions were kept). Throws
// DatabaseError with upgradeRefusal() when it cannot.
int upgradeSchema(sqlite3* db);
// Creates the running totals of lot entries and their triggers where missing, and sums every total
// again from the rows (for a bulk load that dropped the triggers). Run it inside a transaction.
void refreshRunningTotals(sqlite3* db);
// The connection's session objects (hand-over rows, IN-clause lists): on every connection.
void createSessionObjects(sqlite3* db);
// Registers the server routines as SQL functions on a new connection (per-connection session state
// such as the current company lives with the registration and is freed with the connection).
void registerRoutines(sqlite3* db);
// Loads the demo plant into a database that has the schema (see README for its contents), all or
// nothing, on either back end. The station rows are written for stationName(); file-like peripheral
// paths live beside the database file (in the temporary folder for a server's).
void loadDemoPlant(DbHandle handle);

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
// Replaces any previous password of the role, on either back end.
void setRolePassword(DbHandle handle, const QString& role, const QString& password);
// The same with a secret as another database keeps it (a password kept across a new schema).
void setRoleSecret(DbHandle handle, const QString& role, const RoleSecret& secret);
QString generateRolePassword(); // 29 random upper-case letters and digits, a letter first
// The module states the password unquoted in SET ROLE, so it must be a plain word there: an ASCII
// letter, then letters, digits, _, $ or #, at most 30 characters. The module and the administrator's
// tool both refuse any other password with this rule.
bool isValidRolePassword(const QString& password);

} // namespace kapro::server
