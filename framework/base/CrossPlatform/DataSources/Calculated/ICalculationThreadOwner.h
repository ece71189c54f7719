#pragma once

#include <cstdint>

class ZDataSet;

// The owner a calculated column's worker tells about every job it wrote into
// the output data set. Called on the writing thread (the GUI thread).
class ICalculationThreadOwner
{
public:
    virtual ~ICalculationThreadOwner() = default;

    // True: the owner wants no more calls from this worker.
    virtual bool OnCalculatedRowsApplied(ZDataSet* dataSet, uint32_t first, uint32_t last) = 0;
};
