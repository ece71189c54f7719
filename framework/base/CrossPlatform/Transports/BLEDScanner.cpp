/*
 * Runs a BGAPI dongle on a serial port and keeps the list of devices it hears. The receive thread
 * opens the port and splits the byte stream into packets: a response releases the sender waiting
 * in BgLibOutput, an event is queued for the event thread. That thread creates and updates devices
 * from advertisements and passes connection and attribute events on to them. A third thread
 * switches to active scanning for a while when a heart-rate belt is listed. Where both are taken,
 * the delivery mutex comes before the device-list mutex; the first keeps a device alive while its
 * event handler is being called.
 */
#include "Transports/BLEDScanner.h"

#include "Transports/BLEAdvertisedName.h"
#include "Transports/BLEDDevice.h"
#include "Transports/BgapiSend.h"
#include "Transports/IBLEDeviceEvents.h"
#include "Transports/ISerialPort.h"
#include "Transports/SerialPort.h"
#include "Transports/SerialPortDirectory.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QThread>
#include <QtDebug>

#include <chrono>

namespace {

// After either of these two reasons a disconnected device stays in the list; see OnDisconnected.
constexpr int kReasonLocalHost = 0x0216;
constexpr int kReasonNotEstablished = 0x023E;
constexpr int kAdCompleteName = 9;
constexpr int kAdTxPower = 10;
constexpr int kAdManufacturer = 255;

struct DongleScannerGlobal
{
    QMutex mutex;
    BLEDScanner::Settings settings;
    BLEDScanner* scanner = nullptr;
};

DongleScannerGlobal& DongleGlobal()
{
    static DongleScannerGlobal global;
    return global;
}

int U8(const QByteArray& bytes, int at)
{
    // Goes through quint8 because char may be signed: the byte 0xFF must read as 255, not -1. The
    // caller checks the size.
    return quint8(bytes.at(at));
}

// Least significant byte first, as BGAPI sends it: the bytes 16 02 give 0x0216.
int U16(const QByteArray& bytes, int at)
{
    return U8(bytes, at) | U8(bytes, at + 1) << 8;
}

} // namespace

BLEDScanner::BLEDScanner(const Settings& settings) : ZBLEScanner(settings.clock), m_settings(settings)
{
    // The hook captures this object, so the destructor has to remove it before the object goes.
    SetBgapiOutputHook([this](int fixedLength, const quint8* fixed, int arrayLength, const quint8* array) {
        BgLibOutput(fixedLength, fixed, arrayLength, array);
    });
}

BLEDScanner::~BLEDScanner()
{
    {
        // The devices go first, while the port is open and the receive thread still takes
        // responses, so that their disconnect commands can be sent and answered.
        QMutexLocker delivery(&m_deliveryMutex);
        QMutexLocker lock(&m_mutex);
        // A connected device asks the dongle to disconnect as it goes.
        while (!m_devices.empty()) {
            delete m_devices.back();
            m_devices.pop_back();
        }
    }
    if (ISerialPort* port = GetPort())
        port->ClosePort();
    StopThreads();
    // Follows the joins, because the receive thread may still retire devices in PortLost until it
    // has ended.
    DeleteRetired(true);
    SetBgapiOutputHook({});
    m_port = nullptr;
    m_ownedPort.reset();
}

// The event thread is joined before the active-scan thread because it is the one that starts it;
// afterwards no new active scan can appear. The caller must not be one of these threads, as a
// thread cannot join itself.
void BLEDScanner::StopThreads()
{
    m_stop = true;
    WakeEventThread();
    if (m_eventThread.joinable())
        m_eventThread.join();
    // Releases a sender still waiting for a response.
    CompleteCommand();
    if (m_receiveThread.joinable())
        m_receiveThread.join();
    m_activeCountdown = 0;
    m_sleepCondition.notify_all();
    if (m_activeThread.joinable())
        m_activeThread.join();
}

// Created on first use with the settings held at that moment; settings given later count only for
// the next instance.
BLEDScanner* BLEDScanner::Instance()
{
    DongleScannerGlobal& global = DongleGlobal();
    QMutexLocker lock(&global.mutex);
    if (!global.scanner)
        global.scanner = new BLEDScanner(global.settings);
    return global.scanner;
}

void BLEDScanner::DestroyInstance()
{
    BLEDScanner* scanner = nullptr;
    {
        QMutexLocker lock(&DongleGlobal().mutex);
        scanner = DongleGlobal().scanner;
        DongleGlobal().scanner = nullptr;
    }
    // Deleted outside the global mutex: the destructor joins threads, and one of them waiting in
    // Instance() or HasInstance() would otherwise block it for good.
    delete scanner;
}

bool BLEDScanner::HasInstance()
{
    QMutexLocker lock(&DongleGlobal().mutex);
    return DongleGlobal().scanner != nullptr;
}

void BLEDScanner::SetInstanceSettings(const Settings& settings)
{
    QMutexLocker lock(&DongleGlobal().mutex);
    DongleGlobal().settings = settings;
}

QString BLEDScanner::GetPortName() const
{
    QMutexLocker lock(&m_portNameMutex);
    return m_portName;
}

bool BLEDScanner::IsPortOpen() const
{
    ISerialPort* port = GetPort();
    return port && port->IsOpen();
}

void BLEDScanner::WakeEventThread()
{
    {
        // The empty lock closes a gap: the event thread is either asleep already or has yet to
        // check m_stop, so the notification cannot fall between its check and its sleep. Callers
        // set m_stop first.
        std::lock_guard<std::mutex> lock(m_queueMutex);
    }
    m_queueCondition.notify_all();
    m_sleepCondition.notify_all();
}

void BLEDScanner::CompleteCommand()
{
    QMutexLocker lock(&m_responseMutex);
    m_responsePending = false;
    m_responseCondition.wakeAll();
}

// Returns true once the port is open and discovery has been requested, or when a scan already
// runs. The name is stored before the threads start because the receive thread opens the port by
// it.
bool BLEDScanner::StartScan()
{
    const QString name = m_settings.findPort ? m_settings.findPort() : FindBgapiDonglePort();
    {
        QMutexLocker lock(&m_portNameMutex);
        m_portName = name;
    }
    qDebug("Dongle serial port name: %s", qPrintable(name));
    if (name.isEmpty())
        return false;

    // Cleared before the threads are created, as both leave their loops as soon as they see it
    // set.
    m_stop = false;
    if (!m_eventRunning) {
        // Threads that ended after a lost port are collected first.
        if (m_eventThread.joinable())
            m_eventThread.join();
        if (m_receiveThread.joinable())
            m_receiveThread.join();
        // Set here rather than in the thread, so that another call does not start a second pair;
        // RunEvents clears it on its way out.
        m_eventRunning = true;
        m_receiveThread = std::thread([this] { RunReceive(); });
        m_eventThread = std::thread([this] { RunEvents(); });
    }
    if (m_scanning)
        return true;
    ZBLEScanner::StartScan();

    // The port is opened on the receive thread, so this call can only poll for it, for about
    // portPollCount times portPollMs at the longest.
    for (int i = 0; i < m_settings.portPollCount && !IsPortOpen(); ++i)
        QThread::msleep(ulong(m_settings.portPollMs));
    if (IsPortOpen()) {
        m_beltSeen = false;
        // The last parameter selects passive scanning (0) or active scanning (1); RunActiveScan
        // changes it for a while.
        BgapiSend(BgapiMessages::kGapSetScanParameters, {75, 50, 0});
        BgapiSend(BgapiMessages::kGapDiscover, {1});
        return true;
    }
    qDebug("BLEDScanner::StartScan: Failed to open BLED device");
    // Sends the event thread home, so that a later StartScan can join the old threads and try the
    // port again.
    m_stop = true;
    m_scanning = false;
    WakeEventThread();
    return false;
}

// Ends scanning only: the port and both its threads stay up, so connected devices go on working
// and the next StartScan can reuse them.
bool BLEDScanner::StopScan()
{
    if (!m_scanning)
        return true;
    ZBLEScanner::StopScan();
    m_activeCountdown = 0;
    m_sleepCondition.notify_all();
    const QDeadlineTimer deadline(1000);
    // Waits up to a second for the active scan to wind down, since its closing commands would
    // otherwise come after the end-procedure command below.
    while (m_activeRunning && !deadline.hasExpired())
        QThread::msleep(1);
    BgapiSend(BgapiMessages::kGapEndProcedure);
    return true;
}

// Advertises the name followed by one digit that runs from 0 to 9, and blocks the caller for at
// least ten pauses. For the name "AB" the first data is 04 09 41 42 30: length 4 (type byte plus
// three characters), type 9, then "AB0".
bool BLEDScanner::AdvertiseSyncName(const QString& name)
{
    QByteArray data;
    const QByteArray text = name.toUtf8() + '0';
    data.append(char(quint8(text.size() + 1)));
    data.append(char(kAdCompleteName));
    data.append(text);
    BgapiSend(BgapiMessages::kGapSetAdvData, {0, data});
    BgapiSend(BgapiMessages::kGapSetAdvParameters, {50, 50, 7});
    BgapiSend(BgapiMessages::kGapSetMode, {4, 0});
    for (int i = 0; i < 10; ++i) {
        // Only the last byte changes, so the length byte stays right.
        data[data.size() - 1] = char('0' + i);
        BgapiSend(BgapiMessages::kGapSetAdvData, {0, data});
        QThread::msleep(ulong(m_settings.advertisePauseMs));
    }
    BgapiSend(BgapiMessages::kGapSetMode, {0, 0});
    return true;
}

void BLEDScanner::GetDevices(QVector<BLEDeviceRecord>& records)
{
    // Called before the locks are taken, because it locks the device list itself.
    DeleteRetired(false);
    records.clear();
    // Keeps pruning from running while another thread is delivering an event to a device it has
    // looked up.
    QMutexLocker delivery(&m_deliveryMutex);
    QMutexLocker lock(&m_mutex);
    PruneStaleDevices();
    for (auto it = m_devices.rbegin(); it != m_devices.rend(); ++it) {
        auto* device = static_cast<BLEDDevice*>(*it);
        BLEDeviceRecord record;
        record.name = device->GetName();
        record.deviceTypeId = device->GetDeviceTypeId();
        record.qualifierColour = device->GetQualifierColour();
        record.averageRssi = device->GetRssi();
        record.relativeDistance = device->GetRelativeDistance();
        record.connected = device->IsConnected();
        record.qualifierFlagA = device->GetQualifierFlagA();
        record.attached = device->GetEventHandler() != nullptr;
        for (const BLEDDevice::Service& service : device->GetServices())
            record.serviceIds.append(service.id);
        for (const BLEDDevice::Characteristic& characteristic : device->GetCharacteristics())
            record.characteristicIds.append(characteristic.id);
        records.append(record);
    }
    SortByName(records);
}

// Sends one command and waits for its response, at most commandWaitMs. The command mutex is held
// throughout, so commands from different threads neither mix their bytes nor share a response.
// With no open port the command is dropped silently, and a time-out is only logged.
void BLEDScanner::BgLibOutput(int fixedLength, const quint8* fixed, int arrayLength, const quint8* array)
{
    ISerialPort* port = GetPort();
    if (!port || !port->IsOpen())
        return;
    QMutexLocker command(&m_commandMutex);
    {
        QMutexLocker lock(&m_responseMutex);
        // Raised before the first byte is written, or a quick response could be cleared too early
        // and then waited for in vain.
        m_responsePending = true;
    }
    port->WriteData(fixed, fixedLength);
    if (arrayLength > 0)
        port->WriteData(array, arrayLength);
    QMutexLocker lock(&m_responseMutex);
    const QDeadlineTimer deadline(m_settings.commandWaitMs);
    while (m_responsePending && !m_stop) {
        if (!m_responseCondition.wait(&m_responseMutex, deadline))
            break;
    }
    if (m_responsePending)
        qDebug("BLEDScanner::BgLibOutput: Timed out waiting for response");
}

// ---- receive thread ----

bool BLEDScanner::ReadExact(quint8* buffer, int length)
{
    ISerialPort* port = GetPort();
    int got = 0;
    // A read may return fewer bytes than asked for, or none, so the parts are gathered until the
    // length is reached.
    while (got < length) {
        int received = 0;
        if (!port->ReadData(buffer + got, length - got, &received, 0))
            return false;
        // True here does not mean a full buffer: the caller has to look at m_stop before using the
        // bytes.
        if (m_stop)
            return true;
        got += received;
        if (received == 0)
            QThread::msleep(1);
    }
    return true;
}

void BLEDScanner::RunReceive()
{
    ISerialPort* port = GetPort();
    // The port object is made once and kept; after a lost port the next run opens the same object
    // again.
    if (!port) {
        m_ownedPort = m_settings.makePort ? m_settings.makePort() : std::make_unique<SerialPort>();
        port = m_ownedPort.get();
        m_port = port;
    }
    const QString name = GetPortName();
    if (!port->OpenPort(name)) {
        qDebug("BLEDScanner::run: Could not open serial port %s", qPrintable(name));
        return;
    }
    if (!port->SetParams(115200, 0, 8, 1)) {
        qDebug("BLEDScanner::run: Could not set baud rate");
        port->ClosePort();
        return;
    }
    while (!m_stop) {
        // The header is read first because its second byte tells how many payload bytes follow. A
        // failed read while not stopping means that the dongle is gone.
        if (!ReadExact(m_packet, BgapiMessages::kHeaderSize) ||
            (!m_stop && !ReadExact(m_packet + BgapiMessages::kHeaderSize, m_packet[1]))) {
            if (m_stop)
                return;
            PortLost();
            return;
        }
        if (m_stop)
            return;
        const int messageClass = m_packet[2];
        const int id = m_packet[3];
        // Copied, because the next read overwrites m_packet while the event thread may still have
        // this one queued.
        const QByteArray packet(reinterpret_cast<const char*>(m_packet),
                                BgapiMessages::kHeaderSize + m_packet[1]);
        // The top bit of the first byte marks an event; without it the packet answers a command.
        if (m_packet[0] & 0x80) {
            {
                std::lock_guard<std::mutex> lock(m_queueMutex);
                if (messageClass == 4 && id == 1)
                    QueueProcedureEnd(m_queue, packet);
                else
                    m_queue.push_back(packet);
            }
            m_queueCondition.notify_all();
            continue;
        }
        if (BgapiMessages::IsKnownResponse(messageClass, id))
            HandleResponse(messageClass, id, packet.mid(BgapiMessages::kHeaderSize));
        else
            qDebug("Warning: Message not found:%d:%d", messageClass, id);
        // Unknown responses count too, otherwise their sender would wait out the full time.
        CompleteCommand();
    }
}

// The caller holds the queue mutex. With the queue scan, attribute(0), scan, attribute(1), the end
// of a procedure on connection 0 goes in third, right behind attribute(0); with no attribute event
// of its connection it goes to the front.
void BLEDScanner::QueueProcedureEnd(std::deque<QByteArray>& queue, const QByteArray& packet)
{
    // A finished procedure lets a waiting connect go on before the
    // advertisements queued meanwhile, but never before what that same
    // procedure found: the attribute events of its connection stay ahead.
    const char connection =
        packet.size() > BgapiMessages::kHeaderSize ? packet[BgapiMessages::kHeaderSize] : 0;
    auto at = queue.begin();
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        const QByteArray& queued = *it;
        if (queued.size() > BgapiMessages::kHeaderSize && quint8(queued[2]) == 4 &&
            queued[BgapiMessages::kHeaderSize] == connection)
            at = std::next(it);
    }
    queue.insert(at, packet);
}

// Runs on the receive thread when a read fails. The port is closed and m_stop set first, so that
// whatever the devices or their handlers still try to send returns without waiting for an answer.
void BLEDScanner::PortLost()
{
    qDebug("BLEDScanner::ReadNextPacket: read data failed");
    GetPort()->ClosePort();
    m_stop = true;
    m_scanning = false;
    WakeEventThread();
    CompleteCommand();

    QMutexLocker delivery(&m_deliveryMutex);
    std::vector<IBLEDevice*> devices;
    {
        QMutexLocker lock(&m_mutex);
        // Emptying the list in one step means that no lookup finds these devices any more, and the
        // handlers can be called without the list mutex.
        devices.swap(m_devices);
    }
    for (auto it = devices.rbegin(); it != devices.rend(); ++it) {
        auto* device = static_cast<BLEDDevice*>(*it);
        // With the handle gone, neither Disconnect nor the destructor sends a command for this
        // device.
        device->SetConnectionHandle(-1);
        device->Disconnect();
        device->MarkLost();
        if (IBLEDeviceEvents* sink = device->GetEventHandler())
            sink->OnDisconnected(-1);
        // A connect that runs in the device gives up now; the device goes
        // once it has.
        if (device->IsConnecting()) {
            QMutexLocker lock(&m_mutex);
            m_retired.push_back(device);
        } else {
            delete device;
        }
    }
}

// Deletes retired devices whose connect has returned. With wait it stays until the others have
// returned too, as the destructor needs; without it they are left for a later call. The deleting
// itself is done after the list mutex is released.
void BLEDScanner::DeleteRetired(bool wait)
{
    std::vector<BLEDDevice*> done;
    {
        QMutexLocker lock(&m_mutex);
        for (auto it = m_retired.begin(); it != m_retired.end();) {
            if (wait)
                while ((*it)->IsConnecting())
                    QThread::msleep(1);
            if ((*it)->IsConnecting()) {
                ++it;
            } else {
                done.push_back(*it);
                it = m_retired.erase(it);
            }
        }
    }
    for (BLEDDevice* device : done)
        delete device;
}

// ---- event thread ----

void BLEDScanner::RunEvents()
{
    for (;;) {
        QByteArray packet;
        {
            std::unique_lock<std::mutex> lock(m_queueMutex);
            m_queueCondition.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            // Stopping wins over packets still queued; they are dropped below.
            if (m_stop)
                break;
            packet = m_queue.front();
            m_queue.pop_front();
        }
        if (packet.size() < BgapiMessages::kHeaderSize)
            continue;
        const int messageClass = quint8(packet[2]);
        const int id = quint8(packet[3]);
        if (BgapiMessages::IsKnownEvent(messageClass, id))
            HandleEvent(messageClass, id, packet.mid(BgapiMessages::kHeaderSize));
        else
            qDebug("Warning: Event not found:%d:%d", messageClass, id);
    }
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        // Cleared before m_eventRunning goes false, so that a restarted scan neither sees old
        // events nor loses new ones.
        m_queue.clear();
    }
    m_eventRunning = false;
}

void BLEDScanner::HandleResponse(int messageClass, int id, const QByteArray& payload)
{
    // In class 4 these are the responses to a read by handle and to an attribute write, which
    // carry a result for the connection.
    if (messageClass == 4 && (id == 4 || id == 5))
        OnRequestResult(payload);
}

void BLEDScanner::HandleEvent(int messageClass, int id, const QByteArray& payload)
{
    switch (messageClass) {
    case 0:
        // Class 0, id 0 is the dongle's boot event: a dongle that has just restarted will not
        // answer the command in progress, so its sender is released.
        if (id == 0)
            CompleteCommand();
        break;
    case 3:
        if (id == 0)
            OnConnectionStatus(payload);
        else if (id == 4)
            OnDisconnected(payload);
        break;
    case 4:
        OnAttributeEvent(id, payload);
        break;
    case 6:
        if (id == 0)
            OnScanResponse(payload);
        break;
    default:
        break;
    }
}

// The caller holds the list mutex. Devices without a connection carry -1, which no handle byte (0
// to 255) can match.
BLEDDevice* BLEDScanner::FindByConnectionLocked(int connection) const
{
    for (auto it = m_devices.rbegin(); it != m_devices.rend(); ++it) {
        auto* device = static_cast<BLEDDevice*>(*it);
        if (device->GetConnectionHandle() == connection)
            return device;
    }
    return nullptr;
}

BLEDDevice* BLEDScanner::FindByAddressLocked(const QByteArray& address) const
{
    for (IBLEDevice* device : m_devices) {
        auto* dongleDevice = static_cast<BLEDDevice*>(device);
        if (dongleDevice->GetAddress() == address)
            return dongleDevice;
    }
    return nullptr;
}

BLEDDevice* BLEDScanner::FindByAddress(const QByteArray& address) const
{
    QMutexLocker lock(&m_mutex);
    return FindByAddressLocked(address);
}

void BLEDScanner::OnConnectionStatus(const QByteArray& payload)
{
    // connection, flags, address, address type, interval, time-out, latency, bonding.
    if (payload.size() < 16)
        return;
    // Looked up by address, because this event is what first tells the device its connection
    // handle.
    QMutexLocker lock(&m_mutex);
    if (BLEDDevice* device = FindByAddressLocked(payload.mid(2, 6)))
        device->OnConnectionStatus(U8(payload, 0), U8(payload, 1));
}

void BLEDScanner::OnDisconnected(const QByteArray& payload)
{
    // connection, reason.
    if (payload.size() < 3)
        return;
    const int connection = U8(payload, 0);
    const int reason = U16(payload, 1);
    QMutexLocker delivery(&m_deliveryMutex);
    BLEDDevice* device = nullptr;
    // Reason 0x0216 keeps the device and reports 0 to the handler; 0x023E keeps it and reports
    // 0x023E; another reason, such as 0x0208, is reported as it is and the device is then removed
    // and deleted.
    const bool remove = reason != kReasonLocalHost && reason != kReasonNotEstablished;
    {
        QMutexLocker lock(&m_mutex);
        device = FindByConnectionLocked(connection);
        if (!device)
            return;
        device->SetConnectionHandle(-1);
        device->SetConnectedMark(false);
        if (remove) {
            for (auto it = m_devices.rbegin(); it != m_devices.rend(); ++it) {
                if (*it == device) {
                    // A reverse iterator's base is one past its element, so the iterator is
                    // advanced first to erase the device itself.
                    m_devices.erase(std::next(it).base());
                    break;
                }
            }
        }
    }
    // Called after the list mutex is released but with the delivery mutex still held, and before
    // the delete, so the device is valid during the call.
    if (IBLEDeviceEvents* sink = device->GetEventHandler())
        sink->OnDisconnected(reason == kReasonLocalHost ? 0 : reason);
    if (remove)
        delete device;
}

void BLEDScanner::OnAttributeEvent(int id, const QByteArray& payload)
{
    if (payload.isEmpty())
        return;
    const int connection = U8(payload, 0);
    QMutexLocker delivery(&m_deliveryMutex);
    BLEDDevice* device = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        device = FindByConnectionLocked(connection);
    }
    if (!device)
        return;
    switch (id) {
    case 1: // procedure completed: connection, result, characteristic handle
        // Each case checks the fixed part before reading the length byte inside it, then the
        // whole: a group event with a 2-byte UUID needs 6 + 2 = 8 bytes.
        if (payload.size() >= 5)
            device->OnProcedureCompleted();
        break;
    case 2: // group found: connection, first, last, uuid
        if (payload.size() >= 6 && payload.size() >= 6 + U8(payload, 5))
            device->OnGroupFound(U16(payload, 1), U16(payload, 3), payload.mid(6, U8(payload, 5)));
        break;
    case 4: // information found: connection, handle, uuid
        if (payload.size() >= 4 && payload.size() >= 4 + U8(payload, 3))
            device->OnInformationFound(U16(payload, 1), payload.mid(4, U8(payload, 3)));
        break;
    case 5: { // attribute value: connection, handle, type, value
        if (payload.size() < 5 || payload.size() < 5 + U8(payload, 4))
            break;
        // Zero means that discovery did not keep this characteristic, and its values are dropped.
        const quint32 shortId = device->FindCharID(U16(payload, 1));
        IBLEDeviceEvents* sink = device->GetEventHandler();
        if (shortId != 0 && sink)
            sink->OnRecvData(int(shortId), reinterpret_cast<const quint8*>(payload.constData()) + 5,
                             U8(payload, 4));
        break;
    }
    default:
        break;
    }
}

void BLEDScanner::OnRequestResult(const QByteArray& payload)
{
    // connection, result.
    if (payload.size() < 3)
        return;
    const int result = U16(payload, 1);
    // Success leaves before the delivery mutex is taken. A handler that sends a request while the
    // event thread holds that mutex therefore still gets its response.
    if (result == 0)
        return;
    QMutexLocker delivery(&m_deliveryMutex);
    BLEDDevice* device = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        device = FindByConnectionLocked(U8(payload, 0));
    }
    if (device) {
        if (IBLEDeviceEvents* sink = device->GetEventHandler())
            sink->OnRequestFailed(result);
    }
}

// Reads one advertisement, then updates the device with that address or adds a new one. A name
// that ParseAdvertisedName rejects, or another maker's data, drops the whole packet before a
// device is touched.
void BLEDScanner::OnScanResponse(const QByteArray& payload)
{
    // rssi, packet type, sender, address type, bond, data.
    if (payload.size() < 11)
        return;
    // The signal strength is a signed byte: 0xC4 is -60.
    const int rssi = qint8(payload.at(0));
    const QByteArray address = payload.mid(2, 6);
    const int addressType = U8(payload, 8);
    const int count = U8(payload, 10);
    if (payload.size() < 11 + count)
        return;
    const QByteArray data = payload.mid(11, count);

    BLEAdvertisedName parsed;
    bool nameSeen = false;
    bool powerSeen = false;
    int power = 0;
    // Each structure is a length, a type and a value, and the length counts the type byte. For 02
    // 0A 04 the type is 10, the value is the one byte 04, and at moves on by 3.
    for (int at = 0; at < data.size();) {
        const int length = U8(data, at);
        // A zero length ends the data; a structure that runs past the end is dropped.
        if (length == 0 || at + 1 + length > data.size())
            break;
        const int type = U8(data, at + 1);
        const QByteArray value = data.mid(at + 2, length - 1);
        if (type == kAdCompleteName) {
            if (!ParseAdvertisedName(QString::fromUtf8(value), parsed))
                return;
            nameSeen = true;
        } else if (type == kAdTxPower && !value.isEmpty()) {
            power = qint8(value.at(0));
            powerSeen = true;
        } else if (type == kAdManufacturer) {
            if (value.size() < 2 || U16(value, 0) != kHeartRateCompany)
                return;
            m_beltSeen = true;
            // Lets a belt be listed from its manufacturer data alone. nameSeen stays as it was, so
            // this does not rename a device already listed.
            ParseAdvertisedName(QStringLiteral("Polar"), parsed);
        }
        at += 1 + length;
    }

    // m_beltSeen stays set until the next StartScan, so later packets from other devices also lead
    // here. While a belt is listed, a new active scan starts after the last one has ended; when it
    // is no longer listed, the running one is cut short.
    if (m_beltSeen) {
        bool listed = false;
        {
            QMutexLocker lock(&m_mutex);
            for (IBLEDevice* device : m_devices)
                listed = listed || device->GetName() == QLatin1String("Polar");
        }
        if (!m_activeRunning && listed) {
            m_activeCountdown = m_settings.activeScanSeconds;
            // The previous thread has finished its work but must still be joined: assigning to a
            // joinable std::thread ends the program.
            if (m_activeThread.joinable())
                m_activeThread.join();
            // Set before the thread starts, so that the next packet does not start another.
            m_activeRunning = true;
            m_activeThread = std::thread([this] { RunActiveScan(); });
        } else if (m_activeRunning && !listed) {
            m_activeCountdown = 0;
        }
    }

    QMutexLocker lock(&m_mutex);
    if (BLEDDevice* device = FindByAddressLocked(address)) {
        device->Touch();
        if (nameSeen) {
            device->SetQualifierColour(parsed.colour);
            device->SetQualifierFlags(parsed.flagA, parsed.flagB);
            device->SetName(parsed.displayName);
        }
        // A known device takes a sample only when the packet states the transmit power; a new one
        // starts with 0 in its place.
        if (powerSeen)
            device->AddRssiSample(rssi, power);
        return;
    }
    // Without a name there is nothing to list, so the address waits for a packet that carries one.
    if (parsed.displayName.isEmpty())
        return;
    auto* device =
        new BLEDDevice(this, address, addressType == 0, parsed.displayName, parsed.deviceTypeId, m_clock);
    device->SetQualifierColour(parsed.colour);
    device->SetQualifierFlags(parsed.flagA, parsed.flagB);
    device->SetStaleTimeout(kStaleMs);
    device->AddRssiSample(rssi, powerSeen ? power : 0);
    m_devices.push_back(device);
}

// ---- active scan ----

void BLEDScanner::RunActiveScan()
{
    if (!m_scanning) {
        m_activeRunning = false;
        return;
    }
    qDebug("Start active scan");
    // Discovery is ended before the parameters change and started again afterwards, so that the
    // new scan runs with them.
    BgapiSend(BgapiMessages::kGapEndProcedure);
    BgapiSend(BgapiMessages::kGapSetScanParameters, {75, 50, 1});
    BgapiSend(BgapiMessages::kGapDiscover, {1});
    while (m_activeCountdown > 0 && !m_stop) {
        --m_activeCountdown;
        std::unique_lock<std::mutex> lock(m_sleepMutex);
        // The wait ends early when stopping or when the countdown reaches 0. A count of 3 thus
        // sleeps two ticks: the third step brings it to 0 and the condition already holds.
        m_sleepCondition.wait_for(lock, std::chrono::milliseconds(m_settings.activeScanTickMs),
                                  [this] { return m_stop.load() || m_activeCountdown <= 0; });
    }
    --m_activeCountdown;
    qDebug("Stop active scan");
    BgapiSend(BgapiMessages::kGapEndProcedure);
    BgapiSend(BgapiMessages::kGapSetScanParameters, {75, 50, 0});
    // Discovery resumes only if StopScan has not ended the scan in the meantime.
    if (m_scanning)
        BgapiSend(BgapiMessages::kGapDiscover, {1});
    // Cleared last, because StopScan takes it to mean that this thread sends no more commands.
    m_activeRunning = false;
}
