/*
 * Turns bulk transfers into calls on the owned sensor emulator, and the sensor's deliveries back
 * into queued packets. A write is recorded, unpacked into a characteristic id and passed on; what
 * the sensor delivers comes through OnRecvData into the queue that BulkReadRequest empties from
 * the front. One mutex guards the queue, the records and the scripted flags, and a wait condition
 * wakes blocked readers. The mutex must be free when a write reaches the sensor, because
 * deliveries run on the calling thread and take it again.
 */
#include "emulators/WirelessSensorUsbEmulator.h"

#include "emulators/DetachedCopy.h"
#include "emulators/WirelessSensorEmulator.h"

#include "Transports/UsbTransportConfig.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

#include <cstring>

namespace {

constexpr int kTunnelPacket = 64;
constexpr int kTunnelOut = 3;
constexpr int kTunnelIn = 0x82;

} // namespace

WirelessSensorUsbEmulator::WirelessSensorUsbEmulator(int productId, const QString& deviceName)
    : m_productId(productId), m_deviceName(deviceName),
      m_sensor(std::make_unique<WirelessSensorEmulator>(QString(), productId))
{
    m_sensor->SetEventHandler(this);
    m_sensor->Connect(0);
}

WirelessSensorUsbEmulator::~WirelessSensorUsbEmulator()
{
    // m_sensor is declared before the mutex and the queues, so it is destroyed after them; without
    // the sink it cannot deliver into members that are already gone.
    m_sensor->SetEventHandler(nullptr);
}

int WirelessSensorUsbEmulator::GetVendorId() const
{
    return UsbTransportConfig::GetMakerVendorId();
}

void WirelessSensorUsbEmulator::SetWriteFails(bool fails)
{
    QMutexLocker lock(&m_mutex);
    m_writeFails = fails;
}

void WirelessSensorUsbEmulator::SetAbortsIgnoredForMs(int milliseconds)
{
    QMutexLocker lock(&m_mutex);
    m_abortsIgnoredMs = milliseconds;
}

void WirelessSensorUsbEmulator::Unplug()
{
    QMutexLocker lock(&m_mutex);
    m_unplugged = true;
    m_inChanged.wakeAll();
}

void WirelessSensorUsbEmulator::QueueInPacket(const QByteArray& packet)
{
    QMutexLocker lock(&m_mutex);
    m_in.push_back(packet.left(kTunnelPacket));
    m_inChanged.wakeAll();
}

QVector<QByteArray> WirelessSensorUsbEmulator::GetOutPackets() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_out);
}

QVector<WirelessSensorUsbEmulator::VendorRequest> WirelessSensorUsbEmulator::GetVendorRequests() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_vendorRequests);
}

QVector<int> WirelessSensorUsbEmulator::GetResetPipes() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_resetPipes);
}

int WirelessSensorUsbEmulator::GetPendingInCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_in.size());
}

bool WirelessSensorUsbEmulator::IsReaderWaiting() const
{
    QMutexLocker lock(&m_mutex);
    return m_readersWaiting > 0;
}

bool WirelessSensorUsbEmulator::VendorRequestIn(int, int, int, void*, int, int* transferred)
{
    if (transferred)
        *transferred = 0;
    return false;
}

bool WirelessSensorUsbEmulator::VendorRequestOut(int request, int value, int index, const void*, int)
{
    QMutexLocker lock(&m_mutex);
    if (m_unplugged)
        return false;
    m_vendorRequests.append({request, value & 0xFFFF, index & 0xFFFF});
    return true;
}

bool WirelessSensorUsbEmulator::BulkReadRequest(int endpoint, void* buffer, int length, int* transferred)
{
    if (transferred)
        *transferred = 0;
    if (endpoint != kTunnelIn || !buffer || length <= 0)
        return false;
    QMutexLocker lock(&m_mutex);
    // An abort is noticed as a change of this count, so one made before the read began does not
    // end it.
    int abortsBefore = m_aborts;
    QDeadlineTimer unheeded(m_abortsIgnoredMs);
    ++m_readersWaiting;
    while (m_in.empty() && !m_unplugged) {
        if (!unheeded.hasExpired()) {
            m_inChanged.wait(&m_mutex, unheeded);
            // Taking the count afresh when the window closes forgets the aborts made in it: with
            // 50 ms, an abort at 20 ms changes nothing and one at 80 ms ends the read.
            if (unheeded.hasExpired())
                abortsBefore = m_aborts;
            continue;
        }
        if (m_aborts != abortsBefore)
            break;
        m_inChanged.wait(&m_mutex);
    }
    --m_readersWaiting;
    // The queue decides the result, so a packet that arrived together with an abort or an unplug
    // is still returned.
    if (m_in.empty())
        return false;
    const QByteArray packet = m_in.front();
    m_in.pop_front();
    // One read takes one packet: a 64-byte packet read into 20 bytes loses the other 44.
    const int count = qMin(length, int(packet.size()));
    memcpy(buffer, packet.constData(), size_t(count));
    if (transferred)
        *transferred = count;
    return true;
}

bool WirelessSensorUsbEmulator::BulkWriteRequest(int endpoint, const void* data, int length, int* transferred)
{
    if (transferred)
        *transferred = 0;
    QByteArray packet;
    {
        QMutexLocker lock(&m_mutex);
        if (endpoint != kTunnelOut || m_unplugged || m_writeFails || !data || length < 2 ||
            length > kTunnelPacket)
            return false;
        packet = QByteArray(static_cast<const char*>(data), length);
        m_out.append(packet);
    }
    if (transferred)
        *transferred = length;
    const auto* b = reinterpret_cast<const quint8*>(packet.constData());
    // Bytes 0x01 0x02 give id 0x4A000102; the top bit of the first byte stays out of the id and
    // selects RecvData instead of SendData.
    const quint32 id = 0x4A000000u | quint32(b[0] & 0x7F) << 8 | quint32(b[1]);
    if (b[0] & 0x80)
        m_sensor->RecvData(id, b[2]);
    else
        m_sensor->SendData(id, b + 2, length - 2, false);
    return true;
}

bool WirelessSensorUsbEmulator::ResetPipe(int endpoint)
{
    QMutexLocker lock(&m_mutex);
    m_resetPipes.append(endpoint);
    return !m_unplugged;
}

bool WirelessSensorUsbEmulator::AbortPipe(int endpoint)
{
    QMutexLocker lock(&m_mutex);
    if (endpoint == kTunnelIn) {
        ++m_aborts;
        m_inChanged.wakeAll();
    }
    return true;
}

void WirelessSensorUsbEmulator::OnRecvData(int characteristicId, const quint8* bytes, int length)
{
    const quint32 id = quint32(characteristicId);
    QByteArray packet;
    // Only the low two bytes of the id travel, so 0x4A000203 starts the packet with 02 03, and the
    // 64-byte cut in QueueInPacket leaves room for 62 data bytes.
    packet.append(char((id >> 8) & 0xFF));
    packet.append(char(id & 0xFF));
    if (bytes && length > 0)
        packet.append(reinterpret_cast<const char*>(bytes), length);
    QueueInPacket(packet);
}
