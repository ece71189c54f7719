#pragma once

#include <QChar>

// The locale record a handheld logger shows its numbers, dates and times
// with (request 0x8C).
struct TrellisLocaleRecord
{
    QChar decimalSeparator = QLatin1Char('.');
    QChar timeSeparator = QLatin1Char(':');
    QChar dateSeparator = QLatin1Char('/');
    int dateOrder = 0;  // 0 month-day-year, 1 day-month-year, 2 year-month-day
    int timeFormat = 0; // 0 twelve-hour, 1 twenty-four-hour

    // The computer's user locale, with the defaults above where it says nothing.
    static TrellisLocaleRecord FromSystemLocale();
};
