#pragma once

#include "IBleBackend.h"

#include <QHash>
#include <QMutex>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// A scripted Bluetooth LE stack: peripherals with GATT profiles, completions
// that come at once, a little later on a backend thread, or never (a hang);
// injected write statuses; responders (a write answers with a notification,
// switching notifications on starts a stream); drops and advertisements
// delivered on backend threads.
class FakeBleBackend : public IBleBackend
{
public:
    enum class Completion { Immediate, Async, Hang };

    struct Service
    {
        QByteArray uuid;
        QVector<Characteristic> characteristics;
        bool fails = false;
    };
    struct Profile
    {
        QString name;
        // What the stack reports before and after the services are read.
        ConnectionStatus statusBefore = Disconnected;
        ConnectionStatus statusAfterDiscovery = Connected;
        bool servicesFail = false;
        QVector<Service> services;
    };

    FakeBleBackend() = default;
    ~FakeBleBackend() override;

    // The 16 bytes of a 16-bit UUID on the Bluetooth base UUID.
    static QByteArray BaseUuid(quint16 shortUuid);

    void AddDevice(quint64 address, const Profile& profile);
    void SetCompletion(Completion completion) { m_completion = completion; }
    // The next count operations complete at once, every later one hangs.
    void HangAfter(int count) { m_hangCountdown = count; }
    void SetWriteStatus(WriteStatus status) { m_writeStatus = status; }
    void SetConfigurationStatus(WriteStatus status) { m_configurationStatus = status; }
    // A write to characteristic answers with reply as a notification of notifyHandle.
    void SetWriteResponder(quint64 characteristic, quint64 notifyHandle, const QByteArray& reply);
    // Switching notifications of characteristic on starts count notifications, intervalMs apart.
    void SetStream(quint64 characteristic, int count, int intervalMs);
    bool WaitForStreams();

    // Backend-thread events (each joined before these return).
    void Notify(quint64 address, quint64 characteristic, const QByteArray& value);
    void Drop(quint64 address);
    // A notification the stack has already taken the handler for: running
    // the answer delivers it on a backend thread, however late.
    std::function<void()> NotificationInFlight(quint64 address, quint64 characteristic, const QByteArray& value);
    void Advertise(const Advertisement& advertisement);

    int CancelCount() const { return m_cancels; }
    int PendingCount() const;
    bool IsWatching() const { return m_watching; }
    bool HasHandlers(quint64 address) const;
    QVector<bool> ConfigurationWrites() const;
    QVector<QByteArray> Writes() const;

    // IBleBackend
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

    bool adapterPresent = true;
    // Called by OpenDevice before it completes (tests that interleave).
    std::function<void(quint64 address)> onOpen;

private:
    struct Operation
    {
        QMutex mutex;
        bool finished = false;
        std::function<void()> complete;
    };
    struct Handlers
    {
        ValueHandler onValue;
        StatusHandler onStatus;
    };
    struct Stream
    {
        int count = 0;
        int intervalMs = 0;
    };
    struct Responder
    {
        quint64 notifyHandle = 0;
        QByteArray reply;
    };

    OperationId Start(std::function<void()> complete);
    Characteristic FindCharacteristic(quint64 address, quint64 handle) const;
    void RunOnBackendThread(const std::function<void()>& work);

    mutable QMutex m_mutex;
    QHash<quint64, Profile> m_devices;
    QHash<quint64, ConnectionStatus> m_status;
    QHash<quint64, Handlers> m_handlers;
    QHash<OperationId, std::shared_ptr<Operation>> m_operations;
    QHash<quint64, Stream> m_streams;
    QHash<quint64, Responder> m_responders;
    QVector<bool> m_configurationWrites;
    QVector<QByteArray> m_writes;
    std::vector<std::thread> m_threads;
    OperationId m_nextId = 1;

    QMutex m_advertisementMutex;
    AdvertisementHandler m_advertisementHandler;

    std::atomic<Completion> m_completion{Completion::Immediate};
    std::atomic<WriteStatus> m_writeStatus{Success};
    std::atomic<WriteStatus> m_configurationStatus{Success};
    std::atomic<int> m_cancels{0};
    std::atomic<int> m_hangCountdown{-1};
    std::atomic<bool> m_watching{false};
};
