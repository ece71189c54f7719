/*
 * Keeps a list of connected devices and takes them one at a time through firmware upgrades that
 * may include a restart. AddDevice reads a device's versions and lists it, or binds a returning
 * device to the record that waited for it. CheckForUpgrades picks one record, raises events and
 * runs its upgrade; an upgrade that needs a restart leaves the record waiting until AddDevice
 * marks it Reconnected and a later check continues. The list is guarded by a mutex, while changes
 * are confined to the thread that made the registry. Records dropped during a check are kept until
 * it ends, because event handlers can call back in.
 */
#include "Firmware/NorvaFirmware.h"

#include "Firmware/FirmwareCatalog.h"
#include "Firmware/NorvaFirmwareDevice.h"
#include "Transports/NorvaBLEDriver.h"
#include "Transports/UsbDriver.h"
#include "Transports/UsbDriverMgrSet.h"

#include <QDebug>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>

namespace {

// Returns a reference to the pointer, so that Instance and DestroyInstance can both set the one
// slot.
NorvaFirmware*& ProgramRegistry()
{
    static NorvaFirmware* registry = nullptr;
    return registry;
}

} // namespace

NorvaFirmware::NorvaFirmware(NorvaFirmwareEnvironment environment)
    : m_environment(std::move(environment)), m_thread(QThread::currentThread())
{
    // The member is used because the parameter has been moved from. The catalog is read before
    // Install makes the registry reachable by others.
    FirmwareCatalog::ReadCatalog(m_environment.firmwareDir);
    Install(this);
}

NorvaFirmware::~NorvaFirmware()
{
    // Another registry may have been installed since; that one stays.
    if (GetInstalled() == this)
        Install(nullptr);
    // Records front to back.
    for (auto& device : m_devices)
        device.reset();
}

NorvaFirmware* NorvaFirmware::Instance()
{
    if (!ProgramRegistry())
        ProgramRegistry() = new NorvaFirmware(NorvaFirmwareEnvironment::FromResources());
    return ProgramRegistry();
}

void NorvaFirmware::DestroyInstance()
{
    if (!ProgramRegistry())
        return;
    delete ProgramRegistry();
    // With the slot empty, a later Instance call makes a new registry.
    ProgramRegistry() = nullptr;
    qDebug("Firmware registry deleted");
}

// Called first by the operations that change records or run a check; the plain lookups rely on the
// mutex alone.
bool NorvaFirmware::IsOwnThread(const char* operation) const
{
    if (QThread::currentThread() == m_thread)
        return true;
    // Another thread would change the records and the check's state under
    // the GUI thread's feet: refused, in every build.
    qWarning().noquote() << QStringLiteral("NorvaFirmware::%1 called off the GUI thread: refused")
                                .arg(QLatin1String(operation));
    return false;
}

bool NorvaFirmware::AddDevice(UsbDriver* usb, NorvaBLEDriver* ble)
{
    if (!IsOwnThread("AddDevice") || (!usb && !ble))
        return false;
    // A wireless link is accepted only together with its BLE driver.
    if (!ble && usb->GetTransportKind() == UsbTransportWirelessLink)
        return false;

    const bool forceUpgrade = m_environment.IsForceUpgradeHeld();
    // A device known only by BLE gets key 0, which never matches a waiting record below.
    const quint32 key = usb ? NorvaFirmwareDevice::ReadUniqueId(usb, m_environment.makerVendorId) : 0;

    NorvaFirmwareDevice* rebind = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        for (const auto& device : m_devices) {
            // A returning device is recognised in two ways: by catalog id 4 together with product
            // id 0x2131, whatever the record's state, or by the unique id of a record that awaits
            // its device.
            const bool roamerBack = !device->versions.isEmpty() && device->versions.front().catalogId == 4 &&
                                    usb && usb->GetProductId() == 0x2131;
            const bool sameDevice = device->state == NorvaFirmwareDevice::AwaitingReconnect && key != 0 &&
                                    key == device->uniqueId;
            if (roamerBack || sameDevice) {
                rebind = device.get();
                break;
            }
        }
    }
    // The pointer stays usable after the lock is released, since records leave the list only
    // through Discard, whose callers run on this same thread.
    if (rebind) {
        rebind->BindUsbDriver(usb);
        rebind->BindBLEDriver(ble);
        rebind->ReadBootMode();
        // This state makes the next check that picks the record call RunUpgrade again.
        rebind->state = NorvaFirmwareDevice::Reconnected;
        if (usb)
            rebind->connectName = usb->GetDeviceName();
        // When both drivers are given, the BLE name replaces the USB name.
        if (ble)
            rebind->connectName = ble->GetConnectName();
        return true;
    }

    auto device = std::make_unique<NorvaFirmwareDevice>(this);
    device->BindUsbDriver(usb);
    device->BindBLEDriver(ble);
    device->forced = forceUpgrade;
    // A device whose versions can't be read still counts as handled: the result is true, and the
    // new record is deleted on return.
    if (!device->ReadVersions()) {
        qDebug() << "Firmware: the versions of" << (usb ? usb->GetDeviceName() : QString())
                 << "could not be read; the device is not registered";
        return true;
    }
    // Without a handler nobody could answer the upgrade question, so the record keeps the state it
    // was made with.
    if (UpgradeRequested.GetHandlerCount() > 0)
        device->state = NorvaFirmwareDevice::New;
    if (ble)
        device->connectName = ble->GetConnectName();
    device->familyName = NorvaFirmwareDevice::FamilyName(device->interfaceId);
    // The lock is taken only now, after the requests to the device are done.
    QMutexLocker lock(&m_mutex);
    m_devices.push_back(std::move(device));
    return true;
}

void NorvaFirmware::RemoveDevice(UsbDriver* usb, NorvaBLEDriver* ble)
{
    if (!IsOwnThread("RemoveDevice") || (!usb && !ble))
        return;
    NorvaFirmwareDevice* gone = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        for (const auto& device : m_devices) {
            if (!((usb && device->usbDriver == usb) || (ble && device->bleDriver == ble)))
                continue;
            device->BindUsbDriver(nullptr);
            device->BindBLEDriver(nullptr);
            // A device in the middle of an upgrade is expected to drop off and return, so its
            // record stays, without drivers, for AddDevice to find.
            if (device->state == NorvaFirmwareDevice::AwaitingReconnect ||
                device->state == NorvaFirmwareDevice::Reconnected)
                continue;
            gone = device.get();
            break;
        }
    }
    // Forget the driver, so that the running check doesn't disconnect one that has already gone.
    if (m_pendingDisconnect && m_pendingDisconnect == usb)
        m_pendingDisconnect = nullptr;
    // Discard locks the mutex itself, and a QMutex is not recursive, so it is called only after
    // the lock above has ended.
    if (gone)
        Discard(gone);
}

void NorvaFirmware::Discard(NorvaFirmwareDevice* device)
{
    // Declared outside the locked block, so the record is deleted after the mutex is released.
    std::unique_ptr<NorvaFirmwareDevice> taken;
    {
        QMutexLocker lock(&m_mutex);
        auto found = std::find_if(m_devices.begin(), m_devices.end(),
                                  [device](const auto& held) { return held.get() == device; });
        // The record may already have been removed, for instance by an event handler during a
        // check; a second call then does nothing.
        if (found == m_devices.end())
            return;
        taken = std::move(*found);
        m_devices.erase(found);
    }
    // The running check still uses it: it goes when the check ends.
    if (device == m_inWork)
        m_discarded.push_back(std::move(taken));
}

// Two passes, so that an Idle record is chosen only if none needs attention, even if it was
// registered earlier. Within the first pass order decides: a record awaiting its device holds back
// New ones behind it until it returns or times out.
NorvaFirmwareDevice* NorvaFirmware::PickDevice() const
{
    QMutexLocker lock(&m_mutex);
    for (const auto& device : m_devices) {
        const auto state = device->state;
        if (state == NorvaFirmwareDevice::New || state == NorvaFirmwareDevice::Reconnected ||
            state == NorvaFirmwareDevice::AwaitingReconnect)
            return device.get();
    }
    for (const auto& device : m_devices) {
        if (device->state == NorvaFirmwareDevice::Idle)
            return device.get();
    }
    return nullptr;
}

void NorvaFirmware::CheckForUpgrades(UsbDriverEventHandler* handler, UsbDriverMgrSet* managers)
{
    if (!IsOwnThread("CheckForUpgrades") || m_busy)
        return;
    m_busy = true;

    NorvaFirmwareDevice* device = PickDevice();
    // Set before any event is raised, so that Discard knows which record must outlive the check.
    m_inWork = device;
    // A record that began waiting at 1000 ms is given up by the first check at 121000 ms or later.
    if (device && device->state == NorvaFirmwareDevice::AwaitingReconnect &&
        m_environment.NowMs() - device->awaitingSinceMs >= kReconnectTimeoutMs) {
        qDebug() << "Firmware: the" << device->familyName << "did not come back after its restart";
        device->FinishUpgrade(true);
        Discard(device);
        device = nullptr;
    }
    // A New record skips this report and goes straight to RunUpgrade. For the others a handler can
    // set cancel, which ends the matter with a final failed status and drops the record.
    if (device && device->state != NorvaFirmwareDevice::New) {
        NorvaFirmwareUpgradeStatusEventArgs waiting;
        waiting.deviceName = device->deviceName;
        waiting.interfaceId = device->interfaceId;
        waiting.progress = -1;
        UpgradeStatus.Raise(*this, waiting);
        if (waiting.cancel) {
            NorvaFirmwareUpgradeStatusEventArgs ended;
            ended.deviceName = device->deviceName;
            ended.interfaceId = device->interfaceId;
            ended.progress = 100;
            ended.done = true;
            ended.failed = true;
            UpgradeStatus.Raise(*this, ended);
            Discard(device);
            device = nullptr;
        }
    }
    // A handler's nested loop may have removed it meanwhile: it then waits
    // in the discarded list and is still safe to finish.
    if (device &&
        (device->state == NorvaFirmwareDevice::New || device->state == NorvaFirmwareDevice::Reconnected)) {
        // False means the upgrade is to go on after the device has come back, so the waiting time
        // starts here. On true, only a state still New or Reconnected becomes Done; any other
        // state set during the upgrade, such as Failed or Declined, is kept.
        if (!device->RunUpgrade()) {
            device->state = NorvaFirmwareDevice::AwaitingReconnect;
            device->awaitingSinceMs = m_environment.NowMs();
        } else if (device->state == NorvaFirmwareDevice::New ||
                   device->state == NorvaFirmwareDevice::Reconnected) {
            device->state = NorvaFirmwareDevice::Done;
        }
    }
    // Cleared before the discarded records are deleted, so that GetDeviceInWork never returns a
    // deleted one.
    m_inWork = nullptr;
    m_discarded.clear();

    // Left until the upgrade is over, as the driver may be in use until then. The check still
    // counts as busy, so one started from within the disconnect returns at once.
    if (UsbDriver* disconnect = m_pendingDisconnect) {
        m_pendingDisconnect = nullptr;
        UsbDriverMgrSet& set = managers ? *managers : UsbDriverMgrSet::Instance();
        set.DisconnectDevice(handler, disconnect);
    }
    m_busy = false;
}

bool NorvaFirmware::IsDeviceInUpgrade(UsbDriver* driver)
{
    if (!IsOwnThread("IsDeviceInUpgrade") || !driver)
        return false;
    const quint32 key = NorvaFirmwareDevice::ReadUniqueId(driver, m_environment.makerVendorId);
    // Key 0 identifies no device, so the records are searched only with a real id.
    if (key != 0) {
        QMutexLocker lock(&m_mutex);
        for (const auto& device : m_devices) {
            if (device->state == NorvaFirmwareDevice::AwaitingReconnect && device->uniqueId == key)
                return true;
        }
    }
    // No waiting record matched, so the device itself is asked through a temporary record that
    // never enters the list. If its boot mode can't be read, the answer is false.
    NorvaFirmwareDevice probe(this);
    probe.BindUsbDriver(driver);
    return probe.ReadBootMode() && probe.bootMode;
}

NorvaFirmwareDevice* NorvaFirmware::FindDeviceByUsbDriver(const UsbDriver* driver) const
{
    // A null driver must not be searched for: it would match a record that has no USB driver
    // bound.
    if (!driver)
        return nullptr;
    QMutexLocker lock(&m_mutex);
    for (const auto& device : m_devices) {
        if (device->usbDriver == driver)
            return device.get();
    }
    return nullptr;
}

NorvaFirmwareDevice* NorvaFirmware::FindDeviceByBLEDriver(const NorvaBLEDriver* driver) const
{
    if (!driver)
        return nullptr;
    QMutexLocker lock(&m_mutex);
    for (const auto& device : m_devices) {
        if (device->bleDriver == driver)
            return device.get();
    }
    return nullptr;
}

// The caller can walk the copy without the mutex, but each pointer is good only until its record
// is discarded.
std::vector<NorvaFirmwareDevice*> NorvaFirmware::CopyDevices() const
{
    QMutexLocker lock(&m_mutex);
    std::vector<NorvaFirmwareDevice*> copy;
    copy.reserve(m_devices.size());
    for (const auto& device : m_devices)
        copy.push_back(device.get());
    return copy;
}

// For AB-123456 the last six characters give 123456 and the units without the dash add up to 440,
// so the key is 123456 + 65536 * 440 = 28959296. The length is tested with dashes still in, a tail
// that is no number counts as 0, and large sums wrap at 32 bits.
quint32 NorvaFirmware::NameKey(const QString& text)
{
    if (text.size() < 7)
        return 0;
    QString plain = text;
    plain.remove(QLatin1Char('-'));
    bool number = false;
    const quint32 tail = plain.right(6).toUInt(&number, 10);
    quint32 sum = 0;
    for (const QChar unit : plain)
        sum += unit.unicode();
    return (number ? tail : 0u) + 65536u * sum;
}

QString NorvaFirmware::NameOfConnectName(const QString& connectName)
{
    // QString::left returns the whole text for a negative length, so the lower bound of 0 makes a
    // one-character name come out empty.
    return connectName.left(std::max(0, int(connectName.size()) - 2));
}

void NorvaFirmware::MarkDeviceByName(const QString& name)
{
    if (!IsOwnThread("MarkDeviceByName"))
        return;
    // A name too short to key (0) would match every record without a name:
    // it marks nothing.
    const quint32 key = NameKey(name);
    if (key == 0)
        return;
    QMutexLocker lock(&m_mutex);
    for (const auto& device : m_devices) {
        if (NameKey(NameOfConnectName(device->connectName)) == key)
            device->state = NorvaFirmwareDevice::New;
    }
}

bool NorvaFirmware::IsDeviceActiveByName(const QString& name) const
{
    const quint32 key = NameKey(name);
    if (key == 0)
        return false;
    QMutexLocker lock(&m_mutex);
    for (const auto& device : m_devices) {
        // Idle, Done and AwaitingReconnect records do not count as active, even when the name
        // matches.
        const auto state = device->state;
        if (NameKey(NameOfConnectName(device->connectName)) == key &&
            (state == NorvaFirmwareDevice::New || state == NorvaFirmwareDevice::Reconnected ||
             state == NorvaFirmwareDevice::Failed || state == NorvaFirmwareDevice::Declined))
            return true;
    }
    return false;
}
