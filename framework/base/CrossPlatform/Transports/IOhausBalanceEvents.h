#pragma once

// What a balance driver tells the balance interface; called on the port's or
// the Bluetooth transport's thread.
class IOhausBalanceEvents
{
public:
    // A receive failure of the port, or a failed Bluetooth request.
    virtual void OnError(int code) = 0;
    virtual void OnDeviceError(int a, int b) = 0;
    virtual void OnInterfaceDisconnected(int code) = 0;

protected:
    ~IOhausBalanceEvents() = default;
};
