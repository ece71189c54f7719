#pragma once

#include <QtGlobal>

// What a wireless-sensor driver tells its owner (the wireless-sensor or the
// balance interface). Called on the transport's receive thread, except
// OnInterfaceRemoved (the destroying thread) and the connection events (the
// device's thread). Every operation does nothing unless the owner gives it a
// meaning.
class INorvaBLEDriverEvents
{
public:
    virtual void OnBatteryInfo(int voltageMv, int percent, bool low, bool charging, bool full)
    {
        Q_UNUSED(voltageMv);
        Q_UNUSED(percent);
        Q_UNUSED(low);
        Q_UNUSED(charging);
        Q_UNUSED(full);
    }
    virtual void OnRecvSensorID(int channelIndex, int sensorId)
    {
        Q_UNUSED(channelIndex);
        Q_UNUSED(sensorId);
    }
    // The last packet of a time-sync burst arrived; the driver's offset is final.
    virtual void OnTimeSync() {}
    virtual void OnInterfaceConnected() {}
    virtual void OnInterfaceDisconnected(int code) { Q_UNUSED(code); }
    virtual void OnInterfaceRemoved() {}
    virtual void OnAccessoryDetect(bool attached) { Q_UNUSED(attached); }
    virtual void OnError(int code) { Q_UNUSED(code); }
    virtual void OnDeviceError(int a, int b)
    {
        Q_UNUSED(a);
        Q_UNUSED(b);
    }

protected:
    ~INorvaBLEDriverEvents() = default;
};
