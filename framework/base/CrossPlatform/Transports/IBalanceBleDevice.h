#pragma once

#include <QByteArray>
#include <QtGlobal>

// A balance reached over Bluetooth LE, as the balance driver uses it: the
// small part of a scanner's device that the driver needs, so the driver and
// its tests do not depend on which scanner found the device. The driver owns
// this face (OhausBleLink over a scanner's device); the device behind it
// stays its scanner's.
class IBalanceBleDevice
{
public:
    // What the device reports, on its transport's thread.
    class Events
    {
    public:
        virtual void OnConnected() = 0;
        virtual void OnDisconnected(int code) = 0;
        virtual void OnRecvData(quint32 characteristic, const char* bytes, int length) = 0;
        virtual void OnRequestFailed(int code) = 0;
        virtual void OnError(int a, int b) = 0;

    protected:
        ~Events() = default;
    };

    virtual ~IBalanceBleDevice() = default;
    virtual bool Connect(int timeoutMs) = 0;
    virtual void Disconnect() = 0;
    // Null detaches the driver.
    virtual void SetEventSink(Events* sink) = 0;
    virtual bool SetNotify(quint32 characteristic, bool on) = 0;
    virtual bool Write(quint32 characteristic, const QByteArray& bytes, bool withResponse) = 0;
    // The scanner's in-use mark: a device in use is not pruned from its list.
    virtual void SetInUse(bool inUse) = 0;
};
