#pragma once

#include <QtGlobal>

// A wall-clock reading in the user's time zone.
struct ZLocalDateTime
{
    int year = 1970;
    // 1 to 12.
    int month = 1;
    // 1 to 31.
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    // Seconds east of UTC in force at that moment.
    int utcOffset = 0;
    bool daylightSaving = false;
};

// The user's local time of instants, with the zone database's rule for every
// year (daylight saving included), where Qt 5 applies the rules of 1970 or
// 2037 outside those years. Safe on any thread.
class ILocalTime
{
public:
    virtual ~ILocalTime() = default;
    // The local reading of an instant in seconds since 1970-01-01 00:00 UTC;
    // false when the system cannot tell it.
    virtual bool ToLocal(qint64 secondsSinceEpoch, ZLocalDateTime& local) const = 0;
};
