#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace ExperimentControls {

// A run was created, resumed, deleted, restored, renamed or made current. The
// second number is 0 from the experiment control; the experiment settings put
// the run that caused a playback-run change there.
class ZRunEventArgs : public ZEventArgs
{
public:
    explicit ZRunEventArgs(int runNumber, int secondNumber = 0)
        : m_runNumber(runNumber), m_secondNumber(secondNumber)
    {
    }

    int GetRunNumber() const { return m_runNumber; }
    int GetSecondNumber() const { return m_secondNumber; }

private:
    int m_runNumber;
    int m_secondNumber;
};

} // namespace ExperimentControls
