#pragma once

#include "Hardware/Zuzer/IDigitalInterface.h"

class INorvaSensor;

// The digital event interface as the hardware manager drives it: the
// custom-timer sensor it owns takes part in every run.
class INorvaDigitalInterface : public Zuzer::IDigitalInterface
{
public:
    // The custom-timer sensor, or null before the first custom timer.
    virtual INorvaSensor* GetCustomTimerSensor() const = 0;
};
