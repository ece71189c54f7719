#pragma once

#include "Foundation/Events/ZEvent.h"
#include "HardwareInterfaces/IMeasurementInfo.h"
#include "HardwareInterfaces/MeasurementNumFmtDigitsCountChangedEventArgs.h"
#include "HardwareInterfaces/MeasurementPreferredColorChangedEventArgs.h"

namespace Zuzer {

class ICalibration;

// One quantity a hardware sensor delivers, with the setters of its
// calibration. Its events are raised on the thread that polls the hardware,
// the measurement being the sender.
class IMeasurement : public IMeasurementInfo
{
public:
    ZEvent<IMeasurement&, MeasurementPreferredColorChangedEventArgs&> PreferredColorChanged;
    ZEvent<IMeasurement&, MeasurementNumFmtDigitsCountChangedEventArgs&> NumFmtDigitsCountChanged;

    virtual ICalibration* GetCalibration() = 0;
};

} // namespace Zuzer
