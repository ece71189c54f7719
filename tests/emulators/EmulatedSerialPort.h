#pragma once

#include "Transports/ISerialPort.h"

#include <QByteArray>
#include <QMutex>
#include <QVector>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <thread>

class ISerialPortEvents;

// An in-memory serial port whose far end is a device emulator: what the host
// writes goes to the peer (outside the port's lock), and what the peer sends
// with SendToHost waits for the host's reads or goes to the receive thread's
// sink. It records the line settings, purges and writes. Faults: refused line
// settings, failed writes, unplugging (reads and writes fail; a running
// receive thread reports the port error). Safe on any thread.
class EmulatedSerialPort : public ISerialPort
{
public:
    using Peer = std::function<void(const QByteArray& written)>;

    struct LineSettings
    {
        int baud = 0;
        int parity = 0;
        int dataBits = 0;
        int stopBits = 0;
        bool operator==(const LineSettings& other) const
        {
            return baud == other.baud && parity == other.parity && dataBits == other.dataBits &&
                   stopBits == other.stopBits;
        }
    };

    explicit EmulatedSerialPort(const QString& description = QString(),
                                const QString& name = QStringLiteral("ttyEMU0"));
    ~EmulatedSerialPort() override;

    void SetPeer(Peer peer);
    void SendToHost(const QByteArray& bytes);
    int GetPendingToHost() const;
    QByteArray GetWrittenByHost() const;
    void ClearWrittenByHost();
    // Every SetParams the host made, refused ones included.
    QVector<LineSettings> GetLineSettings() const;
    LineSettings GetCurrentLine() const;
    int GetPurgeRxCount() const;
    void SetRefuseLineSettings(bool refuse);
    void SetFailWrites(bool fail);
    void SetOpen(bool open);
    void Unplug();

    bool Open() override;
    bool OpenPort(const QString& name) override;
    bool IsOpen() const override;
    bool SetParams(int baud, int parity, int dataBits, int stopBits) override;
    void ClosePort() override;
    QString GetPortName() const override;
    QString GetDescription() const override;
    void PurgeRx() override;
    bool ReadData(void* buffer, int length, int* received, int timeoutMs) override;
    bool WriteData(const void* buffer, int length) override;
    bool StartRecvThread(ISerialPortEvents* sink) override;
    bool StopRecvThread() override;

private:
    void ReceiveLoop();

    mutable QMutex m_mutex;
    QWaitCondition m_arrived;
    const QString m_description;
    const QString m_name;
    Peer m_peer;
    QByteArray m_toHost;
    QByteArray m_fromHost;
    QVector<LineSettings> m_settings;
    LineSettings m_line;
    int m_purges = 0;
    bool m_refuseSettings = false;
    bool m_failWrites = false;
    bool m_open = false;
    bool m_plugged = true;
    ISerialPortEvents* m_sink = nullptr;
    bool m_stopReceiving = false;
    std::thread m_receiver;
};
