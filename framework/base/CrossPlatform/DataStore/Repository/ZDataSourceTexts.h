#pragma once

#include <QString>

// The class-wide default texts of the kinds of data source (localisable keys
// between exclamation marks): the repository sets them, the kinds read them
// when they name a new column. GUI thread only.
class ZDataSourceTexts
{
public:
    enum Text
    {
        TimeAuto, // "!Auto!"
        Time1,    // "!Time!", four texts of the time column
        Time2,
        Time3,
        Time4,
        TimeSymbol,         // "!t!"
        UserEnteredRunName, // "!Run %1!", %1 the run number
        Frequency,          // "!Frequency!"
        Model,              // "!Model!"
        Set,                // "!Set!"
        Range,              // "!Range!"
        TextCount
    };

    static QString GetText(Text text);
    static void SetText(Text text, const QString& value);
    // Every text back to its default.
    static void ResetAll();
};
