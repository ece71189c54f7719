#pragma once

#include "Foundation/ZEventArgs.h"

namespace Zuzer {

class ISensor;

// May this sensor be deleted? Handlers lower the answer.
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
