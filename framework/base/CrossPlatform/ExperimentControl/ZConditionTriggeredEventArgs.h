#pragma once

#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Events/ZEventArgs.h"

namespace Conditions {

// A condition fired: the trigger value, the independent value (time stamp)
// of the sample that passed, as a real value.
class ZConditionTriggeredEventArgs : public ZEventArgs
{
public:
    explicit ZConditionTriggeredEventArgs(const ZDataValue& value) : m_value(value) {}
    const ZDataValue& GetTriggerValue() const { return m_value; }
    // The trigger value as a number; NaN when it is imaginary.
    double GetTriggerTime() const { return m_value.ToDouble(); }

private:
    ZDataValue m_value;
};

} // namespace Conditions
