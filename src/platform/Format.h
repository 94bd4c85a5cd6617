#pragma once
// Format settings of the module: decimal comma, dot grouping, short date "dd/mm/yyyy".
#include <QString>

namespace kapro {

constexpr QChar kDecimalSeparator = u',';
constexpr QChar kThousandSeparator = u'.';
inline const QString kShortDateFormat = QStringLiteral("dd/mm/yyyy");

// Shortest text of a number with the decimal comma ("1,5", "2", "-0,25").
QString formatNumber(double v);
// Parses a number written with a decimal comma or point; false when it is not a number.
bool parseNumber(const QString& text, double& out);

} // namespace kapro
