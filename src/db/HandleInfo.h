#pragma once
// What a program may learn about an open handle beyond running statements on it.
#include "db/Connection.h"

#include <QString>

namespace kapro {

// The database of an open handle as messages show it (a server's without its password); throws
// DatabaseError for a handle never issued or closed.
QString databaseNameOf(DbHandle handle);

} // namespace kapro
