#pragma once

#include "Transports/ISerialPort.h"

#include <QMutex>

#include <functional>
#include <memory>

class IBlueZBackend;
class IRfcommConnection;

// A serial port to a classic-Bluetooth device by its name: pairs with the
// device first when it is not paired (PIN "7046"), then connects to its
// Serial Port Profile service. No line settings apply. Its user serialises
// opening and closing; a read may run beside a write.
class BTSocket : public ISerialPort
{
public:
    using ConnectionCreator = std::function<std::unique_ptr<IRfcommConnection>()>;

    static constexpr const char* kPin = "7046";

    BTSocket(std::shared_ptr<IBlueZBackend> backend, ConnectionCreator connectionCreator);
    ~BTSocket() override;

    bool OpenPort(const QString& name) override;
    bool IsOpen() const override;
    // Always true: the link's settings are the Bluetooth link's.
    bool SetParams(int, int, int, int) override { return true; }
    void ClosePort() override;
    QString GetPortName() const override;
    // Waits at most the time-out; false when the connection failed or ended.
    bool ReadData(void* buffer, int length, int* received, int timeoutMs) override;
    bool WriteData(const void* buffer, int length) override;

private:
    std::shared_ptr<IBlueZBackend> m_backend;
    ConnectionCreator m_connectionCreator;
    mutable QMutex m_mutex; // guards the connection's replacement and the name
    std::shared_ptr<IRfcommConnection> m_connection;
    QString m_portName;
};
