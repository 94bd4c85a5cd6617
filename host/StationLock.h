#pragma once
// One station, one running host: two hosts of one station on one database would read one PLC and
// one scale twice and write one printer twice. The claim lasts as long as the object (and the
// process: a killed host leaves nothing behind that keeps the next one out).
#include "db/Connection.h"

#include <QLockFile>
#include <QString>
#include <memory>

namespace kapro::host {

class StationLock {
public:
    // Claims the station on the database: on a server, an advisory lock of the host's connection
    // (`databaseName` is its TDatabase name), taken again on every new session of the connection;
    // beside a database file, a lock file. Throws DatabaseError, naming the station, when another
    // host holds it (on a new session: the statement that opened it fails so).
    StationLock(const QString& path, const QString& databaseName, const QString& station);

private:
    std::unique_ptr<QLockFile> m_file; // the file back end's
};

// The station's name as the module will report it: the session's ClientName when it names one,
// else the computer's name, upper case.
QString stationOfThisSession();

} // namespace kapro::host
