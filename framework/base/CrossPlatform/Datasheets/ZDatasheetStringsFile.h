#pragma once

#include <QHash>
#include <QString>
#include <array>

class QIODevice;

// The reader of the localised hardware texts, "DatasheetStrings_" + language
// abbreviation + ".txt": lines of key=value under section headers such as
// "[UnitStrings]". UTF-8, or UTF-16/UTF-32 after a byte-order mark; lines of
// any length. Any thread, on tables the caller owns.
class ZDatasheetStringsFile
{
public:
    ZDatasheetStringsFile() = delete;

    // The seven sections, in the order of their tables.
    enum Section
    {
        UnitSection,
        SensorSection,
        MeasurementSection,
        GenericMeasurementSection,
        SymbolSection,
        InterfaceSection,
        DescriptionSection,
        SectionCount
    };
    using Table = QHash<QString, QString>;
    using Tables = std::array<Table, SectionCount>;

    // Files above this size are refused: a string table is a few hundred
    // kilobytes, and a larger file is not one.
    static constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

    // Reads the file's entries into the tables of their sections; an entry
    // replaces an earlier one of the same key. False, with the tables as they
    // were, when the file cannot be opened or is larger than kMaxFileSize.
    static bool Read(const QString& path, Tables& tables);
    // The same over an open device, read from its current position to its end.
    static void Read(QIODevice& device, Tables& tables);

    // The header text of a section ("[UnitStrings]" ...).
    static QString GetSectionHeader(Section section);
};
