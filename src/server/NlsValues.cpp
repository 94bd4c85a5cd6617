/*
 * Turns values that SQLite hands over into numbers and day counts. nlsNumber and nlsDate both go
 * through convert, which gives text to the parser it was passed and takes other non-null values as
 * doubles. The parsers also work on a plain QString; blank text gives no value, and text they
 * cannot read throws.
 */
#include "server/NlsValues.h"

#include "platform/DateTime.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <sqlite3.h>
#include <stdexcept>

namespace kapro::server {

namespace {

QString textOf(sqlite3_value* v) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

} // namespace

std::optional<double> parseNlsNumber(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // "1.234,5" becomes "1234.5"; without a comma the dot is the decimal point, so "1.234" is
    // 1.234, not 1234.
    if (t.contains(QLatin1Char(','))) // decimal comma: dots group the digits
        t = t.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok)
        throw std::runtime_error("ORA-01722: invalid number");
    return value;
}

std::optional<double> parseNlsDate(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const qsizetype split = t.indexOf(QRegularExpression(QStringLiteral("[ T]")));
    const QString datePart = split < 0 ? t : t.left(split);
    const QString timePart = split < 0 ? QString() : t.mid(split + 1).trimmed();
    QDate date = QDate::fromString(datePart, QStringLiteral("dd/MM/yyyy"));
    if (!date.isValid())
        date = QDate::fromString(datePart, QStringLiteral("yyyy-MM-dd"));
    QTime time(0, 0);
    if (!timePart.isEmpty()) {
        time = QTime::fromString(timePart, QStringLiteral("HH:mm:ss"));
        if (!time.isValid())
            time = QTime::fromString(timePart, QStringLiteral("HH:mm"));
    }
    if (!date.isValid() || !time.isValid())
        throw std::runtime_error("ORA-01861: literal does not match format string");
    // The time is a fraction of the day: "31/12/1899 06:00" is day 1 plus 21600000 / 86400000, so
    // 1.25. A date alone means midnight.
    return delphiDate(date) + time.msecsSinceStartOfDay() / 86400000.0;
}

namespace {

std::optional<double> convert(sqlite3_value* value, std::optional<double> (*parse)(const QString&)) {
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_TEXT:
        return parse(textOf(value));
    // Integers and reals get here; so does a blob, converted by SQLite's own rules.
    default:
        return sqlite3_value_double(value);
    }
}

} // namespace

std::optional<double> nlsNumber(sqlite3_value* value) {
    return convert(value, parseNlsNumber);
}

std::optional<double> nlsDate(sqlite3_value* value) {
    return convert(value, parseNlsDate);
}

} // namespace kapro::server
