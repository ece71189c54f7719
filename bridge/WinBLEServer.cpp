/*
 * Serves one client over two loopback connections: the client connects to the listening port,
 * which then carries replies and events to it, and the server connects back to the client's
 * command port to read commands. Command bytes pass through the frame extractor to
 * DispatchMessage, which acts on the scanner's devices and sends the reply. Device events reach a
 * per-device driver, often on a backend thread, and cross to the server's thread through
 * SendDataSignal. The sockets, the scan timer and the driver list are worked on in that thread.
 */
#include "WinBLEServer.h"

#include "BridgeResourceLock.h"
#include "WinBLEScanner.h"

#include "BridgeProtocol/BridgeMessageReader.h"
#include "BridgeProtocol/BridgeMessageType.h"
#include "BridgeProtocol/BridgeMessageWriter.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Foundation/Settings/ZLocaleSettings.h"
#include "Transports/IBLEDevice.h"
#include "Transports/IBLEScanner.h"
#include "Transports/ZBLEScanner.h"

#include <QDebug>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimerEvent>

#include <algorithm>

// --- the per-device sink ---

WinBLEServer::WinBLEServerDriver::WinBLEServerDriver(WinBLEServer* server, const QString& name, quint64 id)
    : m_name(name), m_id(id), m_server(server)
{
}

WinBLEServer::WinBLEServerDriver::~WinBLEServerDriver() = default;

void WinBLEServer::WinBLEServerDriver::Detach()
{
    // Waits for an event that is being passed on at this moment; afterwards the driver no longer
    // reaches the server.
    QMutexLocker lock(&m_mutex);
    m_server = nullptr;
}

void WinBLEServer::WinBLEServerDriver::OnRecvData(int characteristicId, const quint8* bytes, int length)
{
    QMutexLocker lock(&m_mutex);
    if (m_server)
        m_server->SendDataReceived(m_name, characteristicId, bytes, length);
}

void WinBLEServer::WinBLEServerDriver::OnRequestFailed(int code)
{
    QMutexLocker lock(&m_mutex);
    if (m_server)
        m_server->SendRequestFailed(m_name, code);
}

void WinBLEServer::WinBLEServerDriver::OnError(int a, int b)
{
    QMutexLocker lock(&m_mutex);
    if (m_server)
        m_server->SendDeviceError(m_name, a, b);
}

void WinBLEServer::WinBLEServerDriver::OnDisconnected(int code)
{
    QMutexLocker lock(&m_mutex);
    if (!m_server)
        return;
    m_server->SendDisconnected(m_name, code);
    // The device is let go: this sink goes too (not from inside its own call).
    m_server->ReleaseDriverLater(m_id);
}

// --- the server ---

WinBLEServer::WinBLEServer(QObject* parent) : WinBLEServer(Settings(), parent) {}

WinBLEServer::WinBLEServer(const Settings& settings, QObject* parent)
    : QObject(parent), m_settings(settings), m_peerCheck(settings.peerUid)
{
    Construct();
}

void WinBLEServer::Construct()
{
    m_homeThread = QThread::currentThread();
    m_scanner = m_settings.scanner;
    if (!m_scanner) {
        m_scanner = WinBLEScanner::Instance();
        // A scanner given in the settings stays the caller's and is not deleted here.
        m_ownsScanner = true;
    }

    if (m_settings.ownThread) {
        // Not a child: the server and its children move onto it.
        m_thread = std::make_unique<QThread>();
        m_thread->setObjectName(QStringLiteral("WinBLEServer"));
        // Direct, so it runs on the ending thread itself; a queued call would need an event loop
        // that has already stopped. After ShutDown it finds null pointers and has nothing to
        // close.
        connect(m_thread.get(), &QThread::finished, this, &WinBLEServer::CloseSockets, Qt::DirectConnection);
    }

    if (m_settings.listen) {
        m_listener = new QTcpServer(this);
        m_listener->setMaxPendingConnections(1);
        // Loopback only: the commands reach the user's devices.
        if (m_listener->listen(QHostAddress::LocalHost, m_settings.listenPort)) {
            m_listening = true;
            m_boundPort = m_listener->serverPort();
        } else {
            qWarning().noquote() << "WinBLEServer: cannot listen on 127.0.0.1 port" << m_settings.listenPort
                                 << ":" << m_listener->errorString();
        }
        connect(m_listener, &QTcpServer::newConnection, this, &WinBLEServer::NewConnection);
    }

    m_commandSocket = new QTcpSocket(this);
    connect(m_commandSocket, &QTcpSocket::connected, this, &WinBLEServer::OnCommandConnected,
            Qt::UniqueConnection);
    connect(m_commandSocket, &QTcpSocket::readyRead, this, &WinBLEServer::ReadReady, Qt::UniqueConnection);
    connect(m_commandSocket, &QTcpSocket::disconnected, this, &WinBLEServer::OnClientGone,
            Qt::UniqueConnection);
    // Covers an attempt to connect that fails, for which the disconnected signal does not come.
    connect(m_commandSocket, &QAbstractSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError error) {
                if (m_commandSocket->state() != QAbstractSocket::ConnectedState && m_hasClient)
                    DropClient(error == QAbstractSocket::ConnectionRefusedError
                                   ? QStringLiteral("the command port refused the connection")
                                   : QStringLiteral("the command connection failed"));
            });

    // The default connection type decides at each emit: from a backend thread the frame is queued,
    // from the server's own thread it is written at once. The event of a requested disconnect
    // therefore goes out before the reply to that command.
    connect(this, &WinBLEServer::SendDataSignal, this, &WinBLEServer::SendDataSlot);

    if (m_thread) {
        // Qt does not move an object that has a parent, so a server with its own thread must be
        // created without one. The listener and the command socket are its children and move
        // along.
        moveToThread(m_thread.get());
        // The creating thread's priority.
        m_thread->start();
    }
}

// Must not be called on the server's own thread, where the blocking call would wait for itself.
// ShutDown runs over there because timers and sockets must be handled on the thread they live on,
// and it ends by moving the server back.
WinBLEServer::~WinBLEServer()
{
    if (m_thread && m_thread->isRunning()) {
        // By name: the call travels as Qt's own event, with no functor of ours in it.
        QMetaObject::invokeMethod(this, "ShutDown", Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
    } else {
        ShutDown();
    }
    for (auto& driver : m_drivers)
        driver->Detach();
    // The drivers are members and outlive this body, so a device deleted here cannot be left with
    // a sink that is already gone.
    if (m_ownsScanner)
        WinBLEScanner::DeleteInstance();
}

void WinBLEServer::ShutDown()
{
    if (m_shutDown)
        return;
    // Set before the devices are disconnected: driver releases queued from now on see it and leave
    // the list alone.
    m_shutDown = true;
    StopScanTimer();
    // Devices this server connected are let go before the process ends.
    QVector<BLEDeviceRecord> records;
    m_scanner->GetDevices(records);
    for (const BLEDeviceRecord& record : records) {
        if (!record.connected)
            continue;
        if (IBLEDevice* device = m_scanner->FindDevice(record.name)) {
            // Disconnecting comes before the sink is taken away, so the client still gets its
            // event. The sockets are closed further down for the same reason.
            device->Disconnect();
            device->SetEventHandler(nullptr);
            device->SetInUse(false);
        }
    }
    for (auto& driver : m_drivers) {
        m_scanner->DetachEventHandler(driver.get());
        driver->Detach();
    }
    // The sockets go on the thread they live on.
    CloseSockets();
    // Accepted sockets are children of the listener. CloseSockets has deleted the reply socket by
    // now; otherwise this would delete it and leave m_replySocket dangling.
    delete m_listener;
    m_listener = nullptr;
    delete m_commandSocket;
    m_commandSocket = nullptr;
    // Back to the creating thread, which deletes the server.
    if (m_thread)
        moveToThread(m_homeThread);
}

// Stored without a lock, so it must be set while no frame can be on its way. The observer sees
// frames even when no client is connected.
void WinBLEServer::SetFrameObserver(std::function<void(const QByteArray&)> observer)
{
    m_observer = std::move(observer);
}

void WinBLEServer::SetCommandObserver(std::function<void(const QByteArray&)> observer)
{
    m_commandObserver = std::move(observer);
}

void WinBLEServer::NewConnection()
{
    while (QTcpSocket* incoming = m_listener->nextPendingConnection()) {
        if (m_replySocket) {
            qDebug() << "WinBLEServer: a second client is refused while one is served";
            incoming->abort();
            incoming->deleteLater();
            continue;
        }
        QString refusal;
        if (!m_peerCheck.IsSameUser(incoming->peerPort(), incoming->localPort(), &refusal)) {
            qDebug().noquote() << "WinBLEServer: refused a connection:" << refusal;
            incoming->abort();
            incoming->deleteLater();
            continue;
        }
        m_replySocket = incoming;
        connect(m_replySocket, &QTcpSocket::disconnected, this, &WinBLEServer::OnClientGone,
                Qt::UniqueConnection);
        // Starts empty, so half a frame left by an earlier client is not joined to this one's
        // first bytes.
        m_extractor = BridgeFrameExtractor();
        // Aborted while m_hasClient is still false, so a disconnected signal of the old connection
        // is not taken for the new client leaving.
        m_commandSocket->abort();
        m_commandPeerChecked = false;
        m_hasClient = true;
        m_commandSocket->connectToHost(QHostAddress::LocalHost, m_settings.commandPort, QIODevice::ReadWrite);
    }
}

void WinBLEServer::OnCommandConnected()
{
    // The connection back reaches whatever program listens on the command port, so the check in
    // NewConnection does not cover it. Until this one passes, ReadReady leaves the bytes in the
    // socket.
    QString refusal;
    if (!m_peerCheck.IsSameUser(m_commandSocket->peerPort(), m_commandSocket->localPort(), &refusal)) {
        DropClient(QStringLiteral("its command port is another user's: ") + refusal);
        return;
    }
    // The readyRead signal is not repeated for bytes announced before the check, so reading is
    // started by hand.
    m_commandPeerChecked = true;
    // Whatever came before the check.
    ReadReady();
}

// Both sockets lead here: losing either one ends the session.
void WinBLEServer::OnClientGone()
{
    if (m_hasClient)
        DropClient(QStringLiteral("the client closed its connection"));
}

void WinBLEServer::DropClient(const QString& why)
{
    if (!m_hasClient && !m_replySocket)
        return;
    qDebug().noquote() << "WinBLEServer: dropping the client:" << why;
    // Cleared before the sockets are aborted, so a signal raised by the abort finds no client and
    // does not start a second drop.
    m_hasClient = false;
    m_commandPeerChecked = false;
    // The scan ends with the client it reported to. Connected devices are left connected and keep
    // their drivers.
    if (m_scanTimerId != -1) {
        StopScanTimer();
        m_scanner->StopScan();
    }
    if (QTcpSocket* reply = m_replySocket) {
        m_replySocket = nullptr;
        reply->disconnect(this);
        reply->abort();
        // This may run inside one of the socket's own signals, so the deletion is left to the
        // event loop.
        reply->deleteLater();
    }
    m_commandSocket->abort();
    m_extractor = BridgeFrameExtractor();
    // A client that waited meanwhile is served now.
    if (m_listener && m_listener->hasPendingConnections())
        NewConnection();
}

void WinBLEServer::ReadReady()
{
    if (!m_commandPeerChecked)
        return;
    while (m_commandSocket->bytesAvailable() > 0)
        ReceiveBytes(m_commandSocket->readAll());
}

void WinBLEServer::ReceiveBytes(const QByteArray& bytes)
{
    m_extractor.Append(bytes);
    QByteArray frame;
    // A read can end inside a frame or hold several. Of two and a half frames, two are dispatched
    // and the half stays in the extractor until more bytes come.
    while (m_extractor.TakeFrame(frame))
        DispatchMessage(frame);
    // Without a usable byte count the start of the next frame cannot be found, so the connection
    // is given up.
    if (m_extractor.IsBad()) {
        DropClient(QStringLiteral("a frame with an impossible byte count"));
        // DropClient returns early when there is no client and then leaves the extractor as it
        // was, so it is reset here as well.
        m_extractor = BridgeFrameExtractor();
    }
}

void WinBLEServer::StopScanTimer()
{
    if (m_scanTimerId != -1) {
        killTimer(m_scanTimerId);
        m_scanTimerId = -1;
    }
}

void WinBLEServer::DispatchMessage(const QByteArray& frame)
{
    if (m_commandObserver)
        m_commandObserver(frame);
    // These defaults answer an unreadable or unknown frame with false, so the client is not left
    // waiting. SendData can switch the reply off, but not before its frame has been read
    // successfully.
    bool result = false;
    bool replyWanted = true;
    BridgeMessageType type;
    if (BridgeMessageReader::ReadType(frame, type)) {
        QString name;
        quint32 characteristicId = 0;
        switch (type) {
        case BridgeMessageType::StartScan: {
            // One scan timer at a time: a second start does not add another.
            StopScanTimer();
            const int id = startTimer(m_settings.scanIntervalMs, Qt::CoarseTimer);
            // startTimer returns 0 on failure; here -1 stands for no timer.
            m_scanTimerId = id > 0 ? id : -1;
            result = m_scanner->StartScan();
            break;
        }
        case BridgeMessageType::StopScan:
            StopScanTimer();
            result = m_scanner->StopScan();
            break;
        case BridgeMessageType::Connect:
            if (BridgeMessageReader::ReadConnect(frame, name))
                result = ConnectDevice(name);
            break;
        case BridgeMessageType::Disconnect:
            if (BridgeMessageReader::ReadDisconnect(frame, name))
                result = DisconnectDevice(name);
            break;
        case BridgeMessageType::SetNotify: {
            bool on = false;
            if (BridgeMessageReader::ReadSetNotify(frame, name, characteristicId, on)) {
                IBLEDevice* device = m_scanner->FindDevice(name);
                result = device && device->SetNotify(characteristicId, on);
            }
            break;
        }
        case BridgeMessageType::SendData: {
            QByteArray data;
            bool wanted = true;
            // A length field that differs from the data's own size is refused.
            if (BridgeMessageReader::ReadSendData(frame, name, characteristicId, data, wanted)) {
                replyWanted = wanted;
                result = SendDeviceData(name, characteristicId, data, wanted);
            }
            break;
        }
        case BridgeMessageType::SetResources: {
            QString resourceFolder;
            QString language;
            if (BridgeMessageReader::ReadSetResources(frame, resourceFolder, language)) {
                // The folder is the main program's own; ours has the same
                // tables. The stack's thread reads them meanwhile.
                QWriteLocker resources(&BridgeResourceLock::Get());
                ZLocaleSettings::GetInstance().LoadAvailableLanguages(language, true);
                ZHWResourceInfo::Instance()->Reload();
            }
            break;
        }
        default:
            break;
        }
    }
    if (replyWanted)
        SendReply(result);
}

bool WinBLEServer::ConnectDevice(const QString& name)
{
    IBLEDevice* device = m_scanner->FindDevice(name);
    if (!device)
        return false;
    // A device already connected keeps its sink, and no second driver is made.
    if (device->IsConnected())
        return true;
    // Blocks the server's thread, so scan records and queued events wait until it returns.
    if (!device->Connect(kConnectTimeoutMs))
        return false;
    // The device's sink of an earlier connection (one it dropped) goes first.
    ReleaseDriversOf(name);
    // Each driver gets a new id, so a late release cannot hit the wrong one: if driver 4 reports a
    // drop and the client reconnects as driver 5 first, the queued ReleaseDriver(4) finds nothing
    // and 5 stays. The list owns the driver; the device gets a plain pointer.
    m_drivers.push_back(std::make_unique<WinBLEServerDriver>(this, name, m_nextDriverId++));
    device->SetEventHandler(m_drivers.back().get());
    return true;
}

bool WinBLEServer::DisconnectDevice(const QString& name)
{
    IBLEDevice* device = m_scanner->FindDevice(name);
    if (!device)
        return false;
    // The device tells its sink, which tells the client, before the sink goes.
    const bool result = device->Disconnect();
    ReleaseDriversOf(name);
    return result;
}

void WinBLEServer::ReleaseDriver(quint64 id)
{
    if (m_shutDown)
        return;
    const auto found = std::find_if(m_drivers.begin(), m_drivers.end(),
                                    [id](const auto& driver) { return driver->GetId() == id; });
    if (found == m_drivers.end())
        return;
    // Taken off the list but kept alive to the end of the function, so it is destroyed after the
    // scanner has detached it and after an event in progress has finished.
    std::unique_ptr<WinBLEServerDriver> driver = std::move(*found);
    m_drivers.erase(found);
    // No device calls it any more once this returns.
    m_scanner->DetachEventHandler(driver.get());
    driver->Detach();
}

void WinBLEServer::ReleaseDriverLater(quint64 id)
{
    // The caller is the driver's own OnDisconnected, which holds the driver's mutex and may be on
    // a backend thread. Queuing lets that call return first and moves the release to the server's
    // thread.
    QMetaObject::invokeMethod(
        this, [this, id] { ReleaseDriver(id); }, Qt::QueuedConnection);
}

void WinBLEServer::ReleaseDriversOf(const QString& name)
{
    // The ids are collected first because ReleaseDriver erases from m_drivers, which would
    // invalidate the iterators of a loop over it.
    std::vector<quint64> ids;
    for (const auto& driver : m_drivers) {
        if (driver->GetName() == name)
            ids.push_back(driver->GetId());
    }
    for (const quint64 id : ids)
        ReleaseDriver(id);
}

bool WinBLEServer::SendDeviceData(const QString& name, quint32 characteristicId, const QByteArray& data,
                                  bool replyWanted)
{
    IBLEDevice* device = m_scanner->FindDevice(name);
    if (!device)
        return false;
    return device->SendData(characteristicId, reinterpret_cast<const quint8*>(data.constData()), data.size(),
                            replyWanted);
}

// A reply carries just the result and names no command, so the client has to match replies to
// commands by their order. Events may come in between.
void WinBLEServer::SendReply(bool result)
{
    WriteFrame(BridgeMessageWriter::Reply(result));
}

void WinBLEServer::SendDataReceived(const QString& name, int characteristicId, const quint8* bytes,
                                    int length)
{
    // An event for a name the scanner no longer lists is dropped.
    if (!m_scanner->FindDevice(name))
        return;
    const QByteArray data(reinterpret_cast<const char*>(bytes), bytes ? qMax(length, 0) : 0);
    emit SendDataSignal(BridgeMessageWriter::DataEvent(name, quint32(characteristicId), data));
}

void WinBLEServer::SendDisconnected(const QString& name, int code)
{
    if (m_scanner->FindDevice(name))
        emit SendDataSignal(BridgeMessageWriter::DisconnectedEvent(name, code));
}

void WinBLEServer::SendDeviceError(const QString& name, int a, int b)
{
    if (m_scanner->FindDevice(name))
        emit SendDataSignal(BridgeMessageWriter::ErrorEvent(name, a, b));
}

void WinBLEServer::SendRequestFailed(const QString& name, int code)
{
    if (m_scanner->FindDevice(name))
        emit SendDataSignal(BridgeMessageWriter::RequestFailedEvent(name, code));
}

void WinBLEServer::SendDataSlot(const QByteArray& frame)
{
    WriteFrame(frame);
}

void WinBLEServer::WriteFrame(const QByteArray& frame)
{
    if (m_observer)
        m_observer(frame);
    // Without a connected client the frame is discarded, not kept for the next one.
    if (!m_replySocket || m_replySocket->state() != QAbstractSocket::ConnectedState)
        return;
    // A client that reads nothing would have them pile up without end.
    if (m_replySocket->bytesToWrite() + frame.size() > kBridgeMaxUnsentBytes) {
        // A frame that brings the total exactly to the limit still goes out. Dropping the client
        // can also bring in a waiting one, so a caller must not assume that the same client is
        // there after WriteFrame.
        DropClient(QStringLiteral("it left more than %1 bytes of replies and events unread")
                       .arg(kBridgeMaxUnsentBytes));
        return;
    }
    m_replySocket->write(frame);
}

void WinBLEServer::timerEvent(QTimerEvent* event)
{
    // An event of a timer that was stopped or replaced does not match and sends nothing.
    if (event->timerId() != m_scanTimerId || m_scanTimerId == -1)
        return;
    QVector<BLEDeviceRecord> records;
    m_scanner->GetDevices(records);
    // Sends one frame per device and nothing for an empty list. No frame reports a pruned device;
    // it just stops appearing.
    for (const BLEDeviceRecord& record : records) {
        BridgeDeviceRecord message;
        message.deviceTypeId = record.deviceTypeId;
        message.qualifierColour = record.qualifierColour;
        message.averageRssi = record.averageRssi;
        message.relativeDistance = record.relativeDistance;
        message.connected = record.connected;
        message.attached = record.attached;
        message.qualifierFlagA = record.qualifierFlagA;
        message.name = record.name;
        WriteFrame(BridgeMessageWriter::DeviceRecord(message));
    }
}

void WinBLEServer::CloseSockets()
{
    m_hasClient = false;
    if (m_listener)
        m_listener->close();
    if (m_commandSocket) {
        // Our slots are cut off before the abort, so it does not call OnClientGone or the error
        // handler during the close.
        m_commandSocket->disconnect(this);
        m_commandSocket->abort();
    }
    if (QTcpSocket* reply = m_replySocket) {
        m_replySocket = nullptr;
        reply->disconnect(this);
        // What is already written (a last disconnection event) goes out first.
        reply->flush();
        reply->abort();
        // Deleted at once and not with deleteLater, since the thread's event loop may not run
        // again.
        delete reply;
    }
}
