#pragma once

#include "DataStore/Selections/ISelectionTokenServices.h"

#include <optional>

// The token services that the selections call: the ones installed by the data
// repository, or, while none are installed, a fallback that compares tokens
// by their own fields only (a source of an independent kind matches only
// itself) and makes tokens from the EUID and data-set id alone.
class ZSelectionTokenServices : public ZData::ISelectionTokenServices
{
public:
    // The installed services, or the fallback. Safe on any thread.
    static const ZData::ISelectionTokenServices& Current();
    // Installs the services (null restores the fallback); the caller keeps
    // ownership and uninstalls them before they go. Call while no selection
    // scan runs.
    static void Install(const ZData::ISelectionTokenServices* services);

    bool CompareTokens(const ZDataToken& a, const ZDataToken& b, unsigned flags) const override;
    ZDataToken MakeToken(const QUuid& euid, const QUuid& dataSetId) const override;
    ZDataToken GetMasterTimeToken() const override;
    ZDataToken GetIndexToken() const override;

    // Whether a source type code names an independent column (time, index,
    // and the two further independent kinds).
    static bool IsIndependentType(int32_t sourceType);
    // The comparison of two tokens when a null EUID decides it: two null
    // tokens match, a null and a set one do not. Empty when both are set.
    static std::optional<bool> CompareNullEUIDs(const ZDataToken& a, const ZDataToken& b);
};
