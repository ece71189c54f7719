#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <atomic>

class EmulatedMotionScript;
class WirelessSensorEmulator;

// What a wireless motion sensor streams, whatever carries it (the bridge,
// the dongle, its cable): while the program samples it, the echo times of
// the scripted cart, one record each period the program set, on the wall
// clock from the start command; what the program's acknowledgements found
// missing goes again. It answers the sensor's commands through the
// emulator's command handler, which runs on the transport's thread and only
// sets atomics; the stream goes out from the GUI thread. The sensor must
// outlive it.
class EmulatedWirelessMotion : public QObject
{
    Q_OBJECT

public:
    EmulatedWirelessMotion(WirelessSensorEmulator& sensor, EmulatedMotionScript& script);
    ~EmulatedWirelessMotion() override;

private:
    void Stream();

    WirelessSensorEmulator& m_sensor;
    EmulatedMotionScript& m_script;
    QTimer m_timer;
    // Set by the sensor's commands on the transport's thread.
    std::atomic<quint32> m_periodUs{0};
    std::atomic<int> m_runs{0};
    std::atomic<bool> m_sampling{false};
    // The stream of the current run (GUI thread).
    int m_streamedRun = 0;
    QElapsedTimer m_sinceStart;
    qint64 m_next = 0;
    qint32 m_previous = 0;
};
