/*
 * Wraps the sensor's storage commands, building each payload low byte first and unpacking the
 * replies into plain values. The record calls and the log calls each make one request through the
 * driver and report failure as false. GetLogStatus makes two, as it also reads a one-byte record
 * through ReadNVR to learn whether logged data should be offered for download.
 */
#include "Transports/NorvaBLEStorage.h"

#include <QByteArray>
#include <QDebug>

#include <cstring>

namespace {

enum StorageCommand : int
{
    kLogStart = 25,
    kLogStop = 32,
    kLogDelete = 33,
    kLogStatus = 34,
    kWriteNvr = 36,
    kReadNvr = 37,
    kDeleteNvr = 38,
};

constexpr int kStorageWaitMs = 1000;
constexpr int kLogStatusWaitMs = 2000;

void StoragePutLe32(QByteArray& out, quint32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((value >> shift) & 0xFF));
}

} // namespace

NorvaBLEStorage::NorvaBLEStorage(NorvaBLEDriver& driver) : m_driver(driver) {}

bool NorvaBLEStorage::ReadNVR(int tag, quint8* buffer, int count, int& got)
{
    // Cleared before the checks, so a caller sees 0 on each failing path.
    got = 0;
    if (count < 1 || count > NorvaBLEDriver::kMaxNvrBytes || !buffer) {
        qDebug("Invalid count %d while reading NVR", count);
        return false;
    }
    const quint8 payload[] = {quint8(tag), quint8(count)};
    QByteArray response;
    if (!m_driver.Exchange(0, kReadNvr, payload, 2, true, kStorageWaitMs, &response))
        return false;
    // The reply may be shorter or longer than asked for; the copy is bounded by both sizes. An
    // empty reply still counts as success, with got at 0, so callers must check got.
    got = qMin(count, int(response.size()));
    if (got > 0)
        memcpy(buffer, response.constData(), size_t(got));
    return true;
}

bool NorvaBLEStorage::WriteNVR(int tag, const quint8* bytes, int count)
{
    if (count < 1 || count > NorvaBLEDriver::kMaxNvrBytes || !bytes) {
        qDebug("Invalid count %d while writing NVR", count);
        return false;
    }
    // Room for the tag and the longest record. The count check above is what keeps the memcpy
    // inside it.
    quint8 payload[1 + NorvaBLEDriver::kMaxNvrBytes];
    payload[0] = quint8(tag);
    memcpy(payload + 1, bytes, size_t(count));
    if (!m_driver.Exchange(0, kWriteNvr, payload, count + 1, true, kStorageWaitMs)) {
        const int error = m_driver.GetResponseError();
        if (error > 0)
            qDebug("Error %d while writing NVR", error);
        return false;
    }
    return true;
}

bool NorvaBLEStorage::DeleteNVR(int tag)
{
    const quint8 payload = quint8(tag);
    return m_driver.Exchange(0, kDeleteNvr, &payload, 1, true, kStorageWaitMs);
}

bool NorvaBLEStorage::GetLogStatus(NorvaBLEDriver::LogStatus& status)
{
    quint8 flag = 0;
    int got = 0;
    // A failed or empty read just means no offer; it does not fail the status call. This runs
    // before the status command, so offerDownload is set even when false is returned.
    status.offerDownload = ReadNVR(NorvaBLEDriver::kNewLoggedDataTag, &flag, 1, got) && got == 1 && flag != 0;
    QByteArray reply;
    if (!m_driver.SendCommand(0, kLogStatus, QByteArray(), kLogStatusWaitMs, &reply) || reply.size() < 4)
        return false;
    const auto* b = reinterpret_cast<const quint8*>(reply.constData());
    status.logging = b[0] & 1;
    // A 24-bit count, low byte first: bytes 0x10, 0x27, 0x00 give 10000.
    status.count = int(b[1]) | int(b[2]) << 8 | int(b[3]) << 16;
    // Bytes 4 and 5 give the size in units of 1024 bytes, so 64 means 65536. Replies of four or
    // five bytes lack the full field and get the default size.
    status.memory =
        reply.size() >= 6 ? (int(b[4]) | int(b[5]) << 8) * 1024 : NorvaBLEDriver::kDefaultLogMemory;
    return true;
}

bool NorvaBLEStorage::StartLogging(qint64 startMs, bool flag)
{
    QByteArray payload;
    // The payload is nine bytes: the low half of the start time, its high half, then the flag.
    // Going through quint64 keeps the right shift from copying a sign bit.
    StoragePutLe32(payload, quint32(quint64(startMs) & 0xFFFFFFFFu));
    StoragePutLe32(payload, quint32(quint64(startMs) >> 32));
    payload.append(char(flag ? 1 : 0));
    if (!m_driver.SendCommand(0, kLogStart, payload, kStorageWaitMs)) {
        qDebug("Error %d while starting logging", m_driver.GetResponseError());
        return false;
    }
    return true;
}

bool NorvaBLEStorage::StopLogging()
{
    if (!m_driver.SendCommand(0, kLogStop, QByteArray(), kStorageWaitMs)) {
        qDebug("Error %d while stopping logging", m_driver.GetResponseError());
        return false;
    }
    return true;
}

bool NorvaBLEStorage::DeleteLoggedData()
{
    if (!m_driver.SendCommand(0, kLogDelete, QByteArray(), kStorageWaitMs)) {
        qDebug("Error %d while deleting logged data", m_driver.GetResponseError());
        return false;
    }
    return true;
}
