#include "platform/DateTime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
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

// The one platform call for the local time. QDateTime's local time reads the zone again on every
// call (tzset), which the reading thread paid several times a box; localtime_r reads it once, and
// again whenever anything in the process sets it.
LocalClock localClock() {
    using namespace std::chrono;
    const system_clock::time_point now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
#ifdef Q_OS_WIN
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    return {QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
            ((local.tm_hour * 60 + local.tm_min) * 60 + std::min(local.tm_sec, 59)) * 1000 + ms};
}

double nowDateTime() {
    const LocalClock now = localClock();
    return delphiDate(now.date) + now.msecsOfDay / static_cast<double>(kMsPerDay);
}

double nowDateTimeToTheSecond() {
    const LocalClock now = localClock();
    return delphiDate(now.date) + (now.msecsOfDay - now.msecsOfDay % 1000) / static_cast<double>(kMsPerDay);
}

// The texts come from the day and the time as stored, without a local date-time: that would read
// the time zone on every call (the grid formats each date it paints, a server's statement binds each
// date it sends).
QString formatDate(double days) {
    return partes(days).first.toString(QStringLiteral("dd/MM/yyyy"));
}

QString formatDateTime(double days) {
    const auto [data, hora] = partes(days);
    if (hora.msecsSinceStartOfDay() == 0)
        return data.toString(QStringLiteral("dd/MM/yyyy"));
    return data.toString(QStringLiteral("dd/MM/yyyy ")) + hora.toString(QStringLiteral("HH:mm:ss"));
}

QString formatIsoDateTime(double days) {
    const auto [data, hora] = partes(days);
    return data.toString(QStringLiteral("yyyy-MM-dd ")) + hora.toString(QStringLiteral("HH:mm:ss.zzz"));
}

} // namespace kapro
