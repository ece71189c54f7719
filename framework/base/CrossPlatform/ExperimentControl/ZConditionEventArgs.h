#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Conditions {

// A condition's settings changed; the flag is false for every change this
// system makes.
class ZConditionEventArgs : public ZEventArgs
{
public:
    explicit ZConditionEventArgs(bool flag = false) : m_flag(flag) {}
    bool GetFlag() const { return m_flag; }

private:
    bool m_flag;
};

} // namespace Conditions
