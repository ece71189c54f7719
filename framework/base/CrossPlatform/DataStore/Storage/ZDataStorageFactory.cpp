/*
 * Builds the stores that hold or compute samples and hands each to the caller as its sole owner.
 * File stores go through one helper that applies their settings before the caller sees them, while
 * computed stores are made from their rule alone. A look-alike is made by reading the type and
 * settings of an existing store and feeding them back into the same creation paths, so no samples
 * are copied. The capacity estimate is plain arithmetic and touches no store.
 */
#include "DataStore/Storage/ZDataStorageFactory.h"

#include "DataStore/Storage/IDataStorage.h"
#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/Storage/ZIndexCache.h"
#include "DataStore/Storage/ZIntervalCache.h"
#include "DataStore/Storage/ZModelRangeCache.h"
#include "DataStore/Storage/ZStringCache.h"

#include <QDebug>
#include <cmath>

namespace {

constexpr int kManualSamplingMode = 2;
constexpr uint32_t kManualCapacity = 10;
constexpr uint32_t kBurstCapacity = 1500;
constexpr double kMostSamples = 1000000.0;

// Gives a new file store its flags, room and tolerance, in that order.
std::unique_ptr<IDataStorage> Prepare(std::unique_ptr<ZStorageCacheBase> cache, uint32_t capacity,
                                      double epsilon, bool temporary)
{
    cache->SetTemporary(temporary);
    cache->Reserve(capacity);
    cache->SetEpsilon(epsilon);
    // Returning the parameter moves it and converts it to the interface pointer, so ownership
    // passes on without a copy.
    return cache;
}

} // namespace

std::unique_ptr<IDataStorage> ZDataStorageFactory::CreateDataCache(int kind, uint32_t initialCapacity,
                                                                   double epsilon, bool keepTrailingEmpty,
                                                                   bool temporary)
{
    if (kind == StringKind)
        return Prepare(std::make_unique<ZStringCache>(keepTrailingEmpty), initialCapacity, epsilon,
                       temporary);
    if (kind == NumericKind)
        return Prepare(std::make_unique<ZDataCache>(keepTrailingEmpty), initialCapacity, epsilon, temporary);
    return nullptr;
}

std::unique_ptr<IDataStorage> ZDataStorageFactory::CreateIntervalCache(double interval)
{
    auto store = std::make_unique<ZIntervalCache>(interval);
    // Checked before the store is handed out; CreateStorageLike passes this null on to its own
    // caller.
    if (!store->HasUsablePeriod()) {
        qWarning() << "Refusing an interval store with period" << interval;
        return nullptr;
    }
    return store;
}

std::unique_ptr<IDataStorage> ZDataStorageFactory::CreateModelRangeCacheBySteps(double begin, double end,
                                                                                uint32_t steps)
{
    return ZModelRangeCache::CreateBySteps(begin, end, steps);
}

std::unique_ptr<IDataStorage> ZDataStorageFactory::CreateModelRangeCacheByIncrement(double begin, double end,
                                                                                    double increment)
{
    return ZModelRangeCache::CreateByIncrement(begin, end, increment);
}

std::unique_ptr<IDataStorage> ZDataStorageFactory::CreateIndexCache()
{
    return std::make_unique<ZIndexCache>();
}

std::unique_ptr<IDataStorage> ZDataStorageFactory::CreateStorageLike(IDataStorage& existing)
{
    switch (existing.GetStorageType()) {
    case IDataStorage::DataCache:
    case IDataStorage::StringCache: {
        // The type number alone does not prove the class, so the cast is checked before the file
        // settings are read.
        auto* file = dynamic_cast<ZStorageCacheBase*>(&existing);
        if (!file)
            return nullptr;
        const bool strings = existing.GetStorageType() == IDataStorage::StringCache;
        std::unique_ptr<ZStorageCacheBase> cache;
        if (strings)
            cache = std::make_unique<ZStringCache>(file->IsKeepTrailingEmpty());
        else
            cache = std::make_unique<ZDataCache>(file->IsKeepTrailingEmpty());
        // The existing count serves only as the room to reserve; the new store gets no values from
        // it.
        return Prepare(std::move(cache), existing.GetCount(), existing.GetEpsilon(), file->IsTemporary());
    }
    case IDataStorage::IntervalCache:
        return CreateIntervalCache(existing.GetSpacing());
    case IDataStorage::ModelRangeCache: {
        auto* range = dynamic_cast<ZModelRangeCache*>(&existing);
        if (!range)
            return nullptr;
        return CreateModelRangeCacheBySteps(range->GetBegin(), range->GetEnd(), range->GetSteps());
    }
    case IDataStorage::IndexCache:
        return CreateIndexCache();
    default:
        return nullptr;
    }
}

uint32_t ZDataStorageFactory::InitialSampleCapacity(double period, bool burst, int samplingMode)
{
    // Tested first, so manual sampling wins over a burst: mode 2 with burst set gives 10, not
    // 1500.
    if (samplingMode == kManualSamplingMode)
        return kManualCapacity;
    if (burst)
        return kBurstCapacity;
    // A period that is not positive cannot be divided by: it gets the most
    // room, as the fastest periods do.
    if (!(period > 0.0))
        return uint32_t(kMostSamples);
    // Each tier reserves a stretch of seconds, shorter for faster sampling: 120, 60, 30, then 15.
    // A period of 0.5 gives 240 samples; the cap of a million takes hold only for periods below
    // 0.000015.
    double samples = 0.0;
    if (period >= 0.02)
        samples = 120.0 / period;
    else if (period >= 0.004)
        samples = 60.0 / period;
    else if (period >= 0.0005)
        samples = 30.0 / period;
    else
        samples = std::min(15.0 / period, kMostSamples);
    // Rounds down: a period of 50 gives 2 (from 2.4), and one above 120 reserves nothing.
    return uint32_t(std::trunc(samples));
}
