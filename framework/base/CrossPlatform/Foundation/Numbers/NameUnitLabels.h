#pragma once

#include <QString>

class ZResourceManager;

// Labels that join a measurement's name and unit ("Position (m)"), and finding
// the unit again inside such a label. The patterns are process-wide; the
// application sets them at start-up on the GUI thread, before anything reads
// them; afterwards they are read on any thread.

enum class LabelPattern
{
    SingleLineNameUnit, // "%1 (%2)"
    MultiLineNameUnit,  // "%1", line feed, "(%2)"
    ValueUnit,          // "%1 %2"
    MultiLineValueUnit, // "%1 %2"
    UnitBrackets,       // "(%1)"
    ValueSuffix,        // "%1 %2"
    Pair                // "%1 %2"
};

QString GetLabelPattern(LabelPattern which);
void SetLabelPattern(LabelPattern which, const QString& pattern);
// Back to the built-in English patterns.
void ResetLabelPatterns();
// Takes the two name-unit patterns from the current language's texts (ids
// 10010 and 10011); an id the table lacks leaves its pattern as it is.
void LoadNameUnitPatterns(const ZResourceManager& resources);

// The name alone when the unit is empty (unless force); otherwise the name-unit
// pattern of the layout filled with name and unit.
QString JoinNameAndUnit(const QString& name, const QString& unit, bool multiLine, bool force = false);
// The value alone when the unit is empty, else the value-unit pattern filled.
QString FormatValueWithUnit(const QString& value, const QString& unit, bool multiLine);
// The text alone when skip is set or the suffix is empty, else the suffix pattern filled.
QString AppendSuffix(const QString& text, const QString& suffix, bool skip = false);
QString FormatPair(const QString& first, const QString& second);

// The text between "%1" and "%2" of the layout's name-unit pattern; nameFirst
// tells whether the name comes first (left alone when the pattern lacks a marker).
QString NameUnitSeparator(bool multiLine, bool* nameFirst = nullptr);
// Position of the separator in the label (the last one when multi-line or
// fromEnd); true when found.
bool FindNameUnitSeparator(const QString& label, bool multiLine, bool fromEnd, int& position);
// Bounds of the unit in the label: start is its first character, end the
// closing bracket; true when a non-empty unit stands between them.
bool FindUnitBounds(const QString& label, bool multiLine, bool fromEnd, int& start, int& end);
