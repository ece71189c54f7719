#pragma once

#include "Hardware/INorvaDigitalInterface.h"
#include "HardwareInterfaces/IInterfaceChannel.h"

#include <QString>
#include <QVector>

class INorvaInterfaceHost;
class NorvaSensor;

namespace Zuzer {
class ICustomTimer;
}

// Where the digital edges of every interface meet, and where the user's
// custom timers live: all of them are measurements of one custom-timer
// sensor (ID 21000) that this object makes on the first timer or on load and
// owns. An edge goes to the sensor on its channel and to the custom-timer
// sensor. Saved by the hardware manager as an "Interface" element of type 15.
// Thread of the hardware manager.
class NorvaDigitalInterface : public INorvaDigitalInterface
{
public:
    static constexpr int kCustomTimerSensorId = 21000;
    static constexpr int kType = 15;

    // host: the manager as the interface sees it (null: none; the interface
    // then knows no other interfaces and makes no sensor).
    explicit NorvaDigitalInterface(INorvaInterfaceHost* host = nullptr);
    ~NorvaDigitalInterface() override;
    NorvaDigitalInterface(const NorvaDigitalInterface&) = delete;
    NorvaDigitalInterface& operator=(const NorvaDigitalInterface&) = delete;

    // Registers the creator with the interface factory.
    static void RegisterCreator();

    // ---- INorvaDigitalInterface ----
    INorvaSensor* GetCustomTimerSensor() const override;
    void UpdateCustomTimerAvailability() override;
    bool AddEvent(const NorvaDigitalEvent& event) override;
    bool Load(const QDomElement& element) override;
    void Save(QDomElement& element) override;

    // ---- timers and channels ----
    // The timers of the custom-timer sensor; empty without it.
    QVector<Zuzer::ICustomTimer*> ListCustomTimers() const;
    // A new timer (the sensor made first when missing); null when the sensor
    // or the measurement cannot be made.
    Zuzer::ICustomTimer* AddCustomTimer(const QString& name);
    bool RemoveCustomTimer(Zuzer::ICustomTimer* timer, bool hideOnly);
    // Shows the timer's measurement again; false without the sensor, the
    // timer or its measurement.
    bool ShowCustomTimer(Zuzer::ICustomTimer* timer);
    bool CustomTimersSupported() const { return true; }
    // The Classic digital channels of every interface, interface by interface.
    Zuzer::InterfaceChannelCollection ListDigitalChannels() const;
    // The manager's counters and photogate timers, each once, without the
    // custom-timer sensor.
    QVector<Zuzer::ISensor*> ListDigitalSensors() const;
    // Some Classic digital channel carries a timing sensor: a detected
    // photogate of the timing kinds, or a sensor of the timing group.
    bool IsDigitalTimingAvailable() const;
    // The Classic digital channels, over all interfaces, whose detected
    // sensor is a timer gate.
    int CountTimerChannels() const;
    // The same over one interface's channels; with includeAdapter, a motion
    // adapter on one of them adds the timer gates on its own inputs. 0 for
    // no interface.
    int CountTimerChannels(const Zuzer::IInterface* hardwareInterface, bool includeAdapter) const;
    // Some custom timer listens to the channel.
    bool IsChannelInUse(const Zuzer::IInterfaceChannel* channel) const;
    // A new custom-timer sensor in place of the reference; false when it
    // cannot be made.
    bool CreateCustomTimerSensor(bool announce);

private:
    // Takes every custom timer off the channels that list it.
    void ForgetTimers();

    INorvaInterfaceHost* m_host;
    NorvaSensor* m_sensor = nullptr;
};
