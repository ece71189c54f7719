#pragma once

#include "BridgeProtocol/BridgeFrameExtractor.h"
#include "BridgeProtocol/BridgePeerCheck.h"
#include "Transports/IBLEDeviceEvents.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class IBLEScanner;
class ZBLEScanner;
class QThread;
class QTcpServer;
class QTcpSocket;
class QTimerEvent;

// The bridge program's side of the two loopback connections to the main
// program. It listens on 127.0.0.1 (never on every address) with room for
// one pending connection; once the main program has connected there (the
// reply connection) it connects back to the main program's command port.
// Commands arrive on the command connection, one frame each; the server
// answers them on the reply connection, sends one device record per listed
// device every scan interval while a scan runs, and forwards the events of
// every device it has connected.
//
// One client at a time: a second connection while one is served is closed
// at once. Any local user could connect first, or hold the command port, so
// the server takes a client only when the owner of the peer socket is its
// own user, on both connections (BridgePeerCheck); anyone else is refused
// and said so in the log, and no command of theirs is read. When either
// connection of the client ends, the client sends a frame with an
// impossible byte count, or leaves more than kBridgeMaxUnsentBytes of
// replies and events unread, both connections are dropped, the receive
// buffer is emptied and the server waits for the next client; a running
// scan timer is stopped.
//
// Each connect command hands the device a sink of its own
// (WinBLEServerDriver), and one device has one at most: the sink is freed
// when the device disconnects, by command or by itself, or is connected
// again.
//
// Threads: the server object, its sockets, the framing, the dispatcher, the
// scan timer and every blocking device operation live on the server thread
// (its own, started at construction, unless the settings say otherwise).
// Device events arrive on backend threads; their frames are handed to the
// server thread through SendDataSignal, so every write to the reply socket
// happens there and frames never interleave. Locks: a device's own delivery
// locks, then the driver's lock, then the scanner's list lock.
class WinBLEServer : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 kListenPort = 5150;
    static constexpr quint16 kCommandPort = 5151;
    static constexpr int kScanIntervalMs = 1500;
    static constexpr int kConnectTimeoutMs = 5000;

    struct Settings
    {
        // Where the main program connects (0: any free port, tests).
        quint16 listenPort = kListenPort;
        // Where the main program listens for the command connection.
        quint16 commandPort = kCommandPort;
        int scanIntervalMs = kScanIntervalMs;
        // The scanner the commands run against, not owned (null: the
        // process-wide WinBLEScanner, deleted with the server).
        ZBLEScanner* scanner = nullptr;
        // False: no thread of its own; the server stays on the creating
        // thread (tests and the fuzz target feed it bytes directly).
        bool ownThread = true;
        // False: no listener (tests and the fuzz target).
        bool listen = true;
        // The user owning the peer of a connection, or -1 when the system
        // does not tell (null: the system's own answer).
        BridgePeerCheck::UidLookup peerUid;
    };

    // The sink the server hands to every device it connects: forwards the
    // device's events to the server while the server is there.
    class WinBLEServerDriver : public IBLEDeviceEvents
    {
    public:
        WinBLEServerDriver(WinBLEServer* server, const QString& name, quint64 id);
        ~WinBLEServerDriver() override;

        const QString& GetName() const { return m_name; }
        // Unique for the server's life (a freed sink's address may come again).
        quint64 GetId() const { return m_id; }

        void OnRecvData(int characteristicId, const quint8* bytes, int length) override;
        void OnRequestFailed(int code) override;
        void OnError(int a, int b) override;
        void OnDisconnected(int code) override;

        // The server is going away: once this returns no event is being
        // forwarded, and later ones are dropped.
        void Detach();

    private:
        const QString m_name;
        const quint64 m_id;
        QMutex m_mutex;
        WinBLEServer* m_server;
    };

    explicit WinBLEServer(QObject* parent = nullptr);
    explicit WinBLEServer(const Settings& settings, QObject* parent = nullptr);
    // Disconnects every connected device, stops the server thread (closing
    // the sockets) and deletes the process-wide scanner when it made it.
    // Must not run on the server thread.
    ~WinBLEServer() override;
    WinBLEServer(const WinBLEServer&) = delete;
    WinBLEServer& operator=(const WinBLEServer&) = delete;

    // Whether the listener took its address (any thread once constructed).
    bool IsListening() const { return m_listening; }
    // The port listened on; 0 when not listening.
    quint16 GetListenPort() const { return m_boundPort; }
    // Whether a client is connected (any thread).
    bool HasClient() const { return m_hasClient; }
    ZBLEScanner* GetScanner() const { return m_scanner; }
    // How many device sinks the server holds (server thread).
    int GetDriverCount() const { return int(m_drivers.size()); }

    // The framing of the command connection: appends the bytes and
    // dispatches every whole frame, in order. A frame with an impossible
    // byte count drops the client. Server thread.
    void ReceiveBytes(const QByteArray& bytes);
    // Runs one command frame (its byte count included). Server thread.
    void DispatchMessage(const QByteArray& frame);

    // The device commands (server thread).
    bool ConnectDevice(const QString& name);
    bool DisconnectDevice(const QString& name);
    bool SendDeviceData(const QString& name, quint32 characteristicId, const QByteArray& data,
                        bool replyWanted);
    // Writes message 3 to the reply socket when there is one. Server thread.
    void SendReply(bool result);

    // Frees the sink of that id, when the server still holds it, once no
    // call of it is under way (server thread); ReleaseDriverLater asks for
    // it from any thread.
    void ReleaseDriver(quint64 id);
    void ReleaseDriverLater(quint64 id);

    // Device events (any thread): each builds its message and hands it to
    // the server thread, but only while the scanner lists the device.
    void SendDataReceived(const QString& name, int characteristicId, const quint8* bytes, int length);
    void SendDisconnected(const QString& name, int code);
    void SendDeviceError(const QString& name, int a, int b);
    void SendRequestFailed(const QString& name, int code);

    // Every frame the server writes also goes here, on the server thread,
    // also when no client is connected (tests and the fuzz target).
    void SetFrameObserver(std::function<void(const QByteArray&)> observer);
    // Every command frame goes here before it runs, on the server thread.
    void SetCommandObserver(std::function<void(const QByteArray&)> observer);

signals:
    void SendDataSignal(const QByteArray& frame);

private slots:
    void NewConnection();
    void ReadReady();
    void SendDataSlot(const QByteArray& frame);
    void CloseSockets();
    // Lets the devices go and closes the sockets (server thread).
    void ShutDown();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void Construct();
    void WriteFrame(const QByteArray& frame);
    void StopScanTimer();
    // Drops both connections of the client and empties the receive buffer.
    void DropClient(const QString& why);
    void OnClientGone();
    // The command connection is up: its peer is checked before a byte of it is read.
    void OnCommandConnected();
    // Frees every sink handed out for that device name.
    void ReleaseDriversOf(const QString& name);

    Settings m_settings;
    BridgePeerCheck m_peerCheck;
    ZBLEScanner* m_scanner = nullptr;
    bool m_ownsScanner = false;
    std::unique_ptr<QThread> m_thread;
    QThread* m_homeThread = nullptr;
    QTcpServer* m_listener = nullptr;
    QTcpSocket* m_commandSocket = nullptr;
    QTcpSocket* m_replySocket = nullptr;
    BridgeFrameExtractor m_extractor;
    int m_scanTimerId = -1;
    std::atomic<bool> m_listening{false};
    std::atomic<quint16> m_boundPort{0};
    std::atomic<bool> m_hasClient{false};
    // The command connection's peer is this user: its bytes may be read.
    bool m_commandPeerChecked = false;
    bool m_shutDown = false;
    // The sinks handed out to connected devices, one per device at most.
    std::vector<std::unique_ptr<WinBLEServerDriver>> m_drivers;
    quint64 m_nextDriverId = 1;
    std::function<void(const QByteArray&)> m_observer;
    std::function<void(const QByteArray&)> m_commandObserver;
};
