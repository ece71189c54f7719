#pragma once

#include "DataStore/Contracts/IDatasheetLookup.h"

class DatasheetManager;

// Answers the data store's datasheet questions from a DatasheetManager.
// GUI thread.
class DatasheetLookup final : public ZData::IDatasheetLookup
{
public:
    explicit DatasheetLookup(DatasheetManager& manager) : m_manager(manager) {}
    DatasheetLookup(const DatasheetLookup&) = delete;
    DatasheetLookup& operator=(const DatasheetLookup&) = delete;

    // Registers a lookup over the process-wide manager with the data store.
    // The application's start-up calls it once, before it creates the data
    // repository; calling it again changes nothing.
    static void RegisterProcessWide();

    QDomDocument GetIndex() override;
    bool GetDefaultUnitTypes(int sensorId, int measurementId, int& defaultUnit,
                             int& usDefaultUnit) const override;
    bool IsSensorInGroup(int sensorId, int groupId) override;

private:
    DatasheetManager& m_manager;
};
