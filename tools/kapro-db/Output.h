#pragma once
// Text form of query results for the administrator's tool: tab-separated fields, Null empty,
// numbers in their shortest form with ".", date-times "YYYY-MM-DD HH:MM:SS".
#include "db/TQuery.h"

#include <QString>
#include <cstdio>

namespace kapro::tool {

QString formatDateTime(double days); // rounded to the second
QString formatValue(const Variant& value, FieldKind kind);
QString headerLine(const TQuery& query);
QString rowLine(const TQuery& query); // the current row

void printLine(const QString& line, FILE* stream = stdout); // UTF-8, with its newline
int fail(const QString& message);                           // "kapro-db: message" on stderr; returns 1

} // namespace kapro::tool
