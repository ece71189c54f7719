#pragma once

#include <QString>

// The program's style sheet: which one to apply, and its font sizes scaled for
// languages whose script needs larger type.
class KinetraStyleSheet
{
public:
    // Factor for the languages whose abbreviation starts "ar", "ch", "th" or "jp".
    static constexpr double kLargeScriptFactor = 1.2;

    // ":/Resources/FlintStyleSheet.css", or its high-DPI variant from a display
    // scale of 2 up.
    static QString GetResourcePath(int displayScale);
    // True for the languages whose sheet is scaled.
    static bool NeedsScaling(const QString& languageAbbreviation);
    // The sheet to apply for the language: the file's text (UTF-8, its line
    // ends "\r\n", "\r" or "\n" all read as "\n"), scaled where the language
    // needs it; empty when the file cannot be read.
    static QString Load(const QString& path, const QString& languageAbbreviation, bool rightToLeft);

    // Copies the sheet line by line, each followed by a line feed:
    // - a "font-size:<n><unit>;" value becomes n times the factor, truncated,
    //   when that differs from n (only the value, nothing else in the line);
    // - in right-to-left languages a line containing "PAD_FIX" is dropped and
    //   every "right" in the line after it becomes "left".
    static QString Scale(const QString& sheet, double factor, bool rightToLeft);
};
