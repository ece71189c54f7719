#pragma once

#include "Transports/UsbDriver.h"
#include "Transports/UsbTransportConfig.h"

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QVector>

#include <functional>

// The maker's Granite interface from the device's side, on both carriers.
// Serial: the single byte 0x01 is answered by the 36-byte identify reply;
// any other byte starts a 6-byte command block; a block whose command has a
// write length takes that many data bytes and answers one status byte; a
// block with a read reply answers it; 0x02 and 0x05 start and stop the sample
// stream (SendSamples). USB: vendor requests recorded with their wValue and
// wIndex, IN requests answered from the read replies, and the stream on bulk
// endpoint 0x82 between 0x02 and 0x05. Faults: silence, a garbage identify
// reply, a non-zero status, failed requests and bulk reads, unplugging.
// Safe on any thread; never blocks.
class GraniteEmulator : public UsbDriver
{
public:
    using Sink = std::function<void(const QByteArray& toHost)>;

    struct Request
    {
        bool in = false;
        int request = 0;
        int value = 0;
        int index = 0;
        int length = 0;
        QByteArray data;
    };

    GraniteEmulator();
    ~GraniteEmulator() override;

    // ---- Serial face
    // Where serial replies go (an emulated port's or a bridge's SendToHost).
    void SetSerialSink(Sink sink);
    // Bytes the host wrote on the serial line.
    void ReceiveSerial(const QByteArray& written);
    // Stream bytes the device sends while started.
    void SendSamples(const QByteArray& bytes);
    QVector<QByteArray> GetSerialBlocks() const;
    QVector<QByteArray> GetSerialData() const;
    int GetIdentifyCount() const;

    // ---- Both faces
    void SetIdentifyReply(const QByteArray& reply);
    static QByteArray MakeIdentifyReply(char kind = 'U');
    // Data bytes that follow a block of this command on the serial line.
    void SetWriteLength(int command, int length);
    // What a read block (serial) or IN request (USB) of the command answers.
    void SetReadReply(int command, const QByteArray& reply);
    void SetStatus(int status);
    void SetSilent(bool silent);
    bool IsStreaming() const;

    // ---- USB face
    void QueueStream(const QByteArray& bytes);
    void SetMaxReadSize(int bytes);
    void FailRequests(int request, int count = 1);
    void FailBulkReads(int count = 1);
    void Unplug();
    QVector<Request> GetRequests() const;
    int GetStreamReadCount() const;
    int GetResetPipeCount() const;

    int GetVendorId() const override { return UsbTransportConfig::kDefaultMakerVendorId; }
    int GetProductId() const override { return 257; }
    int GetTransportKind() const override { return UsbTransportLocal; }
    bool VendorRequestIn(int request, int value, int index, void* buffer, int length,
                         int* transferred) override;
    bool VendorRequestOut(int request, int value, int index, const void* data, int length) override;
    bool BulkReadRequest(int endpoint, void* buffer, int length, int* transferred) override;
    bool ResetPipe(int endpoint) override;
    bool AbortPipe(int endpoint) override;

private:
    QByteArray ProcessSerialLocked();
    bool TakeFailureLocked(int request);

    mutable QMutex m_mutex;
    Sink m_sink;
    QByteArray m_pending;
    int m_dataCommand = -1;
    int m_dataRemaining = 0;
    QByteArray m_data;
    QVector<QByteArray> m_blocks;
    QVector<QByteArray> m_serialData;
    int m_identifies = 0;

    QByteArray m_identify;
    QMap<int, int> m_writeLengths;
    QMap<int, QByteArray> m_readReplies;
    int m_status = 0;
    bool m_silent = false;
    bool m_streaming = false;

    QByteArray m_stream;
    int m_maxReadSize = 2048;
    QMap<int, int> m_failures;
    int m_failedReads = 0;
    bool m_plugged = true;
    QVector<Request> m_requests;
    int m_streamReads = 0;
    int m_pipeResets = 0;
};
