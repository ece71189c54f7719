#pragma once

#include <QStringList>

class QByteArray;

// The text layer of the string tables: decoding (UTF-16 with a byte-order mark,
// else UTF-8), lines, tab-separated fields and ids. Any thread.
class ZStringTableFile
{
public:
    enum class Fallback
    {
        Utf8,
        Local8Bit
    };

    // Reads the file's lines without their line ends; false when it cannot be read.
    static bool ReadLines(const QString& path, QStringList& lines, Fallback fallback = Fallback::Utf8);
    // Decodes by byte-order mark (UTF-16 LE or BE, UTF-8); without one by the fallback.
    static QString Decode(const QByteArray& bytes, Fallback fallback = Fallback::Utf8);
    // Splits at line feeds and drops a carriage return before each.
    static QStringList SplitLines(const QString& text);
    // True for an empty line and for a line whose first character is "/".
    static bool IsIgnored(const QString& line);
    // Fields between tabs, empty fields kept.
    static QStringList SplitFields(const QString& line);
    // A decimal id with blanks around it; 0 when the field is not a decimal number.
    static int ParseDecimalId(const QString& field);
    // A hexadecimal number with an optional "0x" prefix and blanks around it; 0 when unreadable.
    static int ParseHexadecimal(const QString& field);
};
