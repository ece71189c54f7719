#pragma once

#include <QHash>
#include <QPair>
#include <QVector>

// The fixed tables through which a workbook names units and standard
// measurements in Emberpad's own numbers: the program's unit codes (group x
// 256 + index) to Emberpad unit ids, each id's conversion from the first unit
// of its group (value = first-unit value x scale + offset), the ids grouped by
// unit group, and generic measurement ids to standard measurement ids.
class EmberpadUnitTables
{
public:
    EmberpadUnitTables();

    // The Emberpad unit id of a unit code; false when the code has none.
    bool FindUnit(int unitCode, int& unitId) const;
    // Scale and offset of a unit id; false (and 0, 0) when it has no conversion.
    bool FindConversion(int unitId, double& scale, double& offset) const;
    // The standard measurement id of a generic measurement id; the generic id
    // itself when the table has none.
    int StandardMeasurement(int genericId) const;
    // The ids of the unit list whose group (bits 8 to 15) is that of the id,
    // in list order; empty for 0 and -1.
    QVector<int> UnitsOfGroup(int unitId) const;
    const QVector<int>& UnitList() const { return m_unitList; }

private:
    void FillStandardMeasurements();
    void FillUnitMap();
    void FillUnitConversions();
    void FillUnitList();

    QHash<int, QPair<double, double>> m_conversions;
    QHash<int, int> m_standardMeasurements;
    QHash<int, int> m_unitMap;
    QVector<int> m_unitList;
};
