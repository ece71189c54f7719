/*
 * Moves frames between callers, the bridge's two sockets and the scanner. A command goes from
 * SendData through a queued signal to SendDataSlot, which writes it to the accepted socket.
 * Incoming bytes pass through ReadReady and the extractor to DispatchMessage, which completes a
 * waiting SendData under m_waitMutex or queues the frame for RunEvents under m_eventMutex. The
 * sockets and timer are made, used and deleted on the client's thread, so setup and teardown are
 * run there with RunOnClientThread.
 */
#include "Transports/WinBLEClient.h"

#include "BridgeProtocol/BridgeMessageReader.h"
#include "BridgeProtocol/BridgeMessageType.h"
#include "Foundation/Threads/ThreadHandOver.h"
#include "Transports/BLESocketScanner.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtDebug>

#include <algorithm>

WinBLEClient::WinBLEClient(BLESocketScanner* scanner, quint16 bridgePort, quint16 listenPort,
                           BridgePeerCheck::UidLookup peerUid)
    : m_scanner(scanner), m_bridgePort(bridgePort), m_peerCheck(std::move(peerUid))
{
    m_eventThread = std::thread([this] { RunEvents(); });
    m_thread.setObjectName(QStringLiteral("WinBLEClient"));
    // The object moves first, so that its slots and the posted calls run on the new thread.
    moveToThread(&m_thread);
    m_thread.start(QThread::InheritPriority);
    // Frames are written on the client's thread, whoever sends them.
    connect(this, &WinBLEClient::SendDataSignal, this, &WinBLEClient::SendDataSlot, Qt::QueuedConnection);
    // This blocks until Setup is done, so the listen port is known when the constructor returns.
    RunOnClientThread([this, listenPort] { Setup(listenPort); });
}

// Calls reach the client's thread through Qt's event queue, whose ordering a
// thread sanitizer does not see: the sanitizer build's annotations mark the
// way there for posted functors, the way back and queued signals are marked
// here.
template <class F> void WinBLEClient::RunOnClientThread(F f)
{
    // Capturing f by reference works because the caller is blocked until it has run. Called on the
    // client's own thread, this would wait for itself forever.
    QMetaObject::invokeMethod(
        this,
        [this, &f] {
            f();
            HandOverToThread(&m_thread);
        },
        Qt::BlockingQueuedConnection);
    TakeOverFromThread(&m_thread);
}

bool WinBLEClient::event(QEvent* event)
{
    TakeOverFromThread(this);
    return QObject::event(event);
}

WinBLEClient::~WinBLEClient()
{
    {
        QMutexLocker lock(&m_waitMutex);
        m_closing = true;
        // A request whose reply came but which has not woken yet answers false too.
        m_acknowledged = false;
        m_replyCondition.wakeAll();
    }
    // The sockets must go while the thread's event loop still runs; after quit nothing would
    // execute the call.
    RunOnClientThread([this] { CloseSockets(); });
    m_thread.quit();
    m_thread.wait();
    {
        std::lock_guard<std::mutex> lock(m_eventMutex);
        // The client's thread has ended, so no more events are queued. Those still in the queue
        // are discarded, because RunEvents tests the stop flag first.
        m_stopEvents = true;
    }
    m_eventCondition.notify_all();
    m_eventThread.join();
}

void WinBLEClient::Setup(quint16 listenPort)
{
    m_listener = new QTcpServer(this);
    m_listener->setMaxPendingConnections(1);
    connect(m_listener, &QTcpServer::newConnection, this, &WinBLEClient::NewConnection);
    if (!m_listener->listen(QHostAddress::LocalHost, listenPort))
        qWarning() << "WinBLEClient: cannot listen on port" << listenPort << ":" << m_listener->errorString();
    // Asks for the real port, since a requested port of 0 lets the system choose one. It is 0 if
    // listening failed.
    m_listenPort = m_listener->serverPort();

    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, &WinBLEClient::ConnectToBridge);

    m_outgoing = new QTcpSocket(this);
    connect(m_outgoing, &QTcpSocket::readyRead, this, &WinBLEClient::ReadReady);
    connect(m_outgoing, &QTcpSocket::connected, this, &WinBLEClient::OnBridgeConnected);
    connect(m_outgoing, &QTcpSocket::disconnected, this, &WinBLEClient::ScheduleReconnect);
    // A failed connection attempt emits no disconnected signal, so the retry has to start from the
    // error. When both signals come for one loss, ScheduleReconnect ignores the second.
    connect(m_outgoing, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (m_outgoing->state() != QAbstractSocket::ConnectedState)
            ScheduleReconnect();
    });
    ConnectToBridge();
}

void WinBLEClient::ConnectToBridge()
{
    if (!m_outgoing || m_outgoing->state() != QAbstractSocket::UnconnectedState)
        return;
    // Half a frame left from the lost connection would corrupt the first frame of the new one.
    m_extractor = BridgeFrameExtractor();
    m_bridgeChecked = false;
    m_outgoing->connectToHost(QHostAddress::LocalHost, m_bridgePort, QIODevice::ReadWrite);
}

void WinBLEClient::OnBridgeConnected()
{
    QString refusal;
    if (!m_peerCheck.IsSameUser(m_outgoing->peerPort(), m_outgoing->localPort(), &refusal)) {
        // Not the bridge this program started: nothing it says is taken.
        if (!m_foreignBridgeSaid)
            qWarning().noquote() << "WinBLEClient: not taken for the BLE process:" << refusal;
        m_foreignBridgeSaid = true;
        m_outgoing->abort();
        ScheduleReconnect();
        return;
    }
    m_foreignBridgeSaid = false;
    m_bridgeChecked = true;
    // The pause starts over only after a passed check, so a port held by another user is tried at
    // growing intervals.
    m_retryMs = kFirstRetryMs;
    // Whatever came before the check.
    ReadReady();
}

void WinBLEClient::ScheduleReconnect()
{
    if (!m_retryTimer || m_retryTimer->isActive())
        return;
    m_retryTimer->start(m_retryMs);
    // The pauses run 50, 100, 200, 400, 800, 1600 and then 2000 ms, as 3200 is cut to the limit.
    m_retryMs = std::min(m_retryMs * 2, kLongestRetryMs);
}

void WinBLEClient::NewConnection()
{
    while (QTcpSocket* socket = m_listener->nextPendingConnection()) {
        QString refusal;
        if (!m_peerCheck.IsSameUser(socket->peerPort(), socket->localPort(), &refusal)) {
            // Commands would reach another user's program.
            qWarning().noquote() << "WinBLEClient: refused a connection:" << refusal;
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (m_accepted) {
            // One bridge at a time: a second caller is turned away.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_accepted = socket;
        connect(socket, &QTcpSocket::disconnected, this, &WinBLEClient::AcceptedGone);
        // From here on SendData accepts frames; before, it returns false at once.
        m_linkUp = true;
    }
}

void WinBLEClient::AcceptedGone()
{
    // Ignores a socket that is no longer the current one, such as one that DropLink has already
    // let go.
    if (!m_accepted || sender() != m_accepted)
        return;
    m_linkUp = false;
    {
        QMutexLocker lock(&m_waitMutex);
        m_owedReplies = 0;
    }
    m_accepted->deleteLater();
    m_accepted = nullptr;
}

void WinBLEClient::DropLink()
{
    m_linkUp = false;
    {
        // A new bridge connection owes nothing.
        QMutexLocker lock(&m_waitMutex);
        m_owedReplies = 0;
    }
    if (m_accepted) {
        QTcpSocket* accepted = m_accepted;
        // Cleared before the abort, whose disconnected signal would otherwise make AcceptedGone
        // handle the same socket.
        m_accepted = nullptr;
        accepted->abort();
        accepted->deleteLater();
    }
    m_outgoing->abort();
    m_bridgeChecked = false;
    m_extractor = BridgeFrameExtractor();
    ScheduleReconnect();
}

void WinBLEClient::ReadReady()
{
    // Unchecked bytes stay in the socket; OnBridgeConnected calls this again once the peer has
    // passed.
    if (!m_bridgeChecked)
        return;
    while (m_outgoing->bytesAvailable() > 0) {
        m_extractor.Append(m_outgoing->readAll());
        QByteArray frame;
        // One read may bring several frames or only part of one, so whole frames are taken until
        // none is left and the rest waits in the extractor.
        while (m_extractor.TakeFrame(frame))
            DispatchMessage(frame);
        if (m_extractor.IsBad()) {
            qWarning(
                "WinBLEClient: a frame of impossible length came from the BLE process; dropping the link");
            DropLink();
            return;
        }
    }
}

void WinBLEClient::SendDataSlot(const QByteArray& frame)
{
    // The link can go down after SendData tested it. The frame is then dropped, and a waiting
    // caller runs into its time-out.
    if (!m_accepted)
        return;
    // A bridge that reads nothing would have them pile up without end.
    if (m_accepted->bytesToWrite() + frame.size() > kBridgeMaxUnsentBytes) {
        qWarning("WinBLEClient: the BLE process left more than %lld bytes of commands unread; dropping the "
                 "link",
                 kBridgeMaxUnsentBytes);
        DropLink();
        return;
    }
    m_accepted->write(frame);
}

void WinBLEClient::CloseSockets()
{
    m_linkUp = false;
    // With the timer gone, the disconnected signals from the aborts below cannot schedule a
    // reconnect.
    delete m_retryTimer;
    m_retryTimer = nullptr;
    if (m_listener)
        m_listener->close();
    if (m_outgoing)
        m_outgoing->abort();
    if (m_accepted)
        m_accepted->abort();
    delete m_outgoing;
    m_outgoing = nullptr;
    // The accepted connection is the listener's child.
    delete m_listener;
    m_listener = nullptr;
    m_accepted = nullptr;
}

void WinBLEClient::DispatchMessage(const QByteArray& frame)
{
    BridgeMessageType type;
    if (!BridgeMessageReader::ReadType(frame, type))
        return;
    if (type == BridgeMessageType::Reply) {
        bool result = false;
        if (!BridgeMessageReader::ReadReply(frame, result))
            return;
        QMutexLocker lock(&m_waitMutex);
        // With one resources message sent unawaited and then a waiting request, the first reply
        // takes the count from 1 to 0 and the second becomes the request's result.
        if (m_owedReplies > 0) {
            --m_owedReplies;
            return;
        }
        // A reply nobody waits for is dropped.
        if (m_waiting && !m_acknowledged) {
            m_result = result;
            m_acknowledged = true;
            m_replyCondition.wakeAll();
        }
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_eventMutex);
        m_events.push_back(frame);
    }
    m_eventCondition.notify_one();
}

void WinBLEClient::RunEvents()
{
    for (;;) {
        QByteArray frame;
        {
            std::unique_lock<std::mutex> lock(m_eventMutex);
            // The condition is tested under the lock, so a frame queued before the wait begins is
            // not missed.
            m_eventCondition.wait(lock, [this] { return m_stopEvents || !m_events.empty(); });
            if (m_stopEvents)
                return;
            frame = std::move(m_events.front());
            m_events.pop_front();
        }
        // Called without the lock, so the client's thread can go on queuing events while a sink is
        // busy.
        if (m_scanner)
            m_scanner->DispatchEvent(frame);
    }
}

bool WinBLEClient::SendData(const QByteArray& frame, bool wait, int timeoutMs)
{
    if (!m_linkUp)
        return false;
    if (!wait) {
        BridgeMessageType type;
        if (BridgeMessageReader::ReadType(frame, type) && type == BridgeMessageType::SetResources) {
            QMutexLocker lock(&m_waitMutex);
            // Counted before the frame is sent; otherwise its reply could arrive first and be
            // taken for another request's.
            ++m_owedReplies;
        }
        HandOverToThread(this);
        emit SendDataSignal(frame);
        return true;
    }
    // m_requestMutex is held until the result is read and keeps other waiting requests out.
    // m_waitMutex is released during the wait so that DispatchMessage can store the reply. Take
    // them in this order.
    QMutexLocker request(&m_requestMutex);
    QMutexLocker lock(&m_waitMutex);
    if (m_closing)
        return false;
    m_result = false;
    m_acknowledged = false;
    m_waiting = true;
    HandOverToThread(this);
    // m_waitMutex is still held, so even an immediate reply cannot be recorded before the wait
    // below has begun.
    emit SendDataSignal(frame);
    // A fixed deadline, so waking without a reply does not start the time-out again.
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_acknowledged && !m_closing) {
        if (!m_replyCondition.wait(&m_waitMutex, deadline))
            break;
    }
    m_waiting = false;
    if (!m_acknowledged) {
        qWarning("Failed to recevie Ack from BLE process");
        return false;
    }
    return m_result;
}
