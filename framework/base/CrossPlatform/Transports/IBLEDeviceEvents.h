#pragma once

#include <QtGlobal>

// What a Bluetooth LE device tells the driver attached to it (its event
// sink). Called on the transport's thread (the dongle's event thread, the
// bridge client's event thread, a USB receive thread). Every operation does
// nothing unless a driver gives it a meaning.
class IBLEDeviceEvents
{
public:
    virtual ~IBLEDeviceEvents() = default;

    // Bytes of a characteristic (by short id) arrived.
    virtual void OnRecvData(int characteristicId, const quint8* bytes, int length)
    {
        Q_UNUSED(characteristicId);
        Q_UNUSED(bytes);
        Q_UNUSED(length);
    }
    // Kept for the order of the operations; no device raises it.
    virtual void OnReserved(int value) { Q_UNUSED(value); }
    virtual void OnRequestFailed(int code) { Q_UNUSED(code); }
    virtual void OnError(int a, int b)
    {
        Q_UNUSED(a);
        Q_UNUSED(b);
    }
    virtual void OnConnected() {}
    // The device may be deleted right after this call: let it go here.
    virtual void OnDisconnected(int code) { Q_UNUSED(code); }
};
