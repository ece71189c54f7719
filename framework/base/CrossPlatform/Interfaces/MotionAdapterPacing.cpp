/*
 * Finds the sensor that sets the pace for a motion adapter by going from the host to its digital
 * adapter interface and from there to the first channel of the adapter's port.
 */
#include "Interfaces/MotionAdapterPacing.h"

#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/INorvaInterface.h"
#include "Hardware/INorvaInterfaceHost.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/NorvaSensorProfiles.h"

NorvaSensor* MotionAdapterPacing::PacingSensor(INorvaInterfaceHost* host, const NorvaSensor* adapter)
{
    if (!host || !adapter || adapter->GetSensorId() != INorvaDigitalAdapter::kMotionAdapter)
        return nullptr;
    auto* ports = dynamic_cast<INorvaDigitalAdapter*>(host->GetDigitalAdapterInterface(false));
    if (!ports)
        return nullptr;
    const Zuzer::InterfaceChannelCollection channels = ports->GetAdapterChannels(adapter);
    if (channels.empty() || !channels.front())
        return nullptr;
    auto* first = dynamic_cast<NorvaSensor*>(channels.front()->GetSensor());
    if (!first)
        return nullptr;
    const int id = first->GetSensorId();
    // Only the first input counts: a motion or rotary-motion sensor on a later channel is not
    // looked for, and the result is then null.
    const bool paces = NorvaSensorProfiles::Has(id, NorvaSensorProfiles::MotionDetector)
                       || NorvaSensorProfiles::Has(id, NorvaSensorProfiles::RotaryMotion);
    return paces ? first : nullptr;
}
