#pragma once

class ZDataValue;

namespace ZData {

// A source that holds one value: an experimental constant or an immediate
// calculation.
class ISingleValueDataSource
{
public:
    virtual ~ISingleValueDataSource() = default;

    virtual void SetValue(const ZDataValue& value) = 0;
    // Constants only: user-defined, or made from a predefined definition.
    virtual bool IsUserDefined() const = 0;
    // The predefined definition a constant was made from; 0 for user constants.
    virtual int GetDefinitionId() const = 0;
    virtual void SetDefinitionId(int id) = 0;
};

} // namespace ZData
