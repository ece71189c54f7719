/*
 * Turns calls from other threads into work on Qt's Bluetooth objects, which live on one backend
 * thread. A public operation takes an id, posts a closure and returns; the closure finds or opens
 * the peripheral, starts the Qt request and, if the answer comes later, parks a waiter. Qt signals
 * release the waiter, which calls the completion through Complete. Discovery runs beside this:
 * reports are queued on the backend thread and handed to the handler by a second thread. Callers
 * go from services to characteristics to writes, since each step needs what the one before it has
 * filled in.
 */
#include "QtBluetoothBackend.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QBluetoothUuid>
#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QMutexLocker>

#include "Foundation/Threads/ThreadHandOver.h"

namespace {

// At most this many advertisements wait for the handler; more are dropped.
constexpr size_t kAdvertisementBacklog = 4096;

QBluetoothUuid UuidFromBytes(const QByteArray& bytes)
{
    return QBluetoothUuid(QUuid::fromRfc4122(bytes));
}

// Lives on the backend thread; each posted event runs the backend's queue.
class PostedWorkRunner : public QObject
{
public:
    explicit PostedWorkRunner(std::function<void()> run) : m_run(std::move(run)) {}

    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        TakeOverFromThread(event);
        m_run();
        return true;
    }

private:
    std::function<void()> m_run;
};

} // namespace

// What the backend thread keeps for one address. A waiter leaves its list before it is called, so
// it runs once.
struct QtBluetoothBackend::Peripheral
{
    using Waiter = std::function<void(bool ok)>;

    QLowEnergyController* controller = nullptr;
    bool discovered = false;
    QVector<Waiter> discoveryWaiters;
    QHash<QLowEnergyService*, QVector<Waiter>> serviceWaiters;
    // By 16-byte UUID. Service objects are reused, so their signals are connected once.
    QHash<QByteArray, QLowEnergyService*> services;
    // By characteristic handle, filled by GetCharacteristics; the write calls answer Unreachable
    // for a handle not in here.
    QHash<quint64, QPair<QLowEnergyService*, QLowEnergyCharacteristic>> characteristics;
    // By descriptor handle.
    QHash<quint64, std::function<void(WriteStatus)>> descriptorWaiters;

    // Fails the requests still waiting on this peripheral. Each list is emptied before its waiters
    // run, so it does not change while it is walked and a second call finds nothing to do.
    void FailAll()
    {
        const auto discovery = std::move(discoveryWaiters);
        discoveryWaiters.clear();
        for (const Waiter& waiter : discovery)
            waiter(false);
        const auto perService = std::move(serviceWaiters);
        serviceWaiters.clear();
        for (const auto& waiters : perService)
            for (const Waiter& waiter : waiters)
                waiter(false);
        const auto descriptors = std::move(descriptorWaiters);
        descriptorWaiters.clear();
        for (const auto& waiter : descriptors)
            waiter(Unreachable);
    }
};

QtBluetoothBackend::QtBluetoothBackend()
{
    m_context = new PostedWorkRunner([this]() { RunPosted(); });
    // Moved before the thread starts, so events posted to the context, and slots connected with
    // it, run on the backend thread.
    m_context->moveToThread(&m_thread);
    m_thread.setObjectName(QStringLiteral("Bluetooth LE backend"));
    m_thread.start();
    m_advertisementThread = std::thread([this]() { DeliverAdvertisements(); });
}

QtBluetoothBackend::~QtBluetoothBackend()
{
    // Waits for a handler that is running; no advertisement reaches the owner after this.
    SetAdvertisementHandler({});
    {
        // The flag is set under the mutex the delivery thread waits with. Otherwise the wake could
        // fall between its check and its sleep, and join would not return.
        QMutexLocker lock(&m_advertisementMutex);
        m_stopping = true;
        m_advertisementReady.wakeAll();
    }
    m_advertisementThread.join();
    // The Qt objects are taken down on the thread they live on, while its event loop still runs.
    // Requests still waiting are completed as failed.
    RunOnBackendThreadAndWait([this]() {
        if (m_agent) {
            m_agent->stop();
            delete m_agent;
            m_agent = nullptr;
        }
        // keys() is a copy, needed because ClosePeripheral removes entries from the table.
        for (quint64 address : m_peripherals.keys())
            ClosePeripheral(address);
    });
    m_thread.quit();
    m_thread.wait();
    delete m_context;
}

void QtBluetoothBackend::Post(std::function<void()> work)
{
    // The work travels through a queue of ours under a mutex, so the handing
    // over is plain to see (also for the thread sanitizer, which does not see
    // into Qt's event queue); the event only says "run the queue".
    {
        QMutexLocker lock(&m_postMutex);
        m_posted.push_back(std::move(work));
    }
    QCoreApplication::postEvent(m_context, new QEvent(QEvent::User));
}

void QtBluetoothBackend::RunPosted()
{
    // Takes the whole queue and runs it without the mutex, so work may itself call Post. If two
    // posts come before the first event is handled, that event runs both in order and the second
    // finds an empty queue.
    std::deque<std::function<void()>> posted;
    {
        QMutexLocker lock(&m_postMutex);
        posted.swap(m_posted);
    }
    for (const auto& work : posted)
        work();
}

void QtBluetoothBackend::RunOnBackendThreadAndWait(std::function<void()> work)
{
    // The posted work refers to these locals, which holds because this call does not return before
    // done is set.
    QMutex mutex;
    QWaitCondition condition;
    bool done = false;
    Post([&]() {
        work();
        // Set and signalled under the mutex, so the waiter cannot leave and destroy the condition
        // before wakeAll has been called.
        QMutexLocker lock(&mutex);
        done = true;
        condition.wakeAll();
    });
    QMutexLocker lock(&mutex);
    while (!done)
        condition.wait(&mutex);
}

IBleBackend::OperationId QtBluetoothBackend::NewOperation()
{
    QMutexLocker lock(&m_operationMutex);
    // Ids count up from 1, as 0 means "could not start". The id is pending before its work is
    // posted, so Complete finds it however early that work runs.
    const OperationId id = m_nextId++;
    m_pending.insert(id);
    return id;
}

void QtBluetoothBackend::Complete(OperationId id, const std::function<void()>& completion)
{
    // Held while the completion runs, so a cancel never overlaps it.
    QMutexLocker lock(&m_operationMutex);
    // remove answers true once, and not after a cancel, so there is at most one completion. The
    // mutex is not recursive: a completion must not start or cancel an operation itself.
    if (m_pending.remove(id))
        completion();
}

void QtBluetoothBackend::CancelOperation(OperationId id)
{
    // Waits for a completion that is running now. Work already posted still runs, but its Complete
    // then finds no id and stays silent.
    QMutexLocker lock(&m_operationMutex);
    m_pending.remove(id);
}

void QtBluetoothBackend::SetAdvertisementHandler(AdvertisementHandler handler)
{
    // DeliverAdvertisements holds this mutex while it calls the handler, so a handler must not
    // call this method itself.
    QMutexLocker lock(&m_handlerMutex);
    m_advertisementHandler = std::move(handler);
}

void QtBluetoothBackend::DeliverAdvertisements()
{
    for (;;) {
        Advertisement advertisement;
        {
            QMutexLocker lock(&m_advertisementMutex);
            while (m_advertisements.empty() && !m_stopping)
                m_advertisementReady.wait(&m_advertisementMutex);
            // Checked before the queue is read, so advertisements still waiting at shutdown are
            // not delivered.
            if (m_stopping)
                return;
            advertisement = m_advertisements.front();
            m_advertisements.pop_front();
        }
        QMutexLocker lock(&m_handlerMutex);
        if (m_advertisementHandler)
            m_advertisementHandler(advertisement);
    }
}

void QtBluetoothBackend::OnDiscovered(const QBluetoothDeviceInfo& info)
{
    // The configurations are flags: a device with both classic and low energy passes, a
    // classic-only one does not.
    if (!(info.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration))
        return;
    Advertisement advertisement;
    advertisement.address = info.address().toUInt64();
    advertisement.localName = info.name();
    const QVector<quint16> companies = info.manufacturerIds();
    if (!companies.isEmpty()) {
        advertisement.hasCompanyId = true;
        advertisement.companyId = companies.first();
    }
    advertisement.rssi = info.rssi();
    {
        QMutexLocker lock(&m_mutex);
        // A report without a name must not erase one heard earlier, which OpenPeripheral and
        // OpenDevice look up.
        if (!advertisement.localName.isEmpty())
            m_names.insert(advertisement.address, advertisement.localName);
    }
    QMutexLocker lock(&m_advertisementMutex);
    // With 4096 reports waiting, the new one is dropped and the older ones stay, which bounds
    // memory when the handler is slow.
    if (m_advertisements.size() >= kAdvertisementBacklog)
        return;
    m_advertisements.push_back(advertisement);
    m_advertisementReady.wakeAll();
}

// True means only that an adapter exists: the scan starts later on the backend thread, and its
// errors go to the log.
bool QtBluetoothBackend::StartWatching()
{
    if (QBluetoothLocalDevice::allDevices().isEmpty()) {
        qDebug("QtBluetoothBackend: no Bluetooth adapter");
        return false;
    }
    Post([this]() {
        // Created here so that it belongs to the backend thread. StopWatching keeps it, and a
        // later start uses it again.
        if (!m_agent) {
            m_agent = new QBluetoothDeviceDiscoveryAgent;
            // 0 lifts the time limit, so the scan goes on until it is stopped.
            m_agent->setLowEnergyDiscoveryTimeout(0);
            QObject::connect(m_agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, m_context,
                             [this](const QBluetoothDeviceInfo& info) { OnDiscovered(info); });
            QObject::connect(m_agent, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, m_context,
                             [this](const QBluetoothDeviceInfo& info, QBluetoothDeviceInfo::Fields) {
                                 OnDiscovered(info);
                             });
            QObject::connect(m_agent, QOverload<QBluetoothDeviceDiscoveryAgent::Error>::of(
                                          &QBluetoothDeviceDiscoveryAgent::error),
                             m_context, [this](QBluetoothDeviceDiscoveryAgent::Error) {
                                 qDebug().noquote() << "QtBluetoothBackend: discovery stopped:" << m_agent->errorString();
                             });
        }
        if (!m_agent->isActive())
            m_agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
    });
    return true;
}

void QtBluetoothBackend::StopWatching()
{
    Post([this]() {
        if (m_agent && m_agent->isActive())
            m_agent->stop();
    });
}

// Tells the handler only about a change. An unknown address counts as Disconnected, so a first
// Disconnected is silent. The handler is called from a copy without m_mutex, so it may call
// GetConnectionStatus or ClearHandlers.
void QtBluetoothBackend::SetStatus(quint64 address, ConnectionStatus status)
{
    StatusHandler handler;
    bool changed = false;
    {
        QMutexLocker lock(&m_mutex);
        changed = m_status.value(address, Disconnected) != status;
        m_status.insert(address, status);
        handler = m_statusHandlers.value(address);
    }
    if (changed && handler)
        handler(status);
}

QtBluetoothBackend::Peripheral* QtBluetoothBackend::FindPeripheral(quint64 address)
{
    return m_peripherals.value(address, nullptr);
}

// Creates the entry and its controller on first use, but does not connect. The slots below capture
// the address and look the peripheral up again, so after a close they find nullptr and not a
// deleted entry.
QtBluetoothBackend::Peripheral& QtBluetoothBackend::OpenPeripheral(quint64 address)
{
    if (Peripheral* existing = FindPeripheral(address))
        return *existing;
    auto* peripheral = new Peripheral;
    m_peripherals.insert(address, peripheral);
    QString name;
    {
        QMutexLocker lock(&m_mutex);
        name = m_names.value(address);
    }
    QBluetoothDeviceInfo info(QBluetoothAddress(address), name, 0);
    info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
    QLowEnergyController* controller = QLowEnergyController::createCentral(info);
    peripheral->controller = controller;
    // Service discovery follows the connection at once. The status handler thus hears Connected
    // before the services are known, and GetServices is answered only at discoveryFinished.
    QObject::connect(controller, &QLowEnergyController::connected, m_context,
                     [this, address]() {
                         SetStatus(address, Connected);
                         if (Peripheral* p = FindPeripheral(address))
                             p->controller->discoverServices();
                     });
    QObject::connect(controller, &QLowEnergyController::discoveryFinished, m_context, [this, address]() {
        Peripheral* p = FindPeripheral(address);
        if (!p)
            return;
        p->discovered = true;
        const auto waiters = std::move(p->discoveryWaiters);
        p->discoveryWaiters.clear();
        for (const auto& waiter : waiters)
            waiter(true);
    });
    // Waiting requests fail before the status handler hears of the disconnect. The controller
    // stays, so GetServices can connect through it again.
    QObject::connect(controller, &QLowEnergyController::disconnected, m_context, [this, address]() {
        if (Peripheral* p = FindPeripheral(address)) {
            p->discovered = false;
            p->FailAll();
        }
        SetStatus(address, Disconnected);
    });
    // The error is not matched to a request, so everything waiting on this peripheral fails. The
    // status is left to the disconnected signal.
    QObject::connect(controller, QOverload<QLowEnergyController::Error>::of(&QLowEnergyController::error),
                     m_context, [this, address](QLowEnergyController::Error) {
                         if (Peripheral* p = FindPeripheral(address)) {
                             qDebug().noquote() << "QtBluetoothBackend:" << p->controller->errorString();
                             p->FailAll();
                         }
                     });
    return *peripheral;
}

// The order matters. The entry leaves the table first, so waiters no longer find the peripheral.
// Then the signals are cut, so the disconnect does not come back as a status change; for that
// reason FailAll must be called here by hand.
void QtBluetoothBackend::ClosePeripheral(quint64 address)
{
    Peripheral* peripheral = m_peripherals.take(address);
    if (!peripheral)
        return;
    QObject::disconnect(peripheral->controller, nullptr, m_context, nullptr);
    for (QLowEnergyService* service : peripheral->services)
        QObject::disconnect(service, nullptr, m_context, nullptr);
    peripheral->FailAll();
    peripheral->controller->disconnectFromDevice();
    // deleteLater leaves the deletion to the event loop, with the services queued ahead of their
    // controller.
    for (QLowEnergyService* service : peripheral->services)
        service->deleteLater();
    peripheral->controller->deleteLater();
    delete peripheral;
    QMutexLocker lock(&m_mutex);
    // ReleaseDevice has set this already, but a connected signal handled in between may have
    // changed it.
    m_status.insert(address, Disconnected);
}

IBleBackend::OperationId QtBluetoothBackend::OpenDevice(quint64 address, DeviceDone done)
{
    const OperationId id = NewOperation();
    Post([this, id, address, done]() {
        Peripheral& peripheral = OpenPeripheral(address);
        DeviceInfo info;
        // No connection is made here: found says only that the controller has no error, not that
        // the peripheral is in reach.
        info.found = peripheral.controller->error() == QLowEnergyController::NoError;
        {
            QMutexLocker lock(&m_mutex);
            info.name = m_names.value(address);
            info.status = m_status.value(address, Disconnected);
        }
        Complete(id, [&]() { done(info); });
    });
    return id;
}

void QtBluetoothBackend::ReleaseDevice(quint64 address)
{
    {
        QMutexLocker lock(&m_mutex);
        // Set at once, so the caller reads Disconnected straight after this call although the
        // closing happens later.
        m_status.insert(address, Disconnected);
    }
    Post([this, address]() { ClosePeripheral(address); });
}

IBleBackend::ConnectionStatus QtBluetoothBackend::GetConnectionStatus(quint64 address) const
{
    QMutexLocker lock(&m_mutex);
    return m_status.value(address, Disconnected);
}

void QtBluetoothBackend::SetHandlers(quint64 address, ValueHandler onValue, StatusHandler onStatus)
{
    QMutexLocker lock(&m_mutex);
    m_valueHandlers.insert(address, std::move(onValue));
    m_statusHandlers.insert(address, std::move(onStatus));
}

void QtBluetoothBackend::ClearHandlers(quint64 address)
{
    QMutexLocker lock(&m_mutex);
    m_valueHandlers.remove(address);
    m_statusHandlers.remove(address);
}

IBleBackend::OperationId QtBluetoothBackend::GetServices(quint64 address, ServicesDone done)
{
    const OperationId id = NewOperation();
    Post([this, id, address, done]() {
        Peripheral& peripheral = OpenPeripheral(address);
        // Reads the list when the answer comes, since the controller knows its services only after
        // discovery.
        auto finish = [this, id, address, done](bool ok) {
            QVector<QByteArray> uuids;
            if (ok) {
                if (Peripheral* p = FindPeripheral(address)) {
                    for (const QBluetoothUuid& uuid : p->controller->services())
                        uuids.append(uuid.toRfc4122());
                }
            }
            Complete(id, [&]() { done(ok, uuids); });
        };
        if (peripheral.discovered) {
            finish(true);
            return;
        }
        // Parked before connecting, so an early answer finds it. While a connection is under way a
        // further request only joins the list: two calls in a row make one connection attempt and
        // get one answer each.
        peripheral.discoveryWaiters.append(finish);
        if (peripheral.controller->state() == QLowEnergyController::UnconnectedState)
            peripheral.controller->connectToDevice();
    });
    return id;
}

IBleBackend::OperationId QtBluetoothBackend::GetCharacteristics(quint64 address, const QByteArray& serviceUuid,
                                                                CharacteristicsDone done)
{
    const OperationId id = NewOperation();
    Post([this, id, address, serviceUuid, done]() {
        Peripheral* peripheral = FindPeripheral(address);
        // Unlike GetServices this does not connect; it fails unless discovery has finished on the
        // current connection.
        if (!peripheral || !peripheral->discovered) {
            Complete(id, [&]() { done(false, {}); });
            return;
        }
        QLowEnergyService* service = peripheral->services.value(serviceUuid, nullptr);
        if (!service) {
            service = peripheral->controller->createServiceObject(UuidFromBytes(serviceUuid));
            if (!service) {
                Complete(id, [&]() { done(false, {}); });
                return;
            }
            peripheral->services.insert(serviceUuid, service);
            QObject::connect(service, &QLowEnergyService::stateChanged, m_context,
                             [this, address, service](QLowEnergyService::ServiceState state) {
                                 Peripheral* p = FindPeripheral(address);
                                 if (!p || state != QLowEnergyService::ServiceDiscovered)
                                     return;
                                 const auto waiters = p->serviceWaiters.take(service);
                                 for (const auto& waiter : waiters)
                                     waiter(true);
                             });
            QObject::connect(service, QOverload<QLowEnergyService::ServiceError>::of(&QLowEnergyService::error),
                             m_context, [this, address, service](QLowEnergyService::ServiceError error) {
                                 Peripheral* p = FindPeripheral(address);
                                 if (!p)
                                     return;
                                 const auto waiters = p->serviceWaiters.take(service);
                                 for (const auto& waiter : waiters)
                                     waiter(false);
                                 // The signal names no descriptor, so one failed write fails every
                                 // descriptor write waiting on this peripheral, also those of its
                                 // other services.
                                 if (error == QLowEnergyService::DescriptorWriteError) {
                                     const auto descriptors = std::move(p->descriptorWaiters);
                                     p->descriptorWaiters.clear();
                                     for (const auto& waiter : descriptors)
                                         waiter(ProtocolError);
                                 }
                             });
            QObject::connect(service, &QLowEnergyService::characteristicChanged, m_context,
                             [this, address](const QLowEnergyCharacteristic& changed, const QByteArray& value) {
                                 // Copied so that m_mutex is not held while the handler runs.
                                 // Without a handler the value is dropped.
                                 ValueHandler handler;
                                 {
                                     QMutexLocker lock(&m_mutex);
                                     handler = m_valueHandlers.value(address);
                                 }
                                 if (!handler)
                                     return;
                                 Characteristic characteristic;
                                 characteristic.uuid = changed.uuid().toRfc4122();
                                 characteristic.handle = changed.handle();
                                 handler(characteristic, value);
                             });
            QObject::connect(service, &QLowEnergyService::descriptorWritten, m_context,
                             [this, address](const QLowEnergyDescriptor& descriptor, const QByteArray&) {
                                 Peripheral* p = FindPeripheral(address);
                                 if (!p)
                                     return;
                                 const auto waiter = p->descriptorWaiters.take(descriptor.handle());
                                 if (waiter)
                                     waiter(Success);
                             });
        }
        auto finish = [this, id, address, service, done](bool ok) {
            QVector<Characteristic> list;
            Peripheral* p = FindPeripheral(address);
            if (ok && p) {
                for (const QLowEnergyCharacteristic& found : service->characteristics()) {
                    Characteristic characteristic;
                    characteristic.uuid = found.uuid().toRfc4122();
                    characteristic.handle = found.handle();
                    list.append(characteristic);
                    // Remembered by handle, because the write calls are given the handle alone.
                    p->characteristics.insert(characteristic.handle, qMakePair(service, found));
                }
            }
            Complete(id, [&]() { done(ok, list); });
        };
        if (service->state() == QLowEnergyService::ServiceDiscovered) {
            finish(true);
            return;
        }
        // A detail discovery already running serves this request too; one is started only if the
        // service still needs it.
        peripheral->serviceWaiters[service].append(finish);
        if (service->state() == QLowEnergyService::DiscoveryRequired)
            service->discoverDetails();
    });
    return id;
}

IBleBackend::OperationId QtBluetoothBackend::WriteNotifyConfiguration(quint64 address, quint64 characteristic,
                                                                      bool notify, WriteDone done)
{
    const OperationId id = NewOperation();
    Post([this, id, address, characteristic, notify, done]() {
        Peripheral* peripheral = FindPeripheral(address);
        if (!peripheral || !peripheral->characteristics.contains(characteristic)) {
            Complete(id, [&]() { done(Unreachable); });
            return;
        }
        const auto entry = peripheral->characteristics.value(characteristic);
        const QLowEnergyDescriptor descriptor =
            entry.second.descriptor(QBluetoothUuid::ClientCharacteristicConfiguration);
        if (!descriptor.isValid()) {
            Complete(id, [&]() { done(ProtocolError); });
            return;
        }
        // Parked before the write under the handle that descriptorWritten reports. For a
        // descriptor with handle 12, the signal for 12 takes this waiter out and completes with
        // Success; a descriptor write error gives ProtocolError, and a disconnect Unreachable.
        peripheral->descriptorWaiters.insert(descriptor.handle(), [this, id, done](WriteStatus status) {
            Complete(id, [&]() { done(status); });
        });
        // The value is 16 bits, low byte first, so 1 goes out as the bytes 01 00.
        entry.first->writeDescriptor(descriptor, notify ? QByteArray::fromHex("0100") : QByteArray::fromHex("0000"));
    });
    return id;
}

IBleBackend::OperationId QtBluetoothBackend::WriteWithoutResponse(quint64 address, quint64 characteristic,
                                                                  const QByteArray& value, WriteDone done)
{
    const OperationId id = NewOperation();
    Post([this, id, address, characteristic, value, done]() {
        Peripheral* peripheral = FindPeripheral(address);
        // The state is tested as well because entries in the characteristics table outlast a
        // disconnect.
        if (!peripheral || peripheral->controller->state() != QLowEnergyController::DiscoveredState ||
            !peripheral->characteristics.contains(characteristic)) {
            Complete(id, [&]() { done(Unreachable); });
            return;
        }
        const auto entry = peripheral->characteristics.value(characteristic);
        // Success follows straight after this hand-over, so it does not tell whether the
        // peripheral received the value.
        entry.first->writeCharacteristic(entry.second, value, QLowEnergyService::WriteWithoutResponse);
        // A write without response has no answer of its own: it went out.
        Complete(id, [&]() { done(Success); });
    });
    return id;
}
