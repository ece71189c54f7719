#pragma once

#include "Foundation/Bytes/ZRingBuffer.h"
#include "Transports/IUSBToSerialDriver.h"

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

class UsbDriver;

// The serial side of the maker's USB-to-serial bridge over the bridge's USB
// driver: line settings and purges are vendor requests, bytes go out on bulk
// endpoint 0x02, and the data thread (this QThread, high priority) reads bulk
// endpoint 0x82 without pause into a 64 KB ring that ReadData empties.
//
// Lock rule: the ring is touched only under the ring mutex, by the data thread
// and by readers; every wait has a time-out. Commands run on the callers'
// threads; the data thread reads through the driver's data driver.
class USBToSerialDriver : public QThread, public IUSBToSerialDriver
{
public:
    static constexpr int kRingSize = 65536;
    static constexpr int kBulkReadSize = 2048;
    // The ring overflows when it would come this close to full.
    static constexpr int kOverflowMargin = 10;
    static constexpr int kDataOut = 0x02;
    static constexpr int kDataIn = 0x82;

    // Vendor requests of the bridge.
    enum Request
    {
        kRequestReset = 16,
        kRequestBaudRate = 17,
        kRequestDivisor = 18,
        kRequestLineEnable = 19,
        kRequestFlowControl = 22,
        kRequestStatus = 23,
        kRequestPurge = 25,
    };

    explicit USBToSerialDriver(bool startThread);
    // Stops the data thread and tells the bridge to reset.
    ~USBToSerialDriver() override;

    bool SetUsbDriver(UsbDriver* driver) override;
    UsbDriver* GetUsbDriver() const override;
    bool StopDataThread() override;

    bool Open() override { return false; }
    // The bridge has one line: any name opens it.
    bool OpenPort(const QString&) override { return true; }
    bool IsOpen() const override { return true; }
    // Only the baud rate travels: 9600, 19200 and 38400 by rate, any other
    // rate as the generator divisor 750000 / rate.
    bool SetParams(int baud, int parity, int dataBits, int stopBits) override;
    void ClosePort() override {}
    // Waits (at most 10 status polls) for the bridge's transmit count to reach 0.
    void Flush() override;
    void PurgeRx() override;
    void PurgeTx() override;
    // Fails once after an overflow, when the ring has been emptied. A ring
    // the data thread holds longer than the ring wait gives nothing this time
    // (true, 0 bytes received).
    bool ReadData(void* buffer, int length, int* received, int timeoutMs) override;
    bool WriteData(const void* buffer, int length) override;

    static constexpr int kRingMutexWaitMs = 1000;
    static constexpr int kIdleNapMs = 100;
    static constexpr int kStopWaitMs = 5000;
    static constexpr int kFlushPolls = 10;

protected:
    void run() override;
    // For tests: hold the ring as the data thread would, and shorten the wait.
    QMutex& GetRingMutex() { return m_ringMutex; }
    void SetRingMutexWaitMs(int ms) { m_ringMutexWaitMs = ms; }

private:
    void WakeDataThread();
    void EmptyRing();

    std::atomic<UsbDriver*> m_driver;
    std::atomic<bool> m_running{false};
    std::atomic<UsbDriver*> m_dataDriver;
    ZRingBuffer m_ring{kRingSize};
    QMutex m_readerMutex;
    QWaitCondition m_readerCondition;
    QMutex m_idleMutex;
    QWaitCondition m_idleCondition;
    QMutex m_ringMutex;
    std::atomic<int> m_ringMutexWaitMs{kRingMutexWaitMs};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_wanted{0};
    std::atomic<bool> m_readingEnabled{false};
    std::atomic<bool> m_overflow{false};
};
