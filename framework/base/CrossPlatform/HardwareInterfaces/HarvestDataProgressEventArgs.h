#pragma once

#include "Foundation/Events/ZEventArgs.h"

#include <cstdint>

namespace Zuzer {

class IInterface;

// Progress of a wireless sensor's logged-data transfer: percent is -1 when it
// starts, 0-50 in its first phase and 50-100 in its second; a failed step
// ends it with done and failed set and percent 0. Handlers may ask to cancel.
class HarvestDataProgressEventArgs : public ZEventArgs
{
public:
    HarvestDataProgressEventArgs(IInterface* hardwareInterface, int32_t percent, bool done, bool failed)
        : m_hardwareInterface(hardwareInterface), m_percent(percent), m_done(done), m_failed(failed)
    {
    }

    IInterface* GetInterface() const { return m_hardwareInterface; }
    int32_t GetPercent() const { return m_percent; }
    bool IsDone() const { return m_done; }
    bool IsFailed() const { return m_failed; }
    bool GetCancel() const { return m_cancel; }
    void SetCancel(bool cancel) { m_cancel = cancel; }

private:
    IInterface* m_hardwareInterface;
    int32_t m_percent;
    bool m_done;
    bool m_failed;
    bool m_cancel = false;
};

} // namespace Zuzer
