#pragma once

#include "Foundation/Bytes/ZRingBuffer.h"
#include "Transports/IapPacketAssembler.h"
#include "Transports/UsbDriver.h"

#include <QMutex>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

class ISerialPort;
class QThread;

// A USB device of the maker reached through the wireless link: each vendor
// request travels as one iAP packet over the link's Bluetooth serial port and
// waits for the link's reply; stream blocks arrive unasked (request 8 from the
// device) and are buffered until a bulk read takes them. The older link
// (product id 11) serves stream data only on request.
//
// Threads: requests come from any thread, one at a time (request mutex); the
// receive thread (high priority) reads the port and answers the waiting
// request. Lock order: request mutex, then write mutex or wait mutex; the
// port mutex guards reading, closing and deleting the port and is never held
// while waiting for a reply.
class SkytetherUsbDriver : public UsbDriver
{
public:
    using PortCreator = std::function<std::unique_ptr<ISerialPort>()>;

    static constexpr int kReplyTimeoutMs = 10000;
    static constexpr int kOlderLinkProductId = 11;
    static constexpr int kStreamRequest = 8;
    static constexpr int kStartStreamRequest = 0x82;
    static constexpr int kTunnelRequest = 0xF0;
    static constexpr int kLinkIdentityRequest = 0xF2;
    static constexpr int kStreamBufferSize = 65536;

    // Ports come from the process-wide Bluetooth scanner.
    SkytetherUsbDriver();
    // Ports come from the creator; replies are awaited replyTimeoutMs.
    SkytetherUsbDriver(PortCreator portCreator, int replyTimeoutMs);
    ~SkytetherUsbDriver() override;

    // Opens the link's port under the device name and learns the product id;
    // a link that answers neither identity request is closed.
    bool Open(const QString& deviceName);
    bool IsPortOpen() const;

    int GetVendorId() const override;
    int GetProductId() const override;
    bool IsHighSpeed() const override { return false; }
    // The port's name; while the port is closed, the name it was opened with.
    QString GetDeviceName() const override;
    int GetTransportKind() const override { return UsbTransportWirelessLink; }
    qint32 GetUsbFrameNumber() override { return 0; }
    // IN lengths are capped at what one reply packet carries.
    bool VendorRequestIn(int request, int value, int index, void* buffer, int length,
                         int* transferred) override;
    bool VendorRequestOut(int request, int value, int index, const void* data, int length) override;
    // The endpoint is not used: the stream buffer, or request 8 on the older link.
    bool BulkReadRequest(int endpoint, void* buffer, int length, int* transferred) override;

    // Packs one request and writes it; false without I/O for no open port,
    // more than 8192 data bytes or the tunnel request.
    bool SendVendorRequest(bool isIn, int request, int value, int index, const void* data, int length);
    // Handles bytes as the receive thread does (what the thread calls); any thread.
    void ProcessReceived(const uchar* bytes, int count);

private:
    bool Request(bool isIn, int request, int value, int index, const void* data, void* buffer, int length,
                 int* delivered);
    void HandlePacket(const uchar* packet, int size);
    void ClosePortLocked();
    void ClosePort();
    void RecvThread();
    // Wakes a waiting request: the port closed under it.
    void LinkLost();

    PortCreator m_portCreator;
    const int m_replyTimeoutMs;
    std::atomic<int> m_productId{0};

    mutable QMutex m_portMutex;
    std::unique_ptr<ISerialPort> m_port;
    QString m_openedName;
    QMutex m_requestMutex;
    QMutex m_writeMutex;
    QMutex m_streamMutex;
    ZRingBuffer m_stream{kStreamBufferSize};

    QMutex m_waitMutex;
    QWaitCondition m_replyCondition;
    int m_pendingRequest = 0;
    uchar* m_destination = nullptr;
    int m_capacity = 0;
    int m_delivered = 0;
    bool m_linkLost = false;

    // Guards the assembler: the receive thread feeds it, and so may a caller
    // of ProcessReceived.
    QMutex m_receiveMutex;
    IapPacketAssembler m_assembler;
    std::atomic<bool> m_stop{false};
    std::unique_ptr<QThread> m_recvThread;
};
