#pragma once

#include "IBleBackend.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <deque>
#include <thread>

class QBluetoothDeviceDiscoveryAgent;
class QBluetoothDeviceInfo;
class QLowEnergyController;
class QLowEnergyService;
class QObject;

// The system's Bluetooth LE stack (BlueZ) through Qt Bluetooth. The Qt
// objects live on a backend thread of their own; every call posts its work
// there and answers at once, and completions run there, so a caller may wait
// for them on its own thread without running an event loop. Advertisements
// are handed on from a second thread, so an advertisement handler may wait
// for this backend. No adapter: nothing is discovered and every device
// operation fails; nothing crashes.
class QtBluetoothBackend : public IBleBackend
{
public:
    QtBluetoothBackend();
    // Must not run on the backend thread.
    ~QtBluetoothBackend() override;

    void SetAdvertisementHandler(AdvertisementHandler handler) override;
    bool StartWatching() override;
    void StopWatching() override;
    OperationId OpenDevice(quint64 address, DeviceDone done) override;
    void ReleaseDevice(quint64 address) override;
    ConnectionStatus GetConnectionStatus(quint64 address) const override;
    void SetHandlers(quint64 address, ValueHandler onValue, StatusHandler onStatus) override;
    void ClearHandlers(quint64 address) override;
    OperationId GetServices(quint64 address, ServicesDone done) override;
    OperationId GetCharacteristics(quint64 address, const QByteArray& serviceUuid, CharacteristicsDone done) override;
    OperationId WriteNotifyConfiguration(quint64 address, quint64 characteristic, bool notify,
                                         WriteDone done) override;
    OperationId WriteWithoutResponse(quint64 address, quint64 characteristic, const QByteArray& value,
                                     WriteDone done) override;
    void CancelOperation(OperationId id) override;

private:
    struct Peripheral;

    // Runs work on the backend thread, later.
    void Post(std::function<void()> work);
    void RunPosted();
    // Runs work on the backend thread and waits for it (never from there).
    void RunOnBackendThreadAndWait(std::function<void()> work);
    OperationId NewOperation();
    // Runs completion unless the operation was cancelled; once.
    void Complete(OperationId id, const std::function<void()>& completion);
    // Backend thread only.
    Peripheral* FindPeripheral(quint64 address);
    Peripheral& OpenPeripheral(quint64 address);
    void ClosePeripheral(quint64 address);
    void OnDiscovered(const QBluetoothDeviceInfo& info);
    void SetStatus(quint64 address, ConnectionStatus status);
    void DeliverAdvertisements();

    QThread m_thread;
    QObject* m_context = nullptr;
    QMutex m_postMutex;
    std::deque<std::function<void()>> m_posted;
    QBluetoothDeviceDiscoveryAgent* m_agent = nullptr;
    QHash<quint64, Peripheral*> m_peripherals;

    mutable QMutex m_mutex;
    QHash<quint64, ConnectionStatus> m_status;
    QHash<quint64, QString> m_names;
    QHash<quint64, ValueHandler> m_valueHandlers;
    QHash<quint64, StatusHandler> m_statusHandlers;

    QMutex m_operationMutex;
    QSet<OperationId> m_pending;
    OperationId m_nextId = 1;

    // Advertisements waiting for the handler.
    QMutex m_advertisementMutex;
    QWaitCondition m_advertisementReady;
    std::deque<Advertisement> m_advertisements;
    bool m_stopping = false;
    QMutex m_handlerMutex;
    AdvertisementHandler m_advertisementHandler;
    std::thread m_advertisementThread;
};
