#pragma once

#include <atomic>

// What a BLE sensor's driver reports from its own threads, held until the
// interface's poll (the manager's thread) takes it: the battery, a dropped or
// removed link, the pending error (the driver's codes turned into the
// manager's), a time synchronisation under way and an attached accessory.
// Every field is atomic; a report overwrites the one before it.
class BLELinkEvents
{
public:
    // Error codes beyond Zuzer::ZuzerError's: the device reported it lost
    // its link (the driver's error code 123456).
    static constexpr int kLinkLostError = 6;
    static constexpr int kLinkLostCode = 123456;
    // The device error whose second code means its sample buffer overflowed.
    static constexpr int kOverflowDeviceError = 3;

    // ---- the driver's threads ----
    void OnBatteryInfo(int millivolts, int percent, bool low);
    // The link went down; a code other than 0 is also a general error.
    void OnDisconnected(int code);
    void OnRemoved() { m_removed = true; }
    // A driver error: a lost link, else a read error.
    void OnError(int code);
    // A device error: an overflow, else a read error.
    void OnDeviceError(int code);
    void SetAccessoryDetected(bool attached) { m_accessoryDetected = attached; }
    void SetTimeSyncPending(bool pending) { m_timeSyncPending = pending; }

    // ---- the poll ----
    // Each answers whether it was reported since the last take, and forgets it.
    bool TakeLinkDropped() { return m_linkDropped.exchange(false); }
    bool TakeRemoved() { return m_removed.exchange(false); }
    // The pending error's code (0: none), forgotten.
    int TakePendingError() { return m_pendingError.exchange(0); }
    int GetPendingError() const { return m_pendingError; }
    void SetPendingError(int code) { m_pendingError = code; }
    void ForgetLinkDropped() { m_linkDropped = false; }
    // A new driver starts with no pending error and no removal.
    void StartLink();

    int GetBatteryMillivolts() const { return m_batteryMillivolts; }
    int GetBatteryPercent() const { return m_batteryPercent; }
    bool IsBatteryLow() const { return m_batteryLow; }
    bool IsAccessoryDetected() const { return m_accessoryDetected; }
    bool IsTimeSyncPending() const { return m_timeSyncPending; }

private:
    std::atomic<int> m_pendingError{0};
    std::atomic<int> m_batteryMillivolts{0};
    std::atomic<int> m_batteryPercent{0};
    std::atomic<bool> m_batteryLow{false};
    std::atomic<bool> m_accessoryDetected{false};
    std::atomic<bool> m_timeSyncPending{false};
    std::atomic<bool> m_removed{false};
    // The link went down: the next poll takes the driver out of the firmware
    // registry (which is used on the poll's thread only).
    std::atomic<bool> m_linkDropped{false};
};
