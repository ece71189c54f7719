/*
 * Moves a block to or from the device as numbered packets over the BLE driver, and sends the flash
 * commands that go with it. A transfer is announced, its packets follow, and a DONE message closes
 * each pass; a 32-bit mask holds the packets still missing, and a checksum settles the result.
 * Write and Read block their caller while OnBurstData and OnBurstDone, called from another thread,
 * update the state they share under m_mutex. There is one set of that state, so transfers must not
 * overlap.
 */
#include "Transports/NorvaBLEBurstTransfer.h"

#include "Transports/NorvaBLEDriver.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QMutexLocker>

#include <cstring>

namespace {

constexpr int kStartBurst = 9;
constexpr int kBurstPacket = 10;
constexpr int kBurstDoneCommand = 11;
constexpr int kDoneWaitMs = 1000;
constexpr int kReadDoneWaitMs = 3000;

quint32 AllPackets(int count)
{
    // Shifting a 32-bit value by 32 is undefined, so the full mask is given directly; 7 packets
    // give 0x7F.
    return count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1u;
}

} // namespace

NorvaBLEBurstTransfer::NorvaBLEBurstTransfer(NorvaBLEDriver& driver, Pause pause)
    : m_driver(driver), m_pause(std::move(pause))
{
}

// The packet limit less the two bytes that OnBurstData finds ahead of the data, at most 128: a
// limit of 100 gives 98. Limits up to 20 give a fixed 16.
int NorvaBLEBurstTransfer::PacketPayload(int maxPacket)
{
    if (maxPacket <= 20)
        return 16;
    if (maxPacket > 130)
        return 128;
    return maxPacket - 2;
}

quint16 NorvaBLEBurstTransfer::Checksum(const quint8* bytes, int length)
{
    quint32 sum = 0;
    for (int i = 0; i < length; ++i)
        sum += bytes[i];
    // Complement of the sum's low 16 bits: bytes 1, 2 and 3 add up to 6 and give 0xFFF9.
    return quint16(~sum);
}

// Direction 0 writes to the device and 1 reads from it. The total travels as 16 bits, low byte
// first: 300 becomes 0x2C 0x01.
bool NorvaBLEBurstTransfer::StartTransfer(int direction, int total, int packetSize)
{
    const quint8 start[] = {quint8(direction), quint8(total & 0xFF), quint8((total >> 8) & 0xFF),
                            quint8(packetSize)};
    return m_driver.SendGenericData(0, kStartBurst, start, 4, false, 0);
}

bool NorvaBLEBurstTransfer::WritePacket(int index, const quint8* data, int length)
{
    if (length < 0 || length > kMaxPacketData || (length > 0 && !data))
        return false;
    quint8 bytes[1 + kMaxPacketData];
    bytes[0] = quint8(index);
    if (length > 0)
        std::memcpy(bytes + 1, data, size_t(length));
    return m_driver.SendGenericData(0, kBurstPacket, bytes, length + 1, false, 0);
}

bool NorvaBLEBurstTransfer::SendDone(quint32 word)
{
    const quint8 bytes[4] = {quint8(word & 0xFF), quint8((word >> 8) & 0xFF), quint8((word >> 16) & 0xFF),
                             quint8(word >> 24)};
    return m_driver.SendGenericData(0, kBurstDoneCommand, bytes, 4, false, 0);
}

bool NorvaBLEBurstTransfer::WaitForDone(int ms)
{
    QMutexLocker lock(&m_mutex);
    QDeadlineTimer deadline(ms);
    // The loop absorbs spurious wake-ups under one deadline, and a DONE that came before the wait
    // ends it at once. The caller must not hold m_mutex.
    while (!m_done && !deadline.hasExpired())
        m_doneChanged.wait(&m_mutex, deadline);
    return m_done;
}

// Sends all packets, asks for the device's DONE, then resends just the packets its mask names,
// until none is missing and the checksums can be compared. The limit of kRetries counts the first
// pass too.
bool NorvaBLEBurstTransfer::Write(const quint8* data, int length)
{
    if (!data || length <= 0 || length > kMaxTransfer)
        return false;
    const int payload = PacketPayload(m_driver.GetMaxSendPacket());
    const int packets = (length + payload - 1) / payload;
    if (packets > kMaxPackets)
        return false;
    {
        QMutexLocker lock(&m_mutex);
        // A null destination makes OnBurstDone take the missing mask from the device and
        // OnBurstData ignore packets.
        m_destination = nullptr;
        m_readTotal = 0;
        m_payload = payload;
        m_missing = AllPackets(packets);
    }
    if (!StartTransfer(0, length, payload)) {
        qDebug("Failed to start burst write transfer");
        return false;
    }
    for (int retries = 0;;) {
        quint32 missing = 0;
        {
            QMutexLocker lock(&m_mutex);
            missing = m_missing;
            // The flag stays set after a wait, so without this the next wait would end on the
            // previous answer.
            m_done = false;
        }
        int failures = 0;
        for (int packet = 0; packet < packets; ++packet) {
            if (!(missing & (1u << packet)))
                continue;
            // The last packet may be short: 100 bytes in packets of 16 make seven, the last
            // holding 4.
            const int count = qMin(payload, length - packet * payload);
            while (!WritePacket(packet, data + packet * payload, count)) {
                if (++failures >= 3) {
                    qDebug("Failed write burst transfer due to excessive BLE write failures");
                    return false;
                }
                m_pause(20);
            }
            // Makes the limit of three count failures in a row on one packet, not over the whole
            // pass.
            failures = 0;
        }
        bool done = false;
        for (int request = 0; request < 3 && !done; ++request)
            done = SendDone(0) && WaitForDone(kDoneWaitMs);
        if (!done) {
            qDebug("Failed write burst transfer due to DONE request not being received");
            return false;
        }
        QMutexLocker lock(&m_mutex);
        if (m_missing != 0) {
            qDebug("Not all burst packets made it to the device.  Retrying: 0x%08x/%08x", m_missing,
                   AllPackets(packets));
            if (++retries >= kRetries)
                return false;
            continue;
        }
        const quint16 computed = Checksum(data, length);
        if (m_deviceChecksum != computed) {
            qDebug("Failed write burst transfer due to checksum failure: %04x/%04x", m_deviceChecksum,
                   computed);
            return false;
        }
        return true;
    }
}

// The device sends the packets, OnBurstData stores them, and this thread wakes at each DONE to
// check the mask. Missing packets are asked for at most kRetries times after the first pass.
bool NorvaBLEBurstTransfer::Read(quint8* destination, int length)
{
    if (!destination || length <= 0 || length > kMaxTransfer)
        return false;
    const int payload = PacketPayload(m_driver.GetMaxRecvPacket());
    const int packets = (length + payload - 1) / payload;
    if (packets > kMaxPackets)
        return false;
    {
        QMutexLocker lock(&m_mutex);
        m_payload = payload;
        m_readTotal = length;
        m_missing = AllPackets(packets);
        // Set before the start command goes out, because packets may arrive as soon as it does.
        m_destination = destination;
        m_done = false;
    }
    // Clears the destination so that late packets no longer reach the caller's buffer. It takes
    // m_mutex itself, so it must be called without the lock.
    auto finish = [this](bool result) {
        QMutexLocker lock(&m_mutex);
        m_destination = nullptr;
        m_readTotal = 0;
        return result;
    };
    if (!StartTransfer(1, length, payload)) {
        qDebug("Failed to start burst read transfer");
        return finish(false);
    }
    for (int retries = 0;;) {
        if (!WaitForDone(kReadDoneWaitMs)) {
            qDebug("Failed read burst transfer due to DONE request not being received");
            return finish(false);
        }
        quint32 missing = 0;
        quint16 deviceChecksum = 0;
        {
            QMutexLocker lock(&m_mutex);
            missing = m_missing;
            deviceChecksum = m_deviceChecksum;
            // Cleared before the resend request goes out, so that the DONE answering it is not
            // lost.
            m_done = false;
        }
        if (missing == 0) {
            // Every packet came: the bytes must add up to what the device sent.
            const quint16 computed = Checksum(destination, length);
            if (computed != deviceChecksum) {
                qDebug("Failed read burst transfer due to checksum failure: %04x/%04x", deviceChecksum,
                       computed);
                return finish(false);
            }
            return finish(true);
        }
        if (retries >= kRetries)
            return finish(false);
        qDebug("Not all burst packets made it from the device.  Retrying: 0x%08x/%08x", missing,
               AllPackets(packets));
        if (!SendDone(0)) {
            qDebug("Failed to request resending of missing packets for burst read transfer");
            return finish(false);
        }
        ++retries;
    }
}

void NorvaBLEBurstTransfer::OnBurstData(const quint8* bytes, int length)
{
    QMutexLocker lock(&m_mutex);
    if (length < 2 || m_readTotal <= 0 || !m_destination)
        return;
    const int index = bytes[1] & 31;
    const int count = length - 2;
    if (count < 1 || count > m_payload)
        return;
    m_missing &= ~(1u << index);
    const int packets = (m_readTotal + m_payload - 1) / m_payload;
    const int last = packets - 1;
    const int lastLength = m_readTotal - last * m_payload;
    // Keeps the copy within m_readTotal: for 100 bytes in packets of 16, last is 6 and that packet
    // may bring at most 4 bytes.
    if (index < last || (index == last && count <= lastLength))
        std::memcpy(m_destination + index * m_payload, bytes + 2, size_t(count));
}

void NorvaBLEBurstTransfer::OnBurstDone(const quint8* bytes, int length)
{
    if (length < 7)
        return;
    QMutexLocker lock(&m_mutex);
    // While reading, OnBurstData keeps the mask itself, so the device's one is not taken.
    if (!m_destination)
        m_missing =
            quint32(bytes[1]) | quint32(bytes[2]) << 8 | quint32(bytes[3]) << 16 | quint32(bytes[4]) << 24;
    m_deviceChecksum = quint16(bytes[5] | bytes[6] << 8);
    m_done = true;
    m_doneChanged.wakeOne();
}

namespace {

enum FlashCommand : int
{
    kEraseFlash = 13,
    kXferBurstRam = 14,
    kRestartIntoFlash = 16,
};

constexpr int kEraseWaitMs = 5000;
constexpr int kFlashWaitMs = 1000;

// Appends the low bytes of the value, lowest first, and drops the rest: 0x1234 in two bytes
// becomes 0x34 0x12.
void FlashPutLe(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

} // namespace

bool NorvaBLEBurstTransfer::EraseFlash(quint32 address, int count, int selector)
{
    QByteArray payload;
    FlashPutLe(payload, address, 4);
    FlashPutLe(payload, quint32(count), 2);
    payload.append(char(selector));
    if (!m_driver.Exchange(0, kEraseFlash, reinterpret_cast<const quint8*>(payload.constData()),
                           payload.size(), true, kEraseWaitMs)) {
        qDebug("Error %d erasing flash", m_driver.GetResponseError());
        return false;
    }
    return true;
}

bool NorvaBLEBurstTransfer::XferBurstRam(bool read, int location, quint32 address, int count, int* value)
{
    // The low four bits hold the location and bit 7 marks a read: reading location 2 gives 0x82.
    QByteArray payload(1, char((location & 0x0F) | (read ? 0x80 : 0)));
    FlashPutLe(payload, address, 4);
    FlashPutLe(payload, quint32(count), 2);
    // Zeroed first, so a failed exchange or an answer under two bytes leaves 0.
    if (value)
        *value = 0;
    QByteArray response;
    if (!m_driver.Exchange(0, kXferBurstRam, reinterpret_cast<const quint8*>(payload.constData()),
                           payload.size(), true, kFlashWaitMs, &response)) {
        qDebug("Error %d reading flash into RAM", m_driver.GetResponseError());
        return false;
    }
    if (value && response.size() >= 2)
        *value = int(quint8(response[0]) | quint8(response[1]) << 8);
    return true;
}

// Logs nothing on failure, unlike the two commands above, so the result is the caller's sole sign
// of it.
bool NorvaBLEBurstTransfer::RestartDevice(quint32 argument)
{
    QByteArray payload;
    FlashPutLe(payload, argument, 4);
    return m_driver.Exchange(0, kRestartIntoFlash, reinterpret_cast<const quint8*>(payload.constData()),
                             payload.size(), false, 0);
}
