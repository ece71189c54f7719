#pragma once

#include "DataStore/Contracts/ZSingleValueChangedEventArgs.h"
#include "Foundation/Events/ZEvent.h"

#include <cstdint>

class ZDataValue;

namespace ZData {

class IDataSource;

// A source that holds one value: an experimental constant or an immediate
// calculation.
class ISingleValueDataSource
{
public:
    virtual ~ISingleValueDataSource() = default;

    virtual void SetValue(const ZDataValue& value) = 0;
    // The value in the base unit; 0 when it could be read.
    virtual int32_t GetValue(ZDataValue& value) const = 0;
    // Constants only: user-defined, or made from a predefined definition.
    virtual bool IsUserDefined() const = 0;
    // The predefined definition a constant was made from; 0 for user constants.
    virtual int GetDefinitionId() const = 0;
    virtual void SetDefinitionId(int id) = 0;

    // Raised after the value changed, with the source as a data source.
    ZEvent<IDataSource&, ZSingleValueChangedEventArgs&> SingleValueChanged;
};

} // namespace ZData
