/*
 * Plays a Bluetooth LE adapter from memory: tests script devices, streams and replies, and the
 * code under test uses it through the IBleBackend calls. Operations work out their result first
 * and hand it to Start, which completes them at once, on a thread after 2 ms, or not at all.
 * Events reach the handlers on threads of the backend with m_mutex released, so a handler may call
 * back in. Threads that outlast the call that made them are kept in m_threads and joined at the
 * latest on destruction.
 */
#include "FakeBleBackend.h"

#include <QMutexLocker>

#include <chrono>

FakeBleBackend::~FakeBleBackend()
{
    // The stream and reply threads use this object's members, so they must end before it does.
    WaitForStreams();
}

QByteArray FakeBleBackend::BaseUuid(quint16 shortUuid)
{
    // 0000xxxx-0000-1000-8000-00805F9B34FB
    QByteArray uuid = QByteArray::fromHex("0000000000001000800000805F9B34FB");
    // The short id fills bytes 2 and 3, high byte first: 0x2A37 gives
    // 00002A37-0000-1000-8000-00805F9B34FB.
    uuid[2] = char(shortUuid >> 8);
    uuid[3] = char(shortUuid & 0xFF);
    return uuid;
}

void FakeBleBackend::AddDevice(quint64 address, const Profile& profile)
{
    QMutexLocker lock(&m_mutex);
    // Adding an address again replaces its profile and resets its status.
    m_devices.insert(address, profile);
    m_status.insert(address, profile.statusBefore);
}

void FakeBleBackend::SetWriteResponder(quint64 characteristic, quint64 notifyHandle, const QByteArray& reply)
{
    QMutexLocker lock(&m_mutex);
    m_responders.insert(characteristic, Responder{notifyHandle, reply});
}

void FakeBleBackend::SetStream(quint64 characteristic, int count, int intervalMs)
{
    QMutexLocker lock(&m_mutex);
    m_streams.insert(characteristic, Stream{count, intervalMs});
}

bool FakeBleBackend::WaitForStreams()
{
    std::vector<std::thread> threads;
    {
        QMutexLocker lock(&m_mutex);
        // The threads are moved out under the lock but joined without it, because they take
        // m_mutex themselves and could not finish while it was held.
        threads.swap(m_threads);
    }
    for (std::thread& thread : threads)
        thread.join();
    return true;
}

void FakeBleBackend::RunOnBackendThread(const std::function<void()>& work)
{
    // The work runs on another thread, as a real backend's events would, yet the caller waits for
    // it: when this returns, the handler has returned too. The caller must not hold a lock that
    // the work needs.
    std::thread thread(work);
    thread.join();
}

FakeBleBackend::Characteristic FakeBleBackend::FindCharacteristic(quint64 address, quint64 handle) const
{
    QMutexLocker lock(&m_mutex);
    for (const Service& service : m_devices.value(address).services) {
        for (const Characteristic& characteristic : service.characteristics) {
            if (characteristic.handle == handle)
                return characteristic;
        }
    }
    // An unknown device or handle still gives a characteristic with the handle asked for, so a
    // test can send notifications for something it never scripted.
    Characteristic none;
    none.handle = handle;
    return none;
}

void FakeBleBackend::Notify(quint64 address, quint64 characteristic, const QByteArray& value)
{
    const Characteristic found = FindCharacteristic(address, characteristic);
    RunOnBackendThread([this, address, found, value]() {
        ValueHandler handler;
        {
            QMutexLocker lock(&m_mutex);
            // Looked up at delivery, so a device whose handlers were cleared gets nothing. The
            // copy is called after the lock is released.
            handler = m_handlers.value(address).onValue;
        }
        if (handler)
            handler(found, value);
    });
}

std::function<void()> FakeBleBackend::NotificationInFlight(quint64 address, quint64 characteristic,
                                                           const QByteArray& value)
{
    const Characteristic found = FindCharacteristic(address, characteristic);
    ValueHandler handler;
    {
        QMutexLocker lock(&m_mutex);
        // Unlike Notify, this takes the handler now. The returned function calls it even if
        // ClearHandlers ran in between, which imitates a notification already under way.
        handler = m_handlers.value(address).onValue;
    }
    return [this, handler, found, value]() {
        RunOnBackendThread([&]() {
            if (handler)
                handler(found, value);
        });
    };
}

void FakeBleBackend::Drop(quint64 address)
{
    {
        QMutexLocker lock(&m_mutex);
        // Changed before the handler runs, so a handler that asks for the status already sees
        // Disconnected.
        m_status.insert(address, Disconnected);
    }
    RunOnBackendThread([this, address]() {
        StatusHandler handler;
        {
            QMutexLocker lock(&m_mutex);
            handler = m_handlers.value(address).onStatus;
        }
        if (handler)
            handler(Disconnected);
    });
}

void FakeBleBackend::Advertise(const Advertisement& advertisement)
{
    RunOnBackendThread([this, advertisement]() {
        // Held while the handler runs, so SetAdvertisementHandler waits for a call in progress,
        // and the old handler is not called once it has returned.
        QMutexLocker lock(&m_advertisementMutex);
        if (m_watching && m_advertisementHandler)
            m_advertisementHandler(advertisement);
    });
}

int FakeBleBackend::PendingCount() const
{
    QMutexLocker lock(&m_mutex);
    int pending = 0;
    for (const auto& operation : m_operations) {
        QMutexLocker operationLock(&operation->mutex);
        // Cancelled operations count as finished, so what remains is hanging or still waiting for
        // its thread. Immediate ones are not stored at all.
        pending += operation->finished ? 0 : 1;
    }
    return pending;
}

bool FakeBleBackend::HasHandlers(quint64 address) const
{
    QMutexLocker lock(&m_mutex);
    return m_handlers.contains(address);
}

QVector<bool> FakeBleBackend::ConfigurationWrites() const
{
    QMutexLocker lock(&m_mutex);
    return m_configurationWrites;
}

QVector<QByteArray> FakeBleBackend::Writes() const
{
    QMutexLocker lock(&m_mutex);
    return m_writes;
}

void FakeBleBackend::SetAdvertisementHandler(AdvertisementHandler handler)
{
    QMutexLocker lock(&m_advertisementMutex);
    m_advertisementHandler = std::move(handler);
}

bool FakeBleBackend::StartWatching()
{
    // Without an adapter the watch does not begin, and Advertise stays without effect.
    m_watching = adapterPresent;
    return adapterPresent;
}

void FakeBleBackend::StopWatching()
{
    m_watching = false;
}

IBleBackend::OperationId FakeBleBackend::Start(std::function<void()> complete)
{
    Completion completion = m_completion;
    // A countdown of 2 lets two operations complete at once (2 to 1, 1 to 0). The third finds 0,
    // hangs and puts the 0 back, so all later ones hang too. A negative countdown leaves the
    // choice to m_completion.
    if (m_hangCountdown >= 0)
        completion = m_hangCountdown-- == 0 ? (++m_hangCountdown, Completion::Hang) : Completion::Immediate;
    if (completion == Completion::Immediate) {
        QMutexLocker lock(&m_mutex);
        const OperationId id = m_nextId++;
        // Released before completing, because the callback may start the next operation. The
        // callback therefore runs before the caller has the id.
        lock.unlock();
        complete();
        return id;
    }
    auto operation = std::make_shared<Operation>();
    operation->complete = std::move(complete);
    QMutexLocker lock(&m_mutex);
    const OperationId id = m_nextId++;
    m_operations.insert(id, operation);
    if (completion == Completion::Async) {
        m_threads.emplace_back([operation]() {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            QMutexLocker operationLock(&operation->mutex);
            // Whoever sets finished first, this thread or CancelOperation, decides whether the
            // callback runs, so it runs at most once.
            if (!operation->finished) {
                operation->finished = true;
                operation->complete();
            }
        });
    }
    return id;
}

void FakeBleBackend::CancelOperation(OperationId id)
{
    std::shared_ptr<Operation> operation;
    {
        QMutexLocker lock(&m_mutex);
        operation = m_operations.value(id);
    }
    // Ids of immediate operations were not stored and end here.
    if (!operation)
        return;
    // The completing thread holds this mutex during its callback, so a cancel from another thread
    // waits for it. After this returns, the callback is neither running nor still to come.
    QMutexLocker operationLock(&operation->mutex);
    if (!operation->finished) {
        operation->finished = true;
        ++m_cancels;
    }
}

IBleBackend::OperationId FakeBleBackend::OpenDevice(quint64 address, DeviceDone done)
{
    // With no adapter, the id is 0 and done is not called.
    if (!adapterPresent)
        return 0;
    if (onOpen)
        onOpen(address);
    DeviceInfo info;
    {
        QMutexLocker lock(&m_mutex);
        if (m_devices.contains(address)) {
            info.found = true;
            info.name = m_devices.value(address).name;
            info.status = m_status.value(address);
        }
    }
    // An unknown address still completes, with found left unset.
    return Start([done, info]() { done(info); });
}

void FakeBleBackend::ReleaseDevice(quint64 address)
{
    QMutexLocker lock(&m_mutex);
    // Returns to the scripted starting status, which need not be Disconnected.
    if (m_devices.contains(address))
        m_status.insert(address, m_devices.value(address).statusBefore);
}

IBleBackend::ConnectionStatus FakeBleBackend::GetConnectionStatus(quint64 address) const
{
    QMutexLocker lock(&m_mutex);
    return m_status.value(address, Disconnected);
}

void FakeBleBackend::SetHandlers(quint64 address, ValueHandler onValue, StatusHandler onStatus)
{
    QMutexLocker lock(&m_mutex);
    m_handlers.insert(address, Handlers{std::move(onValue), std::move(onStatus)});
}

void FakeBleBackend::ClearHandlers(quint64 address)
{
    QMutexLocker lock(&m_mutex);
    m_handlers.remove(address);
}

IBleBackend::OperationId FakeBleBackend::GetServices(quint64 address, ServicesDone done)
{
    bool ok = false;
    QVector<QByteArray> uuids;
    {
        QMutexLocker lock(&m_mutex);
        if (m_devices.contains(address)) {
            const Profile& profile = m_devices[address];
            ok = !profile.servicesFail;
            if (ok) {
                for (const Service& service : profile.services)
                    uuids.append(service.uuid);
                // The status changes before done is called, and only if discovery succeeds.
                m_status.insert(address, profile.statusAfterDiscovery);
            }
        }
    }
    return Start([done, ok, uuids]() { done(ok, uuids); });
}

IBleBackend::OperationId FakeBleBackend::GetCharacteristics(quint64 address, const QByteArray& serviceUuid,
                                                            CharacteristicsDone done)
{
    bool ok = false;
    QVector<Characteristic> list;
    {
        QMutexLocker lock(&m_mutex);
        for (const Service& service : m_devices.value(address).services) {
            if (service.uuid == serviceUuid) {
                ok = !service.fails;
                list = service.characteristics;
            }
        }
    }
    // An unknown service and one scripted to fail look the same to the caller: not ok, with an
    // empty list.
    return Start([done, ok, list]() { done(ok, ok ? list : QVector<Characteristic>()); });
}

IBleBackend::OperationId FakeBleBackend::WriteNotifyConfiguration(quint64 address, quint64 characteristic,
                                                                  bool notify, WriteDone done)
{
    const WriteStatus status = m_configurationStatus;
    Stream stream;
    {
        QMutexLocker lock(&m_mutex);
        m_configurationWrites.append(notify);
        stream = m_streams.value(characteristic);
    }
    // Started before the stream, so an immediate completion is delivered ahead of the first value.
    const OperationId id = Start([done, status]() { done(status); });
    if (notify && status == Success && stream.count > 0) {
        const Characteristic found = FindCharacteristic(address, characteristic);
        QMutexLocker lock(&m_mutex);
        m_threads.emplace_back([this, address, found, stream]() {
            for (int i = 0; i < stream.count; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(stream.intervalMs));
                ValueHandler handler;
                {
                    QMutexLocker lock(&m_mutex);
                    // Read again for each value, so clearing the handlers silences the rest of a
                    // stream although its thread runs to the end.
                    handler = m_handlers.value(address).onValue;
                }
                if (handler)
                    handler(found, QByteArray(1, char(i)));
            }
        });
    }
    return id;
}

IBleBackend::OperationId FakeBleBackend::WriteWithoutResponse(quint64 address, quint64 characteristic,
                                                              const QByteArray& value, WriteDone done)
{
    const WriteStatus status = m_writeStatus;
    Responder responder;
    bool respond = false;
    {
        QMutexLocker lock(&m_mutex);
        // Recorded whatever the scripted status is, so failed writes appear in Writes() too. Only
        // a successful one is answered.
        m_writes.append(value);
        respond = status == Success && m_responders.contains(characteristic);
        responder = m_responders.value(characteristic);
    }
    const OperationId id = Start([done, status]() { done(status); });
    if (respond) {
        const Characteristic found = FindCharacteristic(address, responder.notifyHandle);
        QMutexLocker lock(&m_mutex);
        m_threads.emplace_back([this, address, found, responder]() {
            ValueHandler handler;
            {
                QMutexLocker lock(&m_mutex);
                handler = m_handlers.value(address).onValue;
            }
            if (handler)
                handler(found, responder.reply);
        });
    }
    return id;
}
