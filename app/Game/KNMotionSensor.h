#pragma once

#include <QString>
#include <QUuid>

namespace Zuzer {
class IInterface;
class ISensor;
} // namespace Zuzer

// The motion sensor the game plays with: which sensors are motion sensors
// and which of them the game may take, the interfaces that need the
// digital-plug motion sensor placed by hand, and the state of the sensor in
// use (taken, its loss told, a new sensor waiting for its columns). The
// profiles of the sensor are the game controller's. GUI thread.
class KNMotionSensor
{
public:
    // The sensor ids of the motion sensors.
    static bool IsMotionSensorId(int sensorId);
    // A motion sensor on an interface: one a document merely remembers is
    // on none, and taking it would lock the game onto it.
    static bool IsPluggedMotionSensor(const Zuzer::ISensor* sensor);
    // A plugged motion sensor the game may take when it is added; the
    // digital-plug one only when placed by hand on its two undetecting
    // channels.
    static bool IsTakeable(const Zuzer::ISensor* sensor);
    // An interface that cannot detect the digital-plug motion sensor gets
    // one placed on its first classic digital channel; other interfaces are
    // left alone.
    static void PlaceDigitalSensor(Zuzer::IInterface* added);
    // The USB device name and the name of the sensor's interface; empty
    // for what is not known.
    static void DescribeDevice(const Zuzer::ISensor& sensor, QString& deviceId, QString& interfaceName);

    // A motion sensor has been taken for this game.
    bool IsTaken() const { return m_taken; }
    void SetTaken(bool taken) { m_taken = taken; }
    // Neither taken nor lost.
    void Reset();

    // The loss of the sensor in use was told and it is not back yet.
    bool IsLost() const { return m_lost; }
    // True the first time after the sensor was found: a sensor deleted
    // after its device went is first disconnected, then removed, and its
    // loss is told once.
    bool MarkLost();
    void MarkFound() { m_lost = false; }

    // A motion sensor found by its kind, taken once its columns are added.
    QUuid GetAwaitingColumns() const { return m_awaitingColumns; }
    bool IsAwaitingColumns(const QUuid& euid) const
    {
        return !m_awaitingColumns.isNull() && euid == m_awaitingColumns;
    }
    void AwaitColumns(const QUuid& euid) { m_awaitingColumns = euid; }
    void StopAwaitingColumns() { m_awaitingColumns = QUuid(); }

private:
    bool m_taken = false;
    bool m_lost = false;
    QUuid m_awaitingColumns;
};
