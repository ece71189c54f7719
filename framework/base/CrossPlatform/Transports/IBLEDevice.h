#pragma once

#include <QMutex>
#include <QString>
#include <QtGlobal>

#include <atomic>

class IBLEDeviceEvents;
class IMonotonicClock;

// A Bluetooth LE peripheral as the drivers reach it, with the state every
// kind of device shares: the name it advertised and what that name says (the
// interface type, the qualifier colour and flags), a window of the last five
// RSSI samples, when it was last seen, and the discovered, connected and
// in-use marks. The concrete devices (bridge, dongle, USB tunnel) give the
// operations their transport; the base answers as a device that can do
// nothing.
//
// Lock rule: the RSSI mutex guards the window only. The marks and last-seen
// time are atomics, read and written from the transport and GUI threads.
class IBLEDevice
{
public:
    struct RssiStats
    {
        int count = 0;
        int average = 0;
        int minimum = 0;
        int maximum = 0;
    };

    static constexpr int kRssiWindow = 5;
    static constexpr int kRssiNotAvailable = 127;
    static constexpr int kEmptyRssi = -64;
    static constexpr qint64 kDefaultStaleMs = 2000;

    // clock: the time base of last-seen times (null: the system's monotonic
    // clock); it must outlive the device.
    IBLEDevice(const QString& name, int deviceTypeId, const IMonotonicClock* clock = nullptr);
    virtual ~IBLEDevice();
    IBLEDevice(const IBLEDevice&) = delete;
    IBLEDevice& operator=(const IBLEDevice&) = delete;

    virtual bool Connect(int timeoutMs);
    // Base: last seen = now, the discovered, connected and in-use marks cleared; false.
    virtual bool Disconnect();
    virtual bool IsConnected() const;
    // Never while connected; else more than the stale time-out since last seen.
    virtual bool IsStale(qint64 nowMs) const;
    virtual bool SetNotify(quint32 characteristicId, bool on);
    // The average RSSI of the window; -64 when it is empty.
    virtual int GetRssi() const;
    // 10 ^ ((average reference - average RSSI) / 20).
    virtual double GetRelativeDistance() const;
    // An RSSI of 127 (not available) is ignored.
    virtual void AddRssiSample(int rssi, int reference);
    virtual RssiStats GetRssiStats() const;
    // Keeps the newest sample only.
    virtual void ResetRssi();
    virtual bool SendData(quint32 characteristicId, const quint8* bytes, int length, bool responseWanted);
    // Asks the peripheral for a characteristic's value (it arrives through the sink).
    virtual bool RecvData(quint32 characteristicId, int length);
    // Hands received bytes to the sink.
    virtual bool DeliverData(quint32 characteristicId, const quint8* bytes, int length, int unused);
    virtual void DeliverFailure(int code);
    virtual void DeliverError(int a, int b);

    void SetEventHandler(IBLEDeviceEvents* sink) { m_sink = sink; }
    IBLEDeviceEvents* GetEventHandler() const { return m_sink; }

    QString GetName() const;
    void SetName(const QString& name);
    int GetDeviceTypeId() const { return m_deviceTypeId; }
    int GetQualifierColour() const { return m_qualifierColour; }
    void SetQualifierColour(int colour) { m_qualifierColour = colour; }
    bool GetQualifierFlagA() const { return m_flagA; }
    bool GetQualifierFlagB() const { return m_flagB; }
    void SetQualifierFlags(bool a, bool b)
    {
        m_flagA = a;
        m_flagB = b;
    }

    qint64 GetLastSeen() const { return m_lastSeen; }
    void SetLastSeen(qint64 ms) { m_lastSeen = ms; }
    // Last seen = the clock's now.
    void Touch() { m_lastSeen = NowMs(); }
    qint64 GetStaleTimeout() const { return m_staleTimeout; }
    void SetStaleTimeout(qint64 ms) { m_staleTimeout = ms; }

    bool IsDiscovered() const { return m_discovered; }
    void SetDiscovered(bool discovered) { m_discovered = discovered; }
    bool GetConnectedMark() const { return m_connected; }
    void SetConnectedMark(bool connected) { m_connected = connected; }
    bool IsInUse() const { return m_inUse; }
    void SetInUse(bool inUse) { m_inUse = inUse; }

    // Milliseconds of the device's clock.
    qint64 NowMs() const;
    const IMonotonicClock* GetClock() const { return m_clock; }

private:
    // Average of one column of the window; the empty value when it is empty.
    int AverageLocked(int column, int emptyValue) const;

    mutable QMutex m_nameMutex;
    QString m_name;
    const int m_deviceTypeId;
    std::atomic<int> m_qualifierColour{0};

    mutable QMutex m_rssiMutex;
    int m_rssi[kRssiWindow][2] = {};
    int m_rssiCount = 0;
    int m_rssiPosition = 0;

    const IMonotonicClock* m_clock;
    std::atomic<qint64> m_lastSeen{0};
    std::atomic<qint64> m_staleTimeout{kDefaultStaleMs};
    std::atomic<IBLEDeviceEvents*> m_sink{nullptr};
    std::atomic<bool> m_discovered{false};
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_inUse{false};
    std::atomic<bool> m_flagA{false};
    std::atomic<bool> m_flagB{false};
};
