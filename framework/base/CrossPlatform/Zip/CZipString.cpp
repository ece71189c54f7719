/*
 * Edits path text in place and tests, compares and formats strings, with no state shared between
 * the functions.
 */
#include "Zip/CZipString.h"

#include <cstdarg>

bool CZipString::EndsWithSeparator(const QString& text)
{
    return !text.isEmpty() && IsSeparator(text.back());
}

void CZipString::AppendSeparator(QString& text)
{
    // Trimming first leaves exactly one separator at the end: "a\//" becomes "a/", and an empty
    // text becomes "/".
    TrimRightSeparators(text);
    text.append(Separator);
}

void CZipString::TrimRightSeparators(QString& text)
{
    int end = text.size();
    // Testing end first stops the loop before index -1 when the text is empty or all separators.
    while (end > 0 && IsSeparator(text.at(end - 1)))
        --end;
    text.truncate(end);
}

void CZipString::TrimLeftSeparators(QString& text)
{
    int start = 0;
    while (start < text.size() && IsSeparator(text.at(start)))
        ++start;
    if (start > 0)
        text.remove(0, start);
}

int CZipString::NormalizeSeparators(QString& text)
{
    int count = 0;
    // The reference lets the loop rewrite characters in place, so the length stays the same.
    for (QChar& c : text) {
        if (c == QLatin1Char('\\')) {
            c = Separator;
            ++count;
        }
    }
    return count;
}

bool CZipString::IsAscii(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

QString CZipString::Format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    QString text = QString::vasprintf(format, arguments);
    va_end(arguments);
    // The limit counts UTF-16 units, not bytes.
    if (text.size() > MaxFormattedLength)
        text.truncate(MaxFormattedLength);
    return text;
}

int CZipString::CollateNoCase(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive);
}

int CZipString::CompareExact(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseSensitive);
}
