#pragma once

#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/ISingleValueDataSource.h"
#include "DataStore/DataSet/ZDataSymbolChangedEventArgs.h"
#include "Foundation/Events/ZEvent.h"
#include "Foundation/Process/ZDataSymbol.h"

#include <cstdint>

class ZDataValue;

namespace ZData {

// An experimental constant as the rest of the program holds it: a source of
// one value (in its base unit) with a data symbol, read and set in any unit
// of its unit group. The repository's view (user-defined flag, definition
// id) and the value-changed event come with ISingleValueDataSource; the
// definition id is the constant's type. Results: 0, or 10
// (DataError::InvalidOperation) for a unit that does not convert. GUI thread.
class IExperimentalConstant : public IDataSource, public ISingleValueDataSource
{
public:
    ~IExperimentalConstant() override = default;

    virtual void SetValueInDefaultUnit(const ZDataValue& value) = 0;
    virtual int SetValueInUnit(const ZDataValue& value, UnitType unit) = 0;
    // NaN (a real value) while the source holds no value.
    int GetValue(ZDataValue& value) const override = 0;
    virtual int GetValueInDefaultUnit(ZDataValue& value) const = 0;
    virtual int GetValueInUnit(ZDataValue& value, UnitType unit) const = 0;
    // Raises DataSymbolChanged unless the symbol is the one already set.
    virtual void SetDataSymbol(const ZDataSymbol& symbol) = 0;
    // The symbol; a source that has none takes the next default symbol once.
    virtual ZDataSymbol GetDataSymbol() = 0;
    virtual int32_t GetConstantType() const = 0;

    ZEvent<IDataSource&, ZDataSymbolChangedEventArgs&> DataSymbolChanged;
};

} // namespace ZData
