#pragma once

#include <QString>

// Text operations of the zip layer on its string type (QString, UTF-16).
// Both "/" and "\" count as separators; "/" is the one this layer writes.
class CZipString
{
public:
    CZipString() = delete;

    static constexpr QChar Separator = QLatin1Char('/');
    // Formatting output longer than this is cut.
    static constexpr int MaxFormattedLength = 7167;

    static bool IsSeparator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }
    static bool EndsWithSeparator(const QString& text);
    // Trailing separators removed, then one "/" appended.
    static void AppendSeparator(QString& text);
    static void TrimRightSeparators(QString& text);
    static void TrimLeftSeparators(QString& text);
    // Replaces every "\" with "/"; returns the number of replacements.
    static int NormalizeSeparators(QString& text);
    // True when every character is below 0x80.
    static bool IsAscii(const QString& text);

    // printf-style formatting; the result keeps at most MaxFormattedLength
    // characters.
    static QString Format(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 1, 2)))
#endif
        ;

    // Comparisons: negative, zero or positive. CompareExact compares code
    // unit by code unit (a prefix sorts first), CollateNoCase the same after
    // case folding. Both are independent of the user's locale, so a sorted
    // list stays sorted whatever the locale.
    static int CompareExact(const QString& a, const QString& b);
    static int CollateNoCase(const QString& a, const QString& b);
};
