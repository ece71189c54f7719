#pragma once

#include <QString>

class ZNumberFormatter;

// The date-time and degrees-and-minutes texts of the number formatter, and the
// date and date-time patterns of the current language. Safe on any thread
// once the shared texts are set.

// The date pattern of the current language ("MM/dd/yyyy" in English), built
// from its date component order and date separator; "MM/dd/yy" when the order
// cannot be read.
QString BuildDatePattern();
// The date pattern followed by the time ("MM/dd/yyyy hh:mm:ss a" in English,
// "dd.MM.yyyy HH:mm:ss" in German); "MM/dd/yy hh:mm:ss a" when the order cannot
// be read.
QString BuildDateTimePattern();

// The value as seconds since the epoch, written in local time with the
// formatter's date-time pattern; empty when the pattern is empty, the index
// lies outside the list or the value is beyond the calendar.
QString FormatDateTimeValue(const ZNumberFormatter& formatter, double value);
// The value as degrees and minutes ("+ 10°06.00", "S 45°30.00"), the minutes
// with the formatter's fixed decimals; rounding that reaches 60 minutes
// carries into the degrees.
QString FormatDegreesMinutes(const ZNumberFormatter& formatter, double value);
// Plain ASCII digits of a non-negative value with `decimals` decimals (up to
// 50), switching to "d.dddde<n>" for 1e9 and more (1e7 and more, and below
// 0.001, with smallValuesScientific).
QString FormatDoubleDigits(double value, int decimals, bool smallValuesScientific);
