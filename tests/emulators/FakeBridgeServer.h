#pragma once

#include "BridgeProtocol/BridgeDeviceRecord.h"

#include <QByteArray>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QThread>
#include <QVector>

#include <memory>
#include <vector>

class IBLEDevice;
class QObject;
class QTcpServer;
class QTcpSocket;
class QTimer;

// The Bluetooth LE bridge program from its side of the two loopback
// connections, on the same writers and readers: it listens for the main
// program, connects back to the main program's listener, answers every
// command as the bridge does (scripted devices; connect, disconnect,
// notification and data for known names only) and sends device records every
// 1500 ms while scanning. Faults: silence, a late connection back, raw bytes
// (bad counts, truncated fields, unknown types, stray replies), dropped
// connections. Runs on a thread of its own; every operation may be called
// from any thread.
class FakeBridgeServer
{
public:
    struct Device
    {
        BridgeDeviceRecord record;
        bool connectable = true;
        bool connected = false;
        // Characteristics whose notification can be set.
        QSet<quint32> characteristics;
    };

    // port: where to listen (0: any free port).
    explicit FakeBridgeServer(quint16 port = 0);
    ~FakeBridgeServer();
    FakeBridgeServer(const FakeBridgeServer&) = delete;
    FakeBridgeServer& operator=(const FakeBridgeServer&) = delete;

    // The port the fake listens on (the main program's "5150").
    quint16 GetPort() const { return m_port; }
    // Where to connect back (the main program's "5151"); the fake connects
    // once the main program has connected and this is set.
    void SetCommandPort(quint16 port);
    void AddDevice(const Device& device);
    // The sensor that speaks for the named device: what the main program
    // writes to the device goes to the sensor (after the bridge's reply), and
    // what the sensor says comes back as the device's data events. The
    // sensor must outlive the fake, or be detached with null first.
    void AttachSensor(const QString& name, IBLEDevice* sensor);
    // No replies at all.
    void SetSilent(bool silent);
    // No replies to messages of that type.
    void SetUnanswered(int type);
    // Bytes sent as they are on the reply connection.
    void SendRaw(const QByteArray& bytes);
    // The device records, as the scan timer sends them.
    void SendDeviceRecords();
    // Closes both connections.
    void DropConnections();

    // Every frame received from the main program, in order.
    QVector<QByteArray> GetReceived() const;
    // Their types.
    QVector<int> GetReceivedTypes() const;
    bool IsScanning() const;
    bool IsDeviceConnected(const QString& name) const;
    // The main program connected to the fake, and the fake back to it.
    bool IsLinked() const;
    int GetAcceptedCount() const;

private:
    void OnNewConnection();
    void ConnectBackLocked();
    void OnCommandBytes();
    void Handle(const QByteArray& frame);
    void Send(const QByteArray& frame);
    Device* FindLocked(const QString& name);
    // Sends on the reply connection from any thread.
    void SendFromAnyThread(const QByteArray& frame);
    class SensorLink;

    QThread m_thread;
    std::unique_ptr<QObject> m_context;
    QTcpServer* m_listener = nullptr;
    QTcpSocket* m_replies = nullptr;
    QTcpSocket* m_commands = nullptr;
    QTimer* m_scanTimer = nullptr;
    QByteArray m_commandBuffer;
    quint16 m_port = 0;

    mutable QMutex m_mutex;
    quint16 m_commandPort = 0;
    bool m_silent = false;
    QSet<int> m_unanswered;
    bool m_scanning = false;
    int m_acceptedCount = 0;
    QVector<Device> m_devices;
    QVector<QByteArray> m_received;
    std::vector<std::unique_ptr<SensorLink>> m_sensors;
};
