#pragma once
// Oracle's implicit conversion of a value bound as text to a number or a date, under the session's
// national-language settings (decimal comma, "dd/mm/yyyy hh24:mi:ss"); ISO dates and a decimal point
// are accepted too. Numbers and dates that are not text pass unchanged; NULL and blank give none.
#include <QString>
#include <optional>

struct sqlite3_value;

namespace kapro::server {

std::optional<double> parseNlsNumber(const QString& text); // throws "ORA-01722: invalid number"
std::optional<double> parseNlsDate(const QString& text);   // throws "ORA-01861: ..."; days since 30 Dec 1899

std::optional<double> nlsNumber(sqlite3_value* value);
std::optional<double> nlsDate(sqlite3_value* value);

} // namespace kapro::server
