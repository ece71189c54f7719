#pragma once

#include "HardwareInterfaces/IInterfaceChannel.h"

#include <QVector>
#include <QtGlobal>

namespace Zuzer {
class ICustomTimer;
}

// What the hardware manager asks of an interface channel besides its
// Zuzer::IInterfaceChannel face: whether it is free for a sensor, taking a
// value that is handed to the channels of an interface, the custom timers
// that listen to it, and letting go of its sensor. The interface
// family's channel class implements it. Used on the thread that drives the
// hardware manager.
class INorvaInterfaceChannel : public Zuzer::IInterfaceChannel
{
public:
    // The channel's interface enabled it for use.
    virtual bool IsEnabled() const = 0;
    // The type id of the sensor the hardware reports on the channel; 0 when
    // none. A channel with a detected sensor is taken even while no sensor
    // object sits on it.
    virtual int GetDetectedSensorId() const = 0;
    // A classic channel of a Quartz interface: it keeps the sensor its
    // interface gives it and is never offered as free.
    virtual bool IsQuartzClassicChannel() const = 0;
    // The channel is ready to take part in a run.
    virtual bool IsReady() const = 0;
    // The channel's current value; 0 when it has none.
    virtual double GetValue() const = 0;
    // Attaches the value to the channel unless it is attached already; true.
    virtual bool AddAttachment(qint64 attachment) = 0;
    // The custom timers that listen to the channel, in the order attached.
    virtual QVector<Zuzer::ICustomTimer*> GetCustomTimers() const = 0;
    // Drops the sensor pointer without an event and without deleting the
    // sensor: the caller has taken the sensor over.
    virtual void ClearSensor() = 0;

    // The channel ids 41 to 44, which an analogue channel must not carry to
    // be offered as free.
    bool IsHighChannelId() const { return GetChannelID() >= 41 && GetChannelID() <= 44; }
};
