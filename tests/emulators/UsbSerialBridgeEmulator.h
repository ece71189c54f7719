#pragma once

#include "Transports/UsbDriver.h"

#include <QByteArray>
#include <QMutex>
#include <QVector>
#include <QWaitCondition>

#include <functional>

// The maker's USB-to-serial bridge from the device's side, at the UsbDriver
// seam: it takes the line requests (16 to 25), passes the bulk OUT bytes of
// endpoint 0x02 to its serial peer and serves what the peer sends back on bulk
// IN endpoint 0x82, at most one read's size at a time. A peer is any device
// emulator speaking over a serial line; by default the bytes written are only
// recorded. Faults: failed requests and bulk reads, a stuck transmit count,
// unplugging. Safe on any thread; a bulk read that finds nothing waits a
// little (as a device's pipe time-out does) before answering empty.
class UsbSerialBridgeEmulator : public UsbDriver
{
public:
    // Receives what the host wrote; answers through SendToHost.
    using Peer = std::function<void(const QByteArray& written)>;

    struct Request
    {
        bool in = false;
        int request = 0;
        int value = 0;
    };

    UsbSerialBridgeEmulator();
    ~UsbSerialBridgeEmulator() override;

    void SetPeer(Peer peer);
    // Bytes the serial side sends to the host.
    void SendToHost(const QByteArray& bytes);
    // Bytes waiting for the host's bulk reads.
    int GetPendingToHost() const;
    QByteArray GetWrittenByHost() const;

    // The next count requests of the code (-1: any) fail; -1 count for ever.
    void FailRequests(int request, int count = 1);
    void FailBulkReads(int count = 1);
    // Request 23 answers this transmit count (its second value) this many
    // times before answering 0; -1 never clears.
    void SetPendingTransmit(int count, int polls);
    // The largest bulk read answer (the host may ask more).
    void SetMaxReadSize(int bytes);
    void Unplug();
    bool IsPlugged() const;

    QVector<Request> GetRequests() const;
    void ClearRequests();
    int GetBulkReadCount() const;
    int GetResetPipeCount() const;
    // The line as the requests set it: the rate (from 17) or the divisor (18).
    int GetBaudRate() const;
    int GetDivisor() const;

    int GetVendorId() const override;
    int GetProductId() const override;
    int GetTransportKind() const override { return UsbTransportLocal; }
    bool VendorRequestIn(int request, int value, int index, void* buffer, int length,
                         int* transferred) override;
    bool VendorRequestOut(int request, int value, int index, const void* data, int length) override;
    bool BulkReadRequest(int endpoint, void* buffer, int length, int* transferred) override;
    bool BulkWriteRequest(int endpoint, const void* data, int length, int* transferred) override;
    bool ResetPipe(int endpoint) override;

    static constexpr int kProductId = 256;

private:
    bool TakeFailureLocked(int request);

    mutable QMutex m_mutex;
    QWaitCondition m_dataForHost;
    Peer m_peer;
    QByteArray m_toHost;
    QByteArray m_fromHost;
    QVector<Request> m_requests;
    QVector<QPair<int, int>> m_failures; // request, count
    int m_failedReads = 0;
    int m_pendingTransmit = 0;
    int m_pendingPolls = 0;
    int m_maxReadSize = 2048;
    bool m_plugged = true;
    int m_bulkReads = 0;
    int m_resets = 0;
    int m_baudRate = 0;
    int m_divisor = 0;
};
