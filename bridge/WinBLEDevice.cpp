/*
 * Turns the backend's callback-driven operations into blocking calls: a command starts an
 * operation, sleeps in Await until the callback wakes it, then reads the result from a shared
 * block. Connect builds the list in which SetNotify and SendData look up handles. In the other
 * direction, the handlers from RegisterHandlers pass values and drops through the gate to the
 * sink. The connected mark is set and cleared together with the list under the state lock, and
 * both ways of ending a connection meet in TearDown.
 */
#include "WinBLEDevice.h"

#include "Transports/BLEShortId.h"
#include "Transports/IBLEDeviceEvents.h"

#include <QDebug>
#include <QMutexLocker>

namespace {

// Generic access, generic attribute and device information: the system's own.
bool IsSystemService(const QByteArray& uuid)
{
    if (uuid.size() < 4)
        return false;
    // Reads the first four bytes as a big-endian number, where a UUID built on the Bluetooth base
    // carries its short form: 00 00 18 0A gives 0x180A. The quint8 casts keep a byte of 0x80 or
    // more from being sign-extended over the higher bits.
    const quint32 first = quint32(quint8(uuid[0])) << 24 | quint32(quint8(uuid[1])) << 16 |
                          quint32(quint8(uuid[2])) << 8 | quint32(quint8(uuid[3]));
    return first == 0x1800 || first == 0x1801 || first == 0x180A;
}

// Takes the delivery lock when there is one.
class DeliveryLock
{
public:
    explicit DeliveryLock(QRecursiveMutex* mutex) : m_mutex(mutex)
    {
        if (m_mutex)
            m_mutex->lock();
    }
    ~DeliveryLock()
    {
        if (m_mutex)
            m_mutex->unlock();
    }
    DeliveryLock(const DeliveryLock&) = delete;
    DeliveryLock& operator=(const DeliveryLock&) = delete;

private:
    QRecursiveMutex* m_mutex;
};

} // namespace

WinBLEDevice::WinBLEDevice(quint64 address, const QString& name, int deviceTypeId, IBleBackend& backend,
                           const Options& options)
    : IBLEDevice(name, deviceTypeId, options.clock),
      m_backend(backend),
      m_address(address),
      m_waitMs(options.waitMs),
      m_deliveryMutex(options.deliveryMutex),
      m_gate(std::make_shared<CallbackGate>())
{
    m_gate->device = this;
}

// Must not run inside one of the device's own callbacks: the gate mutex is not recursive, so that
// thread would wait for itself.
WinBLEDevice::~WinBLEDevice()
{
    SetEventHandler(nullptr);
    {
        // Callbacks already inside the gate finish first; later ones find it closed.
        QMutexLocker gate(&m_gate->mutex);
        m_gate->device = nullptr;
    }
    if (IsConnected())
        Disconnect();
    qDebug().noquote() << "WinBLEDevice::~WinBLEDevice Device has been deleted." << GetName();
    QMutexLocker lock(&m_stateMutex);
    // A device never connected has no handlers: the address may be another's.
    if (m_handlersRegistered)
        m_backend.ClearHandlers(m_address);
    m_characteristics.clear();
    // Still set when Connect opened the device and then failed, for example on the services. After
    // a Disconnect it is already false, so the device is not released twice.
    if (m_hasDeviceObject) {
        m_hasDeviceObject = false;
        m_backend.ReleaseDevice(m_address);
    }
}

bool WinBLEDevice::Await(IBleBackend::OperationId id, BleWait& wait, const char* what)
{
    // Id 0 means that nothing was started, so no callback would end the wait.
    if (id == 0)
        return false;
    if (wait.Wait(m_waitMs))
        return true;
    // The callbacks hold their result block by shared pointer, so one that still runs after the
    // time-out writes into live memory, not into a finished stack frame.
    m_backend.CancelOperation(id);
    qDebug().noquote() << "WinBLEDevice" << what << "timed out after" << m_waitMs << "ms";
    return false;
}

void WinBLEDevice::RegisterHandlers()
{
    {
        QMutexLocker lock(&m_stateMutex);
        m_handlersRegistered = true;
    }
    // The handlers capture the gate, not the device, because they may run after it is gone. The
    // delivery lock is a plain pointer, so its owner must outlive them.
    std::shared_ptr<CallbackGate> gate = m_gate;
    QRecursiveMutex* delivery = m_deliveryMutex;
    m_backend.SetHandlers(
        m_address,
        [gate, delivery](const IBleBackend::Characteristic& characteristic, const QByteArray& value) {
            // The scanner's StartScan holds the delivery lock while it deletes devices, and their
            // destructors then take the gate. Taking the two in the reverse order here could leave
            // both threads waiting for each other.
            DeliveryLock deliveryLock(delivery);
            QMutexLocker lock(&gate->mutex);
            if (gate->device)
                gate->device->OnCharacteristicValueChanged(characteristic, value);
        },
        [gate, delivery](IBleBackend::ConnectionStatus status) {
            DeliveryLock deliveryLock(delivery);
            QMutexLocker lock(&gate->mutex);
            if (gate->device)
                gate->device->OnConnectionStatusChanged(status);
        });
}

// Blocks for up to one wait to open the device, one for the services and one for each service that
// is not the system's. With 5000 ms and three such services that is 5 waits, about 25 seconds. The
// entries are published at the end, so a failure half way leaves the list empty.
bool WinBLEDevice::Connect(int)
{
    if (IsConnected()) {
        Touch();
        return true;
    }
    {
        QMutexLocker lock(&m_stateMutex);
        m_characteristics.clear();
    }

    auto info = std::make_shared<IBleBackend::DeviceInfo>();
    {
        BleWait wait;
        auto wake = wait.Waker();
        const auto id = m_backend.OpenDevice(m_address, [info, wake](const IBleBackend::DeviceInfo& result) {
            *info = result;
            wake();
        });
        if (!Await(id, wait, "Connect opening the device") || !info->found) {
            qDebug("WinBLEDevice::Connect Failed to get Device");
            return false;
        }
    }
    {
        QMutexLocker lock(&m_stateMutex);
        m_hasDeviceObject = true;
    }
    // Values and drops can arrive from here on. With an empty list and no connected mark, both are
    // ignored until Connect finishes.
    RegisterHandlers();

    struct Services
    {
        bool ok = false;
        QVector<QByteArray> uuids;
    };
    auto services = std::make_shared<Services>();
    {
        BleWait wait;
        auto wake = wait.Waker();
        const auto id = m_backend.GetServices(m_address, [services, wake](bool ok, const QVector<QByteArray>& uuids) {
            services->ok = ok;
            services->uuids = uuids;
            wake();
        });
        if (!Await(id, wait, "Connect reading the services") || !services->ok) {
            qDebug("WinBLEDevice::Connect Failed to get Gatt Services");
            return false;
        }
    }
    if (services->uuids.isEmpty())
        qDebug("WinBLEDevice::Connect We don't have any GATT services");

    QVector<Entry> entries;
    for (const QByteArray& service : services->uuids) {
        if (IsSystemService(service))
            continue;
        struct Characteristics
        {
            bool ok = false;
            QVector<IBleBackend::Characteristic> list;
        };
        auto found = std::make_shared<Characteristics>();
        BleWait wait;
        auto wake = wait.Waker();
        const auto id = m_backend.GetCharacteristics(
            m_address, service, [found, wake](bool ok, const QVector<IBleBackend::Characteristic>& list) {
                found->ok = ok;
                found->list = list;
                wake();
            });
        if (!Await(id, wait, "Connect reading characteristics") || !found->ok) {
            qDebug().noquote() << "WinBLEDevice::Connect Failed to get Characteristics for Gatt service id ="
                               << service.toHex();
            return false;
        }
        for (const IBleBackend::Characteristic& characteristic : found->list) {
            Entry entry;
            entry.shortId = GetShortId(reinterpret_cast<const quint8*>(characteristic.uuid.constData()),
                                       characteristic.uuid.size());
            entry.handle = characteristic.handle;
            entries.append(entry);
        }
    }

    if (entries.isEmpty())
        return false;
    // A drop during discovery was ignored because the mark was not set yet, so the status is asked
    // for here and not assumed.
    const IBleBackend::ConnectionStatus status = m_backend.GetConnectionStatus(m_address);
    {
        QMutexLocker lock(&m_stateMutex);
        m_characteristics = entries;
        SetConnectedMark(status == IBleBackend::Connected);
    }
    if (status != IBleBackend::Connected)
        qDebug().noquote() << "WinBLEDevice::Connect Connection Status =" << int(status);
    return IsConnected();
}

bool WinBLEDevice::TearDown()
{
    QMutexLocker lock(&m_stateMutex);
    // The mark is read and cleared in one hold of the lock. If Disconnect and a system drop
    // coincide, the first gets true and tells the sink while the second gets false and stays
    // silent, so the sink hears of the end once.
    const bool wasConnected = GetConnectedMark();
    SetConnectedMark(false);
    m_characteristics.clear();
    if (m_hasDeviceObject) {
        m_hasDeviceObject = false;
        m_backend.ReleaseDevice(m_address);
    }
    return wasConnected;
}

bool WinBLEDevice::Disconnect()
{
    if (!IsConnected())
        return true;
    if (TearDown()) {
        DeliveryLock deliveryLock(m_deliveryMutex);
        if (IBLEDeviceEvents* sink = GetEventHandler())
            sink->OnDisconnected(0);
    }
    return true;
}

bool WinBLEDevice::IsConnected() const
{
    return GetConnectedMark();
}

QVector<quint32> WinBLEDevice::GetCharacteristicIds() const
{
    QMutexLocker lock(&m_stateMutex);
    QVector<quint32> ids;
    for (const Entry& entry : m_characteristics)
        ids.append(entry.shortId);
    return ids;
}

bool WinBLEDevice::FindCharacteristic(quint32 characteristicId, Entry& entry) const
{
    QMutexLocker lock(&m_stateMutex);
    // If two characteristics share a short id, commands reach the first. The second is never
    // switched to notifying, so its values are dropped.
    for (const Entry& candidate : m_characteristics) {
        if (candidate.shortId == characteristicId) {
            entry = candidate;
            return true;
        }
    }
    return false;
}

void WinBLEDevice::SetNotifying(quint32 characteristicId, bool on)
{
    QMutexLocker lock(&m_stateMutex);
    for (Entry& entry : m_characteristics) {
        if (entry.shortId == characteristicId) {
            entry.notifying = on;
            return;
        }
    }
}

bool WinBLEDevice::SetNotify(quint32 characteristicId, bool on)
{
    Entry entry;
    if (!FindCharacteristic(characteristicId, entry))
        return true;
    // Delivery follows the switch at once; a failed write puts it back.
    SetNotifying(characteristicId, on);
    auto status = std::make_shared<IBleBackend::WriteStatus>(IBleBackend::Unreachable);
    BleWait wait;
    auto wake = wait.Waker();
    const auto id = m_backend.WriteNotifyConfiguration(m_address, entry.handle, on,
                                                       [status, wake](IBleBackend::WriteStatus result) {
                                                           *status = result;
                                                           wake();
                                                       });
    const bool ok = Await(id, wait, "SetNotify") && *status == IBleBackend::Success;
    if (!ok) {
        qDebug().noquote() << "WinBLEDevice::SetNotify configuration write failed, status" << int(*status);
        // The copy in entry dates from before the switch. Turning off a notifying characteristic
        // stores false, and a failed write makes it true again.
        SetNotifying(characteristicId, entry.notifying);
    }
    return ok;
}

bool WinBLEDevice::SendData(quint32 characteristicId, const quint8* bytes, int length, bool)
{
    // Held through the wait and the failure report, so writes go one at a time. It is not
    // recursive: a sink must not call SendData on this device from OnRequestFailed.
    QMutexLocker sendLock(&m_sendMutex);
    Entry entry;
    if (!FindCharacteristic(characteristicId, entry) || !GetEventHandler())
        return false;
    // Null bytes or a negative length give an empty value, which is still written.
    const QByteArray value(reinterpret_cast<const char*>(bytes), bytes ? qMax(length, 0) : 0);
    auto status = std::make_shared<IBleBackend::WriteStatus>(IBleBackend::Unreachable);
    BleWait wait;
    auto wake = wait.Waker();
    const auto id = m_backend.WriteWithoutResponse(m_address, entry.handle, value,
                                                   [status, wake](IBleBackend::WriteStatus result) {
                                                       *status = result;
                                                       wake();
                                                   });
    // A time-out returns false without a call to the sink, which hears only of statuses the
    // backend reported.
    if (!Await(id, wait, "SendData"))
        return false;
    if (*status == IBleBackend::Success)
        return true;
    DeliveryLock deliveryLock(m_deliveryMutex);
    if (IBLEDeviceEvents* sink = GetEventHandler())
        sink->OnRequestFailed(int(*status));
    return false;
}

void WinBLEDevice::OnCharacteristicValueChanged(const IBleBackend::Characteristic& characteristic,
                                                const QByteArray& value)
{
    bool notifying = false;
    quint32 shortId = 0;
    {
        QMutexLocker lock(&m_stateMutex);
        for (const Entry& entry : m_characteristics) {
            // Matched by handle because short ids may repeat.
            if (entry.handle == characteristic.handle) {
                notifying = entry.notifying;
                shortId = entry.shortId;
                break;
            }
        }
    }
    if (!notifying)
        return;
    // The state lock is released by now, but a registered handler still holds the gate. The bytes
    // belong to value, so a sink that needs them later must copy them.
    if (IBLEDeviceEvents* sink = GetEventHandler())
        sink->OnRecvData(int(shortId), reinterpret_cast<const quint8*>(value.constData()), value.size());
}

void WinBLEDevice::OnConnectionStatusChanged(IBleBackend::ConnectionStatus status)
{
    if (status != IBleBackend::Disconnected || !IsConnected())
        return;
    // The registered handler already holds the delivery lock, so it is not taken here as it is in
    // Disconnect. Code -1 tells a system drop from the 0 of a requested disconnect.
    if (TearDown()) {
        if (IBLEDeviceEvents* sink = GetEventHandler())
            sink->OnDisconnected(-1);
    }
}
