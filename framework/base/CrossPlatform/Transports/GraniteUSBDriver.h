#pragma once

#include "Foundation/Bytes/ZRingBuffer.h"
#include "Transports/GraniteDriver.h"

#include <QMutex>
#include <QReadWriteLock>
#include <QWaitCondition>

#include <memory>

class GraniteThread;
class UsbDriver;

// A Granite interface on USB: a block becomes a vendor request (request =
// byte 0, wValue = bytes 1-2, wIndex = bytes 3-4, little-endian; byte 5 does
// not travel), and a stream thread (high priority) reads bulk endpoint 0x82
// into a ring that stream-data reads (block 0x08 with byte 1 = 0) empty.
//
// Threads: requests come from the interface's thread; the stream thread only
// reads the stream. The ring is touched under its mutex; the flags are
// atomic; the USB-driver lock keeps the device from being swapped while the
// thread reads it (order: USB-driver lock, then the ring mutex).
class GraniteUSBDriver : public GraniteDriver
{
public:
    static constexpr int kStreamEndpoint = 0x82;
    static constexpr int kRingSize = 262144;
    static constexpr int kRingMargin = 20;
    static constexpr int kReadSize = 2048;
    // What the ring receives in place of the data when it would overflow.
    static constexpr int kOverflowMarkerLength = 15;
    static constexpr uchar kOverflowMarker = 0x62;

    struct Timing
    {
        int pollMs = 10;
        int idleWaitMs = 5000;
        int threadStopWaitMs = 5000;
    };

    explicit GraniteUSBDriver(bool startThread = true);
    GraniteUSBDriver(bool startThread, const Timing& timing);
    ~GraniteUSBDriver() override;

    // The device is borrowed; null selects the null driver. The old driver
    // may be deleted once this returns.
    void SetUsbDriver(UsbDriver* driver);
    UsbDriver* GetUsbDriver() const;

    bool Open() override { return true; }
    // The time-out is the device's own and is not used.
    bool SendGraniteRequest(const uchar command[kBlockSize], bool isWrite, void* data, int length,
                            int* transferred, int timeoutMs) override;
    // Up to length bytes of the ring; true when bytes came or the stream runs.
    bool ReadStreamData(void* buffer, int length, int* transferred) override;

    bool StartThread();
    void StopThread();
    bool IsThreadRunning() const;
    bool ReadStreamRaw(void* buffer, int length, int* transferred);
    bool ResetStreamPipe();
    bool HasOverflowed() const { return m_overflow; }
    bool HasReadError() const { return m_readError; }
    int AvailableStreamBytes() const;

    // The stream thread's loop; it runs on the stream thread.
    void StreamThread();

private:
    void Wake();

    const Timing m_timing;
    mutable QReadWriteLock m_usbLock{QReadWriteLock::Recursive};
    UsbDriver* m_usb;
    mutable QMutex m_ringMutex;
    ZRingBuffer m_ring{kRingSize};
    QMutex m_wakeMutex;
    QWaitCondition m_wakeCondition;
    bool m_wakePending = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_reset{false};
    std::atomic<bool> m_overflow{false};
    std::atomic<bool> m_readError{false};
    std::unique_ptr<GraniteThread> m_thread;
};
