/*
 * Starts the bridge process, opens the link to it and mirrors the peripherals it reports as a
 * local device list. Requests go out through m_client; the bridge's frames come back on the
 * client's event thread through DispatchEvent, which decodes them and calls the matching On...
 * method. Two locks are shared by all this: m_deliveryMutex keeps devices alive while a sink runs,
 * m_mutex guards the list and the client pointer. Where both are needed, the delivery lock is
 * taken first; the reverse order could deadlock.
 */
#include "Transports/BLESocketScanner.h"

#include "BridgeProtocol/BridgeMessageReader.h"
#include "BridgeProtocol/BridgeMessageWriter.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZLocaleSettings.h"
#include "Transports/BLESocketDevice.h"
#include "Transports/WinBLEClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QProcess>
#include <QtDebug>

#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// The mutex guards both the settings and the pointer, so a scanner is made from one consistent set
// of settings.
struct SocketScannerGlobal
{
    QMutex mutex;
    BLESocketScanner::Settings settings;
    BLESocketScanner* scanner = nullptr;
};

SocketScannerGlobal& SocketGlobal()
{
    // A function-local static is built on first use, and the language makes that thread-safe.
    static SocketScannerGlobal global;
    return global;
}

} // namespace

BLESocketScanner::BLESocketScanner(const Settings& settings)
    : ZBLEScanner(settings.clock), m_settings(settings)
{
    // With no full path given, a program in /opt/app yields /opt/app/OrreryWinBLEServer by
    // default.
    m_programPath = settings.programPath.isEmpty()
                        ? QCoreApplication::applicationDirPath() + QLatin1Char('/') + settings.programFileName
                        : settings.programPath;
    // The bridge is started before the client that links to it. A failed start does not stop
    // construction; the scanner then exists without a bridge process.
    if (settings.startProgram)
        StartBridge();
    auto client =
        std::make_unique<WinBLEClient>(this, settings.bridgePort, settings.listenPort, settings.peerUid);
    // The client's event thread, running already, reads the pointer under the lock.
    QMutexLocker lock(&m_mutex);
    m_client = std::move(client);
}

BLESocketScanner::~BLESocketScanner()
{
    // Works on a copy of the list because Disconnect needs the devices while the lock is free.
    // Teardown order matters: devices are disconnected while the link still works, then deleted,
    // then the client goes, and the bridge process ends last.
    std::vector<IBLEDevice*> devices;
    {
        QMutexLocker lock(&m_mutex);
        devices = m_devices;
    }
    // Disconnecting waits for the bridge's replies, so not under the lock.
    for (auto it = devices.rbegin(); it != devices.rend(); ++it) {
        if ((*it)->IsConnected())
            (*it)->Disconnect();
    }
    {
        // Waits for a sink call in progress to return before the devices are deleted.
        QMutexLocker delivery(&m_deliveryMutex);
        ZBLEScanner::RemoveDevice(nullptr);
    }
    // The client's event thread hands records to this scanner, reading the
    // pointer, until the client's destruction has ended it: the pointer is
    // cleared only once the client is gone.
    delete m_client.get();
    // unique_ptr::reset would store null before running the deleter, which is why the client is
    // deleted by hand; release then drops the old pointer without a second delete.
    m_client.release();
    if (m_process) {
        // SIGTERM lets the bridge disconnect its devices; SIGKILL only when
        // it does not end.
        m_process->terminate();
        // The two waits together can hold the destructor for up to 8 s.
        if (!m_process->waitForFinished(3000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
        m_process.reset();
    }
}

void BLESocketScanner::StartBridge()
{
    qDebug() << "Win BLE server location" << m_programPath;
    // Done before the start, since afterwards the new process would match the same path and be
    // killed too.
    EndStaleCopies(m_programPath);
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(m_programPath);
    // The bridge's output appears on this program's own stdout and stderr.
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    m_process->start(QIODevice::NotOpen);
    if (!m_process->waitForStarted(5000)) {
        qWarning() << "Failed to start the server process" << m_process->error() << m_process->errorString();
        // Without a process object IsBridgeRunning answers false and the destructor has nothing to
        // terminate.
        m_process.reset();
    }
}

bool BLESocketScanner::IsBridgeRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

int BLESocketScanner::EndStaleCopies(const QString& path)
{
    if (path.isEmpty())
        return 0;
    // Encoded to the file system's bytes, because the link target read below is compared byte for
    // byte.
    const QByteArray wanted = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    const uid_t me = getuid();
    const pid_t self = getpid();
    int ended = 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        const int pid = entry.toInt(&isPid);
        // Skips entries that are not process ids, such as "self", and this process itself.
        if (!isPid || pid <= 0 || pid == self)
            continue;
        const QByteArray procFolder = "/proc/" + entry.toLatin1();
        struct stat info
        {
        };
        // stat also fails when a process has ended since the folder was listed; such an entry is
        // passed over.
        if (stat(procFolder.constData(), &info) != 0 || info.st_uid != me)
            continue;
        char target[4096];
        // readlink writes no terminating zero, so the returned length marks the end of the path.
        const ssize_t length = readlink((procFolder + "/exe").constData(), target, sizeof(target) - 1);
        if (length <= 0)
            continue;
        if (QByteArray(target, int(length)) != wanted)
            continue;
        // Only signals that were delivered count; the loop does not wait for the process to
        // disappear.
        if (kill(pid_t(pid), SIGKILL) == 0) {
            qDebug() << "Ended a stale BLE server process" << pid;
            ++ended;
        }
    }
    return ended;
}

BLESocketScanner* BLESocketScanner::Instance()
{
    SocketScannerGlobal& global = SocketGlobal();
    QMutexLocker lock(&global.mutex);
    // The constructor runs under the global mutex, so racing first callers get the same scanner.
    // The others wait meanwhile, which includes the up to 5 s allowed for the bridge to start.
    if (!global.scanner)
        global.scanner = new BLESocketScanner(global.settings);
    return global.scanner;
}

void BLESocketScanner::DestroyInstance()
{
    BLESocketScanner* scanner = nullptr;
    {
        QMutexLocker lock(&SocketGlobal().mutex);
        scanner = SocketGlobal().scanner;
        SocketGlobal().scanner = nullptr;
    }
    // Deleted outside the global mutex, because the destructor waits for the bridge and would
    // otherwise block HasInstance for that long.
    delete scanner;
}

bool BLESocketScanner::HasInstance()
{
    QMutexLocker lock(&SocketGlobal().mutex);
    return SocketGlobal().scanner != nullptr;
}

void BLESocketScanner::SetInstanceSettings(const Settings& settings)
{
    QMutexLocker lock(&SocketGlobal().mutex);
    // Read only when Instance makes a scanner; an existing one keeps the copy it was built with.
    SocketGlobal().settings = settings;
}

bool BLESocketScanner::StartScan()
{
    {
        QMutexLocker delivery(&m_deliveryMutex);
        QMutexLocker lock(&m_mutex);
        // Runs backwards so that erasing does not shift entries still to be visited: removing
        // index 2 of 4 moves only index 3, already checked.
        for (int i = int(m_devices.size()) - 1; i >= 0; --i) {
            IBLEDevice* device = m_devices[size_t(i)];
            if (!device->IsConnected() && !device->IsInUse()) {
                delete device;
                m_devices.erase(m_devices.begin() + i);
            }
        }
    }
    m_scanning = true;
    // False here is not an error for the caller: it leaves the request pending for
    // SendPendingScanStart. Both locks are free by now, as the call may wait for a reply.
    m_scanSent = SendScanStart();
    return true;
}

bool BLESocketScanner::SendScanStart()
{
    // The bridge may not have connected yet: the resources go with the
    // first start that finds the link up.
    if (m_firstStart) {
        const QByteArray resources = BridgeMessageWriter::SetResources(
            GetResourceFolderPath(), ZLocaleSettings::GetInstance().GetLanguageAbbreviation());
        // The flag falls only after a successful send, so the resources go out again with the next
        // start if this one failed.
        if (m_client->SendData(resources, false, 0))
            m_firstStart = false;
    }
    return m_client->SendData(BridgeMessageWriter::StartScan(), true, m_settings.replyWaitMs);
}

// Called from GetDevices, so an unacknowledged start is repeated at each look at the devices until
// the bridge answers. Each try may block for up to replyWaitMs, 5000 ms by default.
void BLESocketScanner::SendPendingScanStart()
{
    // A scan asked for while the bridge was still starting (the first one
    // starts it) goes out once the bridge has connected.
    if (m_scanning && !m_scanSent && m_client->IsLinkUp())
        m_scanSent = SendScanStart();
}

bool BLESocketScanner::StopScan()
{
    m_client->SendData(BridgeMessageWriter::StopScan(), true, m_settings.replyWaitMs);
    // Clearing this keeps a later GetDevices from starting the scan again. It happens whatever the
    // bridge answered.
    m_scanning = false;
    m_scanSent = false;
    return true;
}

bool BLESocketScanner::AdvertiseSyncName(const QString&)
{
    return false;
}

void BLESocketScanner::GetDevices(QVector<BLEDeviceRecord>& records)
{
    // Must come before the locks: it can wait for the bridge, and the event thread needs the
    // delivery lock to hand over events.
    SendPendingScanStart();
    records.clear();
    QMutexLocker delivery(&m_deliveryMutex);
    QMutexLocker lock(&m_mutex);
    PruneStaleDevices();
    for (IBLEDevice* device : m_devices) {
        BLEDeviceRecord record;
        record.name = device->GetName();
        record.deviceTypeId = device->GetDeviceTypeId();
        record.qualifierColour = device->GetQualifierColour();
        record.qualifierFlagA = device->GetQualifierFlagA();
        record.averageRssi = device->GetRssi();
        record.relativeDistance = device->GetRelativeDistance();
        record.connected = device->GetConnectedMark();
        record.attached = device->GetEventHandler() != nullptr;
        records.append(record);
    }
    SortByName(records);
}

// The caller holds m_mutex. The cast relies on OnDeviceRecord adding nothing but BLESocketDevice
// objects to the list.
BLESocketDevice* BLESocketScanner::FindByNameLocked(const QString& name) const
{
    for (IBLEDevice* device : m_devices) {
        if (device->GetName() == name)
            return static_cast<BLESocketDevice*>(device);
    }
    return nullptr;
}

// A frame whose type or fields cannot be read is dropped without a message, and so is a type not
// listed here.
void BLESocketScanner::DispatchEvent(const QByteArray& frame)
{
    BridgeMessageType type;
    if (!BridgeMessageReader::ReadType(frame, type))
        return;
    QString name;
    qint32 a = 0;
    qint32 b = 0;
    switch (type) {
    case BridgeMessageType::DeviceRecord: {
        BridgeDeviceRecord record;
        if (BridgeMessageReader::ReadDeviceRecord(frame, record))
            OnDeviceRecord(record);
        break;
    }
    case BridgeMessageType::DisconnectedEvent:
        if (BridgeMessageReader::ReadDisconnectedEvent(frame, name, a))
            OnDisconnectedEvent(name, a);
        break;
    case BridgeMessageType::DataEvent: {
        quint32 id = 0;
        QByteArray data;
        if (BridgeMessageReader::ReadDataEvent(frame, name, id, data))
            OnDataEvent(name, id, data);
        break;
    }
    case BridgeMessageType::ErrorEvent:
        if (BridgeMessageReader::ReadErrorEvent(frame, name, a, b))
            OnErrorEvent(name, a, b);
        break;
    case BridgeMessageType::RequestFailedEvent:
        if (BridgeMessageReader::ReadRequestFailedEvent(frame, name, a))
            OnRequestFailedEvent(name, a);
        break;
    default:
        break;
    }
}

void BLESocketScanner::OnDeviceRecord(const BridgeDeviceRecord& record)
{
    QMutexLocker lock(&m_mutex);
    // Names are the key and stay unique. A repeated record changes nothing on the listed device,
    // not even its signal strength.
    if (FindByNameLocked(record.name))
        return;
    auto* device = new BLESocketDevice(record.name, record.deviceTypeId, m_client.get(),
                                       m_settings.replyWaitMs, m_settings.connectWaitMs, m_clock);
    device->SetQualifierColour(record.qualifierColour);
    device->SetQualifierFlags(record.qualifierFlagA, false);
    device->SetStaleTimeout(kStaleMs);
    // The bridge's average becomes the first sample of the new device.
    device->AddRssiSample(record.averageRssi, 0);
    m_devices.push_back(device);
}

// The delivery lock is held from lookup to the end of the sink call, so StartScan cannot delete
// the device in between. m_mutex covers only the lookup, leaving the list free while the sink
// runs. The other event methods follow the same pattern.
void BLESocketScanner::OnDataEvent(const QString& name, quint32 characteristicId, const QByteArray& bytes)
{
    QMutexLocker delivery(&m_deliveryMutex);
    BLESocketDevice* device = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        device = FindByNameLocked(name);
    }
    if (device)
        device->DeliverData(characteristicId, reinterpret_cast<const quint8*>(bytes.constData()),
                            bytes.size(), 0);
}

void BLESocketScanner::OnDisconnectedEvent(const QString& name, int code)
{
    QMutexLocker delivery(&m_deliveryMutex);
    BLESocketDevice* device = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        device = FindByNameLocked(name);
    }
    // The device stays listed after this; a later StartScan deletes it if it is not in use.
    if (device)
        device->DeliverDisconnect(code);
}

void BLESocketScanner::OnErrorEvent(const QString& name, int a, int b)
{
    QMutexLocker delivery(&m_deliveryMutex);
    BLESocketDevice* device = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        device = FindByNameLocked(name);
    }
    // An event for a name no longer listed is ignored.
    if (device)
        device->DeliverError(a, b);
}

void BLESocketScanner::OnRequestFailedEvent(const QString& name, int code)
{
    QMutexLocker delivery(&m_deliveryMutex);
    BLESocketDevice* device = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        device = FindByNameLocked(name);
    }
    // Reports the failure only; the connected mark is left as it was.
    if (device)
        device->DeliverFailure(code);
}
