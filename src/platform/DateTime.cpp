#include "platform/DateTime.h"

#include <cmath>
#include <utility>

namespace kapro {

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;
} // namespace

double delphiDate(const QDate& d) {
    return static_cast<double>(kEpoch.daysTo(d));
}

double toDelphiDate(const QDateTime& dt) {
    return delphiDate(dt.date()) + dt.time().msecsSinceStartOfDay() / static_cast<double>(kMsPerDay);
}

namespace {

// The calendar day and the time of day of a date-time. Negative values carry the time as a
// positive fraction, as the original platform does.
std::pair<QDate, QTime> partes(double days) {
    const double whole = std::trunc(days);
    const double frac = std::fabs(days - whole);
    qint64 ms = std::llround(frac * kMsPerDay);
    qint64 day = static_cast<qint64>(whole);
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        day += days < 0 ? -1 : 1;
    }
    return {kEpoch.addDays(day), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms))};
}

} // namespace

QDateTime fromDelphiDate(double days) {
    const auto [data, hora] = partes(days);
    return QDateTime(data, hora);
}

double nowDateTime() {
    return toDelphiDate(QDateTime::currentDateTime());
}

// The texts come from the day and the time as stored, without a local date-time: that would read
// the time zone on every call (the grid formats each date it paints).
QString formatDate(double days) {
    return partes(days).first.toString(QStringLiteral("dd/MM/yyyy"));
}

QString formatDateTime(double days) {
    const auto [data, hora] = partes(days);
    if (hora.msecsSinceStartOfDay() == 0)
        return data.toString(QStringLiteral("dd/MM/yyyy"));
    return data.toString(QStringLiteral("dd/MM/yyyy ")) + hora.toString(QStringLiteral("HH:mm:ss"));
}

} // namespace kapro
