#pragma once

#include "Interfaces/NorvaInterface.h"
#include "Transports/IBLEDeviceEvents.h"

#include <QMutex>
#include <QString>
#include <QVector>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class BleIfaceSampleThread;
class IBLEDevice;
class IBLEScanner;
class IMonotonicClock;

// A Bluetooth LE device of a standard profile (interface type 24): a
// heart-rate strap. The interface takes the device from one of the two BLE
// scanners, subscribes to the Heart Rate Measurement characteristic and keeps
// the newest rate; while sampling, its own thread (BleIfaceSampleThread)
// turns that value into one sample per period, sample and hold, on a schedule
// that advances by whole periods from the start. The poll hands the samples
// to the sensor on channel 0 as 2-byte records.
//
// Threads: OnRecvData and OnDisconnected run on the device's transport
// thread, the sample loop on the sample thread, everything else on the thread
// that drives the hardware manager. The value queue is guarded by the queue
// mutex; the flags, the period and the latest value are atomics.
class StandardBLEInterface : public NorvaInterface, public IBLEDeviceEvents
{
public:
    // The Heart Rate Measurement characteristic 2A37 in the device layer's
    // short-id form.
    static constexpr int kHeartRateCharacteristic = 14122;
    static constexpr int kConnectTimeoutMs = 5000;
    static constexpr int kReconnectIntervalMs = 2000;
    static constexpr int kThreadEndWaitMs = 5000;

    // Where the device is looked for: the bridge program's scanner and the
    // dongle's. An empty getter (or one answering null) stands for no such
    // scanner; the defaults are the process-wide scanners.
    struct Scanners
    {
        std::function<IBLEScanner*()> bridge;
        std::function<IBLEScanner*()> dongle;
    };
    // How the sample thread waits on the wake condition: for ms
    // milliseconds, or until woken when ms is negative. The caller holds the
    // mutex. The default waits on the condition.
    using Waiter = std::function<void(QWaitCondition& wake, QMutex& mutex, int ms)>;

    // scanners: null for the process-wide ones. clock: the sample schedule's
    // and the reconnection's time base (null: the system's monotonic clock);
    // it must outlive the interface.
    StandardBLEInterface(int type, DatasheetManager* datasheets = nullptr,
                         INorvaInterfaceHost* host = nullptr, const Scanners* scanners = nullptr,
                         const IMonotonicClock* clock = nullptr);
    ~StandardBLEInterface() override;

    // Lets the hardware manager make interfaces of this class for type 24.
    static void RegisterCreator(DatasheetManager* datasheets = nullptr);
    // Replaces how the sample thread waits (tests run the schedule on a clock
    // they move). Call before sampling starts.
    void SetWaiter(Waiter waiter);

    // ---- Zuzer::IInterface, INorvaInterface ----
    bool ConnectToHardware(const QString& deviceName) override;
    // A device exists and reports itself connected.
    bool IsConnected() const override;
    bool HasUserConfiguredSensors() const override { return m_keep.load(); }
    QString GetConnectionName() const override;
    void PollForConnections() override;
    void PollForData(NorvaPollContext& poll) override;
    bool PrepareSampling() override;
    bool StartSampling(int startCode) override;
    // Ends the sample thread and hands every value still queued to the
    // sensor, so a run keeps its last sample; true.
    bool StopSampling() override;
    double ReadInstantValue(Zuzer::IMeasurement* measurement) override;
    // 0 for a sensor on no channel of this interface; else the period
    // truncated to whole microseconds, at least 1 s.
    double RoundSamplePeriod(const Zuzer::ISensor* sensor, double period, bool burst) const override;
    void ResetInterface() override;

    // The strap reports no battery and no error code of its own.
    int GetErrorCode() const { return 0; }

    // ---- IBLEDeviceEvents (the device's transport thread) ----
    // A Heart Rate Measurement: flags byte, then an 8-bit rate (flag bit 0
    // clear) or a 16-bit little-endian one (bit 0 set). A notification too
    // short for its rate is ignored, and so is a rate of 0.
    void OnRecvData(int characteristicId, const quint8* bytes, int length) override;
    void OnDisconnected(int code) override;

    // ---- the sample thread's side ----
    // Runs until the interface stops the thread: one queued value per period
    // while sampling, none (waiting to be woken) otherwise.
    void SampleLoop();

    // One tick of the sample thread: the held value joins the queue.
    void QueueHeldValue();
    // The newest heart rate received (0 before any); the values the sample
    // thread queued and the poll has not taken yet.
    double GetLatestValue() const { return m_latestValue.load(); }
    int GetQueuedCount() const;
    quint32 GetPeriodMs() const { return m_periodMs.load(); }
    bool IsSampleThreadRunning() const;
    IBLEDevice* GetDevice() const { return m_device.load(); }

    // The heart rate of a notification, or 0 when it carries none.
    static int DecodeHeartRate(const quint8* bytes, int length);

private:
    NorvaSensor* ChannelZeroSensor() const;
    IBLEScanner* BridgeScanner() const;
    IBLEScanner* DongleScanner() const;
    double NowMs() const;
    // Ends the sample thread (waiting up to the bound); false when it did
    // not end in time.
    bool EndSampleThread();
    // Hands the queued values to the sensor as 2-byte records, all of them
    // or all but the newest.
    void DeliverQueued(NorvaSensor& sensor, bool keepNewest);
    // Lets the device go: no sink, no in-use mark.
    static void Release(IBLEDevice* device);

    Scanners m_scanners;
    const IMonotonicClock* m_clock;
    Waiter m_waiter;

    QString m_deviceName;
    std::atomic<IBLEDevice*> m_device{nullptr};
    std::atomic<IBLEDevice*> m_deviceToRelease{nullptr};
    mutable QMutex m_queueMutex;
    std::vector<double> m_queue;
    std::vector<int> m_sensorIds;
    std::atomic<bool> m_sampling{false};
    std::atomic<bool> m_keep{true};
    double m_reconnectDeadline = 0.0;
    std::atomic<bool> m_connectedPending{false};
    std::atomic<bool> m_disconnectedPending{false};
    std::atomic<bool> m_errorPending{false};
    bool m_wanted = false;
    std::unique_ptr<BleIfaceSampleThread> m_thread;
    std::atomic<bool> m_stop{false};
    double m_nextTick = 0.0;
    QMutex m_timingMutex;
    QWaitCondition m_wake;
    std::atomic<quint32> m_periodMs{0};
    std::atomic<double> m_latestValue{0.0};
};
