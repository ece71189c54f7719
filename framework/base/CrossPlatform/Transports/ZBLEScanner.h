#pragma once

#include "Transports/IBLEScanner.h"

#include <QMutex>
#include <QRecursiveMutex>

#include <atomic>
#include <vector>

class IBLEDeviceEvents;
class IMonotonicClock;

// The device list both Bluetooth LE scanners share, with the scanning and
// sleeping flags and the operations that need nothing of the transport.
//
// Lock rule: the scanner mutex guards the device list; no event sink is
// called while it is held. Sinks are called under the delivery lock instead,
// which everything that deletes devices takes before the scanner mutex, so a
// device is never deleted under a sink's feet. Devices are owned here and
// deleted here only.
class ZBLEScanner : public IBLEScanner
{
public:
    // clock: the time base of pruning (null: the system's monotonic clock).
    explicit ZBLEScanner(const IMonotonicClock* clock = nullptr);
    // Deletes every device, last to first.
    ~ZBLEScanner() override;
    ZBLEScanner(const ZBLEScanner&) = delete;
    ZBLEScanner& operator=(const ZBLEScanner&) = delete;

    // Refreshes every device's last-seen time, resets its RSSI window and
    // marks the scanner scanning; true.
    bool StartScan() override;
    bool StopScan() override;
    bool IsScanning() const override { return m_scanning; }
    IBLEDevice* FindDevice(const QString& name) override;
    void DetachConnectedDevices() override;
    // Stops a running scan and remembers it was running.
    void Sleep() override;
    // Starts the scan again when Sleep stopped it.
    void Resume() override;
    void RemoveDevice(IBLEDevice* device) override;
    // Takes the sink off every listed device that has it, under the delivery
    // lock: once this returns no call of that sink is under way, and none
    // comes from this scanner's devices, so its owner may delete it.
    void DetachEventHandler(const IBLEDeviceEvents* sink);

    int GetDeviceCount() const;
    qint64 NowMs() const;

protected:
    // Deletes every stale device that is not in use, last to first, and
    // refreshes the connected ones. The caller holds the scanner mutex.
    void PruneStaleDevices();
    // Sorts records by name.
    static void SortByName(QVector<BLEDeviceRecord>& records);

    QRecursiveMutex m_deliveryMutex;
    mutable QMutex m_mutex;
    std::vector<IBLEDevice*> m_devices;
    std::atomic<bool> m_scanning{false};
    std::atomic<bool> m_sleeping{false};
    const IMonotonicClock* m_clock;
};
