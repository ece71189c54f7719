#pragma once

#include <QtGlobal>

// What the hardware manager asks of a wireless-sensor interface: the
// periodic time synchronisation of the sensors' clocks, and whether the
// sensor holds logged data that a firmware check must not disturb. Times are
// milliseconds on the hardware manager's monotonic clock.
class IBLEInterface
{
public:
    virtual ~IBLEInterface() = default;

    // When the last synchronisation started.
    virtual qint64 GetLastTimeSync() const = 0;
    // A synchronisation is under way: started, and the sensor has not yet
    // sent its last reply.
    virtual bool IsTimeSyncing() const = 0;
    // Records nowMs as the last synchronisation and sends the sensor the
    // command that starts one.
    virtual void StartTimeSync(qint64 nowMs) = 0;
    // The sensor is logging, or keeps logged records it was told to store.
    virtual bool IsHoldingLoggedData() const = 0;
};
