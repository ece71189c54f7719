#pragma once

#include "Transports/IRfcommConnection.h"

#include <QString>

#include <memory>

class IapLinkEmulator;
class ISerialPort;

// An RFCOMM connection whose far end is a wireless link emulator's serial
// port, opened under the link's name whatever address it is given. A read
// waits for bytes up to its time-out, as a socket does. Read, Write and
// Close may come from different threads (the port's own lock).
class IapLinkRfcommConnection : public IRfcommConnection
{
public:
    IapLinkRfcommConnection(IapLinkEmulator& link, QString name);
    ~IapLinkRfcommConnection() override;

    bool Connect(const QString& address, int* error) override;
    void Close() override;
    bool IsConnected() const override;
    bool Read(void* buffer, int length, int* received, int timeoutMs) override;
    bool Write(const void* data, int length) override;

private:
    std::unique_ptr<ISerialPort> m_port;
    const QString m_name;
};
