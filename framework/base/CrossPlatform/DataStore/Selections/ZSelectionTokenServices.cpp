/*
 * Gives the selection code one place to obtain token services: Current returns the installed
 * object, or a built-in fallback when none is installed. The fallback compares tokens by their own
 * fields alone and has only default tokens to offer for master time and index.
 */
#include "DataStore/Selections/ZSelectionTokenServices.h"

#include <atomic>

namespace {

std::atomic<const ZData::ISelectionTokenServices*> g_installed{nullptr};

const ZSelectionTokenServices& Fallback()
{
    // Built on first use; C++ makes this initialization thread-safe.
    static const ZSelectionTokenServices fallback;
    return fallback;
}

} // namespace

const ZData::ISelectionTokenServices& ZSelectionTokenServices::Current()
{
    const ZData::ISelectionTokenServices* installed = g_installed.load(std::memory_order_acquire);
    return installed ? *installed : Fallback();
}

void ZSelectionTokenServices::Install(const ZData::ISelectionTokenServices* services)
{
    // Only the pointer is kept, so the caller must keep the object alive while it is installed.
    // Null brings the fallback back.
    g_installed.store(services, std::memory_order_release);
}

bool ZSelectionTokenServices::IsIndependentType(int32_t sourceType)
{
    return sourceType == 1002 || sourceType == 1006 || sourceType == 1008 || sourceType == 1012;
}

std::optional<bool> ZSelectionTokenServices::CompareNullEUIDs(const ZDataToken& a, const ZDataToken& b)
{
    const bool aNull = a.GetEUID().isNull();
    const bool bNull = b.GetEUID().isNull();
    // Two null EUIDs match whatever the flags or the other fields say; an empty result leaves the
    // decision to the caller.
    if (aNull && bNull)
        return true;
    if (aNull != bNull)
        return false;
    return std::nullopt;
}

bool ZSelectionTokenServices::CompareTokens(const ZDataToken& a, const ZDataToken& b, unsigned flags) const
{
    if (const std::optional<bool> verdict = CompareNullEUIDs(a, b))
        return *verdict;
    if (flags & SameSourceOrIndependentKind) {
        // Without the repository the independent kind of a source is unknown:
        // only the same source is known to match.
        if (IsIndependentType(a.GetSourceType()) && !IsIndependentType(b.GetSourceType()))
            return false;
        if (a.GetEUID() != b.GetEUID())
            return false;
    }
    // Data set and unit count only when their flags ask for them, so with no flags two tokens with
    // non-null EUIDs match.
    if ((flags & SameDataSet) && a.GetDataSetID() != b.GetDataSetID())
        return false;
    if ((flags & SameUnit) && a.GetUnitType() != b.GetUnitType())
        return false;
    return true;
}

ZDataToken ZSelectionTokenServices::MakeToken(const QUuid& euid, const QUuid& dataSetId) const
{
    if (euid.isNull())
        return ZDataToken();
    return ZDataToken(euid, dataSetId, 0, -1);
}

ZDataToken ZSelectionTokenServices::GetMasterTimeToken() const
{
    return ZDataToken();
}

ZDataToken ZSelectionTokenServices::GetIndexToken() const
{
    return ZDataToken();
}
