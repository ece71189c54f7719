#pragma once

#include "IBleBackend.h"
#include "Transports/ZBLEScanner.h"

class WinBLEDevice;

// The bridge's Bluetooth LE scanner: every advertisement with an accepted
// name (the local name, or "Polar <address>" for company 107) becomes a
// WinBLEDevice for a new address, or refreshes the listed device's last-seen
// time and RSSI. Advertisements arrive on backend threads; the list is
// guarded by the base's locks (delivery lock, then list lock).
class WinBLEScanner : public ZBLEScanner
{
public:
    static constexpr qint64 kStaleMs = 15000;
    static constexpr quint16 kPolarCompanyId = 107;

    // backend and clock (null: the system's monotonic clock) must outlive
    // the scanner; waitMs bounds every backend wait.
    WinBLEScanner(IBleBackend& backend, const IMonotonicClock* clock = nullptr,
                  int waitMs = 5000);
    ~WinBLEScanner() override;

    // The process-wide scanner over the system's stack (QtBluetoothBackend),
    // made on the first call; DeleteInstance deletes it and its backend.
    static WinBLEScanner* Instance();
    static void DeleteInstance();

    // Drops every device that is not connected and starts watching; true.
    bool StartScan() override;
    // Stops watching; always false.
    bool StopScan() override;
    // Nothing to advertise from here: true.
    bool AdvertiseSyncName(const QString& name) override;
    // Prunes stale devices, then appends one record per device and sorts the
    // whole list by display name.
    void GetDevices(QVector<BLEDeviceRecord>& records) override;

    // The backend's advertisement handler (backend threads).
    void OnAdvertisementReceived(const IBleBackend::Advertisement& advertisement);
    bool HasDevice(quint64 address) const;

private:
    // The listed device of that address; the caller holds the list lock.
    WinBLEDevice* FindByAddressLocked(quint64 address) const;
    void Refresh(IBLEDevice* device, int rssi);

    IBleBackend& m_backend;
    const int m_waitMs;
    bool m_watcherMade = false;
};
