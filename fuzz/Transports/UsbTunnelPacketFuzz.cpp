// Bulk IN packets of a wireless sensor's USB tunnel, as the receive thread
// reads them: records of a length byte and the packet's bytes (a length
// above 64 is a transport that claims more than the 64-byte buffer holds).
// Each packet is parsed on its own and then read by the real receive thread
// into a driver; the thread ends at the first failed read after the last
// packet. Packets under two bytes are dropped, nothing is read past a
// packet's end, and no claimed length reaches the driver unclamped.
#include "Transports/IBLEDeviceEvents.h"
#include "Transports/NorvaBLEDriver.h"
#include "Transports/USBBLEDevice.h"
#include "Transports/UsbDriver.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QVector>
#include <QWaitCondition>

#include <cstdlib>
#include <cstring>

namespace {

struct TunnelRead
{
    QByteArray bytes;
    int claimed = 0;
};

// Hands out the records' packets, then fails every read (the cable pulled).
class ScriptedTunnelUsb : public UsbDriver
{
public:
    explicit ScriptedTunnelUsb(QVector<TunnelRead> reads) : m_reads(std::move(reads)) {}
    bool BulkReadRequest(int endpoint, void* buffer, int length, int* transferred) override
    {
        if (endpoint != USBBLEDevice::kPipeIn || length != USBBLEDevice::kPacketSize)
            abort();
        QMutexLocker lock(&m_mutex);
        if (m_next >= m_reads.size()) {
            m_exhausted = true;
            m_changed.wakeAll();
            return false;
        }
        const TunnelRead& read = m_reads[m_next++];
        memcpy(buffer, read.bytes.constData(), size_t(qMin(length, int(read.bytes.size()))));
        *transferred = read.claimed;
        return true;
    }
    bool BulkWriteRequest(int, const void*, int length, int* transferred) override
    {
        if (length < 2 || length > USBBLEDevice::kPacketSize)
            abort();
        *transferred = length;
        return true;
    }
    bool VendorRequestOut(int, int, int, const void*, int) override { return true; }
    bool ResetPipe(int) override { return true; }
    bool AbortPipe(int) override { return true; }
    void WaitUntilExhausted()
    {
        QMutexLocker lock(&m_mutex);
        QDeadlineTimer deadline(10000);
        while (!m_exhausted && !deadline.hasExpired())
            m_changed.wait(&m_mutex, deadline);
        if (!m_exhausted)
            abort();
    }

private:
    QMutex m_mutex;
    QWaitCondition m_changed;
    QVector<TunnelRead> m_reads;
    int m_next = 0;
    bool m_exhausted = false;
};

// Checks every delivery against the packet it came from.
class CheckingSink : public IBLEDeviceEvents
{
public:
    explicit CheckingSink(NorvaBLEDriver& driver) : m_driver(driver) {}
    void OnRecvData(int id, const quint8* bytes, int length) override
    {
        if (!bytes || length < 0 || length > USBBLEDevice::kPacketSize - 2 || (quint32(id) >> 16) != 0x4A00)
            abort();
        m_driver.OnRecvData(id, bytes, length);
    }
    void OnRequestFailed(int code) override
    {
        if (code != -1)
            abort();
    }

private:
    NorvaBLEDriver& m_driver;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QVector<TunnelRead> reads;
    size_t at = 0;
    while (at < size && reads.size() < 256) {
        const int claimed = data[at];
        const int count = qMin<int>(qMin(claimed, USBBLEDevice::kPacketSize), int(size - at - 1));
        const QByteArray bytes(reinterpret_cast<const char*>(data + at + 1), count);
        at += 1 + size_t(count);
        USBBLEDevice::Packet packet;
        const bool parsed = USBBLEDevice::ParsePacket(reinterpret_cast<const quint8*>(bytes.constData()),
                                                      bytes.size(), packet);
        if (parsed != (bytes.size() >= 2))
            abort();
        if (parsed && (packet.length != bytes.size() - 2 ||
                       packet.data != reinterpret_cast<const quint8*>(bytes.constData()) + 2))
            abort();
        reads.append({bytes, claimed});
    }

    NorvaBLEDriver driver([](const QString&) -> IBLEDevice* { return nullptr; });
    CheckingSink sink(driver);
    ScriptedTunnelUsb usb(reads);
    {
        USBBLEDevice device(QString(), 1024);
        device.SetEventHandler(&sink);
        device.Attach(&usb);
        usb.WaitUntilExhausted();
    }
    for (int index = 0; index < NorvaBLEDriver::kChannelCount; ++index) {
        if (driver.GetSampleDataSize(index) < 0)
            abort();
    }
    return 0;
}
