#pragma once
// The hand-over rows: the parameters the host passes to the module through kapro.kapro_session,
// written in the host's own database session just before DBSync reads (and deletes) them.
#include "HostOptions.h"

namespace kapro::host {

// USER NAME, LANGUAGE and DEFAULT COMPANY (`company`), then every --param; a --param named like one
// of the three replaces its value in place.
QList<QPair<QString, QString>> handOverParams(const HostOptions& options, const QString& userName,
                                              int company);

// The company the session works for: `requested` (--company), which must be one of the database's
// companies (else std::invalid_argument), or the database's only or first company (lowest code);
// 0 when it has none. Throws DatabaseError.
int sessionCompany(const QString& databaseName, std::optional<int> requested);
// Makes `company` the session's current company (KAPRO.PKG_KAPRO.SET_EMPRESA), as the ERP does before
// it hands its session over, now and on every new session of the connection after a lost one (a step
// of the session: see addSessionStep). Throws DatabaseError.
void setSessionCompany(const QString& databaseName, int company);

// Replaces any stale marker rows by one row per parameter ("*BDE*" + name, value, order from 1),
// through queries on the connection named databaseName. Throws DatabaseError.
void writeHandOver(const QString& databaseName, const QList<QPair<QString, QString>>& params);

} // namespace kapro::host
