/*
 * Turns the public exclusion calls and queries into two overridable hooks, with a flag for the
 * direction, so a store handles its bits in one place for both excluding and including. The hook
 * bodies here serve stores that do not override them.
 */
#include "DataStore/Storage/ZExclusionStorageBase.h"

ZExclusionStorageBase::DataError ZExclusionStorageBase::ExcludeRange(uint32_t first, uint32_t count,
                                                                     QVector<AttributeRangeChange>& changes)
{
    return ChangeExclusion(first, count, true, changes);
}

ZExclusionStorageBase::DataError ZExclusionStorageBase::IncludeRange(uint32_t first, uint32_t count,
                                                                     QVector<AttributeRangeChange>& changes)
{
    return ChangeExclusion(first, count, false, changes);
}

bool ZExclusionStorageBase::HasExcludedValues()
{
    // The whole store: the range is cut to the last index it holds.
    return HasExclusionMark(0, NoIndex - 1, true);
}

bool ZExclusionStorageBase::HasExcludedValuesIn(uint32_t first, uint32_t last)
{
    return HasExclusionMark(first, last, true);
}

bool ZExclusionStorageBase::HasIncludedValuesIn(uint32_t first, uint32_t last)
{
    return HasExclusionMark(first, last, false);
}

ZExclusionStorageBase::DataError ZExclusionStorageBase::ChangeExclusion(uint32_t, uint32_t, bool,
                                                                        QVector<AttributeRangeChange>&)
{
    // Refused whatever the range, even an empty one, and the caller's list of changes stays as it
    // was.
    return DataError::InvalidOperation;
}

bool ZExclusionStorageBase::HasExclusionMark(uint32_t, uint32_t, bool) const
{
    return false;
}
