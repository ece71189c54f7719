#pragma once

#include "DataStore/Storage/IDataStorage.h"
#include "DataStore/Values/ZDataValue.h"

#include <algorithm>

// Base of every sample store: exclusion and inclusion answered once, through
// two hooks a store overrides when it keeps excluded bits. By default a store
// keeps none: exclusion is refused with InvalidOperation and no value counts as
// excluded or included. The helpers below implement the hooks for stores that
// keep a flags word per index.
// No lock of its own: the owner's lock covers every call.
class ZExclusionStorageBase : public IDataStorage
{
public:
    // The saved element\'s attribute of the store\'s comparison tolerance.
    static QString EpsilonAttributeName() { return QStringLiteral("CacheEpsilon"); }
    DataError ExcludeRange(uint32_t first, uint32_t count, QVector<AttributeRangeChange>& changes) final;
    DataError IncludeRange(uint32_t first, uint32_t count, QVector<AttributeRangeChange>& changes) final;
    bool HasExcludedValues() final;
    bool HasExcludedValuesIn(uint32_t first, uint32_t last) final;
    bool HasIncludedValuesIn(uint32_t first, uint32_t last) final;

protected:
    ZExclusionStorageBase() = default;

    // Sets (exclude) or clears the excluded bit of [first, first + count) and
    // appends each run of indices whose bit changed.
    virtual DataError ChangeExclusion(uint32_t first, uint32_t count, bool exclude,
                                      QVector<AttributeRangeChange>& changes);
    // Whether an index of [first, last], cut to the store, has its excluded bit
    // as given.
    virtual bool HasExclusionMark(uint32_t first, uint32_t last, bool excluded) const;

    // Exclusion over flags words that a store keeps per index: flagsAt(i) reads the
    // word of index i, setFlags(i, flags) writes it. Sets (exclude) or clears the
    // excluded bit of [first, end) and appends each run of indices whose bit changed.
    template <typename FlagsAt, typename SetFlags>
    static void ChangeExclusionBits(uint64_t first, uint64_t end, bool exclude,
                                    QVector<AttributeRangeChange>& changes, FlagsAt flagsAt,
                                    SetFlags setFlags);
    // Whether an index of [first, last], cut to count, has its excluded bit as given.
    template <typename FlagsAt>
    static bool HasExclusionIn(uint32_t first, uint32_t last, uint32_t count, bool excluded, FlagsAt flagsAt);
};

template <typename FlagsAt, typename SetFlags>
void ZExclusionStorageBase::ChangeExclusionBits(uint64_t first, uint64_t end, bool exclude,
                                                QVector<AttributeRangeChange>& changes, FlagsAt flagsAt,
                                                SetFlags setFlags)
{
    constexpr uint32_t excludedBit = ZDataValue::ExcludedBit;
    bool open = false;
    AttributeRangeChange run{
        exclude ? AttributeRangeChange::BecameExcluded : AttributeRangeChange::BecameIncluded, 0, 0};
    for (uint64_t i = first; i < end; ++i) {
        const uint32_t flags = flagsAt(i);
        if (bool(flags & excludedBit) != exclude) {
            if (!open)
                run.first = static_cast<uint32_t>(i);
            run.last = static_cast<uint32_t>(i);
            open = true;
        } else if (open) {
            changes.append(run);
            open = false;
        }
        setFlags(i, exclude ? (flags | excludedBit) : (flags & ~excludedBit));
    }
    if (open)
        changes.append(run);
}

template <typename FlagsAt>
bool ZExclusionStorageBase::HasExclusionIn(uint32_t first, uint32_t last, uint32_t count, bool excluded,
                                           FlagsAt flagsAt)
{
    if (last < first || last == NoIndex || first >= count)
        return false;
    last = std::min(last, count - 1);
    for (uint64_t i = first; i <= last; ++i)
        if (bool(flagsAt(i) & ZDataValue::ExcludedBit) == excluded)
            return true;
    return false;
}
