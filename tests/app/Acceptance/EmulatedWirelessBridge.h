#pragma once

#include "EmulatedWirelessMotion.h"

#include "emulators/FakeBridgeServer.h"
#include "emulators/WirelessSensorEmulator.h"

#include <QString>

class EmulatedMotionScript;

// The Bluetooth LE bridge of the test program, played in the program's own
// process: a fake bridge on loopback that lists one wireless motion sensor
// and connects back to the program's listener, with a sensor emulator
// speaking for the device and streaming the scripted cart while the program
// samples it. GUI thread.
class EmulatedWirelessBridge
{
public:
    // The sensor's advertised name and device type; commandPort is the
    // program's listener the bridge connects back to.
    EmulatedWirelessBridge(const QString& name, int deviceType, quint16 commandPort,
                           EmulatedMotionScript& script);
    ~EmulatedWirelessBridge();

    // Where the program's scanner reaches the bridge.
    quint16 GetPort() const { return m_bridge.GetPort(); }

private:
    WirelessSensorEmulator m_sensor;
    FakeBridgeServer m_bridge;
    EmulatedWirelessMotion m_motion;
};
