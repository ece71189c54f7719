#include "Platform/ZLocalTime.h"

#include <time.h>

#include <limits>

static_assert(sizeof(time_t) >= sizeof(qint64), "every instant must fit the C library's time");

bool ZLocalTime::ToLocal(qint64 secondsSinceEpoch, ZLocalDateTime& local) const
{
    // localtime_r need not look at TZ again; tzset makes a zone changed while
    // the program runs count from the next conversion on.
    tzset();
    const time_t instant = time_t(secondsSinceEpoch);
    tm fields{};
    // Null for a year beyond what the C library can write.
    if (!localtime_r(&instant, &fields) || fields.tm_year > std::numeric_limits<int>::max() - 1900)
        return false;
    local.year = fields.tm_year + 1900;
    local.month = fields.tm_mon + 1;
    local.day = fields.tm_mday;
    local.hour = fields.tm_hour;
    local.minute = fields.tm_min;
    local.second = fields.tm_sec;
    local.utcOffset = int(fields.tm_gmtoff);
    local.daylightSaving = fields.tm_isdst > 0;
    return true;
}

ZLocalTime& ZLocalTime::Instance()
{
    static ZLocalTime localTime;
    return localTime;
}
