#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace ZData {

// A data source was shown or hidden.
class ZVisibilityChangedEventArgs : public ZEventArgs
{
public:
    ZVisibilityChangedEventArgs(bool oldVisible, bool newVisible)
        : m_oldVisible(oldVisible), m_newVisible(newVisible)
    {
    }
    bool GetOldVisible() const { return m_oldVisible; }
    bool GetNewVisible() const { return m_newVisible; }

private:
    bool m_oldVisible;
    bool m_newVisible;
};

} // namespace ZData
