/*
 * Turns query results and messages into the tool's text output. headerLine and rowLine walk the
 * fields in the same index order, so names and values line up, and rowLine passes each value
 * through formatValue with its field's type.
 */
#include "Output.h"

#include <QDate>
#include <QLocale>
#include <QStringList>
#include <QTime>
#include <cmath>

namespace kapro::tool {

QString formatDateTime(double days) {
    // Rounded before the split into day and time, so 0.999999 becomes 86400 seconds: the next day
    // at 00:00:00.
    const auto seconds = static_cast<qint64>(std::llround(days * 86400.0));
    // Rounds down for negative counts too, keeping the time of day in 0..86399: -1 second gives
    // day -1 and second 86399, printed as 1899-12-29 23:59:59.
    const qint64 day = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    const qint64 secondOfDay = seconds - day * 86400;
    const QDate date = QDate(1899, 12, 30).addDays(day);
    const QTime time = QTime(0, 0).addSecs(static_cast<int>(secondOfDay));
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           time.toString(QStringLiteral("HH:mm:ss"));
}

QString formatValue(const Variant& value, FieldKind kind) {
    if (value.isEmptyOrNull())
        return {};
    if (value.isDate() || (kind == FieldKind::DateTime && value.isNumeric()))
        return formatDateTime(value.toDouble());
    if (value.isInteger())
        return QString::number(value.toInt64());
    if (value.isFloat()) {
        QString text = QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
        // Negative zero would otherwise show its sign.
        return text == u"-0" ? QStringLiteral("0") : text;
    }
    if (value.kind() == Variant::Kind::Boolean)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return value.toString();
}

QString headerLine(const TQuery& query) {
    QStringList names;
    for (int i = 0; i < query.fieldCount(); ++i)
        names << query.field(i).fieldName();
    return names.join(QLatin1Char('\t'));
}

QString rowLine(const TQuery& query) {
    QStringList fields;
    for (int i = 0; i < query.fieldCount(); ++i)
        fields << formatValue(query.field(i).value(), query.field(i).dataType());
    return fields.join(QLatin1Char('\t'));
}

void printLine(const QString& line, FILE* stream) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stream);
}

int fail(const QString& message) {
    printLine(QStringLiteral("kapro-db: ") + message, stderr);
    return 1;
}

} // namespace kapro::tool
