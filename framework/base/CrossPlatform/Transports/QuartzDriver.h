#pragma once

#include "Foundation/Bytes/ZRingBuffer.h"

#include <QByteArray>
#include <QMutex>
#include <QReadWriteLock>
#include <QVector>
#include <QWaitCondition>
#include <QtGlobal>

#include <atomic>
#include <memory>
#include <vector>

class QuartzThread;
class UsbDriver;

// The maker's universal interface (the Quartz and its smaller Shale model),
// programmed through numbered registers: register writes one at a time or
// collected into a batch sent as request 0x62, register and memory reads, the
// sensor and calibration blocks, and a sample thread that moves the stream of
// bulk endpoint 0x82 into a ring the interface's poll empties.
//
// Threads: register and memory requests come from the interface's thread; the
// sample thread only reads the stream. The ring is touched under the ring
// mutex; the stream flags are atomic; the USB-driver lock keeps the device from
// being swapped while the sample thread reads it (lock order: USB-driver lock,
// then the ring mutex or the wake mutex).
class QuartzDriver
{
public:
    static constexpr int kStreamEndpoint = 0x82;
    static constexpr int kRingSize = 262144;
    // The ring never fills closer than this to its size.
    static constexpr int kRingMargin = 20;
    static constexpr int kReadSize = 16384;
    // The largest data stage of one control transfer.
    static constexpr int kMaxControlLength = 0xFFFF;
    static constexpr int kAdcCalibrationSize = 104;
    static constexpr int kConfigBlockSize = 48;
    static constexpr quint32 kConfigBlockMagic = 0xC0EDBABE;

    // Requests of the device.
    enum Request
    {
        kRequestSensorMemory = 0x01,
        kRequestChannelData = 0x02,
        kRequestChannelSample = 0x21,
        kRequestReset = 0x60,
        kRequestRegister = 0x61,
        kRequestBatch = 0x62,
        kRequestScanList = 0x65,
        kRequestAdcCalibration = 0x66,
        kRequestCommand70 = 0x70,
        kRequestBlockRead71 = 0x71,
        kRequestCommand72 = 0x72,
        kRequestStart = 0x82,
        kRequestStop = 0x83,
        kRequestMemory = 0xA0,
        kRequestSecondMemory = 0xA1,
        kRequestConfigMemoryCommand = 0xA2,
        kRequestMemoryWord = 0xA3,
        kRequestCommandAt = 0xA4,
        kRequestCommand = 0xA5,
        kRequestSpi = 0xC6,
        kRequestInterfaceInfo = 0xF2,
        kRequestCommandAtIn = 0xF3,
    };

    // Registers with a conversion of their own.
    enum Register
    {
        kRegisterConnections = 2,
        kRegisterPeriodMs = 3,
        kRegisterPeriodNs = 4,
        kRegisterMicroseconds = 17,
        kRegisterPhase = 0x76,
    };

    // Waits of the sample thread and of the stop operations, in ms.
    struct Timing
    {
        int pollMs = 10;
        int idleWaitMs = 5000;
        int drainWaitMs = 1000;
        int threadStopWaitMs = 5000;
    };

    // Built with the null driver and, when asked, the sample thread running.
    explicit QuartzDriver(bool startThread = true);
    QuartzDriver(bool startThread, const Timing& timing);
    // Stops the sample thread (waiting at most threadStopWaitMs for it).
    ~QuartzDriver();
    QuartzDriver(const QuartzDriver&) = delete;
    QuartzDriver& operator=(const QuartzDriver&) = delete;

    // ---- Device
    // Null selects the null driver. The old driver may be deleted once this
    // returns. Always true.
    bool SetUsbDriver(UsbDriver* driver);
    UsbDriver* GetUsbDriver() const;

    // ---- Streaming
    // Resets pipe 0x82, empties the ring, sends request 0x82 with the rate
    // code, then starts the thread's reading; the request's result.
    bool StartSampling(int rateCode);
    // Sends request 0x83; when streaming, lets the sample thread drain the
    // stream until its first empty read (at most drainWaitMs); empties the ring.
    bool StopSampling();
    // Takes up to length bytes of the ring; true when bytes came or the
    // stream goes on.
    bool ReadData(void* buffer, int length, int* transferred);
    int AvailableSampleBytes() const;
    bool IsStreaming() const { return m_streaming; }
    bool HasOverflowed() const { return m_overflow; }
    bool HasReadError() const { return m_readError; }
    void SetPollInterval(int milliseconds);
    bool StartThread();
    void StopThread();
    bool IsThreadRunning() const;

    // ---- Registers
    // While batch mode is set, register writes are collected for FlushBatch.
    void SetBatchMode(bool batch) { m_batchMode = batch; }
    bool IsBatchMode() const { return m_batchMode; }
    int GetBatchedWriteCount() const { return int(m_batch.size() / 2); }
    // Batch mode: queues the write (true). Otherwise flushes the batch first,
    // then request 0x61 OUT (wValue the sub-address, wIndex the register).
    bool WriteRegister(int subAddress, int reg, quint32 value);
    // Sends the queued writes as request 0x62, split into requests of whole
    // writes when they pass one control transfer; empties the batch. True
    // when nothing was queued or every request went through.
    bool FlushBatch();
    // Request 0x61 IN, 4 bytes; 0 on failure.
    quint32 ReadRegister(int subAddress, int reg);
    bool ReadRegisterFlag(int subAddress, int reg);
    // Register 2: the sensor-present bits of the ports and inputs; 0 on failure.
    quint32 ReadConnectionMask();
    // 1 s or more: register 3 in ms; shorter: register 4 in ns (rounded).
    bool SetSamplePeriod(int subAddress, double seconds);
    // Register 17: seconds sent in microseconds (rounded).
    bool WriteMicroseconds(int subAddress, double seconds);
    // Register 0x76: a phase in thousandths of a degree.
    bool WritePhase(int subAddress, qint64 thousandthsOfDegree);
    // The phase word: (-phase) mod 360000 as a fraction of a turn in 2^-32.
    static quint32 PhaseWord(qint64 thousandthsOfDegree);

    // ---- Blocks and memory
    bool ReadInterfaceInfo(int* id, int* revision, int* third);
    bool ReadChannelSample(int channel, void* buffer, int length, int* transferred);
    bool ReadSensorMemory(int channel, void* buffer, int length, int* transferred);
    bool WriteChannelData(int value, const void* data, int length);
    bool ReadSpiData(int channel, void* buffer, int length, int* transferred);
    bool WriteSpiData(int channel, const void* data, int length);
    // Request 0x65: the analog scan list, one signed byte per entry.
    bool WriteScanList(const QVector<qint8>& entries);
    // Request 0x66: the 104-byte analog calibration; false unless all came.
    bool ReadAdcCalibration(QByteArray* block);
    // Request 0xA1 at 0xD41FF000: the 48-byte configuration block; valid only
    // with its magic and size words. The block is zeroed when it is not.
    bool ReadConfigBlock(QByteArray* block);
    // Request 0x60: resets the device's configuration.
    bool ResetConfiguration();
    // Requests 0xA0 (second = false) and 0xA1 (true) at a 32-bit address.
    bool WriteMemory(bool second, quint32 address, const void* data, int length);
    bool ReadMemory(bool second, quint32 address, void* buffer, int length, int* transferred);
    // Request 0xA2 with four little-endian words.
    bool ConfigMemoryCommand(const quint32 words[4]);
    // Request 0xA3: the word at an address; 0 on failure.
    quint32 ReadMemoryWord(quint32 address);
    bool CommandAt(quint32 address);   // 0xA4
    bool Command();                    // 0xA5
    bool CommandAtIn(quint32 address); // 0xF3
    bool Command70(int value, int index);
    bool BlockRead71(int value, void* buffer, int length, int* transferred);
    bool Command72(int value);
    // Request 0x01 with the channel in wValue, 2 bytes, until four reads in a
    // row agree (50 ms apart); 100, 100 and 1000 ms after the first three
    // failures, 0 at the fourth; at most 10 reads; 0 when never stable.
    int ReadStableSensorId(int channel);

    // ---- Firmware writing
    // Request 0xA3 with the count: the address of the RAM the interface
    // reserved for that many bytes, 0 when it did not.
    quint32 AllocateRam(quint32 count);
    // Request 0xA2: the interface copies count bytes of RAM into its
    // configuration EEPROM at the offset, checking them against the checksum.
    bool CopyRamToConfigEeprom(quint32 address, quint32 offset, quint32 count, quint32 checksum);
    bool RestartInterface(); // 0xA5

    // The sample thread's loop; it runs on the sample thread.
    void SampleThread();

private:
    bool RequestIn(int request, int value, int index, void* buffer, int length, int* transferred);
    bool RequestOut(int request, int value, int index, const void* data, int length);
    bool SendRegisterWrite(int subAddress, int reg, quint32 value);
    void StoreStreamBytes(const uchar* bytes, int count);
    void Wake();
    void EmptyRing();

    const Timing m_timing;
    mutable QReadWriteLock m_usbLock{QReadWriteLock::Recursive};
    UsbDriver* m_usb;

    bool m_batchMode = false;
    std::vector<quint32> m_batch;

    mutable QMutex m_ringMutex;
    ZRingBuffer m_ring{kRingSize};

    QMutex m_wakeMutex;
    QWaitCondition m_wakeCondition;
    QWaitCondition m_drainedCondition;
    bool m_wakePending = false;
    std::atomic<int> m_pollMs;

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_drain{false};
    std::atomic<bool> m_streaming{false};
    std::atomic<bool> m_overflow{false};
    std::atomic<bool> m_readError{false};
    std::unique_ptr<QuartzThread> m_thread;
};
