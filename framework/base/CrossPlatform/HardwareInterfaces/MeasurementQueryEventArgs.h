#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Zuzer {

class IMeasurement;

// May this hardware measurement be taken away? Handlers lower the answer.
class MeasurementQueryEventArgs : public ZEventArgs
{
public:
    MeasurementQueryEventArgs(IMeasurement* measurement, bool answer = true)
        : m_measurement(measurement), m_answer(answer)
    {
    }

    IMeasurement* GetMeasurement() const { return m_measurement; }
    bool GetAnswer() const { return m_answer; }
    void SetAnswer(bool answer) { m_answer = answer; }

private:
    IMeasurement* m_measurement;
    bool m_answer;
};

} // namespace Zuzer
