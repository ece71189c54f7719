#include "Transports/USBBLEDevice.h"

#include "Transports/IBLEDeviceEvents.h"
#include "Transports/UsbDriver.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

#include <atomic>

namespace {

constexpr quint32 kMakerPrefix = 0x4A000000u;
constexpr int kReadRequestFlag = 0x80;
// How often a stop aborts the pipe again while it waits.
constexpr int kAbortAgainMs = 100;

} // namespace

// What the receive thread shares with its device: the stop flag, whether it
// has ended, and the device it delivers to (cleared as a stop begins, so that
// a packet read meanwhile goes nowhere).
struct USBBLEDevice::ReceiveState
{
    std::atomic<bool> stop{false};
    QMutex mutex;
    QWaitCondition ended;
    bool done = false;
    USBBLEDevice* device = nullptr;
};

bool USBBLEDevice::ParsePacket(const quint8* bytes, int count, Packet& packet)
{
    // Fewer than two bytes name no characteristic.
    if (!bytes || count < 2)
        return false;
    packet.characteristicId = kMakerPrefix | quint32(bytes[0]) << 8 | quint32(bytes[1]);
    packet.data = bytes + 2;
    packet.length = count - 2;
    return true;
}

QByteArray USBBLEDevice::WritePacket(quint32 characteristicId, const quint8* bytes, int length)
{
    const int count = qBound(0, length, kMaxWriteData);
    QByteArray packet;
    packet.reserve(count + 2);
    packet.append(char((characteristicId >> 8) & 0xFF));
    packet.append(char(characteristicId & 0xFF));
    if (bytes && count > 0)
        packet.append(reinterpret_cast<const char*>(bytes), count);
    return packet;
}

QByteArray USBBLEDevice::ReadRequestPacket(quint32 characteristicId, int length)
{
    QByteArray packet;
    packet.append(char(((characteristicId >> 8) & 0xFF) | kReadRequestFlag));
    packet.append(char(characteristicId & 0xFF));
    packet.append(char(length & 0xFF));
    return packet;
}

USBBLEDevice::USBBLEDevice(const QString& name, int deviceTypeId, const IMonotonicClock* clock)
    : IBLEDevice(name, deviceTypeId, clock)
{
}

USBBLEDevice::~USBBLEDevice()
{
    Stop();
}

UsbDriver* USBBLEDevice::GetUsbDriver() const
{
    return m_usb;
}

void USBBLEDevice::Attach(UsbDriver* usb)
{
    Stop();
    if (!usb)
        return;
    m_state = std::make_shared<ReceiveState>();
    m_state->device = this;
    m_usb = usb;
    usb->ResetPipe(kPipeIn);
    usb->ResetPipe(kPipeOut);
    m_thread = std::thread(&USBBLEDevice::Receive, m_state, usb);
}

void USBBLEDevice::Stop()
{
    UsbDriver* usb = m_usb.exchange(nullptr);
    std::shared_ptr<ReceiveState> state = std::move(m_state);
    if (!state)
        return;
    // The flag first: the read the request and the abort end is the thread's last.
    state->stop = true;
    {
        QMutexLocker lock(&state->mutex);
        state->device = nullptr;
    }
    if (usb) {
        usb->VendorRequestOut(kVendorRequest, 0, kStopIndex, nullptr, 0);
        usb->AbortPipe(kPipeIn);
    }
    // The thread reads through the driver, which its manager may delete as
    // soon as this returns: its read is cancelled until it has let go, for
    // as long as that takes (an abort can come before the read has begun).
    QDeadlineTimer said(kStopWaitMs);
    bool slow = false;
    QMutexLocker lock(&state->mutex);
    while (!state->done) {
        state->ended.wait(&state->mutex, QDeadlineTimer(kAbortAgainMs));
        if (state->done)
            break;
        if (!slow && said.hasExpired()) {
            slow = true;
            qWarning("USBBLEDevice: the receive thread did not stop within %d ms; its read is cancelled "
                     "until it does",
                     kStopWaitMs);
        }
        if (usb) {
            lock.unlock();
            usb->AbortPipe(kPipeIn);
            lock.relock();
        }
    }
    lock.unlock();
    if (m_thread.joinable())
        m_thread.join();
}

void USBBLEDevice::Receive(std::shared_ptr<ReceiveState> state, UsbDriver* usb)
{
    quint8 buffer[kPacketSize];
    while (!state->stop) {
        int count = 0;
        const bool read = usb->BulkReadRequest(kPipeIn, buffer, kPacketSize, &count);
        if (state->stop)
            break;
        QMutexLocker lock(&state->mutex);
        USBBLEDevice* device = state->device;
        IBLEDeviceEvents* sink = device ? device->GetEventHandler() : nullptr;
        if (!read) {
            // The cable was pulled (or the pipe failed): the driver hears of it once.
            if (sink)
                sink->OnRequestFailed(-1);
            break;
        }
        Packet packet;
        if (sink && ParsePacket(buffer, qBound(0, count, kPacketSize), packet))
            sink->OnRecvData(int(packet.characteristicId), packet.data, packet.length);
    }
    QMutexLocker lock(&state->mutex);
    state->done = true;
    state->ended.wakeAll();
}

bool USBBLEDevice::Connect(int)
{
    return true;
}

bool USBBLEDevice::Disconnect()
{
    return true;
}

bool USBBLEDevice::IsConnected() const
{
    return GetUsbDriver() != nullptr;
}

bool USBBLEDevice::SetNotify(quint32, bool)
{
    return true;
}

bool USBBLEDevice::WriteOut(quint32 characteristicId, const QByteArray& packet)
{
    UsbDriver* usb = m_usb;
    int written = 0;
    if (usb && usb->BulkWriteRequest(kPipeOut, packet.constData(), packet.size(), &written))
        return true;
    if (IBLEDeviceEvents* sink = GetEventHandler())
        sink->OnError(int(characteristicId), -1);
    return false;
}

bool USBBLEDevice::SendData(quint32 characteristicId, const quint8* bytes, int length, bool)
{
    if (length < 0 || length > kMaxWriteData) {
        // Part of a write would be another command to the sensor.
        qDebug("USBBLEDevice: %d bytes for char 0x%08x do not fit one packet", length, characteristicId);
        if (IBLEDeviceEvents* sink = GetEventHandler())
            sink->OnError(int(characteristicId), -1);
        return false;
    }
    return WriteOut(characteristicId, WritePacket(characteristicId, bytes, length));
}

bool USBBLEDevice::RecvData(quint32 characteristicId, int length)
{
    return WriteOut(characteristicId, ReadRequestPacket(characteristicId, length));
}
