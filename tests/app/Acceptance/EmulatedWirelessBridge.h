#pragma once

#include "emulators/FakeBridgeServer.h"
#include "emulators/WirelessSensorEmulator.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>

class EmulatedMotionScript;

// The Bluetooth LE bridge of the test program, played in the program's own
// process: a fake bridge on loopback that lists one wireless motion sensor
// and connects back to the program's listener, with a sensor emulator
// speaking for the device. While the program samples it, the sensor streams
// the echo times of the scripted cart, one record each period the program
// set, on the wall clock from the start command. GUI thread (the sensor's
// commands arrive on the bridge's thread and only set atomics).
class EmulatedWirelessBridge : public QObject
{
    Q_OBJECT

public:
    // The sensor's advertised name and device type; commandPort is the
    // program's listener the bridge connects back to.
    EmulatedWirelessBridge(const QString& name, int deviceType, quint16 commandPort, EmulatedMotionScript& script);
    ~EmulatedWirelessBridge() override;

    // Where the program's scanner reaches the bridge.
    quint16 GetPort() const { return m_bridge.GetPort(); }

private:
    void Stream();

    EmulatedMotionScript& m_script;
    WirelessSensorEmulator m_sensor;
    FakeBridgeServer m_bridge;
    QTimer m_timer;
    // Set by the sensor's commands on the bridge's thread.
    std::atomic<quint32> m_periodUs{0};
    std::atomic<int> m_runs{0};
    std::atomic<bool> m_sampling{false};
    // The stream of the current run (GUI thread).
    int m_streamedRun = 0;
    QElapsedTimer m_sinceStart;
    qint64 m_next = 0;
    qint32 m_previous = 0;
};
