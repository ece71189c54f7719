#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Zuzer {

class IInterface;

// A question about an interface; its events exist but nothing raises them.
class InterfaceQueryEventArgs : public ZEventArgs
{
public:
    InterfaceQueryEventArgs(IInterface* hardwareInterface, bool answer)
        : m_hardwareInterface(hardwareInterface), m_answer(answer)
    {
    }

    IInterface* GetInterface() const { return m_hardwareInterface; }
    bool GetAnswer() const { return m_answer; }
    void SetAnswer(bool answer) { m_answer = answer; }

private:
    IInterface* m_hardwareInterface;
    bool m_answer;
};

} // namespace Zuzer
