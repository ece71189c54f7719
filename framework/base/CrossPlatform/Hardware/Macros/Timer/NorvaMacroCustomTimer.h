#pragma once

#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "HardwareInterfaces/ICustomTimer.h"

class DigitalEventDetector;

// The macro of a user's custom timer: its timer test is the list of events
// the user picked (channel and edge), edited through Zuzer::ICustomTimer, and
// it reports the time from the first to the last. Owned by its measurement;
// poll thread for the steps, GUI thread for the edits.
class NorvaMacroCustomTimer : public NorvaMeasurementMacro, public Zuzer::ICustomTimer
{
public:
    NorvaMacroCustomTimer();
    ~NorvaMacroCustomTimer() override;

    void ResetMacro() override;

    int GetTestCount() const override;
    bool GetTest(int index, Zuzer::IInterfaceChannel** channel, int* kind) const override;
    bool AddTest(Zuzer::IInterfaceChannel* channel, int kind) override;
    bool ClearTests() override;
    Zuzer::IMeasurement* GetMeasurement() const override;
    void SetTestChannel(int channelNumber, Zuzer::IInterfaceChannel* channel) override;
    bool IsMeasurementAvailable() const override;

private:
    DigitalEventDetector* m_detector = nullptr;
};
