#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Zuzer {

class IVideoSensor;

// May this video sensor be deleted? Handlers lower the answer.
class VideoSensorQueryEventArgs : public ZEventArgs
{
public:
    VideoSensorQueryEventArgs(IVideoSensor* sensor, bool answer = true) : m_sensor(sensor), m_answer(answer)
    {
    }

    IVideoSensor* GetVideoSensor() const { return m_sensor; }
    bool GetAnswer() const { return m_answer; }
    void SetAnswer(bool answer) { m_answer = answer; }

private:
    IVideoSensor* m_sensor;
    bool m_answer;
};

} // namespace Zuzer
