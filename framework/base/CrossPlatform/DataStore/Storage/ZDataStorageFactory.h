#pragma once

#include <cstdint>
#include <memory>

class IDataStorage;

// Creates the sample stores of data sets: file stores reserved and tuned for
// their column, computed stores from their rule, and empty look-alikes of an
// existing store. The data repository hands these out to the measurements.
class ZDataStorageFactory
{
public:
    // Kinds accepted by CreateDataCache.
    static constexpr int StringKind = -1;
    static constexpr int NumericKind = 1;

    // A numeric (kind 1) or string (kind -1) store with its temporary flag,
    // room for initialCapacity samples and its comparison tolerance; null for
    // any other kind.
    static std::unique_ptr<IDataStorage> CreateDataCache(int kind, uint32_t initialCapacity, double epsilon,
                                                         bool keepTrailingEmpty, bool temporary);
    // Null (and a log line) for a period of 0 or one that is not a finite number.
    static std::unique_ptr<IDataStorage> CreateIntervalCache(double interval);
    static std::unique_ptr<IDataStorage> CreateModelRangeCacheBySteps(double begin, double end,
                                                                      uint32_t steps);
    static std::unique_ptr<IDataStorage> CreateModelRangeCacheByIncrement(double begin, double end,
                                                                          double increment);
    static std::unique_ptr<IDataStorage> CreateIndexCache();
    // An empty store of the same kind and settings as `existing`, with room for
    // as many samples; null for a kind that cannot be made this way.
    static std::unique_ptr<IDataStorage> CreateStorageLike(IDataStorage& existing);

    // How many samples to reserve for a column sampled every `period` seconds:
    // 10 in manual sampling (mode 2), 1500 for a burst, else by the period.
    static uint32_t InitialSampleCapacity(double period, bool burst, int samplingMode);
};
