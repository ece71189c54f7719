#pragma once

#include "DataStore/Values/ZDuration.h"
#include "Foundation/Events/ZEventArgs.h"

namespace Conditions {

// A trigger manager's pre- and post-trigger lengths changed.
class ZTriggerBuffersEventArgs : public ZEventArgs
{
public:
    ZTriggerBuffersEventArgs(const ZDuration& pre, const ZDuration& post) : m_pre(pre), m_post(post) {}
    const ZDuration& GetPreTrigger() const { return m_pre; }
    const ZDuration& GetPostTrigger() const { return m_post; }

private:
    ZDuration m_pre;
    ZDuration m_post;
};

} // namespace Conditions
