/*
 * Writes a statistics list to XML attributes and reads it back. Save and Load walk the same table,
 * which keeps names and list positions in step; an entry added there is handled by both.
 */
#include "Analysis/ZStatsAttributes.h"

#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDomElement>

#include <cmath>

namespace {

struct SavedEntry
{
    int position;
    const char* name;
};

// Each name yields two attributes, for example StatMin and StatMinValid. Renaming one makes
// elements saved under the old name load as not valid.
constexpr SavedEntry kSaved[] = {
    {ZDataStatsResult::Min, "StatMin"},     {ZDataStatsResult::Max, "StatMax"},
    {ZDataStatsResult::Mean, "StatMean"},   {ZDataStatsResult::StdDev, "StatStdDev"},
    {ZDataStatsResult::Count, "StatCount"}, {ZDataStatsResult::Mode, "StatMode"},
    {ZDataStatsResult::Area, "StatArea"},
};

} // namespace

void ZStatsAttributes::Save(const ZDataStatsList& list, QDomElement& element)
{
    if (list.isEmpty())
        return;
    for (const SavedEntry& saved : kSaved) {
        const ZPhysicalQuantity entry = ZDataStatsResult::Entry(list, saved.position);
        const QString name = QString::fromLatin1(saved.name);
        WriteBoolAttribute(element, name + QStringLiteral("Valid"), entry.IsValid());
        WriteDoubleAttribute(element, name, entry.ToDouble());
    }
}

bool ZStatsAttributes::Load(const QDomElement& element, ZDataStatsList& list)
{
    if (list.size() != ZDataStatsResult::PositionCount)
        list = ZDataStatsResult::FreshList();
    bool allValid = true;
    for (const SavedEntry& saved : kSaved) {
        const QString name = QString::fromLatin1(saved.name);
        bool valid = false;
        if (!ReadBoolAttribute(element, name + QStringLiteral("Valid"), valid))
            valid = false;
        double value = 0.0;
        // A bad number overrides a flag that reads true, so a valid entry is never NaN or
        // infinite.
        if (!ReadDoubleAttribute(element, name, value) || !std::isfinite(value)) {
            value = 0.0;
            valid = false;
        }
        // A count of 2.5 or -1 keeps its value in the list but loses its valid flag.
        if (saved.position == ZDataStatsResult::Count && (value < 0.0 || value != std::floor(value)))
            valid = false;
        ZPhysicalQuantity entry(value, ZData::UnitType(0));
        entry.SetValid(valid);
        list[saved.position] = entry;
        allValid = allValid && valid;
    }
    return allValid;
}
