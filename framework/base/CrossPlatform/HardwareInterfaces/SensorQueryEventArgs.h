#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Zuzer {

class ISensor;

// A yes-or-no question about a sensor (may it be removed, may it replace the
// configured one): the answer starts true and handlers lower it.
class SensorQueryEventArgs : public ZEventArgs
{
public:
    SensorQueryEventArgs(ISensor* sensor, bool answer = true) : m_sensor(sensor), m_answer(answer) {}

    ISensor* GetSensor() const { return m_sensor; }
    bool GetAnswer() const { return m_answer; }
    void SetAnswer(bool answer) { m_answer = answer; }

private:
    ISensor* m_sensor;
    bool m_answer;
};

} // namespace Zuzer
