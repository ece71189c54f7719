#include "Hardware/INorvaSensor.h"

#include "Hardware/NorvaHardware.h"

INorvaSensor::~INorvaSensor()
{
    if (NorvaHardware* hardware = NorvaHardware::Instance())
        hardware->ForgetSensor(this);
}
