#pragma once
// A database that cannot be reached or cannot take writes for now: the server restarted or went away,
// the network dropped, the embedded file's disk is full, read-only or failing, the file is locked by
// another writer for longer than the wait. Such a failure passes; the station pauses and tries again
// instead of ending the run. Any thread.
#include "db/DatabaseError.h"

namespace kapro {

// Whether the failure is one of those: PostgreSQL's connection classes (08xxx), the server shutting
// down (57P01-57P03), insufficient resources (53xxx), an I/O error (58030), a read-only transaction
// (25006), a lock not obtained (55P03); the embedded back end names its busy, full, read-only and I/O
// failures with the same states.
bool isOutage(const DatabaseError& e);

// Process-wide bookkeeping of outages, kept by the database layer on every statement: the number of
// the current outage (it grows by one when a statement fails with an outage after the database last
// answered), and whether the database answered the last statement. A handler that warns the operator
// remembers the number it warned about, so one outage shows one message.
int outageNumber();
bool inOutage();
void noteOutage();
void noteAnswered();

} // namespace kapro
