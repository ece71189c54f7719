/*
 * Makes the host forget a dying sensor, after derived parts are gone.
 */
#include "Hardware/INorvaSensor.h"

#include "Hardware/INorvaSensorHost.h"

INorvaSensor::~INorvaSensor()
{
    if (m_sensorHost)
        m_sensorHost->ForgetSensor(this);
}
