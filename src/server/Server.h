#pragma once
// The stand-in for the ERP's database server on an embedded SQLite file: schema, server routines
// (packages and functions the module calls), and the demo plant.
struct sqlite3;

namespace kapro::server {

// Creates every table, view, sequence and index the module uses; leaves existing objects alone.
void createSchema(sqlite3* db);
// Registers the server routines as SQL functions on a new connection (per-connection session state
// such as the current company lives with the registration and is freed with the connection).
void registerRoutines(sqlite3* db);
// Loads the demo plant into a database that has the schema (see README for its contents).
void loadDemoPlant(sqlite3* db);

} // namespace kapro::server
