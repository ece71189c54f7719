#pragma once

#include "Transports/IBLEDevice.h"

#include <QByteArray>

#include <atomic>
#include <memory>
#include <thread>

class UsbDriver;

// A wireless sensor on its USB cable, seen as a Bluetooth LE device: the
// sensor speaks the same protocol over a pair of bulk pipes, so the driver
// runs unchanged on top of it. Characteristic writes and read requests go out
// as short bulk OUT packets on pipe 3; a receive thread turns each bulk IN
// packet of pipe 0x82 into an OnRecvData call of the event sink.
//
// Tunnel packets (at most 64 bytes): a write is channel, role and up to 62
// data bytes; a read request is channel | 0x80, role and the length's low
// byte; what the sensor sends is channel, role and the data.
//
// Threads: SendData and RecvData run on the caller's thread and rely on the
// UsbDriver's own serialisation; the receive thread calls the sink. Attach
// and destruction stop the receive thread: the stop flag first, then the
// pipe's transfers are aborted, again and again, until the thread has ended
// and is joined. The driver may be deleted as soon as the stop returns, so
// no thread is ever left inside one of its reads. A read still under way
// after kStopWaitMs is said in the log (the transport is slow to give it
// back); once the stop has begun, nothing more reaches the sink.
class USBBLEDevice : public IBLEDevice
{
public:
    static constexpr int kPacketSize = 64;
    static constexpr int kMaxWriteData = kPacketSize - 2;
    static constexpr int kPipeOut = 3;
    static constexpr int kPipeIn = 0x82;
    static constexpr int kVendorRequest = 0xFB;
    static constexpr int kStopIndex = 0x3300;
    // How long a stop waits for the receive thread before it says so.
    static constexpr int kStopWaitMs = 3000;

    // The characteristic a packet from the sensor belongs to, and the data
    // it carries; false for a packet too short to name one.
    struct Packet
    {
        quint32 characteristicId = 0;
        const quint8* data = nullptr;
        int length = 0;
    };
    static bool ParsePacket(const quint8* bytes, int count, Packet& packet);
    // The bulk OUT packets of a write (data cut to 62 bytes) and of a read request.
    static QByteArray WritePacket(quint32 characteristicId, const quint8* bytes, int length);
    static QByteArray ReadRequestPacket(quint32 characteristicId, int length);

    // name: the name drivers know the device by (empty is fine: nobody finds
    // a cable-attached device by name); deviceTypeId: the USB product id.
    USBBLEDevice(const QString& name, int deviceTypeId, const IMonotonicClock* clock = nullptr);
    ~USBBLEDevice() override;

    // Stops the receive thread of the driver held, then (with a driver)
    // holds the new one, resets its pipes and starts the receive thread.
    // The driver is borrowed and must outlive its attachment.
    void Attach(UsbDriver* usb);
    UsbDriver* GetUsbDriver() const;

    // IBLEDevice.
    bool Connect(int timeoutMs) override;
    bool Disconnect() override;
    bool IsConnected() const override;
    bool SetNotify(quint32 characteristicId, bool on) override;
    // Fails (OnError(id, -1) to the sink) for data that does not fit one
    // packet, rather than sending part of it.
    bool SendData(quint32 characteristicId, const quint8* bytes, int length, bool responseWanted) override;
    bool RecvData(quint32 characteristicId, int length) override;

private:
    struct ReceiveState;
    void Stop();
    bool WriteOut(quint32 characteristicId, const QByteArray& packet);
    static void Receive(std::shared_ptr<ReceiveState> state, UsbDriver* usb);

    std::atomic<UsbDriver*> m_usb{nullptr};
    std::shared_ptr<ReceiveState> m_state;
    std::thread m_thread;
};
