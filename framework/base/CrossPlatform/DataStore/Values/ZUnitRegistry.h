#pragma once

#include "DataStore/Values/ZUnitType.h"

#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class QDomDocument;

// The process-wide unit table read from the datasheet index: the scale and
// offset of every unit relative to its group, and each group's default and
// US-default units, with the rules that decide which units convert. Filled at
// start-up when the data repository is created and only read afterwards; no lock.
namespace ZUnitRegistry {

// One unit of the table: value in this unit = value in the group's base unit x
// scale + offset. The code is -1 in the entry answered for an unknown code.
struct Entry
{
    ZData::UnitType code = -1;
    double scale = 1.0;
    double offset = 0.0;
    QString tag;
};

bool IsSpecialUnit(ZData::UnitType code);
// -1 for a special code, else the code with its low byte cleared.
ZData::UnitType GroupOf(ZData::UnitType code);
bool SameGroup(ZData::UnitType a, ZData::UnitType b);
// Same group, or time and frequency in either order.
bool AreConvertible(ZData::UnitType a, ZData::UnitType b);

// Reads the units of the registered datasheet lookup's index (loading the index
// if it is not loaded yet); with no lookup registered only the user-defined
// unit is added.
void Load();
// Reads the "Units" element of the given datasheet index. Entries of the same
// codes are replaced; nothing is cleared first. A unit whose "Scale" is
// missing, unreadable or zero cannot convert and is left out with a log line.
void Load(const QDomDocument& datasheets);
// Empties the table and the default maps.
void Reset();

Entry Lookup(ZData::UnitType code);
// The units of the code's group from index 0 up, stopping at the first index
// the table lacks (at most 20), each with its display name.
void UnitsInGroup(ZData::UnitType code, QList<QPair<ZData::UnitType, QString>>& units);
// The group's default unit, else the group's index-0 unit; -1 for a special code.
ZData::UnitType DefaultUnit(ZData::UnitType code);
ZData::UnitType USDefaultUnit(ZData::UnitType code);
// The default unit that a sensor measurement's datasheet names, else DefaultUnit(code).
ZData::UnitType SensorDefaultUnit(int sensorId, int measurementId, ZData::UnitType code);
ZData::UnitType SensorUSDefaultUnit(int sensorId, int measurementId, ZData::UnitType code);

// Supplies the localised unit names that UnitsInGroup lists; without one the
// unit's tag from the datasheet index is listed.
void SetUnitNameProvider(std::function<QString(ZData::UnitType)> provider);

} // namespace ZUnitRegistry
