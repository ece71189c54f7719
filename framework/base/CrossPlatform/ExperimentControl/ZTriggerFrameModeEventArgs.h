#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Conditions {

// A trigger manager's frame mode changed.
class ZTriggerFrameModeEventArgs : public ZEventArgs
{
public:
    explicit ZTriggerFrameModeEventArgs(int frameMode) : m_frameMode(frameMode) {}
    int GetFrameMode() const { return m_frameMode; }

private:
    int m_frameMode;
};

} // namespace Conditions
