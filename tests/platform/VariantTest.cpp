/*
 * Checks how variants keep their kind and convert to text and numbers, how dates map to a count of
 * days held in a double, and how numbers are formatted and parsed. Dates reach the variant as
 * those day counts, so the expected texts in the variant cases also depend on the date conversions
 * tested further down. The cases share no fixture, but the clock case changes the process's TZ
 * variable and has to put it back.
 */
#include "platform/Variant.h"
#include "platform/DateTime.h"
#include "platform/Format.h"

#include <cmath>
#include <ctime>
#include <gtest/gtest.h>

namespace kapro {
namespace {

TEST(Variant, NullDiffersFromZeroFromEmptyTextAndFromUnassigned) {
    const Variant null = Variant::null();
    EXPECT_TRUE(null.isNull());
    EXPECT_FALSE(null == Variant(0));
    EXPECT_FALSE(null == Variant(QString()));
    EXPECT_FALSE(null == Variant());
    EXPECT_TRUE(null == Variant::null());
    EXPECT_FALSE(Variant(QString()).isEmptyOrNull()); // an empty text is a value
    // Conversion is lenient where comparison is strict: null reads as empty text and as 0.0, yet
    // equals neither.
    EXPECT_EQ(null.toString(), QString());
    EXPECT_EQ(null.toDouble(), 0.0);
}

TEST(Variant, KindsAreKept) {
    EXPECT_TRUE(Variant::ofKind(Variant::Kind::SmallInt, std::int64_t{3}).isInteger());
    EXPECT_TRUE(Variant::ofKind(Variant::Kind::Currency, 2.5).isFloat());
    EXPECT_TRUE(Variant::dateTime(46000.5).isDate());
    EXPECT_EQ(Variant::ofKind(Variant::Kind::String, QStringLiteral("a")).kind(), Variant::Kind::String);
    EXPECT_EQ(Variant(true).kind(), Variant::Kind::Boolean);
}

TEST(Variant, TextFormsUseTheDecimalCommaAndTheShortDate) {
    EXPECT_EQ(Variant(3.5).toString(), QStringLiteral("3,5"));
    EXPECT_EQ(Variant(-0.25).toString(), QStringLiteral("-0,25"));
    EXPECT_EQ(Variant(2.0).toString(), QStringLiteral("2"));
    EXPECT_EQ(Variant(42).toString(), QStringLiteral("42"));
    EXPECT_EQ(Variant::dateTime(delphiDate(QDate(2026, 12, 15))).toString(), QStringLiteral("15/12/2026"));
    // The fraction is the part of the day, 0.75 * 24 = 18 hours; a whole number, as above, shows
    // no time.
    EXPECT_EQ(Variant::dateTime(delphiDate(QDate(2026, 12, 15)) + 0.75).toString(),
              QStringLiteral("15/12/2026 18:00:00"));
}

TEST(Variant, TextConvertsToNumbersWithCommaOrPointAndRefusesOtherText) {
    EXPECT_DOUBLE_EQ(Variant(QStringLiteral("1,5")).toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(Variant(QStringLiteral(" 2.25 ")).toDouble(), 2.25);
    EXPECT_EQ(Variant(QStringLiteral("12")).toInt(), 12);
    // Unreadable text throws, unlike null, which converts to zero.
    EXPECT_THROW(Variant(QStringLiteral("abc")).toDouble(), std::runtime_error);
    EXPECT_EQ(Variant(2.5).toInt(), 3); // rounds, as the original platform does
}

TEST(DateTime, DaysCountFromThe30thOfDecember1899) {
    EXPECT_EQ(delphiDate(QDate(1899, 12, 30)), 0.0);
    EXPECT_EQ(delphiDate(QDate(1900, 1, 1)), 2.0);
    EXPECT_EQ(delphiDate(QDate(2026, 12, 15)), 46371.0);
    const QDateTime noonAndAQuarter(QDate(2026, 12, 15), QTime(12, 15));
    EXPECT_DOUBLE_EQ(toDelphiDate(noonAndAQuarter), 46371.0 + (12 * 60 + 15) / 1440.0);
    // 735 / 1440 has no exact binary form, so this exact match holds only if the way back absorbs
    // the rounding error.
    EXPECT_EQ(fromDelphiDate(toDelphiDate(noonAndAQuarter)), noonAndAQuarter);
    // before the epoch the time is a positive fraction: -1.25 is 29 Dec 1899 06:00
    EXPECT_EQ(fromDelphiDate(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    // A server's timestamp text: the day and time as stored, to the millisecond (rounded into the
    // next day at the last one).
    EXPECT_EQ(formatIsoDateTime(46371.0 + (12 * 3600 + 15 * 60 + 1.5) / 86400.0),
              QStringLiteral("2026-12-15 12:15:01.500"));
    EXPECT_EQ(formatIsoDateTime(-1.25), QStringLiteral("1899-12-29 06:00:00.000"));
    // About 9 microseconds short of midnight: the rounding has to carry into the date, not stop at
    // 24:00.
    EXPECT_EQ(formatIsoDateTime(46371.9999999999), QStringLiteral("2026-12-16 00:00:00.000"));
}

// The local clock is the zone's wall clock, whatever the zone (a half-hour offset too), and follows
// a zone set while the process runs.
TEST(DateTime, TheLocalClockIsTheZonesWallClock) {
    const QByteArray anterior = qgetenv("TZ");
    for (const char* zona : {"UTC", "America/Sao_Paulo", "Asia/Kolkata"}) {
        qputenv("TZ", zona);
        // Makes the C library read the changed TZ again.
        tzset();
        const double relogio = nowDateTime();
        const double segundo = nowDateTimeToTheSecond();
        const double qt = toDelphiDate(QDateTime::currentDateTime());
        EXPECT_NEAR(relogio, qt, 2 * kOneSecond) << zona;
        EXPECT_NEAR(segundo, qt, 2 * kOneSecond) << zona;
        // A count of whole seconds must come out near an integer; the tolerance covers the
        // rounding of day fractions.
        EXPECT_NEAR(std::round(segundo / kOneSecond), segundo / kOneSecond, 1e-4) << zona;
    }
    // A null array means TZ was unset, which differs from set but empty, so each is restored its
    // own way.
    anterior.isNull() ? qunsetenv("TZ") : qputenv("TZ", anterior);
    tzset();
}

TEST(Format, ShortestNumberTextAndParsing) {
    // The sum is 0.30000000000000004 as a double; the text must hide that error.
    EXPECT_EQ(formatNumber(0.1 + 0.2), QStringLiteral("0,3"));
    EXPECT_EQ(formatNumber(1234567.5), QStringLiteral("1234567,5"));
    EXPECT_EQ(formatNumber(-3), QStringLiteral("-3"));
    double v = 0;
    EXPECT_TRUE(parseNumber(QStringLiteral("-1,25"), v));
    EXPECT_EQ(v, -1.25);
    EXPECT_FALSE(parseNumber(QStringLiteral(""), v));
    EXPECT_FALSE(parseNumber(QStringLiteral("1,2,3"), v));
    EXPECT_FALSE(parseNumber(QStringLiteral("inf"), v));
}

} // namespace
} // namespace kapro
