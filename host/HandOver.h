#pragma once
// The hand-over rows: the parameters the host passes to the module through kapro.kapro_session,
// written in the host's own database session just before DBSync reads (and deletes) them.
#include "HostOptions.h"

namespace kapro::host {

// USER NAME, LANGUAGE and DEFAULT COMPANY, then every --param; a --param named like one of the
// three replaces its value in place.
QList<QPair<QString, QString>> handOverParams(const HostOptions& options, const QString& userName);

// Replaces any stale marker rows by one row per parameter ("*BDE*" + name, value, order from 1),
// through queries on the connection named databaseName. Throws DatabaseError.
void writeHandOver(const QString& databaseName, const QList<QPair<QString, QString>>& params);

} // namespace kapro::host
