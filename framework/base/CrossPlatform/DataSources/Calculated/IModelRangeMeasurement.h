#pragma once

#include "DataStore/Contracts/ICommonCalculationSource.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "Foundation/Events/ZEvent.h"

namespace ZData {

// The independent column of a model: x values from a begin to an end value,
// by a step count, by an increment or by the two end points, kept in one
// model data set whose values follow from the range. The calculator binds
// it to the expression that gives the range. GUI thread.
class IModelRangeMeasurement : public IDataMeasurement, public ICommonCalculationSource
{
public:
    ~IModelRangeMeasurement() override = default;

    // Each answers false and leaves the range as it was when the range
    // cannot be built: steps below 1, an increment of 0, NaN or pointing away
    // from the end, or a begin or end that is not a finite number.
    virtual bool SetRangeBySteps(double begin, double end, int32_t steps) = 0;
    virtual bool SetRangeByIncrement(double begin, double end, double increment) = 0;
    virtual bool SetRangeEndpoints(double begin, double end) = 0;
    virtual void RefreshRange() = 0;
    // Reads the range of the bound expression; nothing without one.
    virtual void UpdateRangeFromExpression() = 0;

    ZEvent<ICommonCalculationSource&> ExpressionAssigned;
    ZEvent<ICommonCalculationSource&> CalculationUpdated;
    ZEvent<IModelRangeMeasurement&> ModelRangeChanged;
};

} // namespace ZData
