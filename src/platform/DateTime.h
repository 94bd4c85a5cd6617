#pragma once
// The module's date-time: days since 30 Dec 1899, the time of day as the fraction.
#include <QDate>
#include <QDateTime>
#include <QString>

namespace kapro {

constexpr double kOneSecond = 1.0 / 86400.0;

double toDelphiDate(const QDateTime& dt); // local wall-clock time, no zone conversion
QDateTime fromDelphiDate(double days);
double delphiDate(const QDate& d);
// The local wall clock: the calendar day and the milliseconds since its midnight.
struct LocalClock {
    QDate date;
    int msecsOfDay = 0;
};
LocalClock localClock();
double nowDateTime();            // the local clock
double nowDateTimeToTheSecond(); // the local clock without the fraction of a second (a DATE)
// Short date format of the module: "dd/mm/yyyy"; with time "dd/mm/yyyy hh:mm:ss" (time omitted at midnight).
QString formatDate(double days);
QString formatDateTime(double days);
// "yyyy-MM-dd HH:mm:ss.zzz": the day and the time as stored, as a server's timestamp takes them.
QString formatIsoDateTime(double days);

} // namespace kapro
