#pragma once

class QDomDocument;

namespace ZData {

// What the data store asks of the installed sensor datasheets: the units of
// the datasheet index, the display units a sensor measurement defaults to and
// the sensor groups. The datasheet module implements it and registers it with
// ZDatasheetLookupRegistry at start-up, so the data store never reaches up
// into that module. GUI thread.
class IDatasheetLookup
{
public:
    virtual ~IDatasheetLookup() = default;

    // The datasheet index, loaded first when nothing is loaded yet; a document
    // without a root element when none can be read. The unit table reads its
    // "Units" element.
    virtual QDomDocument GetIndex() = 0;
    // The default and US-default display units (unit codes) of one sensor
    // measurement. False when the datasheet names none; the outputs may then
    // hold partial values.
    virtual bool GetDefaultUnitTypes(int sensorId, int measurementId, int& defaultUnit,
                                     int& usDefaultUnit) const = 0;
    // Whether the sensor id lies in one of the ranges of the numbered sensor group.
    virtual bool IsSensorInGroup(int sensorId, int groupId) = 0;
};

} // namespace ZData
