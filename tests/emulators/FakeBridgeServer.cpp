/*
 * Turns the main program's command frames into replies, state changes and sensor writes on one
 * server thread that owns the sockets and the scan timer. Public calls that touch a socket go
 * through RunOn, which blocks until the server thread has done the work; calls on plain state take
 * m_mutex on the caller's thread. A command passes from OnCommandBytes to Handle, and its answer
 * leaves through Send; sensor events come in through SendFromAnyThread. m_mutex must not be held
 * when calling RunOn, because the work it waits for may need that mutex.
 */
#include "emulators/FakeBridgeServer.h"

#include "Transports/IBLEDevice.h"
#include "Transports/IBLEDeviceEvents.h"

#include "emulators/DetachedCopy.h"

#include "BridgeProtocol/BridgeFrameExtractor.h"
#include "BridgeProtocol/BridgeMessageReader.h"
#include "BridgeProtocol/BridgeMessageWriter.h"

#include "Foundation/Threads/ThreadHandOver.h"

#include <QHostAddress>
#include <QMutexLocker>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace {

// Also the wait between StartScan and the first records, since nothing is sent when the timer
// starts.
constexpr int kRecordIntervalMs = 1500;

// The server's sockets and timers live on its own thread. Calls reach it
// through Qt's event queue, whose ordering a thread sanitizer does not see;
// its annotations cover objects of a class of ours, not plain QObjects.
class ServerContext : public QObject
{
};

// Runs f on the object's thread and waits for it; the way back is marked here,
// on a byte of the object's own (the object's address is the annotation
// library's way there). An address past the object would belong to whatever
// lies beside it, and the sanitizer forgets a mark there when that is freed.
template <class F> void RunOn(QObject* context, F f)
{
    const char* wayBack = reinterpret_cast<const char*>(context) + 1;
    // Blocking keeps f alive while the lambda uses it by reference. A call from the object's own
    // thread would deadlock, and so would holding a mutex that f needs.
    QMetaObject::invokeMethod(
        context,
        [wayBack, &f] {
            f();
            HandOverToThread(wayBack);
        },
        Qt::BlockingQueuedConnection);
    TakeOverFromThread(wayBack);
}

} // namespace

// A sensor's voice on the bridge: its deliveries become the device's data
// events, its failures and errors the bridge's events of the device.
class FakeBridgeServer::SensorLink : public IBLEDeviceEvents
{
public:
    SensorLink(FakeBridgeServer& server, const QString& name, IBLEDevice* sensor)
        : server(server), name(name), sensor(sensor)
    {
        sensor->SetEventHandler(this);
    }
    ~SensorLink() override
    {
        // Another link may have taken over the same sensor since, and its handler must stay.
        if (sensor->GetEventHandler() == this)
            sensor->SetEventHandler(nullptr);
    }
    void OnRecvData(int id, const quint8* bytes, int length) override
    {
        // The length is held at zero or above because QByteArray takes a negative length as a
        // request to count up to a zero byte.
        server.SendFromAnyThread(BridgeMessageWriter::DataEvent(
            name, quint32(id), QByteArray(reinterpret_cast<const char*>(bytes), qMax(length, 0))));
    }
    void OnRequestFailed(int code) override
    {
        server.SendFromAnyThread(BridgeMessageWriter::RequestFailedEvent(name, code));
    }
    void OnError(int a, int b) override
    {
        server.SendFromAnyThread(BridgeMessageWriter::ErrorEvent(name, a, b));
    }

    FakeBridgeServer& server;
    const QString name;
    IBLEDevice* const sensor;
};

FakeBridgeServer::FakeBridgeServer(quint16 port)
{
    m_context = std::make_unique<ServerContext>();
    // The context moves before the server and timer are made, since a QObject's children must live
    // on its thread.
    m_context->moveToThread(&m_thread);
    m_thread.start();
    RunOn(m_context.get(), [this, port] {
        m_listener = new QTcpServer(m_context.get());
        m_listener->listen(QHostAddress::LocalHost, port);
        // With port 0 the system picks the port, so it is read back here. The constructor returns
        // only after this has run, so GetPort can do without the lock.
        m_port = m_listener->serverPort();
        QObject::connect(m_listener, &QTcpServer::newConnection, m_context.get(),
                         [this] { OnNewConnection(); });
        m_scanTimer = new QTimer(m_context.get());
        m_scanTimer->setInterval(kRecordIntervalMs);
        QObject::connect(m_scanTimer, &QTimer::timeout, m_context.get(), [this] { SendDeviceRecords(); });
    });
}

FakeBridgeServer::~FakeBridgeServer()
{
    RunOn(m_context.get(), [this] {
        delete m_scanTimer;
        delete m_commands;
        // Accepted sockets are children of the listener and go with it, so m_replies is only
        // cleared.
        delete m_listener;
        m_commands = nullptr;
        m_replies = nullptr;
        // The context goes on its own thread's last breath (connected from
        // that thread, so that nothing of this call crosses threads unseen).
        QObject* context = m_context.get();
        QObject::connect(
            &m_thread, &QThread::finished, context, [context] { delete context; }, Qt::DirectConnection);
    });
    // The finished handler now owns the context; keeping it here would delete it twice.
    m_context.release();
    m_thread.quit();
    m_thread.wait();
}

void FakeBridgeServer::OnNewConnection()
{
    while (QTcpSocket* socket = m_listener->nextPendingConnection()) {
        QMutexLocker lock(&m_mutex);
        // Counts the connections turned away below as well.
        ++m_acceptedCount;
        // A socket that is already closing does not block the main program from connecting again.
        if (m_replies && m_replies->state() != QAbstractSocket::ConnectedState)
            m_replies = nullptr;
        if (m_replies) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_replies = socket;
        QObject::connect(socket, &QTcpSocket::disconnected, m_context.get(), [this, socket] {
            // An old socket's late signal must not clear the one that replaced it.
            if (m_replies == socket)
                m_replies = nullptr;
            socket->deleteLater();
        });
        ConnectBackLocked();
    }
}

// Needs m_mutex held and the server thread. Both OnNewConnection and SetCommandPort call it, so
// the connection back starts whichever of the two comes last. While a command socket exists it
// does nothing, so a changed port waits for a later connection.
void FakeBridgeServer::ConnectBackLocked()
{
    if (!m_replies || m_commands || m_commandPort == 0)
        return;
    m_commands = new QTcpSocket(m_context.get());
    // Half a frame left from an earlier connection would spoil the first frame of this one.
    m_commandBuffer.clear();
    QTcpSocket* commands = m_commands;
    QObject::connect(commands, &QTcpSocket::readyRead, m_context.get(), [this] { OnCommandBytes(); });
    QObject::connect(commands, &QTcpSocket::disconnected, m_context.get(), [this, commands] {
        if (m_commands == commands)
            m_commands = nullptr;
        commands->deleteLater();
    });
    m_commands->connectToHost(QHostAddress::LocalHost, m_commandPort);
}

void FakeBridgeServer::SetCommandPort(quint16 port)
{
    RunOn(m_context.get(), [this, port] {
        QMutexLocker lock(&m_mutex);
        m_commandPort = port;
        ConnectBackLocked();
    });
}

void FakeBridgeServer::AddDevice(const Device& device)
{
    QMutexLocker lock(&m_mutex);
    m_devices.append(device);
}

void FakeBridgeServer::SetSilent(bool silent)
{
    QMutexLocker lock(&m_mutex);
    m_silent = silent;
}

void FakeBridgeServer::SetUnanswered(int type)
{
    QMutexLocker lock(&m_mutex);
    m_unanswered.insert(type);
}

void FakeBridgeServer::SendRaw(const QByteArray& bytes)
{
    RunOn(m_context.get(), [this, bytes] {
        if (m_replies)
            m_replies->write(bytes);
    });
}

// The old link for the name goes first: its destructor clears the sensor's handler, which would
// cut off a new link already made for the same sensor. A null sensor only detaches.
void FakeBridgeServer::AttachSensor(const QString& name, IBLEDevice* sensor)
{
    QMutexLocker lock(&m_mutex);
    m_sensors.erase(
        std::remove_if(m_sensors.begin(), m_sensors.end(),
                       [&](const std::unique_ptr<SensorLink>& link) { return link->name == name; }),
        m_sensors.end());
    if (sensor)
        m_sensors.push_back(std::make_unique<SensorLink>(*this, name, sensor));
}

// RunOn would deadlock on the server thread, which is where a sensor calls from when it answers
// within SendData; there the frame is written directly.
void FakeBridgeServer::SendFromAnyThread(const QByteArray& frame)
{
    if (QThread::currentThread() == &m_thread)
        Send(frame);
    else
        SendRaw(frame);
}

void FakeBridgeServer::Send(const QByteArray& frame)
{
    // With no main program connected the frame is dropped, not kept for later.
    if (m_replies)
        m_replies->write(frame);
}

void FakeBridgeServer::SendDeviceRecords()
{
    QVector<BridgeDeviceRecord> records;
    {
        // The records are copied so that the lock is gone before SendRaw waits for the server
        // thread, which may itself be waiting for m_mutex.
        QMutexLocker lock(&m_mutex);
        for (const Device& device : m_devices)
            records.append(device.record);
    }
    std::sort(records.begin(), records.end(),
              [](const BridgeDeviceRecord& a, const BridgeDeviceRecord& b) { return a.name < b.name; });
    QByteArray bytes;
    for (const BridgeDeviceRecord& record : records)
        bytes += BridgeMessageWriter::DeviceRecord(record);
    if (QThread::currentThread() == &m_thread)
        Send(bytes);
    else
        SendRaw(bytes);
}

// m_commandPort stays set, so the next main program to connect gets a connection back.
void FakeBridgeServer::DropConnections()
{
    RunOn(m_context.get(), [this] {
        if (m_replies)
            m_replies->abort();
        // Aborting a connected socket runs its disconnected handler at once, which clears the
        // pointer and leaves deletion to deleteLater. The delete below then acts only on a socket
        // whose handler did not run.
        if (m_commands)
            m_commands->abort();
        delete m_commands;
        m_commands = nullptr;
        m_replies = nullptr;
    });
}

// A read may end in the middle of a frame, so only the bytes of whole frames are removed: with
// frames of 10 and 6 bytes and 3 bytes of a third, used is 16 and the 3 stay for the next call.
void FakeBridgeServer::OnCommandBytes()
{
    m_commandBuffer += m_commands->readAll();
    BridgeFrameExtractor extractor;
    extractor.Append(m_commandBuffer);
    QByteArray frame;
    int used = 0;
    while (extractor.TakeFrame(frame)) {
        used += frame.size();
        Handle(frame);
    }
    m_commandBuffer.remove(0, used);
}

// Returns the first device of that name, or null. The pointer is good only while m_mutex is held,
// as AddDevice can move the list's storage.
FakeBridgeServer::Device* FakeBridgeServer::FindLocked(const QString& name)
{
    for (Device& device : m_devices) {
        if (device.record.name == name)
            return &device;
    }
    return nullptr;
}

// Records the frame, then works out the result and whether to send it. A type with no case here,
// or fields that cannot be read, gives a reply of false.
void FakeBridgeServer::Handle(const QByteArray& frame)
{
    BridgeMessageType type;
    if (!BridgeMessageReader::ReadType(frame, type))
        return;
    QMutexLocker lock(&m_mutex);
    m_received.append(frame);
    bool reply = true;
    bool result = false;
    QString name;
    switch (type) {
    case BridgeMessageType::StartScan:
        m_scanning = true;
        result = true;
        m_scanTimer->start();
        break;
    case BridgeMessageType::StopScan:
        m_scanning = false;
        m_scanTimer->stop();
        result = true;
        break;
    case BridgeMessageType::Connect:
        if (BridgeMessageReader::ReadConnect(frame, name)) {
            if (Device* device = FindLocked(name)) {
                // A device already connected answers true; one that is not connectable stays off
                // and answers false.
                if (!device->connected)
                    device->connected = device->connectable;
                result = device->connected;
            }
        }
        break;
    case BridgeMessageType::Disconnect:
        if (BridgeMessageReader::ReadDisconnect(frame, name)) {
            if (Device* device = FindLocked(name)) {
                device->connected = false;
                result = true;
            }
        }
        break;
    case BridgeMessageType::SetNotify: {
        quint32 id = 0;
        bool on = false;
        if (BridgeMessageReader::ReadSetNotify(frame, name, id, on)) {
            Device* device = FindLocked(name);
            result = device && device->connected && device->characteristics.contains(id);
        }
        break;
    }
    case BridgeMessageType::SendData: {
        quint32 id = 0;
        QByteArray data;
        bool wanted = false;
        if (BridgeMessageReader::ReadSendData(frame, name, id, data, wanted)) {
            Device* device = FindLocked(name);
            result = device && device->connected;
            // A write that asks for no answer gets none, whether or not the device is connected.
            reply = wanted;
            const auto link =
                std::find_if(m_sensors.cbegin(), m_sensors.cend(),
                             [&](const std::unique_ptr<SensorLink>& sensor) { return sensor->name == name; });
            if (result && link != m_sensors.cend()) {
                // The write reaches the sensor after the bridge's answer, as on
                // the air; what the sensor answers comes back as data events.
                IBLEDevice* sensor = (*link)->sensor;
                if (reply && !m_silent && !m_unanswered.contains(int(type)))
                    Send(BridgeMessageWriter::Reply(result));
                // The lock goes before the sensor runs, as its code may call back into the fake.
                // From here on only the copied sensor pointer may be used, not the link, which
                // AttachSensor can now remove.
                lock.unlock();
                sensor->SendData(id, reinterpret_cast<const quint8*>(data.constData()), data.size(), false);
                return;
            }
        }
        break;
    }
    default:
        break;
    }
    if (reply && !m_silent && !m_unanswered.contains(int(type)))
        Send(BridgeMessageWriter::Reply(result));
}

QVector<QByteArray> FakeBridgeServer::GetReceived() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_received);
}

QVector<int> FakeBridgeServer::GetReceivedTypes() const
{
    QMutexLocker lock(&m_mutex);
    QVector<int> types;
    for (const QByteArray& frame : m_received) {
        BridgeMessageType type;
        if (BridgeMessageReader::ReadType(frame, type))
            types.append(int(type));
    }
    return types;
}

bool FakeBridgeServer::IsScanning() const
{
    QMutexLocker lock(&m_mutex);
    return m_scanning;
}

bool FakeBridgeServer::IsDeviceConnected(const QString& name) const
{
    QMutexLocker lock(&m_mutex);
    for (const Device& device : m_devices) {
        if (device.record.name == name)
            return device.connected;
    }
    return false;
}

// The sockets belong to the server thread, so their state is read there. The answer is false while
// the connection back is still being made.
bool FakeBridgeServer::IsLinked() const
{
    bool linked = false;
    RunOn(m_context.get(), [this, &linked] {
        linked = m_replies && m_commands && m_commands->state() == QAbstractSocket::ConnectedState;
    });
    return linked;
}

int FakeBridgeServer::GetAcceptedCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_acceptedCount;
}
