#pragma once

#include "DataStore/Contracts/ICommonCalculationSource.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/ISingleValueDataSource.h"
#include "Foundation/Events/ZEvent.h"

#include <cstdint>

class ZDataValue;

namespace ZData {

// A single value computed by an expression (a quantity derived from
// constants). Its value follows the expression only: the setters change
// nothing (SetValueInUnit answers 3, DataIsReadOnly). GUI thread.
class IImmediateCalculation : public IDataSource,
                              public ISingleValueDataSource,
                              public ICommonCalculationSource
{
public:
    ~IImmediateCalculation() override = default;

    virtual void SetValueInDefaultUnit(const ZDataValue& value) = 0;
    virtual int SetValueInUnit(const ZDataValue& value, UnitType unit) = 0;
    virtual int GetValueInDefaultUnit(ZDataValue& value) const = 0;
    virtual int GetValueInUnit(ZDataValue& value, UnitType unit) const = 0;
    virtual void RefreshValue() = 0;

    ZEvent<ICommonCalculationSource&> ExpressionAssigned;
    ZEvent<ICommonCalculationSource&> CalculationUpdated;
    ZEvent<IImmediateCalculation&> ImmediateCalculationChanged;
};

} // namespace ZData
