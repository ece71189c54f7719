#pragma once

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QTime>
#include <QVector>

class ILocalTime;

// Date-time patterns in the letters "dMyhHmsAa" (as in "dd/MM/yyyy hh:mm a"):
// the tokenizer, the formatter that writes day, month and year in the
// language's digits and names as localisable keys ("!Mon!", "!am!"), and the
// local-time helpers. Stateless; safe on any thread.

// A pattern split into token codes (0 literal text, 1-4 d, 5-8 M, 9 two-digit
// year, 10 full year, 11-12 h, 13-14 H, 15-16 m, 17-18 s, 19 A, 20 a).
struct ZDateTimeTokens
{
    QVector<int> codes;
    // The text of each literal token, by its position in `codes`.
    QMap<int, QString> literals;
    // The pattern holds a half-day marker ("A" or "a").
    bool twelveHour = false;
};

ZDateTimeTokens TokenizeDateTimePattern(const QString& pattern);
// The date-time written with the pattern; empty for an invalid date-time.
QString FormatDateTime(const QDateTime& dateTime, const QString& pattern);

QDateTime CurrentDateTime();
QDate DateOfDateTime(const QDateTime& dateTime);
QTime TimeOfDateTime(const QDateTime& dateTime);
// The local date-time of an instant in seconds since 1970-01-01 00:00 UTC,
// with the offset from UTC in force at that instant by the zone database (of
// any year); invalid when the instant is beyond what a date-time can hold.
QDateTime DateTimeFromSeconds(qint64 seconds);
// The same through the given source of local time.
QDateTime DateTimeFromSeconds(qint64 seconds, const ILocalTime& localTime);
