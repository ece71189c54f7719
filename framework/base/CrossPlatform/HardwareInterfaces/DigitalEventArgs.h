/*
 * Tells an event's handlers which input of which interface fired, along with a value, all fixed at
 * construction.
 */
#pragma once

#include "Foundation/Events/ZEventArgs.h"

#include <cstdint>

namespace Zuzer {

class IInterface;

// A digital input of an interface fired during its poll.
class DigitalEventArgs : public ZEventArgs
{
public:
    // The value defaults to 0, so handlers cannot tell an omitted value from a 0 that was passed
    // in.
    DigitalEventArgs(IInterface* hardwareInterface, int32_t inputIndex, int32_t value = 0)
        : m_hardwareInterface(hardwareInterface), m_inputIndex(inputIndex), m_value(value)
    {
    }

    IInterface* GetInterface() const { return m_hardwareInterface; }
    int32_t GetInputIndex() const { return m_inputIndex; }
    int32_t GetValue() const { return m_value; }

private:
    IInterface* m_hardwareInterface;
    int32_t m_inputIndex;
    int32_t m_value;
};

} // namespace Zuzer
