#pragma once

#include "Transports/UsbDriver.h"
#include "emulators/EmulatedDeviceFiles.h"
#include "emulators/EmulatedTrajectory.h"

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QVector>
#include <QWaitCondition>

#include <functional>

// A sensor plugged into a channel of the emulated interface.
struct EmulatedSensor
{
    // What request 0x01 reads from the start: the 8-byte datasheet header
    // (sensor id, maximum size, size, extended size) and the datasheet.
    QByteArray memory;
    // Calibration memory pages of request 0xC3.
    QMap<int, QByteArray> calibrationPages;
    // What request 0xC6 command 0x40 answers.
    quint8 statusByte = 0;
    // The records the channel streams (and request 0x21 reads).
    EmulatedTrajectory::RecordGenerator records;

    // A datasheet memory of the sensor id whose datasheet is the given bytes.
    static QByteArray MakeMemory(int sensorId, const QByteArray& datasheet, int maximumSize = 0x2000);
};

// One vendor request as the emulator saw it.
struct EmulatedRequest
{
    bool in = false;
    int request = 0;
    int value = 0;
    int index = 0;
    int length = 0;  // wLength
    QByteArray data; // the data of an OUT request
    bool tunnelled = false;
};

// A Trellis-line interface (or handheld logger) speaking the maker's USB
// vendor-request protocol from the device's side, at the UsbDriver seam, so a
// driver test runs the real encoding and decoding. It answers at once: its
// clock moves only when the test says (or, free-running, all samples up to the
// limit are ready at once). It offers the request tunnel, raw and framed
// multi-channel streams generated from each sensor's records, reads split at
// chosen sizes, and faults: failed requests and transfers, corrupt tunnel
// replies, injected stream bytes, the device's FIFO overflow, and unplugging.
// Safe on any thread; a stream read may block until data, an abort or an unplug.
class TrellisEmulator : public UsbDriver
{
public:
    // A handler answers a request before the built-in table: true handled
    // (with *ok the result and *answer the IN data), false falls through.
    using RequestHandler = std::function<bool(const EmulatedRequest& request, bool* ok, QByteArray* answer)>;

    enum class TunnelFault
    {
        BadSignature,
        BadStatus,
        Oversize,
        ShortHeader,
        NoReply,
        // The device takes the request and is unplugged before it answers.
        Unplug
    };

    explicit TrellisEmulator(int productId = 4, int channelCount = 4);
    ~TrellisEmulator() override;

    // ---- Identity
    void SetVendorId(int vendorId);
    void SetProductId(int productId);
    // What request 0xED answers (the product id by default).
    void SetReportedProductId(int productId);
    void SetDeviceName(const QString& name);
    void SetInterfaceInfo(int id, int revision, const QByteArray& extra);
    // The two bytes request 0xF0 answers; without them 0xF0 stalls (no tunnel).
    void SetTunnelEndpoints(int first, int second);
    void SetRequestHandler(int request, RequestHandler handler);
    // The handler installed for the request (empty when none), for one that
    // answers a few sub-commands and hands the rest on.
    RequestHandler GetRequestHandler(int request) const;
    // Takes each bulk write to the endpoint after it is recorded: false
    // fails the write (the device refuses it).
    using BulkWriteHandler = std::function<bool(const QByteArray& bytes)>;
    void SetBulkWriteHandler(int endpoint, BulkWriteHandler handler);

    // ---- Sensors and channels
    void AttachSensor(int channel, const EmulatedSensor& sensor);
    void DetachSensor(int channel);
    void SetChannelStatusCode(int channel, int code);
    // The sample period and record size request 0x81 set, in seconds and bytes.
    double GetSamplePeriod(int channel) const;
    int GetRecordSize(int channel) const;

    // ---- Stream
    void SetFreeRunning(bool freeRunning);
    // Moves the emulated clock; samples up to the new time become readable.
    void AdvanceTime(double seconds);
    // The clock follows this source (seconds, never going back) whenever the
    // host asks the device anything, as a real device's clock runs on its
    // own: nothing has to tick it. AdvanceTime still moves it further.
    void FollowClock(std::function<double()> seconds);
    double GetTime() const;
    // At most this many records per channel after a start (-1: no limit).
    void SetSampleLimit(qint64 records);
    // The sizes of the next stream reads, one per read, then maxReadSize.
    void SetReadSizes(const QVector<int>& sizes);
    void SetMaxReadSize(int bytes);
    // An empty stream read waits for data, an abort or an unplug instead of
    // answering at once with nothing.
    void SetBlockingStreamReads(bool blocking);
    void InjectStreamBytes(const QByteArray& bytes);
    // A framed block on channel 0xF0, and status code 2 on every channel.
    void InjectHardwareOverflow();
    bool IsStreaming() const;
    QVector<qint16> GetStartCodes() const;
    bool IsFramedStream() const;

    // ---- Faults
    // The next count requests of the code (-1: any) fail; count -1 for ever.
    void FailRequests(int request, int count = 1);
    void FailBulk(int endpoint, int count = 1);
    void CorruptNextTunnelReply(TunnelFault fault);
    void Unplug();
    void Replug();
    bool IsPlugged() const;

    // ---- Logger and storage
    void SetLogFileList(const QVector<quint16>& entries);
    void SetLogFile(int file, const QByteArray& contents);
    void SetInterfaceIdStorage(const QVector<quint16>& idSlots);
    QVector<quint16> GetInterfaceIdStorage() const;
    EmulatedDeviceFiles& DeviceFiles() { return m_files; } // use while no driver runs
    bool IsHostAttached() const;

    // ---- What happened
    QVector<EmulatedRequest> GetRequests() const;
    QVector<EmulatedRequest> GetRequests(int request) const;
    void ClearRequests();
    QVector<QByteArray> GetBulkWrites(int endpoint) const;
    int GetResetPipeCount(int endpoint) const;
    int GetAbortPipeCount(int endpoint) const;
    // Reads of the stream endpoint so far, and the bytes they delivered.
    int GetStreamReadCount() const;
    qint64 GetStreamedByteCount() const;

    // ---- UsbDriver
    int GetVendorId() const override;
    int GetProductId() const override;
    bool IsHighSpeed() const override { return false; }
    QString GetDeviceName() const override;
    int GetTransportKind() const override { return m_transportKind; }
    // The link the device is reached over (a UsbDriverTransportKind).
    void SetTransportKind(int kind) { m_transportKind = kind; }
    qint32 GetUsbFrameNumber() override;
    bool VendorRequestIn(int request, int value, int index, void* buffer, int length,
                         int* transferred) override;
    bool VendorRequestOut(int request, int value, int index, const void* data, int length) override;
    bool BulkReadRequest(int endpoint, void* buffer, int length, int* transferred) override;
    bool BulkWriteRequest(int endpoint, const void* data, int length, int* transferred) override;
    bool ResetPipe(int endpoint) override;
    bool AbortPipe(int endpoint) override;
    bool SetPipeTimeout(int milliseconds) override;

    static constexpr int kStreamEndpoint = 0x82;

private:
    struct Channel
    {
        bool present = false;
        EmulatedSensor sensor;
        int statusCode = 0;
        int period = 0;
        bool periodInMs = true;
        int recordSize = 0;
        qint64 nextRecord = 0;
    };

    bool TakeFailure(QMap<int, int>& failures, int key);
    bool DispatchLocked(const EmulatedRequest& request, QByteArray* answer);
    void SyncClockLocked();
    bool BuiltInLocked(const EmulatedRequest& request, QByteArray* answer);
    bool ExtendedLocked(const EmulatedRequest& request, QByteArray* answer);
    void TunnelWriteLocked(const QByteArray& bytes);
    void StartStreamLocked(const EmulatedRequest& request);
    double PeriodLocked(const Channel& channel) const;
    void GenerateLocked(int wanted);
    QByteArray RecordLocked(int channel, qint64 index) const;
    QByteArray RecordLocked(int channel, qint64 index, int size) const;

    mutable QMutex m_mutex;
    QWaitCondition m_changed;
    int m_transportKind = UsbTransportLocal;

    int m_vendorId;
    int m_productId;
    int m_reportedProductId;
    QString m_deviceName;
    int m_interfaceId = 1;
    int m_revision = 0;
    QByteArray m_interfaceExtra;
    QByteArray m_tunnelAnswer;
    int m_tunnelOut = 0;
    int m_tunnelIn = 0;
    QMap<int, RequestHandler> m_handlers;
    QMap<int, BulkWriteHandler> m_bulkHandlers;
    QVector<Channel> m_channels;

    bool m_freeRunning = false;
    double m_time = 0.0;
    std::function<double()> m_clockSource;
    double m_streamStart = 0.0;
    qint64 m_sampleLimit = -1;
    QVector<int> m_readSizes;
    int m_maxReadSize = 4096;
    bool m_blockingReads = false;
    bool m_streaming = false;
    bool m_framed = false;
    QVector<qint16> m_startCodes;
    QByteArray m_streamQueue;
    int m_streamReads = 0;
    qint64 m_streamedBytes = 0;

    QMap<int, int> m_requestFailures;
    QMap<int, int> m_bulkFailures;
    QVector<TunnelFault> m_tunnelFaults;
    bool m_plugged = true;

    QByteArray m_tunnelPending; // a request header waiting for its OUT data
    QByteArray m_tunnelReplies;

    QVector<quint16> m_logFileList;
    QMap<int, QByteArray> m_logFiles;
    QMap<int, quint32> m_logPositions;
    quint16 m_idStorage[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    EmulatedDeviceFiles m_files;
    bool m_hostAttached = false;
    QMap<quint32, uchar> m_memory;
    quint32 m_controlWord = 0;
    QByteArray m_spiBusChip;
    QByteArray m_moduleSerial;

    QVector<EmulatedRequest> m_requests;
    QMap<int, QVector<QByteArray>> m_bulkWrites;
    QMap<int, int> m_resets;
    QMap<int, int> m_aborts;
};
