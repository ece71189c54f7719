#pragma once

#include "BridgeProtocol/BridgeFrameExtractor.h"
#include "BridgeProtocol/BridgePeerCheck.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class BLESocketScanner;
class QTcpServer;
class QTcpSocket;
class QTimer;

// The main program's end of the two loopback connections to the Bluetooth
// LE bridge program: it connects to the bridge's listener (replies and
// events come in there) and listens for the one connection the bridge makes
// back (commands go out there). It lives on a thread of its own, which reads
// frames, writes frames and completes the waiting request; events go to a
// second thread that hands them to the socket scanner, so that an event sink
// that waits for a driver can never hold up the reply that driver waits for.
//
// Requests that wait for a reply run one at a time; a reply that arrives
// while no request waits is dropped. Replies carry no request id but come
// back in order, so the replies owed to requests that did not wait (the
// bridge answers the resources message too) are dropped first and never
// taken as the answer to the request after them. The connection to the bridge is tried
// again with a growing pause (50 ms up to 2 s) until the bridge listens, and
// again after it is lost. A frame with an impossible byte count drops both
// connections. SendData may be called from any thread but the client's own.
//
// Another local user could hold the bridge's port before the bridge does, or
// call the listener first: both connections are taken only when the owner of
// the peer socket is this user (BridgePeerCheck). A bridge port held by
// anyone else is not read from and is tried again later; a caller of anyone
// else is turned away; both are said in the log. A bridge that leaves more
// than kBridgeMaxUnsentBytes of commands unread loses the link.
class WinBLEClient : public QObject
{
    Q_OBJECT

public:
    static constexpr int kFirstRetryMs = 50;
    static constexpr int kLongestRetryMs = 2000;

    // scanner: where received events go (may be null: events are dropped).
    // bridgePort: the bridge's listener; listenPort: ours (0: any free port).
    // peerUid: who owns a peer socket (null: the system's own answer).
    WinBLEClient(BLESocketScanner* scanner, quint16 bridgePort, quint16 listenPort,
                 BridgePeerCheck::UidLookup peerUid = BridgePeerCheck::UidLookup());
    // Releases every waiting request (they answer false), ends both threads
    // and closes the connections.
    ~WinBLEClient() override;
    WinBLEClient(const WinBLEClient&) = delete;
    WinBLEClient& operator=(const WinBLEClient&) = delete;

    // Sends a frame on the command connection. No link: false at once,
    // nothing sent. Without a wait: true. With one: the reply's result, or
    // false after timeoutMs with the log line "Failed to recevie Ack from
    // BLE process".
    bool SendData(const QByteArray& frame, bool wait, int timeoutMs);
    // The bridge has connected to our listener.
    bool IsLinkUp() const { return m_linkUp; }
    quint16 GetListenPort() const { return m_listenPort; }

signals:
    void SendDataSignal(const QByteArray& frame);

protected:
    // Takes over what the calling thread handed to the client's thread with
    // each posted call (see RunOnClientThread and SendData).
    bool event(QEvent* event) override;

private slots:
    void NewConnection();
    void ReadReady();
    void SendDataSlot(const QByteArray& frame);
    void CloseSockets();

private:
    // Runs f on the client's thread and waits for it.
    template <class F> void RunOnClientThread(F f);
    void Setup(quint16 listenPort);
    void ConnectToBridge();
    // The connection to the bridge is up: its peer is checked before a byte of it is read.
    void OnBridgeConnected();
    void ScheduleReconnect();
    void DropLink();
    void AcceptedGone();
    void DispatchMessage(const QByteArray& frame);
    void RunEvents();

    BLESocketScanner* const m_scanner;
    const quint16 m_bridgePort;
    const BridgePeerCheck m_peerCheck;
    quint16 m_listenPort = 0;

    // Client thread only.
    BridgeFrameExtractor m_extractor;
    QTcpSocket* m_outgoing = nullptr;
    QTcpSocket* m_accepted = nullptr;
    QTcpServer* m_listener = nullptr;
    QTimer* m_retryTimer = nullptr;
    int m_retryMs = kFirstRetryMs;
    // The bridge's connection has a peer of this user: its bytes may be read.
    bool m_bridgeChecked = false;
    // A bridge port of another user was said in the log (once until a good one).
    bool m_foreignBridgeSaid = false;
    QThread m_thread;
    std::atomic<bool> m_linkUp{false};

    // One waiting request at a time.
    QMutex m_requestMutex;
    QMutex m_waitMutex;
    QWaitCondition m_replyCondition;
    bool m_waiting = false;
    bool m_acknowledged = false;
    bool m_result = false;
    bool m_closing = false;
    // Replies the bridge owes to requests that did not wait for them.
    int m_owedReplies = 0;

    std::mutex m_eventMutex;
    std::condition_variable m_eventCondition;
    std::deque<QByteArray> m_events;
    bool m_stopEvents = false;
    std::thread m_eventThread;
};
