#pragma once

#include "Transports/ISerialPort.h"

#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>

// A tty of the computer (a built-in port, a USB serial adapter, a modem-class
// device or a bound RFCOMM node) opened exclusively in raw mode. Its QThread
// is the optional receive thread that hands arriving bytes to a sink.
//
// Lock rule: the port mutex serialises reads, writes and closing; the receive
// thread holds it for at most one 100 ms read. Callers may use the port from
// any thread; the sink is called on the receive thread.
class SerialPort : public QThread, public ISerialPort
{
public:
    SerialPort();
    SerialPort(const QString& description, const QString& portName);
    // Stops the receive thread, then closes the port.
    ~SerialPort() override;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    bool Open() override;
    // A bare name ("ttyUSB0") is looked for under /dev; a path is opened as given.
    bool OpenPort(const QString& name) override;
    bool IsOpen() const override;
    // Any baud rate above 0 (rates without a standard code go through the
    // kernel's free-rate call), parity 1 even, 2 odd, else none, 5 to 8 data
    // bits, 1 or 2 stop bits; DTR and RTS held on, no flow control. A setting
    // the line refuses closes the port.
    bool SetParams(int baud, int parity, int dataBits, int stopBits) override;
    void ClosePort() override;
    QString GetPortName() const override;
    QString GetDescription() const override;
    void Flush() override;
    void PurgeRx() override;
    void PurgeTx() override;
    bool ReadData(void* buffer, int length, int* received, int timeoutMs) override;
    // Gives up after 5000 ms without all bytes written.
    bool WriteData(const void* buffer, int length) override;
    bool StartRecvThread(ISerialPortEvents* sink) override;
    bool StopRecvThread() override;

    // The device path a port name opens.
    static QString DevicePath(const QString& name);

    static constexpr int kWriteTimeoutMs = 5000;
    static constexpr int kReceiveChunk = 100;
    static constexpr int kReceiveTimeoutMs = 100;

protected:
    void run() override;

private:
    bool ReadLocked(void* buffer, int length, int* received, int timeoutMs);
    void CloseLocked();

    mutable QMutex m_portMutex;
    const QString m_description;
    // Set while open; cleared by closing, so Open reopens only an open port.
    QString m_portName;
    std::atomic<int> m_fd{-1};
    std::atomic<ISerialPortEvents*> m_sink{nullptr};
    std::atomic<bool> m_stop{false};
    // The system error of the last failed read.
    std::atomic<int> m_lastError{0};
};
