#pragma once

class QDomDocument;

namespace ZData {
class IDatasheetLookup;
}

// The data store's way to the installed sensor datasheets: the lookup the
// datasheet module registers at start-up (tests register their own), and the
// answers the data store takes from it. The lookup is not owned and must
// outlive its registration. Without one the index is empty, no sensor
// measurement names default units and no sensor lies in any group. GUI thread.
class ZDatasheetLookup
{
public:
    // Replaces the lookup; null unregisters. Answers the one it replaced.
    static ZData::IDatasheetLookup* Register(ZData::IDatasheetLookup* lookup);
    // Null when none is registered.
    static ZData::IDatasheetLookup* Get();

    // The answers of ZData::IDatasheetLookup, or the ones above without a lookup.
    static QDomDocument GetIndex();
    static bool GetDefaultUnitTypes(int sensorId, int measurementId, int& defaultUnit, int& usDefaultUnit);
    static bool IsSensorInGroup(int sensorId, int groupId);
};
