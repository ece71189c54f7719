#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class DatasheetManager;

// The units of a datasheet set as its "Units" container describes them
// (code = UnitGroup ID x 256 + Unit ID): the units a measurement may be shown
// in with the default among them (a unit group's subset for the manager's
// language, else for every language), a measurement's default and US
// default units, the scale and offset between two units of one group, and
// the units of a group by its tag. Reads the set its manager loaded.
class DatasheetUnits
{
public:
    explicit DatasheetUnits(const DatasheetManager& manager) : m_manager(manager) {}

    bool GetUnitChoices(const QString& unitTag, const QString& subsetTag, QVector<int>& unitTypes,
                        int& defaultUnit) const;
    bool GetDefaultUnitTypes(int sensorId, int measurementId, int& defaultUnit, int& usDefaultUnit) const;
    // to = from x scale + offset; false across groups or for a unit of scale 0.
    bool GetUnitConversion(int fromUnit, int toUnit, double& scale, double& offset) const;
    bool ListUnitsInGroup(const QString& groupTag, QStringList& unitTags, QVector<int>& unitTypes) const;

private:
    const DatasheetManager& m_manager;
};
