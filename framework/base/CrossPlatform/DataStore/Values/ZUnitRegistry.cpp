/*
 * Builds a table of measurement units from the datasheet XML and answers questions about it. Load
 * turns UnitGroup and Unit elements into entries keyed by a numeric code, and records a group's
 * default when that is not its first unit. The queries mask the code to find the group, then look
 * in the same shared tables, so Load has to run before they give useful answers. Sensor queries
 * ask the datasheet lookup first and fall back to the group defaults.
 */
#include "DataStore/Values/ZUnitRegistry.h"

#include "DataStore/Contracts/ZDatasheetLookup.h"
#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDebug>
#include <QDomDocument>
#include <QHash>
#include <cmath>

namespace ZUnitRegistry {

namespace {

// Both default maps go from a group code (low byte zero) to the full code of the chosen unit;
// units is keyed by the full code.
struct Tables
{
    QHash<ZData::UnitType, Entry> units;
    QHash<ZData::UnitType, ZData::UnitType> defaults;
    QHash<ZData::UnitType, ZData::UnitType> usDefaults;
    std::function<QString(ZData::UnitType)> nameProvider;
};

Tables& GetTables()
{
    // Built on first use, so callers do not depend on the initialisation order of other globals.
    static Tables tables;
    return tables;
}

int ReadInt(const QDomElement& element, const QString& name)
{
    qint32 value = 0;
    ReadIntAttribute(element, name, value);
    return value;
}

// Resolves the tag in the attribute to a unit code and files it under that code's group. A missing
// attribute or unknown tag stores nothing, and DefaultFrom then answers the group's index-0 unit.
void StoreDefault(const QDomElement& group, const QString& attribute,
                  const QHash<QString, ZData::UnitType>& tags,
                  QHash<ZData::UnitType, ZData::UnitType>& defaults)
{
    if (!group.hasAttribute(attribute))
        return;
    const auto found = tags.constFind(group.attribute(attribute));
    if (found == tags.constEnd())
        return;
    const ZData::UnitType code = found.value();
    const ZData::UnitType groupKey = GroupOf(code);
    // An index-0 default needs no row, as DefaultFrom falls back to the group code itself: 1284 is
    // stored under 1280, while 1280 is not stored.
    if (code != groupKey)
        defaults.insert(groupKey, code);
}

ZData::UnitType DefaultFrom(const QHash<ZData::UnitType, ZData::UnitType>& defaults, ZData::UnitType code)
{
    const ZData::UnitType group = GroupOf(code);
    if (group == -1)
        return -1;
    return defaults.value(group, group);
}

// The default (or US default) unit the sensor measurement's datasheet names,
// else the group's default from the table.
ZData::UnitType SensorDefaultFrom(int sensorId, int measurementId, bool us,
                                  const QHash<ZData::UnitType, ZData::UnitType>& defaults,
                                  ZData::UnitType code)
{
    int defaultUnit = -1;
    int usDefaultUnit = -1;
    if (ZDatasheetLookup::GetDefaultUnitTypes(sensorId, measurementId, defaultUnit, usDefaultUnit))
        return us ? usDefaultUnit : defaultUnit;
    return DefaultFrom(defaults, code);
}

} // namespace

bool IsSpecialUnit(ZData::UnitType code)
{
    // Tests bits 8 to 15 only, so 0x8000 to 0x80FF all match.
    return (code & 0xFF00) == 0x8000;
}

ZData::UnitType GroupOf(ZData::UnitType code)
{
    return IsSpecialUnit(code) ? -1 : (code & 0xFF00);
}

bool SameGroup(ZData::UnitType a, ZData::UnitType b)
{
    // Negative codes are ruled out first: two codes of -1 have no differing bits and would
    // otherwise pass as one group.
    return a >= 0 && b >= 0 && !IsSpecialUnit(a) && !IsSpecialUnit(b) && ((a ^ b) & 0xFF00) == 0;
}

bool AreConvertible(ZData::UnitType a, ZData::UnitType b)
{
    if (SameGroup(a, b))
        return true;
    const ZData::UnitType ga = GroupOf(a);
    const ZData::UnitType gb = GroupOf(b);
    // Period and frequency are reciprocals, so an entry's scale and offset alone cannot express
    // this pair.
    return (ga == 0x100 && gb == 0x1F00) || (ga == 0x1F00 && gb == 0x100);
}

void Load()
{
    Load(ZDatasheetLookup::GetIndex());
}

void Load(const QDomDocument& datasheets)
{
    Tables& tables = GetTables();
    // Lives for one call, so a default can name only units accepted during this load.
    QHash<QString, ZData::UnitType> tags;
    const QDomElement units = datasheets.documentElement().firstChildElement(QStringLiteral("Units"));
    for (QDomElement group = units.firstChildElement(QStringLiteral("UnitGroup")); !group.isNull();
         group = group.nextSiblingElement(QStringLiteral("UnitGroup"))) {
        const int groupId = ReadInt(group, QStringLiteral("ID"));
        for (QDomElement unit = group.firstChildElement(QStringLiteral("Unit")); !unit.isNull();
             unit = unit.nextSiblingElement(QStringLiteral("Unit"))) {
            Entry entry;
            // Group 5 with unit 4 gives 5 * 256 + 4 = 1284, which GroupOf masks back to 1280.
            entry.code = groupId * 256 + ReadInt(unit, QStringLiteral("ID"));
            entry.tag = unit.attribute(QStringLiteral("Tag"));
            // Replaces the entry's initial scale of 1, so that a missing attribute shows up as 0
            // below instead of passing as a valid scale.
            entry.scale = 0.0;
            entry.offset = 0.0;
            ReadDoubleAttribute(unit, QStringLiteral("Scale"), entry.scale);
            ReadDoubleAttribute(unit, QStringLiteral("Offset"), entry.offset);
            if (entry.scale == 0.0 || !std::isfinite(entry.scale) || !std::isfinite(entry.offset)) {
                qWarning().noquote() << QStringLiteral(
                                            "Unit %1 (\"%2\") of the datasheet index has no usable "
                                            "Scale; it is left out of the unit table")
                                            .arg(entry.code)
                                            .arg(entry.tag);
                // Skipping also keeps the tag out of tags, so a default naming this unit is
                // ignored.
                continue;
            }
            tables.units.insert(entry.code, entry);
            tags.insert(entry.tag, entry.code);
        }
        // Must follow the unit loop, which puts this group's tags into the map.
        StoreDefault(group, QStringLiteral("Default"), tags, tables.defaults);
        StoreDefault(group, QStringLiteral("USDefault"), tags, tables.usDefaults);
    }
    // Keeps scale 1, offset 0 and an empty tag, and is added even when the index has no units.
    Entry userDefined;
    userDefined.code = ZData::UserDefinedUnit;
    tables.units.insert(userDefined.code, userDefined);
}

// The name provider survives; the user-defined unit is gone until the next Load.
void Reset()
{
    Tables& tables = GetTables();
    tables.units.clear();
    tables.defaults.clear();
    tables.usDefaults.clear();
}

Entry Lookup(ZData::UnitType code)
{
    // The fallback entry has scale 1 and offset 0, so values converted with it would pass
    // unchanged; check its code first.
    return GetTables().units.value(code, Entry());
}

void UnitsInGroup(ZData::UnitType code, QList<QPair<ZData::UnitType, QString>>& units)
{
    units.clear();
    const Tables& tables = GetTables();
    const ZData::UnitType group = GroupOf(code);
    if (group == -1)
        return;
    for (int index = 0; index < 20; ++index) {
        const auto found = tables.units.constFind(group + index);
        if (found == tables.units.constEnd())
            break;
        // The provider is asked on each call, so names are not cached here.
        const QString name = tables.nameProvider ? tables.nameProvider(found->code) : found->tag;
        units.append(qMakePair(found->code, name));
    }
}

ZData::UnitType DefaultUnit(ZData::UnitType code)
{
    return DefaultFrom(GetTables().defaults, code);
}

ZData::UnitType USDefaultUnit(ZData::UnitType code)
{
    return DefaultFrom(GetTables().usDefaults, code);
}

ZData::UnitType SensorDefaultUnit(int sensorId, int measurementId, ZData::UnitType code)
{
    // The flag selects the datasheet's unit and the map supplies the fallback, so the two must be
    // switched together.
    return SensorDefaultFrom(sensorId, measurementId, false, GetTables().defaults, code);
}

ZData::UnitType SensorUSDefaultUnit(int sensorId, int measurementId, ZData::UnitType code)
{
    return SensorDefaultFrom(sensorId, measurementId, true, GetTables().usDefaults, code);
}

// An empty function brings back the tags.
void SetUnitNameProvider(std::function<QString(ZData::UnitType)> provider)
{
    GetTables().nameProvider = std::move(provider);
}

} // namespace ZUnitRegistry
