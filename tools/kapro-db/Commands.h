#pragma once
// The subcommands of kapro-db. Each returns the process exit status and reports problems on stderr.
#include <QString>
#include <optional>

namespace kapro::tool {

struct InitOptions {
    QString path;
    bool demo = false;
    bool force = false;
    QString rolePasswordFile; // INI file with [Database] RolePassword; empty: environment or generated
};

// Creates the database (schema, role password, optionally the demo plant) beside PATH and moves it
// into place only when complete.
int runInit(const InitOptions& options);
// Brings a database of the station written by an earlier version up to the schema's version.
int runUpgrade(const QString& path);
// Sets the role password of an existing database (same sources as init).
int runRolePassword(const QString& path, const QString& rolePasswordFile);
// Runs one statement, or each line of standard input, and prints query results.
int runSql(const QString& path, const std::optional<QString>& statement);

} // namespace kapro::tool
