#pragma once

namespace ZData {
class ZDataGroupParameterEventArgs;
class ZDataParameterValueChangedEventArgs;
} // namespace ZData

// Receives the notifications of a run-parameter group.
class IGroupParameterOwner
{
public:
    virtual void OnParameterValueChanged(ZData::ZDataParameterValueChangedEventArgs& args) = 0;
    virtual void OnGroupParameterAdded(ZData::ZDataGroupParameterEventArgs& args) = 0;

protected:
    ~IGroupParameterOwner() = default;
};
