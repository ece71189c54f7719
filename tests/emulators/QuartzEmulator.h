#pragma once

#include "Transports/UsbDriver.h"
#include "Transports/UsbTransportConfig.h"

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QVector>

#include <functional>

// The maker's Quartz interface from the device's side, at the UsbDriver seam:
// registers written one at a time (0x61) or in batches (0x62, one write per
// two words), register reads, the interface information, sensor ids and
// memories per channel, the analog calibration (0x66) and the configuration
// block (0xA1 at 0xD41FF000), the scan list (0x65), reset (0x60), and the
// sample stream on bulk endpoint 0x82 between 0x82 and 0x83: queued blocks,
// served at most one read's size at a time, or an endless stream. Control
// transfers longer than 65535 bytes are refused as a host controller would.
// Faults: failed requests, failed bulk reads, a device that keeps streaming
// after the stop, unplugging. Safe on any thread; never blocks.
class QuartzEmulator : public UsbDriver
{
public:
    struct Request
    {
        bool in = false;
        int request = 0;
        int value = 0;
        int index = 0;
        QByteArray data; // OUT data
    };

    QuartzEmulator();
    ~QuartzEmulator() override;

    // ---- Device contents
    void SetInterfaceInfo(int id, int revision, int third);
    // Request 0x01 on the channel answers the memory; its first two bytes
    // are the sensor id. A list of ids is answered one per read (the last
    // repeats) for sensors whose contact is loose.
    void SetSensorMemory(int channel, const QByteArray& memory);
    void SetSensorIdSequence(int channel, const QVector<int>& ids);
    void SetRegister(int subAddress, int reg, quint32 value);
    // What a sensor answers on the channel: requests 0xC6 IN (its SPI reads,
    // one reply a read, the last repeating) and 0x21 (a single sample).
    void QueueSpiReply(int channel, const QByteArray& reply);
    void SetChannelSample(int channel, const QByteArray& sample);
    quint32 GetRegister(int subAddress, int reg) const;
    // Every register write in the order the device applied them.
    QVector<QPair<int, quint32>> GetRegisterWrites() const; // ((reg << 16) | sub, value)
    void SetAdcCalibration(const QByteArray& block);
    void SetConfigBlock(const QByteArray& block);
    // A config block with the right magic and size and the payload after them.
    static QByteArray MakeConfigBlock(const QByteArray& payload);
    QByteArray GetScanList() const;
    int GetResetCount() const;

    // ---- Stream
    // Bytes the device streams after the next start (and now, when running).
    void QueueStream(const QByteArray& bytes);
    // While running, each read delivers this many bytes of a counting pattern
    // (0: only what is queued).
    void SetEndlessStream(int bytesPerRead);
    void SetMaxReadSize(int bytes);
    // While running, each read first appends what the source makes of the
    // seconds since the start and the device's registers (read as
    // register(sub-address, register)); the clock is the caller's.
    using StreamSource =
        std::function<QByteArray(double streamSeconds, const std::function<quint32(int, int)>& reg)>;
    void SetStreamSource(StreamSource source, std::function<double()> clock);
    // The device ignores request 0x83 and goes on streaming.
    void SetIgnoresStop(bool ignores);
    bool IsStreaming() const;
    int GetStartCode() const;
    int GetStreamReadCount() const;
    int GetEmptyReadCount() const;

    // ---- Firmware writing
    // Request 0xA3 reserves RAM at this address (0: the reservation fails);
    // 0xA0 writes that RAM; 0xA2 copies it into the configuration EEPROM
    // when the checksum (the complement of the sum of its little-endian
    // words) matches, and the interface is then busy for busyReads requests
    // 0xF2; 0xA5 restarts it.
    void SetRamAddress(quint32 address);
    void SetCopyBusyReads(int busyReads); // -1: never done
    QVector<quint32> GetRamAllocations() const;
    QByteArray GetConfigEeprom() const;
    int GetRejectedCopyCount() const;
    int GetRestartCount() const;

    // ---- Faults
    void FailRequests(int request, int count = 1); // -1 count: for ever
    void FailBulkReads(int count = 1);
    void Unplug();

    // ---- What happened
    QVector<Request> GetRequests() const;
    QVector<Request> GetRequests(int request) const;
    void ClearRequests();
    int GetResetPipeCount() const;

    // ---- UsbDriver
    int GetVendorId() const override { return UsbTransportConfig::kDefaultMakerVendorId; }
    int GetProductId() const override { return 12; }
    int GetTransportKind() const override { return UsbTransportLocal; }
    bool VendorRequestIn(int request, int value, int index, void* buffer, int length,
                         int* transferred) override;
    bool VendorRequestOut(int request, int value, int index, const void* data, int length) override;
    bool BulkReadRequest(int endpoint, void* buffer, int length, int* transferred) override;
    bool ResetPipe(int endpoint) override;
    bool AbortPipe(int endpoint) override;

private:
    bool TakeFailureLocked(int request);
    void WriteRegisterLocked(int subAddress, int reg, quint32 value);

    mutable QMutex m_mutex;
    int m_interfaceId = 13;
    int m_revision = 1;
    int m_third = 0;
    QMap<int, QByteArray> m_memories;
    QMap<int, QVector<int>> m_idSequences;
    QMap<int, QVector<QByteArray>> m_spiReplies;
    QMap<int, QByteArray> m_channelSamples;
    QMap<quint32, quint32> m_registers;
    QVector<QPair<int, quint32>> m_registerWrites;
    QByteArray m_adcCalibration;
    QByteArray m_configBlock;
    QByteArray m_scanList;
    int m_resets = 0;

    QByteArray m_stream;
    int m_endless = 0;
    quint8 m_pattern = 0;
    int m_maxReadSize = 16384;
    bool m_ignoresStop = false;
    StreamSource m_source;
    std::function<double()> m_sourceClock;
    double m_startSeconds = 0.0;
    bool m_streaming = false;
    int m_startCode = -1;
    int m_streamReads = 0;
    int m_emptyReads = 0;

    QMap<int, int> m_failures;
    int m_failedReads = 0;
    bool m_plugged = true;
    quint32 m_ramAddress = 0x20001000;
    QMap<quint32, uchar> m_ram;
    QVector<quint32> m_allocations;
    QByteArray m_configEeprom;
    int m_copyBusyReads = 2;
    int m_busyLeft = 0;
    int m_rejectedCopies = 0;
    int m_restarts = 0;
    QVector<Request> m_requests;
    int m_pipeResets = 0;
};
