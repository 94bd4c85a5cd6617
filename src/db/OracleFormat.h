#pragma once
// Oracle's conversions between numbers, date-times (days since 30 Dec 1899) and text, as pure
// functions: format models of TO_CHAR / TO_NUMBER / TO_DATE, ROUND and TRUNC on decimal digits.
#include <QString>
#include <stdexcept>

namespace kapro::oracle {

// The session's NLS_NUMERIC_CHARACTERS: decimal comma and dot for digit groups (set by the
// ERP's KAPRO.SET_NLS_PARAMETERS on every session).
struct NumericChars {
    QChar decimal = u',';
    QChar group = u'.';
};

// A format model or conversion the function cannot take; what() is the Oracle error text.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "NLS_NUMERIC_CHARACTERS=',.'" (the third argument of TO_CHAR / TO_NUMBER).
NumericChars parseNlsParameter(const QString& text); // throws FormatError

// Half away from zero / toward zero at `digits` decimal places (negative: left of the point),
// on the decimal value the double stands for (1.005 rounds to 1.01, as Oracle's NUMBER does).
double roundDecimal(double v, int digits);
double truncDecimal(double v, int digits);

// Whether a TO_CHAR model formats a date-time rather than a number.
bool isDateModel(const QString& model);

QString numberToText(double v, NumericChars nls);                                 // TO_CHAR(n)
QString numberToChar(double v, const QString& model, NumericChars nls);           // throws FormatError
double charToNumber(const QString& text, const QString& model, NumericChars nls); // throws FormatError

inline const QString kDefaultDateModel = QStringLiteral("DD/MM/YYYY HH24:MI:SS");
QString dateToChar(double days, const QString& model);        // throws FormatError
double charToDate(const QString& text, const QString& model); // throws FormatError
double truncDate(double days, const QString& model);          // TRUNC(date, 'MM') etc.; throws FormatError

} // namespace kapro::oracle
