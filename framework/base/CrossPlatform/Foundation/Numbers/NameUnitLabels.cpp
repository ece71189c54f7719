/*
 * Builds labels from a process-wide list of patterns and finds the unit in a finished label.
 * Joining fills %1 and %2 of the chosen pattern. Searching takes the text between those markers as
 * the separator, locates it in the label and looks for the closing bracket behind it. Both
 * directions read the same list, so a pattern changed after a label was built can keep its unit
 * from being found.
 */
#include "Foundation/Numbers/NameUnitLabels.h"

#include "Foundation/Settings/ZResourceManager.h"

#include <QStringList>

namespace {

// What an empty pattern means: name or value and its companion, one blank apart.
const char* const kPlainPair = "%1 %2";

QStringList DefaultPatterns()
{
    // The order must match the LabelPattern enumerators, whose values index this list.
    return {QStringLiteral("%1 (%2)"), QStringLiteral("%1\n(%2)"), QStringLiteral("%1 %2"),
            QStringLiteral("%1 %2"),   QStringLiteral("(%1)"),     QStringLiteral("%1 %2"),
            QStringLiteral("%1 %2")};
}

QStringList& Patterns()
{
    static QStringList patterns = DefaultPatterns();
    return patterns;
}

const QString& Pattern(LabelPattern which)
{
    return Patterns().at(int(which));
}

// The pattern filled with both texts in one pass, so markers inside the texts
// themselves are never replaced.
QString Fill(const QString& pattern, const QString& a, const QString& b)
{
    const QString& effective = pattern.isEmpty() ? QString::fromLatin1(kPlainPair) : pattern;
    return effective.arg(a, b);
}

} // namespace

QString GetLabelPattern(LabelPattern which)
{
    return Pattern(which);
}

void SetLabelPattern(LabelPattern which, const QString& pattern)
{
    Patterns()[int(which)] = pattern;
}

void ResetLabelPatterns()
{
    Patterns() = DefaultPatterns();
}

void LoadNameUnitPatterns(const ZResourceManager& resources)
{
    const struct
    {
        int id;
        LabelPattern pattern;
    } entries[] = {{10010, LabelPattern::SingleLineNameUnit}, {10011, LabelPattern::MultiLineNameUnit}};
    for (const auto& entry : entries) {
        const QString text = resources.GetString(entry.id);
        if (text != QLatin1String(ZResourceManager::kBadResourceId))
            SetLabelPattern(entry.pattern, text);
    }
}

QString JoinNameAndUnit(const QString& name, const QString& unit, bool multiLine, bool force)
{
    // With force, an empty unit still goes through the pattern: "Position" becomes "Position ()"
    // by default.
    if (unit.isEmpty() && !force)
        return name;
    if (multiLine) {
        const QString& pattern = Pattern(LabelPattern::MultiLineNameUnit);
        if (!pattern.isEmpty())
            return pattern.arg(name, unit);
        // An empty name-unit pattern falls back to the bracketed layout here, not to the plain
        // pair that Fill uses.
        return name + QLatin1Char('\n') + QLatin1Char('(') + unit + QLatin1Char(')');
    }
    const QString& pattern = Pattern(LabelPattern::SingleLineNameUnit);
    if (!pattern.isEmpty())
        return pattern.arg(name, unit);
    return name + QLatin1String(" (") + unit + QLatin1Char(')');
}

QString FormatValueWithUnit(const QString& value, const QString& unit, bool multiLine)
{
    if (unit.isEmpty())
        return value;
    return Fill(Pattern(multiLine ? LabelPattern::MultiLineValueUnit : LabelPattern::ValueUnit), value, unit);
}

QString AppendSuffix(const QString& text, const QString& suffix, bool skip)
{
    if (skip || suffix.isEmpty())
        return text;
    return Fill(Pattern(LabelPattern::ValueSuffix), text, suffix);
}

QString FormatPair(const QString& first, const QString& second)
{
    return Fill(Pattern(LabelPattern::Pair), first, second);
}

QString NameUnitSeparator(bool multiLine, bool* nameFirst)
{
    const QString& pattern =
        Pattern(multiLine ? LabelPattern::MultiLineNameUnit : LabelPattern::SingleLineNameUnit);
    const int i1 = pattern.indexOf(QLatin1String("%1"));
    const int i2 = pattern.indexOf(QLatin1String("%2"));
    if (i1 < 0 || i2 < 1)
        return QString();
    if (nameFirst)
        *nameFirst = i1 < i2;
    // For "%1 (%2)" the markers stand at 0 and 4, so the two characters from position 2 are the
    // separator, " (".
    if (i1 < i2)
        return pattern.mid(i1 + 2, i2 - i1 - 2);
    return QString();
}

bool FindNameUnitSeparator(const QString& label, bool multiLine, bool fromEnd, int& position)
{
    const QString separator = NameUnitSeparator(multiLine);
    // Searching from the end helps when the name itself contains the separator: in "Force (x) (N)"
    // the first " (" is at 5, the last at 9.
    position = (multiLine || fromEnd) ? label.lastIndexOf(separator) : label.indexOf(separator);
    return position >= 0;
}

bool FindUnitBounds(const QString& label, bool multiLine, bool fromEnd, int& start, int& end)
{
    const QString& brackets = Pattern(LabelPattern::UnitBrackets);
    const int marker = brackets.indexOf(QLatin1String("%1"));
    if (marker < 0)
        return false;
    int position = -1;
    if (!FindNameUnitSeparator(label, multiLine, fromEnd, position))
        return false;
    start = position + NameUnitSeparator(multiLine).size();
    // Whatever follows %1 in the bracket pattern closes the unit.
    const QString closing = brackets.mid(marker + 2);
    end = label.indexOf(closing, start);
    // "Position (m)" has its separator at 8, giving start 10 and end 11. An empty unit makes both
    // equal, and a missing bracket makes end -1, so either returns false with start and end
    // already overwritten.
    return start < end;
}
