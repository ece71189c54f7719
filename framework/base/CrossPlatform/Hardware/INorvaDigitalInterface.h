#pragma once

#include "HardwareInterfaces/IDigitalInterface.h"

class INorvaSensor;
class QDomElement;
struct NorvaDigitalEvent;

// The digital event interface as the hardware manager drives it: the
// custom-timer sensor it owns takes part in every run, and the manager saves
// and loads it as one more "Interface" element (type 15).
class INorvaDigitalInterface : public Zuzer::IDigitalInterface
{
public:
    // The custom-timer sensor, or null before the first custom timer.
    virtual INorvaSensor* GetCustomTimerSensor() const = 0;
    // Marks each custom timer available when every channel it listens to is
    // ready; the manager asks after a device arrives or goes.
    virtual void UpdateCustomTimerAvailability() = 0;
    // An edge an interface decoded: it goes to the sensor on the event's
    // channel and then to the custom-timer sensor; true.
    virtual bool AddEvent(const NorvaDigitalEvent& event) = 0;
    virtual bool Load(const QDomElement& element) = 0;
    virtual void Save(QDomElement& element) = 0;
};
