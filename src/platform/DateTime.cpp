#include "platform/DateTime.h"

#include <cmath>

namespace kapro {

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;
} // namespace

double delphiDate(const QDate& d) { return static_cast<double>(kEpoch.daysTo(d)); }

double toDelphiDate(const QDateTime& dt) {
    return delphiDate(dt.date()) + dt.time().msecsSinceStartOfDay() / static_cast<double>(kMsPerDay);
}

QDateTime fromDelphiDate(double days) {
    // Negative values carry the time as a positive fraction, as the original platform does.
    const double whole = std::trunc(days);
    const double frac = std::fabs(days - whole);
    qint64 ms = std::llround(frac * kMsPerDay);
    qint64 day = static_cast<qint64>(whole);
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        day += days < 0 ? -1 : 1;
    }
    return QDateTime(kEpoch.addDays(day), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

double nowDateTime() { return toDelphiDate(QDateTime::currentDateTime()); }

QString formatDate(double days) { return fromDelphiDate(days).date().toString(QStringLiteral("dd/MM/yyyy")); }

QString formatDateTime(double days) {
    const QDateTime dt = fromDelphiDate(days);
    if (dt.time().msecsSinceStartOfDay() == 0)
        return formatDate(days);
    return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

} // namespace kapro
