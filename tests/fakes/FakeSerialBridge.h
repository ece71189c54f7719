#pragma once

#include "Transports/IUSBToSerialDriver.h"

// The serial side of a USB-to-serial bridge: it keeps the device it is given
// and counts its stop and its destruction in counters the test owns.
class FakeSerialBridge : public IUSBToSerialDriver
{
public:
    explicit FakeSerialBridge(int* destroyed = nullptr, int* stopped = nullptr)
        : m_destroyed(destroyed), m_stopped(stopped)
    {
    }
    ~FakeSerialBridge() override
    {
        if (m_destroyed)
            ++*m_destroyed;
    }

    bool SetUsbDriver(UsbDriver* driver) override
    {
        m_driver = driver;
        return true;
    }
    UsbDriver* GetUsbDriver() const override { return m_driver; }
    // No bytes travel: the manager's tests only own and hand over the port.
    bool ReadData(void*, int, int* received, int) override
    {
        if (received)
            *received = 0;
        return false;
    }
    bool WriteData(const void*, int) override { return false; }
    bool StopDataThread() override
    {
        if (m_stopped)
            ++*m_stopped;
        return true;
    }

private:
    UsbDriver* m_driver = nullptr;
    int* m_destroyed;
    int* m_stopped;
};
