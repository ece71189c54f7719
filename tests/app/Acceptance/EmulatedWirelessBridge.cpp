/*
 * Joins a sensor emulator, its scripted stream and a fake bridge; the constructor registers the
 * sensor under its name and the destructor unhooks it.
 */
#include "EmulatedWirelessBridge.h"

EmulatedWirelessBridge::EmulatedWirelessBridge(const QString& name, int deviceType, quint16 commandPort,
                                               EmulatedMotionScript& script)
    : m_sensor(name, deviceType), m_motion(m_sensor, script)
{
    FakeBridgeServer::Device listed;
    listed.record.name = name;
    listed.record.deviceTypeId = deviceType;
    listed.record.averageRssi = -55;
    for (quint32 channel = 0; channel <= 4; ++channel) {
        // The shift binds first: channel 2 lists 0x4A000203 and 0x4A000204.
        listed.characteristics.insert(0x4A000003 | channel << 8);
        listed.characteristics.insert(0x4A000004 | channel << 8);
    }
    m_bridge.AddDevice(listed);
    m_bridge.AttachSensor(name, &m_sensor);
    m_bridge.SetCommandPort(commandPort);
}

EmulatedWirelessBridge::~EmulatedWirelessBridge()
{
    // Detached here, while m_motion and m_sensor still exist.
    m_bridge.AttachSensor(m_sensor.GetName(), nullptr);
}
