/*
 * Recognizes motion sensors by sensor id and interface type, and tracks whether the one in use is
 * taken or lost. The checks build on each other: IsTakeable first asks IsPluggedMotionSensor,
 * which asks IsMotionSensorId. PlaceDigitalSensor puts the digital sensor on interfaces of certain
 * types, while IsTakeable accepts that sensor only by the channels it sits on.
 */
#include "Game/KNMotionSensor.h"

#include "HardwareInterfaces/IInterface.h"
#include "HardwareInterfaces/IInterfaceAccess.h"
#include "HardwareInterfaces/IInterfaceChannel.h"
#include "HardwareInterfaces/ISensor.h"
#include "HardwareInterfaces/ISensorChannels.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int kDigitalMotionSensor = 21130;
constexpr int kMotionSensors[] = {1130, 2027, 2048, kDigitalMotionSensor};
constexpr int kDigitalPlugInterfaces[] = {9, 10, 13, 22};
constexpr int kClassicDigitalChannel = 1;

} // namespace

bool KNMotionSensor::IsMotionSensorId(int sensorId)
{
    return std::find(std::begin(kMotionSensors), std::end(kMotionSensors), sensorId) !=
           std::end(kMotionSensors);
}

bool KNMotionSensor::IsPluggedMotionSensor(const Zuzer::ISensor* sensor)
{
    return sensor && sensor->GetInterface() && IsMotionSensorId(sensor->GetSensorId());
}

bool KNMotionSensor::IsTakeable(const Zuzer::ISensor* sensor)
{
    if (!IsPluggedMotionSensor(sensor))
        return false;
    // The other three ids are takeable as soon as they are plugged; 21130 has to pass the channel
    // test below.
    if (sensor->GetSensorId() != kDigitalMotionSensor)
        return true;
    // Only the sensor placed by hand on its two undetecting channels.
    const auto* placed = dynamic_cast<const Zuzer::ISensorChannels*>(sensor);
    if (!placed)
        return false;
    const Zuzer::InterfaceChannelCollection channels = placed->GetChannels();
    const auto undetecting = std::count_if(channels.begin(), channels.end(), [](Zuzer::IInterfaceChannel* c) {
        return c && c->HasNoPlugDetect();
    });
    // Exactly two: a sensor with one or three such channels is refused. Null channels are not
    // counted.
    return undetecting == 2;
}

void KNMotionSensor::PlaceDigitalSensor(Zuzer::IInterface* added)
{
    if (!added || std::find(std::begin(kDigitalPlugInterfaces), std::end(kDigitalPlugInterfaces),
                            added->GetInterfaceType()) == std::end(kDigitalPlugInterfaces))
        return;
    // These interfaces cannot detect the digital-plug motion sensor.
    auto* device = dynamic_cast<Zuzer::IInterfaceAccess*>(added);
    if (!device)
        return;
    for (Zuzer::IInterfaceChannel* channel : added->GetChannels()) {
        if (channel && channel->GetChannelType() == kClassicDigitalChannel) {
            device->PlaceSensorOnChannel(channel, kDigitalMotionSensor);
            // Stops after the first match, so an interface with several classic digital channels
            // gets one sensor only.
            return;
        }
    }
}

void KNMotionSensor::DescribeDevice(const Zuzer::ISensor& sensor, QString& deviceId, QString& interfaceName)
{
    // Cleared first, so a sensor without an interface cannot leave the caller with the names of an
    // earlier device.
    deviceId.clear();
    interfaceName.clear();
    if (Zuzer::IInterface* device = sensor.GetInterface()) {
        if (const auto* access = dynamic_cast<const Zuzer::IInterfaceAccess*>(device))
            deviceId = access->GetUsbDeviceName();
        interfaceName = device->GetName();
    }
}

// The id of a sensor awaiting its columns is kept; StopAwaitingColumns clears that one.
void KNMotionSensor::Reset()
{
    m_taken = false;
    m_lost = false;
}

bool KNMotionSensor::MarkLost()
{
    // A repeated report answers false until MarkFound or Reset clears the flag, so a caller can
    // tell the loss on true alone.
    if (m_lost)
        return false;
    m_lost = true;
    return true;
}
