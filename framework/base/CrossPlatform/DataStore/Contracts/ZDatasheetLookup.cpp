/*
 * Keeps one program-wide pointer to the registered lookup and forwards each query to it, answering
 * an empty document or false while that pointer is null.
 */
#include "DataStore/Contracts/ZDatasheetLookup.h"

#include "DataStore/Contracts/IDatasheetLookup.h"

#include <QDomDocument>

namespace {

// Returns a reference to the pointer itself, so Register can assign through it.
ZData::IDatasheetLookup*& CurrentLookup()
{
    static ZData::IDatasheetLookup* lookup = nullptr;
    return lookup;
}

} // namespace

ZData::IDatasheetLookup* ZDatasheetLookup::Register(ZData::IDatasheetLookup* lookup)
{
    // Read before the assignment, so a caller can later restore the old lookup by registering the
    // returned pointer.
    ZData::IDatasheetLookup* previous = CurrentLookup();
    CurrentLookup() = lookup;
    return previous;
}

ZData::IDatasheetLookup* ZDatasheetLookup::Get()
{
    return CurrentLookup();
}

QDomDocument ZDatasheetLookup::GetIndex()
{
    ZData::IDatasheetLookup* lookup = CurrentLookup();
    return lookup ? lookup->GetIndex() : QDomDocument();
}

bool ZDatasheetLookup::GetDefaultUnitTypes(int sensorId, int measurementId, int& defaultUnit,
                                           int& usDefaultUnit)
{
    const ZData::IDatasheetLookup* lookup = CurrentLookup();
    // With no lookup the && stops early, leaving both unit references as the caller set them.
    return lookup && lookup->GetDefaultUnitTypes(sensorId, measurementId, defaultUnit, usDefaultUnit);
}

bool ZDatasheetLookup::IsSensorInGroup(int sensorId, int groupId)
{
    ZData::IDatasheetLookup* lookup = CurrentLookup();
    return lookup && lookup->IsSensorInGroup(sensorId, groupId);
}
