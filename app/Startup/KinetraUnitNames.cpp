/*
 * Gives the unit registry a provider that turns a unit's code into its tag, and the tag into the
 * datasheets' unit string.
 */
#include "Startup/KinetraUnitNames.h"

#include "DataStore/Values/ZUnitRegistry.h"
#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"

namespace KinetraUnitNames {

void Install()
{
    ZUnitRegistry::SetUnitNameProvider([](ZData::UnitType code) {
        // The manager is fetched at each call, not captured at installation.
        return DatasheetManager::Instance()->GetResourceInfo().GetUnitString(ZUnitRegistry::Lookup(code).tag);
    });
}

void Remove()
{
    ZUnitRegistry::SetUnitNameProvider(nullptr);
}

} // namespace KinetraUnitNames
