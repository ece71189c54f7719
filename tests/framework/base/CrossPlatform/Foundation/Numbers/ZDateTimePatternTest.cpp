/*
 * Covers the way from a number to a date, time or degree text. Seconds since the epoch become a
 * local QDateTime, a pattern is cut into tokens, and the fields are written in the digits and
 * names of the current number language. ZNumberFormatter does this through its output modes: the
 * date modes choose a pattern by index, and the degrees mode picks its prefix from the upper
 * range. Language and time zone are shared state, so tests that depend on them set them up through
 * scoped objects before formatting.
 */
#include "Foundation/Numbers/ZDateTimePattern.h"
#include "Foundation/Numbers/ZNumberConventions.h"
#include "Foundation/Numbers/ZNumberFormatter.h"
#include "Foundation/Numbers/ZNumberText.h"
#include "Platform/ILocalTime.h"
#include "fakes/ScopedNumberLanguage.h"
#include "fakes/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct PatternCase
{
    const char* pattern;
    QDateTime dateTime;
    const char* expected;
};

// Names no time zone, so Qt takes the fields as local time.
QDateTime At(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

TEST(DateTimePatternTest, WritesEachFieldAsThePatternSays)
{
    // A run of letters is cut into the longest fields it can give, and what remains is read
    // afresh: "yyy" is a two-digit year and a literal y, "ddddd" a day name and a day number. A
    // letter in plain text can also be a field, as the a in "Day" shows. The half-day marker
    // switches h to the 12-hour clock, where 13:07 becomes 1:07, but midnight is still written as
    // 0.
    const PatternCase cases[] = {
        {"dd/MM/yyyy", At(2018, 3, 5, 10, 0), "05/03/2018"},
        {"d.M.yy", At(2018, 3, 5, 10, 0), "5.3.18"},
        {"h:mm a", At(2018, 3, 5, 0, 7), "0:07 !am!"},
        {"h:mm a", At(2018, 3, 5, 13, 7), "1:07 !pm!"},
        {"h:mm A", At(2018, 3, 5, 12, 30), "12:30 !PM!"},
        {"hh:mm", At(2018, 3, 5, 13, 7), "13:07"}, // no half-day marker: 24 hours
        {"HH:mm:ss", At(2018, 3, 5, 9, 5, 3), "09:05:03"},
        {"H:m:s", At(2018, 3, 5, 9, 5, 3), "9:5:3"},
        {"ddd MMM", At(2018, 2, 1, 9, 0), "!Thur !Feb!"},
        {"dddd, MMMM d", At(2018, 12, 2, 9, 0), "!Sunday!, !December! 2"},
        {"yyy", At(2018, 3, 5, 9, 0), "18y"},
        {"y", At(2018, 3, 5, 9, 0), "y"},
        {"ddddd", At(2018, 3, 5, 9, 0), "!Monday!5"},
        {"Day: dd", At(2018, 3, 5, 9, 0), "D!am!y: 05"},
        {"", At(2018, 3, 5, 9, 0), ""},
    };
    for (const PatternCase& c : cases)
        EXPECT_EQ(FormatDateTime(c.dateTime, QString::fromUtf8(c.pattern)), c.expected) << c.pattern;
    EXPECT_EQ(FormatDateTime(QDateTime(), QStringLiteral("dd/MM/yyyy")), "");
    // 30 February does not exist, so Qt holds this as an invalid date and the text is empty.
    EXPECT_EQ(FormatDateTime(QDateTime(QDate(2018, 2, 30), QTime(1, 0)), QStringLiteral("dd")), "");
}

TEST(DateTimePatternTest, TokenizerCutsLongRunsAndKeepsLiterals)
{
    // Code 0 stands for a literal, whose text is filed under the token's index. Here ", " is token
    // 2, the spare y is token 4, the space is token 5 and the colon is token 7, which makes four
    // literals among ten tokens.
    const ZDateTimeTokens tokens = TokenizeDateTimePattern(QStringLiteral("ddddd, yyy hh:mma"));
    EXPECT_EQ(tokens.codes, (QVector<int>{4, 1, 0, 9, 0, 0, 12, 0, 16, 20}));
    EXPECT_EQ(tokens.literals.size(), 4);
    EXPECT_EQ(tokens.literals.value(2), ", ");
    EXPECT_EQ(tokens.literals.value(4), "y");
    EXPECT_EQ(tokens.literals.value(5), " ");
    EXPECT_EQ(tokens.literals.value(7), ":");
    EXPECT_TRUE(tokens.twelveHour);
    EXPECT_FALSE(TokenizeDateTimePattern(QStringLiteral("HH:mm")).twelveHour);
}

TEST(DateTimePatternTest, DateFieldsUseNativeDigitsAndTimeFieldsAscii)
{
    ScopedNumberLanguage native("enu", ScopedNumberLanguage::ArabicIndicDigits());
    EXPECT_EQ(FormatDateTime(At(2018, 3, 5, 9, 7), QStringLiteral("dd/MM HH:mm")),
              QString::fromUtf8("٠٥/٠٣ 09:07"));
}

TEST(DateTimePatternTest, SecondsSinceTheEpochBecomeLocalTime)
{
    EXPECT_EQ(DateTimeFromSeconds(0).toMSecsSinceEpoch(), 0);
    // Compared in UTC, so the check holds in whatever zone the test runs.
    EXPECT_EQ(DateTimeFromSeconds(1520240400).toUTC(), QDateTime(QDate(2018, 3, 5), QTime(9, 0), Qt::UTC));
    // The extremes do not fit into 64 bits once turned into milliseconds, the unit QDateTime
    // counts in. They must give an invalid result, not a wrapped date.
    EXPECT_FALSE(DateTimeFromSeconds(std::numeric_limits<qint64>::max()).isValid());
    EXPECT_FALSE(DateTimeFromSeconds(std::numeric_limits<qint64>::min()).isValid());
    // The two clock readings are taken one after the other, so the second may change between them.
    EXPECT_LE(qAbs(CurrentDateTime().secsTo(QDateTime::currentDateTime())), 1);
}

// Qt 5 reads local time before 1970 without daylight saving and with the
// zone's standard offset: New York's summer of 1959 came out an hour early,
// Kolkata's +06:30 of 1941 half an hour early. Expected readings from zdump -v.
TEST(DateTimePatternTest, LocalTimeOfEveryYearFollowsTheZoneDatabase)
{
    ScopedNumberLanguage english("enu");
    // Offsets are in seconds east of UTC: -331459200 is 16:00 UTC, and -14400 takes off four hours
    // to give 12:00. The 2050 row lies beyond what a signed 32-bit count of seconds can reach.
    struct Case
    {
        const char* zone;
        qint64 seconds;
        const char* expected;
        int offset;
    } cases[] = {
        {"America/New_York", -331459200, "01/07/1959 12:00", -14400},
        {"Asia/Kolkata", -887652000, "15/11/1941 12:30", 23400},
        {"America/New_York", 1520240400, "05/03/2018 04:00", -18000},
        {"Asia/Kolkata", 2540304000, "01/07/2050 21:30", 19800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        ScopedTimeZone zone(c.zone);
        const QDateTime local = DateTimeFromSeconds(c.seconds);
        ASSERT_TRUE(local.isValid());
        EXPECT_EQ(FormatDateTime(local, QStringLiteral("dd/MM/yyyy HH:mm")).toStdString(), c.expected);
        EXPECT_EQ(local.offsetFromUtc(), c.offset);
        // The text alone could be right while the offset is wrong, and then the way back would
        // lead to another instant. So text, offset and instant are all checked.
        EXPECT_EQ(local.toSecsSinceEpoch(), c.seconds);
    }
}

TEST(DateTimePatternTest, AnInstantTheSystemCannotReadIsNoDateTime)
{
    // Stands in for the system and refuses to convert any instant.
    class NoLocalTime : public ILocalTime
    {
    public:
        bool ToLocal(qint64, ZLocalDateTime&) const override { return false; }
    };
    EXPECT_FALSE(DateTimeFromSeconds(0, NoLocalTime()).isValid());
}

TEST(DateTimeModeTest, DateModesWriteTheSelectedPattern)
{
    ScopedNumberLanguage english("enu");
    // Built from local fields and turned back into local time by the formatter, so the expected
    // texts do not depend on the zone of the machine.
    const double seconds = double(QDateTime(QDate(2018, 3, 5), QTime(14, 30, 15)).toSecsSinceEpoch());
    // The index chooses the pattern; 0 and 42 choose none and give an empty text. So does 1e300,
    // which is far more than a 64-bit count of seconds can hold.
    struct Case
    {
        int mode;
        int index;
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {4, 1, seconds + 0.9, "03/05/2018 02:30:15 !pm!"}, // fractions of a second are cut
        {6, 8, seconds, "03/05/2018"},
        {4, 5, seconds, "02:30:15 !pm!"},
        {4, 7, seconds, "!Mon! 03/05/2018"},
        {4, 0, seconds, ""},
        {4, 42, seconds, ""}, // outside the list
        {4, 2, 1e300, ""},    // beyond the calendar
        {4, 2, -1e300, ""},
    };
    for (const Case& c : cases) {
        ZNumberFormatter formatter;
        formatter.SetOutputFormatMode(c.mode);
        formatter.SetDateTimeFormatIndex(c.index);
        EXPECT_EQ(formatter.GetText(c.value), c.expected) << c.index;
    }
    ZNumberFormatter epoch;
    epoch.SetOutputFormatMode(ZNumberFormatter::DateTime);
    epoch.SetDateTimeFormatIndex(2);
    // The epoch falls in 1969 or 1970 depending on the local zone, so the expected year is
    // computed and not written down.
    EXPECT_EQ(epoch.GetText(0.0), QString::number(QDateTime::fromSecsSinceEpoch(0).date().year()));
    // NaN has a text of its own, unlike values beyond the calendar, which come out empty.
    EXPECT_EQ(epoch.GetText(std::nan("")), ZNumberConventions::NotANumberText);
}

TEST(DegreesModeTest, WritesHemisphereDegreesAndMinutes)
{
    ScopedNumberLanguage english("enu");
    // An upper range of 90 gives N or S, 180 gives E or W, and the full range gives a plain sign.
    // The fraction is multiplied by 60: 10.1 leaves 0.1, which is 6 minutes, padded to "06.00".
    // For 10.99999 the minutes are 59.9994, which round to 60.00 and so become 11 degrees and no
    // minutes. Asking for 20 decimals yields 15.
    struct Case
    {
        double rangeUpper;
        int decimals;
        double value;
        QString expected;
    };
    const QString deg(QChar(0x00B0));
    const double full = ZNumberFormatter::kRangeLimit;
    const Case cases[] = {
        {90, 2, -45.5, "S 45" + deg + "30.00"},
        {90, 2, 45.5, "N 45" + deg + "30.00"},
        {180, 2, 10.1, "E 10" + deg + "06.00"},
        {180, 1, -170.25, "W 170" + deg + "15.0"},
        {full, 2, 10.1, "+ 10" + deg + "06.00"},
        {full, 2, -0.5, "- 0" + deg + "30.00"},
        {full, 2, 45.9, "+ 45" + deg + "54.00"},
        // Minutes that round to 60 carry into the degrees.
        {full, 2, 10.99999, "+ 11" + deg + "00.00"},
        {90, 0, -89.999, "S 90" + deg + "00"},
        // Minutes that round up to 10 get no extra zero.
        {full, 2, 9.996 / 60.0, "+ 0" + deg + "10.00"},
        {full, 20, 0.5, "+ 0" + deg + "30.000000000000000"},
    };
    for (const Case& c : cases) {
        ZNumberFormatter formatter;
        formatter.SetOutputFormatMode(ZNumberFormatter::DegreesMinutes);
        formatter.SetRangeUpper(c.rangeUpper);
        formatter.SetFixedDecimals(c.decimals);
        EXPECT_EQ(formatter.GetText(c.value), c.expected) << c.value;
    }
}

TEST(DegreesModeTest, NativeDigitsAndHugeValues)
{
    {
        // The braces end the life of this object before the checks below.
        ScopedNumberLanguage native("enu", ScopedNumberLanguage::ArabicIndicDigits());
        ZNumberFormatter formatter;
        formatter.SetOutputFormatMode(ZNumberFormatter::DegreesMinutes);
        formatter.SetRangeUpper(90);
        // No decimals were set, so the two shown here are the default. The letter, the degree sign
        // and the point are not changed by the native digits.
        EXPECT_EQ(formatter.GetText(-45.5), QString::fromUtf8("S ٤٥°٣٠.٠٠"));
    }
    EXPECT_EQ(FormatDoubleDigits(45.0, 0, false), "45");
    EXPECT_EQ(FormatDoubleDigits(123456789.0, 0, false), "123456789");
    // Nine digits before the point are still written out; the tenth brings the exponent form,
    // rounded to five significant digits.
    EXPECT_EQ(FormatDoubleDigits(1234567890.0, 0, false), "1.2346e9");
    // Two decimals would show this value as 0.00. With true as the last argument it is written
    // with an exponent and stays visible.
    EXPECT_EQ(FormatDoubleDigits(0.0005, 2, true), "5.0000e-4");
    EXPECT_EQ(FormatDoubleDigits(2.5, 2, false), "2.50");
    EXPECT_EQ(FormatDoubleDigits(std::nan(""), 2, false), ZNumberConventions::NotANumberText);
    // The largest finite double is already written as infinity.
    EXPECT_EQ(FormatDoubleDigits(std::numeric_limits<double>::max(), 0, false),
              ZNumberConventions::PositiveInfinityText);
}

} // namespace
