#pragma once

#include "Datasheets/DatasheetLookup.h"
#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "fakes/ScopedDatasheetLookup.h"

// Loads a datasheet folder into the process-wide datasheet manager (with the
// strings of the given language) for the life of the object, then resets the
// manager and its resource information, so that no later test depends on
// what an earlier one loaded. While it lives, the data store asks these
// datasheets, as it does once the application has registered them.
class ScopedDatasheetSet
{
public:
    explicit ScopedDatasheetSet(const QString& folder, const QString& language = QStringLiteral("enu"))
    {
        DatasheetManager* datasheets = DatasheetManager::Instance();
        datasheets->ResetForTests();
        datasheets->SetDatasheetFolder(folder);
        datasheets->GetResourceInfo().SetLanguageAbbreviation(language);
        m_count = datasheets->SummarizeSensors();
    }
    ~ScopedDatasheetSet() { DatasheetManager::Instance()->ResetForTests(); }
    ScopedDatasheetSet(const ScopedDatasheetSet&) = delete;
    ScopedDatasheetSet& operator=(const ScopedDatasheetSet&) = delete;

    // The number of sensors summarised.
    int GetSensorCount() const { return m_count; }

private:
    int m_count = 0;
    DatasheetLookup m_lookup{*DatasheetManager::Instance()};
    ScopedDatasheetLookup m_registered{&m_lookup};
};
