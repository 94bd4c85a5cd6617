#pragma once
// The subcommands of kapro-db. Each returns the process exit status and reports problems on stderr.
#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace kapro::tool {

struct InitOptions {
    QString path;
    bool demo = false;
    bool force = false;
    QString rolePasswordFile;     // INI file with [Database] RolePassword; empty: environment or generated
    QString rolePasswordOut;      // where a generated password goes; empty: the default place
    bool newRolePassword = false; // --force: a new password rather than the replaced database's
    QString confirmation;         // --yes-i-mean-NAME: the server database's name, without a terminal
};

// Creates the database (schema, role password, optionally the demo plant) beside PATH and moves it
// into place only when complete. --force keeps the replaced database's role password unless a
// password is given or a new one asked for; on a server it asks for the database's name first.
int runInit(const InitOptions& options);
// Brings a database of the station written by an earlier version up to the schema's version.
int runUpgrade(const QString& path);
// Sets the role password of an existing database (same sources as init).
int runRolePassword(const QString& path, const QString& rolePasswordFile, const QString& rolePasswordOut);
// Runs one statement, or each line of standard input, and prints query results.
int runSql(const QString& path, const std::optional<QString>& statement);

struct StationOptions {
    QString path;
    QString station;            // upper case, as the station names itself
    std::optional<int> company; // unset: the database's only or first company
    QString item;               // scale item id, "new", or empty for the station's default item
    int seconds = 5;            // station test
    QString only;               // station test --only scale|reader; empty: both
    bool create = false;        // station set --new: the station is created, and must not exist yet
    bool onStation = false;     // station set --on-station: ports must exist on this machine
    QStringList assignments;    // KEY=VALUE
};

// The station commands: the key table, the stations of the database, a station's values as it will
// use them, a change checked whole before anything is written, a few seconds of the scale and reader.
int runStationKeys();
int runStationList(const StationOptions& options);
int runStationShow(const StationOptions& options);
int runStationSet(const StationOptions& options);
int runStationTest(const StationOptions& options);

struct AlibiOptions {
    QString path;
    QString station;           // empty: every station (verify, archive) or the record's only one (show)
    std::optional<QDate> from; // verify: first day
    std::optional<QDate> to;   // verify: last day
    std::int64_t number = 0;   // show: the alibi number
    QString file;              // archive: the file written (never replaced)
    int keepMonths = 3;        // archive: entries younger than this stay out of the file
};

// The weighing record: verify it (exit 1 with the first broken entry), show one entry beside its
// box's label, archive the entries older than the retention time to a file (the record keeps them).
int runAlibiVerify(const AlibiOptions& options);
int runAlibiShow(const AlibiOptions& options);
int runAlibiArchive(const AlibiOptions& options);
// Creates the station's key of the weighing record where the station finds it, unless it exists,
// and says where it is. Throws std::runtime_error when it cannot be written.
void createStationKey(const QString& database, const QString& station);

} // namespace kapro::tool
