/*
 * Passes the data store's datasheet questions on to a DatasheetManager, having the index built
 * first if it is still empty.
 */
#include "Datasheets/DatasheetLookup.h"

#include "DataStore/Contracts/ZDatasheetLookup.h"
#include "Datasheets/DatasheetManager.h"

void DatasheetLookup::RegisterProcessWide()
{
    // Static, so the registered pointer stays valid after this function returns, and a second call
    // registers the same object.
    static DatasheetLookup lookup(*DatasheetManager::Instance());
    ZDatasheetLookup::Register(&lookup);
}

QDomDocument DatasheetLookup::GetIndex()
{
    // A document without a root element has not been filled yet.
    if (m_manager.GetDocument().documentElement().isNull())
        m_manager.SummarizeSensors();
    return m_manager.GetDocument();
}

bool DatasheetLookup::GetDefaultUnitTypes(int sensorId, int measurementId, int& defaultUnit,
                                          int& usDefaultUnit) const
{
    return m_manager.GetDefaultUnitTypes(sensorId, measurementId, defaultUnit, usDefaultUnit);
}

bool DatasheetLookup::IsSensorInGroup(int sensorId, int groupId)
{
    return m_manager.IsSensorInGroup(sensorId, groupId);
}
